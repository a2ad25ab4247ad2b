/*
 * Checks the lists that show an edit at once and write it to the database afterwards: scripts,
 * proxies, profiles, groups, rules and rule providers, plus the ids given to rows. An edit changes
 * the list first, the write follows, and a live query brings the stored rows back into the list.
 * If a write is refused, the list returns to the stored state and a banner is shown, except where
 * the caller gets the error. Tests call settle to let a write and its re-read finish, and use
 * SQLite triggers to refuse chosen writes.
 */
#include "tests/support/recording_dialogs.h"
#include "app/common/common_print.h"
#include "app/common/task_wait.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/snowflake.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;

namespace {

// Each test gets its own database file in a temporary directory, and banners and log lines are
// collected in vectors. The container is a separate member from the database, so a test can drop
// the lists while the store stays open.
struct StoreLists : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<Container> container;
  std::vector<std::string> banners;
  testing_support::ScopedDialogs recordedDialogs;
  std::vector<std::string> logs;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    recordedDialogs->onBanner = [this](const std::string& text, BannerLevel) { banners.push_back(text); };
    commonPrint().setBufferSink([this](const LogLine& l) { logs.push_back(l.payload); });
    open();
  }
  void TearDown() override {
    container.reset();
    // The sink set in SetUp captures this fixture, so it has to be replaced before the log vector
    // is destroyed.
    commonPrint().setBufferSink({});
    database.reset();
  }
  void open() {
    db::Database* d = database.get();
    container = std::make_unique<Container>(std::vector<Container::Override>{
        {&databaseProvider, [d]() -> std::any { return d; }}});
  }
  // Lets writes, commits and the live queries' re-runs reach the loop.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      // A round waits for a job on the database and then gives the event loop a moment. Rounds are
      // repeated because a finished write can start a re-read, whose result needs another turn.
      waitFor(database->handle().run([](db::Connection&) { return 0; }));
      waitFor(delay(Duration(5)));
    }
  }
  void sql(const std::string& q) { waitFor(database->handle().execute(q)); }
  std::int64_t scalar(const std::string& q) {
    // Expects an integer in the first column of the first row; no row or another type throws and
    // fails the test.
    return std::get<std::int64_t>(waitFor(database->handle().query(q)).at(0).at(0));
  }
  bool logged(const std::string& part) const {
    for (const auto& l : logs)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

Script script(Int id, const std::string& label, std::optional<Int> order = std::nullopt) {
  Script s;
  s.id = id;
  s.label = label;
  s.order = order;
  return s;
}

std::vector<std::string> labels(const std::vector<Script>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.label);
  return out;
}

}  // namespace

TEST_F(StoreLists, EditShowsAtOnceAndTheStoreFollows) {
  // The listener keeps the list in use for the whole test, so that its live query goes on
  // delivering; it need not do anything.
  auto sub = container->listen(scriptsProvider, [](auto*, auto&) {});
  settle();
  auto& scripts = container->notifier(scriptsProvider);
  // This wait ends when the edit is in the list, not when the row is stored; hence the settle
  // before the count.
  waitFor(scripts.put(script(1, "a")));
  EXPECT_EQ(labels(scripts.value()), (std::vector<std::string>{"a"}));  // before any write ended
  settle();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM scripts"), 1);

  // A commit from elsewhere reaches the list through the live query, in
  // store order (ordered rows before unordered ones).
  waitFor(database->scriptsDao().put(script(2, "b", 5)));
  settle();
  EXPECT_EQ(labels(scripts.value()), (std::vector<std::string>{"b", "a"}));
}

