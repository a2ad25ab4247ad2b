/*
 * Builds the core's configuration from the current profile and the settings, hands it over, and
 * records what was applied so that later requests can be compared with it. An apply goes from
 * applyProfile through runSetup into setupConfig, which admits TUN, builds with getProfile and
 * passes the result to applyStep and setupCore. The digest and counts in the shared action
 * context, together with appliedInputs_, are cleared before the core is touched and set again
 * after it has accepted. Outside services are reached through the hooks of SetupEnvironment, whose
 * defaults read the state container. A core restart that follows authorisation runs after the
 * setup task has left its scheduler.
 */
#include "app/providers/actions/setup_action.h"

#include "app/common/app_path.h"
#include "app/providers/actions/config_file.h"
#include "app/providers/actions/listening_ports.h"
#include "app/common/text_helpers.h"
#include "app/core/core_method.h"
#include "app/l10n/app_localizations.h"
#include "app/models/name_refs.h"
#include "app/native/script_bindings.h"
#include "app/net/request.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/dialer_graph.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"

#include <QFile>

#include <algorithm>

namespace quorvex {

using namespace state;

namespace {

// Returns a copy, so the result stays valid when the stored list changes across a suspension. An
// empty id and an id that is not in the list both give nullopt.
std::optional<Profile> findProfile(const std::vector<Profile>& profiles, std::optional<Int> id) {
  if (!id) return std::nullopt;
  for (const auto& p : profiles) {
    if (p.id == *id) return p;
  }
  return std::nullopt;
}

// Leaves out the "rule" key, so neither the raw configuration given to the build nor the carried
// counts in getProfile include it.
Json objectOf(const JsonMap& map) {
  Json o = Json::object();
  for (const auto& [key, value] : map) {
    if (key != "rule") o[key] = value;
  }
  return o;
}

std::string failureText(const std::exception_ptr& e) { return e ? compactError(e) : std::string("done"); }

}  // namespace

// Two failures give "a; b"; with one, its text stands alone and the null side adds nothing. The
// base class is initialised before the members, so the message is composed before the pointers are
// moved from.
CombinedFailure::CombinedFailure(std::exception_ptr first, std::exception_ptr second)
    : AppException(first && second ? failureText(first) + "; " + failureText(second)
                                   : failureText(first ? first : second)),
      first_(std::move(first)),
      second_(std::move(second)) {}

// ---- environment defaults ---------------------------------------------------

SetupEnvironment SetupEnvironment::defaults(Container& c) {
  SetupEnvironment e;
  // The hooks keep this raw pointer and read the container when they are called, not now, so the
  // container has to outlive the environment and everything holding a copy of it.
  Container* container = &c;
  e.profiles = [container] { return container->notifier(profilesProvider).value(); };
  e.putProfile = [container](const Profile& p) {
    auto putting = container->notifier(profilesProvider).put(p);
    putting.then([](const Task<void>&) {});  // failures are reported by the list
  };
  // An empty answer makes setupConfig go on with the profile it already has.
  e.checkProfileFile = [](Profile) { return Task<std::optional<Profile>>::fromValue(std::nullopt); };
  e.setupState = [container](std::optional<Int> id) { return state::readSetupState(*container, id); };
  e.scriptContent = [](Script script) -> Task<std::optional<std::string>> {
    auto dirPath = appPath().scriptsDirPath();
    const std::string dir = co_await dirPath;
    auto reading = runInWorker([script, dir]() -> std::optional<std::string> {
      try {
        return script.content(dir);
      } catch (...) {
        return std::nullopt;  // unreadable counts as no script
      }
    });
    co_return co_await reading;
  };
  e.evaluateScript = [](std::string script, Json config) -> Task<Json> {
    auto evaluating = handleEvaluate(script, config);
    co_return co_await evaluating;
  };
  e.prepareRuleProvider = [](DirarProvider p) { return Task<DirarProvider>::fromValue(std::move(p)); };
  e.appProxiesPayload = [](const SetupState& s) {
    return state::appProxiesPayload(s.appProxies, s.proxyDialers, s.proxyGroups);
  };
  // No helper service can be installed on this platform's default wiring.
  e.authorizeCore = [] { return Task<AuthorizeCode>::fromValue(AuthorizeCode::error); };
  e.refreshGroups = [] { return Task<void>::done(); };
  e.cancelDelayTests = [] {};
  e.updateCurrentGroupName = [](const std::string&) {};
  // Both figures are read before either is stored, and with the same onlyProxy value, so a failure
  // in the second read leaves the state as it was. Errors are logged and go no further. The
  // captured pointer lives in the closure, not in the coroutine frame, so the hook must stay alive
  // until the task has finished.
  e.updateTraffic = [container]() -> Task<void> {
    CoreHandlerInterface* core = container->read(coreHandlerProvider);
    const bool onlyProxy = container->read(appSettingProvider).onlyStatisticsProxy;
    try {
      auto current = core->getTraffic(onlyProxy);
      Traffic now = co_await current;
      auto totals = core->getTotalTraffic(onlyProxy);
      Traffic total = co_await totals;
      container->notifier(trafficsProvider).addReading(now, total, onlyProxy, scheduler().now());
      container->notifier(totalTrafficProvider).setValue(total);
    } catch (...) {
      commonPrint().log("updateTraffic error: " + compactError(std::current_exception()), LogLevel::warning);
    }
  };
  e.vpnOptions = [container] {
    const PatchDirarConfig& patch = container->read(patchDirarConfigProvider);
    VpnOptions o;
    o.enable = patch.tun.enable;
    o.port = patch.mixedPort;
    o.ipv6 = patch.ipv6;
    o.stack = std::string(enumName(patch.tun.stack));
    o.routeAddress = patch.tun.routeAddress;
    o.mtu = patch.tun.mtu;
    o.systemProxy = container->read(networkSettingProvider).systemProxy;
    return Task<VpnOptions>::fromValue(o);
  };
  // The same options a live update sends: the certificate check and the
  // delay time-out reach the core at set-up too.
  e.coreOptions = [container] { return container->read(coreOptionsProvider); };
  // Without a current profile the map is empty, and the core is set up with no remembered
  // selections.
  e.selectedMap = [container]() -> TextMap {
    const auto& profiles = container->notifier(profilesProvider).value();
    auto p = findProfile(profiles, container->read(currentProfileIdProvider));
    return p ? p->selectedMap : TextMap{};
  };
  // An unknown network name counts as not suspended. Otherwise the name must equal an excluded
  // entry exactly.
  e.suspended = [container] {
    const auto& ssid = container->read(currentSSIDProvider);
    if (!ssid) return false;
    const auto& excluded = container->read(excludeSSIDsProvider);
    return std::find(excluded.begin(), excluded.end(), *ssid) != excluded.end();
  };
  e.defaultUserAgent = [] { return packageUa(packageVersion()); };
  // runSetup gets here after authorizeCore has answered success, which the default above does not
  // do; an environment that replaces that hook needs to supply this one too.
  e.restartCore = [] { return Task<bool>::fromError(std::make_exception_ptr(StateError("no core action"))); };
  return e;
}

// ---- construction -------------------------------------------------------------

SetupAction::SetupAction(ActionContext& context, SetupEnvironment environment)
    : ctx_(context), container_(context.container), env_(std::move(environment)) {
  // The runtime figure follows the window's visibility and the tray title.
  subscriptions_.push_back(container_.listen(appVisibleProvider, [this](const bool*, const bool&) {
    syncRuntimeTicker();
  }));
  subscriptions_.push_back(container_.listen(appSettingProvider, [this](const AppSettingProps* previous,
                                                                        const AppSettingProps& next) {
    // A missing previous value counts as a change. Otherwise only a flip of showTrayTitle matters,
    // so other setting edits leave the ticker alone.
    if (!previous || previous->showTrayTitle != next.showTrayTitle) syncRuntimeTicker();
  }));
}

// Debounced calls, such as the apply armed in applyProfileDebounce, capture this and could
// otherwise fire on a destroyed object. They are cancelled here, before any member goes.
SetupAction::~SetupAction() {
  stopRuntimeTicker();
  debouncer().cancel(FunctionTag::applyProfile);
  debouncer().cancel(FunctionTag::updateConfig);
  debouncer().cancel(FunctionTag::suspend);
}

// Looks the handler up on each call instead of caching it, so a changed provider value is picked
// up. The provider must hold a non-null pointer by then.
CoreHandlerInterface& SetupAction::core() const { return *container_.read(coreHandlerProvider); }

bool SetupAction::safeMode() const { return container_.read(safeModeProvider); }

std::optional<Profile> SetupAction::currentProfile() const {
  return findProfile(env_.profiles(), container_.read(currentProfileIdProvider));
}

// ---- applying -------------------------------------------------------------------

Task<bool> SetupAction::applyProfile() { return applyProfile(ApplyOptions{}); }

// By now runSetup has turned a handoff into completed or failed, so true means completed.
// Exceptions kept for a preload pass through to the caller.
Task<bool> SetupAction::applyProfile(ApplyOptions options) {
  auto running = runSetup(std::move(options));
  const SetupTaskResult result = co_await running;
  co_return result != SetupTaskResult::failed;
}

Task<SetupTaskResult> SetupAction::runSetup(ApplyOptions options) {
  auto queued = setupScheduler_.run([this, options] { return setupConfig(options); });
  const SetupTaskResult result = co_await queued;
  // Awaiting the restart inside setupConfig would block the serial queue: the applies submitted by
  // the restart would wait behind a task that is itself waiting for them.
  if (result != SetupTaskResult::handoffToCoreRestart) co_return result;
  // The task has left the scheduler: the restart submits applies of its own.
  auto restarting = restartCoreAfterAuthorization();
  const bool restarted = co_await restarting;
  co_return restarted ? SetupTaskResult::completed : SetupTaskResult::failed;
}

// The body of one scheduler task: find the profile, admit TUN, build, then skip or apply.
// Admission has to precede the build because it can change the settings the build reads.
Task<SetupTaskResult> SetupAction::setupConfig(ApplyOptions options) {
  std::optional<Profile> profile = currentProfile();
  if (!profile) {
    auto recovering = recoverMissingProfile();
    profile = co_await recovering;
  }
  if (profile) {
    auto checking = ctx_.safeRun([this, p = *profile] { return env_.checkProfileFile(p); });
    auto checked = co_await checking;
    // The outer optional comes from safeRun and the inner one from the hook. The profile is
    // replaced and stored only when both hold a value; otherwise the apply continues with the old
    // one.
    if (checked && *checked) {
      profile = **checked;
      env_.putProfile(*profile);
    }
  }
  commonPrint().log("setup ===> " + (profile ? profile->realLabel() : std::string("null")));

  const PatchDirarConfig patch = container_.read(patchDirarConfigProvider);
  auto admitting = requestAdmin(patch.tun.enable);
  if (!co_await admitting) co_return SetupTaskResult::handoffToCoreRestart;

  // Taken after the admission step, so time spent waiting for authorisation does not lengthen the
  // debounce that lastSetupDuration_ controls.
  const Duration started = scheduler().now();
  // Read again instead of reusing patch: a refused authorisation has switched tun.enable off in
  // the provider meanwhile, and the earlier copy would still have it on.
  const PatchDirarConfig effective = effectivePatchConfig(container_.read(patchDirarConfigProvider));
  const NetworkProps network = container_.read(networkSettingProvider);

  std::optional<SetupState> setupState;
  std::optional<SetupBuild> build;
  // A failed build is reported but does not end the apply. build stays empty, the remaining steps
  // run without a base or text, and the last line returns failed whatever the core answers.
  try {
    auto reading = env_.setupState(profile ? std::optional<Int>(profile->id) : std::nullopt);
    setupState = co_await reading;
    auto building = getProfile(effective, *setupState);
    build = co_await building;
  } catch (...) {
    SafeRunOptions o;
    o.title = "build profile";
    ctx_.reportFailure(std::current_exception(), o);
  }

  SetupParams params = setupParams();
  params.base = build ? build->base : std::nullopt;
  std::optional<AppliedInputs> inputs;
  // Recorded only for a complete build. It takes appliedParams instead of params, so picking
  // another proxy does not make the inputs look changed.
  if (setupState && build) inputs = AppliedInputs{*setupState, effective, network, appliedParams()};
  const std::string yaml = build ? build->yaml : std::string();
  const std::string md5 = build ? build->md5 : std::string();

  // Different inputs can produce the same digest, so the skip still stores the new inputs, ports
  // and counts; otherwise inputsApplied would keep answering false. The preload action runs here
  // too, since its caller expects it whether or not the core is set up again.
  if (build && ctx_.appliedConfigMd5 == md5 && !options.force) {
    appliedInputs_ = inputs;
    if (inputs) takenPorts_ = inputs->patch;
    ctx_.appliedConfigCounts = build->counts;
    if (options.preloadInvoke) {
      auto preloading = options.preloadInvoke();
      co_await preloading;
    }
    co_return SetupTaskResult::completed;
  }

  // Cleared before the core is touched: if a later step fails, no old digest is left for the next
  // apply to match, and it cannot be skipped by mistake. takenPorts_ is kept, because it describes
  // the last set-up the core accepted.
  appliedInputs_.reset();
  ctx_.appliedConfigMd5.reset();
  ctx_.appliedConfigCounts.reset();

  // Carries the exception of applyStep past loadingRun to the rethrow below. The slot is filled
  // only when a preload was given, so that its caller can inspect the CombinedFailure; other
  // callers get the failed result.
  auto kept = std::make_shared<std::exception_ptr>();
  const std::optional<ConfigCounts> counts = build ? std::optional<ConfigCounts>(build->counts) : std::nullopt;
  const std::optional<Int> profileId = profile ? std::optional<Int>(profile->id) : std::nullopt;
  const PreloadInvoke preload = options.preloadInvoke;
  auto applying = ctx_.loadingRun(
      [this, params, yaml, md5, counts, profileId, preload, inputs, kept]() -> Task<void> {
        return keepFailure(applyStep(params, yaml, md5, counts, profileId, preload, inputs), preload ? kept : nullptr);
      },
      options.silence ? std::nullopt : std::optional<LoadingTag>(LoadingTag::proxies), true);
  const bool applied = co_await applying;

  lastSetupDuration_ = scheduler().now() - started;
  if (*kept) std::rethrow_exception(*kept);
  co_return (!applied || !build) ? SetupTaskResult::failed : SetupTaskResult::completed;
}

// Stores the exception and also rethrows it, so loadingRun still sees the step fail. The task is
// taken by value, which keeps it alive in this coroutine's frame while it is awaited. A null slot
// makes this a plain pass-through.
Task<void> SetupAction::keepFailure(Task<void> step, std::shared_ptr<std::exception_ptr> kept) {
  try {
    co_await step;
  } catch (...) {
    if (kept) *kept = std::current_exception();
    throw;
  }
}

// The order matters: file and provider folders must exist before the core is asked to load, and
// the applied state is recorded only after it has accepted. Arguments are taken by value because
// they are used after suspensions.
Task<void> SetupAction::applyStep(SetupParams params, std::string yaml, std::string md5,
                                  std::optional<ConfigCounts> counts, std::optional<Int> profileId,
                                  PreloadInvoke preload, std::optional<AppliedInputs> inputs) {
  if (!params.base) {
    // The text carries the controller secret and the listener credentials:
    // the atomic write leaves it readable by the owner only.
    auto writing = writeConfigFile(yaml);
    co_await writing;
  }
  if (profileId) {
    auto ensuring = ensureProviderFolders(*profileId);
    co_await ensuring;
  }
  // Ports no listener can take never reach the core, whose answer would
  // name the configuration's key rather than the setting.
  if (auto issue = listeningPortIssue(container_.read(patchDirarConfigProvider), currentAppLocalizations()))
    throw MessageException(issue->toStdString());
  // co_await is not permitted inside a catch block, so a rejection is parked here and handled
  // after the handler has ended.
  std::exception_ptr rejected;
  try {
    auto setting = setupCore(params, preload);
    co_await setting;
  } catch (const CoreMethodException& e) {
    if (inputs) restoreListeningPorts(std::current_exception(), inputs->patch);
    if (preload || e.code() != "config_rejected") throw;
    rejected = std::current_exception();
  }
  // After a rejection the counts become zero and the groups and providers are read again, so the
  // state follows the core. The digest stays cleared, so the next apply is a real one. The rethrow
  // then reduces the core's exception to its message for display.
  if (rejected) {
    ctx_.appliedConfigCounts = ConfigCounts{};
    auto refreshing = ctx_.safeRun([this] { return refresh(); });
    co_await refreshing;
    try {
      std::rethrow_exception(rejected);
    } catch (const CoreMethodException& e) {
      throw MessageException(e.message());
    }
  }
  // Recorded before the refresh: if reading the groups fails, the core still runs this
  // configuration and the digest must say so. Without inputs, as after a failed build, takenPorts_
  // keeps its earlier ports.
  ctx_.appliedConfigMd5 = md5;
  ctx_.appliedConfigCounts = counts.value_or(ConfigCounts{});
  appliedInputs_ = inputs;
  if (inputs) takenPorts_ = inputs->patch;
  auto refreshing = refresh();
  co_await refreshing;
}

// With a preload, both tasks are awaited to their end even if the first fails, so neither is
// abandoned and both outcomes are known. A failure of either one then arrives as CombinedFailure,
// while without a preload the core's own exception passes through unchanged.
Task<void> SetupAction::setupCore(SetupParams params, PreloadInvoke preload) {
  auto setting = core().setupConfig(params);
  if (!preload) {
    co_await setting;
    co_return;
  }
  auto preloading = preload();
  std::exception_ptr first;
  std::exception_ptr second;
  try {
    co_await setting;
  } catch (...) {
    first = std::current_exception();
  }
  try {
    co_await preloading;
  } catch (...) {
    second = std::current_exception();
  }
  if (first || second) throw CombinedFailure(first, second);
}

Task<void> SetupAction::refresh() {
  auto groups = env_.refreshGroups();
  co_await groups;
  auto providers = container_.notifier(providersProvider).syncProviders();
  co_await providers;
}

Task<bool> SetupAction::requestAdmin(bool tunEnable) {
  auto& tun = container_.notifier(authorizedTunEnableProvider);
  // Asks only when TUN is wanted, safe mode is off and the state is still none. An earlier answer
  // is not asked for again.
  if (!tunEnable || safeMode() || tun.state() != TunAuthorizationState::none) co_return true;
  // Set before the wait, so a second call made while the question is open sees a state other than
  // none and passes straight through instead of asking twice.
  tun.setValue(TunAuthorizationState::unauthorized);
  auto authorizing = env_.authorizeCore();
  const AuthorizeCode code = co_await authorizing;
  switch (code) {
    case AuthorizeCode::error:
      // Going back to none lets the user try again by switching TUN on. The setting itself is
      // turned off and true returned, so the apply continues without TUN instead of failing.
      tun.setValue(TunAuthorizationState::none);
      container_.notifier(patchDirarConfigProvider).update([](const PatchDirarConfig& p) {
        PatchDirarConfig next = p;
        next.tun.enable = false;
        return next;
      });
      ctx_.showBanner(currentAppLocalizations().tunAuthorizationFailed().toStdString(), BannerLevel::error);
      co_return true;
    case AuthorizeCode::none:
      tun.setValue(TunAuthorizationState::authorized);
      co_return true;
    // The one answer that returns false: setupConfig then stops before building and hands over to
    // the core restart.
    case AuthorizeCode::success:
      tun.setValue(TunAuthorizationState::authorized);
      co_return false;
  }
  co_return true;
}

Task<bool> SetupAction::restartCoreAfterAuthorization() {
  // The core moves under the helper service just installed: what was
  // connected through it is cut, and the user is told so.
  const bool wasRunning = container_.read(runTimeProvider).has_value();
  try {
    auto restarting = env_.restartCore();
    const bool restarted = co_await restarting;
    if (restarted && wasRunning)
      ctx_.showBanner(currentAppLocalizations().helperInstalledConnectionsResetTip().toStdString(), BannerLevel::info);
    co_return restarted;
  } catch (...) {
    // If the restart throws, the authorisation is forgotten, so the next apply with TUN on asks
    // again.
    container_.notifier(authorizedTunEnableProvider).setValue(TunAuthorizationState::none);
    throw;
  }
}

// To be called once currentProfile() has come back empty, as it does not check that the id is
// really missing. With id 7 selected and profiles 3 and 5 stored, 3 becomes current and is
// returned. With nothing selected or no profiles stored, the selection is left alone.
Task<std::optional<Profile>> SetupAction::recoverMissingProfile() {
  const std::optional<Int> id = container_.read(currentProfileIdProvider);
  const std::vector<Profile> profiles = env_.profiles();
  if (!id || profiles.empty()) co_return std::nullopt;
  const Profile& first = profiles.front();
  commonPrint().log("profile " + std::to_string(*id) + " is missing, falling back to " + std::to_string(first.id),
                    LogLevel::warning);
  container_.notifier(currentProfileIdProvider).setValue(first.id);
  co_return first;
}

void SetupAction::applyProfileDebounce(bool force) {
  // Sticky across the merged calls: a forced request followed by an unforced one within the wait
  // still runs forced.
  pendingForce_ = pendingForce_ || force;
  // The wait follows the length of the last set-up within 2 to 10 seconds: 0 s at first gives 2 s,
  // a 4 s set-up gives 4 s, and a 15 s one gives 10 s.
  const Duration wait = std::clamp(lastSetupDuration_, kMinApplyDebounce, kMaxApplyDebounce);
  debouncer().call(
      FunctionTag::applyProfile,
      [this] {
        const bool forced = pendingForce_;
        // Cleared before the apply starts, so a force requested while it runs is kept for the next
        // one.
        pendingForce_ = false;
        ApplyOptions o;
        o.force = forced;
        o.silence = true;
        return applyProfile(o);
      },
      wait);
}

Task<bool> SetupAction::applyUnlessApplied() {
  auto asking = inputsApplied();
  const bool applied = co_await asking;
  if (applied) co_return true;
  auto applying = applyProfile();
  co_return co_await applying;
}

void SetupAction::autoApplyProfile() {
  // Nobody awaits this task, so its error is logged in the continuation. The callback captures
  // this and is therefore wrapped by the task scope's guard.
  runAfterFrame(tasks_.guard([this] {
    auto applying = applyUnlessApplied();
    applying.then([](const Task<bool>& t) {
      if (t.hasError()) commonPrint().log("autoApplyProfile ===> " + compactError(t.error()), LogLevel::warning);
    });
  }));
}

void SetupAction::applyIfGlobalRulesUsed() {
  const auto profile = currentProfile();
  // Custom profiles, and those with another extend type, are passed over and cause no apply.
  if (profile && profile->type != ProfileType::custom && profile->extendType == ExtendType::standard) {
    applyProfileDebounce(false);
  }
}

// Rebuilds the inputs from the present state and compares them with those of the last accepted
// apply, without building a configuration. When the state cannot be read the answer is false,
// which leads applyUnlessApplied to a normal apply.
Task<bool> SetupAction::inputsApplied() {
  if (!appliedInputs_) co_return false;
  SetupState s;
  try {
    auto reading = env_.setupState(container_.read(currentProfileIdProvider));
    s = co_await reading;
  } catch (...) {
    co_return false;
  }
  // Checked a second time because an apply may have reset the optional during the wait above, and
  // dereferencing it empty would be undefined behaviour.
  if (!appliedInputs_) co_return false;
  const AppliedInputs now{s, effectivePatchConfig(container_.read(patchDirarConfigProvider)),
                          container_.read(networkSettingProvider), appliedParams()};
  co_return *appliedInputs_ == now;
}

Task<bool> SetupAction::fullSetup() {
  // Before initialisation there is nothing to redo, and this counts as success.
  if (!container_.read(initProvider)) co_return true;
  // Tests are cancelled before the delay map is emptied, so that late results do not fill it
  // again.
  env_.cancelDelayTests();
  container_.notifier(delayDataSourceProvider).setValue(std::make_shared<const DelayMap>());
  ApplyOptions o;
  o.force = true;
  auto applying = applyProfile(o);
  // The buffers and their counters are reset together and before the apply is awaited, so old
  // entries are gone even if it fails.
  container_.notifier(logsProvider).setValue(FixedList<Log>(kLogsCapacity));
  container_.notifier(requestsProvider).setValue(FixedList<TrackerInfo>(kRequestsCapacity));
  container_.notifier(dnsQueriesProvider).setValue(FixedList<DnsQuery>(kDnsQueriesCapacity));
  container_.notifier(dnsQueryCountProvider).setValue(0);
  container_.notifier(requestCountProvider).setValue(0);
  try {
    co_return co_await applying;
  } catch (...) {
    commonPrint().log("fullSetup ===> " + compactError(std::current_exception()));
  }
  co_return false;
}

Task<void> SetupAction::initStatus() {
  // With autoRun the start is left to run with its initialize flag set; otherwise a forced apply
  // loads the configuration without starting the proxy.
  if (!ctx_.initialRunPending) co_return;
  if (container_.read(appSettingProvider).autoRun) {
    auto starting = run(true, true);
    co_await starting;
    co_return;
  }
  auto applying = ctx_.safeRun([this] {
    ApplyOptions o;
    o.force = true;
    return applyProfile(o);
  });
  co_await applying;
}

// ---- inputs ---------------------------------------------------------------------

PatchDirarConfig SetupAction::effectivePatchConfig(const PatchDirarConfig& patch) const {
  // The qualification is needed: an unqualified call would find this member, which hides the free
  // function of the same name.
  return quorvex::effectivePatchConfig(patch, safeMode(), container_.read(authorizedTunEnableProvider));
}

SetupParams SetupAction::setupParams() const {
  SetupParams p;
  p.selectedMap = env_.selectedMap();
  p.options = env_.coreOptions();
  return p;
}

SetupParams SetupAction::appliedParams() const {
  SetupParams p = setupParams();
  // Selections change without a new configuration being needed, so they are emptied on both sides
  // of the comparison in inputsApplied.
  p.selectedMap = TextMap{};
  return p;
}

// The raw configuration has three sources. A custom profile starts from the app's own proxies, a
// profile with a usable script is read in full because the script works on the whole of it, and
// any other takes the core's base, for which only an overlay is built here.
Task<SetupBuild> SetupAction::getProfile(PatchDirarConfig patch, SetupState state) {
  if (!state.profileId) co_return SetupBuild{std::nullopt, configCountsOf(Json::object()), "", ""};
  const Int id = *state.profileId;
  const std::string ua = env_.defaultUserAgent();
  const NetworkProps network = container_.read(networkSettingProvider);
  const bool custom = state.profileType == ProfileType::custom;

  std::optional<std::string> script;
  if (!custom && state.extendType == ExtendType::script && state.script) {
    auto reading = env_.scriptContent(*state.script);
    script = co_await reading;
  }
  // An unreadable or empty script counts as none, and the profile then takes the base route.
  const bool hasScript = script && !script->empty();

  std::optional<ProfileBase> base;
  std::string basePath;
  if (!custom) {
    auto pathTask = appPath().getProfilePath(std::to_string(id));
    basePath = co_await pathTask;
  }
  if (!custom && !hasScript) {
    auto asking = core().getProfileBase(basePath);
    base = co_await asking;
  }

  Json raw;
  if (custom) {
    raw = Json::object();
    raw["proxies"] = env_.appProxiesPayload(state);
  } else if (base) {
    raw = objectOf(base->config);
  } else {
    auto reading = core().readConfig(basePath);
    raw = withRulesKey(co_await reading);
  }
  ProxyGroupList groups = custom ? state.proxyGroups : ProxyGroupList{};
  RuleVector rules = custom ? state.rules : RuleVector{};
  if (hasScript) {
    auto evaluating = env_.evaluateScript(*script, raw);
    raw = co_await evaluating;
  }

  auto profilesPathTask = appPath().profilesPath();
  const std::string profilesPath = co_await profilesPathTask;
  auto resolving = resolveInjectedProviders(state, groups, rules);
  InjectedProviders injected = co_await resolving;

  std::optional<std::string> matchTarget;
  // A non-blank target of the profile's own wins. If it is missing or only spaces and there is a
  // base, the target comes from the base's match rules, which this build would not otherwise see.
  if (!base || !trimText(state.matchTarget.value_or("")).empty()) {
    matchTarget = state.matchTarget;
  } else {
    matchTarget = lastMatchTarget(base->matchRules);
  }

  MakeRealProfileState s;
  s.profilesPath = profilesPath;
  s.profileId = id;
  s.rawConfig = std::move(raw);
  s.realPatchConfig = std::move(patch);
  s.overrides = state.overrides;
  s.bypassPrivateRoute = network.bypassPrivateRoute;
  s.appendSystemDns = network.appendSystemDns;
  s.keepEmptyDnsOverrides = !custom;
  s.proxyGroups = std::move(groups);
  s.rules = std::move(rules);
  s.addedRules = state.addedRules;
  s.defaultUA = ua;
  s.authentication = credentials(network.authentication);
  s.injectedProxyProviders = std::move(injected.proxies);
  s.injectedRuleProviders = std::move(injected.rules);
  s.matchTarget = matchTarget;
  s.safeMode = safeMode();
  s.mitmModules = state.mitmModules;
  auto building = makeRealProfileTask(std::move(s));
  const ConfigBuildResult built = co_await building;

  if (!base) co_return SetupBuild{std::nullopt, built.counts, built.md5, built.yaml};
  // What of the base's lists its configuration still carried went through
  // the build and is in the build's counts already: only the rest adds.
  const ConfigCounts carried = configCountsOf(objectOf(base->config));
  ConfigCounts counts;
  // For example, a base with 120 rules of which 20 were carried, and a build that counts 25, gives
  // 120 - 20 + 25 = 125. The floor of 0 keeps a carried count larger than the base's from lowering
  // the sum.
  counts.groups = std::max<Int>(base->proxyGroups - carried.groups, 0) + built.counts.groups;
  counts.proxies = std::max<Int>(base->proxies - carried.proxies, 0) + built.counts.proxies;
  counts.rules = std::max<Int>(base->rules - carried.rules, 0) + built.counts.rules;
  // The digest covers the overlay and the base together, so a changed profile file forces a new
  // apply even when the overlay text is identical.
  co_return SetupBuild{SetupBase{basePath, built.yaml}, counts, toMd5(built.md5 + base->digest), built.yaml};
}

// Collects the provider and rule set names that are really used and defines just those, so unused
// library entries are neither prepared nor written.
Task<InjectedProviders> SetupAction::resolveInjectedProviders(SetupState state, ProxyGroupList groups,
                                                             RuleVector rules) {
  NameSet usedProviders;
  for (const auto& g : groups) {
    if (g.use) {
      for (const auto& name : *g.use) usedProviders.insert(name);
    }
  }
  NameSet usedRuleSets;
  for (const auto& r : rules) {
    for (const auto& name : ruleSetsOf(r)) usedRuleSets.insert(name);
  }
  if (state.profileType == ProfileType::custom) {
    for (const auto& name : overridesRuleSets(state.overrides)) usedRuleSets.insert(name);
  }
  InjectedProviders result;
  // getProfile passes empty lists for a profile that is not custom, and the overrides are not
  // looked at either, so such a profile leaves here with nothing injected.
  if (usedProviders.empty() && usedRuleSets.empty()) co_return result;

  for (const auto& [name, servingId] : state.profileProviders) {
    if (!usedProviders.contains(name)) continue;
    auto pathTask = appPath().getProfilePath(std::to_string(servingId));
    Json entry = Json::object();
    entry["type"] = "file";
    entry["path"] = co_await pathTask;
    // Override options are laid over the file entry last, so an option with the same key, even
    // "path", replaces the value set above.
    if (const auto* options = state.overrides.proxyProviders.find(name)) {
      const Json extra = definition(*options);
      if (extra.is_object()) {
        for (const auto& [key, value] : extra.items()) entry[key] = value;
      }
    }
    result.proxies[name] = std::move(entry);
  }
  if (!usedRuleSets.empty()) {
    auto cacheTask = appPath().ruleProviderCacheDirPath();
    const std::string cacheDir = co_await cacheTask;
    for (const auto& provider : state.dirarProviders) {
      if (!usedRuleSets.contains(provider.label)) continue;
      auto preparing = env_.prepareRuleProvider(provider);
      // The definition is taken from the prepared provider, not from the stored one, so its path
      // and label reflect whatever preparation returned.
      const DirarProvider prepared = co_await preparing;
      result.rules[prepared.label] = prepared.definition(prepared.corePath(cacheDir));
    }
  }
  co_return result;
}

Task<std::string> SetupAction::getProfileWithId(Int profileId) {
  try {
    auto reading = env_.setupState(profileId);
    const SetupState s = co_await reading;
    // Uses the patch settings as stored, without passing them through effectivePatchConfig.
    // Nothing is sent for set-up and no applied state changes, so a preview can be made of a
    // profile that is not the current one.
    auto building = getProfile(container_.read(patchDirarConfigProvider), s);
    const SetupBuild build = co_await building;
    // Without a base the text is already complete. With one it is just the overlay, so the core
    // joins the two and returns the path of a file, which is read on a worker.
    if (!build.base) co_return build.yaml;
    auto joining = core().buildProfile(*build.base);
    const std::string spilled = co_await joining;
    auto reading2 = runInWorker([spilled] {
      QFile f(QString::fromStdString(spilled));
      if (!f.open(QIODevice::ReadOnly)) throw FormatException("The built profile cannot be read");
      return f.readAll().toStdString();
    });
    co_return co_await reading2;
  } catch (...) {
    ctx_.showBanner(userFacingErrorMessage(std::current_exception()), BannerLevel::error);
  }
  co_return std::string();
}

}  // namespace quorvex
