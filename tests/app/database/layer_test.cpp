#include "db_fixture.h"

#include <filesystem>

namespace quorvex::db::testing {
namespace {

using LayerTest = DbTest;

TEST_F(LayerTest, EarlyCallersShareOneOpening) {
  auto a = db().userVersion();
  auto b = db().profilesDao().ids();
  EXPECT_EQ(waitFor(a), 23);
  EXPECT_TRUE(waitFor(b).empty());
  EXPECT_EQ(db().openCount(), 1);
}

TEST_F(LayerTest, FailedOpeningFailsWaitersAndIsTriedAgain) {
  const std::string blocked = path("missing-folder/database.sqlite");
  Database broken(blocked);
  auto a = broken.userVersion();
  auto b = broken.userVersion();
  EXPECT_THROW(waitFor(a), SqlError);
  EXPECT_THROW(waitFor(b), SqlError);
  // b shares a's failed opening when it was queued before that opening
  // failed; queued just after, it tries once more (the worker is that fast
  // on an idle machine). Either way each call opens at most once.
  const int failed = broken.openCount();
  EXPECT_GE(failed, 1);
  EXPECT_LE(failed, 2);
  std::filesystem::create_directories(path("missing-folder"));
  EXPECT_EQ(waitFor(broken.userVersion()), 23);
  EXPECT_EQ(broken.openCount(), failed + 1);
  EXPECT_EQ(waitFor(broken.userVersion()), 23);
  EXPECT_EQ(broken.openCount(), failed + 1) << "an open connection is kept";
}

TEST_F(LayerTest, PathResolutionFailureFailsTheStatement) {
  Database broken([]() -> Task<std::string> { return Task<std::string>::fromError(std::make_exception_ptr(std::runtime_error("no home"))); });
  EXPECT_THROW(waitFor(broken.userVersion()), std::runtime_error);
}

// The transaction's owner holds the connection across loop awaits; another
// caller's write waits and lands after the commit.
TEST_F(LayerTest, TransactionSpansAwaitsAndHoldsOthersBack) {
  waitFor(db().profilesDao().put(profile(1)));
  Completer<void> gate;
  auto body = [this, gate](SqlHandle tx) -> Task<int> {
    auto dao = db().profilesDao(&tx);
    auto p = profile(1);
    p.label = "inside";
    auto putting = dao.put(p);
    co_await putting;
    auto waiting = gate.task();
    co_await waiting;
    auto rows = db().handle().run([](Connection&) { return 0; });
    (void)rows;
    co_return 7;
  };
  auto tx = db().transaction<int>(body);
  auto outsider = db().handle().query("SELECT label FROM profiles WHERE id = 1");
  pause();
  EXPECT_FALSE(outsider.isDone());
  gate.complete();
  EXPECT_EQ(waitFor(tx), 7);
  EXPECT_EQ(std::get<std::string>(waitFor(outsider).at(0).at(0)), "inside");
}

TEST_F(LayerTest, FailingBodyRollsBackAndNestedSavepointsRollBackAlone) {
  auto body = [this](SqlHandle tx) -> Task<void> {
    auto first = db().profilesDao(&tx).put(profile(1));
    co_await first;
    auto inner = [this](SqlHandle sp) -> Task<void> {
      auto second = db().profilesDao(&sp).put(profile(2));
      co_await second;
      throw std::runtime_error("inner fails");
    };
    auto nested = tx.transaction<void>(inner);
    bool failed = false;
    try {
      co_await nested;
    } catch (const std::runtime_error&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
  };
  waitFor(db().transaction<void>(body));
  EXPECT_EQ(waitFor(db().profilesDao().ids()), std::vector<std::int64_t>{1});

  auto failing = [this](SqlHandle tx) -> Task<void> {
    auto put = db().profilesDao(&tx).put(profile(3));
    co_await put;
    throw std::runtime_error("outer fails");
  };
  EXPECT_THROW(waitFor(db().transaction<void>(failing)), std::runtime_error);
  EXPECT_EQ(waitFor(db().profilesDao().ids()), std::vector<std::int64_t>{1});
}

TEST_F(LayerTest, StaleTransactionHandleFailsInsteadOfHanging) {
  SqlHandle kept;
  auto body = [&kept](SqlHandle tx) -> Task<void> {
    kept = tx;
    co_return;
  };
  waitFor(db().transaction<void>(body));
  EXPECT_THROW(waitFor(kept.execute("SELECT 1")), SqlError);
}

// The body (and what it starts) uses the plain handle: it joins the
// transaction instead of queueing behind it for ever.
TEST_F(LayerTest, PlainHandleInsideABodyJoinsTheTransaction) {
  auto body = [this](SqlHandle tx) -> Task<std::int64_t> {
    auto putting = db().profilesDao(&tx).put(profile(1));
    co_await putting;
    auto plain = db().profilesDao().put(profile(2));
    co_await plain;
    auto inner = [this](SqlHandle) -> Task<void> {
      auto third = db().profilesDao().put(profile(3));
      co_await third;
      throw std::runtime_error("inner fails");
    };
    auto nested = db().transaction<void>(inner);  // a savepoint of this one
    try {
      co_await nested;
    } catch (const std::runtime_error&) {
    }
    auto batching = db().batch([this](Batch& b) { db().profilesDao().putAllWithBatch(b, {profile(4)}); });
    co_await batching;
    auto counting = db().handle().query("SELECT COUNT(*) FROM profiles");
    const auto rows = co_await counting;
    co_return std::get<std::int64_t>(rows.at(0).at(0));
  };
  EXPECT_EQ(waitFor(db().transaction<std::int64_t>(body)), 3);
  EXPECT_EQ(waitFor(db().profilesDao().ids()), (std::vector<std::int64_t>{1, 2, 4}));

  // A failing body takes what it wrote through the plain handle with it.
  auto failing = [this](SqlHandle) -> Task<void> {
    auto plain = db().profilesDao().put(profile(5));
    co_await plain;
    throw std::runtime_error("outer fails");
  };
  EXPECT_THROW(waitFor(db().transaction<void>(failing)), std::runtime_error);
  EXPECT_EQ(waitFor(db().profilesDao().ids()), (std::vector<std::int64_t>{1, 2, 4}));
}

// A body waiting on something that never finishes: past the limit the
// transaction is rolled back, its awaiter fails and everyone else goes on.
TEST_F(LayerTest, TransactionOverItsLimitIsRolledBackAndFails) {
  db().setTransactionLimit(Duration(50));
  Completer<void> never;
  auto body = [this, never](SqlHandle tx) -> Task<void> {
    auto putting = db().profilesDao(&tx).put(profile(1));
    co_await putting;
    auto waiting = never.task();
    co_await waiting;
    auto late = db().profilesDao(&tx).put(profile(2));
    co_await late;
  };
  auto tx = db().transaction<void>(body);
  auto outsider = db().profilesDao().put(profile(3));
  try {
    waitFor(tx);
    ADD_FAILURE() << "the transaction finished";
  } catch (const SqlError& e) {
    EXPECT_NE(std::string(e.what()).find("rolled back"), std::string::npos) << e.what();
  }
  waitFor(outsider);
  EXPECT_EQ(waitFor(db().profilesDao().ids()), std::vector<std::int64_t>{3});
}

// Closing while a body waits on the loop rolls it back and returns.
TEST_F(LayerTest, ClosingWithATransactionOpenRollsBackAndReturns) {
  Completer<void> inside;
  Completer<void> gate;
  auto body = [this, inside, gate](SqlHandle tx) -> Task<void> {
    auto putting = db().profilesDao(&tx).put(profile(1));
    co_await putting;
    inside.complete();
    auto waiting = gate.task();
    co_await waiting;
  };
  auto tx = db().transaction<void>(body);
  waitFor(inside.task());
  auto queued = db().profilesDao().put(profile(2));  // waits behind the transaction
  waitFor(db().closeAndWait(), std::chrono::seconds(1));
  waitFor(queued);
  gate.complete();
  EXPECT_THROW(waitFor(tx), SqlError);  // its commit finds the database closed
  reopen();
  EXPECT_EQ(waitFor(db().profilesDao().ids()), std::vector<std::int64_t>{2});
}

TEST_F(LayerTest, LiveQueryReRunsOncePerBatchAndOnlyForItsTables) {
  std::vector<std::size_t> sizes;
  auto sub = db().profilesDao().queryRows().watch([&](const std::vector<RawProfile>& v) { sizes.push_back(v.size()); });
  settle();
  ASSERT_EQ(sizes, std::vector<std::size_t>{0});
  waitFor(db().batch([&](Batch& b) {
    db().profilesDao().putAllWithBatch(b, {profile(1), profile(2), profile(3)});
  }));
  settle();
  EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 3}));
  waitFor(db().scriptsDao().put(RawScript{1, "s", DbTime(std::chrono::seconds(5)), std::nullopt, std::nullopt}));
  settle();
  EXPECT_EQ(sizes.size(), 2u);
  // A cascade from a parent re-runs the watchers of its children.
  waitFor(db().rulesDao().putRule(rule(10, 1)));
  settle();  // that commit's re-runs are delivered before the next watch starts
  std::vector<std::size_t> ruleSizes;
  auto ruleSub = db().rulesDao().queryProfileRuleRows(1).watch([&](const std::vector<RawRule>& v) { ruleSizes.push_back(v.size()); });
  settle();
  waitFor(db().deleteProfile(1));
  settle();
  EXPECT_EQ(ruleSizes, (std::vector<std::size_t>{1, 0}));
  sub.cancel();
  waitFor(db().profilesDao().put(profile(9)));
  settle();
  EXPECT_EQ(sizes.size(), 3u);  // the delete; nothing after the cancel
}