TEST_F(StoreLists, MoveWritesPositionsOfChangedRowsOnly) {
  for (Int i : {1, 2, 3}) waitFor(database->scriptsDao().put(script(i, "s" + std::to_string(i), i - 1)));
  auto sub = container->listen(scriptsProvider, [](auto*, auto&) {});
  settle();
  auto& scripts = container->notifier(scriptsProvider);
  // The second argument is the final index: moving index 0 to 2 in s1, s2, s3 gives s2, s3, s1, so
  // s2 is then stored at 0 and s1 at 2.
  waitFor(scripts.order(0, 2));
  EXPECT_EQ(labels(scripts.value()), (std::vector<std::string>{"s2", "s3", "s1"}));
  settle();
  EXPECT_EQ(scalar("SELECT id FROM scripts WHERE \"order\" = 0"), 2);
  EXPECT_EQ(scalar("SELECT id FROM scripts WHERE \"order\" = 2"), 1);
  EXPECT_EQ(labels(scripts.value()), (std::vector<std::string>{"s2", "s3", "s1"}));
}

TEST_F(StoreLists, FailedWriteRollsBackBannersAndLogs) {
  waitFor(database->scriptsDao().put(script(1, "a", 0)));
  // The trigger refuses this one label, so the row stored above and other writes go through as
  // usual.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON scripts WHEN NEW.label = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto sub = container->listen(scriptsProvider, [](auto*, auto&) {});
  settle();
  auto& scripts = container->notifier(scriptsProvider);
  waitFor(scripts.put(script(2, "boom")));
  EXPECT_EQ(labels(scripts.value()), (std::vector<std::string>{"a", "boom"}));
  settle();
  EXPECT_EQ(labels(scripts.value()), (std::vector<std::string>{"a"}));
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0], "Failed to save the change; it has been rolled back");
  EXPECT_TRUE(logged("Optimistic database write failed: "));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM scripts"), 1);
}

