// Saving, attaching and cleaning MITM modules over an in-memory module list,
// scripted downloads and a scratch folder.
#include "app/providers/actions/mitm_modules_action.h"
#include "tests/app/actions_resources/resources_fixture.h"

#include <QCryptographicHash>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

const std::string kPlain = "#!name=Plain\n[URL Rewrite]\n^https://ads\\.example\\.com reject\n";
std::string scripted(const std::string& url, const std::string& name = "S") {
  return "#!name=Scripted\n[Script]\n" + name + " = type=cron,cronexp=\"0 1 * * *\",script-path=" + url + "\n";
}

struct MitmModulesActionTest : ResourcesFixture {
  std::unique_ptr<MitmModulesAction> mitm;
  std::vector<MitmModule> modules;
  std::map<std::string, QByteArray> served;
  std::map<std::string, Completer<std::optional<QByteArray>>> heldDownloads;
  Int nextId = 10;

  void SetUp() override {
    ResourcesFixture::SetUp();
    MitmModulesEnvironment e;
    e.modulesDir = [this] { return Task<std::string>::fromValue(modulesDir()); };
    e.resourcesDir = [this] { return Task<std::string>::fromValue(resourcesDir()); };
    e.downloadBytes = [this](std::string url) -> Task<std::optional<QByteArray>> {
      if (auto h = heldDownloads.find(url); h != heldDownloads.end()) return h->second.task();
      auto it = served.find(url);
      if (it == served.end())
        return Task<std::optional<QByteArray>>::fromError(std::make_exception_ptr(MessageException("404")));
      return Task<std::optional<QByteArray>>::fromValue(it->second);
    };
    e.currentModules = [this] { return Task<std::vector<MitmModule>>::fromValue(modules); };
    e.heldModules = [this]() -> std::optional<std::vector<MitmModule>> { return modules; };
    e.storedModules = [this] { return Task<std::vector<MitmModule>>::fromValue(modules); };
    e.putModule = [this](MitmModule m, bool first) {
      for (auto& q : modules)
        if (q.id == m.id) {
          q = m;
          return Task<void>::done();
        }
      modules.insert(first ? modules.begin() : modules.end(), m);
      return Task<void>::done();
    };
    e.newId = [this] { return nextId++; };
    e.patch = [] { return PatchDirarConfig{}; };
    mitm = std::make_unique<MitmModulesAction>(*ctx, std::move(e));
  }
  void TearDown() override {
    mitm.reset();
    ResourcesFixture::TearDown();
  }
  std::string modulesDir() const { return dir("mitm/modules"); }
  std::string resourcesDir() const { return dir("mitm/resources"); }
  template <class T>
  T run(Task<T> task) {
    if constexpr (std::is_void_v<T>) {
      pump(task);
      settle();
    } else {
      T out = pump(task);
      settle();  // the clean-up after the save
      return out;
    }
  }
  MitmModule stored(const std::string& text) { return run(mitm->create(text)); }
};

TEST(MitmResourceName, TakesAShortExtensionOfTheKeysPath) {
  const QByteArray bytes("console.log(1)");
  const std::string digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32).toStdString();
  struct Case {
    std::string key;
    std::string extension;
  };
  const std::vector<Case> cases = {
      {"https://a.com/x/Script.JS", ".js"},
      {"https://a.com/a.js?name=b.png#c.txt", ".js"},
      {"https://a.com/script", ""},
      {"https://a.com/.hidden", ""},
      {"notes.tar.gz", ".gz"},
      {"file.verylong9", ""},
      {"file.a-b", ""},
      {"dir/file.json", ".json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(mitmResourceName(c.key, bytes), digest + c.extension);
  }
}

