// Starts the real program (runner, app library, stand-in core) on a private
// data folder, offscreen, and checks what a start leaves behind.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <signal.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// With the variable unset this is empty; SetUp then looks for the program directly under "/" and
// skips the test when it is not there.
QString binDir() { return QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")); }

// Asks every 50 ms and once more after the deadline, so a condition that came true during the last
// sleep still counts. The steady clock keeps the limit independent of changes to the system time.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// A missing file and one that does not parse both give nullopt. A file holding just null parses,
// and gives a JSON null.
std::optional<Json> readJson(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  try {
    return Json::parse(f.readAll().toStdString());
  } catch (...) {
    return std::nullopt;
  }
}

// Gives -1 when the file cannot be opened or queried. Read-only mode keeps the check from creating
// a missing database.
int userVersion(const QString& path) {
  sqlite3* db = nullptr;
  int version = -1;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  // Outside the if because SQLite usually hands out a handle even when opening fails, and that one
  // has to be closed too.
  sqlite3_close(db);
  return version;
}

// Processes whose parent is `parent` and whose program name contains `name`.
std::vector<int> childrenNamed(qint64 parent, const std::string& name) {
  std::vector<int> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string pid = e.path().filename();
    // Entries of /proc made of digits alone are processes; the rest are system files.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The program name stands in parentheses and may itself hold spaces or a ")", so the last one
    // ends it. From "812 (a b) S 640 1" the part after it starts at "S", giving state S and parent
    // 640.
    const auto close = line.rfind(')');
    // A process that ended since the folder was listed gives an empty line and is passed over
    // here.
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    qint64 ppid = 0;
    rest >> state >> ppid;
    if (ppid != parent) continue;
    std::ifstream cmd(e.path() / "cmdline");
    std::string argv0;
    // Arguments are separated by zero bytes, so this reads the first one, which may carry a path
    // before the name; hence the search within it below.
    std::getline(cmd, argv0, '\0');
    if (argv0.find(name) != std::string::npos) out.push_back(std::stoi(pid));
  }
  return out;
}

// Compares the file name without its folder. A process that has ended or cannot be inspected also
// gives false, so the answer means something for a running process.
bool holdsFile(int pid, const std::string& fileName) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const auto target = fs::read_symlink(fd.path(), ec);
    if (!ec && target.filename() == fileName) return true;
  }
  return false;
}

// Binary, so that comparisons are byte for byte. A missing file reads as empty.
std::string fileBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// `text` as the whole settings file in the data folder `data`.
void writePreferencesFile(const QString& data, const std::string& text) {
  std::ofstream out((data + "/shared_preferences.json").toStdString(), std::ios::binary | std::ios::trunc);
  out << text;
}

// The settings files an earlier case left in `data` (a file set aside
// included) removed, and `text` as the settings file.
void replacePreferencesFiles(const QString& data, const std::string& text) {
  // The pattern also matches the copies set aside, so a test that counts them afterwards sees just
  // those of its own case.
  for (const QString& old : QDir(data).entryList({"shared_preferences*"}, QDir::Files)) QFile::remove(data + "/" + old);
  writePreferencesFile(data, text);
}

