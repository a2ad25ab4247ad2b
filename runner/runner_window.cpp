#include "runner/runner_window.h"

#include "platform/registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::runner {

QRect scaledWindowRect(QPoint origin, QSize size, double pixelRatio) {
  auto scale = [pixelRatio](int v) { return static_cast<int>(std::trunc(v * pixelRatio)); };
  return QRect(scale(origin.x()), scale(origin.y()), scale(size.width()), scale(size.height()));
}

Qt::Edges resizeEdgesAt(QSize window, QPoint at, int band) {
  Qt::Edges edges;
  if (at.x() < 0 || at.y() < 0 || at.x() >= window.width() || at.y() >= window.height()) return edges;
  if (at.x() < band) edges |= Qt::LeftEdge;
  else if (at.x() >= window.width() - band) edges |= Qt::RightEdge;
  if (at.y() < band) edges |= Qt::TopEdge;
  else if (at.y() >= window.height() - band) edges |= Qt::BottomEdge;
  return edges;
}

QRect resizedGeometry(QRect start, Qt::Edges edges, QPoint delta, QSize minimum) {
  QRect g = start;
  if (edges & Qt::LeftEdge) g.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - minimum.width()));
  if (edges & Qt::RightEdge) g.setRight(std::max(start.right() + delta.x(), start.left() + minimum.width() - 1));
  if (edges & Qt::TopEdge) g.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
  if (edges & Qt::BottomEdge) g.setBottom(std::max(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
  return g;
}

Qt::CursorShape resizeCursorFor(Qt::Edges edges) {
  const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
  const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
  if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
  if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
  if (left || right) return Qt::SizeHorCursor;
  if (top || bottom) return Qt::SizeVerCursor;
  return Qt::ArrowCursor;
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
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { takeActivation(); });
}

RunnerWindow::~RunnerWindow() { showResizeCursor({}); }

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
  watchNativeWindow();
  applyTitleBarTheme();
  return true;
}

void RunnerWindow::applyTitleBarTheme() {
  const auto dark = readDarkTitleBar();
  if (!dark) return;  // unreadable: the system default stays
  darkTitleBar_ = dark;
  setProperty("quorvexDarkTitleBar", *dark);
}

void RunnerWindow::setFrameless(bool frameless) {
  if (frameless == this->frameless()) return;
  changeFlag(Qt::FramelessWindowHint, frameless);
  if (!frameless) showResizeCursor({});
}

