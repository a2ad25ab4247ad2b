// Shared pieces of the database tests: a private folder per test, a fake
// secret seal, log capture and blocking waits on the loop.
#pragma once

#include "app/common/common_print.h"
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/secret_seal.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvex::db::testing {

// Reverses the bytes and tags them with the machine's id; another id fails.
class FakeSeal : public SecretSeal {
 public:
  explicit FakeSeal(std::uint8_t machine) : machine_(machine) {}
  std::optional<std::vector<std::uint8_t>> protect(const std::vector<std::uint8_t>& plain) const override {
    std::vector<std::uint8_t> out(plain.rbegin(), plain.rend());
    out.push_back(machine_);
    return out;
  }
  std::optional<std::vector<std::uint8_t>> unprotect(const std::vector<std::uint8_t>& sealed) const override {
    if (sealed.empty() || sealed.back() != machine_) return std::nullopt;
    return std::vector<std::uint8_t>(sealed.rbegin() + 1, sealed.rend());
  }

 private:
  std::uint8_t machine_;
};

class LogCapture {
 public:
  LogCapture() {
    commonPrint().setBufferSink([this](const LogLine& l) { lines.push_back(l.payload); });
  }
  ~LogCapture() { commonPrint().setBufferSink({}); }
  int count(const std::string& part) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

// Lets the loop run for a while (for things that must NOT happen).
inline void pause() { waitFor(delay(Duration(50))); }

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    setSecretSeal(std::make_shared<FakeSeal>(1));
  }
  void TearDown() override { db_.reset(); }

  std::string path(const std::string& name = "database.sqlite") const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  Database& db() {
    if (!db_) db_ = std::make_unique<Database>(path());
    return *db_;
  }
  void reopen(DatabaseOptions options = {}) {
    db_.reset();
    db_ = std::make_unique<Database>(path(), std::move(options));
  }

  // Round trips through the worker: what a write posted (log lines,
  // commit notices) and the re-runs they started have reached the loop.
  void settle() {
    for (int i = 0; i < 3; ++i) waitFor(db().handle().run([](Connection&) { return 0; }));
    waitFor(nextTurn());
  }

  std::vector<SqlRow> sql(const std::string& q, SqlParams p = {}) { return waitFor(db().handle().query(q, std::move(p))); }
  std::int64_t scalar(const std::string& q, SqlParams p = {}) {
    return std::get<std::int64_t>(sql(q, std::move(p)).at(0).at(0));
  }

  QTemporaryDir dir_;
  std::unique_ptr<Database> db_;
};

inline RawProfile profile(std::int64_t id, std::optional<std::int64_t> order = std::nullopt, std::string type = "custom") {
  RawProfile p;
  p.id = id;
  p.type = std::move(type);
  p.label = "P" + std::to_string(id);
  p.url = "";
  p.extendType = "standard";
  p.autoUpdateDurationMillis = 86'400'000;
  p.autoUpdate = true;
  p.order = order;
  return p;
}

inline RawRule rule(std::int64_t id, std::optional<std::int64_t> profileId, std::string target = "DIRECT",
                    std::optional<std::string> order = std::nullopt) {
  RawRule r;
  r.id = id;
  r.profileId = profileId;
  r.ruleAction = "DOMAIN";
  r.content = "example" + std::to_string(id) + ".com";
  r.ruleTarget = std::move(target);
  r.order = std::move(order);
  return r;
}

inline RawProxyGroup group(std::int64_t id, std::int64_t profileId, std::string name,
                           std::vector<std::string> proxies = {}) {
  RawProxyGroup g;
  g.id = id;
  g.profileId = profileId;
  g.name = std::move(name);
  g.type = "select";
  g.proxies = std::move(proxies);
  return g;
}

inline RawCustomProxy customProxy(std::int64_t id, std::string name) {
  RawCustomProxy p;
  p.id = id;
  p.definition = Json{{"name", name}, {"type", "ss"}, {"server", "1.2.3.4"}, {"port", 443}};
  p.emptyOptions = StringSet();
  return p;
}

template <class T>
std::vector<std::int64_t> idsOf(const std::vector<T>& rows) {
  std::vector<std::int64_t> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

}  // namespace quorvex::db::testing
