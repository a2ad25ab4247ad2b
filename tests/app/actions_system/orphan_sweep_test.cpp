// The orphan scan over a real folder tree: what no row claims goes, claimed
// and fresh entries stay.
#include "app/providers/actions/store_action.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace quorvex;

namespace {

// Builds profile, provider and script folders on disk, hands them to shakeOrphanFiles with the ids
// and names still in use, and compares the returned paths in order. The scan takes its time from
// the `now` argument, and make dates each entry relative to the same value, so ages are exact
// however long the test takes. names strips the temporary root from the result. The tests judge
// the returned list and do not look at the folders afterwards.
struct OrphanSweepTest : ::testing::Test {
  QTemporaryDir dir;
  std::int64_t now = QDateTime::currentMSecsSinceEpoch() + 10 * 60'000;
  OrphanSweepFolders folders;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folders.profiles = path("profiles");
    // This folder lies inside profiles, so the scan of profiles meets it as an entry and must not
    // report it as an orphan itself.
    folders.profileProviders = path("profiles/providers");
    folders.providerCache = path("providers");
    folders.scripts = path("scripts");
  }
  std::string path(const QString& rel) const { return dir.filePath(rel).toStdString(); }
  // An entry modified `ageMs` before `now`.
  void make(const QString& rel, bool folder = false, std::int64_t ageMs = 5 * 60'000) {
    const QString full = dir.filePath(rel);
    QDir().mkpath(folder ? full : QFileInfo(full).path());
    if (folder) {
      QFile inner(full + "/rule.yaml");
      ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    }
    if (!folder) {
      QFile f(full);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(now - ageMs));
    // The stamp comes last because creating rule.yaml inside a folder changes that folder's own
    // modification time. The conversion is needed since file times use file_clock, not
    // system_clock.
    std::filesystem::last_write_time(full.toStdString(), std::chrono::file_clock::from_sys(at));
  }
  std::vector<std::string> names(const std::vector<std::string>& paths) const {
    std::vector<std::string> out;
    const QDir root(dir.path());
    for (const auto& p : paths) out.push_back(root.relativeFilePath(QString::fromStdString(p)).toStdString());
    return out;
  }
};

TEST_F(OrphanSweepTest, UnclaimedEntriesGoInOrderAndClaimedOnesStay) {
  make("profiles/1.yaml");
  make("profiles/2.yaml");
  make("profiles/notes.txt");
  make("profiles/providers/1", true);
  make("profiles/providers/7", true);
  make("profiles/providers/stray.yaml");
  make("providers/rules/abc");
  make("providers/rules/abc.mrs");
  make("providers/rules/old.mrs");
  make("scripts/3.js");
  make("scripts/4.js");
  make("scripts/-3.js");

  OrphanSweepLive live;
  // Id 1 claims both profiles/1.yaml and the folder profiles/providers/1, while 2.yaml and folder
  // 7 are left without an owner.
  live.profileIds = {1};
  // The name has no extension, yet it claims abc as well as abc.mrs.
  live.providerFileNames = {"abc"};
  live.scriptIds = {3};
  // The result runs folder by folder and is sorted by name within each, which puts -3.js before
  // 4.js.
  EXPECT_EQ(names(shakeOrphanFiles(live, folders, now)),
            (std::vector<std::string>{"profiles/2.yaml", "profiles/notes.txt", "profiles/providers/7",
                                      "profiles/providers/stray.yaml", "providers/rules/old.mrs", "scripts/-3.js",
                                      "scripts/4.js"}));
}

TEST_F(OrphanSweepTest, EntriesYoungerThanAMinuteAndLinksStay) {
  // The limit is one minute: 59,000 ms still protects an unclaimed file, while 8.js at exactly
  // 60,000 ms is reported.
  make("profiles/9.yaml", false, 59'000);
  make("profiles/providers/9", true, 1'000);
  make("scripts/8.js", false, 60'000);
  make("scripts/target.js");
  // The link was created ten minutes before `now`, so its age does not protect it; being a link
  // does. Its target is an ordinary unclaimed file and is reported.
  ASSERT_TRUE(QFile::link(dir.filePath("scripts/target.js"), dir.filePath("scripts/link.js")));
  OrphanSweepLive live;
  live.scriptIds = {};
  const auto found = names(shakeOrphanFiles(live, folders, now));
  EXPECT_EQ(found, (std::vector<std::string>{"scripts/8.js", "scripts/target.js"}));
}

TEST_F(OrphanSweepTest, MissingFoldersGiveNothing) {
  // No folder is created here, so each scan must treat a missing folder as empty instead of
  // throwing.
  EXPECT_TRUE(shakeOrphanFiles(OrphanSweepLive{}, folders, now).empty());
}

}  // namespace
