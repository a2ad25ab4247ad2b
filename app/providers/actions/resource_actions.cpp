#include "app/providers/actions/resource_actions.h"

#include "app/common/common_print.h"

namespace quorvex {

ResourceActions::ResourceActions(ActionContext& context, SetupAction& setup, ScriptsAction& scripts)
    : geo(context, GeoResourceEnvironment::defaults(context.container)),
      iconSets(context, IconSetsEnvironment::defaults(context.container)),
      dirarProviders(context, DirarProvidersEnvironment::defaults(context.container, &setup)),
      mitmModules(context, MitmModulesEnvironment::defaults(context.container)),
      resources(context, ResourcesEnvironment::defaults(context.container, geo, iconSets, dirarProviders, scripts)),
      container_(context.container) {}

UpdatingAction& ResourceActions::updating() {
  if (!updating_) updating_ = std::make_unique<UpdatingAction>(container_);
  return *updating_;
}

void ResourceActions::handleGeoUpdate(const GeoUpdateEvent& event) {
  try {
    geo.handleCoreUpdate(event);
  } catch (const std::exception& e) {
    commonPrint().log("geo update " + event.type + ": " + e.what(), LogLevel::warning);
  }
}

}  // namespace quorvex
