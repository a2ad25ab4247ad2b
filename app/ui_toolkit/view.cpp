#include "app/ui_toolkit/view.h"

#include "app/ui_toolkit/view_moves.h"
#include "app/ui_toolkit/teardown.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <cmath>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvex::ui {
namespace {

int ceilToInt(qreal v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  if (v > 1e6) return 1000000;
  return static_cast<int>(std::ceil(v - 1e-9));
}

// Views between the start of their teardown and the end of their child
// widgets; empty at rest, so the check costs nothing then.
std::unordered_set<const QWidget*>& dyingViews() {
  static std::unordered_set<const QWidget*> set;
  return set;
}

// Views taken out of their place inside a relocation, with the scopes in
// force where they stood, to compare with where they are placed next. A
// scope that went meanwhile counts as changed. `stale` is set when a view
// inside read or was built while out of place (it found no scopes): the
// next place tells them all.
struct Unplaced {
  std::vector<std::pair<std::type_index, QPointer<const ScopeBase>>> scopes;
  QPointer<View> view;
  bool stale = false;
};

int relocations = 0;

std::unordered_map<const QWidget*, Unplaced>& unplacedViews() {
  static std::unordered_map<const QWidget*, Unplaced> map;
  return map;
}

// Marks the tree out of place that `w` stands in, if any; nothing to look
// up while no tree is out (the usual case).
void markUnplacedStale(const QWidget* w) {
  auto& map = unplacedViews();
  if (map.empty() || !w) return;
  while (w->parentWidget()) w = w->parentWidget();
  if (const auto it = map.find(w); it != map.end()) it->second.stale = true;
}

// The views of the lists being told (a move, a new scope) not told yet,
// with how many lists hold each.
std::unordered_map<const QWidget*, int>& toldSoon() {
  static std::unordered_map<const QWidget*, int> map;
  return map;
}

// Tells each view of `told` in turn (a view told first may rebuild and drop
// others); those not reached yet are known as told later meanwhile. A view
// that goes before its turn leaves the count in its destructor.
void tellAll(const std::vector<QPointer<View>>& told) {
  auto& soon = toldSoon();
  for (const QPointer<View>& v : told)
    if (v) ++soon[v.data()];
  for (const QPointer<View>& v : told) {
    if (!v) continue;
    if (const auto it = soon.find(v.data()); it != soon.end() && --it->second <= 0) soon.erase(it);
    v->notifyDependencies();
  }
}

// A stand-in for a scope that went: equal to none that lives.
const ScopeBase* goneScope() {
  static const char mark = 0;
  return reinterpret_cast<const ScopeBase*>(&mark);
}

}  // namespace

View::View(QWidget* parent) : QWidget(parent), placedIn_(parent), placed_(parent != nullptr) { markUnplacedStale(parent); }

View::~View() {
  tearDownChildren(this);
  dyingViews().erase(this);
  unplacedViews().erase(this);
  if (auto& soon = toldSoon(); !soon.empty()) soon.erase(this);
}

bool toldLater(const QWidget* widget) {
  const auto& soon = toldSoon();
  return !soon.empty() && soon.count(widget);
}

void tearDownChildren(View* view) {
  dyingViews().insert(view);
  // Oldest first, as Qt would; a child's destructor may delete its
  // siblings, so the list is read again after each one.
  for (;;) {
    QWidget* next = nullptr;
    for (QObject* child : view->children()) {
      if (child->isWidgetType()) {
        next = static_cast<QWidget*>(child);
        break;
      }
    }
    if (!next) break;
    delete next;
  }
}

bool isDying(const QWidget* widget) {
  const auto& set = dyingViews();
  if (set.empty()) return false;
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (set.count(w)) return true;
  return false;
}

QSizeF View::measure(const BoxConstraints& constraints) const { return constraints.sane().smallest(); }

qreal View::minIntrinsicWidth(qreal height) const {
  return measure(BoxConstraints{0, BoxConstraints::kInfinity, 0, height}.sane()).width();
}
qreal View::maxIntrinsicWidth(qreal height) const { return minIntrinsicWidth(height); }
qreal View::minIntrinsicHeight(qreal width) const {
  return measure(BoxConstraints{0, width, 0, BoxConstraints::kInfinity}.sane()).height();
}
qreal View::maxIntrinsicHeight(qreal width) const { return minIntrinsicHeight(width); }

QSize View::sizeHint() const {
  const QSizeF s = measure(BoxConstraints{});
  return {ceilToInt(s.width()), ceilToInt(s.height())};
}

QSize View::minimumSizeHint() const { return sizeHint(); }

void View::notifyDependencies() {
  if (isDying(this)) return;
  markUnplacedStale(this);
  ++dependencyChanges_;
  dependenciesChanged();
}

void View::dependenciesChanged() { update(); }

bool View::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: ++paintGeneration_; break;
    case QEvent::ParentChange: moved(); break;
    // The texts changed: a view re-reads what it built from them and lays
    // out again, shown or not (Qt asks only shown parents for a layout).
    case QEvent::LanguageChange:
      notifyDependencies();
      QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
      break;
    default: break;
  }
  return QWidget::event(event);
}

