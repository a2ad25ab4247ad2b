#include "native_api/hot_keys.h"

#include "platform/hid_keys.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace quorvex::native_api {

namespace {

// Lock and NumLock (Mod2) must not stop a hot key, so every key is grabbed
// with and without them.
constexpr std::uint16_t kIgnoredMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr std::uint16_t kRelevantMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

struct Grab {
  xcb_keycode_t keycode;
  std::uint16_t mask;
  bool operator<(const Grab& o) const { return std::pair(keycode, mask) < std::pair(o.keycode, o.mask); }
};

class HotKeys {
 public:
  static HotKeys& instance() {
    // Never torn down: the listener thread uses it until the process ends.
    static HotKeys* keys = new HotKeys;
    return *keys;
  }

  std::vector<HotKeyFailure> set(const std::vector<HotKeySpec>& specs) {
    std::lock_guard lock(mutex_);
    std::vector<HotKeyFailure> failures;
    const std::string unavailable = connect();
    if (!unavailable.empty()) {
      for (const auto& s : specs) failures.push_back({s.action, unavailable});
      return failures;
    }
    for (const auto& [grab, action] : grabs_) {
      for (std::uint16_t extra : kIgnoredMasks) {
        xcb_ungrab_key(conn_, grab.keycode, root_, static_cast<std::uint16_t>(grab.mask | extra));
      }
    }
    grabs_.clear();
    xcb_flush(conn_);
    for (const auto& s : specs) {
      std::string why = grab(s);
      if (!why.empty()) failures.push_back({s.action, std::move(why)});
    }
    xcb_flush(conn_);
    return failures;
  }

  void addSink(std::function<void(std::uint32_t)> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
  }

 private:
  // Empty once connected; otherwise why there is no display.
  std::string connect() {
    if (conn_ != nullptr) {
      if (xcb_connection_has_error(conn_) == 0) return {};
      return "the connection to the X11 display was lost; global hot keys are unavailable";
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      return "global hot keys need an X11 display, and DISPLAY is not set";
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
      xcb_disconnect(c);
      return std::string("cannot connect to the X11 display ") + display + " for global hot keys";
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) {
      xcb_disconnect(c);
      return std::string("the X11 display ") + display + " has no screen for global hot keys";
    }
    conn_ = c;
    root_ = it.data->root;
    minKeycode_ = setup->min_keycode;
    maxKeycode_ = setup->max_keycode;
    std::thread([this] { listen(); }).detach();
    return {};
  }

  std::optional<xcb_keycode_t> keycodeOf(std::uint32_t keysym) {
    const int count = maxKeycode_ - minKeycode_ + 1;
    xcb_get_keyboard_mapping_cookie_t cookie = xcb_get_keyboard_mapping(conn_, minKeycode_, static_cast<std::uint8_t>(count));
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_mapping_reply(conn_, cookie, nullptr), &std::free);
    if (!reply) return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perCode = reply->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
      for (int col = 0; col < perCode && col < 2; ++col) {
        if (syms[code * perCode + col] == keysym) return static_cast<xcb_keycode_t>(minKeycode_ + code);
      }
    }
    return std::nullopt;
  }

  std::string grab(const HotKeySpec& s) {
    const auto key = platform::hidKey(s.key);
    if (!key) return "unknown key code " + std::to_string(s.key);
    std::uint16_t mask = 0;
    for (HotKeyModifier m : s.modifiers) {
      switch (m) {
        case HotKeyModifier::alt: mask |= XCB_MOD_MASK_1; break;
        case HotKeyModifier::control: mask |= XCB_MOD_MASK_CONTROL; break;
        case HotKeyModifier::meta: mask |= XCB_MOD_MASK_4; break;
        case HotKeyModifier::shift: mask |= XCB_MOD_MASK_SHIFT; break;
        case HotKeyModifier::capsLock: return "CapsLock cannot be a modifier of a global hot key";
        case HotKeyModifier::fn: return "Fn cannot be a modifier of a global hot key";
      }
    }
    const auto code = keycodeOf(key->x11Keysym);
    if (!code) return "the key " + std::string(key->name) + " is not on this keyboard";
    if (grabs_.count(Grab{*code, mask}) != 0) return "the key combination is already used by another hot key";
    std::vector<std::uint16_t> taken;
    for (std::uint16_t extra : kIgnoredMasks) {
      const auto m = static_cast<std::uint16_t>(mask | extra);
      xcb_void_cookie_t cookie = xcb_grab_key_checked(conn_, 1, root_, m, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(conn_, cookie), &std::free);
      if (error) {
        for (std::uint16_t t : taken) xcb_ungrab_key(conn_, *code, root_, t);
        if (error->error_code == XCB_ACCESS) return "the key combination is already taken by another program";
        return "the X server refused the key combination (error " + std::to_string(error->error_code) + ")";
      }
      taken.push_back(m);
    }
    grabs_[Grab{*code, mask}] = s.action;
    return {};
  }

  void listen() {
    for (;;) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(conn_), &std::free);
      if (!event) return;  // the connection is gone
      if ((event->response_type & 0x7f) != XCB_KEY_PRESS) continue;
      const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
      std::vector<std::function<void(std::uint32_t)>> sinks;
      std::uint32_t action = 0;
      {
        std::lock_guard lock(mutex_);
        auto it = grabs_.find(Grab{press->detail, static_cast<std::uint16_t>(press->state & kRelevantMask)});
        if (it == grabs_.end()) continue;
        action = it->second;
        sinks = sinks_;
      }
      for (auto& sink : sinks) sink(action);
    }
  }

  std::mutex mutex_;
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_keycode_t minKeycode_ = 8, maxKeycode_ = 255;
  std::map<Grab, std::uint32_t> grabs_;
  std::vector<std::function<void(std::uint32_t)>> sinks_;
};

}  // namespace

std::vector<HotKeyFailure> setHotKeys(const std::vector<HotKeySpec>& specs) { return HotKeys::instance().set(specs); }

void addHotKeySink(std::function<void(std::uint32_t)> sink) { HotKeys::instance().addSink(std::move(sink)); }

}  // namespace quorvex::native_api
