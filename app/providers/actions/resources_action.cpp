#include "app/providers/actions/resources_action.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/database/database.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "app/providers/actions/geo_resource_action.h"
#include "app/providers/actions/icon_sets_action.h"
#include "app/providers/actions/scripts_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QDateTime>

#include <memory>

namespace quorvex {

using namespace state;

namespace {

constexpr Int kMicrosPerHour = 3'600'000'000;

// Local wall-clock values are turned into instants so that a stored UTC
// time and a local one compare.
Int instantMicros(const DateTime& t) {
  if (t.utc) return t.micros;
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(t.micros / 1000, Qt::UTC);
  const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
  return local.toMSecsSinceEpoch() * 1000 + t.micros % 1000;
}

bool dueSince(const DateTime& last, Int intervalMicros, Int nowMicros) {
  return instantMicros(last) + intervalMicros < nowMicros;
}

Task<std::vector<IconSet>> readIconSets(Container* c) {
  db::Database* d = c->read(databaseProvider);
  if (!d) co_return std::vector<IconSet>{};
  auto reading = d->iconSetsDao().query().get();
  co_return co_await reading;
}

Task<std::vector<Script>> readScripts(Container* c) {
  db::Database* d = c->read(databaseProvider);
  if (!d) co_return std::vector<Script>{};
  auto reading = d->scriptsDao().query().get();
  co_return co_await reading;
}

Task<std::vector<DirarProvider>> readRuleProviders(Container* c) {
  db::Database* d = c->read(databaseProvider);
  if (!d) co_return std::vector<DirarProvider>{};
  auto reading = d->dirarProvidersDao().query().get();
  co_return co_await reading;
}

Task<std::optional<FileInfo>> ruleTextFileInfo(DirarProvider provider) {
  auto locating = appPath().ruleProviderCacheDirPath();
  const std::string dir = co_await locating;
  const std::string path = provider.path(dir);
  auto probing = runInWorker([path] { return getFileInfo(path); });
  co_return co_await probing;
}

Task<void> syncQuietly(IconSetsAction* icons, IconSet set) {
  auto syncing = icons->sync(std::move(set));
  co_await syncing;
}

Task<void> refreshEntry(DirarProvidersAction* providers, DirarProvider provider) {
  DirarProvidersAction::PutOptions options;
  options.previous = provider;
  options.refresh = true;
  auto putting = providers->putProvider(std::move(provider), std::move(options));
  co_await putting;
}

struct UpdateItem {
  std::string key;
  std::string label;
  std::function<Task<void>()> run;
};

Task<void> runUpdateItem(ActionContext* ctx, UpdateItem item, std::shared_ptr<std::vector<UpdatingMessage>> messages) {
  const KeySet marks = ctx->container.read(updatingKeysProvider);
  // Already being updated: that run reports for itself.
  if (marks && marks->count(item.key)) co_return;
  try {
    auto running = item.run();
    co_await running;
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (isCancellation(e)) throw;
    UpdatingMessage m;
    m.label = item.label;
    m.message = userFacingErrorMessage(e);
    messages->push_back(std::move(m));
  }
}

Task<void> tryUpdate(std::string name, std::function<Task<void>()> run) {
  try {
    auto running = run();
    co_await running;
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (isCancellation(e)) throw;
    commonPrint().log("auto update " + name + ": " + compactError(e), LogLevel::warning);
  }
}

}  // namespace

ResourcesEnvironment ResourcesEnvironment::defaults(Container& c, GeoResourceAction& geo, IconSetsAction& icons,
                                                    DirarProvidersAction& providers, ScriptsAction& scripts) {
  ResourcesEnvironment e;
  Container* container = &c;
  e.iconSets = [container] { return readIconSets(container); };
  e.scripts = [container] { return readScripts(container); };
  e.ruleProviders = [container] { return readRuleProviders(container); };
  e.patch = [container] { return container->read(patchDirarConfigProvider); };
  e.coreConnected = [container] { return container->read(coreStatusProvider) == CoreStatus::connected; };
  e.ruleFileInfo = [](DirarProvider p) { return ruleTextFileInfo(std::move(p)); };
  GeoResourceAction* g = &geo;
  e.updateGeoQuietly = [g](GeoResource r) { return g->updateGeoResource(r, false); };
  IconSetsAction* i = &icons;
  e.syncIconSet = [i](IconSet set) { return syncQuietly(i, std::move(set)); };
  DirarProvidersAction* p = &providers;
  e.refreshRuleProvider = [p](DirarProvider entry) { return refreshEntry(p, std::move(entry)); };
  ScriptsAction* s = &scripts;
  e.updateScript = [s](Script script) { return s->updateScript(std::move(script)); };
  return e;
}

ResourcesAction::ResourcesAction(ActionContext& context, ResourcesEnvironment environment)
    : ctx_(context), env_(std::move(environment)) {}

Task<void> ResourcesAction::track(std::string key, std::function<Task<void>()> run) {
  const UpdatingMark mark(ctx_.container.notifier(updatingKeysProvider), std::move(key));
  auto running = run();
  co_await running;
}

Task<void> ResourcesAction::updateIconSet(IconSet set) {
  const std::string key = set.updatingKey();
  auto tracking = track(key, [this, set] { return env_.syncIconSet(set); });
  co_await tracking;
}

Task<void> ResourcesAction::updateRuleProvider(DirarProvider provider) {
  const std::string key = provider.updatingKey();
  auto tracking = track(key, [this, provider] { return env_.refreshRuleProvider(provider); });
  co_await tracking;
}

Task<void> ResourcesAction::updateScript(Script script) {
  auto updating = env_.updateScript(std::move(script));
  co_await updating;
}

Task<std::vector<UpdatingMessage>> ResourcesAction::updateAll() {
  auto readingSets = env_.iconSets();
  auto readingScripts = env_.scripts();
  auto readingProviders = env_.ruleProviders();
  const std::vector<IconSet> sets = co_await readingSets;
  const std::vector<Script> scripts = co_await readingScripts;
  const std::vector<DirarProvider> providers = co_await readingProviders;

  std::vector<UpdateItem> items;
  for (GeoResource r : {GeoResource::MMDB, GeoResource::ASN, GeoResource::GEOIP, GeoResource::GEOSITE})
    items.push_back({updatingKey(r), std::string(enumName(r)), [this, r] { return env_.updateGeoQuietly(r); }});
  for (const auto& s : sets)
    if (s.isRemote()) items.push_back({s.updatingKey(), s.name, [this, s] { return updateIconSet(s); }});
  for (const auto& p : providers)
    if (p.isRemote()) items.push_back({p.updatingKey(), p.label, [this, p] { return updateRuleProvider(p); }});
  for (const auto& s : scripts)
    if (s.url) items.push_back({s.updatingKey(), s.label, [this, s] { return updateScript(s); }});
  // MITM modules are never updated from their URLs.

  auto messages = std::make_shared<std::vector<UpdatingMessage>>();
  std::vector<Task<void>> running;
  running.reserve(items.size());
  for (auto& item : items) running.push_back(runUpdateItem(&ctx_, std::move(item), messages));
  for (auto& t : running) co_await t;
  co_return *messages;
}

Task<void> ResourcesAction::autoUpdate() {
  const PatchDirarConfig patch = env_.patch();
  if (!patch.geoAutoUpdate || autoUpdating_) co_return;
  autoUpdating_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{autoUpdating_};
  auto updating = autoUpdateItems(Duration(patch.geoUpdateInterval * kMicrosPerHour / 1000));
  co_await updating;
}

Task<void> ResourcesAction::autoUpdateItems(Duration interval) {
  const Int intervalMicros = static_cast<Int>(interval.count()) * 1000;
  auto readingSets = env_.iconSets();
  const std::vector<IconSet> sets = co_await readingSets;
  for (const auto& s : sets) {
    if (!s.isRemote()) continue;
    if (s.lastUpdateTime && !dueSince(*s.lastUpdateTime, intervalMicros, instantMicros(localNow()))) continue;
    auto trying = tryUpdate(s.name, [this, s] { return updateIconSet(s); });
    co_await trying;
  }
  auto readingScripts = env_.scripts();
  const std::vector<Script> scripts = co_await readingScripts;
  for (const auto& s : scripts) {
    if (!s.url || !dueSince(s.lastUpdateTime, intervalMicros, instantMicros(localNow()))) continue;
    auto trying = tryUpdate(s.label, [this, s] { return updateScript(s); });
    co_await trying;
  }
  auto readingProviders = env_.ruleProviders();
  const std::vector<DirarProvider> providers = co_await readingProviders;
  for (const auto& p : providers) {
    // Rule sets are fetched by the core: without it the rest waits for the next run.
    if (!env_.coreConnected()) break;
    if (!p.isRemote()) continue;
    auto probing = env_.ruleFileInfo(p);
    const std::optional<FileInfo> info = co_await probing;
    const bool due = !info || !info->lastModified ||
                     dueSince(*info->lastModified, intervalMicros, instantMicros(localNow()));
    if (!due) continue;
    auto trying = tryUpdate(p.label, [this, p] { return updateRuleProvider(p); });
    co_await trying;
  }
}

}  // namespace quorvex
