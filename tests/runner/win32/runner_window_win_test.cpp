// The runner's window in this process, with the recording engine inside:
// created hidden at the origin and size scaled by the monitor's DPI, the
// engine's view filling the client area through resizes and DPI changes,
// the window class gone with the last window object.
#include "tests/runner/win32/runner_win_test_support.h"

#include <memory>

namespace quorvex::runner::win::testing {
namespace {

class WinRunnerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    resetTestEngineRecord();
    setSetting(L"QV_TEST_ENGINE_RECORD", (scratch_.path() / L"record.json").wstring());
  }
  void TearDown() override { clearSettings(); }

  nlohmann::json record() const { return readRecord(scratch_.path() / L"record.json").value_or(nlohmann::json{}); }

  static std::unique_ptr<EngineWindow> createWindow() {
    auto window = std::make_unique<EngineWindow>(EngineProject{});
    EXPECT_TRUE(window->CreateHidden(kWindowTitle, {10, 10}, {1280, 720}));
    return window;
  }

  static bool classRegistered() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClassName, &info) != 0;
  }

  ScratchFolder scratch_;
};

TEST_F(WinRunnerWindow, CreatedHiddenAtTheScaledOriginAndSize) {
  const struct {
    const wchar_t* dpi;
    RECT frame;
  } cases[] = {
      {L"96", {10, 10, 1290, 730}},
      {L"120", {12, 12, 1612, 912}},  // 10 x 1.25 truncated
      {L"144", {15, 15, 1935, 1095}},
  };
  for (const auto& c : cases) {
    setSetting(L"QV_TEST_ENGINE_DPI", c.dpi);
    resetTestEngineRecord();
    auto window = createWindow();
    HWND handle = window->GetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(sameRect(windowRect(handle), c.frame)) << c.dpi << " dpi: " << describe(windowRect(handle));
    // Hidden, even though the first frame was drawn.
    EXPECT_FALSE(IsWindowVisible(handle));
    const auto r = record();
    EXPECT_TRUE(contains(calls(r), "frame"));

    // The view is the child that fills the client area, made at its size.
    const RECT client = window->ClientArea();
    HWND view = viewOf(handle);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(sameRect(childRect(handle, view), client)) << describe(childRect(handle, view));
    EXPECT_EQ(r["viewSize"], nlohmann::json({client.right - client.left, client.bottom - client.top}));
    EXPECT_EQ(GetFocus(), view);
  }
}

TEST_F(WinRunnerWindow, PluginsRegisterInOrderAndTheEngineSeesMessagesFirst) {
  auto window = createWindow();
  HWND handle = window->GetHandle();
  auto r = record();
  EXPECT_EQ(r["registrars"], nlohmann::json(kPluginOrder));
  EXPECT_EQ(r["registered"], nlohmann::json(kPluginOrder));
  // Created, plugins, view adopted, then the empty next-frame callback and
  // the redraw.
  const auto first = calls(r);
  const std::vector<std::string> expected = {"dpiForMonitor", "createViewController", "setNextFrameCallback",
                                             "forceRedraw", "frame"};
  EXPECT_EQ(first, expected);

  SetWindowPos(handle, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(handle, WM_FONTCHANGE, 0, 0);
  r = record();
  EXPECT_TRUE(contains(calls(r), "external WM_SIZE"));
  EXPECT_TRUE(contains(calls(r), "reloadSystemFonts"));
  // The resize reached the view through the base handling too.
  EXPECT_TRUE(sameRect(childRect(handle, viewOf(handle)), window->ClientArea()));
}

TEST_F(WinRunnerWindow, ADpiChangeTakesTheSuggestedRectangle) {
  auto window = createWindow();
  HWND handle = window->GetHandle();
  RECT suggested{100, 50, 1700, 950};
  SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_TRUE(sameRect(windowRect(handle), suggested)) << describe(windowRect(handle));
  EXPECT_TRUE(sameRect(childRect(handle, viewOf(handle)), window->ClientArea()));
  EXPECT_FALSE(IsWindowVisible(handle));
}

TEST_F(WinRunnerWindow, DestroyingPostsTheQuitMessageOnlyWhenAsked) {
  for (const bool quit : {false, true}) {
    resetTestEngineRecord();
    auto window = createWindow();
    window->SetQuitWhenClosed(quit);
    DestroyWindow(window->GetHandle());
    EXPECT_EQ(window->GetHandle(), nullptr);
    // The engine went with the window.
    EXPECT_EQ(calls(record()).back(), "released");
    MSG message{};
    const bool posted = PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    EXPECT_EQ(posted, quit);
    if (posted) {
      EXPECT_EQ(message.wParam, 0u);
    }
    // The object outlives its window; the class goes with the object.
    EXPECT_TRUE(classRegistered());
    window.reset();
    EXPECT_FALSE(classRegistered());
  }
}

TEST_F(WinRunnerWindow, AFailedCreationLeavesNoWindowClass) {
  setSetting(L"QV_TEST_ENGINE_FAIL", L"view");
  auto window = std::make_unique<EngineWindow>(EngineProject{});
  EXPECT_FALSE(window->CreateHidden(kWindowTitle, {10, 10}, {1280, 720}));
  // Without a running engine a font change goes to the base handling only.
  ASSERT_NE(window->GetHandle(), nullptr);
  SendMessageW(window->GetHandle(), WM_FONTCHANGE, 0, 0);
  EXPECT_FALSE(contains(calls(record()), "reloadSystemFonts"));
  window.reset();
  EXPECT_FALSE(classRegistered());
  EXPECT_EQ(FindWindowW(kWindowClassName, nullptr), nullptr);
  const auto c = calls(record());
  EXPECT_EQ(c.back(), "released");
  EXPECT_FALSE(contains(c, "forceRedraw"));

  // And the class comes back for the next window.
  setSetting(L"QV_TEST_ENGINE_FAIL", L"");
  auto again = createWindow();
  EXPECT_NE(again->GetHandle(), nullptr);
}

TEST_F(WinRunnerWindow, TheClassStaysWhileAnyWindowObjectLives) {
  auto first = createWindow();
  auto second = createWindow();
  first.reset();
  EXPECT_TRUE(classRegistered());
  EXPECT_NE(second->GetHandle(), nullptr);
  second.reset();
  EXPECT_FALSE(classRegistered());
}

}  // namespace
}  // namespace quorvex::runner::win::testing
