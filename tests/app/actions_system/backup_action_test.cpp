// Backups and restores through the action, end to end on temporary data
// folders with real stores: rows and files come back, a refused store puts
// the files back, hostile archives write nothing outside their folder.
#include "app/common/app_exception.h"
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/models/rules.h"
#include "app/providers/actions/backup_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "tests/app/database/db_fixture.h"

#include "tests/app/actions_system/file_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <zip.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace quorvex;
namespace fs = std::filesystem;
using actions_testing::slurp;
using actions_testing::spit;

namespace {

// One data folder with its store, settings and action.
struct DataHome {
  fs::path home;
  // Kept apart from home, so that anything a backup or restore leaves behind in its working space
  // shows up in tempIsEmpty.
  fs::path temp;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> container;
  std::unique_ptr<BackupAction> action;
  // Counts calls of the cleanMitmModules hook. The tests read it as a sign of how far a restore
  // got: 1 after one that went through, 0 after one the store refused.
  int mitmCleans = 0;

  // The folders come first because the store opens its file inside home. The hooks given to the
  // action capture this, so the object has to stay where it was built: the unique_ptr members rule
  // out copying, and the declared destructor keeps the compiler from adding a move.
  DataHome(const fs::path& root) : home(root / "home"), temp(root / "temp") {
    fs::create_directories(home);
    fs::create_directories(temp);
    database = std::make_unique<db::Database>((home / "database.sqlite").string());
    container = std::make_unique<state::Container>(state::buildAppStateOverrides(state::AppState{}));
    BackupEnvironment env;
    env.homeDir = [this] { return Task<std::string>::fromValue(home.string()); };
    env.tempDir = [this] { return Task<std::string>::fromValue(temp.string()); };
    // The data version this installation claims. The crafted archives are measured against it:
    // version 1 is accepted, version 99 counts as newer and is refused.
    env.dataVersion = [] { return Task<std::int64_t>::fromValue(1); };
    env.cleanMitmModules = [this] {
      ++mitmCleans;
      return Task<void>::done();
    };
    action = std::make_unique<BackupAction>(*container, *database, std::move(env));
  }
  // The action was built on references to the container and the store, so it goes first, then the
  // store. The container is released last, with the remaining members.
  ~DataHome() {
    action.reset();
    database.reset();
  }
  // fs::is_empty throws when the folder itself is gone, so a passing check also means that temp
  // still exists.
  bool tempIsEmpty() const { return fs::is_empty(temp); }
  template <class T>
  T run(Task<T> t) {
    // Waits for the task and hands out its result. A failed task surfaces here as an exception,
    // which the refusal tests catch around run.
    return waitFor(t);
  }
};

struct BackupActionTest : ::testing::Test {
  QTemporaryDir dir;
  // Each DataHome gets its own subfolder here, such as root/a and root/b, so a backup from one and
  // a restore into the other share no files except the archive.
  fs::path root;
  fs::path kept;  // where the delivered archive is copied
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on an
    // unusable root.
    ASSERT_TRUE(dir.isValid());
    root = dir.path().toStdString();
    kept = root / "kept.zip";
    // Installed before each test body, and so before the first DataHome opens its store; no test
    // depends on a seal left by the one before it.
    setSecretSeal(std::make_shared<db::testing::FakeSeal>(1));
  }

  // Copies the archive while the delivery is still running, because the path it receives is only
  // good for that long: after backup returns, temp is empty again. The copy lies outside both data
  // folders, where a later restore can fetch it.
  BackupAction::Deliver keepArchive() {
    return [this](std::string path) {
      fs::copy_file(path, kept, fs::copy_options::overwrite_existing);
      return Task<bool>::fromValue(true);
    };
  }
  // Answers the fetch with a fixed path and ignores the argument it is called with. The path is
  // captured by value since the closure outlives this call. Nothing checks that the file exists or
  // is an archive, which lets tests hand over junk.
  BackupAction::Fetch giveArchive(fs::path path) {
    return [path](std::string) { return Task<std::optional<std::string>>::fromValue(path.string()); };
  }

