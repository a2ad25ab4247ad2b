// The rule-set library against the stand-in core: what the core downloads,
// classifies and compiles is what the library finds in its folder.
#include "app/common/app_path.h"
#include "app/core/core_method.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "app/providers/actions/resources_action.h"
#include "app/providers/state/runtime_cells.h"
#include "tests/app/net/net_test_support.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/real_core.h"

#include <QFileInfo>

#include <mutex>

using namespace quorvex;
using namespace quorvex::testing;
using nettest::LoopbackServer;

namespace {

// Runs against a started core with real downloads, so tasks are waited for in real time, up to 30
// seconds, and not pumped. The library's rows are a plain list.
class RuleSetRealCore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test left, since the tests compare whole folder listings.
    QDir(QString::fromStdString(testHome())).removeRecursively();
    QDir().mkpath(QString::fromStdString(cache()));
    RealCoreParts parts = makeRealCore(testHome(), [] { return appPath().tempFilePath(); });
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    // Typed as the interface before it goes into std::any, which gives a value back only under its
    // exact type.
    CoreHandlerInterface* h = service_.get();
    overrides.push_back({&state::coreHandlerProvider, [h] { return std::any(h); }});
    container_ = std::make_unique<state::Container>(std::move(overrides));
    container_->notifier(state::initProvider).setValue(true);
    ctx_ = std::make_unique<ActionContext>(*container_);
    startRealCore(*service_, *controller_);

    DirarProvidersEnvironment e = DirarProvidersEnvironment::defaults(*container_);
    e.cacheDir = [] { return Task<std::string>::fromValue(cache()); };
    e.loadedProviders = [this]() -> std::optional<std::vector<DirarProvider>> { return entries; };
    e.storedProviders = [this] { return Task<std::vector<DirarProvider>>::fromValue(entries); };
    // Both ways of writing end in keep(), so entries holds the latest row whichever way the
    // library takes.
    e.putProvider = [this](DirarProvider p) { return keep(std::move(p)); };
    e.writeRow = [this](DirarProvider p) { return keep(std::move(p)); };
    // Without a current profile there is nothing to reapply, which keeps these tests to downloads,
    // files and rows.
    e.currentProfile = []() -> std::optional<Profile> { return std::nullopt; };
    e.profiles = [] { return std::vector<Profile>{}; };
    e.applyProfileDebounce = [](bool) {};
    library_ = std::make_unique<DirarProvidersAction>(*ctx_, std::move(e));
  }
  void TearDown() override {
    library_.reset();
    ctx_.reset();
    container_.reset();
    // Closed last, when the library, the context and the container that refer to the service are
    // gone, and waited for so that the core does not run on into the next test.
    waitFor(service_->close(), std::chrono::seconds(30));
  }
  // Leaves one row for an id. A row that is replaced moves to the end, so tests should not rely on
  // the order of entries.
  Task<void> keep(DirarProvider p) {
    std::erase_if(entries, [&](const DirarProvider& q) { return q.id == p.id; });
    entries.push_back(std::move(p));
    return Task<void>::done();
  }

  static std::string cache() { return testHome() + "/providers/rules"; }
  // A missing file gives -1 and an empty one 0, so the two cannot be mixed up in a comparison.
  static qint64 sizeOf(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() ? info.size() : -1;
  }
  // Waits for a task and returns its value; a failed task throws here, which is what the
  // EXPECT_THROW checks rely on.
  template <class T>
  T run(const Task<T>& task) {
    return waitFor(task, std::chrono::seconds(30));
  }

  std::vector<DirarProvider> entries;
  // Members are destroyed in reverse order, so the library goes before the context, the container
  // and the service it works through.
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
  std::unique_ptr<state::Container> container_;
  std::unique_ptr<ActionContext> ctx_;
  std::unique_ptr<DirarProvidersAction> library_;
};

TEST_F(RuleSetRealCore, AnImportedSetIsCompiledBesideItsTextAndARedownloadIsReadAgain) {
  // The server answers on its own thread while the test changes the body, so both sides take this
  // lock.
  std::mutex m;
  std::string body = "payload:\n  - example.com\n  - +.example.org\n";
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/ads.yaml", [&](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(m);
      res.set_content(body, "text/yaml");
    });
  });
  const DirarProvider stored = run(library_->putProvider(DirarProvider::create("Ads", server.url("/ads.yaml"))));
  EXPECT_EQ(stored.behavior, RuleProviderBehavior::domain);
  EXPECT_EQ(stored.format, RuleProviderFormat::yaml);
  ASSERT_TRUE(stored.isCompiled());
  // The text is kept just as it was served, so its size equals that of the body.
  EXPECT_EQ(sizeOf(stored.path(cache())), static_cast<qint64>(body.size()));
  EXPECT_GT(sizeOf(stored.compiledPath(cache())), 0);
  ASSERT_EQ(entries.size(), 1u);

  {
    std::lock_guard lock(m);
    // One more domain with the same kind of entries: the detection stays the same while both files
    // must grow.
    body = "payload:\n  - example.com\n  - +.example.org\n  - +.example.net\n";
  }
  const qint64 compiledBefore = sizeOf(stored.compiledPath(cache()));
  // The return value speaks of the entry, not of its content. The sizes below show that the files
  // were fetched and compiled again all the same.
  EXPECT_TRUE(run(library_->syncRemote(stored))) << "same behaviour and format: the entry is unchanged";
  EXPECT_EQ(sizeOf(stored.path(cache())), static_cast<qint64>(body.size()));
  EXPECT_GT(sizeOf(stored.compiledPath(cache())), compiledBefore);
}

