// The icon sets page and its preview against the real store, with an icon
// set imported from a loopback server.
#include "app/common/app_exception.h"
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/models/custom_profile.h"
#include "app/models/profile.h"
#include "app/pages/resources/icon_sets_view.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/rule_lists.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/forms/form_page.h"
#include "app/views/icon_cache.h"
#include "app/views/list_editor_page.h"
#include "app/views/scaffold.h"
#include "tests/app/net/net_test_support.h"
#include "tests/support/recording_dialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"
#include "tests/support/screen_host.h"

namespace quorvex {
namespace {

// A 420 by 700 mobile window for one test body. It is a local of the test, so the views shown in
// it are destroyed before TearDown drops the container they read from.
struct Host {
  explicit Host(QSize size = {420, 700})
      : host({.size = size, .mobile = true, .navigator = false, .theme = ui::Theme::fallback(), .media = true}) {}
  // The window becomes the view's Qt parent and so its owner: callers pass a bare new and must not
  // delete the view themselves.
  template <class V>
  V* show(V* view) {
    view->setParent(&window);
    view->setGeometry(window.rect());
    view->show();
    return view;
  }
  testing_support::ScreenHost host;
  // Bound from host, so it has to stay declared after it.
  QWidget& window = *host.get();
};

class IconSetsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The previews' icons come from a cache of the test's own: no address of
    // the fixture goes out to the network (a lookup still in flight when the
    // program ends leaves the HTTP client's reply behind).
    views::IconFileCache::Options icons;
    const std::string folder = dir.filePath("icons").toStdString();
    // The folder path is captured by value because the cache goes on using this function after
    // SetUp has returned.
    icons.folder = [folder]() -> Task<std::string> { co_return folder; };
    icons.fetch = [](std::string address) -> Task<QByteArray> {
      throw std::runtime_error("no network in this test: " + address);
      // Never reached, but it makes the lambda a coroutine: the throw above then ends up in the
      // returned Task instead of leaving the call itself.
      co_return QByteArray();
    };
    views::setIconFileCache(std::make_unique<views::IconFileCache>(icons));
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    db::Database* d = database.get();
    // The container gets a bare pointer to the database, so the database must outlive it. TearDown
    // keeps that order.
    cells = std::make_unique<state::Container>(
        std::vector<state::Container::Override>{{&state::databaseProvider, [d]() -> std::any { return d; }}});
    dialogs->onAlert = [this](const std::string& title, const std::string& text, const std::string&) {
      alerts.emplace_back(title, text);
    };
    // Held until SetUp returns, so the profiles provider has a listener while the profile is
    // written.
    auto sub = cells->listen(state::profilesProvider, [](auto*, auto&) {});
    waitFor(cells->notifier(state::profilesProvider).put(profile));
  }
  // The order matters: the container goes first because it holds the bare database pointer, then
  // the database is closed and waited for, and only then freed. The global icon cache is cleared
  // last so that it does not leak into another test.
  void TearDown() override {
    cells.reset();
    waitFor(database->closeAndWait());
    database.reset();
    views::setIconFileCache(nullptr);
  }
  // Lets queued writes reach the store.
  void flush() {
    // One round may not be enough, since a finished write can lead to another. Each round passes
    // an empty job through the database and then lets the loop run for a moment.
    for (int i = 0; i < 4; ++i) {
      waitFor(database->handle().run([](db::Connection&) { return 0; }));
      waitFor(delay(Duration(5)));
    }
  }
  std::vector<std::string> storedRules() {
    flush();
    std::vector<std::string> out;
    for (const auto& row : waitFor(database->handle().query(
             "SELECT rule_action || ',' || COALESCE(content, '') || ',' || COALESCE(rule_target, '') FROM rules "
             "WHERE profile_id = " + std::to_string(profile.id) + " ORDER BY \"order\"")))
      out.push_back(std::get<std::string>(row.at(0)));
    return out;
  }
  template <class Pred>
  bool settleUntil(Pred done) {
    // Gives up after 200 short waits. The condition is asked once more on return, so one that came
    // true during the last wait still counts, and the predicate must bear being called repeatedly.
    for (int i = 0; i < 200 && !done(); ++i) waitFor(delay(Duration(5)));
    return done();
  }

  // Declared first and so destroyed last: the folder is removed after everything that keeps files
  // in it.
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> cells;
  testing_support::ScopedDialogs dialogs;
  std::vector<std::pair<std::string, std::string>> alerts;
  Profile profile = Profile::custom("Mine");
};

}  // namespace

