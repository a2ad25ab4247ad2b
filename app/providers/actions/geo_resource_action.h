// GeoResourceAction: the core's geo databases. The core downloads them
// itself; the app asks for an update, follows the core's reports of updates
// that start and end (its own scheduled ones too), announces the outcome of
// the updates it asked for and keeps each database's download URL.
#pragma once

#include "app/common/task.h"
#include "app/core/core_event_manager.h"
#include "app/models/patch_config.h"
#include "app/providers/actions/action_context.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quorvex {

class CoreHandlerInterface;

struct GeoResourceEnvironment {
  std::function<CoreHandlerInterface*()> core;
  std::function<PatchDirarConfig()> patch;
  std::function<void(PatchDirarConfig)> setPatch;

  // Over the container's core handler and core settings.
  static GeoResourceEnvironment defaults(state::Container& container);
};

class GeoResourceAction {
 public:
  GeoResourceAction(ActionContext& context, GeoResourceEnvironment environment);
  ~GeoResourceAction();
  GeoResourceAction(const GeoResourceAction&) = delete;
  GeoResourceAction& operator=(const GeoResourceAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  // Completes once the core took the request; its outcome comes as a report.
  Task<void> updateGeoResource(GeoResource resource, bool announceSuccess = true);
  // One geo-update report of the core. An unknown database name throws
  // ArgumentError ("Invalid geo resource") and changes nothing.
  void handleCoreUpdate(const std::string& type, bool updating, bool skipped, const std::optional<std::string>& error);
  void handleCoreUpdate(const GeoUpdateEvent& event) {
    handleCoreUpdate(event.type, event.updating, event.skipped, event.error);
  }
  // Throws ArgumentError for `newUrl` when the text is no URL.
  void updateGeoResourceUrl(GeoResource resource, const std::string& newUrl);

 private:
  std::int64_t startUpdating(GeoResource resource);
  void stopUpdating(GeoResource resource, std::optional<std::int64_t> token = std::nullopt);
  void forget();

  ActionContext& ctx_;
  GeoResourceEnvironment env_;
  // Whether the outcome of the update the app asked for is announced.
  std::map<GeoResource, bool> announce_;
  std::map<GeoResource, std::int64_t> tokens_;
  state::Subscription coreStatus_;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

}  // namespace quorvex
