// The runner's window with the engine's view inside: it creates the view
// controller once the window exists, registers the platform plugins and lets
// the engine and its plugins see every window message first.
#pragma once

#include "runner/win32/engine_client.h"
#include "runner/win32/win32_window.h"

#include <array>
#include <memory>
#include <string_view>

namespace quorvex::runner::win {

// The platform plugins' registration names, in the order they register.
// app_links receives the links a second instance hands over; window is
// window control, visibility and the running-window search.
inline constexpr std::array<std::string_view, 10> kPlatformPlugins = {
    "app_links",        "connectivity", "dynamic_color", "file_selector", "proxy",
    "screen_retriever", "tray",         "url_launcher",  "wifi_ssid",     "window",
};

void RegisterPlatformPlugins(Engine& engine);

class EngineWindow : public Win32Window {
 public:
  explicit EngineWindow(const EngineProject& project);
  ~EngineWindow() override;

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnCreated() override;
  void OnDestroyed() override;

 private:
  // Both the engine and the view exist.
  bool running() const;

  EngineProject project_;
  std::unique_ptr<EngineViewController> controller_;
};

}  // namespace quorvex::runner::win
