/*
 * Checks a registry kept as files: typed values, Windows error codes, volatile keys, write rights
 * and concurrent writers. The fixture gives each Registry a temporary root and two callbacks, one
 * for the boot id and one for the privilege state, so a test can act out a restart or a loss of
 * rights without either happening. Several Registry objects may work on the same root, and what
 * they share is the files. Most checks write through one call and read back through another, often
 * in different letter case.
 */
#include "platform/registry.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <thread>

using namespace quorvex::platform;
using quorvex::platform::testing::TempDir;

namespace {

constexpr auto HKCU = RegistryHive::currentUser;
constexpr auto HKLM = RegistryHive::localMachine;
constexpr const char* runtimeKey = "SYSTEM\\CurrentControlSet\\Services\\QuorvexVimoHelperService\\Runtime";

// Holds the store's root and the two facts the registry asks its surroundings for. The defaults
// are a first boot with administrator rights, so tests change only what they are about.
class RegistryTest : public ::testing::Test {
 protected:
  // Both callbacks capture the fixture and read its current values when called. A change to bootId
  // or privileged therefore reaches registries that already exist, but none of them may outlive
  // the fixture.
  Registry make() {
    return Registry({dir.path(), [this] { return *bootId; }, [this] { return *privileged; }});
  }
  TempDir dir;
  std::shared_ptr<std::string> bootId = std::make_shared<std::string>("boot-1");
  std::shared_ptr<bool> privileged = std::make_shared<bool>(true);
};

TEST_F(RegistryTest, ValuesOfEachTypeRoundTripAndNamesIgnoreCase) {
  Registry reg = make();
  const std::vector<std::uint8_t> approval{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(reg.setValue(HKCU, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Quorvex_Vimo",
                           std::string("C:\\Apps\\Quorvex Vimo\\Quorvex_Vimo.exe")));
  ASSERT_TRUE(reg.setValue(HKCU, "Software\\Test", "Bytes", approval));
  // Above the signed 32-bit maximum, so a detour through int would show up as a negative or
  // clipped number.
  ASSERT_TRUE(reg.setValue(HKCU, "Software\\Test", "Number", std::uint32_t{0xfffffffe}));
  // An empty name is a legal value name: it addresses the key's default value, as on Windows.
  ASSERT_TRUE(reg.setValue(HKCU, "Software\\Test", "", std::string("default value")));
  ASSERT_TRUE(reg.setValue(HKCU, "Software\\Test", "Text", std::string("line 1\nline 2 \xe4\xb8\xad")));

  // Key path and value name both differ in case from what was written, yet the stored text must
  // come back with its own case intact.
  EXPECT_EQ(reg.stringValue(HKCU, "software\\microsoft\\WINDOWS\\currentversion\\run", "QUORVEX_vimo").value(),
            "C:\\Apps\\Quorvex Vimo\\Quorvex_Vimo.exe");
  EXPECT_EQ(reg.binaryValue(HKCU, "SOFTWARE\\TEST", "bytes").value(), approval);
  EXPECT_EQ(reg.dwordValue(HKCU, "Software\\Test", "number").value(), 0xfffffffeu);
  EXPECT_EQ(reg.stringValue(HKCU, "Software\\Test", "").value(), "default value");
  EXPECT_EQ(reg.stringValue(HKCU, "Software\\Test", "text").value(), "line 1\nline 2 \xe4\xb8\xad");

  // Same name in other letters replaces, it does not add.
  ASSERT_TRUE(reg.setValue(HKCU, "software\\test", "NUMBER", std::uint32_t{7}));
  EXPECT_EQ(reg.dwordValue(HKCU, "Software\\Test", "Number").value(), 7u);
  // No temporary file is left behind by the atomic writes.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".key."), std::string::npos) << e.path();
}

TEST_F(RegistryTest, ErrorsCarryWindowsCodes) {
  Registry reg = make();
  ASSERT_TRUE(reg.setValue(HKCU, "Software\\Test", "Text", std::string("x")));
  // A missing key and a missing value give the same code, so callers can't tell them apart by it.
  EXPECT_EQ(reg.stringValue(HKCU, "Software\\Missing", "Text").error().code, registry_code::fileNotFound);
  EXPECT_EQ(reg.stringValue(HKCU, "Software\\Test", "Other").error().code, registry_code::fileNotFound);
  // The value exists but holds text; reading it as a number is a type error, not a missing value.
  EXPECT_EQ(reg.dwordValue(HKCU, "Software\\Test", "Text").error().code, registry_code::unsupportedType);
  // The doubled separator leaves an empty segment in the path, which is rejected as a bad
  // parameter.
  EXPECT_EQ(reg.setValue(HKCU, "Software\\\\Test", "x", std::uint32_t{1}).error().code, registry_code::invalidParameter);
  // Software was never created by name; it came into being as the parent of Software\Test. A key
  // with a subkey can't be deleted, so Test has to go first.
  EXPECT_EQ(reg.deleteKey(HKCU, "Software").error().code, registry_code::accessDenied);  // has a subkey
  EXPECT_EQ(reg.deleteValue(HKCU, "Software\\Test", "Other").error().code, registry_code::fileNotFound);
  ASSERT_TRUE(reg.deleteValue(HKCU, "Software\\Test", "TEXT"));
  EXPECT_FALSE(reg.value(HKCU, "Software\\Test", "Text"));
  ASSERT_TRUE(reg.deleteKey(HKCU, "Software\\Test"));
  EXPECT_FALSE(reg.keyExists(HKCU, "Software\\Test"));
  // Deleting a key leaves its parent in place, even when that parent holds nothing more.
  EXPECT_TRUE(reg.keyExists(HKCU, "Software"));
  EXPECT_EQ(reg.deleteKey(HKCU, "Software\\Test").error().code, registry_code::fileNotFound);
  // Segments that look like paths stay inside the store.
  ASSERT_TRUE(reg.setValue(HKCU, "..\\..\\etc", "x", std::uint32_t{1}));
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "etc" / ".key"));
  // Dots are ordinary characters in a key name, so this odd path also reads back, and without
  // regard to case.
  EXPECT_EQ(reg.dwordValue(HKCU, "..\\..\\ETC", "x").value(), 1u);
}

