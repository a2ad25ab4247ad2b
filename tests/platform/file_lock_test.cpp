#include "platform/file_lock.h"
#include "platform/process.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvex::platform;
using quorvex::platform::testing::TempDir;

namespace {

// A second process that holds the lock until told to let go.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls in the child of a threaded process.
      ::close(release[1]);
      ::close(ready[0]);
      const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
      const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(release[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    locked_ = c == 'y';
  }
  ~LockHolder() {
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

TEST(FileLock, HeldByAnotherProcessIsToldApartFromOtherFailures) {
  TempDir dir;
  const auto path = dir.path() / "Quorvex.lock";
  {
    LockHolder holder(path);
    ASSERT_TRUE(holder.locked());
    FileLock second = FileLock::acquire(path);
    EXPECT_EQ(second.status(), FileLockStatus::heldByOther);
    EXPECT_FALSE(second.isHeld());
    EXPECT_NE(second.error().code, 0u);
  }
  // The holder is gone: its stale file is reused.
  FileLock lock = FileLock::acquire(path);
  EXPECT_EQ(lock.status(), FileLockStatus::acquired);

  FileLock broken = FileLock::acquire(dir.path() / "missing" / "Quorvex.lock");
  EXPECT_EQ(broken.status(), FileLockStatus::failed);
  EXPECT_EQ(broken.error().code, static_cast<std::uint32_t>(ENOENT));
}

TEST(FileLock, IsNotInheritedByStartedChildren) {
  TempDir dir;
  const auto path = dir.path() / "Quorvex.lock";
  auto child = [&] {
    FileLock lock = FileLock::acquire(path);
    EXPECT_TRUE(lock.isHeld());
    return startProcess({"/bin/sleep", {"30"}, std::nullopt});
  }();
  ASSERT_TRUE(child) << child.error().text();
  // Our lock is released; a child holding an inherited descriptor would keep
  // it for its whole 30 s. The kernel drops close-on-exec descriptors a moment
  // after it lets the spawning parent go on, hence the short retry.
  FileLock again = FileLock::acquire(path);
  for (int i = 0; i < 200 && again.status() == FileLockStatus::heldByOther; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    again = FileLock::acquire(path);
  }
  EXPECT_EQ(again.status(), FileLockStatus::acquired);
  child->kill();
  child->wait();
}

TEST(FileLock, MovedLockStaysHeldUntilItsLastOwnerGoes) {
  TempDir dir;
  const auto path = dir.path() / "Quorvex.lock";
  FileLock outer;
  {
    FileLock inner = FileLock::acquire(path);
    outer = std::move(inner);
  }
  EXPECT_TRUE(outer.isHeld());
  LockHolder probe(dir.path() / "other.lock");  // unrelated file: no interference
  EXPECT_TRUE(probe.locked());
}

}  // namespace
