// The typed layer against plain SQLite on the same work, in one run:
// 10,000 rule upserts in one batch (goal: at most 1.5x the raw loop), and
// the per-profile rules query over 50,000 rules, which must use the
// (profile_id, "order") index.
#include "app/common/task_wait.h"
#include "app/database/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace quorvex::db {
namespace {

constexpr int kRules = 10'000;

// Qt keeps references to argc and argv for the application's whole life, hence the statics. The
// object is created on the first call and never deleted, so it takes no part in destruction at
// exit.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "bench_database";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* instance = new QCoreApplication(argc, argv);
  return *instance;
}

std::vector<RawRule> makeRules(int n, std::int64_t profileId) {
  std::vector<RawRule> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    RawRule r;
    // Each profile has its own block of ids: profile 1 starts at 1,000,000 and profile 2 at
    // 2,000,000. They stay distinct while n is at most 1,000,000.
    r.id = profileId * 1'000'000 + i;
    r.profileId = profileId;
    r.ruleAction = "DOMAIN_SUFFIX";
    r.content = "host" + std::to_string(i) + ".example.com";
    r.ruleTarget = "Proxy";
    // The order keys are text without padding, so a10 sorts before a2 and the sorted order differs
    // from the order of creation.
    r.order = "a" + std::to_string(i);
    out.push_back(std::move(r));
  }
  return out;
}

struct Fixture {
  // Declared before db, so the database is destroyed first and its directory removed after it.
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  explicit Fixture(const char* name) {
    app();
    db = std::make_unique<Database>(dir.filePath(name).toStdString());
    // The rules made for profile 1 refer to this row, so it is stored before any benchmark adds
    // rules.
    RawProfile p;
    p.id = 1;
    p.type = "custom";
    p.label = "bench";
    p.extendType = "standard";
    waitFor(db->profilesDao().put(p));
  }
};

// The raw reference: one transaction, one prepared statement, bound values.
class RawUpserts {
 public:
  explicit RawUpserts(const std::string& path) {
    {
      // The typed layer creates the tables in the new file, so the raw side writes to the same
      // schema. The block ends its use of the file before the raw connection opens.
      Database init(path);
      waitFor(init.userVersion());
      waitFor(init.handle().execute(
          "INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, auto_update, "
          "selected_map, unfold_set) VALUES (1, 'custom', 'b', '', 'standard', 0, 0, '{}', '[]')"));
    }
    sqlite3_open(path.c_str(), &db_);
    // SQLite sets this per connection, and by default it is off.
    sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    // The ids repeat in every iteration, so only the first run inserts; the later ones take the DO
    // UPDATE branch.
    sqlite3_prepare_v2(db_,
                       "INSERT INTO rules (id, profile_id, rule_action, content, rule_target, rule_provider, sub_rule, "
                       "no_resolve, src, \"order\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                       "profile_id = excluded.profile_id, rule_action = excluded.rule_action, content = excluded.content, "
                       "rule_target = excluded.rule_target, rule_provider = excluded.rule_provider, sub_rule = "
                       "excluded.sub_rule, no_resolve = excluded.no_resolve, src = excluded.src, \"order\" = "
                       "excluded.\"order\"",
                       -1, &st_, nullptr);
  }
  ~RawUpserts() {
    // The statement has to go first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(st_);
    sqlite3_close(db_);
  }
  void run(const std::vector<RawRule>& rules) {
    // Without an explicit transaction SQLite would commit after every step, 10,000 times per run.
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& r : rules) {
      sqlite3_bind_int64(st_, 1, r.id);
      // The optional fields are dereferenced unchecked, so the rules must have a profile, content,
      // target and order, as those from makeRules do.
      sqlite3_bind_int64(st_, 2, *r.profileId);
      sqlite3_bind_text(st_, 3, r.ruleAction.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st_, 4, r.content->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st_, 5, r.ruleTarget->c_str(), -1, SQLITE_TRANSIENT);
      // Parameters 6 to 9 are constants because makeRules leaves the provider, sub-rule and both
      // flags unset; other values in a record would not be written.
      sqlite3_bind_null(st_, 6);
      sqlite3_bind_null(st_, 7);
      sqlite3_bind_int64(st_, 8, 0);
      sqlite3_bind_int64(st_, 9, 0);
      sqlite3_bind_text(st_, 10, r.order->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st_);
      // A statement must be reset before it can be bound and stepped again.
      sqlite3_reset(st_);
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
};

double millisOf(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Both sides in every iteration, so the machine's speed cancels out. The
// layer's time runs from the rule records to the committed batch.
void BM_RuleUpsertsAgainstRaw(benchmark::State& state) {
  Fixture f("layer.sqlite");
  QTemporaryDir rawDir;
  RawUpserts raw(rawDir.filePath("raw.sqlite").toStdString());
  const auto rules = makeRules(kRules, 1);
  double layerMs = 0, rawMs = 0;
  for (auto _ : state) {
    rawMs += millisOf([&] { raw.run(rules); });
    layerMs += millisOf([&] {
      // The batch callback refers to the local rules, and the wait below keeps them alive until
      // the batch is done. It also puts the commit inside the measured time.
      auto running = f.db->batch([&](Batch& b) {
        for (const auto& r : rules) addUpsert(b, tables::rules(), r.toCompanion());
      });
      waitFor(running);
    });
  }
  const double n = static_cast<double>(state.iterations());
  // The benchmark's own time covers both sides together, so the separate figures are reported as
  // counters, as means per iteration.
  state.counters["layer_ms"] = layerMs / n;
  state.counters["raw_ms"] = rawMs / n;
  state.counters["ratio"] = layerMs / rawMs;  // goal: at most 1.5
  state.SetItemsProcessed(state.iterations() * kRules);
  // Written to stderr, which keeps the line out of a report sent to stdout.
  std::fprintf(stderr, "10,000 rule upserts: store %.2f ms, raw sqlite3 %.2f ms, ratio %.2f\n", layerMs / n, rawMs / n,
               layerMs / rawMs);
}
BENCHMARK(BM_RuleUpsertsAgainstRaw)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_ProfileRulesQuery50k(benchmark::State& state) {
  Fixture f("query.sqlite");
  RawProfile other;
  other.id = 2;
  other.type = "custom";
  other.label = "other";
  other.extendType = "standard";
  waitFor(f.db->profilesDao().put(other));
  // Two profiles of 25,000 rules each make the 50,000, so the query for profile 1 has to leave out
  // half the table.
  for (std::int64_t p : {1, 2}) {
    const auto rules = makeRules(25'000, p);
    waitFor(f.db->batch([&](Batch& b) {
      for (const auto& r : rules) addUpsert(b, tables::rules(), r.toCompanion());
    }));
  }
  // The plan is that of the statement built here; it speaks for the timed query only while
  // queryProfileRules builds the same one.
  const auto plan = waitFor(f.db->handle().query(
      "EXPLAIN QUERY PLAN " + selectSql(tables::rules(), "\"profile_id\" = ?", kByOrder), {std::int64_t{1}}));
  std::string detail;
  for (const auto& r : plan) detail += std::get<std::string>(r.at("detail")) + "; ";
  // Without the index the benchmark ends with an error before the loop, so a slow plan can't pass
  // as a plain timing.
  if (detail.find("idx_rules_profile_order") == std::string::npos) {
    state.SkipWithError(("the query does not use the index: " + detail).c_str());
    return;
  }
  state.SetLabel(detail);
  const auto query = f.db->rulesDao().queryProfileRules(1);
  for (auto _ : state) {
    auto rows = waitFor(query.get());
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_ProfileRulesQuery50k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex::db
