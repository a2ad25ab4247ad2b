/*
 * Sends the caption's commands and questions to the window over its channel and holds the pinned,
 * maximised and full screen flags. Questions pass through ask() and orders through command(), and
 * the public coroutines wrap both so that an ordinary failure ends in the log. The flags change
 * through set(), either from the window's answers or from its events, and set() does nothing once
 * the controller is disposed.
 */
#include "app/shell/window_caption.h"

#include "app/common/common_print.h"

#include <exception>
#include <string>

namespace quorvex {

namespace {

const QString kIsAlwaysOnTop = QStringLiteral("isAlwaysOnTop");
const QString kIsMaximized = QStringLiteral("isMaximized");
const QString kIsFullScreen = QStringLiteral("isFullScreen");
const QString kSetAlwaysOnTop = QStringLiteral("setAlwaysOnTop");
const QString kSetFullScreen = QStringLiteral("setFullScreen");
const QString kUnmaximize = QStringLiteral("unmaximize");
const QString kMaximize = QStringLiteral("maximize");
const QString kMinimize = QStringLiteral("minimize");
const QString kStartDragging = QStringLiteral("startDragging");
const QString kCaptionValue = QStringLiteral("value");
// Words for the log line only; the names above go over the channel as spelt.
const QString kWhatSync = QStringLiteral("synchronising");
const QString kWhatPin = QStringLiteral("pin");
const QString kWhatMaximise = QStringLiteral("maximise");
const QString kWhatMinimise = QStringLiteral("minimise");
const QString kWhatDrag = QStringLiteral("drag");

void logCaptionFailure(const QString& what, const std::exception& e) {
  logWarning("window caption: " + what.toStdString() + " failed: " + e.what());
}

}  // namespace

WindowCaptionController::WindowCaptionController(DesktopWindow& window) : window_(window) {
  window_.addListener(this);
  detach(synchronize());
}

WindowCaptionController::~WindowCaptionController() { dispose(); }

void WindowCaptionController::dispose() {
  if (disposed_) return;
  // Set first, so that a late answer or event no longer changes the state. A second call returns
  // above, which lets an owner dispose early and the destructor run afterwards.
  disposed_ = true;
  window_.removeListener(this);
  tasks_.cancel();
}

Task<bool> WindowCaptionController::ask(QString method) {
  auto call = window_.channel().invokeValue(std::move(method));
  // An answer that is empty or cannot be read as a bool counts as false.
  co_return (co_await call).toBool();
}

Task<void> WindowCaptionController::command(QString method, QVariant arguments) {
  auto call = window_.channel().invoke(std::move(method), std::move(arguments));
  co_await call;
}

Task<void> WindowCaptionController::synchronize() {
  try {
    auto pinned = ask(kIsAlwaysOnTop);
    auto maximized = ask(kIsMaximized);
    auto fullScreen = ask(kIsFullScreen);
    // The state is set once, after the third answer: if one question fails, the earlier flags all
    // stay, not a mix of old and new.
    const bool p = co_await pinned;
    const bool m = co_await maximized;
    const bool f = co_await fullScreen;
    set({p, m, f});
  } catch (const TaskCancelled&) {
    // Cancelling is no failure, so it passes on unlogged; this handler has to stand before the
    // general one.
    throw;
  } catch (const std::exception& e) {
    logCaptionFailure(kWhatSync, e);
  }
}

Task<void> WindowCaptionController::togglePin() {
  try {
    // Asks the window instead of trusting the shown flag: if the window is pinned while the
    // caption still says unpinned, this sends false.
    const bool pinned = co_await ask(kIsAlwaysOnTop);
    // Built outside the co_await: GCC 12 cannot keep an initializer list's
    // array in a coroutine frame.
    QVariantMap arguments;
    arguments.insert(kCaptionValue, !pinned);
    co_await command(kSetAlwaysOnTop, arguments);
    // Show what the window did: it may refuse.
    const bool now = co_await ask(kIsAlwaysOnTop);
    set(state().copyWith(now));
  } catch (const TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    logCaptionFailure(kWhatPin, e);
  }
}

Task<void> WindowCaptionController::toggleMaximized() {
  try {
    // Full screen goes first: a window both full screen and maximised only leaves full screen
    // here, and the next call unmaximises it. No flag is set in this method; the window's events
    // do that.
    if (co_await ask(kIsFullScreen)) {
      QVariantMap arguments;
      arguments.insert(kCaptionValue, false);
      co_await command(kSetFullScreen, arguments);
    } else if (co_await ask(kIsMaximized)) {
      co_await command(kUnmaximize);
    } else {
      co_await command(kMaximize);
    }
  } catch (const TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    logCaptionFailure(kWhatMaximise, e);
  }
}

Task<void> WindowCaptionController::minimize() {
  try {
    co_await command(kMinimize);
  } catch (const TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    logCaptionFailure(kWhatMinimise, e);
  }
}

Task<void> WindowCaptionController::startDragging() {
  try {
    co_await command(kStartDragging);
  } catch (const TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    logCaptionFailure(kWhatDrag, e);
  }
}

}  // namespace quorvex
