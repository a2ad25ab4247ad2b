// Turns an empty process into a running app: claims the data folder,
// migrates stored data, settles the controller secret, builds the state
// container, loads profiles and texts and prepares the hidden window. After
// the first frame, attach() runs the one-time attach step: tray, auto-updates,
// window visibility, the corrupt-preferences check, the core start and the
// resume or automatic run.
#pragma once

#include "app/common/preferences.h"
#include "app/common/task.h"
#include "app/models/config.h"
#include "app/providers/state/cell.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex {

// The actions the start-up calls. An absent one is skipped; the defaults
// use what this build has (see Bootstrap::defaultHooks).
struct BootstrapHooks {
  std::function<Task<void>()> updateTray;
  std::function<Task<void>()> autoUpdateProfiles;
  std::function<Task<void>()> clearUpdateDownloads;
  // Reports its own failures; never throws.
  std::function<Task<void>()> startCore;
  // Resumes a running configuration, or runs when auto-run is on.
  std::function<Task<void>()> initStatus;
  std::function<Task<void>()> autoUpdateResources;
  std::function<Task<void>()> autoUpdateMitmModules;
  std::function<Task<void>()> refreshLocationPermissions;
  // The exit coordinator, here without saving the preferences.
  std::function<Task<void>()> exitWithoutSaving;
  // Ends the process at once (a second instance, a failed start's exit).
  std::function<void(int code)> endProcess;
};

class Bootstrap {
 public:
  Bootstrap();

  // The state container, made and stored in the global state.
  Task<state::Container*> init(int version);
  Task<void> attach();

  BootstrapHooks hooks;
  static BootstrapHooks defaultHooks();

  // The settings the start used (after migration and the secret fix).
  const std::optional<Config>& startConfig() const { return config_; }

  Task<void> claimDataDirectory();
  Task<state::Container*> initData(int version);
  Task<void> initApp();
  Task<void> handleFailedPreference();

 private:
  // Logs what the settings read lost and shows it once.
  void tellDamagedPreferences();

  std::optional<Config> config_;
  std::optional<PreferencesDamage> preferencesDamage_;
  std::vector<state::Subscription> keepAlive_;
};

Bootstrap& bootstrap();

// Removes what killed writes left: atomic-write temporaries in the data
// folder and the profiles folder, staged profile downloads there and in the
// app's temporary folder. Runs once the data folder is claimed.
Task<void> sweepLeftoverTemps();

// Empties the preferences, closes and deletes the database and the profiles
// folder; other files of the data folder stay.
Task<void> clearAppData();
// Deletes "shared_preferences.json".
Task<void> deletePreferencesFile();
// The corrupt-preferences answer: renames "shared_preferences.json" to the
// name of an unreadable copy, so the next start begins empty and nothing of
// the file is lost.
Task<void> setPreferencesFileAside();
// Deletes "database.sqlite" and the profiles folder (the database closed first).
Task<void> deleteDatabaseAndProfiles();

}  // namespace quorvex
