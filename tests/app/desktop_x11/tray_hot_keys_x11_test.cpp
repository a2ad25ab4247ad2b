// The tray and global hot keys on a real X server (run under xvfb-run): a
// minimal system-tray host docks the runner's icon, XTest clicks it and its
// menu, and synthesised key presses reach the bound action. Skipped without
// an X display.
#include "app/common/task_wait.h"
#include "app/manager/app_tray.h"
#include "app/manager/hot_key_manager.h"
#include "app/manager/tray_manager.h"
#include "app/native/native_lib.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/tray_state.h"
#include "runner/platform_plugins.h"
#include "runner/runner_window.h"
#include "tests/support/pump_until.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quorvex {
namespace {

using Clock = std::chrono::steady_clock;

// With a condition that never holds, this just runs the event loop for the whole limit; the tray
// test uses it that way.
template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return testing_support::pumpUntil(std::move(condition), limit);
}

// Both checks count: DISPLAY may be set while Qt runs on another platform plugin, and then the app
// has no X windows to click. An empty DISPLAY counts as unset.
bool onX11() {
  const char* d = std::getenv("DISPLAY");
  return d && *d && QGuiApplication::platformName() == QLatin1String("xcb");
}

// A second client of the X server: the system tray's owner, which maps
// docked icons at a known place, and the synthesised mouse and keyboard.
class X11Desk {
 public:
  // A null display name makes xcb read DISPLAY, so this client reaches the same server as Qt. The
  // setup and screen data belong to the connection and are not freed here. The mapping covers min
  // to max keycode inclusive: 8 to 255 asks for 248 rows, which fits the one-byte count.
  X11Desk() : conn_(xcb_connect(nullptr, nullptr)) {
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    screen_ = xcb_setup_roots_iterator(setup).data;
    min_ = setup->min_keycode;
    auto cookie = xcb_get_keyboard_mapping(conn_, setup->min_keycode,
                                           static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1));
    keys_ = xcb_get_keyboard_mapping_reply(conn_, cookie, nullptr);
  }
  // The keyboard reply was allocated by xcb for the caller, so it is freed here, apart from the
  // connection.
  ~X11Desk() {
    std::free(keys_);
    xcb_disconnect(conn_);
  }

  // The 0 means "not only if it exists": the server creates an unknown name. A failed reply gives
  // XCB_NONE. Each call waits for a round trip.
  xcb_atom_t atom(const char* name) {
    auto r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                   nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
  }

  // Owns _NET_SYSTEM_TRAY_S0 and tells the clients so.
  void becomeTray() {
    // This 1x1 window is never mapped. It exists to own the selection and to receive the docking
    // requests.
    tray_ = xcb_generate_id(conn_);
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, tray_, screen_->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, 0, nullptr);
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    // Ownership comes before the broadcast below, because clients that hear MANAGER look up the
    // selection's owner at once.
    xcb_set_selection_owner(conn_, tray_, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = screen_->root;
    m.type = atom("MANAGER");
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = selection;
    m.data.data32[2] = tray_;
    // Sent to the root window with the structure mask, so it reaches the clients that watch the
    // root for a new tray.
    xcb_send_event(conn_, 0, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&m));
    sync();
  }

  // Maps icons that asked to dock at (x, y); answers whether one was docked.
  bool serveDocking(int x, int y) {
    bool docked = false;
    // Polling never blocks; one call empties the queue and returns false if no icon asked, so
    // callers repeat it.
    while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
      // The top bit marks events sent by another client, as docking requests are: 0xA1 & 0x7f =
      // 0x21 = 33, a client message.
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        // In the system tray protocol the second word is the request, 0 for docking, and the third
        // is the icon's window. Other requests are dropped.
        if (m->type == opcode_ && m->data.data32[1] == 0) {
          const xcb_window_t icon = m->data.data32[2];
          // The icon gets 22x22 pixels from (x, y): docked at (100, 100) it covers 100 to 121 each
          // way, so a click at (110, 110) hits it.
          const std::uint32_t place[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 22, 22};
          xcb_configure_window(conn_, icon,
                               XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                   XCB_CONFIG_WINDOW_HEIGHT,
                               place);
          xcb_map_window(conn_, icon);
          docked = true;
        }
      }
      std::free(e);
    }
    sync();
    return docked;
  }

  void click(int x, int y, std::uint8_t button) {
    // The motion must come first, as the button events take no position of their own and act
    // wherever the pointer is. Detail 0 makes the coordinates absolute.
    xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    xcb_test_fake_input(conn_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(conn_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
  }

  void chord(xcb_keysym_t sym) {
    // Modifiers go down before the key and come up after it, so both are held at the moment the
    // key is pressed.
    for (xcb_keysym_t k : {xcb_keysym_t{0xffe3}, xcb_keysym_t{0xffe9}, sym}) key(k, true);  // Control_L, Alt_L
    for (xcb_keysym_t k : {sym, xcb_keysym_t{0xffe9}, xcb_keysym_t{0xffe3}}) key(k, false);
  }

 private:
  void key(xcb_keysym_t sym, bool down) {
    // The reply is a flat table with `per` keysyms for each keycode. With per = 7, row c = 30
    // starts at index 210 and stands for keycode min_ + 30. Only the first, unshifted column is
    // compared, so callers pass the lower-case keysym. A keysym not found there sends nothing.
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keys_);
    const int per = keys_->keysyms_per_keycode;
    const int count = xcb_get_keyboard_mapping_keysyms_length(keys_) / per;
    for (int c = 0; c < count; ++c) {
      if (syms[c * per] != sym) continue;
      xcb_test_fake_input(conn_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<std::uint8_t>(min_ + c),
                          XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      break;
    }
    sync();
  }
  // The reply can only come after the server has handled all earlier requests of this connection,
  // so waiting for it both flushes them and makes them take effect.
  void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

  xcb_connection_t* conn_;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t tray_ = 0;
  xcb_atom_t opcode_ = 0;

  xcb_keycode_t min_ = 8;
  xcb_get_keyboard_mapping_reply_t* keys_ = nullptr;
};

std::unique_ptr<state::Container> makeContainer() {
  return std::make_unique<state::Container>(state::buildAppStateOverrides(state::AppState{}));
}

TEST(DesktopX11, TrayIconAndMenuClicksReachTheApp) {
  if (!onX11()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The desk owns the tray selection before the app's tray is made, so the icon finds a host from
  // the start.
  X11Desk desk;
  desk.becomeTray();
  runner::RunnerWindow window;
  runner::PlatformPlugins plugins(&window, {});
  auto container = makeContainer();
  Tray tray(PluginChannel(plugins.channel("tray")), QCoreApplication::applicationDirPath());
  AppTray menu(&tray);
  int shown = 0;
  std::vector<Mode> modes;
  TrayActions actions;
  actions.changeMode = [&](Mode m) { modes.push_back(m); };
  TrayManagerEnvironment env;
  env.showWindow = [&] { ++shown; };
  // Reads the state anew at each call, so the menu shows the container's current values.
  env.updateTray = [&] { return menu.update(actions, container->read(state::trayStateProvider)); };
  TrayManager manager(*container, tray, env);

  waitFor(env.updateTray());
  ASSERT_TRUE(tray.shown()) << "the tray host was not found";
  ASSERT_TRUE(pumpUntil([&] { return desk.serveDocking(100, 100); })) << "the icon never asked to dock";
  // Icons may ask again (Qt makes its icon window anew): keep serving.
  pumpUntil([&] {
    // Returning false keeps the pump going for its full 300 ms, with each pass answering new
    // requests.
    desk.serveDocking(100, 100);
    return false;
  }, std::chrono::milliseconds(300));

  desk.click(110, 110, 1);
  ASSERT_TRUE(pumpUntil([&] { return shown == 1; })) << "a click on the icon did not show the window";

  // Button 3 is the right one and opens the menu; button 1 above is the plain click.
  desk.click(110, 110, 3);
  QMenu* popup = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
  QAction* global = nullptr;
  for (QAction* a : popup->actions())
    if (a->text().startsWith("Global")) global = a;
  ASSERT_NE(global, nullptr);
  // An action has an empty rectangle until the menu is laid out, and its centre would then be a
  // wrong place to click.
  ASSERT_TRUE(pumpUntil([&] { return popup->isVisible() && !popup->actionGeometry(global).isEmpty(); }));
  // XTest takes root window coordinates, while the action's rectangle is relative to the menu.
  const QPoint at = popup->mapToGlobal(popup->actionGeometry(global).center());
  desk.click(at.x(), at.y(), 1);
  ASSERT_TRUE(pumpUntil([&] { return !modes.empty(); })) << "the menu entry did not reach the app";
  EXPECT_EQ(modes, std::vector<Mode>{Mode::global});
}

TEST(DesktopX11, SynthesisedKeyPressesRunTheBoundAction) {
  if (!onX11()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The library is initialised once per process; another test may have done it already.
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
  auto container = makeContainer();
  HotKeyAction binding;
  binding.action = HotAction::mode;
  binding.key = 0x7000D;  // J
  binding.modifiers.insert(KeyboardModifier::control);
  binding.modifiers.insert(KeyboardModifier::alt);
  container->notifier(state::hotKeyActionsProvider).setValue({binding});
  std::vector<HotAction> ran;
  HotKeyManagerEnvironment env = HotKeyManagerEnvironment::defaults();
  // Only the action's end is replaced; the other defaults stay, so the key press takes the app's
  // own route.
  env.runAction = [&](HotAction a) { ran.push_back(a); };
  HotKeyManager manager(*container, env);
  // Waits until the manager has handled the binding. A refused one would show up in the failures
  // here, rather than as a ten second timeout below.
  waitFor(manager.idle());
  ASSERT_TRUE(container->read(state::hotKeyFailuresProvider)->empty());

  X11Desk keyboard;
  // The same key as in the binding, named here by its X keysym, which for j is its ASCII code
  // 0x6a.
  keyboard.chord(0x6a);  // j
  ASSERT_TRUE(pumpUntil([&] { return !ran.empty(); })) << "the press did not reach the app";
  EXPECT_EQ(ran, std::vector<HotAction>{HotAction::mode});
}

}  // namespace
}  // namespace quorvex
