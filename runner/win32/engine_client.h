// What the Windows runner needs of the UI engine's client layer. The runner
// owns the process, the window and the message loop; the engine that draws
// the app inside the window is linked in behind this interface (the app's
// Windows build implements it; the tests link a recording stand-in).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::runner::win {

// The engine's project: where its assets, its ICU data and the app code
// are, and what the app's entry gets.
struct EngineProject {
  std::wstring assetsPath;
  std::wstring icuDataPath;
  std::wstring appCodePath;
  // Empty: the engine's default entry point.
  std::string entryPoint;
  std::vector<std::string> entryArguments;
  // The fourth numeric creation property of the engine; 0 is its default.
  int fourthOption = 0;
};

// A plugin's handle on the engine, opaque to the runner.
struct PluginRegistrar;
using PluginEntry = void (*)(PluginRegistrar* registrar);

class EngineView {
 public:
  virtual ~EngineView() = default;
  virtual HWND nativeWindow() const = 0;
  virtual void forceRedraw() = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual PluginRegistrar* registrarForPlugin(std::string_view registrationName) = 0;
  // A message of another window (the view's), for the engine's own use.
  virtual std::optional<LRESULT> processExternalWindowMessage(HWND window, UINT message, WPARAM wparam,
                                                              LPARAM lparam) = 0;
  virtual void reloadSystemFonts() = 0;
  virtual void setNextFrameCallback(std::function<void()> callback) = 0;
};

// Owns the engine and its view; releasing it shuts both down.
class EngineViewController {
 public:
  virtual ~EngineViewController() = default;
  // Either may be null when creation failed.
  virtual Engine* engine() = 0;
  virtual EngineView* view() = 0;
  // The top-level window's messages, offered to the engine and its plugins
  // first; a result ends the message's handling.
  virtual std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
};

class EngineClient {
 public:
  virtual ~EngineClient() = default;
  // Writes "Failed to create view controller." to standard error when the
  // engine or the view could not be made.
  virtual std::unique_ptr<EngineViewController> createViewController(int width, int height,
                                                                     const EngineProject& project) = 0;
  virtual UINT dpiForMonitor(HMONITOR monitor) = 0;
  // After the C streams were pointed at a new console.
  virtual void resyncOutputStreams() = 0;
  // The name of the assets folder the engine expects inside "data".
  virtual std::wstring assetsFolderName() const = 0;
  // The registration entry of a platform plugin's library; null when the
  // build has no such plugin.
  virtual PluginEntry pluginEntry(std::string_view registrationName) = 0;
};

// The engine the runner is linked with.
EngineClient& engineClient();

}  // namespace quorvex::runner::win
