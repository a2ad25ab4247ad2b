// The MITM module list over a real store: where put places a module and
// which rows it writes.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/providers/state/mitm_modules.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;

namespace {

// Runs the module provider against a database file in a temporary directory. Tests compare two
// views: the list the provider shows and the rows in the table. The container only borrows the
// database, so members are declared, and torn down in reverse, with the database outliving the
// container.
struct MitmModulesList : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<Container> container;
  Subscription keep;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    db::Database* d = database.get();
    container = std::make_unique<Container>(
        std::vector<Container::Override>{{&databaseProvider, [d]() -> std::any { return d; }}});
    keep = container->listen(mitmModulesProvider, [](const auto*, const auto&) {});
  }
  void TearDown() override {
    // The subscription goes before the container it belongs to, and the container before the
    // database whose raw pointer it hands out.
    keep.reset();
    container.reset();
    database.reset();
  }
  MitmModules& modules() { return container->notifier(mitmModulesProvider); }
  // Lets the writes and the live query's re-runs reach the loop.
  void settle() {
    // A write is followed by a new run of the query, and its result reaches the list only through
    // the loop. One pass may therefore be too early, so several rounds of a database job and a
    // short delay are made.
    for (int i = 0; i < 4; ++i) {
      waitFor(database->handle().run([](db::Connection&) { return 0; }));
      waitFor(delay(Duration(5)));
    }
  }
  // Reads the rows through the DAO and past the provider, so a list that is right only in memory
  // does not go unnoticed.
  std::vector<std::pair<Int, std::optional<Int>>> stored() {
    std::vector<std::pair<Int, std::optional<Int>>> out;
    for (const auto& m : waitFor(database->mitmModulesDao().query().get())) out.emplace_back(m.id, m.order);
    return out;
  }
  std::vector<Int> shownIds() {
    std::vector<Int> out;
    for (const auto& m : modules().value()) out.push_back(m.id);
    return out;
  }
  static MitmModule module(Int id, std::optional<Int> order = std::nullopt) {
    MitmModule m;
    m.id = id;
    m.name = "module " + std::to_string(id);
    m.order = order;
    return m;
  }
  // Settles after each write, so that the next put sees the module just added when it works out a
  // place.
  void put(MitmModule m, bool first) {
    waitFor(modules().put(std::move(m), first));
    settle();
  }
};

TEST_F(MitmModulesList, NewModulesAreAppendedWithTheOldLengthAsOrder) {
  put(module(1), false);
  put(module(2), false);
  EXPECT_EQ(shownIds(), (std::vector<Int>{1, 2}));
  EXPECT_EQ(stored(), (std::vector<std::pair<Int, std::optional<Int>>>{{1, 0}, {2, 1}}));
}

TEST_F(MitmModulesList, AKnownModuleKeepsItsPlaceWithTheOrderItCarries) {
  put(module(1), false);
  put(module(2), false);
  // The id is already known, so asking for the first place has no effect: the module is replaced
  // where it stands and keeps the order 0 it carries.
  MitmModule changed = module(1, 0);
  changed.name = "renamed";
  put(changed, /*first=*/true);
  EXPECT_EQ(shownIds(), (std::vector<Int>{1, 2}));
  EXPECT_EQ(modules().value()[0].name, "renamed");
  EXPECT_EQ(stored(), (std::vector<std::pair<Int, std::optional<Int>>>{{1, 0}, {2, 1}}));
}

TEST_F(MitmModulesList, ANewModuleFirstGoesToTheTopAndOnlyChangedRowsAreWritten) {
  // Rows are written directly with orders 1 and 2, which leaves 0 free for a module placed on top.
  waitFor(database->mitmModulesDao().put(module(1), 1));
  waitFor(database->mitmModulesDao().put(module(2), 2));
  settle();
  ASSERT_EQ(shownIds(), (std::vector<Int>{1, 2}));
  // Records which rows are written from here on.
  for (const char* q :
       {"CREATE TABLE written (id INTEGER)",
        "CREATE TRIGGER w1 AFTER INSERT ON mitm_modules BEGIN INSERT INTO written VALUES (NEW.id); END",
        "CREATE TRIGGER w2 AFTER UPDATE ON mitm_modules BEGIN INSERT INTO written VALUES (NEW.id); END"}) {
    // The triggers come after the first two rows are stored, so the log holds only what the put
    // below writes.
    waitFor(database->handle().execute(q));
  }
  put(module(3), /*first=*/true);
  EXPECT_EQ(shownIds(), (std::vector<Int>{3, 1, 2}));
  EXPECT_EQ(stored(), (std::vector<std::pair<Int, std::optional<Int>>>{{3, 0}, {1, 1}, {2, 2}}));
  const auto written = waitFor(database->handle().query("SELECT id FROM written"));
  ASSERT_EQ(written.size(), 1u) << "modules 1 and 2 already sit at their positions";
  EXPECT_EQ(std::get<std::int64_t>(written.at(0).at(0)), 3);
}

}  // namespace