TEST_F(LayerTest, FailingBatchWritesNothing) {
  waitFor(db().profilesDao().put(profile(1)));
  auto failing = db().batch([&](Batch& b) {
    db().profilesDao().putAllWithBatch(b, {profile(2)});
    b.execute("INSERT INTO rules (id, profile_id, rule_action) VALUES (1, 999, 'DOMAIN')");  // no such profile
  });
  EXPECT_THROW(waitFor(failing), SqlError);
  EXPECT_EQ(waitFor(db().profilesDao().ids()), std::vector<std::int64_t>{1});
}

TEST_F(LayerTest, VacuumIntoWritesASnapshotAndRefusesAnExistingTarget) {
  waitFor(db().profilesDao().put(profile(4)));
  const std::string snap = path("snapshot.sqlite");
  waitFor(db().vacuumInto(snap));
  Database copy(snap, DatabaseOptions{true, {}});
  EXPECT_EQ(idsOf(waitFor(copy.profilesDao().query().get())), std::vector<std::int64_t>{4});
  EXPECT_THROW(waitFor(db().vacuumInto(snap)), SqlError);
}

TEST_F(LayerTest, UntrustedFileFailingItsCheckIsRefused) {
  const std::string bad = path("bad.sqlite");
  {
    FILE* f = std::fopen(bad.c_str(), "wb");
    const std::string junk = std::string("SQLite format 3") + std::string(1, '\0') + std::string(4000, 'x');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }
  Database untrusted(bad, DatabaseOptions{true, {}});
  EXPECT_THROW(waitFor(untrusted.userVersion()), SqlError);
}

}  // namespace
}  // namespace quorvex::db::testing
