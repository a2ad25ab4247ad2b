// Hot keys grabbed on an X server, with presses synthesised through XTest.
// Skipped without a display; ctest also runs the program under xvfb-run.
#include "native_api/native_api.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int32_t kHotKeyEvents = 28, kSetHotKeys = 30;
// Letters: the server keeps Ctrl+Alt+F-keys for switching terminals.
constexpr std::uint32_t kQ = 0x14, kJ = 0x0D, kK = 0x0E;
constexpr xcb_keysym_t kSymQ = 0x71, kSymJ = 0x6a, kSymK = 0x6b;
constexpr std::uint32_t kAlt = 0, kControl = 2;

std::mutex mutex;
std::condition_variable changed;
std::deque<std::pair<std::int64_t, Bytes>> inbox;

int collect(std::int64_t port, const std::uint8_t* data, std::size_t len) {
  std::lock_guard lock(mutex);
  inbox.emplace_back(port, Bytes(data, data + len));
  changed.notify_all();
  return 1;
}

std::optional<Bytes> next(std::int64_t port) {
  std::unique_lock lock(mutex);
  std::optional<Bytes> found;
  changed.wait_for(lock, std::chrono::seconds(5), [&] {
    for (auto it = inbox.begin(); it != inbox.end(); ++it) {
      if (it->first == port) {
        found = std::move(it->second);
        inbox.erase(it);
        return true;
      }
    }
    return false;
  });
  return found;
}

void putU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t getU32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

struct Spec {
  std::uint32_t action, key;
  std::vector<std::uint32_t> modifiers;
};

// The failures as (action, message).
std::vector<std::pair<std::uint32_t, std::string>> setHotKeys(const std::vector<Spec>& specs) {
  Bytes args;
  putU32(args, static_cast<std::uint32_t>(specs.size()));
  for (const auto& s : specs) {
    putU32(args, s.action);
    putU32(args, s.key);
    putU32(args, static_cast<std::uint32_t>(s.modifiers.size()));
    for (auto m : s.modifiers) putU32(args, m);
  }
  native_api_dispatch_async(kSetHotKeys, 300, args.data(), args.size());
  auto reply = next(300);
  EXPECT_TRUE(reply && reply->at(0) == 0);
  std::vector<std::pair<std::uint32_t, std::string>> out;
  if (!reply) return out;
  std::size_t at = 1;
  const std::uint32_t n = getU32(*reply, at);
  at += 4;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t action = getU32(*reply, at);
    const std::uint32_t len = getU32(*reply, at + 4);
    at += 8;
    out.emplace_back(action, std::string(reply->begin() + static_cast<long>(at), reply->begin() + static_cast<long>(at + len)));
    at += len;
  }
  return out;
}

class X11 {
 public:
  X11() : conn_(xcb_connect(nullptr, nullptr)) {
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    auto cookie = xcb_get_keyboard_mapping(conn_, setup->min_keycode,
                                           static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1));
    reply_.reset(xcb_get_keyboard_mapping_reply(conn_, cookie, nullptr));
    min_ = setup->min_keycode;
  }
  ~X11() { xcb_disconnect(conn_); }

  xcb_keycode_t code(xcb_keysym_t sym) const {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply_.get());
    const int per = reply_->keysyms_per_keycode;
    const int count = xcb_get_keyboard_mapping_keysyms_length(reply_.get()) / per;
    for (int c = 0; c < count; ++c) {
      if (syms[c * per] == sym) return static_cast<xcb_keycode_t>(min_ + c);
    }
    return 0;
  }
  // Takes a key before the library does, as another program would.
  void grab(xcb_keysym_t sym, std::uint16_t mask) {
    const std::uint16_t extras[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (std::uint16_t extra : extras) {
      xcb_grab_key(conn_, 1, root_, static_cast<std::uint16_t>(mask | extra), code(sym), XCB_GRAB_MODE_ASYNC,
                   XCB_GRAB_MODE_ASYNC);
    }
    xcb_aux_sync();
  }
  void press(xcb_keysym_t sym, bool down) {
    xcb_test_fake_input(conn_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code(sym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_aux_sync();
  }
  void chord(xcb_keysym_t sym) {
    press(0xffe3, true);  // Control_L
    press(0xffe9, true);  // Alt_L
    press(sym, true);
    press(sym, false);
    press(0xffe9, false);
    press(0xffe3, false);
  }

 private:
  void xcb_aux_sync() { free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  xcb_connection_t* conn_;
  xcb_window_t root_ = 0;
  xcb_keycode_t min_ = 8;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, Free> reply_;
};

TEST(HotKeysX11, TakenKeysFailAloneAndPressesArriveInOrder) {
  if (const char* d = std::getenv("DISPLAY"); d == nullptr || *d == '\0') GTEST_SKIP() << "no X display";
  native_api_set_post(&collect);
  X11 other;
  other.grab(kSymQ, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);  // ctrl+alt+Q taken by someone else

  const auto failures = setHotKeys({{3, kQ, {kControl, kAlt}}, {5, kJ, {kControl, kAlt}}});
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].first, 3u);
  EXPECT_EQ(failures[0].second, "the key combination is already taken by another program");

  Bytes args;
  const std::string port = "777";
  putU32(args, static_cast<std::uint32_t>(port.size()));
  args.insert(args.end(), port.begin(), port.end());
  native_api_dispatch_async(kHotKeyEvents, 301, args.data(), args.size());
  ASSERT_TRUE(next(301).has_value());

  // Replacing the set: J and K are ours.
  EXPECT_EQ(setHotKeys({{5, kJ, {kControl, kAlt}}, {7, kK, {kControl, kAlt}}}).size(), 0u);
  X11 keyboard;
  keyboard.chord(kSymJ);
  keyboard.chord(kSymK);
  keyboard.chord(kSymJ);
  std::vector<std::uint32_t> actions;
  for (int i = 0; i < 3; ++i) {
    auto m = next(777);
    ASSERT_TRUE(m.has_value()) << "press " << i;
    ASSERT_EQ(m->size(), 5u);
    actions.push_back(getU32(*m, 1));
  }
  EXPECT_EQ(actions, (std::vector<std::uint32_t>{5, 7, 5}));

  // An empty set removes them all: a press reports nothing.
  EXPECT_TRUE(setHotKeys({}).empty());
  keyboard.chord(kSymJ);
  std::unique_lock lock(mutex);
  changed.wait_for(lock, std::chrono::milliseconds(300));
  for (const auto& [p, m] : inbox) EXPECT_NE(p, 777) << "an event after the keys were removed";
}

}  // namespace