  // A data folder with two profiles, a script, a global and a profile rule,
  // and a local rule set, each with its file.
  void fill(DataHome& a) {
    Profile p1;
    p1.id = 11;
    p1.label = "Subscription";
    p1.type = ProfileType::url;
    p1.url = "https://sub.example";
    Profile p2;
    p2.id = 12;
    p2.label = "Local";
    Script s;
    s.id = 21;
    s.label = "Main";
    s.lastUpdateTime = localNow();
    Rule global = Rule::parse("DOMAIN-SUFFIX,example.com,DIRECT", 31);
    global.order = "a0";
    Rule own = Rule::parse("MATCH,REJECT", 32);
    own.order = "a1";
    // The test gives this provider no id or file name itself, so it is kept in localProvider, and
    // later checks ask it for fileName() instead of repeating a literal.
    DirarProvider local = DirarProvider::create("Local set");
    localProvider = local;
    a.run(a.database->profilesDao().put(p1));
    a.run(a.database->profilesDao().put(p2));
    a.run(a.database->scriptsDao().put(s));
    a.run(a.database->rulesDao().putRule(global));
    // The second argument ties this rule to profile 11, whose row was stored a few lines above.
    // The rule before it has no profile and is found by the global query.
    a.run(a.database->rulesDao().putRule(own, 11));
    a.run(a.database->dirarProvidersDao().put(local));
    // Files are found through the row ids: profile 11 owns profiles/11.yaml and script 21 owns
    // scripts/21.js. A restore that changed an id without renaming the file would separate the
    // two.
    spit(a.home / "profiles/11.yaml", "proxies: [one]\n");
    spit(a.home / "profiles/12.yaml", "proxies: [two]\n");
    spit(a.home / "scripts/21.js", "const main = c => c");
    spit(a.home / "providers/rules" / local.fileName(), "payload:\n  - example.org\n");
  }
  // Holds a default provider until fill runs, so it may be read only after that. A second call of
  // fill would replace it.
  DirarProvider localProvider;
};

TEST_F(BackupActionTest, ABackupRestoresIntoAnEmptyDataFolderWithTheSameRowsAndFiles) {
  DataHome a(root / "a");
  fill(a);
  // Changed in a before the backup, so that the archive carries a deliberate choice that can be
  // looked for in b after the restore.
  a.container->notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.minimizeOnExit = false;
    return p;
  });
  // A file that is no zip, at a place the backup has to clear: it must be gone afterwards, and the
  // archive must reach the callback from elsewhere.
  spit(a.home / "backup.zip", "left by an older version");
  EXPECT_TRUE(a.run(a.action->backup(keepArchive())));
  EXPECT_TRUE(a.tempIsEmpty());
  EXPECT_FALSE(fs::exists(a.home / "backup.zip"));

  DataHome b(root / "b");
  // A stale compiled form of the local rule set goes; the archive carries its source.
  spit(b.home / "providers/rules" / (localProvider.fileName() + ".mrs"), "old compiled");
  EXPECT_TRUE(b.run(b.action->restore(RestoreOption::all, giveArchive(kept))));
  EXPECT_TRUE(b.tempIsEmpty());

  // Whole rows are compared, ids included. This matters beyond equality, because the file names
  // checked below are built from those ids.
  EXPECT_EQ(b.run(b.database->profilesDao().queryRows().get()), a.run(a.database->profilesDao().queryRows().get()));
  EXPECT_EQ(b.run(b.database->scriptsDao().queryRows().get()), a.run(a.database->scriptsDao().queryRows().get()));
  EXPECT_EQ(b.run(b.database->rulesDao().queryGlobalRuleRows().get()),
            a.run(a.database->rulesDao().queryGlobalRuleRows().get()));
  // Asking by profile id shows that the rule is still tied to profile 11 and did not come back as
  // a global one.
  EXPECT_EQ(b.run(b.database->rulesDao().queryProfileRuleRows(11).get()),
            a.run(a.database->rulesDao().queryProfileRuleRows(11).get()));
  EXPECT_EQ(b.run(b.database->dirarProvidersDao().queryRows().get()),
            a.run(a.database->dirarProvidersDao().queryRows().get()));
  // slurp returns an optional, so a file missing in b differs from the text in a. Both sides being
  // empty is ruled out because fill wrote these files in a.
  for (const char* rel : {"profiles/11.yaml", "profiles/12.yaml", "scripts/21.js"})
    EXPECT_EQ(slurp(b.home / rel), slurp(a.home / rel)) << rel;
  EXPECT_EQ(slurp(b.home / "providers/rules" / localProvider.fileName()),
            slurp(a.home / "providers/rules" / localProvider.fileName()));
  EXPECT_FALSE(fs::exists(b.home / "providers/rules" / (localProvider.fileName() + ".mrs")));
  // The settings came along; the MITM folders were swept.
  EXPECT_FALSE(b.container->read(state::appSettingProvider).minimizeOnExit);
  EXPECT_EQ(b.mitmCleans, 1);
}

