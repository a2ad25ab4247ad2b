/*
 * Moves keyboard focus by position on screen and by Qt's focus chain. Arrow presses reach
 * PageTraversalPolicy, which measures the focused control in global coordinates, tries the other
 * controls of its scope and then, through findOutside, those of the scopes further out. Tab
 * presses follow the chain instead: PageFocusScope walks it within a page, while
 * placeInTabOrderAfter and orderFocusChain relink it to match what is drawn. Scope marks are
 * dynamic properties on the widgets themselves, so no separate list has to follow their lifetimes.
 */
#include "app/ui_toolkit/buttons/focus_traversal.h"

#include "app/ui_toolkit/focus_moved_by_key.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace quorvex::ui {

// Tests the candidate's centre against the edge of f that faces the move, so a partly overlapping
// control can still be ahead. With f spanning x 0 to 100 and a move right, a candidate from 90 to
// 130 has its centre at 110 and counts; one from 60 to 120 has it at 90 and does not.
bool isAhead(const QRectF& f, const QRectF& r, TraversalDirection d) {
  switch (d) {
    case TraversalDirection::up: return r.center().y() <= f.top();
    case TraversalDirection::right: return r.center().x() >= f.right();
    case TraversalDirection::down: return r.center().y() >= f.bottom();
    case TraversalDirection::left: return r.center().x() <= f.left();
  }
  return false;
}

// The comparisons are strict, so rectangles that only touch share no band: with f spanning y 0 to
// 40, a candidate whose top is 40 is out of band for left and right.
bool isInBand(const QRectF& f, const QRectF& r, TraversalDirection d) {
  if (d == TraversalDirection::up || d == TraversalDirection::down) return r.right() > f.left() && r.left() < f.right();
  return r.bottom() > f.top() && r.top() < f.bottom();
}

// The gap between the facing edges. isAhead admits overlapping candidates, whose raw gap is
// negative (right edge 100, left edge 90 gives -10); they count as 0 rather than as nearer than
// touching ones.
double distanceAlong(const QRectF& f, const QRectF& r, TraversalDirection d) {
  double v = 0;
  switch (d) {
    case TraversalDirection::up: v = f.top() - r.bottom(); break;
    case TraversalDirection::right: v = r.left() - f.right(); break;
    case TraversalDirection::down: v = r.top() - f.bottom(); break;
    case TraversalDirection::left: v = f.left() - r.right(); break;
  }
  return std::max(0.0, v);
}

double distanceAcross(const QRectF& f, const QRectF& r, TraversalDirection d) {
  if (d == TraversalDirection::up || d == TraversalDirection::down) return std::abs(r.center().x() - f.center().x());
  return std::abs(r.center().y() - f.center().y());
}

// Keeps two running winners in one pass, because an in-band candidate may turn up after any number
// of out-of-band ones. Replacement needs a strictly smaller key, so on a tie the earlier candidate
// stays.
std::optional<std::size_t> nearestInDirection(const QRectF& from, const std::vector<QRectF>& candidates,
                                              TraversalDirection d) {
  std::optional<std::size_t> inBand, outOfBand;
  std::pair<double, double> bestIn{0, 0}, bestOut{0, 0};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const QRectF& r = candidates[i];
    if (!isAhead(from, r, d)) continue;
    const double along = distanceAlong(from, r, d), across = distanceAcross(from, r, d);
    if (isInBand(from, r, d)) {
      // Pairs compare by their first member, then by the second: (10, 50) beats (20, 0), so in
      // band the gap along the move outweighs any sideways offset.
      const std::pair<double, double> key{along, across};
      if (!inBand || key < bestIn) {
        inBand = i;
        bestIn = key;
      }
    } else {
      // The order is swapped here: out of band, the candidate closest to the current row wins even
      // when it lies further along.
      const std::pair<double, double> key{across, along};
      if (!outOfBand || key < bestOut) {
        outOfBand = i;
        bestOut = key;
      }
    }
  }
  if (inBand) return inBand;
  if (d == TraversalDirection::left || d == TraversalDirection::right) return outOfBand;
  return std::nullopt;
}

