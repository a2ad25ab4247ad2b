// The profile commands over a real store in a temporary folder, a scripted
// core, the real event loop and a loopback subscription server.
#pragma once

#include "tests/support/recording_dialogs.h"
#include "app/database/database.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/profiles.h"
#include "tests/app/net/net_test_support.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/pump_until.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <set>

namespace quorvex::testing {

using nettest::gzipped;

// Builds one ProfilesAction per test, wired to a container whose core and database are supplied as
// raw pointers. Commands go through `action`. Their results are read back from the profile list,
// from the YAML files under profilesDir and from the recorders for banners, alerts, applies and
// key prompts. SetUp creates database, container, context and action in that order, and TearDown
// drops them in reverse, because each borrows from the one before. Helpers that wait run the event
// loop, so a test stays on one thread of control.
inline constexpr const char* kYaml = "proxies: []\nrules:\n  - MATCH,DIRECT\n";

inline Profile urlProfile(const std::string& url, const std::string& label = "") {
  return Profile::normal(label.empty() ? std::nullopt : std::optional<std::string>(label), url);
}

// Widening to Int before multiplying matters: two hours are already 7,200,000,000 microseconds,
// more than 32 bits hold.
inline DateTime hoursAgo(int hours) {
  DateTime t = localNow();
  t.micros -= static_cast<Int>(hours) * 3600LL * 1000000LL;
  return t;
}

// A file that can't be opened reads as "<missing>", so a comparison fails with readable text
// instead of an exception. No text mode is set, so line endings come back as stored.
inline std::string fileText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

// Creates the parent folders first and replaces earlier content. A failed open throws, which stops
// the test at its cause.
inline void writeText(const std::string& path, const std::string& text) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + path);
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// The store keeps whole seconds.
inline std::optional<Int> storedSeconds(const std::optional<DateTime>& d) {
  // An absent date stays absent, so "never updated" differs from second 0. Division drops the
  // fraction: 1,999,999 microseconds give 1.
  if (!d) return std::nullopt;
  return d->micros / 1000000LL;
}

struct ProfilesFixture : ::testing::Test {
  QTemporaryDir dbDir;
  std::string profilesDir;
  std::unique_ptr<db::Database> database;
  ScriptedCore core;
  std::unique_ptr<state::Container> container;
  testing_support::ScopedDialogs recordedDialogs;
  std::unique_ptr<ActionContext> ctx;
  std::unique_ptr<ProfilesAction> action;
  std::vector<std::string> banners;
  std::vector<std::string> alerts;
  int debouncedApplies = 0;
  // Each entry holds the labels and the force flag of one applyIfReferenced call, in call order;
  // nothing is applied.
  std::vector<std::pair<std::set<std::string>, bool>> referenced;
  // Answers for the key prompt, used from the front. Both an empty queue and a nullopt entry make
  // the prompt return no key; ageAsks counts the prompt either way.
  std::vector<std::optional<std::string>> ageAnswers;
  int ageAsks = 0;

  // The core's handler for this test; the real-core tests point it elsewhere.
  virtual CoreHandlerInterface* handler() { return &core; }

  void SetUp() override {
    // Files left by an earlier test would show up as profiles of this one, so the home is wiped
    // before the folder is made.
    QDir(QString::fromStdString(testHome())).removeRecursively();
    profilesDir = testHome() + "/profiles";
    QDir().mkpath(QString::fromStdString(profilesDir));
    ASSERT_TRUE(dbDir.isValid());
    database = std::make_unique<db::Database>(dbDir.filePath("database.sqlite").toStdString());
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    // Called during SetUp, so a subclass that overrides handler() must have its core built before
    // it calls this SetUp.
    CoreHandlerInterface* h = handler();
    db::Database* d = database.get();
    overrides.push_back({&state::coreHandlerProvider, [h] { return std::any(h); }});
    overrides.push_back({&state::databaseProvider, [d] { return std::any(d); }});
    container = std::make_unique<state::Container>(std::move(overrides));
    container->notifier(state::initProvider).setValue(true);
    // The list loads from the database asynchronously; a test that read stored() earlier could see
    // it before the load.
    waitFor(list().ready());
    ctx = std::make_unique<ActionContext>(*container);
    recordedDialogs->onBanner = [this](const std::string& text, BannerLevel) { banners.push_back(text); };
    recordedDialogs->onAlert = [this](const std::string& title, const std::string& text, const std::string&) { alerts.push_back(title + ": " + text); };
    ProfilesEnvironment env = ProfilesEnvironment::defaults(*container);
    env.profilesDir = [this] { return Task<std::string>::fromValue(profilesDir); };
    env.applyProfileDebounce = [this] { ++debouncedApplies; };
    env.applyIfReferenced = [this](std::set<std::string> labels, bool force) {
      referenced.emplace_back(std::move(labels), force);
      return Task<void>::done();
    };
    recordedDialogs->ageKeyAnswer = [this]() -> std::optional<QString> {
      ++ageAsks;
      std::optional<std::string> a = ageAnswers.empty() ? std::nullopt : ageAnswers.front();
      if (!ageAnswers.empty()) ageAnswers.erase(ageAnswers.begin());
      if (!a) return std::nullopt;
      return QString::fromStdString(*a);
    };
    action = std::make_unique<ProfilesAction>(*ctx, std::move(env));
  }
  void TearDown() override {
    // Work still queued needs the database and the container, so it is drained before anything is
    // dropped.
    settle();
    action.reset();
    ctx.reset();
    container.reset();
    database.reset();
  }

  state::Profiles& list() { return container->notifier(state::profilesProvider); }
  const std::vector<Profile>& stored() { return list().value(); }
  std::optional<Int> currentId() { return container->read(state::currentProfileIdProvider); }
  std::string pathOf(Int id) const { return profilesDir + "/" + std::to_string(id) + ".yaml"; }

  // Lets queued writes, commits and the live query's re-runs reach the loop.
  void settle() {
    // One write can trigger a re-run of a live query, which queues more work, so a single pass
    // through the database and the loop isn't enough. Four rounds give such chains room to finish.
    for (int i = 0; i < 4; ++i) {
      waitFor(database->handle().run([](db::Connection&) { return 0; }));
      waitFor(delay(Duration(5)));
    }
  }
  // Counts in the table itself, independent of what the list provider holds.
  std::int64_t rowCount() {
    return std::get<std::int64_t>(waitFor(database->handle().query("SELECT COUNT(*) FROM profiles")).at(0).at(0));
  }
  template <class Pred>
  bool pumpUntil(Pred done) {
    return testing_support::pumpUntil(std::move(done), std::chrono::seconds(10));
  }
  template <class T>
  T run(const Task<T>& task) {
    return waitFor(task, std::chrono::seconds(20));
  }
};

}  // namespace quorvex::testing
