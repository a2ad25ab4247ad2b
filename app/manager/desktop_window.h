// The app side of the window plugin: window commands over the channel
// "window", and the plugin's window events ("onEvent" {"name"}) handed to
// the registered listeners. Centring uses the screen plugin's displays and
// the pointer's position.
#pragma once

#include "app/common/task.h"
#include "app/manager/plugin_channel.h"

#include <QRectF>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

enum class WindowEvent {
  close,
  focus,
  blur,
  show,
  hide,
  maximize,
  unmaximize,
  minimize,
  restore,
  geometryChanged,
  enterFullScreen,
  leaveFullScreen,
  shouldTerminate,
  activate,
};
// "geometry-changed", ...; none for anything else.
std::optional<WindowEvent> windowEventFromWireName(const QString& name);
QString wireName(WindowEvent event);

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void onWindowClose() {}
  virtual void onWindowFocus() {}
  virtual void onWindowBlur() {}
  virtual void onWindowShow() {}
  virtual void onWindowHide() {}
  virtual void onWindowMaximize() {}
  virtual void onWindowUnmaximize() {}
  virtual void onWindowMinimize() {}
  virtual void onWindowRestore() {}
  virtual void onWindowGeometryChanged() {}
  virtual void onWindowEnterFullScreen() {}
  virtual void onWindowLeaveFullScreen() {}
  virtual void onWindowShouldTerminate() {}
  virtual void onWindowActivate() {}
};

struct DisplayInfo {
  double width = 0, height = 0;
  std::optional<QPointF> visiblePosition;
  std::optional<QSizeF> visibleSize;
  std::optional<double> scaleFactor;
};

// The window of `size` centred on the display under the pointer (the first
// display whose full-size rectangle at its visible position holds it), else
// on the primary one.
QPointF centredWindowPosition(QSizeF size, const DisplayInfo& primary, const std::vector<DisplayInfo>& displays,
                              QPointF pointer);

class DesktopWindow {
 public:
  DesktopWindow(PluginChannel window, PluginChannel screens);
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;
  // Its coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  // Duplicates allowed; removal takes one occurrence.
  void addListener(WindowListener* listener);
  void removeListener(WindowListener* listener);
  // One event as the plugin sends it (tests and the channel).
  void dispatch(const QString& method, const QVariant& arguments);

  Task<void> show();
  Task<void> hide();
  Task<void> focus();
  Task<void> close();
  Task<void> setRoundedCorners(bool value);
  // x and y only with a position, width and height only with a size.
  Task<void> setBounds(std::optional<QPointF> position, std::optional<QSizeF> size);
  Task<void> setEffect(const std::string& effect, std::uint32_t tintArgb, bool dark);
  Task<QRectF> getBounds();
  Task<bool> isVisible();
  Task<bool> isMaximized();
  Task<bool> isMinimized();
  Task<bool> isFullScreen();
  // Whether a later start of the program is handed over to this one, and
  // so can bring the window back; false where the plugin cannot tell.
  Task<bool> isReachableBySecondStart();
  // Centres the window on the display under the pointer.
  Task<void> setAlignment();
  Task<QPointF> calcWindowPosition(QSizeF size);

  PluginChannel& channel() { return window_; }

 private:
  Task<bool> flag(const char* method);

  PluginChannel window_;
  PluginChannel screens_;
  std::vector<WindowListener*> listeners_;
  TaskScope tasks_;  // last: its coroutines and the plugin's calls stop before the members go
};

}  // namespace quorvex