TEST_F(StoreLists, NewerEditIsNotRolledBackByAnOlderFailure) {
  sql("CREATE TRIGGER refuse BEFORE INSERT ON scripts WHEN NEW.label = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto sub = container->listen(scriptsProvider, [](auto*, auto&) {});
  settle();
  auto& scripts = container->notifier(scriptsProvider);
  waitFor(scripts.put(script(1, "boom")));
  // Queued while the first write is still unsettled. Putting back a copy of the list from before
  // boom would also remove fine.
  waitFor(scripts.put(script(2, "fine")));
  settle();
  // The failed row is gone after the re-read; the later edit stays.
  EXPECT_EQ(labels(scripts.value()), (std::vector<std::string>{"fine"}));
  EXPECT_EQ(banners.size(), 1u);
}

TEST_F(StoreLists, OperationOnALoadingListWaitsForItsRows) {
  CustomProxy a = CustomProxy::fromDefinition(Json{{"name", "a"}, {"type", "direct"}}, 1);
  CustomProxy b = CustomProxy::fromDefinition(Json{{"name", "b"}, {"type", "direct"}}, 2);
  waitFor(database->customProxiesDao().put(a));
  waitFor(database->customProxiesDao().put(b));
  auto sub = container->listen(customProxiesProvider, [](auto*, auto&) {});
  auto& proxies = container->notifier(customProxiesProvider);
  ASSERT_TRUE(container->read(customProxiesProvider).loading);
  // Computed from the stored list, so b is removed rather than missed.
  waitFor(proxies.setAll({a}));
  settle();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM custom_proxies"), 1);
  ASSERT_EQ(proxies.value().size(), 1u);
  EXPECT_EQ(proxies.value()[0].name(), "a");
}

TEST_F(StoreLists, ProfilesKeepStoreOrderAndADeleteFailureReachesTheCaller) {
  auto sub = container->listen(profilesProvider, [](auto*, auto&) {});
  settle();
  auto& profiles = container->notifier(profilesProvider);
  Profile p1 = Profile::normal("one");
  p1.id = 10;
  p1.order = 1;
  Profile p2 = Profile::normal("two");
  p2.id = 5;  // no order: after every ordered one
  Profile p3 = Profile::normal("one");
  p3.id = 20;
  p3.order = 0;
  // Put one after another, so p1 already holds the label "one" when p3 asks for it, and p3 is the
  // one renamed. Sorting then gives 20 with order 0, 10 with order 1 and 5 without an order.
  for (const auto& p : {p1, p2, p3}) waitFor(profiles.put(p));
  ASSERT_EQ(profiles.value().size(), 3u);
  EXPECT_EQ(profiles.value()[0].id, 20);
  EXPECT_EQ(profiles.value()[1].id, 10);
  EXPECT_EQ(profiles.value()[2].id, 5);
  EXPECT_NE(profiles.value()[0].label, "one");  // made unique
  settle();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM profiles"), 3);

  sql("CREATE TRIGGER keep BEFORE DELETE ON profiles BEGIN SELECT RAISE(ABORT, 'kept'); END");
  // Unlike a refused put, a refused delete throws to the caller, and the row is still in the list
  // afterwards.
  EXPECT_ANY_THROW(waitFor(profiles.del(10)));
  EXPECT_EQ(profiles.value().size(), 3u);
  EXPECT_TRUE(banners.empty());  // the caller reports it
}

namespace {

ProxyGroup group(Int id, const std::string& name, TextList members = {}) {
  ProxyGroup g;
  g.id = id;
  g.name = name;
  g.proxies = std::move(members);
  return g;
}

Rule ruleTo(Int id, const std::string& target) {
  Rule r = Rule::init();
  r.id = id;
  r.content = "example.com";
  r.ruleTarget = target;
  return r;
}

}  // namespace

// Stores profile 77, whose selection map has the key A, and a rule that targets A. Renaming group
// A must therefore reach the member lists of other groups, the rules and the selection map.
struct GroupRename : StoreLists {
  Int profileId = 77;
  void SetUp() override {
    StoreLists::SetUp();
    Profile p = Profile::custom("custom");
    p.id = profileId;
    p.selectedMap.set("A", "x");
    waitFor(database->profilesDao().put(p));
    waitFor(database->rulesDao().putRule(ruleTo(1, "A"), profileId));
  }
};

TEST_F(GroupRename, ShowsAtOnceAndReachesRulesAfterTheWrite) {
  auto s1 = container->listen(profilesProvider, [](auto*, auto&) {});
  auto s2 = container->listen(proxyGroupsProvider(profileId), [](auto*, auto&) {});
  settle();
  auto& groups = container->notifier(proxyGroupsProvider(profileId));
  ASSERT_TRUE(waitFor(groups.put(group(1, "A", {"x"}))));
  ASSERT_TRUE(waitFor(groups.put(group(2, "C", {"A"}))));
  settle();
  EXPECT_FALSE(waitFor(groups.put(group(3, "C"))));  // name taken

  // The same id with another name is a rename. Group C lists A as a member, so its member must
  // turn into B.
  ASSERT_TRUE(waitFor(groups.put(group(1, "B", {"x"}))));
  ASSERT_EQ(groups.value().size(), 2u);
  EXPECT_EQ(groups.value()[1].proxies, (TextList{"B"}));  // at once
  settle();
  EXPECT_EQ(waitFor(database->handle().query("SELECT rule_target FROM rules WHERE id = 1")).at(0).at(0),
            db::SqlValue(std::string("B")));
  const auto& stored = container->notifier(profilesProvider).value();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].selectedMap.contains("B"));
}

TEST_F(GroupRename, FaultMidTransactionChangesNoRow) {
  auto s1 = container->listen(profilesProvider, [](auto*, auto&) {});
  auto s2 = container->listen(proxyGroupsProvider(profileId), [](auto*, auto&) {});
  settle();
  auto& groups = container->notifier(proxyGroupsProvider(profileId));
  ASSERT_TRUE(waitFor(groups.put(group(1, "A", {"x"}))));
  ASSERT_TRUE(waitFor(groups.put(group(2, "C", {"A"}))));
  settle();
  // Group members are rewritten first; the rule update then fails.
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON rules BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Still true: the name was free and the edit was accepted. The refused write shows up later as a
  // rollback and a banner.
  ASSERT_TRUE(waitFor(groups.put(group(1, "B", {"x"}))));
  settle();
  // The rename, the member lists and the rule targets belong to one transaction, so the member
  // rewrite that had already run is undone too.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM proxy_groups WHERE name = 'B'"), 0);
  EXPECT_EQ(waitFor(database->handle().query("SELECT proxies FROM proxy_groups WHERE id = 2")).at(0).at(0),
            db::SqlValue(std::string("[\"A\"]")));
  ASSERT_EQ(groups.value().size(), 2u);
  EXPECT_EQ(groups.value()[0].name, "A");
  EXPECT_EQ(groups.value()[1].proxies, (TextList{"A"}));
  EXPECT_EQ(banners.size(), 1u);
}

