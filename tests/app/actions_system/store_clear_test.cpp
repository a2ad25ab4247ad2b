// Clearing the app's data and the debounced settings save, on the virtual
// clock with recorded core, clearing and exit hooks.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/profile.h"
#include "app/providers/actions/store_action.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "tests/app/database/db_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace quorvex;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Runs StoreAction on a container holding profiles 1 and 2, a database in a temporary folder and
// hooks that record their calls. handleClear gathers profile ids from the state and from the
// provider folder names, calls clearEffect for them, and then clears the data and exits.
// savePreferencesDebounce works on the same action, which lets a test leave a save pending when
// the clear starts. Timers run on vs, so delays pass only when the clock is advanced.
struct StoreClearTest : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  QTemporaryDir dir;
  fs::path providers;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> container;
  std::unique_ptr<StoreAction> action;
  std::vector<std::string> events;
  // A set ignores the order of the calls and any repeats.
  std::set<std::int64_t> forgotten;
  int saves = 0;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    providers = fs::path(dir.path().toStdString()) / "profiles/providers";
    database = std::make_unique<db::Database>((fs::path(dir.path().toStdString()) / "database.sqlite").string());
    auto overrides = state::buildAppStateOverrides(state::AppState{});
    // The added override puts two profiles into the state without storing them in the database
    // first.
    overrides.push_back({&state::profilesProvider, [] {
                           std::vector<Profile> list(2);
                           list[0].id = 1;
                           list[1].id = 2;
                           return std::any(state::ProfileList(std::make_shared<const std::vector<Profile>>(list)));
                         }});
    container = std::make_unique<state::Container>(std::move(overrides));
    StoreEnvironment env;
    env.providersRoot = [this] { return Task<std::string>::fromValue(providers.string()); };
    env.clearEffect = [this](std::int64_t id) -> Task<void> {
      // The id is recorded before the failure for 2, so it still counts as asked for.
      forgotten.insert(id);
      if (id == 2) return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("core gone")));
      return Task<void>::done();
    };
    env.clearAppData = [this] {
      events.push_back("clear");
      return Task<void>::done();
    };
    env.exitApp = [this](bool save) {
      events.push_back(save ? "exit saving" : "exit");
      return Task<void>::done();
    };
    env.saveConfig = [this] {
      ++saves;
      return Task<void>::done();
    };
    action = std::make_unique<StoreAction>(*container, *database, std::move(env));
  }
  void TearDown() override {
    // The action goes first because it was built on the container and the database. Advancing an
    // hour then runs timers still queued while both exist.
    action.reset();
    vs.advance(std::chrono::hours(1));
    container.reset();
    database.reset();
  }
};

TEST_F(StoreClearTest, ClearingForgetsStateAndFolderProfilesThenClearsAndExitsWithoutSaving) {
  // Of these names only "7" is a positive whole number; zero, the negative number and plain text
  // must not be taken for profile ids.
  for (const char* name : {"7", "0", "-3", "abc"}) fs::create_directories(providers / name);
  std::ofstream(providers / "9");  // a file, not a profile folder
  db::testing::LogCapture logs;
  // Queued before the clear, so that a pending save exists for it to cancel.
  action->savePreferencesDebounce();
  waitFor(action->handleClear());
  EXPECT_EQ(forgotten, (std::set<std::int64_t>{1, 2, 7}));
  // The failure for id 2 is logged once and stops neither the other ids nor the clearing and the
  // exit.
  EXPECT_EQ(logs.count("clearEffect(2) failed: "), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"clear", "exit"}));
  // The save that was pending never runs after the data is gone.
  vs.advance(1s);
  EXPECT_EQ(saves, 0);
}

TEST_F(StoreClearTest, WithoutAProviderFolderOnlyTheStateProfilesAreForgotten) {
  // The provider folder was never created, and its absence must not make the clear fail.
  waitFor(action->handleClear());
  EXPECT_EQ(forgotten, (std::set<std::int64_t>{1, 2}));
}

TEST_F(StoreClearTest, ABurstOfSaveRequestsSavesOnceAfterTheDelay) {
  action->savePreferencesDebounce();
  vs.advance(400ms);
  action->savePreferencesDebounce();
  // The second request at 400 ms restarts the 600 ms wait. Nothing is saved by 999 ms, and the
  // single save comes at 1000 ms; without the restart it would have run at 600 ms.
  vs.advance(599ms);
  EXPECT_EQ(saves, 0);
  vs.advance(1ms);
  EXPECT_EQ(saves, 1);
}

}  // namespace
