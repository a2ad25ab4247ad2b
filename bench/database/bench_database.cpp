// The typed layer against plain SQLite on the same work, in one run:
// 10,000 rule upserts in one batch (goal: at most 1.5x the raw loop), and
// the per-profile rules query over 50,000 rules, which must use the
// (profile_id, "order") index.
#include "app/common/task_wait.h"
#include "app/database/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace quorvex::db {
namespace {

constexpr int kRules = 10'000;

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
    r.id = profileId * 1'000'000 + i;
    r.profileId = profileId;
    r.ruleAction = "DOMAIN_SUFFIX";
    r.content = "host" + std::to_string(i) + ".example.com";
    r.ruleTarget = "Proxy";
    r.order = "a" + std::to_string(i);
    out.push_back(std::move(r));
  }
  return out;
}

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  explicit Fixture(const char* name) {
    app();
    db = std::make_unique<Database>(dir.filePath(name).toStdString());
    RawProfile p;
    p.id = 1;
    p.type = "custom";
    p.label = "bench";
    p.extendType = "standard";
    waitFor(db->profilesDao().put(p));
  }
};

void BM_LayerBatchUpsert(benchmark::State& state) {
  Fixture f("layer.sqlite");
  const auto rules = makeRules(kRules, 1);
  for (auto _ : state) {
    auto running = f.db->batch([&](Batch& b) {
      for (const auto& r : rules) addUpsert(b, tables::rules(), r.toCompanion());
    });
    waitFor(running);
  }
  state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_LayerBatchUpsert)->Unit(benchmark::kMillisecond);

void BM_RawStepLoop(benchmark::State& state) {
  QTemporaryDir dir;
  {
    Database init(dir.filePath("raw.sqlite").toStdString());
    waitFor(init.userVersion());
    waitFor(init.handle().execute(
        "INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, auto_update, selected_map, "
        "unfold_set) VALUES (1, 'custom', 'b', '', 'standard', 0, 0, '{}', '[]')"));
  }
  sqlite3* db = nullptr;
  sqlite3_open(dir.filePath("raw.sqlite").toStdString().c_str(), &db);
  sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  const auto rules = makeRules(kRules, 1);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO rules (id, profile_id, rule_action, content, rule_target, rule_provider, sub_rule, "
                     "no_resolve, src, \"order\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                     "profile_id = excluded.profile_id, rule_action = excluded.rule_action, content = excluded.content, "
                     "rule_target = excluded.rule_target, rule_provider = excluded.rule_provider, sub_rule = "
                     "excluded.sub_rule, no_resolve = excluded.no_resolve, src = excluded.src, \"order\" = excluded.\"order\"",
                     -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& r : rules) {
      sqlite3_bind_int64(st, 1, r.id);
      sqlite3_bind_int64(st, 2, *r.profileId);
      sqlite3_bind_text(st, 3, r.ruleAction.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, r.content->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 5, r.ruleTarget->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_null(st, 6);
      sqlite3_bind_null(st, 7);
      sqlite3_bind_int64(st, 8, 0);
      sqlite3_bind_int64(st, 9, 0);
      sqlite3_bind_text(st, 10, r.order->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_RawStepLoop)->Unit(benchmark::kMillisecond);

void BM_ProfileRulesQuery50k(benchmark::State& state) {
  Fixture f("query.sqlite");
  RawProfile other;
  other.id = 2;
  other.type = "custom";
  other.label = "other";
  other.extendType = "standard";
  waitFor(f.db->profilesDao().put(other));
  for (std::int64_t p : {1, 2}) {
    const auto rules = makeRules(25'000, p);
    waitFor(f.db->batch([&](Batch& b) {
      for (const auto& r : rules) addUpsert(b, tables::rules(), r.toCompanion());
    }));
  }
  const auto plan = waitFor(f.db->handle().query(
      "EXPLAIN QUERY PLAN " + selectSql(tables::rules(), "\"profile_id\" = ?", kByOrder), {std::int64_t{1}}));
  std::string detail;
  for (const auto& r : plan) detail += std::get<std::string>(r.at("detail")) + "; ";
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