TEST_F(BackupActionTest, ProvidersGoneFromTheLibraryLoseTheirCachesAndKeptOnesKeepThem) {
  DataHome a(root / "a");
  fill(a);
  DirarProvider shared = DirarProvider::create("Shared", "https://rules.example/shared.yaml");
  // Stored in a without any file for it. Whatever cache b shows for this provider at the end can
  // therefore only be b's own.
  a.run(a.database->dirarProvidersDao().put(shared));
  ASSERT_TRUE(a.run(a.action->backup(keepArchive())));

  DataHome b(root / "b");
  b.container->notifier(state::appSettingProvider).update([](AppSettingProps p) {
    // Set in b, not in a: an onlyProfiles restore leaves settings alone, so the strategy of the
    // receiving side decides. With override the library ends up as the archive has it, and the
    // provider that only b knew disappears.
    p.restoreStrategy = RestoreStrategy::override;
    return p;
  });
  DirarProvider dropped = DirarProvider::create("Only here", "https://rules.example/other.yaml");
  b.run(b.database->dirarProvidersDao().put(dropped));
  // The same object that went into a, so both stores hold one id and one URL for it. That match is
  // what entitles its cache to stay.
  b.run(b.database->dirarProvidersDao().put(shared));
  const fs::path rules = b.home / "providers/rules";
  // Gives both providers both cache forms, four files in all. The restore must remove the two of
  // dropped and leave the two of shared.
  for (const DirarProvider* p : {&dropped, &shared}) {
    spit(rules / p->fileName(), "cached");
    spit(rules / (p->fileName() + ".mrs"), "compiled");
  }
  ASSERT_TRUE(b.run(b.action->restore(RestoreOption::onlyProfiles, giveArchive(kept))));
  EXPECT_FALSE(fs::exists(rules / dropped.fileName()));
  EXPECT_FALSE(fs::exists(rules / (dropped.fileName() + ".mrs")));
  // A remote provider present before and after with the same id and URL keeps both.
  EXPECT_EQ(slurp(rules / shared.fileName()), "cached");
  EXPECT_EQ(slurp(rules / (shared.fileName() + ".mrs")), "compiled");
}

TEST_F(BackupActionTest, OnlyProfilesLeavesEverySettingAlone) {
  DataHome a(root / "a");
  fill(a);
  // Two settings are moved in a, so that the archive has something to bring along if the restore
  // took more than profiles.
  a.container->notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.minimizeOnExit = false;
    p.autoLaunch = true;
    return p;
  });
  ASSERT_TRUE(a.run(a.action->backup(keepArchive())));

  DataHome b(root / "b");
  // A copy of the complete settings rather than a reference, since it is compared with the
  // container's value after the restore.
  const Config before = b.container->read(state::configProvider);
  ASSERT_TRUE(b.run(b.action->restore(RestoreOption::onlyProfiles, giveArchive(kept))));
  EXPECT_EQ(b.container->read(state::configProvider), before);
  // Guards against an empty success: without the two profiles from fill, unchanged settings could
  // also mean that nothing was restored.
  EXPECT_EQ(b.run(b.database->profilesDao().ids()).size(), 2u);
}

