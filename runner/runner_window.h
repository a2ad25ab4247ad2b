// The runner's one top-level window: created hidden (the app shows it through
// the window plugin), placed at the logical origin and size scaled by the
// screen's pixel ratio, its title bar following the user's app theme, and a
// content view filling it for the app's UI.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvex::runner {

inline constexpr const char* windowTitle = "Quorvex_Vimo";
inline constexpr QPoint windowOrigin{10, 10};
inline constexpr QSize windowSize{1280, 720};

// Physical pixels: each logical number times the ratio, truncated toward zero.
QRect scaledWindowRect(QPoint origin, QSize size, double pixelRatio);

// The window edges a point of a frameless window resizes: those within
// `band` pixels of the point, none inside or outside the window.
Qt::Edges resizeEdgesAt(QSize window, QPoint at, int band);
Qt::CursorShape resizeCursorFor(Qt::Edges edges);
// How far in from its edges a frameless window is resized.
inline constexpr int resizeBand = 6;
// The window's geometry after its `edges` were dragged by `delta` from
// `start`: the opposite edges stay, and it keeps at least `minimum`.
QRect resizedGeometry(QRect start, Qt::Edges edges, QPoint delta, QSize minimum);
// Where a window goes so that the point pressed in it (`pressed`, in the
// window) stands under the pointer at `pointer` (on the screen).
inline QPoint originUnderPointer(QPoint pointer, QPoint pressed) { return pointer - pressed; }

// Reads "AppsUseLightTheme"; nullopt when it cannot be read. true = dark.
std::optional<bool> readDarkTitleBar();

class RunnerWindow : public QWidget {
  Q_OBJECT
 public:
  explicit RunnerWindow(QWidget* parent = nullptr);
  ~RunnerWindow() override;

  // Places and creates the native window without showing it.
  bool createHidden(const QString& title, QPoint origin, QSize size);
  void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }
  void setPreventClose(bool prevent) { preventClose_ = prevent; }
  bool preventClose() const { return preventClose_; }

  QWidget* view() const { return view_; }
  // The geometry in physical pixels chosen at creation.
  QRect physicalGeometry() const { return physicalGeometry_; }
  // The applied title-bar theme: nullopt while the theme value is unreadable.
  std::optional<bool> darkTitleBar() const { return darkTitleBar_; }
  void applyTitleBarTheme();

  // Without the system's title bar and border the app draws its own header;
  // the window system moves the window, and its edges resize it once the
  // pointer moves with the button held.
  void setFrameless(bool frameless);
  // A drag of the app's header, past its threshold: the window first takes
  // back the way the pointer went meanwhile, so that the point pressed stays
  // under the pointer, then moves with it (by the window system, else itself).
  void startMove();
  // Kept on top of other windows or not.
  void setAlwaysOnTop(bool onTop);
  bool frameless() const { return windowFlags().testFlag(Qt::FramelessWindowHint); }

  // Maximise or restore; a hidden window only takes the state, so that it
  // shows that way when the app shows it.
  void setMaximized(bool maximized);

  // A second start asked for this window: bring it forward, showing it when
  // it is hidden.
  void activateFromSecondInstance();

  // Window events for the window plugin ("close", "focus", "show", ...).
  std::function<void(const QString& name)> onWindowEvent;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // New flags hide the window and make its native window again: it is shown
  // again when it was, and keeps the keys and the focused control it had.
  void changeFlag(Qt::WindowType flag, bool on);
  void takeActivation();
  void emitEvent(const char* name);
  void watchNativeWindow();
  void showResizeCursor(Qt::Edges edges);
  // The pointer moved with the button held: a pressed edge resizes, a
  // move without the window system follows.
  bool dragTo(QPoint global);
  void endDrag();

  QWidget* view_ = nullptr;
  QRect physicalGeometry_;
  std::optional<bool> darkTitleBar_;
  bool quitWhenClosed_ = false;
  bool preventClose_ = false;
  std::optional<Qt::CursorShape> resizeCursor_;
  // The last left press in the window, in the window.
  std::optional<QPoint> pressedAt_;
  // A press on the edges: they resize while the button stays down, from
  // the geometry and the pointer's place at the press.
  Qt::Edges resizing_;
  QRect resizeFrom_;
  QPoint resizePressed_;
  // A move the window makes itself (no window system to make it).
  bool movingItself_ = false;
};

}  // namespace quorvex::runner
