/*
 * Matches update requests of the app with the reports the core sends later, using one map for what
 * to announce and one for the busy marks. A request fills both before it asks the core, and the
 * report that an update ended empties them. Updates the core starts on its own get a busy mark but
 * no banner. A status other than connected clears both maps, since no report can be expected for
 * what was running.
 */
#include "app/providers/actions/geo_resource_action.h"

#include "app/common/text_helpers.h"
#include "app/core/core_handler.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QString>

namespace quorvex {

GeoResourceEnvironment GeoResourceEnvironment::defaults(state::Container& c) {
  GeoResourceEnvironment e;
  state::Container* container = &c;
  e.core = [container] { return container->read(state::coreHandlerProvider); };
  e.patch = [container] { return container->read(state::patchDirarConfigProvider); };
  e.setPatch = [container](PatchDirarConfig p) { container->notifier(state::patchDirarConfigProvider).setValue(std::move(p)); };
  return e;
}

GeoResourceAction::GeoResourceAction(ActionContext& context, GeoResourceEnvironment environment)
    : ctx_(context), env_(std::move(environment)) {
  // An update cut off by a lost core is never announced: the core marks go
  // with the connection too.
  coreStatus_ = ctx_.container.listen(state::coreStatusProvider, tasks_.guard([this](const CoreStatus*, const CoreStatus& next) {
    if (next != CoreStatus::connected) forget();
  }));
}

GeoResourceAction::~GeoResourceAction() { coreStatus_.reset(); }

void GeoResourceAction::forget() {
  announce_.clear();
  tokens_.clear();
}

// Both maps are filled before the core is asked, because its report may arrive while the request
// is still awaited. What was there before is remembered so that a failed request can undo just its
// own part: if a scheduled update already holds token 7, the failure leaves that mark in place.
Task<void> GeoResourceAction::updateGeoResource(GeoResource resource, bool announceSuccess) {
  const bool heldBefore = tokens_.count(resource) != 0;
  std::optional<bool> previous;
  if (auto it = announce_.find(resource); it != announce_.end()) previous = it->second;
  announce_[resource] = announceSuccess;
  const std::int64_t token = startUpdating(resource);
  std::exception_ptr failure;
  try {
    CoreHandlerInterface* core = env_.core();
    if (!core) throw StateError("The core is not available");
    auto asking = core->updateGeoData(std::string(enumName(resource)));
    co_await asking;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // An earlier request for the same database may still await its report, so its choice is put back
  // instead of being erased.
  if (previous) announce_[resource] = *previous;
  else announce_.erase(resource);
  if (!heldBefore) stopUpdating(resource, token);
  std::rethrow_exception(failure);
}

void GeoResourceAction::handleCoreUpdate(const std::string& type, bool updating, bool skipped,
                                         const std::optional<std::string>& error) {
  GeoResource resource;
  try {
    resource = geoResourceFromJson(QString::fromStdString(type).toLower().toStdString());
  } catch (const std::exception&) {
    throw ArgumentError("type", "Invalid geo resource");
  }
  // Stays empty for a start report or an update the app did not ask for. False announces errors
  // only; true announces success or a skip too. Taking the entry out makes one request produce at
  // most one banner.
  std::optional<bool> taken;
  if (!updating) {
    if (auto it = announce_.find(resource); it != announce_.end()) {
      taken = it->second;
      announce_.erase(it);
    }
  }
  const QString name = QString::fromLatin1(enumName(resource).data(), static_cast<int>(enumName(resource).size()));
  if (taken && error && !error->empty()) {
    ctx_.showBanner(*error, BannerLevel::error);
  } else if (taken && *taken) {
    const AppLocalizations& l = currentAppLocalizations();
    ctx_.showBanner((skipped ? l.geoSkipped(name) : l.geoUpdated(name)).toStdString(), BannerLevel::info);
  }
  if (updating) startUpdating(resource);
  else stopUpdating(resource);
}

// The settings are copied, one URL is replaced and the whole is set back, so the URLs of the other
// databases stay. An invalid URL throws before anything is read or changed.
void GeoResourceAction::updateGeoResourceUrl(GeoResource resource, const std::string& newUrl) {
  if (!isUrl(newUrl)) throw ArgumentError("newUrl", "Not a valid URL: " + newUrl);
  PatchDirarConfig patch = env_.patch();
  patch.geoXUrl.set(resource, newUrl);
  env_.setPatch(std::move(patch));
}

// A request and the core's start report for it both come here; the second gets the token already
// held, so one update has one mark.
std::int64_t GeoResourceAction::startUpdating(GeoResource resource) {
  if (auto it = tokens_.find(resource); it != tokens_.end()) return it->second;
  const std::int64_t token = ctx_.container.notifier(state::updatingKeysProvider).start(updatingKey(resource), UpdatingScope::core);
  tokens_[resource] = token;
  return token;
}

void GeoResourceAction::stopUpdating(GeoResource resource, std::optional<std::int64_t> token) {
  auto it = tokens_.find(resource);
  if (it == tokens_.end()) return;
  // A request that failed late must not end a mark begun after its own was forgotten, so a given
  // token has to match. The core's reports pass none and end whichever mark is held.
  if (token && *token != it->second) return;
  const std::int64_t held = it->second;
  tokens_.erase(it);
  ctx_.container.notifier(state::updatingKeysProvider).stop(updatingKey(resource), held);
}

}  // namespace quorvex
