#include "app/ui_toolkit/view.h"

#include "app/ui_toolkit/view_moves.h"
#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/ui_errors.h"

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

// Views moved inside a relocation, in the order of their first move, with
// the scopes in force where they stood before it; each is compared with
// where it stands when the relocation ends. A scope that went meanwhile
// counts as changed. `stale` is set when the moved view itself read its
// scopes meanwhile: the end tells that whole tree. A view inside a moved
// tree that reads or is built meanwhile is listed on its own, as not
// known: the end tells it and what it holds.
struct Moved {
  std::vector<std::pair<std::type_index, QPointer<const ScopeBase>>> scopes;
  QPointer<View> view;
  bool known = true;
  bool stale = false;
};

int relocations = 0;

struct MovedViews {
  std::vector<Moved> list;
  std::unordered_map<const QWidget*, std::size_t> index;
};

MovedViews& movedViews() {
  static MovedViews moved;
  return moved;
}

// A view at or inside a moved tree that reads its scopes or is built
// meanwhile (perhaps out of place, finding none) is told in full when the
// relocation ends, with what it holds; the rest of the tree is told only of
// the scopes it changed. Nothing to look up outside a relocation (the usual
// case).
void markMovedStale(View* view) {
  MovedViews& moved = movedViews();
  if (moved.index.empty()) return;
  if (const auto it = moved.index.find(view); it != moved.index.end()) {
    moved.list[it->second].stale = true;
    return;
  }
  bool inside = false;
  for (const QWidget* w = view->parentWidget(); w && !inside; w = w->parentWidget()) inside = moved.index.count(w) > 0;
  if (!inside) return;
  Moved m;
  m.view = view;
  m.known = false;
  moved.index[view] = moved.list.size();
  moved.list.push_back(std::move(m));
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
    // Sent from a relocation's end (a destructor) too: a view that fails to
    // rebuild is reported, and the others are told all the same.
    try {
      v->notifyDependencies();
    } catch (...) {
      reportUiException("a view told of a move");
    }
  }
}

// A stand-in for a scope that went: equal to none that lives.
const ScopeBase* goneScope() {
  static const char mark = 0;
  return reinterpret_cast<const ScopeBase*>(&mark);
}

}  // namespace

View::View(QWidget* parent) : QWidget(parent), placedIn_(parent), placed_(parent != nullptr) { markMovedStale(this); }

View::~View() {
  tearDownChildren(this);
  ScopeBase::forgetLookups();
  dyingViews().erase(this);
  movedViews().index.erase(this);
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
  markMovedStale(this);
  ++dependencyChanges_;
  dependenciesChanged();
}

void View::dependenciesChanged() { update(); }

void View::layoutChildren() { laysOutChildren_ = false; }

namespace {

void enableUpdatesBelow(QWidget* w) {
  for (QObject* child : w->children()) {
    if (!child->isWidgetType()) continue;
    auto* c = static_cast<QWidget*>(child);
    if (c->isWindow() || c->testAttribute(Qt::WA_ForceUpdatesDisabled) || !c->testAttribute(Qt::WA_UpdatesDisabled))
      continue;
    c->setAttribute(Qt::WA_UpdatesDisabled, false);
    enableUpdatesBelow(c);
  }
}

// Qt delivers the resize a hidden widget missed with its updates off when
// the widget is drawn off screen (a page's picture taken for a move), and
// turns them back on by the attribute alone: the widgets a view builds in
// that resize would keep them off for good and never paint. Updates that
// are off only for that delivery (not asked off here, nor above) are given
// back to what it built.
void releaseStrandedUpdates(QWidget* view) {
  if (!view->testAttribute(Qt::WA_UpdatesDisabled) || view->testAttribute(Qt::WA_ForceUpdatesDisabled)) return;
  if (QWidget* parent = view->parentWidget(); parent && !view->isWindow() && !parent->updatesEnabled()) return;
  enableUpdatesBelow(view);
}

}  // namespace

