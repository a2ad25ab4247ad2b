#include "runner/runner_window.h"

#include "platform/registry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace quorvex::runner {

QRect scaledWindowRect(QPoint origin, QSize size, double pixelRatio) {
  auto scale = [pixelRatio](int v) { return static_cast<int>(std::trunc(v * pixelRatio)); };
  return QRect(scale(origin.x()), scale(origin.y()), scale(size.width()), scale(size.height()));
}

std::optional<bool> readDarkTitleBar() {
  auto value = platform::systemRegistry().dwordValue(
      platform::RegistryHive::currentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      "AppsUseLightTheme");
  if (!value) return std::nullopt;
  return value.value() == 0;
}

RunnerWindow::RunnerWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("QuorvexVimoRunnerWindow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWidget(this);
  view_->setObjectName(QStringLiteral("QuorvexVimoEngineView"));
  // It takes the keys at the start; Tab passes it by, as it draws no ring.
  view_->setFocusPolicy(Qt::ClickFocus);
  layout->addWidget(view_);
}

bool RunnerWindow::createHidden(const QString& title, QPoint origin, QSize size) {
  setWindowTitle(title);
  QScreen* screen = QGuiApplication::screenAt(origin);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const double ratio = screen ? screen->devicePixelRatio() : 1.0;
  physicalGeometry_ = scaledWindowRect(origin, size, ratio);
  // Qt places widgets in logical pixels; it applies the same ratio again.
  setGeometry(QRect(static_cast<int>(std::lround(physicalGeometry_.x() / ratio)),
                    static_cast<int>(std::lround(physicalGeometry_.y() / ratio)),
                    static_cast<int>(std::lround(physicalGeometry_.width() / ratio)),
                    static_cast<int>(std::lround(physicalGeometry_.height() / ratio))));
  winId();  // the native window exists from here on, still hidden
  if (!windowHandle()) return false;
  applyTitleBarTheme();
  return true;
}

void RunnerWindow::applyTitleBarTheme() {
  const auto dark = readDarkTitleBar();
  if (!dark) return;  // unreadable: the system default stays
  darkTitleBar_ = dark;
  setProperty("quorvexDarkTitleBar", *dark);
}

void RunnerWindow::activateFromSecondInstance() {
  // A window the app hid (its close button, a silent start) comes back: the
  // app hears "activate" and shows it through its own controller; shown
  // here too in case nothing there listens.
  if (!isVisible() || isMinimized()) emitEvent("activate");
  if (!isVisible()) show();
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

void RunnerWindow::emitEvent(const char* name) {
  if (onWindowEvent) onWindowEvent(QString::fromLatin1(name));
}

bool RunnerWindow::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ThemeChange: applyTitleBarTheme(); break;
    case QEvent::ApplicationFontChange: view_->update(); break;
    case QEvent::WindowActivate:
      view_->setFocus();
      emitEvent("focus");
      break;
    case QEvent::WindowDeactivate: emitEvent("blur"); break;
    case QEvent::Show: emitEvent("show"); break;
    case QEvent::Hide: emitEvent("hide"); break;
    default: break;
  }
  return QWidget::event(e);
}

void RunnerWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    const Qt::WindowStates before = change->oldState();
    const Qt::WindowStates now = windowState();
    if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized)) emitEvent("minimize");
    if (!(now & Qt::WindowMinimized) && (before & Qt::WindowMinimized)) emitEvent("restore");
    if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized)) emitEvent("maximize");
    if (!(now & Qt::WindowMaximized) && (before & Qt::WindowMaximized)) emitEvent("unmaximize");
    if ((now & Qt::WindowFullScreen) && !(before & Qt::WindowFullScreen)) emitEvent("enter-full-screen");
    if (!(now & Qt::WindowFullScreen) && (before & Qt::WindowFullScreen)) emitEvent("leave-full-screen");
  }
  QWidget::changeEvent(e);
}

void RunnerWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (isVisible()) emitEvent("geometry-changed");
}

void RunnerWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (isVisible()) emitEvent("geometry-changed");
}

void RunnerWindow::closeEvent(QCloseEvent* e) {
  if (preventClose_) {
    // The app decides: it hears "close" and exits or hides on its own.
    e->ignore();
    emitEvent("close");
    return;
  }
  e->accept();
  emitEvent("close");
  if (quitWhenClosed_) QCoreApplication::exit(0);
}

}  // namespace quorvex::runner
