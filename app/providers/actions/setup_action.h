// SetupAction: turns the current profile and the settings into the
// configuration the core runs, and keeps the proxy's running state.
//
// Applies run one at a time on the setup scheduler; an apply whose built
// digest equals the one last handed to the core is skipped unless forced.
// Without a profile base the text goes to "config.yaml" (0600: it carries
// the controller secret and the listener credentials); with one the core
// gets the base file's path and the overlay. Listener switches (start,
// stop, suspend) run one at a time on a second scheduler; the local running
// state changes at once and rolls back when the core refuses.
#pragma once

#include "app/common/task.h"
#include "app/common/timing.h"
#include "app/core/core_handler.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/state/setup_inputs.h"
#include "app/providers/state/cell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// What the apply needs of the rest of the app. Each hook has a default over
// the cells and services that exist; tests and the app's wiring replace them.
struct SetupEnvironment {
  // The stored profiles, and storing one.
  std::function<std::vector<Profile>()> profiles;
  std::function<void(const Profile&)> putProfile;
  // A URL profile whose file is missing is downloaded again; none otherwise.
  std::function<Task<std::optional<Profile>>(Profile)> checkProfileFile;
  std::function<Task<SetupState>(std::optional<Int> profileId)> setupState;
  std::function<Task<std::optional<std::string>>(Script)> scriptContent;
  // Runs a profile script over the configuration.
  std::function<Task<Json>(std::string script, Json config)> evaluateScript;
  // A library rule provider ready to use (compiled first when needed).
  std::function<Task<DirarProvider>(DirarProvider)> prepareRuleProvider;
  std::function<Json(const SetupState&)> appProxiesPayload;
  std::function<Task<AuthorizeCode>()> authorizeCore;
  // The proxy groups read again from the core.
  std::function<Task<void>()> refreshGroups;
  std::function<void()> cancelDelayTests;
  std::function<void(const std::string&)> updateCurrentGroupName;
  // Reads the core's traffic figures into the state.
  std::function<Task<void>()> updateTraffic;
  std::function<Task<VpnOptions>()> vpnOptions;
  std::function<CoreOptions()> coreOptions;
  std::function<TextMap()> selectedMap;
  // The machine is on an excluded Wi-Fi network.
  std::function<bool()> suspended;
  std::function<std::string()> defaultUserAgent;
  // The core restart after the helper service was installed (CoreAction).
  std::function<Task<bool>()> restartCore;

  static SetupEnvironment defaults(state::Container& container);
};

enum class SetupTaskResult { completed, failed, handoffToCoreRestart };

// Thrown when the core set-up and the action run beside it did not both
// succeed; holds both outcomes (null for the one that succeeded).
class CombinedFailure : public AppException {
 public:
  CombinedFailure(std::exception_ptr first, std::exception_ptr second);
  const std::exception_ptr& first() const { return first_; }
  const std::exception_ptr& second() const { return second_; }

 private:
  std::exception_ptr first_;
  std::exception_ptr second_;
};

inline constexpr Duration kMinApplyDebounce = std::chrono::seconds(2);
inline constexpr Duration kMaxApplyDebounce = std::chrono::seconds(10);
inline constexpr Duration kRuntimeTick = std::chrono::seconds(1);

class SetupAction {
 public:
  using PreloadInvoke = std::function<Task<void>()>;
  struct ApplyOptions {
    bool force = false;
    // Runs together with the core's set-up; both have to succeed.
    PreloadInvoke preloadInvoke;
    // No loading indicator.
    bool silence = false;
  };

  SetupAction(ActionContext& context, SetupEnvironment environment);
  ~SetupAction();
  SetupAction(const SetupAction&) = delete;
  SetupAction& operator=(const SetupAction&) = delete;
  // The action's coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  // ---- applying -------------------------------------------------------------
  // False only when the apply failed.
  Task<bool> applyProfile();
  Task<bool> applyProfile(ApplyOptions options);
  void applyProfileDebounce(bool force = false);
  void autoApplyProfile();
  void applyIfGlobalRulesUsed();
  Task<bool> inputsApplied();
  Task<bool> fullSetup();
  Task<void> initStatus();
  // False: the helper service was installed just now, the core restarts.
  Task<bool> requestAdmin(bool tunEnable);
  Task<std::optional<Profile>> recoverMissingProfile();