bool View::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: ++paintGeneration_; break;
    case QEvent::ParentChange: moved(); break;
    // The texts changed: a view re-reads what it built from them and lays
    // out again, shown or not (Qt asks only shown parents for a layout).
    case QEvent::LanguageChange:
      notifyDependencies();
      postLayoutRequest(this);
      break;
    default: break;
  }
  // Read before Qt's handling: a deferred delete ends this view inside it.
  const QEvent::Type type = event->type();
  const bool taken = QWidget::event(event);
  if (type == QEvent::Resize && !isDying(this)) releaseStrandedUpdates(this);
  // After Qt's own handling, so that a subclass's resizeEvent has run. A
  // view being torn down places nothing and tells its parent nothing.
  if ((type == QEvent::Resize || type == QEvent::LayoutRequest) && laysOutChildren_ && !isDying(this)) {
    layoutChildren();
    if (laysOutChildren_ && type == QEvent::LayoutRequest) updateGeometry();
  }
  return taken;
}

void postLayoutRequest(QWidget* widget) {
  if (widget) QCoreApplication::postEvent(widget, new QEvent(QEvent::LayoutRequest));
}

void sendLayoutRequest(QWidget* widget) {
  if (!widget) return;
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(widget, &request);
}

namespace {

// The views at and below `w` that now find another scope of one of
// `changed`; a subtree where nearer scopes shadow every changed type keeps
// what it had.
// `own`: views that compare where they stood themselves (moved inside the
// same relocation); their trees are theirs to tell.
void collectMoved(QWidget* w, const std::vector<std::type_index>& changed, std::vector<QPointer<View>>& out,
                  const std::unordered_set<const QWidget*>* own = nullptr) {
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
    if (child->isWidgetType() && !(own && own->count(static_cast<QWidget*>(child))))
      collectMoved(static_cast<QWidget*>(child), *types, out, own);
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
  if (relocations > 0) {
    // Told once when the relocation ends, from where it stood before it.
    MovedViews& moved = movedViews();
    if (!moved.index.count(this)) {
      Moved m;
      m.view = this;
      m.known = known;
      for (const auto& [type, scope] : from) m.scopes.emplace_back(type, scope);
      moved.index[this] = moved.list.size();
      moved.list.push_back(std::move(m));
    }
    placedIn_ = parentWidget();
    placed_ = placedIn_ != nullptr;
    return;
  }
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
  MovedViews moved;
  std::swap(moved, movedViews());
  // Each view once, though it stands in several trees that moved.
  std::vector<QPointer<View>> told;
  std::unordered_set<const View*> listed;
  // A view moved into a tree that moved too (a page into a new navigator)
  // is compared with where it stood itself: from the new tree's side it
  // would seem to come from no scopes at all.
  std::unordered_set<const QWidget*> own;
  for (const Moved& m : moved.list)
    if (m.view && m.known && !m.stale) own.insert(m.view.data());
  const auto add = [&](const QPointer<View>& v) {
    if (v && listed.insert(v.data()).second) told.push_back(v);
  };
  for (const Moved& m : moved.list) {
    View* v = m.view.data();
    if (!v || isDying(v)) continue;
    std::vector<QPointer<View>> tree;
    if (m.known && !m.stale) {
      ScopeBase::Environment from;
      for (const auto& [type, scope] : m.scopes) from.emplace_back(type, scope ? scope.data() : goneScope());
      const std::vector<std::type_index> changed = ScopeBase::changedTypes(from, ScopeBase::environmentOf(v->parentWidget()));
      if (!changed.empty()) collectMoved(v, changed, tree, &own);
    } else {
      tree.emplace_back(v);
      for (QWidget* w : v->findChildren<QWidget*>())
        if (auto* c = dynamic_cast<View*>(w)) tree.emplace_back(c);
    }
    for (const QPointer<View>& t : tree) add(t);
  }
  tellAll(told);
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
