// Backup and restore over WebDAV against a real server: Debian's apache2
// with mod_dav and basic authentication on a loopback port, started and
// stopped by this test's own script. The account turns the indicator
// green, a backup lands as /Quorvex_Vimo/backup.zip and restores into an
// empty data folder; a wrong password turns it red and the backup fails
// with an alert; an uploaded non-zip is an invalid backup that changes
// nothing.
#include "app/common/app_exception.h"
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/profile.h"
#include "app/net/dav_client.h"
#include "app/pages/tools/tools_pages.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/backup_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "tests/app/database/db_fixture.h"
#include "tests/support/free_port.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/pump_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quorvex::pages {
namespace {

namespace fs = std::filesystem;

// Runs backup and restore end to end and checks the outcome at both ends: alerts and database rows
// in the app, files in the server's folder on disk. The fixture starts a server for the test and
// stops it afterwards, and a DataHome supplies one isolated set of store, cells and backup action.
// Account settings go into the cells before the BackupAndRestore screen is built, and the screen's
// check must have answered before a backup starts. Restores skip the screen: BackupAction asks a
// callback for the archive, and fetchFrom downloads it with a DAVClient.
std::string slurpFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spitFile(const fs::path& p, const std::string& text) {
  // An output stream does not create missing folders, so "profiles/" has to exist before 7.yaml is
  // opened.
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so it is flushed and closed by the end of this statement and the
  // file is complete on return.
  std::ofstream(p, std::ios::binary) << text;
}

// A port counts as free when a probe can listen on it. The probe is destroyed when the lambda
// returns, which releases the port for the server.
int freePort() {
  return testing_support::pickUnusedPort([](std::uint16_t port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
  });
}

bool runScript(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral(QV_DAV_SERVER_SCRIPT), args);
  // False on a failed start, a run over 20 s, a crash or a non-zero exit code. The exit status is
  // tested first because the code means something only after a normal exit.
  return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs the loop until `done` holds (at most 20 s).
bool pumpUntil(const std::function<bool()>& done) {
  return testing_support::pumpUntil(done, std::chrono::seconds(20));
}

// One data folder: its store, its cells (with its backup action as the
// app's) and the action.
struct DataHome {
  fs::path home, temp;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> cells;
  std::unique_ptr<BackupAction> action;

  explicit DataHome(const fs::path& root) : home(root / "home"), temp(root / "temp") {
    // SQLite creates a missing database file but not a missing folder, so the folders come first.
    fs::create_directories(home);
    fs::create_directories(temp);
    database = std::make_unique<db::Database>((home / "database.sqlite").string());
    auto overrides = state::buildAppStateOverrides(state::AppState{});
    // The action needs the cells and the cells need the action. The override breaks the circle by
    // reading `action` when it is called, so the provider must not be read before the
    // constructor's last line has run.
    overrides.push_back({&state::backupActionProvider, [this] { return std::any(action.get()); }});
    cells = std::make_unique<state::Container>(std::move(overrides));
    BackupEnvironment env;
    // Both callbacks read this object's own paths, which keeps two DataHomes in one test apart.
    // They capture `this`; the unique_ptr members and the declared destructor rule out copying and
    // moving.
    env.homeDir = [this] { return Task<std::string>::fromValue(home.string()); };
    env.tempDir = [this] { return Task<std::string>::fromValue(temp.string()); };
    env.dataVersion = [] { return Task<std::int64_t>::fromValue(1); };
    env.cleanMitmModules = [] { return Task<void>::done(); };
    action = std::make_unique<BackupAction>(*cells, *database, std::move(env));
  }
  // The action was built on references to the cells and the database, so it has to go before them.
  ~DataHome() {
    action.reset();
    cells.reset();
    database.reset();
  }
};

// Both parameters are taken by value so that the coroutine frame owns them: the client stays alive
// and the path stays valid while the download is suspended. A coroutine lambda would keep its
// captures in the closure instead, which may be gone by then. The returned path tells the restore
// where the archive is.
Task<std::optional<std::string>> fetchFrom(std::shared_ptr<DAVClient> client, std::string target) {
  auto downloading = client->download(QString::fromStdString(target));
  co_await downloading;
  co_return target;
}

class WebDavServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // /usr/sbin is often missing from an ordinary user's PATH, hence the second, direct look.
    if (QStandardPaths::findExecutable(QStringLiteral("apache2")).isEmpty() &&
        !fs::exists("/usr/sbin/apache2"))
      GTEST_SKIP() << "apache2 is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(dir.isValid());
    root = dir.path().toStdString();
    // The server's children (www-data when run as root) pass through it.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    serverDir = root / "server";
    port = freePort();
    // User and password must match what account() sends, "backup" and "s3cret".
    ASSERT_TRUE(runScript({"start", QString::fromStdString(serverDir.string()), QString::number(port), "backup", "s3cret"}));
    started = true;
    setSecretSeal(std::make_shared<db::testing::FakeSeal>(1));
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp skipped or failed, so the flag keeps the stop
    // command for a server that did start. The temporary folder is a member and is deleted later
    // than this.
    if (started) runScript({"stop", QString::fromStdString(serverDir.string())});
  }
  DAVProps account(const std::string& password) const {
    DAVProps p;
    // The address ends at the server root. fileName keeps its default, which has to be backup.zip
    // for remoteBackup() to find the upload.
    p.uri = "http://127.0.0.1:" + std::to_string(port) + "/";
    p.user = "backup";
    p.password = password;
    return p;
  }
  fs::path remoteBackup() const { return serverDir / "dav/Quorvex_Vimo/backup.zip"; }

  QTemporaryDir dir;
  fs::path root, serverDir;
  int port = 0;
  bool started = false;
  testing_support::ScopedDialogs dialogs;
};