// The three refusals come at different points: after a download, during one, and on an upload. The
// folder is checked after the last of them, so a partial download or a temporary upload from any
// would show.
TEST_F(RuleSetRealCore, RefusedSetsStoreNothingAndLeaveNoFiles) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/mixed", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("example.com\n10.0.0.0/8\n", "text/plain");
    });
  });
  // A download the core cannot classify.
  const DirarProvider mixed = DirarProvider::create("Mixed", server.url("/mixed"));
  EXPECT_THROW(run(library_->putProvider(mixed)), CoreMethodException);
  // A URL that answers 404.
  const DirarProvider missing = DirarProvider::create("Missing", server.url("/nothing"));
  // The server has a route for /mixed and no other.
  EXPECT_THROW(run(library_->putProvider(missing)), CoreMethodException);
  // Uploaded text that holds no entry.
  DirarProvider local = DirarProvider::create("Local", "");
  PutProviderOptions upload;
  upload.content = QByteArray("# nothing here\n");
  EXPECT_THROW(run(library_->putProvider(local, upload)), CoreMethodException);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(QDir(QString::fromStdString(cache())).entryList(QDir::Files).isEmpty());

  // Uploaded rule lines are kept as text, with no compiled form.
  upload.content = QByteArray("payload:\n  - DOMAIN,a.com\n  - IP-CIDR,10.0.0.0/8\n");
  // The same entry that was refused above is accepted with proper content, so a refusal leaves
  // nothing that stands in its way.
  const DirarProvider rules = run(library_->putProvider(local, upload));
  EXPECT_EQ(rules.behavior, RuleProviderBehavior::classical);
  EXPECT_FALSE(rules.isCompiled());
  // Exactly one file: no compiled form beside it and no temporary upload.
  EXPECT_EQ(QDir(QString::fromStdString(cache())).entryList(QDir::Files), QStringList{QString::fromStdString(rules.fileName())});
}

TEST_F(RuleSetRealCore, UpdateAllWithOneBrokenUrlNamesOnlyItAndUpdatesTheRest) {
  std::mutex m;
  std::string good = "payload:\n  - example.com\n";
  // The broken URL has to work at first, so that there is a good file for the later failure to
  // leave alone.
  bool brokenServes = true;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/good.yaml", [&](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(m);
      res.set_content(good, "text/yaml");
    });
    s.Get("/broken.yaml", [&](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(m);
      if (brokenServes)
        res.set_content("payload:\n  - example.net\n", "text/yaml");
      else
        res.status = 404;
    });
  });
  const DirarProvider goodSet = run(library_->putProvider(DirarProvider::create("Good", server.url("/good.yaml"))));
  const DirarProvider brokenSet = run(library_->putProvider(DirarProvider::create("Broken", server.url("/broken.yaml"))));
  // Noted before the URL starts to fail, to be compared after the update.
  const qint64 brokenSize = sizeOf(brokenSet.path(cache()));
  {
    std::lock_guard lock(m);
    good = "payload:\n  - example.com\n  - +.example.org\n";
    brokenServes = false;
  }

  ResourcesEnvironment e;
  e.iconSets = [] { return Task<std::vector<IconSet>>::fromValue({}); };
  e.scripts = [] { return Task<std::vector<Script>>::fromValue({}); };
  e.ruleProviders = [this] { return Task<std::vector<DirarProvider>>::fromValue(entries); };
  e.patch = [] { return PatchDirarConfig{}; };
  e.coreConnected = [] { return true; };
  // The geo updates succeed at once, so a failure can come from the rule sets alone.
  e.updateGeoQuietly = [](GeoResource) { return Task<void>::done(); };
  // Refreshes as a user's update would: the entry is its own previous state, and refresh forces
  // the download although nothing in it changed.
  e.refreshRuleProvider = [this](DirarProvider p) -> Task<void> {
    DirarProvidersAction::PutOptions options;
    options.previous = p;
    options.refresh = true;
    // The lambda is a coroutine and its closure is gone when this statement ends, so it captures
    // nothing. Whatever it needs after the co_await is passed as a parameter and lives in the
    // coroutine's frame.
    return [](DirarProvidersAction* library, DirarProvider entry, DirarProvidersAction::PutOptions o) -> Task<void> {
      auto putting = library->putProvider(std::move(entry), std::move(o));
      // Drops the returned entry, since the hook gives no value, and lets a failure through to
      // updateAll.
      co_await putting;
    }(library_.get(), std::move(p), std::move(options));
  };
  ResourcesAction resources(*ctx_, std::move(e));
  const std::vector<UpdatingMessage> failed = run(resources.updateAll());

  ASSERT_EQ(failed.size(), 1u);
  // The good set stands first in the list and the broken one second; just the one that failed is
  // named.
  EXPECT_EQ(failed[0].label, "Broken");
  EXPECT_FALSE(failed[0].message.empty());
  EXPECT_EQ(sizeOf(goodSet.path(cache())), static_cast<qint64>(good.size())) << "the good set was downloaded again";
  // Had the download gone straight over the old file, or had the failure cleared it, the size
  // would differ or be -1.
  EXPECT_EQ(sizeOf(brokenSet.path(cache())), brokenSize) << "the failed download kept the last good file";
  EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
