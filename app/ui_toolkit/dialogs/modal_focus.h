// The keys of a modal route: while it is the current route the keyboard
// focus stays inside its page. It takes the focus when the route shows,
// wherever the focus was (on nothing, on the window's caption after a
// native dialog, on the control that opened it); Tab past the last control
// comes round to the first instead of reaching what lies behind the scrim;
// a key sent to something outside goes to the page instead.
#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace quorvex::ui {

class Route;

class ModalFocus : public QObject {
 public:
  // `preferred` names the control to focus first (the default action of a
  // question); without one, or when it answers none, the first stop.
  ModalFocus(QWidget* page, Route* route, std::function<QWidget*()> preferred = {});
  ~ModalFocus() override;

  // The controls Tab reaches inside `page`, in the order it shows them.
  static std::vector<QWidget*> tabStops(const QWidget* page);
  // Tab (or Shift+Tab) to the next (previous) stop, round at the ends.
  static void moveFocus(QWidget* page, bool next);

  // Puts the focus inside unless it is there already.
  void take();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool guarding() const;
  bool inside(const QWidget* w) const;
  static bool inPopup(const QWidget* w);
  bool ownsTab(const QWidget* w, const QKeyEvent& key) const;
  bool routesPassTab(const QWidget* w) const;
  void pullBack(Qt::FocusReason reason);
  QPointer<QWidget> page_;
  QPointer<Route> route_;
  std::function<QWidget*()> preferred_;
  QPointer<QWidget> last_;  // the control inside that had the focus last
  bool pending_ = false;
  int tries_ = 0;
};

}  // namespace quorvex::ui
