// The hot-key recorder against a real X server (run under xvfb-run): XTest
// presses Ctrl+Alt+K by keycode; the recorder captures it by its physical
// key, saving it stores the binding, and once the dialog has closed the same
// presses reach the action as a global hot key. While the dialog is open
// the global hot keys are unregistered. Skipped without an X display.
#include "app/common/task_wait.h"
#include "app/manager/hot_key_manager.h"
#include "app/native/native_lib.h"
#include "app/pages/tools/tools_pages.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/support/screen_host.h"
#include "tests/support/pump_until.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>

namespace quorvex::pages {
namespace {

using Clock = std::chrono::steady_clock;

template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return testing_support::pumpUntil(std::move(condition), limit);
}

void pumpFor(std::chrono::milliseconds d) {
  pumpUntil([] { return false; }, d);
}

bool onX11() {
  const char* d = std::getenv("DISPLAY");
  return d && *d && QGuiApplication::platformName() == QLatin1String("xcb");
}

// Keys by X11 keycode (evdev + 8): Left Ctrl 37, Left Alt 64, K 45.
constexpr std::uint8_t kCtrl = 37, kAlt = 64, kK = 45, kEsc = 9;

class XKeyboard {
 public:
  XKeyboard() : conn_(xcb_connect(nullptr, nullptr)) {}
  ~XKeyboard() { xcb_disconnect(conn_); }
  void key(std::uint8_t code, bool down) {
    xcb_test_fake_input(conn_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(conn_);
  }
  void chord() {
    for (std::uint8_t k : {kCtrl, kAlt, kK}) key(k, true);
    for (std::uint8_t k : {kK, kAlt, kCtrl}) key(k, false);
  }
  // Gives the keyboard focus to `window` (there is no window manager).
  void focus(xcb_window_t window) {
    xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(conn_);
  }

 private:
  xcb_connection_t* conn_;
};

// The recorder for `action` on a shown window with the keyboard focus, as a
// user opens it; null, the failure added, where a step never came.
struct RecorderWindow {
  HotKeyRecorder* open(state::Container& cells, HotAction action) {
    window.open();
    if (!pumpUntil([&] {
          return window.home() && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
        })) {
      ADD_FAILURE() << "the window did not show";
      return nullptr;
    }
    // The focus request travels on another connection than the window's
    // own mapping, and an earlier test's window may still hold the focus:
    // ask again until this window has it.
    QWindow* handle = window->windowHandle();
    if (!pumpUntil([&] {
          if (QGuiApplication::focusWindow() == handle) return true;
          keyboard.focus(static_cast<xcb_window_t>(window->winId()));
          window->activateWindow();
          return false;
        })) {
      ADD_FAILURE() << "the window did not get the focus";
      return nullptr;
    }
    HotKeyAction hot;
    hot.action = action;
    detach(showHotKeyRecorder(window.home(), views::AppServices{cells}, hot));
    if (!pumpUntil([&] { return cells.read(state::hotKeyRecordingProvider); })) {
      ADD_FAILURE() << "the recorder did not start recording";
      return nullptr;
    }
    HotKeyRecorder* recorder = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>())
      if (auto* r = dynamic_cast<HotKeyRecorder*>(w)) recorder = r;
    return recorder;
  }

