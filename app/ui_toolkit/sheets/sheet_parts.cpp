/*
 * Connects sheet content and routes to the sheets around them. Lookups walk up from a widget to
 * the sheet's scopes, its route or the navigator outside its pages. Each covered route has a proxy
 * in a shared map, which SheetCoverLink points at the covering route's controller and later
 * releases. Barrier clicks are filtered here and turned into dismissals.
 */
#include "app/ui_toolkit/sheets/sheet_parts.h"

#include <QEvent>
#include <QMouseEvent>

#include <map>

namespace quorvex::ui {

// ---- scopes ----

std::optional<CornerRadii> sheetCornersOf(QWidget* context) {
  const auto scope = SheetCornersScope::of(context);
  if (!scope || !scope->corners) return std::nullopt;
  return scope->corners->value();
}

bool sheetFillsDetentOf(QWidget* context) {
  const auto scope = SheetOverhangScope::of(context);
  return scope && !scope->fitsContent;
}

ValueNotifier<SheetDismissHandler>* sheetDismissOf(QWidget* context) {
  auto* scope = SheetDismissScope::nearest(context);
  return scope && scope->value() ? scope->value()->handler : nullptr;
}

// ---- cover link ----

namespace {

// One cover per route, parented to nothing (dismissed) until a covering
// route drives it; it goes with its route.
std::map<const Route*, std::unique_ptr<AnimationProxy>>& covers() {
  static std::map<const Route*, std::unique_ptr<AnimationProxy>> map;
  return map;
}

AnimationProxy& dismissedProxy() {
  static AnimationProxy proxy;
  return proxy;
}

}  // namespace

AnimationProxy& coverOf(Route* route) {
  if (!route) return dismissedProxy();
  auto& slot = covers()[route];
  if (!slot) {
    slot = std::make_unique<AnimationProxy>();
    // The captured pointer serves as a map key and is not dereferenced, as the route is already
    // being destroyed.
    QObject::connect(route, &QObject::destroyed, [route] { covers().erase(route); });
  }
  return *slot;
}

void SheetCoverLink::didChangePrevious(Route* previous) {
  // The old route is released first, or it would go on following this route's controller.
  uncover();
  if (!previous) return;
  covered_ = previous;
  coverOf(previous).setParent(route_.controller());
}

void SheetCoverLink::uncover() {
  // covered_ becomes null when its route is destroyed, so coverOf() is not called for a dead
  // route.
  if (covered_) {
    AnimationProxy& cover = coverOf(covered_);
    // Another route may have taken over the cover in the meantime, and its link must stay.
    if (cover.parent() == route_.controller()) cover.setParent(nullptr);
  }
  covered_ = nullptr;
}

AnimationProxy& sheetCoverOf(QWidget* context) {
  Route* route = Route::of(context);
  // Page navigators inside a sheet are stepped over until a route on an ordinary navigator is
  // found.
  while (route && route->navigator() && route->navigator()->carriesOuterRoute())
    route = Route::of(route->navigator()->parentWidget());
  return coverOf(route);
}

// ---- navigators ----

Navigator* sheetNavigatorOf(QWidget* context) {
  Navigator* n = Navigator::maybeOf(context);
  while (n && n->carriesOuterRoute()) {
    Navigator* outer = n->parentWidget() ? Navigator::maybeOf(n->parentWidget()) : nullptr;
    // With no navigator further out, the last one found is returned rather than null.
    if (!outer) break;
    n = outer;
  }
  return n;
}

bool isSheetPage(QWidget* context) {
  Navigator* n = Navigator::maybeOf(context);
  return n && n->carriesOuterRoute();
}

// ---- barrier taps ----

void SheetBarrierTaps::watch(QWidget* barrier) {
  if (barrier) barrier->installEventFilter(this);
}

bool SheetBarrierTaps::eventFilter(QObject* watched, QEvent* event) {
  auto* barrier = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Set on each press, so pressing another button cancels a pending left tap.
      pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
      return true;
    case QEvent::MouseButtonRelease: {
      const auto* e = static_cast<QMouseEvent*>(event);
      // A tap needs a left press and a left release inside the barrier, so dragging off it
      // cancels.
      const bool tap = pressed_ && e->button() == Qt::LeftButton && barrier->rect().contains(e->position().toPoint());
      pressed_ = false;
      if (tap && route_.barrierDismissible() && route_.isCurrent() && dismiss_) dismiss_();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace quorvex::ui