// Both properties are written on each call, so marking a widget again with the default argument
// clears an earlier skip mark.
void setFocusScope(QWidget* widget, bool skipTraversal) {
  widget->setProperty("qvFocusScope", true);
  widget->setProperty("qvSkipTraversal", skipTraversal);
}

bool isFocusScope(const QWidget* w) { return w && (w->isWindow() || w->property("qvFocusScope").toBool()); }
bool skipsTraversal(const QWidget* w) { return w && w->property("qvSkipTraversal").toBool(); }

QWidget* nearestFocusScope(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (isFocusScope(w)) return w;
  }
  return nullptr;
}

// Starts at the parent, since nearestFocusScope would otherwise return the scope itself and
// callers that step outward would never advance.
QWidget* enclosingFocusScope(QWidget* scope) {
  if (!scope || scope->isWindow()) return nullptr;
  return nearestFocusScope(scope->parentWidget());
}

namespace {

// Qt::TabFocus is one bit that StrongFocus and WheelFocus contain too, hence the mask; ClickFocus
// alone fails the test. isVisible also requires the ancestors to be shown.
bool takesTraversal(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled();
}

void collectTraversable(QWidget* under, std::vector<QWidget*>& out) {
  for (QObject* o : under->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    // Drops the whole branch, not just this widget. The starting widget is not tested, so arrows
    // still work among the controls of a scope that skips traversal once focus is inside it.
    if (skipsTraversal(w)) continue;
    if (takesTraversal(w)) out.push_back(w);
    collectTraversable(w, out);
  }
}

// Candidates have different parents, so only global coordinates make their rectangles comparable.
QRectF globalRectOf(const QWidget* w) { return QRectF(w->mapToGlobal(QPointF(0, 0)), QSizeF(w->size())); }

// Strict: a widget does not lie under itself, and a null widget lies under nothing.
bool liesUnder(const QWidget* ancestor, const QWidget* w) {
  for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
    if (p == ancestor) return true;
  }
  return false;
}

}  // namespace

std::vector<QWidget*> traversableDescendants(QWidget* scope) {
  std::vector<QWidget*> out;
  if (scope) collectTraversable(scope, out);
  return out;
}

bool isUncovered(const QWidget* candidate, const QWidget* scope) {
  for (const QWidget* p = candidate ? candidate->parentWidget() : nullptr; p; p = p->parentWidget()) {
    if (p == scope) return true;
    if (isFocusScope(p) && skipsTraversal(p)) return false;
  }
  return true;
}

QWidget* findOutside(QWidget* page, const QRectF& from, TraversalDirection direction) {
  for (QWidget* s = enclosingFocusScope(page); s; s = enclosingFocusScope(s)) {
    // A hidden or disabled scope is passed over, but the search goes on to the scopes around it.
    if (!s->isEnabled() || !s->isVisible()) continue;
    std::vector<QWidget*> kept;
    std::vector<QRectF> rects;
    for (QWidget* c : traversableDescendants(s)) {
      // The enclosing scope's descendants include the page again. Its own controls were already
      // tried by the caller, and a focusable ancestor of the page would move focus to something
      // that surrounds it, so both are left out.
      if (c == page || liesUnder(page, c) || liesUnder(c, page) || !isUncovered(c, s)) continue;
      kept.push_back(c);
      rects.push_back(globalRectOf(c));
    }
    // The innermost scope with a match ends the search; a closer control in a scope further out is
    // not weighed against it.
    if (const auto i = nearestInDirection(from, rects, direction)) return kept[*i];
  }
  return nullptr;
}