// Gives each test a folder tree of its own and up to two runs of the program in it. The data
// folder exists before the first start, so a test can place files there for the program to find.
// Tests that expect a core note its process id in cores, which lets TearDown wait for it.
class StartedApp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    exe = binDir() + "/Quorvex_Vimo";
    if (!QFile::exists(exe) || !QFile::exists(binDir() + "/data/libapp.so"))
      GTEST_SKIP() << "the program is not part of this build";
    data = root.filePath("data");
    QDir().mkpath(data);
  }
  void TearDown() override {
    for (QProcess* p : {&first, &second}) {
      if (p->state() == QProcess::NotRunning) continue;
      // Asked to stop first, so the program can shut its core down; killed if that takes more than
      // five seconds.
      p->terminate();
      if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(2000);
      }
    }
    // The core is a separate process and can outlast its parent for a moment. Waiting for it to
    // leave /proc keeps it from still using the folder when root is removed.
    for (int pid : cores) eventually([pid] { return !fs::exists("/proc/" + std::to_string(pid)); }, std::chrono::seconds(5));
  }

  // Both starts of a test share the data folder; the runtime folder is chosen per start. A failed
  // ASSERT in here returns from this helper and not from the test, which then fails at its next
  // wait.
  void start(QProcess& p, const QString& runtime) {
    QDir().mkpath(runtime);
    // A runtime folder must be accessible to its owner alone, as the XDG rules require.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Keeps the caller's environment and then points each folder the program is given below root,
    // away from the user's real data.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QUORVEX_DATA_HOME", data);
    env.insert("QUORVEX_CACHE_HOME", root.filePath("cache"));
    env.insert("QUORVEX_TEMP_DIR", root.filePath("tmp"));
    env.insert("QUORVEX_DOWNLOAD_DIR", root.filePath("downloads"));
    env.insert("QUORVEX_SYSTEM_ROOT", root.filePath("system"));
    p.setProcessEnvironment(env);
    // One stream for both channels, so a message is found whichever of them it was written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForStarted(5000));
  }
  // Reading drains the process's buffer, so the text is added to a log per process and the whole
  // log is returned; a message seen once stays findable. The short wait lets QProcess collect
  // data, as no event loop runs here.
  std::string output(QProcess& p) {
    p.waitForReadyRead(10);
    log[&p] += p.readAll().toStdString();
    return log[&p];
  }

  // Declared before the processes, so the folder is removed after they are destroyed.
  QTemporaryDir root;
  QString exe, data;
  QProcess first, second;
  // Keyed by address: a process object that may reuse an earlier one's address has to clear its
  // entry first.
  std::map<QProcess*, std::string> log;
  std::vector<int> cores;
};

