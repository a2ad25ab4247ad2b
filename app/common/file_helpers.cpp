/*
 * Blocking POSIX, std::filesystem and Qt file calls, mostly wrapped in runInWorker() so that a
 * caller awaits them while a worker does the work. Atomic text writes pass through a queue per
 * target, then a temporary file, a sync and a rename; the plain writes truncate the file in place.
 * Most failures surface as FileSystemException through the two fail() helpers. The two sweeps find
 * leftover temporaries by the name that atomicTempPathFor() builds, so the three must change
 * together.
 */
#include "app/common/file_helpers.h"

#include "app/common/timing.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex {

namespace fs = std::filesystem;

// The base is initialised before the members, so the message still reads `path` intact before
// path_ takes it by move.
FileSystemException::FileSystemException(const std::string& message, std::string path, int osError)
    : std::runtime_error(message + ", path = '" + path + "' (OS Error: " + std::strerror(osError) +
                         ", errno = " + std::to_string(osError) + ")"),
      path_(std::move(path)),
      osError_(osError) {}

namespace {

[[noreturn]] void fail(const std::string& message, const std::string& path, int err) {
  throw FileSystemException(message, path, err);
}

// Only the first path of the error is kept: for a failed copy that is the source, even when the
// target caused it.
[[noreturn]] void fail(const std::string& message, const fs::filesystem_error& e) {
  throw FileSystemException(message, e.path1().string(), e.code().value());
}

// mkdir -p with the given mode for the folders it creates.
void makeFolders(const fs::path& folder, mode_t mode) {
  if (folder.empty()) return;
  struct stat st {};
  // stat() follows links, so a link to a folder counts as an existing folder. A file in the way is
  // reported as ENOTDIR.
  if (::stat(folder.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) fail("Creation failed", folder.string(), ENOTDIR);
    return;
  }
  // Parents come first: with only /a present, /a/b/c makes /a/b and then /a/b/c. The root is its
  // own parent, so the comparison ends the recursion there.
  if (folder.has_parent_path() && folder.parent_path() != folder) makeFolders(folder.parent_path(), mode);
  // EEXIST is accepted because another thread or process may create the folder between the stat()
  // and this call.
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) fail("Creation failed", folder.string(), errno);
}

void writeAll(int fd, const std::string& text, const std::string& path) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // write() may take fewer bytes than asked, so the pointer and the count advance by what it
    // took: 10 bytes with 4 taken leaves 6 for the next round. A call interrupted by a signal is
    // simply repeated.
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Cannot write to file", path, errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Exclusive create, so the write never follows a planted link or shares a
// file with another writer. A leftover of an earlier process that had our
// pid is removed first.
void writeTempFile(const std::string& temp, const std::string& text) {
  int fd = -1;
  // At most two attempts: an existing file is unlinked on the first, and finding one again on the
  // second is a failure. ENOENT from the unlink is fine, since the name is free either way.
  for (int tries = 0; tries < 2 && fd < 0; ++tries) {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST && tries == 0) {
      if (::unlink(temp.c_str()) != 0 && errno != ENOENT) fail("Cannot open file", temp, errno);
      continue;
    }
    if (fd < 0) fail("Cannot open file", temp, errno);
  }
  try {
    writeAll(fd, text, temp);
    // The content must reach the disk before the rename, or a crash could leave the target's name
    // on an empty or partial file.
    if (::fsync(fd) != 0) fail("Cannot flush file", temp, errno);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // Some file systems report a write error only on close, so this result counts too. It stays
  // outside the try block so the descriptor is not closed twice.
  if (::close(fd) != 0) fail("Cannot close file", temp, errno);
}

// Makes the rename itself durable, as the new name lives in the folder's data. Best effort:
// failures are ignored. An empty path means the current folder.
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is done; a file system that cannot sync folders keeps it anyway.
  (void)::fsync(fd);
  ::close(fd);
}

// Gives different spellings of a path one key: /d/x/../a.json and /d/a.json both become /d/a.json.
// This is purely textual, so links are not resolved and two links to one file get separate keys.
std::string absoluteKey(const std::string& path) {
  std::error_code ec;
  auto abs = fs::absolute(path, ec);
  return (ec ? fs::path(path) : abs).lexically_normal().string();
}

