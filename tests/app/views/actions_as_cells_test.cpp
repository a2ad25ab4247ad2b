#include "app/views/app_services.h"

#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/profile.h"
#include "app/providers/actions/app_actions.h"
#include "app/providers/state/optimistic.h"
#include "tests/support/recording_dialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace quorvex::views {
namespace {

// Stands where the app's profiles action stands; records instead of downloading.
struct RecordingProfilesAction final : ProfilesAction {
  explicit RecordingProfilesAction(ActionContext& context) : ProfilesAction(context, ProfilesEnvironment{}) {}
  Task<void> updateProfile(Profile profile, bool showLoading) override {
    updated.emplace_back(profile.id, showLoading);
    if (fail) throw std::runtime_error("the subscription answered 403");
    co_return;
  }
  std::vector<std::pair<Int, bool>> updated;
  bool fail = false;
};

// What a profile card does on "Update": one line through the seam.
struct ProfileCardLike {
  AppServices services;
  Profile profile;
  Task<bool> tapUpdate() {
    return services.run([this] { return services.action(state::profilesActionProvider).updateProfile(profile, true); });
  }
};

struct actions_as_cells : ::testing::Test {
  testing_support::ScopedDialogs dialogs;
};

TEST_F(actions_as_cells, AScreenRunsAProfileUpdateThroughTheOverriddenCell) {
  std::unique_ptr<state::Container> cells;
  std::unique_ptr<ActionContext> context;
  std::unique_ptr<RecordingProfilesAction> recorder;
  cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
      {&state::profilesActionProvider, [&]() -> std::any { return static_cast<ProfilesAction*>(recorder.get()); }}});
  context = std::make_unique<ActionContext>(*cells);
  recorder = std::make_unique<RecordingProfilesAction>(*context);
  std::vector<std::string> banners;
  dialogs->onBanner = [&](const std::string& text, BannerLevel) { banners.push_back(text); };

  ProfileCardLike card{{*cells}, Profile::normal("Home", "https://sub.example/a")};
  EXPECT_TRUE(waitFor(card.tapUpdate()));
  EXPECT_EQ(recorder->updated, (std::vector<std::pair<Int, bool>>{{card.profile.id, true}}));
  EXPECT_FALSE(cells->exists(state::appActionsProvider)) << "the override stands alone: no real action was made";

  recorder->fail = true;
  EXPECT_FALSE(waitFor(card.tapUpdate()));
  EXPECT_EQ(banners, std::vector<std::string>{"the subscription answered 403"}) << "one failure, one banner";
}

TEST_F(actions_as_cells, WithoutOverridesEveryCellIsAnActionOfTheOneSet) {
  QTemporaryDir dir;
  db::Database database(dir.filePath("database.sqlite").toStdString());
  {
    state::Container cells(std::vector<state::Container::Override>{
        {&state::databaseProvider, [&]() -> std::any { return &database; }}});
    AppActions& all = *cells.read(state::appActionsProvider);
    EXPECT_EQ(cells.read(state::profilesActionProvider), &all.profiles);
    EXPECT_EQ(cells.read(state::setupActionProvider), &all.setup);
    EXPECT_EQ(cells.read(state::systemActionProvider), &all.system);
    EXPECT_EQ(cells.read(state::updatingActionProvider), &all.updating());
    EXPECT_EQ(&*cells.read(state::actionContextProvider), &all.context) << "one guarded runner for actions and screens";
    EXPECT_EQ(cells.read(state::profilesActionProvider), cells.read(state::profilesActionProvider));
  }
  waitFor(database.closeAndWait());
}

}  // namespace
}  // namespace quorvex::views