namespace {

// The views at and below `w` that now find another scope of one of
// `changed`; a subtree where nearer scopes shadow every changed type keeps
// what it had.
void collectMoved(QWidget* w, const std::vector<std::type_index>& changed, std::vector<QPointer<View>>& out) {
  std::vector<std::type_index> left;
  const std::vector<std::type_index>* types = &changed;
  if (ScopeBase::hostsAny(w)) {
    left = changed;
    ScopeBase::shadow(w, left);
    if (left.empty()) return;
    types = &left;
  }
  if (auto* v = dynamic_cast<View*>(w)) out.emplace_back(v);
  for (QObject* child : w->children())
    if (child->isWidgetType()) collectMoved(static_cast<QWidget*>(child), *types, out);
}

}  // namespace

void ScopeBase::announce(QWidget* host, std::type_index type) {
  if (!host) return;
  if (isDying(host)) return;
  std::vector<QPointer<View>> told;
  if (auto* v = dynamic_cast<View*>(host)) told.emplace_back(v);
  const std::vector<std::type_index> types{type};
  for (QObject* child : host->children())
    if (child->isWidgetType()) collectMoved(static_cast<QWidget*>(child), types, told);
  tellAll(told);
}

void View::moved() {
  // Qt tells only the widget that moved; the views inside it moved too and
  // may now stand under other scopes (theme, media, locale): a page built
  // before it is placed learns where it stands. Views whose scopes are the
  // same as before have nothing to learn.
  // A view moved into (or inside) a tree being torn down learns nothing:
  // what it would read goes with that tree.
  if (isDying(this)) {
    placedIn_ = parentWidget();
    placed_ = placedIn_ != nullptr;
    return;
  }
  // A former parent that is gone leaves nothing to compare with.
  bool known = !placed_ || placedIn_;
  ScopeBase::Environment from = known ? ScopeBase::environmentOf(placedIn_.data()) : ScopeBase::Environment{};
  auto& unplaced = unplacedViews();
  if (!parentWidget() && relocations > 0) {
    // Out of place for a moment: nothing to read until it is placed again.
    // What it left is kept for the comparison then (the first place, if
    // out twice).
    if (known && placed_ && !unplaced.count(this)) {
      Unplaced& left = unplaced[this];
      left.view = this;
      for (const auto& [type, scope] : from) left.scopes.emplace_back(type, scope);
    }
    placedIn_ = nullptr;
    placed_ = false;
    return;
  }
  if (const auto it = unplaced.find(this); it != unplaced.end()) {
    known = !it->second.stale;
    from.clear();
    for (const auto& [type, scope] : it->second.scopes) from.emplace_back(type, scope ? scope.data() : goneScope());
    unplaced.erase(it);
  }
  // Placed inside a tree that is out of place itself: that tree learns it
  // all when it is placed.
  markUnplacedStale(parentWidget());
  placedIn_ = parentWidget();
  placed_ = placedIn_ != nullptr;
  std::vector<QPointer<View>> told;
  if (known) {
    const std::vector<std::type_index> changed = ScopeBase::changedTypes(from, ScopeBase::environmentOf(parentWidget()));
    if (!changed.empty()) collectMoved(this, changed, told);
  } else {
    told.emplace_back(this);
    for (QWidget* w : findChildren<QWidget*>())
      if (auto* v = dynamic_cast<View*>(w)) told.emplace_back(v);
  }
  // A view told first may rebuild and drop others.
  tellAll(told);
}

ScopedRelocation::ScopedRelocation() { ++relocations; }

ScopedRelocation::~ScopedRelocation() {
  if (--relocations > 0) return;
  // What is still out of place learns it stands under no scope, as it
  // would have on the way out.
  std::vector<std::pair<QPointer<View>, std::vector<std::type_index>>> out;
  for (auto& [w, left] : unplacedViews()) {
    std::vector<std::type_index> types;
    for (const auto& [type, scope] : left.scopes) types.push_back(type);
    out.emplace_back(left.view, std::move(types));
  }
  unplacedViews().clear();
  for (const auto& [v, types] : out) {
    if (!v || v->parentWidget() || isDying(v) || types.empty()) continue;
    std::vector<QPointer<View>> told;
    collectMoved(v, types, told);
    tellAll(told);
  }
}

QSizeF measureWidget(const QWidget* widget, const BoxConstraints& constraints) {
  if (!widget) return constraints.sane().smallest();
  if (const auto* view = dynamic_cast<const View*>(widget)) return view->measure(constraints.sane());
  const BoxConstraints c = constraints.sane();
  const QSize hint =
      widget->sizeHint().expandedTo(widget->minimumSizeHint()).expandedTo(widget->minimumSize());
  QSizeF s(hint.isValid() ? hint : QSize(0, 0));
  if (widget->hasHeightForWidth() && c.hasBoundedWidth()) {
    const qreal w = c.constrainWidth(s.width());
    s = QSizeF(w, widget->heightForWidth(static_cast<int>(std::floor(w))));
  }
  return c.constrain(s);
}

std::optional<qreal> baselineOf(const QWidget* widget) {
  if (const auto* view = dynamic_cast<const View*>(widget)) return view->baseline();
  return std::nullopt;
}

namespace {

class HostFollower : public QObject {
 public:
  HostFollower(QWidget* child, QWidget* host) : QObject(child), child_(child) { host->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && child_) child_->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }

 private:
  QPointer<QWidget> child_;
};

}  // namespace

void keepFilling(QWidget* child, QWidget* host) {
  if (!child || !host) return;
  child->setGeometry(host->rect());
  new HostFollower(child, host);
}

}  // namespace quorvex::ui