void placeInTabOrderAfter(QWidget* anchor, const std::vector<QWidget*>& stops) {
  if (!anchor || stops.empty()) return;
  auto isStop = [&](const QWidget* w) { return std::find(stops.begin(), stops.end(), w) != stops.end(); };
  // An anchor that is itself a stop would have to be placed after itself.
  if (isStop(anchor)) return;
  // In order already: each stop is the next Tab stop after the one before.
  bool ordered = true;
  // The chain is circular, so each walk ends at the anchor at the latest. Widgets that take no Tab
  // may stand between two stops, but meeting a different stop there, even a hidden one, means the
  // order is wrong.
  QWidget* at = anchor;
  for (QWidget* s : stops) {
    QWidget* w = at->nextInFocusChain();
    while (w && w != s && w != anchor && !takesTraversal(w) && !isStop(w)) w = w->nextInFocusChain();
    if (w != s) {
      ordered = false;
      break;
    }
    at = s;
  }
  if (ordered) return;
  // Qt orders the chain only from a widget that takes focus in some way:
  // an anchor that takes none (a plain container) does for the moment.
  const Qt::FocusPolicy policy = anchor->focusPolicy();
  if (policy == Qt::NoFocus) anchor->setFocusPolicy(Qt::ClickFocus);
  QWidget* prev = anchor;
  for (QWidget* s : stops) {
    // Qt links only widgets of the same window. Such a stop is passed over without moving prev, so
    // the next one still follows the last one placed.
    if (!s || s->window() != anchor->window()) continue;
    QWidget::setTabOrder(prev, s);
    prev = s;
  }
  if (policy == Qt::NoFocus) anchor->setFocusPolicy(Qt::NoFocus);
}

// ---- PageFocusScope ----

PageFocusScope::PageFocusScope(QWidget* parent) : SingleChildView(parent) { setFocusScope(this); }

// QWidget's default implementation passes this call from the focused control up through its
// parents, which is how it arrives here. If another PageFocusScope encloses this one, the call
// climbs on to it and it walks from the same focused control with its own wider bounds.
bool PageFocusScope::focusNextPrevChild(bool next) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && liesUnder(this, focus)) {
    for (QWidget* w = next ? focus->nextInFocusChain() : focus->previousInFocusChain(); w && w != focus;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
      if (!takesTraversal(w)) continue;
      if (!liesUnder(this, w)) break;  // the page's edge: the enclosing scope goes on
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  QWidget* above = parentWidget();
  if (above) {
    // The enclosing chain moves on past the page (the window's own rule).
    return QWidget::focusNextPrevChild(next);
  }
  // With no parent there is nothing to hand on to; false reports that no focus moved, and Tab does
  // not wrap round.
  return false;
}

// ---- PageTraversalPolicy ----

PageTraversalPolicy::PageTraversalPolicy(QWidget* group) : QObject(group), group_(group) {
  // Qt offers an ignored key press to each parent in turn, so the filter on the group sees the
  // arrows that the focused control left unhandled.
  group_->installEventFilter(this);
}

bool PageTraversalPolicy::inDirection(QWidget* current, TraversalDirection direction) {
  if (!current) return false;
  QWidget* scope = nearestFocusScope(current);
  const QRectF from = globalRectOf(current);
  if (!scope) return false;
  // Within the scope first; its edge hands on to the scopes around it.
  std::vector<QWidget*> inside;
  std::vector<QRectF> rects;
  for (QWidget* c : traversableDescendants(scope)) {
    if (c == current) continue;
    inside.push_back(c);
    rects.push_back(globalRectOf(c));
  }
  if (const auto i = nearestInDirection(from, rects, direction)) {
    inside[*i]->setFocus(Qt::OtherFocusReason);
    return true;
  }
  QWidget* target = findOutside(scope, from, direction);
  if (!target) return false;
  focusAcross(target, direction);
  return true;
}

void PageTraversalPolicy::focusAcross(QWidget* target, TraversalDirection) {
  target->setFocus(Qt::OtherFocusReason);
  // Goes through all ancestors, not just the first scroll area, because the target may sit in
  // nested ones and each has to reveal it.
  for (QWidget* p = target->parentWidget(); p; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(target, 0, 0);
  }
}

bool PageTraversalPolicy::eventFilter(QObject* watched, QEvent* event) {
  if (watched != group_ || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Arrow keys may carry the keypad modifier, which is let through; with Shift, Control or Alt
  // held the press is left to others.
  if (key->modifiers() & ~(Qt::KeypadModifier)) return false;
  std::optional<TraversalDirection> d;
  switch (key->key()) {
    case Qt::Key_Up: d = TraversalDirection::up; break;
    case Qt::Key_Right: d = TraversalDirection::right; break;
    case Qt::Key_Down: d = TraversalDirection::down; break;
    case Qt::Key_Left: d = TraversalDirection::left; break;
    default: return false;
  }
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !liesUnder(group_, focus) || arrowsMoveCaret(focus)) return false;
  if (!inDirection(focus, *d)) return false;
  event->accept();
  return true;
}

// ---- reading order of a container's stops ----

std::vector<std::size_t> readingOrder(const std::vector<QRect>& boxes) {
  std::vector<std::size_t> order(boxes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return boxes[a].center().y() < boxes[b].center().y(); });
  // Groups the sorted boxes into lines. Take A at (200, 0), B at (0, 10) and C at (0, 60), each 40
  // high: the centres are 19, 29 and 79, so B joins A's line and C does not. Sorting that line by
  // left edge gives B, A, C, that is 1, 0, 2.
  for (std::size_t i = 0; i < order.size();) {
    const QRect first = boxes[order[i]];
    std::size_t end = i + 1;
    // Each box is compared with the first of the line, not with its neighbour, so a staircase of
    // slightly lower boxes does not merge into one long line.
    while (end < order.size() && boxes[order[end]].center().y() <= first.bottom() &&
           first.center().y() >= boxes[order[end]].top())
      ++end;
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](std::size_t a, std::size_t b) {
                       // The first sort left the line ordered by centre height, so equal left
                       // edges fall back to the index to restore the given order.
                       return boxes[a].left() != boxes[b].left() ? boxes[a].left() < boxes[b].left() : a < b;
                     });
    i = end;
  }
  return order;
}