TEST_F(BackupActionTest, ARefusedDatabaseStepPutsTheDataFilesBack) {
  DataHome a(root / "a");
  fill(a);
  ASSERT_TRUE(a.run(a.action->backup(keepArchive())));

  DataHome b(root / "b");
  // Of the files in the archive only this one already exists in b, and with other content. It must
  // come back, while profiles/12.yaml and scripts/21.js, absent before, must be absent again.
  spit(b.home / "profiles/11.yaml", "kept content");
  // The store refuses every new profile row.
  b.run(b.database->handle().run([](db::Connection& c) {
    // RAISE(ABORT) in a BEFORE INSERT trigger fails the inserting statement with the given text.
    // Real SQLite thus produces the error, and the catch below recognises it by that word, so
    // another failure does not pass for this one.
    c.script("CREATE TRIGGER refuse BEFORE INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    return 0;
  }));
  try {
    b.run(b.action->restore(RestoreOption::all, giveArchive(kept)));
    // FAIL records the failure and returns from the test, so the catch below does not take it for
    // the expected refusal.
    FAIL() << "the store took the rows";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
  }
  EXPECT_EQ(slurp(b.home / "profiles/11.yaml"), "kept content");
  EXPECT_FALSE(fs::exists(b.home / "profiles/12.yaml"));
  EXPECT_FALSE(fs::exists(b.home / "scripts/21.js"));
  // The sweep belongs to a restore that got past the store. Zero shows that a refused one stops
  // before it.
  EXPECT_EQ(b.mitmCleans, 0);
  EXPECT_TRUE(b.tempIsEmpty());
}

// libzip does not copy the text here: the buffer is read when zip_close writes the archive. The
// string passed in must therefore live until then, which is why callers use named strings and no
// temporaries. With 0 as the last argument libzip leaves freeing the buffer to its owner. A failed
// ASSERT ends only this helper, not the calling test.
void addEntry(zip_t* z, const std::string& name, const std::string& text) {
  zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
  ASSERT_NE(src, nullptr);
  ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name;
}

TEST_F(BackupActionTest, ACraftedArchiveWritesNothingOutsideItsFolder) {
  DataHome b(root / "b");
  const fs::path crafted = root / "crafted.zip";
  // An absolute name, but inside the test's own root, so that a stray write would be noticed and
  // would vanish with the temporary folder.
  const std::string absolute = (root / "abs.txt").string();
  {
    int err = 0;
    zip_t* z = zip_open(crafted.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // The version matches dataVersion, so the archive passes as a current one and the restore does
    // get to the hostile entries.
    const std::string config = R"({"version": 1})";
    const std::string payload = "escaped";
    addEntry(z, "config.json", config);
    addEntry(z, "../x", payload);
    addEntry(z, absolute, payload);
    // Goes down into a, up to the unpacking folder and up once more, so it aims at the same place
    // as ../x without starting with dots.
    addEntry(z, "a/../../x", payload);
    // One step down and three up end two levels above the unpacking folder. From a folder directly
    // below b/temp that is b/y; from b/temp itself it is root/y. Both places are checked below.
    addEntry(z, "profiles/../../../y", payload);
    ASSERT_EQ(zip_close(z), 0);
  }
  // The restore still succeeds: entries that climb out do not turn the whole archive into an
  // error.
  EXPECT_TRUE(b.run(b.action->restore(RestoreOption::onlyProfiles, giveArchive(crafted))));
  EXPECT_FALSE(fs::exists(absolute));
  // Searches by name at every depth instead of at computed places, so it also finds an x that was
  // cut down to its last part and written inside a data folder.
  for (const fs::path& p : fs::recursive_directory_iterator(root))
    EXPECT_NE(p.filename(), "x") << p;
  EXPECT_FALSE(fs::exists(root / "y"));
  EXPECT_FALSE(fs::exists(root / "b/y"));
  EXPECT_TRUE(b.tempIsEmpty());
}

TEST_F(BackupActionTest, UnusableArchivesGiveTheirTextsAndNoArchiveChangesNothing) {
  DataHome b(root / "b");
  spit(root / "junk.zip", "not a zip");
  try {
    // Only MessageException is caught here. An error of another type escapes and fails the test,
    // so the kind of the exception is checked as well as its text.
    b.run(b.action->restore(RestoreOption::all, giveArchive(root / "junk.zip")));
    FAIL() << "restored junk";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "Invalid backup file");
  }
  {
    int err = 0;
    zip_t* z = zip_open((root / "newer.zip").string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // 99 lies above the 1 that dataVersion reports. The refusal has to come from this number
    // alone, as the archive holds nothing else.
    const std::string config = R"({"version": 99})";
    addEntry(z, "config.json", config);
    ASSERT_EQ(zip_close(z), 0);
  }
  try {
    b.run(b.action->restore(RestoreOption::all, giveArchive(root / "newer.zip")));
    FAIL() << "restored a newer backup";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "This backup comes from a newer version of the app. Update the app before restoring it");
  }
  {
    // 8 MB of zeros pack to a few KB: far past what an entry may unpack to.
    int err = 0;
    zip_t* z = zip_open((root / "bomb.zip").string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    const std::string config = R"({"version": 1})";
    // 8 << 20 is 8,388,608 bytes. The string is declared before zip_close because the zeros are
    // read and packed only there.
    const std::string zeros(8 << 20, '\0');
    addEntry(z, "config.json", config);
    addEntry(z, "database.sqlite", zeros);
    ASSERT_EQ(zip_close(z), 0);
  }
  try {
    b.run(b.action->restore(RestoreOption::all, giveArchive(root / "bomb.zip")));
    FAIL() << "restored a zip bomb";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "Invalid backup file: it is too large once unpacked");
  }
  // An empty optional stands for no archive chosen. The restore then answers false and throws
  // nothing, unlike the three cases above.
  auto none = [](std::string) { return Task<std::optional<std::string>>::fromValue(std::nullopt); };
  EXPECT_FALSE(b.run(b.action->restore(RestoreOption::all, none)));
  // Checked once after all four attempts, so working files left by any one of them would show.
  EXPECT_TRUE(b.tempIsEmpty());
}

TEST_F(BackupActionTest, ABackupWhileARestoreRunsIsRefused) {
  DataHome b(root / "b");
  // Holds the restore at its fetch step for as long as the test wants. Without it the restore
  // could be over before the backup is tried.
  Completer<std::optional<std::string>> fetched;
  auto restoring = b.action->restore(RestoreOption::all, [&](std::string) { return fetched.task(); });
  EXPECT_THROW(b.run(b.action->backup(keepArchive())), BackupBusy);
  // Ends the waiting restore the gentle way: no archive, hence false on the next line.
  fetched.complete(std::nullopt);
  EXPECT_FALSE(b.run(restoring));
  // Free again once the restore ended.
  DataHome a(root / "a");
  fill(a);
  EXPECT_TRUE(a.run(a.action->backup(keepArchive())));
}

TEST_F(BackupActionTest, ALegacyArchiveGoesThroughTheSettingsMigration) {
  DataHome b(root / "b");
  const fs::path legacy = root / "legacy.zip";
  {
    int err = 0;
    zip_t* z = zip_open(legacy.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // The old form: no version key, text ids instead of numbers, and the script's code inside the
    // settings. The second profile's id is a path that climbs out of its folder.
    const std::string config = R"({"profiles": [{"id": "old1", "label": "Old", "autoUpdateDuration": 1},
                                               {"id": "../../../../escape", "label": "Bad", "autoUpdateDuration": 1}],
                                  "scripts": [{"id": "s", "label": "S", "content": "code"}]})";
    const std::string profile = "proxies: [old]\n";
    addEntry(z, "config.json", config);
    addEntry(z, "profiles/old1.yaml", profile);
    ASSERT_EQ(zip_close(z), 0);
  }
  // Gives the climbing id something to find. Four steps up from profiles, in a working folder
  // directly below b/temp, end at root/escape.yaml; a restore that followed the id could carry
  // this text into the data folder.
  spit(root / "escape.yaml", "outside");
  ASSERT_TRUE(b.run(b.action->restore(RestoreOption::onlyProfiles, giveArchive(legacy))));
  // The ids are read back from the rows because the migration replaces the text ids with numbers,
  // and the files are named after the new ones.
  const auto profiles = b.run(b.database->profilesDao().query().get());
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].label, "Old");
  EXPECT_EQ(slurp(b.home / "profiles" / (std::to_string(profiles[0].id) + ".yaml")), "proxies: [old]\n");
  // The second profile keeps its row but gets no file: its id led to no acceptable source in the
  // archive.
  EXPECT_FALSE(fs::exists(b.home / "profiles" / (std::to_string(profiles[1].id) + ".yaml")));
  const auto scripts = b.run(b.database->scriptsDao().query().get());
  ASSERT_EQ(scripts.size(), 1u);
  // The code that stood in the old settings has become a file named after the script's new id.
  EXPECT_EQ(slurp(b.home / "scripts" / (std::to_string(scripts[0].id) + ".js")), "code");
}

