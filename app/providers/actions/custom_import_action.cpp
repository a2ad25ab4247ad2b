/*
 * Turns the bytes of a config into an import record, and writes such a record into a custom
 * profile. Reading collects the names and sources the app already has and parses in a worker;
 * importing stores the lists one after another, then runs the downloads and file writes as one
 * batch. Both register their cancel token by profile, which is how cancelImports reaches them. A
 * cancel takes effect at the next check between steps, and what was stored before it stays stored.
 */
#include "app/providers/actions/custom_import_action.h"

#include "app/common/app_path.h"
#include "app/l10n/app_localizations.h"
#include "app/net/request.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/snowflake.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <set>
#include <unordered_map>

namespace quorvex {

// Tokens of the reads and imports in flight, by profile. Shared with the
// coroutines, so a registration may end after the action.
struct CustomImportAction::Running {
  // A multimap, because a read and an import of one profile may overlap. The int is a serial that
  // tells such entries apart; the token is a copy, and cancelling it has to reach the copy the
  // coroutine checks.
  std::multimap<Int, std::pair<int, CancelToken>> tokens;
  int next = 0;
};

// Lives as a local of the coroutine, so the entry goes away on a normal end, on an exception and
// when a suspended coroutine is destroyed.
class CustomImportAction::Registration {
 public:
  // The serial is taken through the member running_, as the parameter has been moved from by then.
  // This needs running_ to stay declared before serial_, because members are initialised in
  // declaration order.
  Registration(std::shared_ptr<Running> running, Int profileId, CancelToken token)
      : running_(std::move(running)), profileId_(profileId), serial_(running_->next++) {
    running_->tokens.emplace(profileId, std::make_pair(serial_, std::move(token)));
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() {
    // Looks for its own serial among the profile's entries: with serials 0 and 1 under profile 7,
    // the second registration passes over 0 and erases 1. The erased iterator is no longer valid,
    // hence the return straight after.
    auto [from, to] = running_->tokens.equal_range(profileId_);
    for (auto it = from; it != to; ++it) {
      if (it->second.first == serial_) {
        running_->tokens.erase(it);
        return;
      }
    }
  }

 private:
  std::shared_ptr<Running> running_;
  Int profileId_;
  int serial_;
};

namespace {

// Work put off until the lists are stored: a download or a file write, with the label the batch
// knows it by.
struct ImportJob {
  std::string label;
  std::function<Task<void>()> run;
};

void stopIfCancelled(const CancelToken& cancel) {
  if (cancel.isCancelled()) throw ImportCancelledException();
}

bool hasProviderWithUrl(const std::vector<DirarProvider>& providers, const DirarProvider& provider) {
  // The first entry with the same id decides. If id 5 was stored with URL A and now has URL B, the
  // answer is false, and so it is when id 5 is gone.
  for (const auto& p : providers)
    if (p.id == provider.id) return p.url == provider.url;
  return false;
}

// The provider as stored now, or none when it was deleted or its URL changed
// meanwhile: then the new bytes belong to no file.
Task<bool> providerStillStored(state::Container* container, DirarProvider provider) {
  auto reading = container->read(state::databaseProvider)->dirarProvidersDao().query().get();
  std::vector<DirarProvider> stored = co_await reading;
  co_return hasProviderWithUrl(stored, provider);
}

// Replaces the file as a whole (a temporary file renamed over it).
void writeWhole(const std::string& path, const std::string& bytes) {
  const QString target = QString::fromStdString(path);
  // QSaveFile does not create missing folders, so this comes first.
  if (!QDir().mkpath(QFileInfo(target).absolutePath())) throw AppException("Cannot create the folder of " + path);
  QSaveFile file(target);
  // A short write counts as a failure too. Unless commit succeeds, the target keeps its former
  // content, because the bytes have gone to the temporary file alone.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit())
    throw AppException("Cannot write " + path + ": " + file.errorString().toStdString());
}

// A provider that is gone or has another URL ends the task normally, without a write or an error.
// The check comes after the folder lookup, so that wait cannot make its answer stale.
Task<void> writeProviderFile(state::Container* container, DirarProvider provider, std::string bytes) {
  auto dir = appPath().ruleProviderCacheDirPath();
  const std::string folder = co_await dir;
  auto checking = providerStillStored(container, provider);
  if (!co_await checking) co_return;
  // The closure owns both the path and the bytes, so the worker depends on nothing in this
  // coroutine's frame.
  auto writing = runInWorker([path = provider.path(folder), bytes = std::move(bytes)] { writeWhole(path, bytes); });
  co_await writing;
}

Task<void> downloadProviderFile(state::Container* container, DirarProvider provider) {
  auto getting = request().getFileResponseForUrl(provider.url);
  HttpResponse response = co_await getting;
  // Thrown before anything is written, so an empty answer leaves an existing provider file as it
  // was.
  if (!response.body || response.body->isEmpty()) throw FormatException("The rule provider's download is empty");
  auto writing = writeProviderFile(container, provider, response.body->toStdString());
  co_await writing;
}

// The parameters are taken by value because the coroutine goes on after the job's closure has
// returned its task; the hook and the profile must live in this frame. What gets stored is the
// profile the hook returns, not the one passed in.
Task<void> saveFileProfile(state::Container* container, CustomImportEnvironment env, Profile profile,
                           std::string content) {
  if (!env.saveProfileBytes) throw StateError("Saving profile files is not available");
  auto saving = env.saveProfileBytes(profile, std::move(content));
  Profile saved = co_await saving;
  auto& profiles = container->notifier(state::profilesProvider);
  // Looked up after the wait for the save: put also adds profiles that are not in the list, so
  // without this a deleted one would come back.
  if (!getProfile(profiles.value(), saved.id)) co_return;  // deleted meanwhile
  auto putting = profiles.put(std::move(saved));
  co_await putting;
}

// A job cancelled before its start returns normally, so the batch sees no failure;
// importCustomProfile checks the token after the batch to report the cancel. The job is held by
// value, which keeps its captures alive while it runs.
Task<void> runJob(ImportJob job, CancelToken cancel) {
  if (cancel.isCancelled()) co_return;
  auto running = job.run();
  co_await running;
}

}  // namespace

// Sets the two rule provider hooks. The profile hooks updateProfile and saveProfileBytes are not
// set here, and a job that finds its hook empty throws StateError. The hooks keep a pointer to the
// container, which must outlive them.
CustomImportEnvironment CustomImportEnvironment::defaults(state::Container& container) {
  CustomImportEnvironment env;
  state::Container* c = &container;
  env.updateRuleProvider = [c](DirarProvider provider) { return downloadProviderFile(c, std::move(provider)); };
  env.putProvider = [c](DirarProvider provider, std::string bytes) {
    return writeProviderFile(c, std::move(provider), std::move(bytes));
  };
  return env;
}

std::string customImportMessage(const CustomImportException& e) {
  const AppLocalizations& texts = currentAppLocalizations();
  // An unreadable config without a detail gives the general text alone; with one, the detail is
  // joined to it. The other two issues lead with the key of the entry concerned.
  switch (e.issue()) {
    case CustomImportIssue::unreadable:
      if (e.detail().empty()) return texts.importConfigInvalid().toStdString();
      return texts.failedItem(texts.importConfigInvalid(), QString::fromStdString(e.detail())).toStdString();
    case CustomImportIssue::ruleType:
      return texts.failedItem(QString::fromStdString(e.key()), texts.ruleTextInvalid()).toStdString();
    case CustomImportIssue::entry:
      return texts.failedItem(QString::fromStdString(e.key()), QString::fromStdString(e.detail())).toStdString();
  }
  // Reached only for a value outside the cases above.
  return e.what();
}

CustomImportAction::CustomImportAction(ActionContext& context, CustomImportEnvironment environment)
    : context_(context), env_(std::move(environment)), running_(std::make_shared<Running>()) {}

// Erases nothing: each entry is removed by its Registration when the coroutine ends, so a second
// call before that cancels the same tokens again.
void CustomImportAction::cancelImports(Int profileId) {
  auto [from, to] = running_->tokens.equal_range(profileId);
  for (auto it = from; it != to; ++it) it->second.second.cancel();
}

Task<CustomProfileImport> CustomImportAction::readCustomImport(Int profileId, std::string bytes, CancelToken cancel) {
  Registration registration(running_, profileId, cancel);
  state::Container& container = context_.container;
  auto& profilesNotifier = container.notifier(state::profilesProvider);
  auto profilesReady = profilesNotifier.ready();
  co_await profilesReady;
  stopIfCancelled(cancel);
  // A copy, since the notifier's list may change during the waits below.
  const std::vector<Profile> profiles = profilesNotifier.value();

  db::Database* database = container.read(state::databaseProvider);
  auto providersReading = database->dirarProvidersDao().query().get();
  auto proxiesReading = database->customProxiesDao().query().get();
  auto namesReading = database->proxyGroupsDao().names(profileId).get();
  const std::vector<DirarProvider> providers = co_await providersReading;
  const std::vector<CustomProxy> proxies = co_await proxiesReading;
  const std::vector<std::string> groupNames = co_await namesReading;
  stopIfCancelled(cancel);

  CustomImportApp app;
  // Drops repeated names but keeps the order of first appearance: A, B, A becomes A, B.
  std::set<std::string> distinct;
  for (const auto& name : groupNames)
    if (distinct.insert(name).second) app.groupNames.push_back(name);
  // Both the stored and the real label are handed over, even where they are equal. Only URL
  // profiles count as sources, and their key holds the age key beside the URL, so one URL with two
  // keys gives two different source keys.
  for (const auto& p : profiles) {
    app.profileLabels.push_back(p.label);
    app.profileLabels.push_back(p.realLabel());
    if (p.type == ProfileType::url) app.profileSources.push_back({ImportSourceKey{p.ageSecretKey, p.url}, p.realLabel()});
  }
  for (const auto& p : proxies) app.proxies.push_back(p.definition);
  // A provider without a URL still hands over its label, but is no source to match against.
  for (const auto& p : providers) {
    app.ruleProviderLabels.push_back(p.label);
    if (!p.url.empty()) app.ruleProviderSources.push_back({ImportSourceKey{"", p.url}, p.label});
  }

  // A read cancelled before the worker gets to it is skipped there.
  auto reading = runInWorker([app = std::move(app), bytes = std::move(bytes), cancel] {
    stopIfCancelled(cancel);
    return readCustomProfileImport(app, bytes);
  });
  std::optional<CustomProfileImport> record;
  std::optional<std::string> failure;
  try {
    record.emplace(co_await reading);
  } catch (const CustomImportException& e) {
    failure = customImportMessage(e);
  }
  // Checked before the failure is raised, so a read that was cancelled and also failed to parse
  // reports the cancel.
  stopIfCancelled(cancel);
  if (failure) throw MessageException(*failure);
  co_return std::move(*record);
}

Task<void> CustomImportAction::importCustomProfile(Int profileId, CustomProfileImport record, CancelToken cancel) {
  Registration registration(running_, profileId, cancel);
  // An import that does not run to its end (its owner, a closed dialog, stopped
  // it) cancels the jobs that have not started.
  struct CancelUnlessFinished {
    CancelToken token;
    bool finished = false;
    ~CancelUnlessFinished() {
      if (!finished) token.cancel();
    }
  } ending{cancel};
  stopIfCancelled(cancel);
  state::Container& container = context_.container;
  state::Container* c = &container;

  // The lists stay mounted while their writes are issued; every list is
  // ready before the first write, so a cancel can only land between steps.
  std::vector<state::Subscription> mounted;
  // The empty listener is there for its subscription, which keeps the provider mounted. The
  // returned pointers are to be used only until mounted is cleared below.
  auto hold = [&](const auto& provider) {
    mounted.push_back(container.listen(provider, [](auto*, auto&) {}));
    return &container.notifier(provider);
  };
  auto* profiles = hold(state::profilesProvider);
  auto* providers = hold(state::dirarProvidersProvider);
  auto* proxies = hold(state::customProxiesProvider);
  auto* groups = hold(state::proxyGroupsProvider(profileId));
  auto* rules = hold(state::profileRulesProvider(profileId));
  auto* dialers = hold(state::proxyDialersProvider(profileId));
  auto profilesReady = profiles->ready();
  co_await profilesReady;
  auto providersReady = providers->ready();
  co_await providersReady;
  auto proxiesReady = proxies->ready();
  co_await proxiesReady;
  auto groupsReady = groups->ready();
  co_await groupsReady;
  auto rulesReady = rules->ready();
  co_await rulesReady;
  auto dialersReady = dialers->ready();
  co_await dialersReady;
  stopIfCancelled(cancel);
  // Checked after the last wait for the lists and before the first write, so an import into a
  // deleted profile stores nothing.
  if (!getProfile(profiles->value(), profileId)) throw StateError("The custom profile no longer exists");

  std::vector<ImportJob> jobs;
  // A local copy for the jobs to capture, so their closures need no access to this action.
  const CustomImportEnvironment env = env_;
  // Each proxy provider becomes a profile of its own, stored at once under a new id; fetching or
  // saving its content is left to a job.
  for (const auto& source : record.proxyProviders) {
    Profile profile = Profile::normal(source.label, source.url);
    profile.id = state::snowflake().id();
    profile.ageSecretKey = source.ageSecretKey;
    profile.autoUpdateDuration = kMicrosPerDay;
    profile.autoUpdate = true;
    profile.extendType = ExtendType::standard;
    stopIfCancelled(cancel);
    auto putting = profiles->put(profile);
    co_await putting;
    stopIfCancelled(cancel);
    // The job gets the profile as the list now holds it, including anything put changed. If it is
    // not found, the local one is used.
    if (const Profile* stored = getProfile(profiles->value(), profile.id)) profile = *stored;
    // A source with a URL is downloaded; one without brings its content in the record, which is
    // saved as the profile's file.
    if (!source.url.empty()) {
      jobs.push_back({source.label, [env, profile] {
                        if (!env.updateProfile) throw StateError("Profile downloads are not available");
                        return env.updateProfile(profile, true);
                      }});
    } else {
      jobs.push_back({source.label, [c, env, profile, content = source.content] {
                        return saveFileProfile(c, env, profile, content);
                      }});
    }
  }

  for (const auto& source : record.ruleProviders) {
    DirarProvider provider = DirarProvider::create(source.label, source.url);
    provider.id = state::snowflake().id();
    provider.behavior = RuleProviderBehavior::classical;
    provider.format = RuleProviderFormat::yaml;
    stopIfCancelled(cancel);
    // The row has to be stored before its job runs: the default hooks look the provider up by id
    // and URL before writing, and would skip the file without an error if it were not there.
    auto putting = providers->put(provider);
    co_await putting;
    if (!source.url.empty()) {
      jobs.push_back({source.label, [env, provider] {
                        if (!env.updateRuleProvider) throw StateError("Rule provider downloads are not available");
                        return env.updateRuleProvider(provider);
                      }});
    } else {
      jobs.push_back({source.label, [env, provider, content = source.content] {
                        if (!env.putProvider) throw StateError("Rule provider files are not available");
                        return env.putProvider(provider, content);
                      }});
    }
  }

  std::vector<CustomProxy> newProxies;
  newProxies.reserve(record.proxies.size());
  for (const auto& definition : record.proxies)
    newProxies.push_back(CustomProxy::fromDefinition(definition, state::snowflake().id()));
  stopIfCancelled(cancel);
  auto appending = proxies->putAll(std::move(newProxies));
  co_await appending;

  std::unordered_map<std::string, Int> idByName;  // a later proxy of one name wins
  // Built from the whole list after the append, so a dialer may also name a proxy that was there
  // before the import. If A is listed with id 5 and later with id 9, the name leads to 9.
  for (const auto& p : proxies->value()) idByName[p.name()] = p.id;

  for (auto& group : record.groups) group.id = state::snowflake().id();
  stopIfCancelled(cancel);
  auto settingGroups = groups->setAll(std::move(record.groups));
  co_await settingGroups;

  for (auto& rule : record.rules) rule.id = state::snowflake().id();
  stopIfCancelled(cancel);
  auto settingRules = rules->setAll(std::move(record.rules));
  co_await settingRules;

  // Dialers are stored by proxy id while the record has names, which is why the proxies must be
  // stored first. A name that matches no proxy is left out without an error; the target is taken
  // over as it is.
  state::DialerMap dialerMap;
  for (const auto& [name, target] : record.dialers)
    if (auto it = idByName.find(name); it != idByName.end()) dialerMap.set(it->second, target);
  stopIfCancelled(cancel);
  auto settingDialers = dialers->setAll(std::move(dialerMap));
  co_await settingDialers;

  stopIfCancelled(cancel);
  // Comes after the groups, rules and dialers, so the new overrides do not take hold before the
  // lists are in place. The callback changes the profile as it is at that moment, which keeps
  // edits made to its other fields during the import.
  auto updating = profiles->updateProfile(profileId, [overrides = std::move(record.overrides)](const Profile& p) {
    Profile next = p;
    next.overrides = overrides;
    return next;
  });
  co_await updating;
  // No list is written through the held pointers from here on, so the lists need not stay mounted
  // during the downloads.
  mounted.clear();

  if (jobs.empty()) {
    // Without this the guard would cancel the token on the way out of an import that succeeded.
    ending.finished = true;
    co_return;
  }
  stopIfCancelled(cancel);
  auto batch = context_.batchRun<ImportJob>(
      std::move(jobs), [cancel](const ImportJob& job) { return runJob(job, cancel); },
      [](const ImportJob& job) { return job.label; });
  co_await batch;
  // Jobs skipped by a cancel have ended normally, so this check is what keeps a partly run batch
  // from passing as finished.
  stopIfCancelled(cancel);
  ending.finished = true;
}

}  // namespace quorvex
