#include "runner/win32/win32_window.h"

#include "platform/desktop_theme.h"
#include "runner/win32/engine_client.h"

#include <dwmapi.h>

namespace quorvex::runner::win {
namespace {

// Main-thread only, like everything of the window.
int liveWindows = 0;

// Registered at most once, unregistered when the last window object goes.
class WindowClassRegistrar {
 public:
  static WindowClassRegistrar& instance() {
    static WindowClassRegistrar* registrar = new WindowClassRegistrar();
    return *registrar;
  }

  void ensureRegistered(WNDPROC procedure) {
    if (registered_) return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(101));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassW(&windowClass);
    registered_ = true;
  }

  void unregister() {
    // Fails while a window of the class still exists (inside its own
    // WM_DESTROY); the caller's later attempt then succeeds.
    if (UnregisterClassW(kWindowClassName, nullptr)) registered_ = false;
  }

 private:
  bool registered_ = false;
};

// Windows 10 1607 and later scale the non-client area of a per-monitor
// window only when asked; older systems lack the call.
void enableNonClientDpiScaling(HWND window) {
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (user32 == nullptr) return;
  using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
  auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
      reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable != nullptr) enable(window);
  FreeLibrary(user32);
}

int scaled(int logical, double scale) { return static_cast<int>(logical * scale); }

// The attribute that darkens the title bar (DWMWA_USE_IMMERSIVE_DARK_MODE).
constexpr DWORD kImmersiveDarkMode = 20;

}  // namespace

Win32Window::Win32Window() { ++liveWindows; }

Win32Window::~Win32Window() {
  --liveWindows;
  TearDown();
}

bool Win32Window::CreateHidden(const std::wstring& title, const Point& origin, const Size& size) {
  TearDown();
  WindowClassRegistrar::instance().ensureRegistered(WindowProc);

  const POINT target{origin.x, origin.y};
  HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
  const double scale = engineClient().dpiForMonitor(monitor) / 96.0;

  // No WS_VISIBLE: the runner never shows the window.
  HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, scaled(origin.x, scale),
                                scaled(origin.y, scale), scaled(size.width, scale), scaled(size.height, scale), nullptr,
                                nullptr, GetModuleHandleW(nullptr), this);
  if (window == nullptr) return false;
  ApplyTitleBarTheme(window);
  return OnCreated();
}

void Win32Window::SetChildView(HWND content) {
  childContent_ = content;
  SetParent(content, windowHandle_);
  const RECT frame = ClientArea();
  MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
  SetFocus(content);
}

RECT Win32Window::ClientArea() const {
  RECT frame{};
  GetClientRect(windowHandle_, &frame);
  return frame;
}

void Win32Window::ApplyTitleBarTheme(HWND window) {
  const auto scheme = platform::systemColorScheme();
  if (!scheme) return;
  const BOOL dark = *scheme == platform::ColorSchemePreference::dark ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* that = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
    enableNonClientDpiScaling(window);
    that->windowHandle_ = window;
  } else if (auto* that = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return that->HandleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      windowHandle_ = nullptr;
      TearDown();
      if (quitWhenClosed_) PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (childContent_ != nullptr) {
        const RECT frame = ClientArea();
        MoveWindow(childContent_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
      }
      return 0;
    case WM_ACTIVATE:
      if (childContent_ != nullptr) SetFocus(childContent_);
      return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED: ApplyTitleBarTheme(window); return 0;
  }
  // The window's own handle even after WM_DESTROY cleared the stored one:
  // WM_NCDESTROY still frees what the system keeps for the window.
  return DefWindowProcW(window, message, wparam, lparam);
}

void Win32Window::TearDown() {
  OnDestroyed();
  if (windowHandle_ != nullptr) {
    HWND window = windowHandle_;
    windowHandle_ = nullptr;
    DestroyWindow(window);
  }
  if (liveWindows == 0) WindowClassRegistrar::instance().unregister();
}

}  // namespace quorvex::runner::win
