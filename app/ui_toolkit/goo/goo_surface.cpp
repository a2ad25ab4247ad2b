/*
 * Paints several pill-shaped panes as one melted outline. Each pane looks up its nearest enclosing
 * surface and registers there, then asks it to repaint when the pane, an ancestor below the
 * surface or a press above it changes. A paint gathers the visible panes as deformed rectangles,
 * sorts them into rows, gives each consecutive pair a smoothing and takes the outline from a
 * one-entry cache or computes it. Shadows go down first, outside the outline only, then a plain
 * colour or glass fills it. Rectangles and the last pointer position share the surface's
 * coordinates until the glass step makes them local to the panes' bounds.
 */
#include "app/ui_toolkit/goo/goo_surface.h"

#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/goo/goo_outline.h"
#include "app/ui_toolkit/goo/liquid_glass_goo.h"
#include "app/ui_toolkit/layout/elastic_press.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvex::ui {
namespace {

// Order counts as well as values, because necks join neighbours in the list.
bool sameRects(const std::vector<QRectF>& a, const std::vector<QRectF>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Exact: QRectF's own comparison is fuzzy.
    if (a[i].x() != b[i].x() || a[i].y() != b[i].y() || a[i].width() != b[i].width() ||
        a[i].height() != b[i].height())
      return false;
  }
  return true;
}

bool finiteRecord(const GooSurface::PaneRecord& r) {
  return std::isfinite(r.rect.x()) && std::isfinite(r.rect.y()) && std::isfinite(r.rect.width()) &&
         std::isfinite(r.rect.height());
}

// Centres must be less than half the shorter height apart: with heights 40 and 20, an offset of 9
// is one row and 10 is not.
bool sameRow(const QRectF& a, const QRectF& b) {
  return std::abs(a.center().y() - b.center().y()) < std::min(a.height(), b.height()) / 2;
}

}  // namespace

// Remembers where pointers go down and move inside the surface, also over
// its panes and their content. It only listens: it never joins the arena.
class GooPointerTracker : public GestureRecognizer {
 public:
  explicit GooPointerTracker(GooSurface* surface) : surface_(surface) {}
  void handleEvent(const PointerEvent& event) override {
    if (event.type == PointerEventType::down || event.type == PointerEventType::move) {
      // Stored in surface coordinates so paintGlass() can test it against the pane rectangles. It
      // is kept after release, so the glow stays where the press was while the lift dies down.
      surface_->lastPointer_ = surface_->mapFromGlobal(event.position);
    } else if (event.type == PointerEventType::up || event.type == PointerEventType::cancel) {
      // Ends the route opened in addAllowedPointer(), once per pointer.
      binding().router().removeRoute(event.pointer, this);
    }
  }
  void acceptGesture(int) override {}
  void rejectGesture(int) override {}

 protected:
  void addAllowedPointer(const PointerEvent& down) override { binding().router().addRoute(down.pointer, this); }

 private:
  GooSurface* surface_;
};

GooSurface::GooSurface(QWidget* parent) : SingleChildView(parent) {
  (new GestureDetector(this))->add<GooPointerTracker>(this);
}

// With surface_ nulled, detach() in a pane's own destructor skips removePane() and so never
// touches the destroyed list.
GooSurface::~GooSurface() {
  if (pane_) pane_->dispose();
  // Panes die after this object's members; they must not call back into it.
  for (const auto& pane : panes_)
    if (pane) pane->surface_ = nullptr;
}

// Dropping the style leaves the old glass painter as it is; the next paint finds no style and
// clears it.
void GooSurface::setGlass(std::optional<LiquidGlassStyle> glass) {
  if (glass == glass_) return;
  glass_ = std::move(glass);
  needsCompositing_ = glass_.has_value();
  update();
}

// Clears the painter but keeps the object, so glass that returns later reuses it.
void GooSurface::clearGlass() {
  if (pane_) pane_->clear();
}

