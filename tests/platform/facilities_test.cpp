/*
 * Runs the elevation, known-folder, random-number and secret-sealing code against real files and,
 * where a process is started, real programs. The tests steer that code through state shared by the
 * whole process: a privilege override, environment variables and the permission bits of files on
 * disk. That state has to be set before the call that reads it, so the order of steps inside a
 * test matters. File results land in a TempDir, which lets a test check both the returned value
 * and what was left on disk.
 */
#include "platform/elevation.h"
#include "platform/known_folders.h"
#include "platform/privilege.h"
#include "platform/secret_protection.h"
#include "platform/secure_random.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quorvex::platform;
using namespace std::chrono_literals;
using quorvex::platform::testing::TempDir;

namespace {

TEST(Elevation, WithoutRightsAnswersNotElevatedAndStartsNothing) {
  TempDir dir;
  const auto marker = dir.path() / "ran";
  setPrivilegedOverride(false);
  auto r = startElevated("/bin/touch", {marker.string()}, false);
  // Back to nullopt before the checks, so the forced answer does not carry over into later tests.
  setPrivilegedOverride(std::nullopt);
  EXPECT_EQ(r.status, ElevatedStartStatus::notElevated);
  // Follows the ShellExecute convention: a code above 32 means started, so a refusal must give 32
  // or less.
  EXPECT_LE(r.shellCode, 32);
  EXPECT_NE(r.error.message.find("not elevated"), std::string::npos);
  // A wrongly started touch would run in another process, so its marker could appear a little
  // late; wait before checking that it is absent.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Elevation, WithRightsStartsDirectly) {
  TempDir dir;
  const auto marker = dir.path() / "ran";
  setPrivilegedOverride(true);
  auto started = startElevated("/bin/touch", {marker.string()}, false);
  // Rights are granted here but the file does not exist, so the answer must be failed, not
  // notElevated.
  auto missing = startElevated(dir.path() / "QuorvexVimoHelperService.exe", {"install"}, false);
  setPrivilegedOverride(std::nullopt);
  EXPECT_EQ(started.status, ElevatedStartStatus::started);
  EXPECT_GT(started.shellCode, 32);
  EXPECT_EQ(missing.status, ElevatedStartStatus::failed);
  EXPECT_LE(missing.shellCode, 32);
  // The marker is made by a separate process; poll for at most 400 x 5 ms, about 2 s of sleep, and
  // stop as soon as it shows up.
  for (int i = 0; i < 400 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(KnownFolders, FollowTheEnvironmentAndKeepTheRuntimeFolderPrivate) {
  TempDir dir;
  ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
  ::setenv("HOME", dir.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  EXPECT_EQ(knownFolderPath(KnownFolder::roamingAppData), dir.path() / "data");
  EXPECT_EQ(knownFolderPath(KnownFolder::localAppData), dir.path() / "cache");
  EXPECT_EQ(knownFolderPath(KnownFolder::downloads), std::nullopt);  // no such folder yet
  std::filesystem::create_directories(dir.path() / "config");
  std::filesystem::create_directories(dir.path() / "Fetched");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // lookup. $HOME in it must expand to the temporary folder.
  std::ofstream(dir.path() / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
  EXPECT_EQ(knownFolderPath(KnownFolder::downloads), dir.path() / "Fetched");

  auto runtime = privateRuntimeDirectory();
  ASSERT_TRUE(runtime) << runtime.error().text();
  EXPECT_EQ(*runtime, dir.path() / "quorvex");
  struct stat st {};
  ASSERT_EQ(::stat(runtime->c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: full access for the owner, none
  // for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Giving a folder to another uid needs root, so the ownership check runs only then.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(runtime->c_str(), 65534, 65534), 0);
    EXPECT_FALSE(privateRuntimeDirectory());  // someone else's folder is refused
  }
  auto exe = executablePath();
  ASSERT_TRUE(exe);
  // Tied to the name of the test binary; renaming that target breaks this line.
  EXPECT_EQ(exe->filename(), "test_platform");
}

TEST(SecureRandom, HexIdsAndUnbiasedIndexes) {
  std::set<std::string> seen;
  // 16 random bytes print as 32 hex digits. With 128 bits per id a repeat among 50 is practically
  // impossible, so the set must end with 50 entries.
  for (int i = 0; i < 50; ++i) {
    const auto id = secureRandomHex(16);
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
  std::vector<int> counts(62);
  for (int i = 0; i < 6200; ++i) {
    const auto v = secureRandomBelow(62);
    ASSERT_LT(v, 62u);
    ++counts[v];
  }
  // 6200 draws over 62 values give a mean of 100 and a standard deviation near 10, so a floor of
  // 30 lies about seven deviations down and chance alone will hardly trip it.
  for (int c : counts) EXPECT_GT(c, 30);  // ~100 each; none starved
  // The bound is exclusive: 1 leaves only 0, and 0 leaves no valid result, so it throws.
  EXPECT_EQ(secureRandomBelow(1), 0u);
  EXPECT_THROW(secureRandomBelow(0), std::invalid_argument);
}

TEST(SecretProtection, RoundTripsAndRefusesDamageOrAnotherKey) {
  TempDir dir;
  const SecretProtector protector({dir.path() / "keys" / "secret.key"});
  const std::string secret = "webdav-password-\xe4\xb8\xad";
  const std::vector<std::uint8_t> plain(secret.begin(), secret.end());
  auto sealed = protector.protect(plain);
  ASSERT_TRUE(sealed) << sealed.error().text();
  // search returns the end iterator when nothing matches, so the plain bytes appear nowhere in the
  // sealed data.
  EXPECT_EQ(std::search(sealed->begin(), sealed->end(), plain.begin(), plain.end()), sealed->end());
  EXPECT_EQ(protector.unprotect(*sealed).value(), plain);
  EXPECT_NE(*protector.protect(plain), *sealed);  // fresh nonce each time
  // Empty input is valid: it must open to an empty value, not to an error.
  EXPECT_TRUE(protector.unprotect(*protector.protect({})).value().empty());

  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "keys" / "secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  auto flipped = *sealed;
  // One changed bit must make opening fail rather than return altered bytes; so must a cut to the
  // first 10 bytes.
  flipped[flipped.size() / 2] ^= 1;
  EXPECT_FALSE(protector.unprotect(flipped));
  EXPECT_FALSE(protector.unprotect(std::vector<std::uint8_t>(sealed->begin(), sealed->begin() + 10)));
  const SecretProtector other({dir.path() / "other.key"});
  // Sealing once first shows that the second protector works with its own key file, so the refusal
  // below comes from the different key.
  ASSERT_TRUE(other.protect(plain));
  EXPECT_FALSE(other.unprotect(*sealed));

  // A key file others can read is refused rather than used.
  ::chmod((dir.path() / "keys" / "secret.key").c_str(), 0644);
  auto refused = protector.unprotect(*sealed);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("owner only"), std::string::npos);
}

TEST(SecretProtection, DefaultKeyLivesUnderTheSystemRootNotTheDataFolder) {
  TempDir dir;
  ::setenv("QUORVEX_SYSTEM_ROOT", dir.path().c_str(), 1);
  const std::vector<std::uint8_t> plain{1, 2, 3};
  auto sealed = secretProtector().protect(plain);
  ASSERT_TRUE(sealed);
  // The folder carries the effective uid: uid 1000 gives users/S-1-22-1-1000/secret.key.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "users" / ("S-1-22-1-" + std::to_string(::geteuid())) / "secret.key"));
  EXPECT_EQ(secretProtector().unprotect(*sealed).value(), plain);
  ::unsetenv("QUORVEX_SYSTEM_ROOT");
}

}  // namespace
