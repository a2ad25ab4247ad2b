/*
 * The table pairs USB HID usages with the X11 keysym, Windows virtual key and name that hidKey
 * must give, with the usage written both bare and with page 0x0007 in its upper 16 bits, and then
 * lists values that must yield nothing.
 */
#include "platform/hid_keys.h"

#include <gtest/gtest.h>

using quorvex::platform::hidKey;

TEST(HidKeys, UsagesMapToKeysymsInBothForms) {
  struct Case {
    std::uint32_t usage, keysym, vk;
    const char* name;
  } cases[] = {
      {0x04, 'a', 'A', "A"},       {0x0007001D, 'z', 'Z', "Z"},   {0x27, '0', '0', "0"},
      {0x3A, 0xffbe, 0x70, "F1"},  {0x00070045, 0xffc9, 0x7B, "F12"}, {0x2C, ' ', 0x20, "Space"},
      {0x52, 0xff52, 0x26, "ArrowUp"}, {0x62, 0xffb0, 0x60, "Numpad0"}, {0x73, 0xffd5, 0x87, "F24"},
  };
  for (const auto& c : cases) {
    const auto k = hidKey(c.usage);
    ASSERT_TRUE(k.has_value()) << c.usage;
    EXPECT_EQ(k->x11Keysym, c.keysym) << c.name;
    EXPECT_EQ(k->windowsVk, c.vk) << c.name;
    EXPECT_EQ(k->name, c.name);
  }
  // Not keys, or another usage page.
  for (std::uint32_t bad : {0u, 0x03u, 0x32u, 0xE0u, 0x00080004u, 0x10000004u}) EXPECT_FALSE(hidKey(bad)) << bad;
}