void RunnerWindow::setAlwaysOnTop(bool onTop) {
  if (onTop == windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
  changeFlag(Qt::WindowStaysOnTopHint, onTop);
}

void RunnerWindow::changeFlag(Qt::WindowType flag, bool on) {
  const bool visible = isVisible();
  const bool active = visible && isActiveWindow();
  const QPointer<QWidget> focus = focusWidget();
  setWindowFlag(flag, on);
  // New flags take a new native window, hidden: keep it there and as shown.
  if (visible) show();
  else winId();
  watchNativeWindow();
  if (!active) return;
  activateWindow();
  auto takeBack = [this, focus] {
    takeActivation();
    if (isActiveWindow() && focus && isAncestorOf(focus) && focus->isVisible() && focusWidget() != focus)
      focus->setFocus(Qt::ActiveWindowFocusReason);
  };
  takeBack();
  QTimer::singleShot(0, this, takeBack);
}

// Hiding the window takes the widgets' activation away, but the window
// system may give the focus straight back to the same window when it shows
// again (made again with new flags, or shown after a hide) and the window
// then hears of no change: the widgets would hear no key.
void RunnerWindow::takeActivation() {
  if (!isVisible() || isActiveWindow()) return;
  if (QGuiApplication::focusWindow() != windowHandle() || !windowHandle()) return;
  QApplication::setActiveWindow(this);
}

void RunnerWindow::setMaximized(bool maximized) {
  if (isVisible()) {
    if (maximized) showMaximized();
    else showNormal();
    return;
  }
  setWindowState(maximized ? (windowState() | Qt::WindowMaximized) & ~Qt::WindowMinimized
                           : windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The native window gets every pointer event before the widgets do, moves
// without a button among them: the edges are looked at there.
void RunnerWindow::watchNativeWindow() {
  if (QWindow* native = windowHandle()) native->installEventFilter(this);
}

void RunnerWindow::showResizeCursor(Qt::Edges edges) {
  if (edges == Qt::Edges()) {
    if (resizeCursor_) QGuiApplication::restoreOverrideCursor();
    resizeCursor_.reset();
    return;
  }
  const Qt::CursorShape shape = resizeCursorFor(edges);
  if (resizeCursor_ == shape) return;
  if (resizeCursor_) QGuiApplication::changeOverrideCursor(QCursor(shape));
  else QGuiApplication::setOverrideCursor(QCursor(shape));
  resizeCursor_ = shape;
}

void RunnerWindow::startMove() {
  QWindow* native = windowHandle();
  if (!native || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  // The drag starts past a threshold: the window takes back the way the
  // pointer went before it, or the point pressed would stay that far behind.
  if (pressedAt_) {
    const QPoint origin = originUnderPointer(QCursor::pos(), *pressedAt_);
    if (origin != pos()) move(origin);
  }
  // An X window manager starts its move from where it last placed the
  // window, before the step above: there the window moves itself, the press
  // point kept under the pointer, and without a window manager too.
  if (pressedAt_ && QGuiApplication::platformName() == QLatin1String("xcb")) {
    movingItself_ = true;
    return;
  }
  if (native->startSystemMove()) return;
  movingItself_ = pressedAt_.has_value();
}

bool RunnerWindow::dragTo(QPoint global) {
  if (resizing_ != Qt::Edges()) {
    // The app's minimum, else one the edges cannot cross.
    const QSize minimum = minimumSize().expandedTo(QSize(2 * resizeBand + 1, 2 * resizeBand + 1));
    const QRect g = resizedGeometry(resizeFrom_, resizing_, global - resizePressed_, minimum);
    if (g != geometry()) setGeometry(g);
    return true;
  }
  if (movingItself_ && pressedAt_) {
    move(originUnderPointer(global, *pressedAt_));
    return true;
  }
  return false;
}

void RunnerWindow::endDrag() {
  resizing_ = Qt::Edges();
  movingItself_ = false;
}

bool RunnerWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched != windowHandle()) return QWidget::eventFilter(watched, e);
  const bool resizable = frameless() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
  switch (e->type()) {
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(e);
      if (mouse->buttons() & Qt::LeftButton) {
        if (dragTo(mouse->globalPosition().toPoint())) return true;
        break;
      }
      // A release the window never heard of (taken by a popup) ends what it started.
      if (resizing_ != Qt::Edges() || movingItself_) endDrag();
      if (mouse->buttons() != Qt::NoButton) break;
      showResizeCursor(resizable ? resizeEdgesAt(size(), mouse->position().toPoint(), resizeBand) : Qt::Edges());
      break;
    }
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(e);
      if (mouse->button() != Qt::LeftButton) break;
      pressedAt_ = mouse->position().toPoint();
      endDrag();
      if (!resizable) break;
      const Qt::Edges edges = resizeEdgesAt(size(), mouse->position().toPoint(), resizeBand);
      if (edges == Qt::Edges()) break;
      // The edges resize as the pointer moves with the button held, and the
      // release ends it: a click with no motion resizes nothing. The window
      // resizes itself, so no window system's resize can outlive the button.
      resizing_ = edges;
      resizeFrom_ = geometry();
      resizePressed_ = mouse->globalPosition().toPoint();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(e);
      if (mouse->button() != Qt::LeftButton) break;
      const bool wasResizing = resizing_ != Qt::Edges();
      endDrag();
      if (wasResizing) return true;
      break;
    }
    case QEvent::MouseButtonDblClick: {
      // The second press of a double click on an edge is the edge's too.
      if (resizing_ != Qt::Edges()) return true;
      break;
    }
    case QEvent::Leave:
      if (resizing_ == Qt::Edges()) showResizeCursor({});
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, e);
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
      // Coming back (from a file dialog, hidden, or made again with new
      // flags) the control that had the keys keeps them.
      if (!focusWidget() || !focusWidget()->isVisible()) view_->setFocus();
      emitEvent("focus");
      break;
    case QEvent::WindowDeactivate: emitEvent("blur"); break;
    case QEvent::Show:
      watchNativeWindow();
      QTimer::singleShot(0, this, [this] { takeActivation(); });
      emitEvent("show");
      break;
    case QEvent::WinIdChange: watchNativeWindow(); break;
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