void GooSurface::setColor(Color color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void GooSurface::setShadows(std::vector<BoxShadow> shadows) {
  if (shadows == shadows_) return;
  shadows_ = std::move(shadows);
  update();
}

// The search starts at the widget itself, so a surface is its own nearest. Null in gives null out.
GooSurface* GooSurface::nearest(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* s = dynamic_cast<GooSurface*>(const_cast<QWidget*>(w))) return s;
  }
  return nullptr;
}

bool GooSurface::of(const QWidget* context) { return nearest(context) != nullptr; }

GooPane* GooSurface::buttonBackground(QWidget* button) {
  QWidget* parent = button->parentWidget();
  auto* pane = new GooPane(parent);
  pane->setGeometry(button->geometry());
  // The slot must be swapped while the button is still in the layout, before setChild() moves it
  // into the pane. replaceWidget() hands over the old layout item, which is deleted here; the
  // button itself lives on.
  if (parent && parent->layout()) delete parent->layout()->replaceWidget(button, pane);
  pane->setChild(button);
  pane->setVisible(!button->isHidden());
  return pane;
}

std::vector<GooPane*> GooSurface::panes() const {
  std::vector<GooPane*> out;
  for (const auto& p : panes_)
    if (p) out.push_back(p.data());
  return out;
}

// There is no duplicate check: attach() calls this only when the pane's surface has changed.
void GooSurface::addPane(GooPane* pane) {
  panes_.emplace_back(pane);
  update();
}

// Sweeps out entries of already destroyed panes along with the given one.
void GooSurface::removePane(GooPane* pane) {
  std::erase_if(panes_, [pane](const QPointer<GooPane>& p) { return !p || p.data() == pane; });
  update();
}

