/*
 * Checks the file helpers against real files in a temporary folder while time is virtual. The
 * fixture installs its own scheduler, and run drives a task on it until the result is there, so
 * pauses between attempts cost no real waiting. Tests that expect a failure drive the task to its
 * end and then inspect its error. The sweep of leftover temp files is a plain call and needs no
 * fixture.
 */
#include "app/common/file_helpers.h"
#include "app/models/resources.h"
#include "app/common/task_wait.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace quorvex;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty text, so a match with non-empty content also
// proves that the file exists.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeRaw(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The struct starts zeroed, so a path that cannot be examined gives mode 0.
unsigned modeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Looks at the last suffix only, which is enough for names like "config.yaml.77.tmp", and does not
// enter subfolders.
bool hasTempFiles(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".tmp") return true;
  }
  return false;
}

// The scheduler is declared before the scope that refers to it. Members are destroyed in reverse
// order, so the scope ends first.
struct FileHelpers : ::testing::Test {
  QTemporaryDir tmp;
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  fs::path root() const { return fs::path(tmp.path().toStdString()); }
  template <class T>
  T run(const Task<T>& t) {
    return quorvex::testing::drive(vs, t);
  }
};

}  // namespace

// The temp file lies beside its target, because a rename replaces a file in one step only within
// one file system. The process id in the name keeps two processes from sharing a temp file.
TEST_F(FileHelpers, AtomicWriteCreatesPrivateFolderAndFileAndReplacesContent) {
  const fs::path target = root() / "home" / "nested" / "config.yaml";
  run(writeAsStringAtomically(target.string(), "first"));
  EXPECT_EQ(readAll(target), "first");
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(modeOf(target.parent_path()) & 077, 0u) << "created folders are closed to others";
  run(writeAsStringAtomically(target.string(), "second"));
  EXPECT_EQ(readAll(target), "second");
  EXPECT_FALSE(hasTempFiles(target.parent_path()));
  EXPECT_EQ(atomicTempPathFor("/x/config.yaml"), "/x/config.yaml." + std::to_string(::getpid()) + ".tmp");
}

// The rename can never succeed here, so the write uses up all its attempts. Ten attempts have nine
// pauses between them, 9 × 50 = 450 ms of virtual time, with none after the last.
TEST_F(FileHelpers, RenameThatKeepsFailingGivesUpAfterTenTriesAndLeavesNoTempFile) {
  const fs::path target = root() / "config.yaml";
  fs::create_directories(target / "inner");  // a non-empty folder cannot be replaced by a file
  const auto start = vs.now();
  auto write = writeAsStringAtomically(target.string(), "text");
  quorvex::testing::driveUntilDone(vs, write);
  ASSERT_TRUE(write.hasError());
  try {
    write.result();
  } catch (const FileSystemException& e) {
    EXPECT_NE(e.osError(), 0);
    // The error names the temp file, the source of the rename, not the target.
    EXPECT_EQ(e.path(), atomicTempPathFor(target.string()));
  }
  EXPECT_EQ(vs.now() - start, 9 * kAtomicRenamePause) << "ten attempts, 50 ms apart";
  EXPECT_FALSE(hasTempFiles(root()));
  EXPECT_TRUE(fs::is_directory(target / "inner"));
}

