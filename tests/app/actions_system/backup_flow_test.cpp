// The restore's staged copy with its put-back, the settings merge, the
// archive's settings map and the one-at-a-time gate.
#include "app/models/config.h"
#include "app/providers/actions/backup_flow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

using namespace quorvex;

namespace {

// Creates missing parent folders first, because opening a QFile for writing does not. The bytes
// are flushed when f closes at the end of the function.
void writeText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// Nothing for a file that cannot be opened, an empty array for an empty one, so comparing with a
// text fails cleanly when the file is missing.
std::optional<QByteArray> readText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

struct StagedCopyTest : ::testing::Test {
  QTemporaryDir dir;
  QString home, staging;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    home = dir.filePath("home");
    // Staging lies two levels down, so a name that climbs out of it lands in work, still inside
    // the temporary folder.
    staging = dir.filePath("work/staging");
    // Profile 1 exists on both sides and will be replaced; profile 2 and the script are only
    // staged and will be added. The two groups need different undoing.
    writeText(home + "/profiles/1.yaml", "old one");
    writeText(staging + "/profiles/1.yaml", "new one");
    writeText(staging + "/profiles/2.yaml", "added");
    writeText(staging + "/scripts/5.js", "script");
  }
};

TEST_F(StagedCopyTest, ADatabaseFailureAfterTheCopyPutsTheOldFilesBackAndRemovesTheAddedOnes) {
  StagedFileCopy copy(staging.toStdString(), home.toStdString());
  // Four names for three staged files: profiles/3.yaml does not exist and must neither fail the
  // copy nor count as touched.
  copy.copy({"profiles/1.yaml", "profiles/2.yaml", "profiles/3.yaml", "scripts/5.js"});
  EXPECT_EQ(readText(home + "/profiles/1.yaml"), QByteArray("new one"));
  EXPECT_EQ(readText(home + "/profiles/2.yaml"), QByteArray("added"));
  // The missing staged entry was skipped, not recorded.
  EXPECT_EQ(copy.touched().size(), 3u);

  // Undoing depends on what was there before: the replaced profile gets its old text back, the two
  // added files are deleted.
  copy.putBack();
  EXPECT_EQ(readText(home + "/profiles/1.yaml"), QByteArray("old one"));
  EXPECT_FALSE(QFile::exists(home + "/profiles/2.yaml"));
  EXPECT_FALSE(QFile::exists(home + "/scripts/5.js"));
}

TEST_F(StagedCopyTest, AFailingCopyPutsBackAtOnceAndPassesTheErrorOn) {
  // A folder where the script file should go makes its copy fail.
  QDir().mkpath(home + "/scripts/5.js");
  StagedFileCopy copy(staging.toStdString(), home.toStdString());
  // The blocked entry comes last, so two copies have already succeeded when it fails. The test
  // does not call putBack; copy itself has to undo them before the error leaves it.
  EXPECT_THROW(copy.copy({"profiles/1.yaml", "profiles/2.yaml", "scripts/5.js"}), std::filesystem::filesystem_error);
  EXPECT_EQ(readText(home + "/profiles/1.yaml"), QByteArray("old one"));
  EXPECT_FALSE(QFile::exists(home + "/profiles/2.yaml"));
}

TEST_F(StagedCopyTest, EntriesThatLeaveTheirFoldersAreSkipped) {
  // A real file that ../outside.txt and profiles/../../outside.txt both reach from staging. They
  // are thus skipped for leaving the folder and not for lack of a source.
  writeText(dir.filePath("work/outside.txt"), "x");
  StagedFileCopy copy(staging.toStdString(), home.toStdString());
  copy.copy({"../outside.txt", "/etc/passwd", "profiles/../../outside.txt", "replaced/profiles/1.yaml"});
  EXPECT_TRUE(copy.touched().empty());
  // Where the climbing names would end up if they were applied to home as well.
  EXPECT_FALSE(QFile::exists(dir.filePath("outside.txt")));
  EXPECT_FALSE(QFile::exists(dir.filePath("home/outside.txt")));
}

DAVProps dav(const std::string& user, const std::string& password) {
  DAVProps d;
  d.uri = "https://dav.example.com";
  d.user = user;
  d.password = password;
  return d;
}

TEST(BackupSettings, TheArchiveMapCarriesTheVersionAndNoWebDavPassword) {
  Config c;
  c.davProps = dav("me", "dav-pa55-word");
  // The 7 is passed through unchanged as the version, independent of the settings.
  const Json map = backupSettingsMap(c, 7);
  EXPECT_EQ(map.at("version"), 7);
  EXPECT_EQ(map.at("davProps").at("user"), "me");
  EXPECT_FALSE(map.at("davProps").contains("password"));
  // Searches the whole text, so the password may not turn up under another key either.
  EXPECT_EQ(map.dump().find("dav-pa55-word"), std::string::npos);
}

TEST(BackupSettings, RestoredSettingsMergeWithThePresentOnes) {
  Config present;
  present.davProps = dav("me", "secret");
  present.vpnProps.accessControlProps.enable = true;
  present.vpnProps.accessControlProps.acceptList = {"kept.app"};

  Config restored;
  restored.vpnProps.ipv6 = true;
  // Negated instead of set to a fixed value, so present and restored differ whatever the default
  // is.
  restored.networkProps.systemProxy = !present.networkProps.systemProxy;

  // No WebDAV and no packages in the backup: both stay as they are.
  Config merged = mergeRestoredConfig(present, restored);
  EXPECT_EQ(merged.davProps, present.davProps);
  EXPECT_EQ(merged.vpnProps.accessControlProps, present.vpnProps.accessControlProps);
  EXPECT_TRUE(merged.vpnProps.ipv6);
  EXPECT_EQ(merged.networkProps.systemProxy, restored.networkProps.systemProxy);

  // The same account without its password keeps the present one; another account does not.
  restored.davProps = dav("me", "");
  // Both accounts share one uri, since dav sets it; here the user matches too, so the present
  // password fills the gap. With user other below, the password stays empty rather than going to a
  // different account.
  EXPECT_EQ(mergeRestoredConfig(present, restored).davProps->password, "secret");
  restored.davProps = dav("other", "");
  EXPECT_EQ(mergeRestoredConfig(present, restored).davProps->password, "");

  // Restored packages win.
  restored.vpnProps.accessControlProps.acceptList = {"restored.app"};
  EXPECT_EQ(mergeRestoredConfig(present, restored).vpnProps.accessControlProps.acceptList, TextList{"restored.app"});
}

TEST(BackupGateTest, ASecondCommandWhileOneRunsIsRefused) {
  BackupGate gate;
  {
    BackupGate::Pass first(gate);
    EXPECT_TRUE(gate.busy());
    // The constructor throws, so no second Pass comes into being and none is destroyed. The next
    // line makes sure the refused attempt did not release the gate that first still holds.
    EXPECT_THROW(BackupGate::Pass second(gate), BackupBusy);
    EXPECT_TRUE(gate.busy());
  }
  // Leaving the block destroyed first, which is what frees the gate.
  EXPECT_FALSE(gate.busy());
  EXPECT_NO_THROW(BackupGate::Pass again(gate));
}

}  // namespace