TEST_F(StoreLists, NewRulesGoOnTop) {
  auto sub = container->listen(globalRulesProvider, [](auto*, auto&) {});
  settle();
  auto& rules = container->notifier(globalRulesProvider);
  waitFor(rules.put(ruleTo(1, "DIRECT")));
  EXPECT_EQ(rules.value()[0].order, std::optional<std::string>("a0"));
  // Orders are text keys compared as strings. The first rule gets a0, and a rule put on top needs
  // a key below it.
  waitFor(rules.put(ruleTo(2, "REJECT")));
  ASSERT_EQ(rules.value().size(), 2u);
  EXPECT_EQ(rules.value()[0].id, 2);
  EXPECT_LT(*rules.value()[0].order, "a0");
  settle();
  EXPECT_EQ(rules.value()[0].id, 2);  // the stored order agrees
}

// ---- ids -------------------------------------------------------------------------

TEST(SnowflakeTest, SequenceWithinAMillisecondAndRollOver) {
  std::int64_t now = Snowflake::kEpoch + 1000;
  Snowflake s([&now] { return now; });
  const Int first = s.id();
  // The low 12 bits count within a millisecond and the 10 above them are the worker: 0x1000 is
  // worker 1 with sequence 0, so the next id in the same millisecond is one higher.
  EXPECT_EQ(first & 0x3FFFFF, 0x1000);
  EXPECT_EQ(s.id(), first + 1);
  // The 4097th id of one millisecond waits for the next one.
  Int last = 0;
  int calls = 0;
  // The clock shows epoch + 5 for its first 4097 readings and epoch + 6 from then on. 4096 ids use
  // up the sequence 0 to 4095; the next id reads the old time once more, has to read again, and
  // comes out at epoch + 6 with sequence 0.
  Snowflake t([&] { return Snowflake::kEpoch + 5 + (++calls > 4097 ? 1 : 0); });
  for (int i = 0; i < 4097; ++i) last = t.id();
  EXPECT_EQ(Snowflake::timeOf(last), Snowflake::kEpoch + 6);
  EXPECT_EQ(last & 0xFFF, 0);
}

TEST(SnowflakeTest, ClockBackwardsFailsWithTheMessage) {
  std::int64_t now = Snowflake::kEpoch + 100;
  Snowflake s([&now] { return now; });
  s.id();
  // Five milliseconds back, the number the message has to name. An id made now could repeat an
  // earlier one, so id throws instead.
  now -= 5;
  try {
    s.id();
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Clock moved backwards. Refusing to generate id for 5 milliseconds");
  }
  // A given id is handed back unchanged, even though the clock is still behind.
  EXPECT_EQ(s.buildId(42), 42);
}

TEST_F(StoreLists, IdsNeverRepeatAcrossRuns) {
  std::int64_t later = Snowflake::kEpoch + 50'000;
  Snowflake firstRun([&later] { return later; });
  const Int stored = firstRun.id();
  waitFor(database->scriptsDao().put(script(stored, "kept")));

  // The next run starts with a clock set back.
  std::int64_t earlier = Snowflake::kEpoch + 10'000;
  Snowflake nextRun([&earlier] { return earlier; });
  // Lifts the generator past the ids in the store. Without it, ids made at epoch + 10,000 would be
  // lower than the one stored at epoch + 50,000, and a later id could meet a stored one.
  waitFor(raiseSnowflakeFromStore(*database, nextRun));
  const Int a = nextRun.id();
  const Int b = nextRun.id();
  EXPECT_GT(a, stored);
  EXPECT_GT(b, a);
  EXPECT_EQ(state::uniqueId().size(), std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count())
                                        .size() +
                                    8);
}