TEST_F(MitmModulesActionTest, ANewModuleGoesFirstAndIsOffWhenItDeclaresScripts) {
  const MitmModule plain = stored(kPlain);
  served["https://a.com/s.js"] = "console.log(1)";
  const MitmModule withScripts = stored(scripted("https://a.com/s.js"));
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].id, withScripts.id);
  EXPECT_EQ(modules[1].id, plain.id);
  EXPECT_TRUE(plain.enabled);
  EXPECT_EQ(plain.name, "Plain");
  EXPECT_FALSE(withScripts.enabled);
  EXPECT_EQ(withScripts.scripts, 1);
  const std::string* name = withScripts.resources.find("https://a.com/s.js");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(readFile(resourcesDir() + "/" + *name), "console.log(1)");
  EXPECT_EQ(readFile(modulesDir() + "/" + withScripts.fileName()), QByteArray::fromStdString(scripted("https://a.com/s.js")));
  EXPECT_TRUE(mitm->inFlight().empty());
}

TEST_F(MitmModulesActionTest, AnEditThatAddsOrChangesScriptsTurnsTheModuleOff) {
  served["https://a.com/1.js"] = "one";
  served["https://a.com/2.js"] = "two";
  struct Case {
    const char* name;
    std::string text;
    bool enabled;
  };
  const std::string two = scripted("https://a.com/1.js", "A") + "B = type=cron,cronexp=\"0 2 * * *\",script-path=https://a.com/2.js\n";
  const std::vector<Case> cases = {
      {"one more script", two, false},
      // The same count, but other code the user never accepted.
      {"a script pointed at another URL", scripted("https://a.com/2.js"), false},
      {"fewer scripts", kPlain, true},
      {"the same script, a hostname added", scripted("https://a.com/1.js") + "[MITM]\nhostname = %APPEND% a.example\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modules.clear();
    MitmModule m = stored(scripted("https://a.com/1.js"));
    m.enabled = true;  // the user accepted its script
    modules[0] = m;
    const MitmModule edited = run(mitm->edit(m, c.text));
    EXPECT_EQ(edited.enabled, c.enabled);
    EXPECT_EQ(modules[0], edited);
  }
}

TEST_F(MitmModulesActionTest, TheSameContentUnderTwoUrlsIsOneFile) {
  served["https://a.com/a.js"] = "same";
  served["https://b.com/b.js"] = "same";
  const std::string text = scripted("https://a.com/a.js", "A") + "B = type=cron,cronexp=\"0 2 * * *\",script-path=https://b.com/b.js\n";
  const MitmModule m = stored(text);
  EXPECT_EQ(filesIn(resourcesDir()).size(), 1u);
  EXPECT_EQ(*m.resources.find("https://a.com/a.js"), *m.resources.find("https://b.com/b.js"));
}

TEST_F(MitmModulesActionTest, CleanKeepsClaimedFilesAndPendingWritesOfLiveModules) {
  MitmModule twelve;
  twelve.id = 12;
  twelve.resources.set("https://a.com/a.js", "0123456789abcdef0123456789abcdef.js");
  modules = {twelve};
  for (const std::string name : {"12.txt", "12.txt.4242.tmp", "13.txt", "13.txt.77.tmp"}) writeFile(modulesDir() + "/" + name, "x");
  writeFile(resourcesDir() + "/0123456789abcdef0123456789abcdef.js", "x");
  writeFile(resourcesDir() + "/ffffffffffffffffffffffffffffffff.js", "x");
  QDir().mkpath(QString::fromStdString(resourcesDir() + "/folder"));
  run(mitm->clean());
  EXPECT_EQ(filesIn(modulesDir()), (std::vector<std::string>{"12.txt", "12.txt.4242.tmp"}));
  EXPECT_EQ(filesIn(resourcesDir()), std::vector<std::string>{"0123456789abcdef0123456789abcdef.js"});
  EXPECT_TRUE(exists(resourcesDir() + "/folder")) << "only plain files are swept";

  modules.clear();
  run(mitm->clean());
  EXPECT_TRUE(filesIn(modulesDir()).empty());
  EXPECT_TRUE(filesIn(resourcesDir()).empty());
}

TEST_F(MitmModulesActionTest, AModuleDeletedDuringItsSaveLeavesNoFileAndACleanMeanwhileSparesWhatIsInFlight) {
  served["https://a.com/a.js"] = "first";
  MitmModule m = stored(scripted("https://a.com/a.js"));
  heldDownloads["https://b.com/b.js"];
  served["https://c.com/c.js"] = "third";
  const std::string text = scripted("https://c.com/c.js", "C") + "B = type=cron,cronexp=\"0 2 * * *\",script-path=https://b.com/b.js\n";
  auto saving = mitm->edit(m, text);
  settle();
  const std::string third = mitmResourceName("https://c.com/c.js", "third");
  ASSERT_TRUE(exists(resourcesDir() + "/" + third));
  run(mitm->clean());
  EXPECT_TRUE(exists(resourcesDir() + "/" + third)) << "written by a save still running";

  modules.clear();
  heldDownloads["https://b.com/b.js"].complete(QByteArray("second"));
  const MitmModule out = run(std::move(saving));
  EXPECT_EQ(out.id, m.id);
  EXPECT_TRUE(modules.empty());
  EXPECT_TRUE(filesIn(modulesDir()).empty()) << "the text written for the deleted module went";
  EXPECT_TRUE(filesIn(resourcesDir()).empty());
  EXPECT_TRUE(mitm->inFlight().empty());
}

TEST_F(MitmModulesActionTest, ACleanThatReadTheRowsBeforeASaveEndedKeepsThatSavesFiles) {
  // The list is unwatched (nothing held), and the rows are read before the
  // save stores its module.
  mitm->environment().heldModules = [] { return std::optional<std::vector<MitmModule>>(); };
  Completer<std::vector<MitmModule>> rows;
  int reads = 0;
  mitm->environment().storedModules = [&rows, &reads, this] {
    if (reads++ == 0) return rows.task();
    return Task<std::vector<MitmModule>>::fromValue(modules);
  };
  auto cleaning = mitm->clean();
  vs.runUntilIdle();
  const MitmModule m = run(mitm->create(kPlain));
  rows.complete(std::vector<MitmModule>{});
  run(std::move(cleaning));
  EXPECT_EQ(filesIn(modulesDir()), std::vector<std::string>{m.fileName()});
}

TEST_F(MitmModulesActionTest, AFailedDownloadKeepsTheFileOfTheLastOneAndNeverAPathName) {
  served["https://a.com/a.js"] = "first";
  MitmModule m = stored(scripted("https://a.com/a.js"));
  const std::string kept = *m.resources.find("https://a.com/a.js");
  served["https://a.com/a.js"] = QByteArray(static_cast<qsizetype>(kMitmResourceLimit + 1), 'x');
  const MitmModule again = run(mitm->edit(m, scripted("https://a.com/a.js")));
  EXPECT_EQ(*again.resources.find("https://a.com/a.js"), kept);
  EXPECT_TRUE(exists(resourcesDir() + "/" + kept)) << "still claimed";
  EXPECT_TRUE(hasWarning("MITM resource https://a.com/a.js: "));

  // A stored name that is no name of ours (a crafted backup) is never
  // looked up as a path.
  writeFile(dir("escape.js"), "outside");
  MitmModule crafted = again;
  crafted.resources.set("https://a.com/a.js", "../../escape.js");
  modules[0] = crafted;
  served.erase("https://a.com/a.js");
  const MitmModule third = run(mitm->edit(crafted, scripted("https://a.com/a.js")));
  EXPECT_EQ(third.resources.find("https://a.com/a.js"), nullptr);
  EXPECT_TRUE(exists(dir("escape.js")));
}

TEST_F(MitmModulesActionTest, AnAttachmentMayHoldSixteenMebibytesAndNoMore) {
  MitmModule m = stored(kPlain);
  const QByteArray exact(static_cast<qsizetype>(kMitmResourceLimit), 'a');
  run(mitm->attach(m, "local.js", exact));
  const std::string* name = modules[0].resources.find("local.js");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(QFileInfo(QString::fromStdString(resourcesDir() + "/" + *name)).size(), exact.size());
  EXPECT_EQ(mitmAttachments(modules[0]).size(), 1u);

  try {
    run(mitm->attach(m, "big.js", exact + "b"));
    FAIL() << "accepted";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "The file is larger than 16 MB");
  }
  EXPECT_EQ(modules[0].resources.find("big.js"), nullptr);
  EXPECT_TRUE(mitm->inFlight().empty());
}

}  // namespace
