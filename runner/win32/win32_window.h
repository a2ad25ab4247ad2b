// The runner's top-level window: a window class of its own that follows the
// monitor's DPI, the user's light or dark app theme and its one child window.
// Subclasses add what the window holds (EngineWindow: the engine's view).
#pragma once

#include <windows.h>

#include <string>

namespace quorvex::runner::win {

// The marks by which a second start finds the running instance's window.
inline constexpr const wchar_t* kWindowClassName = L"QUORVEX_VIMO_RUNNER_WINDOW";
inline constexpr const wchar_t* kWindowTitle = L"Quorvex_Vimo";

class Win32Window {
 public:
  // In logical pixels, scaled by the monitor's DPI at creation.
  struct Point {
    int x = 0;
    int y = 0;
  };
  struct Size {
    int width = 0;
    int height = 0;
  };

  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window without showing it; true when it and everything
  // OnCreated builds exist.
  bool CreateHidden(const std::wstring& title, const Point& origin, const Size& size);
  // Post the quit message when the window is destroyed.
  void SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }
  // The content that fills the client area.
  void SetChildView(HWND content);
  HWND GetHandle() const { return windowHandle_; }
  RECT ClientArea() const;

  // The title bar dark or light after the user's app theme; unchanged when
  // the theme cannot be read.
  static void ApplyTitleBarTheme(HWND window);

 protected:
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool OnCreated() { return true; }
  virtual void OnDestroyed() {}

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void TearDown();

  bool quitWhenClosed_ = false;
  HWND windowHandle_ = nullptr;
  HWND childContent_ = nullptr;
};

}  // namespace quorvex::runner::win