namespace {

TEST_F(IconSetsStore, AnIconSetFromALoopbackServerImportsAndAnotherBodyIsRefused) {
  Host host;
  nettest::LoopbackServer server([](httplib::Server& s) {
    // Four entries, of which two should survive: the third repeats the address of the first and
    // the fourth is not an http or https address.
    s.Get("/flags.json", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"icons":[{"url":"https://icons.example/us.png"},{"name":"GB","url":"https://icons.example/gb.png"},)"
                    R"({"url":"https://icons.example/us.png"},{"url":"ftp://icons.example/x.png"}]})",
                    "application/json");
    });
    s.Get("/page.html", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("<html>not a set</html>", "text/html");
    });
  });
  ActionContext context(*cells);
  auto* view = host.show(new pages::IconSetsView({*cells}));
  auto& sets = cells->notifier(state::iconSetsProvider);
  // The stored sets are loaded before the import, so the size of 1 awaited below can only come
  // from the import.
  waitFor(sets.ready());

  waitFor(view->importFromUrl(server.url("/flags.json"), ""));
  ASSERT_TRUE(settleUntil([&] { return view->sets().size() == 1; }));
  const IconSet set = view->sets().front();
  // No name was given, so the set takes the file name of its URL without the extension:
  // /flags.json gives "flags".
  EXPECT_EQ(set.name, "flags");
  EXPECT_EQ(set.url, server.url("/flags.json"));
  ASSERT_EQ(set.icons.size(), 2u);
  // An icon without a name takes the last part of its address, here with the extension kept.
  EXPECT_EQ(set.icons[0].name, "us.png");
  EXPECT_EQ(set.icons[1].name, "GB");
  EXPECT_TRUE(alerts.empty());

  waitFor(view->importFromUrl(server.url("/page.html"), "Page"));
  // Exactly one alert: the good import above raised none, and the HTML body is reported to the
  // user, not thrown at the caller.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].first, "Tip");
  EXPECT_EQ(alerts[0].second, "Not a valid icon set");
  flush();
  // Asked of the table itself, after the flush, so a refused set that was written but not shown
  // would be caught too.
  EXPECT_EQ(std::get<std::int64_t>(waitFor(database->handle().query("SELECT COUNT(*) FROM icon_sets")).at(0).at(0)), 1);

  // The same URL again syncs that set under the given name.
  waitFor(view->importFromUrl(server.url("/flags.json"), "Flags"));
  // The size was 1 before this import as well, so the new name has to be part of the condition or
  // the wait would end at once.
  ASSERT_TRUE(settleUntil([&] { return view->sets().size() == 1 && view->sets().front().name == "Flags"; }));
  EXPECT_EQ(view->sets().front().id, set.id);
}

TEST_F(IconSetsStore, IconSetPreviewSearchesLabelsAndFollowsTheSet) {
  Host host;
  // Kept for the whole test, so the provider has a listener even before the preview exists.
  auto holdSets = cells->listen(state::iconSetsProvider, [](auto*, auto&) {});
  auto& sets = cells->notifier(state::iconSetsProvider);
  waitFor(sets.ready());
  IconSet set;
  set.id = 40;
  set.name = "Flags";
  for (const char* name : {"united_kingdom.png", "united_states.svg", "kingdom_of_spain.png", "japan"}) {
    IconSetIcon icon;
    icon.name = name;
    icon.url = std::string("https://icons.example/") + name;
    set.icons.push_back(icon);
  }
  waitFor(sets.put(set));
  // The preview is given only the id and looks the set up in the store, which is why the deletion
  // below reaches it.
  auto* preview = host.show(new pages::IconSetPreviewView({*cells}, set.id));
  ASSERT_TRUE(preview->set());
  EXPECT_EQ(preview->scaffold()->args().title, QStringLiteral("Flags"));
  EXPECT_EQ(preview->shown().size(), 4u);
  // Case, word order and the doubled space do not matter, but every word must occur.
  // "united_states" lacks "kingdom" and "kingdom_of_spain" lacks "united", so one icon is left.
  preview->setQuery(QStringLiteral("Kingdom  united"));
  ASSERT_EQ(preview->shown().size(), 1u);
  EXPECT_EQ(preview->shown()[0].name, "united_kingdom.png");
  preview->setQuery(QStringLiteral("png"));
  EXPECT_TRUE(preview->shown().empty()) << "the extension is no part of the label";
  // The search is cleared first, so the empty list after the deletion is due to the missing set
  // and not to the filter.
  preview->setQuery(QString());

  waitFor(sets.del(set.id));
  ASSERT_TRUE(settleUntil([&] { return !preview->set(); }));
  // Without its set the page stays up under the general title.
  EXPECT_EQ(preview->scaffold()->args().title, QStringLiteral("Icon sets"));
  EXPECT_TRUE(preview->shown().empty());
  flush();
}

TEST(IconGridRects, TilesFillTheWidthAtMost88Wide) {
  struct Case {
    double width;
    std::size_t count;
    std::size_t columns;
    double tileWidth;
  };
  // Each side has a margin of 16 and tiles stand 8 apart; the column count is the smallest that
  // keeps tiles at 88 or less. Width 216 leaves 184, exactly two tiles of 88 and a gap. One more
  // leaves 185, which would stretch two tiles past 88, so there are three of (185 - 16) / 3.
  for (const Case& c : std::vector<Case>{{420, 10, 5, (388 - 32) / 5.0},
                                         {120, 3, 1, 88},
                                         {32 + 88 * 2 + 8, 4, 2, 88},
                                         {32 + 88 * 2 + 9, 4, 3, (185 - 16) / 3.0}}) {
    SCOPED_TRACE(c.width);
    const std::vector<QRectF> r = pages::iconGridRects(c.width, 80, c.count);
    ASSERT_EQ(r.size(), c.count);
    EXPECT_DOUBLE_EQ(r[0].left(), 16);
    EXPECT_DOUBLE_EQ(r[0].width(), c.tileWidth);
    // The columns are counted from the result: the tiles whose top is 0 form the first row.
    std::size_t columns = 0;
    while (columns < r.size() && r[columns].top() == 0) ++columns;
    EXPECT_EQ(columns, std::min(c.columns, c.count));
    if (c.count > c.columns) {
      // The second row starts one tile height of 80 and one gap of 8 further down.
      EXPECT_DOUBLE_EQ(r[c.columns].top(), 88);
    }
    // The tolerance absorbs rounding where the tile width is not a whole fraction.
    EXPECT_LE(r[columns - 1].right(), c.width - 16 + 1e-9);
  }
  // A width of 20 is less than the two margins together, so there is no room for a tile and the
  // result is empty.
  EXPECT_TRUE(pages::iconGridRects(20, 80, 3).empty());
}

}  // namespace
}  // namespace quorvex