TEST_F(StartedApp, ClaimsMigratesStartsTheCoreAndTurnsASecondStartAway) {
  start(first, root.filePath("run1"));
  // This message marks a finished start; the files are looked at after it, when they have been
  // written.
  ASSERT_TRUE(eventually([&] { return output(first).find("[APP] core started") != std::string::npos; }))
      << output(first);

  EXPECT_TRUE(QFile::exists(data + "/Quorvex.lock"));
  const auto prefs = readJson(data + "/shared_preferences.json");
  ASSERT_TRUE(prefs);
  // The default is a JSON null, so a missing key fails the comparison instead of throwing.
  EXPECT_EQ(prefs->value("quorvex.version", Json()), 1);
  EXPECT_EQ(prefs->value("quorvex.upgradeVersion", Json()), 4);
  const Json config = Json::parse(prefs->value("quorvex.config", std::string("{}")));
  // The secret is settled: 16 characters for an open controller, none for a closed one.
  const Json& patch = config["patchDirarConfig"];
  const std::string secret = patch.value("secret", std::string());
  EXPECT_EQ(secret.size(), patch.value("external-controller", std::string()).empty() ? 0u : 16u) << patch.dump();
  EXPECT_EQ(userVersion(data + "/database.sqlite"), 23);

  cores = childrenNamed(first.processId(), "QuorvexVimoCore");
  // An ASSERT, because cores[0] is used next.
  ASSERT_EQ(cores.size(), 1u);
  // A descriptor inherited by the core would stay open as long as the core lives, even after the
  // program itself has ended.
  EXPECT_FALSE(holdsFile(cores[0], "Quorvex.lock"));  // close-on-exec
  EXPECT_FALSE(holdsFile(cores[0], "database.sqlite"));

  // Another runtime folder: the runner cannot hand over, the data lock decides.
  const auto dbStamp = fs::last_write_time((data + "/database.sqlite").toStdString());
  start(second, root.filePath("run2"));
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  // Being turned away is a normal end, not an error.
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_NE(output(second).find("another instance owns the data directory, exiting"), std::string::npos)
      << output(second);
  EXPECT_EQ(output(second).find("core started"), std::string::npos);
  // An unchanged time shows that the second start gave up before writing to the database.
  EXPECT_EQ(fs::last_write_time((data + "/database.sqlite").toStdString()), dbStamp);
  EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(StartedApp, AStaleLockFileIsReused) {
  {
    // The inner block closes the file, so its content is on disk before the program starts.
    std::ofstream stale((data + "/Quorvex.lock").toStdString());
    // The file exists but no process holds it: its presence alone must not count as an owner.
    stale << "12345";
  }
  start(first, root.filePath("run1"));
  ASSERT_TRUE(eventually([&] { return output(first).find("[APP] core started") != std::string::npos; }))
      << output(first);
  // Noted for TearDown; the test checks nothing more about the core.
  cores = childrenNamed(first.processId(), "QuorvexVimoCore");
}

TEST_F(StartedApp, ANewerDataVersionStopsTheStartWithItsReason) {
  {
    std::ofstream prefs((data + "/shared_preferences.json").toStdString());
    // The version is the one entry here, so the refusal cannot come from anything else in the
    // file.
    prefs << R"({"quorvex.version": 2})";
  }
  start(first, root.filePath("run1"));
  ASSERT_TRUE(eventually([&] { return output(first).find("Startup failed") != std::string::npos; }))
      << output(first);
  EXPECT_NE(output(first).find("Local data version 2 is newer than 1."), std::string::npos);
  // The refusal has to come before the database is opened, since opening would create the file.
  EXPECT_FALSE(QFile::exists(data + "/database.sqlite"));
}

TEST_F(StartedApp, ADamagedDatabaseIsToldAsSuchAndLeftAsItIs) {
  const std::string garbage = "this was never a database, and it is longer than a header";
  {
    std::ofstream db((data + "/database.sqlite").toStdString(), std::ios::binary);
    db << garbage;
  }
  start(first, root.filePath("run1"));
  ASSERT_TRUE(eventually([&] { return output(first).find("Startup failed") != std::string::npos; }))
      << output(first);
  // The first text is the program's own wording for this failure, the second is SQLite's reason
  // after it. Both are checked, so a general startup failure would not pass.
  EXPECT_NE(output(first).find("Startup failed, the database cannot be read: "), std::string::npos) << output(first);
  EXPECT_NE(output(first).find("file is not a database"), std::string::npos) << output(first);
  // The file must not be repaired, replaced or emptied: it may be all the user has.
  EXPECT_EQ(fileBytes(data + "/database.sqlite"), garbage);
}

TEST_F(StartedApp, AStartSweepsWhatKilledWritesLeft) {
  QDir().mkpath(data + "/profiles");
  QDir().mkpath(data + "/temp");
  const QString check = data + "/temp/check-0123456789abcdef.yaml";
  // One leftover of each kind: a settings write, a profile write and a profile check. These are
  // the three files the log has to count.
  for (const QString& name : {data + "/shared_preferences.json.4242.tmp", data + "/profiles/.profile-Ab12Cd.tmp", check}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("partial");
  }
  // A check killed two hours ago: the whole profile, credentials and all.
  fs::last_write_time(check.toStdString(), fs::file_time_type::clock::now() - std::chrono::hours(2));
  // Copies of unreadable settings files from five earlier starts: the newest three stay.
  for (int i = 0; i < 5; ++i) {
    const std::string copy = (data + "/shared_preferences.unreadable-2024010" + QString::number(i + 1) + "-120000.json").toStdString();
    // The unnamed stream closes at the end of this statement, so the final write comes before the
    // time is set below and cannot undo it.
    std::ofstream(copy) << "[" << i << "]";
    // Ages fall as the names rise: i = 0 is 20240101 at 120 hours, i = 4 is 20240105 at 24 hours.
    // By name or by time, the newest three are therefore 03, 04 and 05.
    fs::last_write_time(copy, fs::file_time_type::clock::now() - std::chrono::hours(24 * (5 - i)));
  }
  start(first, root.filePath("run1"));
  ASSERT_TRUE(eventually([&] { return output(first).find("[APP] core started") != std::string::npos; }))
      << output(first);
  EXPECT_NE(output(first).find("removed 3 leftover temporary files"), std::string::npos) << output(first);
  // Five copies less the three that stay.
  EXPECT_NE(output(first).find("removed 2 older unreadable copies of the preferences file"), std::string::npos);
  EXPECT_FALSE(QFile::exists(data + "/shared_preferences.json.4242.tmp"));
  EXPECT_FALSE(QFile::exists(data + "/profiles/.profile-Ab12Cd.tmp"));
  EXPECT_FALSE(QFile::exists(check));
  EXPECT_EQ(QDir(data).entryList({"shared_preferences.unreadable-*.json"}, QDir::Files, QDir::Name),
            (QStringList{"shared_preferences.unreadable-20240103-120000.json",
                         "shared_preferences.unreadable-20240104-120000.json",
                         "shared_preferences.unreadable-20240105-120000.json"}));
  cores = childrenNamed(first.processId(), "QuorvexVimoCore");
}

TEST_F(StartedApp, settings_unreadable_OneBadNumberKeepsTheFileAndTheOtherSettings) {
  // A first run writes the settings the user then has.
  start(first, root.filePath("run1"));
  ASSERT_TRUE(eventually([&] { return output(first).find("[APP] core started") != std::string::npos; }))
      << output(first);
  first.terminate();
  // Once the program has ended it can no longer write over the edits made below, and the data
  // folder is free for the second start.
  ASSERT_TRUE(first.waitForFinished(10000));
  auto prefs = readJson(data + "/shared_preferences.json");
  ASSERT_TRUE(prefs);
  Json config = Json::parse(prefs->value("quorvex.config", std::string("{}")));
  config["appSettingProps"]["developerMode"] = true;
  config["appSettingProps"]["locale"] = "ru";
  config["appSettingProps"]["delayTestTimeout"] = 424242;
  std::string configText = config.dump();
  // Replaces the six characters of "424242". The settings are text inside a string, so the file
  // around them still parses and the damage shows when that inner text is read.
  configText.replace(configText.find("424242"), 6, "1e999");
  (*prefs)["quorvex.config"] = configText;
  const std::string original = prefs->dump();
  writePreferencesFile(data, original);

  start(second, root.filePath("run2"));
  ASSERT_TRUE(eventually([&] { return output(second).find("[APP] core started") != std::string::npos; }))
      << output(second);
  // The log has to name the very setting that was lost, by its path, and the copy that was kept.
  EXPECT_NE(output(second).find("the preferences file could not be read in full (config.appSettingProps."
                                "delayTestTimeout); kept as shared_preferences.unreadable-"),
            std::string::npos)
      << output(second);
  second.terminate();
  // The files are compared after the exit, so a write made while stopping would be noticed too.
  ASSERT_TRUE(second.waitForFinished(10000));

  // The other settings were in effect: the user's language tells of the damage.
  EXPECT_NE(output(second).find("banner: Файл настроек прочитан не полностью."), std::string::npos) << output(second);
  // The file as it was, kept aside; the file itself is not written until a setting changes.
  const QStringList kept = QDir(data).entryList({"shared_preferences.unreadable-*.json"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1) << kept.join(",").toStdString();
  // The copy must equal the file with 1e999 still in it, not a version written again from what
  // could be read.
  EXPECT_EQ(fileBytes(data + "/" + kept.front()), original);
  EXPECT_EQ(fileBytes(data + "/shared_preferences.json"), original);
}

}  // namespace

TEST_F(StartedApp, settings_unreadable_AFileOfTheWrongShapeIsKeptAsItIsAndTold) {
  // A first run writes the settings the user then has.
  start(first, root.filePath("run1"));
  ASSERT_TRUE(eventually([&] { return output(first).find("[APP] core started") != std::string::npos; }))
      << output(first);
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(10000));
  const auto written = readJson(data + "/shared_preferences.json");
  ASSERT_TRUE(written);
  Json config = Json::parse(written->value("quorvex.config", std::string("{}")));
  config["appSettingProps"]["developerMode"] = true;
  // A known value, so that its exact text can be found and replaced below.
  config["currentProfileId"] = 7;
  Json withUser = *written;
  withUser["quorvex.config"] = config.dump();

  Json wrongType = withUser;
  // Valid JSON, but a number where the settings text belongs.
  wrongType["quorvex.config"] = 5;
  std::string overflow = config.dump();
  // The searched text is 20 characters long. It matches because dump() without an indent puts no
  // space after the colon.
  overflow.replace(overflow.find("\"currentProfileId\":7"), 20, "\"currentProfileId\":1e999");
  Json withOverflow = withUser;
  withOverflow["quorvex.config"] = overflow;
  struct Case {
    const char* name;
    std::string text;
    std::string told;  // what the log names as lost
  };
  // Each text is the whole settings file. The string case encodes a good file a second time, so it
  // parses to one string instead of an object. The two 1e999 cases differ in reach: inside the
  // settings one value is lost, as the file itself everything is.
  const std::vector<Case> cases = {
      {"array", "[" + withUser.dump() + R"(,1,"two"])", "the whole file, an array"},
      {"JSON string", Json(withUser.dump()).dump(), "the whole file, a string"},
      {"null", "null", "the whole file, null"},
      {"config of the wrong type", wrongType.dump(), "the settings record"},
      {"1e999 in the settings", withOverflow.dump(), "config.currentProfileId"},
      {"1e999 as the file", "1e999", "the whole file, a number out of range"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    replacePreferencesFiles(data, c.text);
    // Not one of the processes TearDown stops; if an ASSERT leaves the loop early, QProcess kills
    // the program in its destructor.
    QProcess p;
    // p may sit at the same address in each round, and an old log would satisfy the waits below
    // before this start had written anything.
    log.erase(&p);
    // A new runtime folder for each case keeps the starts from meeting in what an earlier one left
    // there.
    start(p, root.filePath("case" + QString::number(++run)));
    ASSERT_TRUE(eventually([&] { return output(p).find("[APP] core started") != std::string::npos; })) << output(p);
    EXPECT_NE(output(p).find("the preferences file could not be read in full (" + c.told +
                             "); kept as shared_preferences.unreadable-"),
              std::string::npos)
        << output(p);
    // Polled, since the banner may come later than the message about the core.
    EXPECT_TRUE(eventually([&] {
      return output(p).find("banner: The settings file could not be read in full.") != std::string::npos;
    })) << output(p);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    // A start and a stop wrote nothing over the file; the copy beside it is the same bytes.
    EXPECT_EQ(fileBytes(data + "/shared_preferences.json"), c.text);
    const QStringList kept = QDir(data).entryList({"shared_preferences.unreadable-*.json"}, QDir::Files);
    // One copy for one start: the file is not set aside twice.
    ASSERT_EQ(kept.size(), 1) << kept.join(",").toStdString();
    EXPECT_EQ(fileBytes(data + "/" + kept.front()), c.text);
  }
}

TEST_F(StartedApp, settings_unreadable_AFileThatCannotBeReadIsAskedAboutAndAStopSavesAndTellsNothing) {
  // A first run writes the settings the user then has.
  start(first, root.filePath("run1"));
  ASSERT_TRUE(eventually([&] { return output(first).find("[APP] core started") != std::string::npos; }))
      << output(first);
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(10000));
  // Taken as raw bytes, because one of the cases cuts this text in half.
  const std::string written = fileBytes(data + "/shared_preferences.json");
  ASSERT_GT(written.size(), 20u);
  Json withNull = Json::parse(written);
  withNull["quorvex.version"] = nullptr;
  struct Case {
    const char* name;
    std::string text;
  };
  // These make the start stop and ask, where the wrong shapes in the test before were reported and
  // passed over. Half of the file lacks its closing brace and cannot parse. The null entry does
  // parse, yet it is handled like the other two.
  const std::vector<Case> cases = {
      {"not JSON", "quorvex.config = {locale: fr}\n"},
      {"truncated", written.substr(0, written.size() / 2)},
      {"a null entry", withNull.dump()},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    replacePreferencesFiles(data, c.text);
    QProcess p;
    log.erase(&p);
    start(p, root.filePath("case" + QString::number(++run)));
    // The start waits at its question here, so the wait is for that message and not for the core.
    ASSERT_TRUE(eventually([&] {
      return output(p).find("the preferences file cannot be read; asking whether to set it aside") != std::string::npos;
    })) << output(p);
    // Stopped while the question waits for its answer.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // Checked after the exit, when the log can grow no further; before that, a missing message
    // might merely be late.
    EXPECT_EQ(output(p).find("banner: The settings could not be saved"), std::string::npos) << output(p);
    EXPECT_EQ(output(p).find("settings not saved"), std::string::npos) << output(p);
    // Neither the question nor the stop may touch the file while the user has not answered.
    EXPECT_EQ(fileBytes(data + "/shared_preferences.json"), c.text);
  }
}