// The rule-provider library's reorder: a failed position write puts the old
// order back and tells the user once.
TEST_F(StoreLists, AFailedRuleProviderReorderRollsBack) {
  for (Int i : {1, 2, 3}) {
    DirarProvider p = DirarProvider::create("r" + std::to_string(i));
    p.id = i;
    p.order = i - 1;
    waitFor(database->dirarProvidersDao().put(p));
  }
  auto sub = container->listen(dirarProvidersProvider, [](auto*, auto&) {});
  settle();
  auto& providers = container->notifier(dirarProvidersProvider);
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& p : providers.value()) out.push_back(p.label);
    return out;
  };
  ASSERT_EQ(names(), (std::vector<std::string>{"r1", "r2", "r3"}));
  // Created after the rows are stored and limited to updates, so the set-up passes and the
  // position writes fail.
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON dirar_providers BEGIN SELECT RAISE(ABORT, 'refused'); END");
  waitFor(providers.order(0, 2));
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"r1", "r2", "r3"}));
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0], "Failed to save the change; it has been rolled back");
  EXPECT_EQ(scalar("SELECT id FROM dirar_providers WHERE \"order\" = 0"), 1);
}

// A copy queued just before its list goes (its page closed) still reaches
// the store: the write holds what it needs, not the list.
TEST_F(StoreLists, ARuleCopyQueuedAsItsListGoesStillReachesTheStore) {
  auto sub = container->listen(globalRulesProvider, [](auto*, auto&) {});
  auto& rules = container->notifier(globalRulesProvider);
  waitFor(rules.putAll({Rule::parse("DOMAIN,a.com,DIRECT", 1)}));
  settle();
  ASSERT_EQ(scalar("SELECT COUNT(*) FROM rules"), 1);
  Rule copy = Rule::parse("DOMAIN,a.com,DIRECT", 2);
  waitFor(rules.insertAfterEach({{1, copy}}));
  // Both the listener and the container go before settle, so the write has to finish without the
  // list. settle itself uses the database alone.
  sub = {};
  container.reset();
  settle();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM rules"), 2);
}

// A new library entry is stored after the last one shown: behind ordered
// rows, and behind rows kept from before without an order, which keep their
// place.
TEST_F(StoreLists, ANewRuleProviderIsStoredAfterTheLastOneShown) {
  struct Case {
    std::vector<std::optional<Int>> stored;  // orders of the rows already there, ids 1, 2, ...
    std::vector<std::optional<Int>> after;   // orders of those rows, then of the new one
  };
  // A new row takes the last order plus one, not the number of rows: 0 and 5 give 6. Rows without
  // an order sort last, so with 1, none, none they are numbered 2 and 3 first; otherwise a new row
  // with order 2 would be placed ahead of them.
  const std::vector<Case> cases = {
      {{}, {0}},
      {{0, 1}, {0, 1, 2}},
      {{0, 5}, {0, 5, 6}},
      {{1, std::nullopt, std::nullopt}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    sql("DELETE FROM dirar_providers");
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.stored.size(); ++i) {
      DirarProvider p = DirarProvider::create("r" + std::to_string(i + 1));
      p.id = static_cast<Int>(i + 1);
      p.order = c.stored[i];
      waitFor(database->dirarProvidersDao().put(p));
      expected.push_back(p.label);
    }
    expected.push_back("new");
    auto sub = container->listen(dirarProvidersProvider, [](auto*, auto&) {});
    settle();
    auto& providers = container->notifier(dirarProvidersProvider);
    waitFor(providers.put(DirarProvider::create("new")));
    settle();
    std::vector<std::string> shown;
    for (const auto& p : providers.value()) shown.push_back(p.label);
    EXPECT_EQ(shown, expected);
    std::vector<std::string> read;
    std::vector<std::optional<Int>> orders;
    // Read straight from the store as well, because the shown list could be right while the stored
    // orders are not.
    for (const auto& p : waitFor(database->dirarProvidersDao().query().get())) {
      read.push_back(p.label);
      orders.push_back(p.order);
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(orders, c.after);
  }
}