std::vector<GooSurface::PaneRecord> GooSurface::rows(std::vector<PaneRecord> records) {
  // Non-finite rects would break the ordering below; they have no outline anyway.
  std::erase_if(records, [](const PaneRecord& r) {
    // Empty and inverted rectangles go too, so every record that is left has a positive size.
    return !finiteRecord(r) || r.rect.left() >= r.rect.right() || r.rect.top() >= r.rect.bottom();
  });
  // Stable sorting keeps registration order for equal centres, so an unchanged set of panes gives
  // the same list on each paint and can hit the outline cache.
  std::stable_sort(records.begin(), records.end(),
                   [](const PaneRecord& a, const PaneRecord& b) { return a.rect.center().y() < b.rect.center().y(); });
  std::vector<std::vector<PaneRecord>> grouped;
  for (const PaneRecord& r : records) {
    // Compared with the row's first record, not its last, so a staircase of panes cannot drift
    // into one row. With heights of 40 and centres at 0, 15 and 30, the second joins the first (15
    // < 20) but the third starts a new row (30 ≥ 20).
    if (!grouped.empty() && sameRow(r.rect, grouped.back().front().rect)) {
      grouped.back().push_back(r);
    } else {
      grouped.push_back({r});
    }
  }
  std::vector<PaneRecord> out;
  out.reserve(records.size());
  for (auto& row : grouped) {
    std::stable_sort(row.begin(), row.end(),
                     [](const PaneRecord& a, const PaneRecord& b) { return a.rect.center().x() < b.rect.center().x(); });
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Entry i − 1 belongs to records i − 1 and i, so the result is one shorter than the input, and
// empty for zero or one record.
std::vector<double> GooSurface::smoothingOf(const std::vector<PaneRecord>& ordered) {
  std::vector<double> out;
  for (std::size_t i = 1; i < ordered.size(); ++i) {
    const PaneRecord& prev = ordered[i - 1];
    const PaneRecord& cur = ordered[i];
    // Lifts of 0 and 0.5 give 8 + 8 × 0.5 = 12, so pressing either pane widens the neck they
    // share. A pair that fails sameRow() gets 0, which means no neck.
    out.push_back(sameRow(prev.rect, cur.rect) ? 8 + 8 * std::max(prev.lift, cur.lift) : 0);
  }
  return out;
}

std::vector<GooSurface::PaneRecord> GooSurface::gatherPanes() const {
  std::vector<PaneRecord> out;
  for (const auto& pane : panes_) {
    // isVisibleTo() ignores whether the surface itself is shown, so the records are also right
    // before it first appears.
    if (!pane || !pane->isVisibleTo(this) || pane->width() <= 0 || pane->height() <= 0) continue;
    // Where the pane shows as presses deform it, not where it is laid out.
    const QRectF shown = ElasticPress::paintBoundsOf(pane).translated(pane->mapTo(this, QPointF(0, 0)));
    out.push_back({pane->lift(), shown});
  }
  return out;
}

// The returned reference is to the cached member and changes content on the next miss. Repaints
// for a new colour, shadow or glow position alone leave both keys equal and skip the geometry.
const QPainterPath& GooSurface::outlineOf(const std::vector<QRectF>& rects, const std::vector<double>& smoothing) {
  if (hasCache_ && sameRects(rects, cachedRects_) && smoothing == cachedSmoothing_) return cachedOutline_;
  cachedRects_ = rects;
  cachedSmoothing_ = smoothing;
  cachedOutline_ = gooOutline(rects, smoothing);
  hasCache_ = true;
  ++outlineComputations_;
  return cachedOutline_;
}

void GooSurface::paintShadows(QPainter& painter, const QPainterPath& outline, const QRectF& bounds) const {
  if (shadows_.empty()) return;
  double extent = 0;
  for (const BoxShadow& s : shadows_)
    extent = std::max(extent, std::hypot(s.offset.x(), s.offset.y()) + 2 * s.blurRadius);
  // Even-odd: everything around the outline, nothing inside it.
  QPainterPath clip;
  // The margin is the farthest reach of any shadow: an offset of (3, 4) with blur 10 needs 5 + 20
  // = 25 on each side. A smaller rectangle would cut the blur off.
  clip.addRect(bounds.adjusted(-extent, -extent, extent, extent));
  // Simplified first because overlapping subpaths, such as a neck over its pills, would flip the
  // even-odd rule and let shadow show inside the outline.
  clip.addPath(outline.simplified());
  clip.setFillRule(Qt::OddEvenFill);
  // The clip shuts out the inside of the outline, so it must be undone before the caller fills
  // that very area.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipPath(clip);
  for (const BoxShadow& s : shadows_) paintBlurredShape(painter, outline, s);
  painter.restore();
}

void GooSurface::paintEvent(QPaintEvent*) {
  const std::vector<PaneRecord> ordered = rows(gatherPanes());
  // Nothing to show also means no glass, so the painter must not hold on to its last state.
  if (ordered.empty()) {
    clearGlass();
    return;
  }
  std::vector<QRectF> rects;
  rects.reserve(ordered.size());
  QRectF bounds;
  for (const PaneRecord& r : ordered) {
    rects.push_back(r.rect);
    bounds = bounds.isNull() ? r.rect : bounds.united(r.rect);
  }
  const std::vector<double> smoothing = smoothingOf(ordered);
  const QPainterPath& outline = outlineOf(rects, smoothing);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintShadows(painter, outline, bounds);
  if (!glass_) {
    clearGlass();
    painter.fillPath(outline, color_.toQColor());
    return;
  }
  paintGlass(painter, ordered, smoothing, outline, bounds);
}

void GooSurface::paintGlass(QPainter& painter, const std::vector<PaneRecord>& ordered,
                            const std::vector<double>& smoothing, const QPainterPath& outline, const QRectF& bounds) {
  // The most pressed pane leads the glow; the first of equals on a tie.
  const PaneRecord* leading = &ordered.front();
  for (const PaneRecord& r : ordered)
    if (r.lift > leading->lift) leading = &r;
  // The glass shape is expressed relative to the bounds' corner: with bounds at (20, 10), a pane
  // at (30, 10) becomes (10, 0). Outline, rectangles and glow centre must all be shifted alike.
  const QPointF origin = bounds.topLeft();
  std::vector<QRectF> local;
  local.reserve(ordered.size());
  for (const PaneRecord& r : ordered) local.push_back(r.rect.translated(-origin));
  const LiquidGlassGoo goo = makeLiquidGlassGoo(outline.translated(-origin), std::move(local), smoothing);

  LiquidGlassPaneOptions options;
  // The pointer counts only while it lies in the leading pane. A press without a pointer, or one
  // last seen over another pane, glows from the middle instead.
  const QPointF centre =
      lastPointer_ && leading->rect.contains(*lastPointer_) ? *lastPointer_ : leading->rect.center();
  options.glow.center = centre - origin;
  // Half the diagonal of a square as high as the pane: a height of 40 gives about 28.3.
  options.glow.radius = leading->rect.height() / std::sqrt(2.0);
  // Follows the press, so a surface at rest has no glow; a lift of 0.5 gives 0.08.
  options.glow.strength = leading->lift * 0.16;
  options.glow.bias = 0;
  // Made at the first glass paint, so a surface that stays plain never owns one.
  if (!pane_) pane_ = std::make_unique<LiquidGlassPane>([this] { update(); });
  pane_->paint(painter, bounds, goo, *glass_, options);
}

// A parent passed to the constructor is set before this class can receive events, so no
// ParentChange would bring the pane to its surface.
GooPane::GooPane(QWidget* parent) : SingleChildView(parent) { attach(); }

GooPane::~GooPane() { detach(); }

double GooPane::lift() const { return ElasticPress::pressOf(this); }

// Can run repeatedly: after the pane or any ancestor is reparented it compares the new situation
// with the old and registers again only if the surface differs.
void GooPane::attach() {
  GooSurface* found = GooSurface::nearest(parentWidget());
  // The presses above may differ after any reparenting: follow them anew.
  if (unfollow_) std::exchange(unfollow_, nullptr)();
  if (found) unfollow_ = ElasticPress::followPresses(this, [this] { surfaceChanged(); });
  // Leaves the old surface before joining the new one, so the pane is never listed in two.
  if (found != surface_) {
    if (surface_) surface_->removePane(this);
    surface_ = found;
    if (found) found->addPane(this);
  }
  // Every ancestor: a new parent anywhere may bring another surface or other
  // presses; below the surface their moves also move this pane. Only the
  // filters that change are touched: this may run inside one of them.
  std::vector<QPointer<QWidget>> chain;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) chain.emplace_back(w);
  const auto contains = [](const std::vector<QPointer<QWidget>>& list, const QWidget* w) {
    return std::any_of(list.begin(), list.end(), [w](const QPointer<QWidget>& p) { return p.data() == w; });
  };
  // If the chain goes from P, Q, R to S, Q, R, only P loses its filter and only S gains one. Both
  // loops need the old list, so it is replaced last.
  for (const auto& w : watched_)
    if (w && !contains(chain, w)) w->removeEventFilter(this);
  for (const auto& w : chain)
    if (!contains(watched_, w)) w->installEventFilter(this);
  watched_ = std::move(chain);
}

void GooPane::detach() {
  // The member is emptied before the callback runs, so it cannot be called a second time through
  // this pane.
  if (unfollow_) std::exchange(unfollow_, nullptr)();
  for (const auto& w : watched_)
    if (w) w->removeEventFilter(this);
  watched_.clear();
  if (surface_) surface_->removePane(this);
  surface_ = nullptr;
}

void GooPane::surfaceChanged() {
  if (surface_) surface_->update();
}

bool GooPane::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange: attach(); break;
    case QEvent::Resize: surfaceChanged(); break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide: surfaceChanged(); break;
    default: break;
  }
  // The base class still gets every event; the cases above only react.
  return SingleChildView::event(event);
}

bool GooPane::eventFilter(QObject* watched, QEvent* event) {
  // Handled before the surface test below, since reparenting the surface's own ancestors can
  // change which presses lie above the pane.
  if (event->type() == QEvent::ParentChange) {
    attach();
    return View::eventFilter(watched, event);
  }
  // The surface and what holds it move the pane along with the outline.
  const auto* w = static_cast<QWidget*>(watched);
  // Such a move leaves the pane's position within the surface unchanged, so the outline still fits
  // and needs no repaint from here.
  if (surface_ && (w == surface_ || w->isAncestorOf(surface_))) return View::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: surfaceChanged(); break;
    default: break;
  }
  return View::eventFilter(watched, event);
}

}  // namespace quorvex::ui
