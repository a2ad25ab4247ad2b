// The proxy group editor against the stand-in core and the real store: a
// save whose filter the core's regex engine rejects shows the core's own
// message and stores nothing.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/profile.h"
#include "app/pages/profiles/custom_editors/edit_proxy_group_view.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/support/real_core.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

// The expected text is taken from the core at run time instead of being written here, so the test
// compares the alert with whatever wording the core's regex engine uses.
TEST(GroupEditorCore, ASaveWithAFilterTheCoreRejectsShowsItsMessageAndStoresNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string home = dir.filePath("home").toStdString();
  QDir().mkpath(QString::fromStdString(home + "/profiles"));
  testing::RealCoreParts core = testing::makeRealCore(
      home, [&dir] { return Task<std::string>::fromValue(dir.filePath("check.yaml").toStdString()); });
  testing::startRealCore(*core.service, *core.controller);
  {
    // The store and all that reads it live in this inner block, so they are gone before the core
    // is closed below.
    db::Database database(dir.filePath("database.sqlite").toStdString());
    Profile p;
    p.id = 3;
    p.type = ProfileType::custom;
    p.label = "Custom";
    waitFor(database.profilesDao().put(p));
    ProxyGroup g;
    g.id = 1;
    g.profileId = 3;
    g.name = "Proxy";
    g.proxies = TextList{"DIRECT"};
    waitFor(database.proxyGroupsDao().order(3, "a0", g));

    db::Database* d = &database;
    // Declared as the interface pointer on purpose: std::any keeps the exact static type, so a
    // pointer to the concrete service type would not be found by a cast to the interface pointer.
    CoreHandlerInterface* handler = core.service.get();
    state::Container cells(std::vector<state::Container::Override>{
        {&state::databaseProvider, [d]() -> std::any { return d; }},
        {&state::coreHandlerProvider, [handler]() -> std::any { return handler; }}});
    state::Subscription keep = cells.listen(state::customProfileDataProvider(3), [](const auto*, const auto&) {});
    // Each turn makes a round trip through the database, delivers Qt events and flushes the cells.
    // The bound of 300 turns makes a load that never lands fail at the assertion below instead of
    // hanging.
    for (int turn = 0; turn < 300 && !cells.read(state::customProfileDataProvider(3)); ++turn) {
      waitFor(database.handle().run([](db::Connection&) { return 0; }));
      QCoreApplication::processEvents();
      cells.flush();
    }
    ASSERT_TRUE(cells.read(state::customProfileDataProvider(3)));

    // What the core itself says of the pattern.
    const auto direct = waitFor(handler->validateFilters({"(?i)(tokyo", ""}));
    // The answer is keyed by position in the question: 0 is the unclosed pattern, 1 the empty one.
    ASSERT_EQ(direct.count(0), 1u);
    ASSERT_FALSE(direct.at(0).empty());

    testing_support::RecordingDialogs dialogs;
    std::vector<std::string> alerts;
    dialogs.onAlert = [&](const std::string&, const std::string& text, const std::string&) { alerts.push_back(text); };
    testing_support::ScreenHost window(
        {.size = {800, 900}, .navigator = false, .theme = ui::Theme::fallback(), .show = false});
    // Changed only after the row was stored, so the store and the editor now differ in both name
    // and filter, and either one reaching the store would show at the end.
    g.filter = "(?i)(tokyo";
    g.name = "Renamed";
    state::Container scope(cells, {state::seedOverride(state::proxyGroupProvider, g)});
    auto* view = new EditProxyGroupView(views::AppServices{scope, &dialogs}, 3, window.get());
    waitFor(view->handleSave());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Filter is not a valid regex: " + direct.at(0));
    const auto stored = waitFor(database.proxyGroupsDao().query(3).get());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Proxy");
    EXPECT_EQ(stored[0].filter, std::nullopt);
    // Deleted by hand because scope is declared after the window and would be destroyed first,
    // while the view still used it.
    delete view;
    keep.reset();
    waitFor(database.closeAndWait());
  }
  waitFor(core.service->close(), std::chrono::seconds(30));
}

}  // namespace
}  // namespace quorvex::pages