// Must run inside the target's queue, because the temporary name is the same for every write of
// that target by this process. The parameters are taken by value so that they live in the
// coroutine across its suspensions.
Task<void> writeAtomicallyNow(std::string target, std::string text) {
  const std::string temp = atomicTempPathFor(target);
  std::exception_ptr failure;
  try {
    // Tasks are named before co_await: g++ 12 destroys temporaries of a
    // co_await expression twice.
    auto written = runInWorker([target, temp, text = std::move(text)] {
      makeFolders(fs::path(target).parent_path(), 0700);
      writeTempFile(temp, text);
    });
    co_await written;
    for (int attempt = 1;; ++attempt) {
      // The rename reports its error as a value instead of throwing, so the loop can pause and try
      // again. With 10 attempts there are at most nine pauses, and the tenth failure throws.
      auto renamed = runInWorker([temp, target] {
        if (::rename(temp.c_str(), target.c_str()) != 0) return errno;
        syncFolder(fs::path(target).parent_path());
        return 0;
      });
      const int err = co_await renamed;
      if (err == 0) break;
      if (attempt >= kAtomicRenameAttempts) fail("Cannot rename file to '" + target + "'", temp, err);
      // The target may be held open by another program for a moment.
      co_await delay(kAtomicRenamePause);
    }
  } catch (...) {
    // co_await is not allowed inside a catch handler, so the failure is stored here and the
    // clean-up runs after the block.
    failure = std::current_exception();
  }
  if (failure) {
    try {
      auto removed = runInWorker([temp] { ::unlink(temp.c_str()); });
      co_await removed;
    } catch (...) {
      // The write's own failure is the one that matters.
    }
    std::rethrow_exception(failure);
  }
}

// One queue per target: two writes of a target would share the temp name.
std::map<std::string, std::shared_ptr<SerialTaskScheduler>>& writeQueues() {
  static std::map<std::string, std::shared_ptr<SerialTaskScheduler>> queues;
  return queues;
}

}  // namespace

std::string atomicTempPathFor(const std::string& target) {
  // For example, /d/a.json in process 412 gives /d/a.json.412.tmp. Staying in the target's folder
  // keeps both on one file system, which rename() needs.
  return target + "." + std::to_string(::getpid()) + ".tmp";
}

int removeStaleAtomicTemps(const std::string& target, std::chrono::seconds minAge) {
  const fs::path t(target);
  const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
  const std::string prefix = t.filename().string() + ".";
  const auto cutoff = fs::file_time_type::clock::now() - minAge;
  int removed = 0;
  std::error_code ec;
  // A folder that cannot be opened, or an error while stepping, ends the loop without throwing;
  // the count so far is returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The 4 is the length of ".tmp", and at least one character must remain for the pid. For
    // target a.json the prefix has 7 characters: a.json.412.tmp (14) passes and yields "412",
    // while a.json.tmp (10) is skipped.
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    const std::string pid = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code entryError;
    // On an error last_write_time() returns the earliest time, which would look old enough, so
    // entryError has to be tested after it.
    if (!it->is_regular_file(entryError) || it->last_write_time(entryError) > cutoff || entryError) continue;
    if (fs::remove(it->path(), entryError)) ++removed;
  }
  return removed;
}

// A name that matches the staged pattern is judged by age alone; other names are judged by the pid
// pattern, with no age limit.
int removeLeftoverTemps(const std::string& folder, std::string_view stagedPrefix, std::string_view stagedSuffix,
                        std::chrono::seconds stagedMinAge) {
  const std::string own = "." + std::to_string(::getpid()) + ".tmp";
  const auto cutoff = fs::file_time_type::clock::now() - stagedMinAge;
  const auto endsWith = [](const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  };
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || entryError) continue;
    const std::string name = it->path().filename().string();
    bool leftover = false;
    // The strict size test requires something between prefix and suffix and stops the two from
    // overlapping in a short name. An empty prefix turns the staged rule off.
    if (!stagedPrefix.empty() && name.size() > stagedPrefix.size() + stagedSuffix.size() &&
        name.compare(0, stagedPrefix.size(), stagedPrefix) == 0 && endsWith(name, stagedSuffix)) {
      leftover = it->last_write_time(entryError) <= cutoff && !entryError;
    } else if (endsWith(name, ".tmp") && !endsWith(name, own)) {
      // "<name>.<pid>.tmp" with a name before it.
      const std::string stem = name.substr(0, name.size() - 4);
      const auto dot = stem.rfind('.');
      // a.json.412.tmp has the stem a.json.412, whose last dot is followed only by digits, so it
      // goes. The stems ".412" (no name) and "a." (no pid) do not match.
      leftover = dot != std::string::npos && dot > 0 && dot + 1 < stem.size() &&
                 stem.find_first_not_of("0123456789", dot + 1) == std::string::npos;
    }
    if (leftover && fs::remove(it->path(), entryError)) ++removed;
  }
  return removed;
}