TEST_F(RegistryTest, VolatileKeyIsGoneAfterTheBootIdChanges) {
  Registry reg = make();
  // The service key is stable (made at install), its Runtime subkey volatile.
  ASSERT_TRUE(reg.setValue(HKLM, "SYSTEM\\CurrentControlSet\\Services\\QuorvexVimoHelperService", "Start", std::uint32_t{2}));
  // The last argument makes the key volatile: it is bound to the boot id that is current at this
  // moment.
  ASSERT_TRUE(reg.createKey(HKLM, runtimeKey, true));
  ASSERT_TRUE(reg.setValue(HKLM, runtimeKey, "Port", std::uint32_t{52110}));
  EXPECT_EQ(reg.dwordValue(HKLM, runtimeKey, "port").value(), 52110u);
  // A stable child of a volatile key is refused, as on Windows.
  EXPECT_EQ(reg.createKey(HKLM, std::string(runtimeKey) + "\\Child", false).error().code,
            registry_code::childMustBeVolatile);

  *bootId = "boot-2";
  // The same Registry object must see the change, so the boot id has to be compared on access and
  // not just at construction.
  EXPECT_FALSE(reg.keyExists(HKLM, runtimeKey));
  EXPECT_EQ(reg.dwordValue(HKLM, runtimeKey, "Port").error().code, registry_code::fileNotFound);
  // The stable parent key and its values survive the restart.
  EXPECT_EQ(reg.dwordValue(HKLM, "SYSTEM\\CurrentControlSet\\Services\\QuorvexVimoHelperService", "Start").value(), 2u);
  // Re-creating after the restart starts empty.
  ASSERT_TRUE(reg.createKey(HKLM, runtimeKey, true));
  // The old Port value must not come back under the new key, or a reader would take a port from
  // before the restart for a current one.
  EXPECT_EQ(reg.dwordValue(HKLM, runtimeKey, "Port").error().code, registry_code::fileNotFound);
}

