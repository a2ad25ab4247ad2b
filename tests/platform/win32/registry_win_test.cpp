// The registry through the real Win32 calls (Wine's registry).
#include "platform/registry.h"
#include "platform/secure_random.h"

#include <gtest/gtest.h>

namespace quorvex::platform {
namespace {

using Hive = RegistryHive;

// Works on the real registry below a key with a random name, so a run does not meet what another
// run left or is using at the same time.
class WinRegistry : public ::testing::Test {
 protected:
  // The deepest key goes first, since deleteKey refuses a key that still has children. Results are
  // ignored: a test makes just some of these keys, and the machine key exists in one test alone.
  void TearDown() override {
    for (const auto& k : {key_ + "\\child\\grandchild", key_ + "\\child", key_}) registry_.deleteKey(Hive::currentUser, k);
    registry_.deleteKey(Hive::localMachine, key_);
  }
  Registry& registry_ = systemRegistry();
  // The fixed text is 26 characters long (8 + 1 + 16 + 1). The test of upper and lower case cuts
  // it off with substr(26), so changing this prefix means changing that number.
  std::string key_ = "Software\\QuorvexVimoTests\\" + secureRandomHex(6);
};

TEST_F(WinRegistry, ValuesRoundTripWithTheirTypes) {
  // Zeros at the start and in the middle show that the length is stored; reading up to a zero
  // would lose bytes.
  const std::vector<std::uint8_t> bytes = {0, 1, 0xfe, 0, 0xff};
  // UTF-8 with sequences of two and three bytes, which must survive the way into the registry and
  // back. The literal is split before the "e" because that letter would count as a further hex
  // digit.
  const std::string text = "gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93";
  // No createKey comes before this: setValue makes the key when it is not there yet.
  ASSERT_TRUE(registry_.setValue(Hive::currentUser, key_, "Port", std::uint32_t{52110}));
  ASSERT_TRUE(registry_.setValue(Hive::currentUser, key_, "Text", text));
  ASSERT_TRUE(registry_.setValue(Hive::currentUser, key_, "Empty", std::string()));
  ASSERT_TRUE(registry_.setValue(Hive::currentUser, key_, "Bytes", bytes));

  EXPECT_EQ(registry_.dwordValue(Hive::currentUser, key_, "Port").value(), 52110u);
  // Names of keys and values are case-insensitive.
  EXPECT_EQ(registry_.dwordValue(Hive::currentUser, "SOFTWARE\\quorvexvimotests\\" + key_.substr(26), "PORT").value(),
            52110u);
  EXPECT_EQ(registry_.stringValue(Hive::currentUser, key_, "Text").value(), text);
  EXPECT_EQ(registry_.stringValue(Hive::currentUser, key_, "Empty").value(), "");
  EXPECT_EQ(registry_.binaryValue(Hive::currentUser, key_, "Bytes").value(), bytes);

  // Reading a value as another type is an error and not a conversion: the number 52110 does not
  // come back as text.
  EXPECT_EQ(registry_.stringValue(Hive::currentUser, key_, "Port").error().code, registry_code::unsupportedType);
  EXPECT_EQ(registry_.dwordValue(Hive::currentUser, key_, "Text").error().code, registry_code::unsupportedType);
  EXPECT_EQ(registry_.value(Hive::currentUser, key_, "Missing").error().code, registry_code::fileNotFound);
  // A missing key gives the same code as a missing value, so a caller cannot tell the two apart by
  // it.
  EXPECT_EQ(registry_.value(Hive::currentUser, key_ + "\\nokey", "Port").error().code, registry_code::fileNotFound);

  ASSERT_TRUE(registry_.deleteValue(Hive::currentUser, key_, "Port"));
  EXPECT_EQ(registry_.value(Hive::currentUser, key_, "Port").error().code, registry_code::fileNotFound);
  // Deleting what is already gone is reported, not passed over.
  EXPECT_EQ(registry_.deleteValue(Hive::currentUser, key_, "Port").error().code, registry_code::fileNotFound);
}

TEST_F(WinRegistry, KeysWithChildrenAndVolatileKeys) {
  // The last argument asks for a volatile key. The parent key_ does not exist yet and is made on
  // the way.
  ASSERT_TRUE(registry_.createKey(Hive::currentUser, key_ + "\\child", true));
  EXPECT_TRUE(registry_.keyExists(Hive::currentUser, key_ + "\\child"));
  // Below a volatile key only volatile keys may be made.
  EXPECT_EQ(registry_.createKey(Hive::currentUser, key_ + "\\child\\grandchild", false).error().code,
            registry_code::childMustBeVolatile);
  EXPECT_TRUE(registry_.createKey(Hive::currentUser, key_ + "\\child\\grandchild", true));
  // A key with children stays as it is; the grandchild has to go before the child can.
  EXPECT_EQ(registry_.deleteKey(Hive::currentUser, key_ + "\\child").error().code, registry_code::accessDenied);
  EXPECT_TRUE(registry_.deleteKey(Hive::currentUser, key_ + "\\child\\grandchild"));
  EXPECT_TRUE(registry_.deleteKey(Hive::currentUser, key_ + "\\child"));
  EXPECT_FALSE(registry_.keyExists(Hive::currentUser, key_ + "\\child"));
  EXPECT_EQ(registry_.deleteKey(Hive::currentUser, key_ + "\\child").error().code, registry_code::fileNotFound);
}

// Wine runs every program as an administrator, so the machine hive is
// writable here; on Windows only elevated processes get this far.
TEST_F(WinRegistry, MachineKeyVolatileValueAsTheHelperPublishesIt) {
  ASSERT_TRUE(registry_.createKey(Hive::localMachine, key_, true));
  ASSERT_TRUE(registry_.setValue(Hive::localMachine, key_, "Port", std::uint32_t{47891}));
  EXPECT_EQ(registry_.dwordValue(Hive::localMachine, key_, "Port").value(), 47891u);
  // The two hives are separate trees: the same path under the user's hive must not have come into
  // being.
  EXPECT_FALSE(registry_.keyExists(Hive::currentUser, key_));
}

}  // namespace
}  // namespace quorvex::platform
