#include "runner/win32/engine_window.h"

namespace quorvex::runner::win {

void RegisterPlatformPlugins(Engine& engine) {
  EngineClient& client = engineClient();
  for (const std::string_view name : kPlatformPlugins) {
    PluginRegistrar* registrar = engine.registrarForPlugin(name);
    if (PluginEntry entry = client.pluginEntry(name)) entry(registrar);
  }
}

EngineWindow::EngineWindow(const EngineProject& project) : project_(project) {}

// The base's tear-down no longer reaches OnDestroyed of this class.
EngineWindow::~EngineWindow() { controller_.reset(); }

bool EngineWindow::running() const { return controller_ && controller_->engine() && controller_->view(); }

bool EngineWindow::OnCreated() {
  if (!Win32Window::OnCreated()) return false;
  const RECT frame = ClientArea();
  controller_ = engineClient().createViewController(frame.right - frame.left, frame.bottom - frame.top, project_);
  if (!running()) return false;
  RegisterPlatformPlugins(*controller_->engine());
  SetChildView(controller_->view()->nativeWindow());
  // The window stays hidden when the first frame is ready: the app shows it.
  controller_->engine()->setNextFrameCallback([] {});
  controller_->view()->forceRedraw();
  return true;
}

void EngineWindow::OnDestroyed() {
  controller_.reset();
  Win32Window::OnDestroyed();
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (running()) {
    if (message == WM_SIZE || message == WM_SHOWWINDOW) {
      controller_->engine()->processExternalWindowMessage(controller_->view()->nativeWindow(), message, wparam, lparam);
    }
    if (const auto result = controller_->handleTopLevelWindowProc(window, message, wparam, lparam)) return *result;
    // The window plugin may have destroyed the window, and the controller
    // with it, inside the hook.
    if (message == WM_FONTCHANGE && running()) controller_->engine()->reloadSystemFonts();
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}

}  // namespace quorvex::runner::win