TEST_F(BackupActionTest, AnArchiveHoldsNoControllerSecretAndOnlyItsOwnerReadsIt) {
  DataHome a(root / "a");
  fill(a);
  const std::string secret = "Zq5Zc6Sk0Mq6Fj1I";
  a.container->notifier(state::patchDirarConfigProvider).update([&](PatchDirarConfig p) {
    p.externalController = ExternalControllerStatus::open;
    p.secret = secret;
    return p;
  });
  // Starts at 0, so a stat that fails leaves a value the check below rejects.
  unsigned mode = 0;
  const auto deliver = [&](std::string path) {
    struct stat st {};
    // Read inside the delivery, while the archive still lies where the backup wrote it; the copy
    // in kept would say less about that file. The mask drops the file type bits and leaves the
    // permissions, where 0600 means reading and writing for the owner and nothing for group and
    // others.
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 0777;
    fs::copy_file(path, kept, fs::copy_options::overwrite_existing);
    return Task<bool>::fromValue(true);
  };
  EXPECT_TRUE(a.run(a.action->backup(deliver)));
  EXPECT_EQ(mode, 0600u);
  // Nowhere in the archive, stored or compressed: config.json is read back whole.
  int err = 0;
  zip_t* z = zip_open(kept.string().c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(z, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat(z, "config.json", 0, &st), 0);
  std::string config(st.size, '\0');
  zip_file_t* f = zip_fopen(z, "config.json", 0);
  ASSERT_NE(f, nullptr);
  // zip_fread may return fewer bytes, or -1 on an error. Requiring the full unpacked size keeps
  // the search below from passing on a partly filled string.
  EXPECT_EQ(zip_fread(f, config.data(), st.size), static_cast<zip_int64_t>(st.size));
  zip_fclose(f);
  zip_close(z);
  // Searches the unpacked text, since compression would hide the secret from the raw search below.
  // The raw search in turn covers names and entries that were stored as they are.
  EXPECT_EQ(config.find(secret), std::string::npos);
  // Shows that the controller setting itself did travel, so the secret is missing by selection and
  // not because the whole section is.
  EXPECT_EQ(Json::parse(config)["patchDirarConfig"]["external-controller"], "127.0.0.1:9090");
  EXPECT_EQ(slurp(kept)->find(secret), std::string::npos);

  // A restore opens the controller with a secret of its own.
  DataHome b(root / "b");
  EXPECT_TRUE(b.run(b.action->restore(RestoreOption::all, giveArchive(kept))));
  const PatchDirarConfig restored = b.container->read(state::patchDirarConfigProvider);
  EXPECT_EQ(restored.externalController, ExternalControllerStatus::open);
  // The old secret has 16 characters too, so the length only shows that there is a new one. The
  // comparison after it shows that it differs.
  EXPECT_EQ(restored.secret.size(), 16u);
  EXPECT_NE(restored.secret, secret);
}

}  // namespace