TEST_F(WebDavServer, BackupLandsAndRestoresIntoAnEmptyDataFolder) {
  DataHome a(root / "a");
  Profile p;
  p.id = 7;
  p.label = "Travel";
  waitFor(a.database->profilesDao().put(p));
  spitFile(a.home / "profiles/7.yaml", "proxies: [one]\n");

  std::vector<std::string> alerts;
  dialogs->onAlert = [&alerts](const std::string& title, const std::string& text, const std::string&) {
    alerts.push_back(title + ": " + text);
  };
  a.cells->notifier(state::davSettingProvider).setValue(account("s3cret"));
  auto* screen = new BackupAndRestore(views::AppServices{*a.cells});
  // The value has three states: empty until the check has answered, then true or false. Pumping
  // the loop lets that answer arrive.
  ASSERT_TRUE(pumpUntil([&] { return screen->controller().value().has_value(); }));
  EXPECT_EQ(screen->controller().value(), std::optional(true));

  detach(screen->backupOnWebDAV());
  ASSERT_TRUE(pumpUntil([&] { return !alerts.empty(); }));
  EXPECT_EQ(alerts, (std::vector<std::string>{"Backup: Backup successful"}));
  ASSERT_TRUE(fs::exists(remoteBackup()));
  EXPECT_FALSE(fs::exists(remoteBackup().string() + ".part"));
  // The test owns the screen, which refers to a's cells, so it is deleted while `a` still exists.
  delete screen;

  // `b` starts empty, so whatever it holds after the restore came out of the archive.
  DataHome b(root / "b");
  auto client = std::make_shared<DAVClient>(account("s3cret"));
  auto restoring =
      b.action->restore(RestoreOption::all, [client](std::string target) { return fetchFrom(client, std::move(target)); });
  EXPECT_TRUE(waitFor(restoring, std::chrono::seconds(20)));
  EXPECT_EQ(waitFor(b.database->profilesDao().queryRows().get()), waitFor(a.database->profilesDao().queryRows().get()));
  EXPECT_EQ(slurpFile(b.home / "profiles/7.yaml"), "proxies: [one]\n");
}

TEST_F(WebDavServer, AWrongPasswordIsRedAndTheBackupFailsWithAnAlert) {
  DataHome a(root / "a");
  std::vector<std::string> alerts;
  dialogs->onAlert = [&alerts](const std::string& title, const std::string& text, const std::string&) {
    alerts.push_back(title + ": " + text);
  };
  a.cells->notifier(state::davSettingProvider).setValue(account("wrong"));
  auto* screen = new BackupAndRestore(views::AppServices{*a.cells});
  ASSERT_TRUE(pumpUntil([&] { return screen->controller().value().has_value(); }));
  // Comparing with optional(false) tells a refused login from a check that has not answered.
  EXPECT_EQ(screen->controller().value(), std::optional(false));
  detach(screen->backupOnWebDAV());
  ASSERT_TRUE(pumpUntil([&] { return !alerts.empty(); }));
  ASSERT_EQ(alerts.size(), 1u);
  // rfind with position 0 is a starts-with test. The wording after the title is left open, apart
  // from not reporting success.
  EXPECT_EQ(alerts[0].rfind("Backup: ", 0), 0u) << alerts[0];
  EXPECT_EQ(alerts[0].find("successful"), std::string::npos) << alerts[0];
  EXPECT_FALSE(fs::exists(remoteBackup()));
  delete screen;
}

TEST_F(WebDavServer, AnUploadedNonZipIsAnInvalidBackupThatChangesNothing) {
  DataHome b(root / "b");
  Profile p;
  p.id = 3;
  p.label = "Kept";
  waitFor(b.database->profilesDao().put(p));
  auto client = std::make_shared<DAVClient>(account("s3cret"));
  // WebDAV refuses a PUT into a collection that does not exist, so the folder is made first.
  waitFor(client->transport().mkcol(), std::chrono::seconds(20));
  waitFor(client->transport().put(client->backupFile(), QByteArray("not a zip at all")), std::chrono::seconds(20));
  ASSERT_TRUE(fs::exists(remoteBackup()));
  const auto before = waitFor(b.database->profilesDao().queryRows().get());
  auto restoring =
      b.action->restore(RestoreOption::all, [client](std::string target) { return fetchFrom(client, std::move(target)); });
  try {
    waitFor(restoring, std::chrono::seconds(20));
    // Reached only if waitFor returns normally. An exception of another type passes the handler
    // and fails the test through GoogleTest.
    ADD_FAILURE() << "the restore took a text file";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "Invalid backup file");
  }
  EXPECT_EQ(waitFor(b.database->profilesDao().queryRows().get()), before);
}

TEST_F(WebDavServer, ABackupNameTravelsAsOneSegment) {
  DAVProps odd = account("s3cret");
  // Each odd character would change the path if sent raw: "#" would begin a fragment and "%2F"
  // would decode to a slash. Escaped as one segment, the name travels as a%20b%252F%231.zip and
  // decodes back to the same text on disk.
  odd.fileName = "a b%2F#1.zip";
  auto client = std::make_shared<DAVClient>(odd);
  waitFor(client->transport().mkcol(), std::chrono::seconds(20));
  waitFor(client->transport().put(client->backupFile(), QByteArray("x")), std::chrono::seconds(20));
  EXPECT_TRUE(fs::exists(serverDir / "dav/Quorvex_Vimo/a b%2F#1.zip"));
}

}  // namespace
}  // namespace quorvex::pages
