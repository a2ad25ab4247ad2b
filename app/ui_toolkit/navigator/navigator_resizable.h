// A nested navigator (a sheet's pages) that takes the size of the page it
// shows: RouteSizes records each route's content size and publishes the
// size to show, moving between two routes' sizes in step with the route
// that is pushed, popped or dragged back. NavigatorResizable measures as
// that size and clips its navigator to it.
#pragma once

#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/scope.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class RouteSizes : public Listenable {
 public:
  RouteSizes() = default;
  ~RouteSizes();
  RouteSizes(const RouteSizes&) = delete;
  RouteSizes& operator=(const RouteSizes&) = delete;

  // The size to show: infinite until some content was measured.
  QSizeF value() const;
  Route* settledRoute() const { return settled_; }
  bool interpolating() const { return animated_ != nullptr; }

  void didInstall(Route* route);
  void didAdd(Route* route);
  void didPush(Route* route);
  // The route above `route` leaves.
  void uncover(Route* route, Route* next);
  void didReplace(Route* route, Route* old);
  void didChangePrevious(Route* route, Route* previous) { previous_[route] = previous; }
  void didChangeNext(Route* route, Route* next);
  void didDispose(Route* route);
  void didStartDragBack(Route* route);
  void didEndDragBack(Route* route);
  void didChangeContentSize(Route* route, QSizeF size);

 private:
  struct Evaluation;
  void interpolate(std::shared_ptr<Evaluation> evaluation);
  void settle(Route* route);
  std::optional<QSizeF> sizeOf(Route* route) const;
  void watchStatus(Route* route, std::function<bool(AnimationStatus)> onStatus);

  std::map<Route*, QSizeF> sizes_;
  std::map<Route*, Route*> previous_;
  std::map<Route*, Route*> next_;
  std::vector<QPointer<Route>> installed_;
  Route* settled_ = nullptr;
  std::shared_ptr<Evaluation> animated_;
  std::shared_ptr<Evaluation> dragEvaluation_;
  Route* dragRoute_ = nullptr;
  mutable std::optional<QSizeF> lastFinite_;
  std::vector<std::pair<QPointer<Route>, int>> statusWatches_;
};

// The size E such that the line from `start` to E passes `current` at x.
QSizeF lerpEndSize(QSizeF start, QSizeF current, double x);

// Where the routes of a navigator find its sizes.
struct RouteSizesRef {
  RouteSizes* sizes = nullptr;
};
using RouteSizesScope = Scope<RouteSizesRef>;
RouteSizes* routeSizesOf(const QWidget* context);

class NavigatorResizable : public View {
 public:
  // Takes the navigator as its child.
  explicit NavigatorResizable(Navigator* navigator, QWidget* parent = nullptr);
  ~NavigatorResizable() override;
  RouteSizes& sizes() { return *sizes_; }
  Navigator* navigator() const { return navigator_; }
  // The route sizes' value, constrained.
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  std::unique_ptr<RouteSizes> sizes_;
  Navigator* navigator_;
  int listener_ = 0;
};

// Wraps a page and reports its content's size to the route's sizes.
class ContentBoundary : public QWidget {
 public:
  ContentBoundary(Route* route, QWidget* child);
  void report();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<Route> route_;
  QPointer<QWidget> child_;
};

}  // namespace quorvex::ui
