// The resource actions of one state container, made together: geo
// databases, icon sets, the rule-set library, MITM modules, the resource
// updates over them, and the sweep of stale updating marks.
#pragma once

#include "app/providers/actions/dirar_providers_action.h"
#include "app/providers/actions/geo_resource_action.h"
#include "app/providers/actions/icon_sets_action.h"
#include "app/providers/actions/mitm_modules_action.h"
#include "app/providers/actions/resources_action.h"
#include "app/providers/actions/updating_action.h"

#include <memory>

namespace quorvex {

class ScriptsAction;
class SetupAction;

struct ResourceActions {
  ResourceActions(ActionContext& context, SetupAction& setup, ScriptsAction& scripts);

  GeoResourceAction geo;
  IconSetsAction iconSets;
  DirarProvidersAction dirarProviders;
  MitmModulesAction mitmModules;
  ResourcesAction resources;

  // Made on first use (the core container view asks for it when it starts)
  // and kept for the life of the container.
  UpdatingAction& updating();
  // Passes a geo-update report on; an unknown database is logged.
  void handleGeoUpdate(const GeoUpdateEvent& event);

 private:
  state::Container& container_;
  std::unique_ptr<UpdatingAction> updating_;
};

}  // namespace quorvex