// Opening the temp name through the link would overwrite "victim", and renaming the link would
// leave the target as a link. The checks rule out both.
TEST_F(FileHelpers, AtomicWriteNeverFollowsALinkPlantedAtTheTempName) {
  const fs::path target = root() / "shared_preferences.json";
  const fs::path victim = root() / "victim";
  writeRaw(victim, "keep me");
  fs::create_symlink(victim, atomicTempPathFor(target.string()));
  run(writeAsStringAtomically(target.string(), "{}"));
  EXPECT_EQ(readAll(target), "{}");
  EXPECT_EQ(readAll(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(target));
}

// Both writes of one target use the same temp name, so they must not overlap. The first is 1 MiB
// to make it the slower one: without a queue it could finish last and leave the older content in
// place.
TEST_F(FileHelpers, ConcurrentWritesOfOneTargetAreQueuedInOrder) {
  const fs::path target = root() / "config.yaml";
  auto a = writeAsStringAtomically(target.string(), std::string(1 << 20, 'a'));
  auto b = writeAsStringAtomically(target.string(), "b");
  auto other = writeAsStringAtomically((root() / "other.yaml").string(), "c");
  // Only the second write is awaited; the first must be done by then because it was queued ahead.
  run(b);
  run(other);
  EXPECT_TRUE(a.isDone() && !a.hasError());
  EXPECT_EQ(readAll(target), "b");
  EXPECT_EQ(readAll(root() / "other.yaml"), "c");
}

TEST_F(FileHelpers, SafeWritesCopiesAndDeletes) {
  const fs::path file = root() / "a" / "b" / "file.txt";
  EXPECT_EQ(run(safeWriteAsString(file.string(), "hello")), file.string());
  EXPECT_EQ(readAll(file), "hello");
  // The length is given because the text starts with a zero byte, at which the plain constructor
  // would stop.
  run(safeWriteAsBytes(file.string(), std::string("\0\1", 2)));
  EXPECT_EQ(readAll(file), std::string("\0\1", 2));

  const fs::path copy = root() / "c" / "copy.txt";
  run(safeCopy(file.string(), copy.string()));
  EXPECT_EQ(readAll(copy), std::string("\0\1", 2));

  const fs::path missing = root() / "m" / "source.txt";
  const fs::path nowhere = root() / "n" / "target.txt";
  // Copying a missing source creates it as an empty file and writes no target.
  run(safeCopy(missing.string(), nowhere.string()));
  EXPECT_TRUE(fs::exists(missing));
  EXPECT_EQ(fs::file_size(missing), 0u);
  EXPECT_FALSE(fs::exists(nowhere));

  run(safeDeletePath((root() / "a").string()));
  EXPECT_FALSE(fs::exists(root() / "a"));
  // Deleting what is not there counts as success, with or without the recursive flag.
  run(safeDeletePath((root() / "gone").string()));
  run(safeDelete(copy.string()));
  EXPECT_FALSE(fs::exists(copy));
  run(safeDelete((root() / "gone").string(), true));
  fs::create_directories(root() / "tree" / "leaf");
  auto nonRecursive = safeDelete((root() / "tree").string());
  quorvex::testing::driveUntilDone(vs, nonRecursive);
  EXPECT_TRUE(nonRecursive.hasError()) << "a folder with content needs recursive";
  run(safeDelete((root() / "tree").string(), true));
  EXPECT_FALSE(fs::exists(root() / "tree"));
}

// The file must begin with the exact header, in the same case. Nothing needs to follow it, not
// even a line break, but its first 33 characters alone are not enough.
TEST_F(FileHelpers, AgeHeaderDetection) {
  const std::string header(kAgeArmorHeader);
  const struct {
    const char* name;
    std::string content;
    bool expected;
  } cases[] = {
      {"empty", "", false},
      {"header only", header, true},
      {"header and more", header + "\nYWdlLWVuY3J5cHRpb24=\n", true},
      {"short", header.substr(0, 33), false},
      {"lower case", "-----begin age encrypted file-----", false},
      {"yaml", "proxies: []\n", false},
  };
  for (const auto& c : cases) {
    const fs::path p = root() / c.name;
    writeRaw(p, c.content);
    EXPECT_EQ(run(isAgeEncrypted(p.string())), c.expected) << c.name;
  }
}

TEST_F(FileHelpers, FileInfoProbe) {
  EXPECT_FALSE(getFileInfo(root().string()).has_value()) << "a folder";
  EXPECT_FALSE(getFileInfo((root() / "missing").string()).has_value());
  const fs::path p = root() / "old.txt";
  writeRaw(p, "12345");
  // Sets both file times to zero, the start of 1970, which is reported as no time at all while the
  // size stays valid.
  struct utimbuf epoch {
    0, 0
  };
  ::utime(p.c_str(), &epoch);
  auto old = getFileInfo(p.string());
  ASSERT_TRUE(old);
  EXPECT_EQ(old->size, 5);
  EXPECT_FALSE(old->lastModified.has_value()) << "1970 reads as unknown";
  const fs::path fresh = root() / "new.txt";
  writeRaw(fresh, "1");
  auto info = getFileInfo(fresh.string());
  ASSERT_TRUE(info && info->lastModified);
  // The limit is 60 seconds in microseconds, leaving room for a slow run or coarse file times.
  EXPECT_LE(std::abs(info->lastModified->micros - localNow().micros), 60'000'000LL);
}

// Two rules apply. A name ending in a process id and ".tmp" goes at whatever age, unless the id is
// this process's. A staging file with the given prefix and suffix goes only past ten minutes, so
// 1200 s is swept and 5 s stays.
TEST(LeftoverTemps, WhatKilledWritesLeftIsSwept) {
  QTemporaryDir tmp;
  const fs::path folder = fs::path(tmp.path().toStdString());
  auto make = [&](const std::string& name, std::chrono::seconds age) {
    std::ofstream(folder / name) << "partial";
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - age);
  };
  using std::chrono::seconds;
  const std::string own = "config.yaml." + std::to_string(::getpid()) + ".tmp";
  make("shared_preferences.json.4242.tmp", seconds(1));  // killed a moment ago
  make("config.yaml.77.tmp", seconds(1));
  make(".profile-Ab12Cd.tmp", seconds(1200));
  make(".profile-Fresh1.tmp", seconds(5));  // may be another installation's, staging now
  make(own, seconds(1));                     // this process's own write
  // These are all twenty minutes old, so it is their names that save them: no process id, nothing
  // before it, an id with a letter in it, or another ending.
  for (const char* kept : {"shared_preferences.json", "x.tmp", ".4242.tmp", "a.12b.tmp", "1.yaml", "notes.tmp.txt"})
    make(kept, seconds(1200));
  // The name fits the pattern, but folders are left alone.
  fs::create_directories(folder / "sub.1.tmp");
  EXPECT_EQ(removeLeftoverTemps(folder.string(), ".profile-", ".tmp", std::chrono::minutes(10)), 3);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{".profile-Fresh1.tmp", own, "shared_preferences.json", "x.tmp", ".4242.tmp",
                                         "a.12b.tmp", "1.yaml", "notes.tmp.txt", "sub.1.tmp"}));
}