TEST_F(RegistryTest, MachineKeysAreWritableByAdministratorsOnly) {
  Registry reg = make();
  // Written while rights are still granted, so the refusals below act on a key and value that
  // exist and can't be explained by something missing.
  ASSERT_TRUE(reg.setValue(HKLM, "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy", "VerifiedAndReputablePolicyState",
                           std::uint32_t{1}));
  *privileged = false;
  EXPECT_EQ(reg.createKey(HKLM, runtimeKey, true).error().code, registry_code::accessDenied);
  EXPECT_EQ(reg.setValue(HKLM, runtimeKey, "Port", std::uint32_t{1}).error().code, registry_code::accessDenied);
  EXPECT_EQ(reg.deleteKey(HKLM, "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy").error().code,
            registry_code::accessDenied);
  EXPECT_EQ(reg.deleteValue(HKLM, "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy", "VerifiedAndReputablePolicyState")
                .error()
                .code,
            registry_code::accessDenied);
  // The refused createKey and setValue must not leave a half-made key behind.
  EXPECT_FALSE(reg.keyExists(HKLM, runtimeKey));
  // Reading stays open to everyone, and the user's own hive stays writable.
  EXPECT_EQ(reg.dwordValue(HKLM, "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy", "VerifiedAndReputablePolicyState")
                .value(),
            1u);
  EXPECT_TRUE(reg.setValue(HKCU, "Software\\Test", "x", std::uint32_t{1}));
}

// For machine keys the file's permissions count as well as its content: if others could write the
// file, its values are not handed out.
TEST_F(RegistryTest, MachineDataOthersCouldHaveWrittenIsNotTrusted) {
  Registry reg = make();
  ASSERT_TRUE(reg.createKey(HKLM, runtimeKey, true));
  ASSERT_TRUE(reg.setValue(HKLM, runtimeKey, "Port", std::uint32_t{47891}));
  // On disk each key is a folder with a lower-case name and its values sit in a file called .key.
  // This path has to follow that layout if it changes.
  const auto keyFile = dir.path() / "registry" / "machine" / "system" / "currentcontrolset" / "services" /
                       "quorvexvimohelperservice" / "runtime" / ".key";
  ASSERT_TRUE(std::filesystem::exists(keyFile));
  ::chmod(keyFile.c_str(), 0666);
  // After the chmod to 0666 a read reports accessDenied, not fileNotFound, while keyExists simply
  // answers false.
  EXPECT_EQ(reg.dwordValue(HKLM, runtimeKey, "Port").error().code, registry_code::accessDenied);
  EXPECT_FALSE(reg.keyExists(HKLM, runtimeKey));
}

// Both threads change the same key, so an update that read the old content and wrote it back
// without a lock would drop values of the other thread.
TEST_F(RegistryTest, ConcurrentWritersLoseNoValue) {
  constexpr int perThread = 40;
  auto writer = [this](const std::string& prefix) {
    // Each thread has its own Registry, so a mutex inside the object would not be enough; the
    // exclusion must work between instances.
    Registry reg = make();
    for (int i = 0; i < perThread; ++i) ASSERT_TRUE(reg.setValue(HKCU, "Software\\Shared", prefix + std::to_string(i), std::uint32_t(i)));
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  Registry reg = make();
  // All 80 values, 40 per thread, must be present with their own numbers.
  for (int i = 0; i < perThread; ++i) {
    EXPECT_EQ(reg.dwordValue(HKCU, "Software\\Shared", "a" + std::to_string(i)).value(), std::uint32_t(i));
    EXPECT_EQ(reg.dwordValue(HKCU, "Software\\Shared", "b" + std::to_string(i)).value(), std::uint32_t(i));
  }
}

TEST(SystemRegistry, LivesUnderTheSystemRootFromTheEnvironment) {
  TempDir dir;
  ::setenv("QUORVEX_SYSTEM_ROOT", dir.path().c_str(), 1);
  // The root is taken from the environment variable, so it must be set before the first call here.
  EXPECT_EQ(systemRoot(), dir.path());
  ASSERT_TRUE(systemRegistry().setValue(RegistryHive::currentUser, "Software\\Probe", "v", std::uint32_t{3}));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "registry" / "users"));
  // A default-built Registry opens the same store as systemRegistry(), so it finds the value
  // written through the other one.
  EXPECT_EQ(Registry().dwordValue(RegistryHive::currentUser, "software\\probe", "V").value(), 3u);
  ::unsetenv("QUORVEX_SYSTEM_ROOT");
}

}  // namespace