  // ---- inputs -----------------------------------------------------------------
  Task<SetupBuild> getProfile(PatchDirarConfig patch, SetupState state);
  // The effective text of a profile for the preview; "" after a failure.
  Task<std::string> getProfileWithId(Int profileId);
  PatchDirarConfig effectivePatchConfig(const PatchDirarConfig& patch) const;
  SetupParams setupParams() const;
  SetupParams appliedParams() const;
  Task<InjectedProviders> resolveInjectedProviders(SetupState state, ProxyGroupList groups, RuleVector rules);

  // ---- running ------------------------------------------------------------------
  Task<bool> setRunning(bool running, bool initialize = false);
  Task<bool> run(bool running, bool initialize);
  void syncSuspend();
  // A live update of the settings the core takes without a new
  // configuration; `params` as updateParamsProvider gives them. Safe mode
  // and the TUN authorisation are applied when the update is sent.
  void updateConfigDebounce(UpdateParams params);
  Task<void> updateConfig(UpdateParams params);
  void changeMode(Mode mode);
  void resetCoreTraffic();

  Duration lastSetupDuration() const { return lastSetupDuration_; }
  bool pendingForce() const { return pendingForce_; }
  const std::optional<AppliedInputs>& appliedInputs() const { return appliedInputs_; }
  SetupEnvironment& environment() { return env_; }

 private:
  struct RunRequest {
    bool running = false;
    bool initialize = false;
    std::optional<std::int64_t> previousStartTime;
  };
  using Request = std::shared_ptr<const RunRequest>;

  Task<SetupTaskResult> runSetup(ApplyOptions options);
  Task<SetupTaskResult> setupConfig(ApplyOptions options);
  Task<void> applyStep(SetupParams params, std::string yaml, std::string md5, std::optional<ConfigCounts> counts,
                       std::optional<Int> profileId, PreloadInvoke preload, std::optional<AppliedInputs> inputs);
  static Task<void> keepFailure(Task<void> step, std::shared_ptr<std::exception_ptr> kept);
  Task<void> setupCore(SetupParams params, PreloadInvoke preload);
  Task<void> refresh();
  Task<bool> restartCoreAfterAuthorization();
  std::optional<Profile> currentProfile() const;
  CoreHandlerInterface& core() const;
  bool safeMode() const;
  Task<bool> applyUnlessApplied();

  Task<bool> start(Request request);
  Task<bool> stop(Request request);
  Task<void> startCoreRunning(Request request);
  Task<void> setCoreRunning(Request request);
  Task<void> setCoreRunningStep(Request request);
  Task<void> setListening(bool listening);
  Task<void> suspendStep();
  Task<void> updateConfigStep(UpdateParams params);
  // After the mixed port's move to `refused` failed: the setting goes back
  // to the port the core still listens on.
  void restoreListeningPort(Int refused);
  // After a set-up the core answered with `failure`: the ports of the
  // listeners it names go back from `refused` to those still listening.
  void restoreListeningPorts(const std::exception_ptr& failure, const PatchDirarConfig& refused);
  // Sets `field` back from `refused` to `inForce`, unless the user has
  // since moved on to another port.
  void restorePort(Int PatchDirarConfig::*field, Int refused, Int inForce);
  static bool isListenerFailure(const std::exception_ptr& error, const std::string& kind);
  void setLocalRunning(bool running);
  void rollbackRunning(const Request& request);
  bool isCurrent(const Request& request) const { return runRequest_ == request; }
  static bool isUnanswered(const std::exception_ptr& error);
  void syncRuntimeTicker();
  void refreshRunningState();
  void updateRunTime();
  void stopRuntimeTicker();
  void armTicker();

  ActionContext& ctx_;
  state::Container& container_;
  SetupEnvironment env_;
  SerialTaskScheduler setupScheduler_;
  SerialTaskScheduler runningScheduler_;
  std::optional<AppliedInputs> appliedInputs_;
  // The listening ports of the last set-up the core took.
  std::optional<PatchDirarConfig> takenPorts_;
  Duration lastSetupDuration_{0};
  bool pendingForce_ = false;
  Request runRequest_;
  std::optional<std::int64_t> startTime_;
  std::optional<Scheduler::TimerId> ticker_;
  std::vector<state::Subscription> subscriptions_;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

}  // namespace quorvex
