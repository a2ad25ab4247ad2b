// Focus traversal across page edges: a page is a focus scope whose Tab
// order hands on to the enclosing scope at its first and last control, and
// arrow keys inside a traversal group move to the nearest control in that
// direction, crossing from a page into the navigation at its edge.
#pragma once

#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"

#include <QKeySequence>
#include <QObject>
#include <QRect>
#include <QRectF>

#include <optional>
#include <vector>

namespace quorvex::ui {

enum class TraversalDirection { up, right, down, left };

// The directional search, over rectangles in one coordinate space.
bool isAhead(const QRectF& from, const QRectF& r, TraversalDirection d);
bool isInBand(const QRectF& from, const QRectF& r, TraversalDirection d);
double distanceAlong(const QRectF& from, const QRectF& r, TraversalDirection d);
double distanceAcross(const QRectF& from, const QRectF& r, TraversalDirection d);
// Among the candidates ahead, those in band win (nearest along, then
// across); with none in band, left and right take the nearest across (then
// along), up and down take none.
std::optional<std::size_t> nearestInDirection(const QRectF& from, const std::vector<QRectF>& candidates,
                                              TraversalDirection d);

// Focus scopes: a widget marked as one (pages, navigation, popups); the
// window is the outermost. A scope that skips traversal hides its controls
// from directional moves.
void setFocusScope(QWidget* widget, bool skipTraversal = false);
bool isFocusScope(const QWidget* widget);
bool skipsTraversal(const QWidget* widget);
// The widget itself when it is a scope, else its nearest enclosing scope.
QWidget* nearestFocusScope(QWidget* widget);
// The scope around `scope`; none above the window.
QWidget* enclosingFocusScope(QWidget* scope);
// Focusable, shown and enabled descendants of `scope`, outside scopes that
// skip traversal.
std::vector<QWidget*> traversableDescendants(QWidget* scope);
// Walking up from `candidate`: reaching `scope` first is uncovered; a
// scope that skips traversal first is covered; no more ancestors,
// uncovered.
bool isUncovered(const QWidget* candidate, const QWidget* scope);
// The nearest control outside `page` in `direction` from `from` (global
// coordinates), searching the enclosing scopes outward.
QWidget* findOutside(QWidget* page, const QRectF& from, TraversalDirection direction);

// Puts `stops` in this order in the window's Tab chain, right after
// `anchor`. Views made after the ones they stand over join the chain's
// end; this brings them back to where they are drawn. Nothing moves when
// they already follow `anchor` in this order.
void placeInTabOrderAfter(QWidget* anchor, const std::vector<QWidget*>& stops);

// A page: a focus scope whose Tab order continues in the enclosing scope
// past its last (or first) control instead of wrapping round.
class PageFocusScope : public SingleChildView {
 public:
  explicit PageFocusScope(QWidget* parent = nullptr);

 protected:
  bool focusNextPrevChild(bool next) override;
};

// Arrow keys inside `group` (a traversal group: the home shell, the
// profile editor): within the focused control's scope first, then across
// its edge. Keys that move nothing stay unhandled.
class PageTraversalPolicy : public QObject {
 public:
  explicit PageTraversalPolicy(QWidget* group);
  // Whether focus moved.
  bool inDirection(QWidget* current, TraversalDirection direction);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void focusAcross(QWidget* target, TraversalDirection direction);
  QWidget* group_;
};

// The indices of `boxes` as they read: by centre, top to bottom; a box and
// the first of a line share the line when each one's centre lies within
// the other's height; a line reads left to right; ties keep the given
// order.
std::vector<std::size_t> readingOrder(const std::vector<QRect>& boxes);
// `stops` (widgets inside `page`) as they read, by their boxes in `page`.
std::vector<QWidget*> inReadingOrder(const QWidget* page, std::vector<QWidget*> stops);

// Puts the Tab stops below `container` (shown, enabled, taking Tab) one
// after another in reading order, where the container stands in its
// window's focus chain. A control made after its page (a card's button
// built again with new data) joins the chain at the window's end; this
// puts it back where it stands on the screen. Stops hidden now keep their
// places.
void orderFocusChain(QWidget* container);

// Keeps `container`'s Tab stops in reading order: its chain is ordered
// again as each Tab or Shift+Tab arrives in its window, before the key
// moves the focus. Lives as long as the container.
class ReadingOrderChain : public QObject {
 public:
  explicit ReadingOrderChain(QWidget* container);
  ~ReadingOrderChain() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* container_;
};

// The shortcut of `key` with Control held and no other modifier.
QKeySequence controlSingleActivator(Qt::Key key);

}  // namespace quorvex::ui