  testing_support::ScreenHost window;
  XKeyboard keyboard;
};

TEST(RecorderX11, RecordsCtrlAltKWhichThenRunsAsAGlobalHotKey) {
  if (!onX11()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
  state::Container cells(state::buildAppStateOverrides(state::AppState{}));
  std::vector<HotAction> ran;
  HotKeyManagerEnvironment env = HotKeyManagerEnvironment::defaults();
  env.runAction = [&](HotAction a) { ran.push_back(a); };
  HotKeyManager manager(cells, env);
  waitFor(manager.idle());

  RecorderWindow screen;
  HotKeyRecorder* recorder = screen.open(cells, HotAction::view);
  ASSERT_TRUE(recorder);
  XKeyboard& keyboard = screen.keyboard;
  waitFor(manager.idle());

  keyboard.key(kCtrl, true);
  keyboard.key(kAlt, true);
  keyboard.key(kK, true);
  ASSERT_TRUE(pumpUntil([&] { return recorder->capture().key().has_value(); })) << "no key reached the recorder";
  keyboard.key(kK, false);
  keyboard.key(kAlt, false);
  keyboard.key(kCtrl, false);
  pumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(ran.empty()) << "a global hot key ran while recording";
  ASSERT_TRUE(recorder->saveEnabled());
  EXPECT_EQ(recorder->capture().key(), std::optional<std::uint32_t>(0x0007000E));
  recorder->handleSave();

  ASSERT_TRUE(pumpUntil([&] { return !cells.read(state::hotKeyRecordingProvider); }));
  pumpFor(std::chrono::milliseconds(200));
  waitFor(manager.idle());
  ASSERT_EQ(cells.read(state::hotKeyActionsProvider).size(), 1u);
  ASSERT_TRUE(cells.read(state::hotKeyFailuresProvider)->empty());

  keyboard.chord();
  ASSERT_TRUE(pumpUntil([&] { return !ran.empty(); })) << "the saved combination did not reach its action";
  EXPECT_EQ(ran, std::vector<HotAction>{HotAction::view});
}

// Ctrl+Esc from the X server: recorded as Ctrl and Esc, both caps shown
// (with the fonts of a real display the two caps' width had a fraction
// that the rounded box lost, and Esc wrapped below the box).
TEST(RecorderX11, RecordsCtrlEscWithBothCaps) {
  if (!onX11()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  state::Container cells(state::buildAppStateOverrides(state::AppState{}));
  RecorderWindow screen;
  HotKeyRecorder* recorder = screen.open(cells, HotAction::start);
  ASSERT_TRUE(recorder);
  XKeyboard& keyboard = screen.keyboard;
  auto caps = [&] {
    for (QWidget* w : recorder->findChildren<QWidget*>())
      if (auto* k = dynamic_cast<KeyCaps*>(w)) return k->texts();
    return std::vector<QString>{};
  };
  // Ctrl held first, as a hand does. On a loaded machine Xvfb now and then
  // drops the first key the test's fresh connection fakes (Esc alone would
  // then close the dialog): a Ctrl not seen is pressed once more.
  // Under heavier load it was dropped twice in a row: each try gives the
  // window the focus again and presses once more, a few times.
  auto ctrlSeen = [&] { return !recorder->capture().modifiers().empty(); };
  bool seen = false;
  for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
    if (attempt > 0) {
      keyboard.key(kCtrl, false);
      keyboard.focus(static_cast<xcb_window_t>(recorder->window()->winId()));
      pumpFor(std::chrono::milliseconds(100));
    }
    keyboard.key(kCtrl, true);
    seen = pumpUntil(ctrlSeen, std::chrono::seconds(3));
  }
  ASSERT_TRUE(seen) << "Ctrl did not reach the recorder";
  keyboard.key(kEsc, true);
  ASSERT_TRUE(pumpUntil([&] { return recorder->capture().key().has_value(); })) << "Esc did not reach the recorder";
  keyboard.key(kEsc, false);
  keyboard.key(kCtrl, false);
  pumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(recorder->capture().key(), std::optional<std::uint32_t>(0x00070029));
  EXPECT_EQ(caps(), (std::vector<QString>{QStringLiteral("Ctrl"), QStringLiteral("Esc")}));
  EXPECT_TRUE(recorder->saveEnabled());
  // Both caps on the one line the area gives them, none placed below it.
  for (QWidget* w : recorder->findChildren<QWidget*>()) {
    auto* k = dynamic_cast<KeyCaps*>(w);
    if (!k) continue;
    for (QWidget* c : k->findChildren<QWidget*>()) {
      EXPECT_TRUE(k->rect().contains(c->geometry())) << c->y();
    }
  }
}

}  // namespace
}  // namespace quorvex::pages