std::vector<QWidget*> inReadingOrder(const QWidget* page, std::vector<QWidget*> stops) {
  std::vector<QRect> boxes;
  boxes.reserve(stops.size());
  for (QWidget* w : stops) boxes.emplace_back(w->mapTo(page, QPoint(0, 0)), w->size());
  std::vector<QWidget*> out;
  out.reserve(stops.size());
  for (std::size_t i : readingOrder(boxes)) out.push_back(stops[i]);
  return out;
}

namespace {

// Unlike collectTraversable, this goes into scopes that skip traversal: that mark concerns
// directional moves, not Tab. A hidden widget ends its branch.
void collectStops(QWidget* under, std::vector<QWidget*>& out) {
  for (QObject* o : under->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || w->isHidden()) continue;
    // A widget that hands its focus to a proxy is reached through the proxy.
    if (takesTraversal(w) && !w->focusProxy()) out.push_back(w);
    collectStops(w, out);
  }
}

// The control the container's stops follow: the nearest one before the
// container in the chain that lies outside it. One with a proxy would put
// them after the proxy's own stops.
QWidget* chainAnchor(QWidget* container) {
  // The whole chain lies inside the window, so nothing can come before it. orderFocusChain then
  // leaves the first stop where it is and links the others behind it.
  if (container->isWindow()) return nullptr;
  for (QWidget* w = container->previousInFocusChain(); w && w != container; w = w->previousInFocusChain()) {
    if (container->isAncestorOf(w)) continue;
    if (w->focusPolicy() != Qt::NoFocus && !w->focusProxy()) return w;
  }
  return nullptr;
}

}  // namespace

void orderFocusChain(QWidget* container) {
  if (!container || !container->isVisible()) return;
  std::vector<QWidget*> stops;
  collectStops(container, stops);
  if (stops.empty()) return;
  QWidget* previous = chainAnchor(container);
  for (QWidget* w : inReadingOrder(container, std::move(stops))) {
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

ReadingOrderChain::ReadingOrderChain(QWidget* container) : QObject(container), container_(container) {
  // Installed on the application because the focused widget handles Tab itself and the press may
  // never reach the container; here it is seen before delivery.
  qApp->installEventFilter(this);
}

ReadingOrderChain::~ReadingOrderChain() { qApp->removeEventFilter(this); }

bool ReadingOrderChain::eventFilter(QObject* watched, QEvent* event) {
  // Key presses also pass through objects that are not widgets, such as the native window; the
  // widget cast below depends on this check.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Tab && key != Qt::Key_Backtab) return false;
  if (static_cast<QWidget*>(watched)->window() == container_->window()) orderFocusChain(container_);
  // The press is never consumed: it goes on to the focused widget and moves along the chain just
  // ordered.
  return false;
}

QKeySequence controlSingleActivator(Qt::Key key) { return QKeySequence(QKeyCombination(Qt::ControlModifier, key)); }

}  // namespace quorvex::ui