// The queue map has no lock, so calls and the completion callbacks must not run concurrently.
Task<void> writeAsStringAtomically(std::string path, std::string text) {
  const std::string key = absoluteKey(path);
  auto& queues = writeQueues();
  auto& queue = queues[key];
  if (!queue) queue = std::make_shared<SerialTaskScheduler>();
  // This copy keeps the scheduler alive after its map entry is erased; the callback below holds
  // another.
  auto held = queue;
  auto task = held->run([path = std::move(path), text = std::move(text)] { return writeAtomicallyNow(path, text); });
  task.then([key, held](const Task<void>&) {
    auto& qs = writeQueues();
    // The entry goes only when it is still this scheduler and no write is pending. Erasing a busy
    // one would let the next call start a second queue, and both would use the same temporary
    // file.
    auto it = qs.find(key);
    if (it != qs.end() && it->second == held && !held->busy()) qs.erase(it);
  });
  return task;
}

namespace {

void writeFileCreatingFolders(const std::string& path, const std::string& bytes) {
  try {
    const fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
  } catch (const fs::filesystem_error& e) {
    fail("Creation failed", e);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) fail("Cannot open file", path, errno);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a full disk may show only now; the stream is checked
  // after it.
  out.close();
  if (!out) fail("Cannot write to file", path, errno);
}

}  // namespace

void makeOwnerOnlyFile(const std::string& path) {
  try {
    const fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
  } catch (const fs::filesystem_error& e) {
    fail("Creation failed", e);
  }
  // There is no O_TRUNC, so existing content stays. The mode given here applies only to a new
  // file, hence the fchmod() for one already there.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) fail("Cannot open file", path, errno);
  const bool changed = ::fchmod(fd, 0600) == 0;
  // Saved before close(), which may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (!changed) fail("Cannot change the permissions of", path, err);
}

Task<std::string> safeWriteAsString(std::string path, std::string text) {
  return runInWorker([path = std::move(path), text = std::move(text)] {
    writeFileCreatingFolders(path, text);
    return path;
  });
}

Task<std::string> safeWriteAsBytes(std::string path, std::string bytes) {
  // std::string carries any bytes, zeros included, and the stream is binary, so text and bytes
  // share one path.
  return safeWriteAsString(std::move(path), std::move(bytes));
}

Task<QByteArray> readBytes(QString path) {
  return runInWorker([path = std::move(path)]() -> QByteArray {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
    return f.readAll();
  });
}

Task<void> safeCopy(std::string source, std::string target) {
  return runInWorker([source = std::move(source), target = std::move(target)] {
    try {
      if (!fs::exists(source)) {
        // A failure here is already a FileSystemException, which the handler below does not catch,
        // so it passes through unchanged.
        writeFileCreatingFolders(source, {});
        return;
      }
      const fs::path t(target);
      if (t.has_parent_path()) fs::create_directories(t.parent_path());
      fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    } catch (const fs::filesystem_error& e) {
      fail("Cannot copy file", e);
    }
  });
}

Task<void> safeDelete(std::string path, bool recursive) {
  return runInWorker([path = std::move(path), recursive] {
    try {
      // symlink_status() looks at the link itself, so a link whose target is gone still counts as
      // existing and is removed.
      const auto st = fs::symlink_status(path);
      if (!fs::exists(st)) return;
      if (recursive && fs::is_directory(st)) {
        fs::remove_all(path);
      } else {
        // Without `recursive`, a folder that still has content makes this throw, and the caller
        // gets "Deletion failed".
        fs::remove(path);
      }
    } catch (const fs::filesystem_error& e) {
      fail("Deletion failed", e);
    }
  });
}

Task<void> safeDeletePath(std::string path) {
  return runInWorker([path = std::move(path)] {
    try {
      const auto st = fs::symlink_status(path);
      if (!fs::exists(st)) return;
      // A link to a folder is removed itself, never what it points at.
      if (fs::is_directory(st)) {
        fs::remove_all(path);
      } else {
        fs::remove(path);
      }
    } catch (const fs::filesystem_error& e) {
      fail("Deletion failed", e);
    }
  });
}

Task<bool> isAgeEncrypted(std::string path) {
  return runInWorker([path = std::move(path)] {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("Cannot open file", path, errno);
    std::string head(kAgeArmorHeader.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.bad()) fail("Cannot read file", path, errno);
    // A file shorter than the header is no error: a 10-byte file gives a count of 10 against 34,
    // so the answer is false.
    return static_cast<std::size_t>(in.gcount()) == head.size() && head == kAgeArmorHeader;
  });
}

// Runs on the calling thread and throws FileSystemException when a folder cannot be made; existing
// folders keep their mode.
void createFoldersSync(const std::string& path, unsigned mode) { makeFolders(fs::path(path), static_cast<mode_t>(mode)); }

}  // namespace quorvex
