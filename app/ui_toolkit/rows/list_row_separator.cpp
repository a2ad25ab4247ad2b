/*
 * Paints a thin line at the bottom of a row and moves it back onto the device-pixel grid after the
 * row has shifted. The free functions hold the geometry; lineRect feeds them the row's size,
 * marker and overhang, and paintEvent fills the result and records the overhang it used. Live
 * separators share one static set, which a frame callback walks through checkAll and realign to
 * find lines that came to rest at another overhang. Highlight changes go through
 * updateHighlighted, which also repaints the previous row, because drawsLine looks at the row
 * below.
 */
#include "app/ui_toolkit/rows/list_row_separator.h"

#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/press_surface.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::ui {

double separatorThickness(double dpr) {
  // Written as !(dpr > 0) so that NaN falls back to 1 as well as zero and negative ratios.
  if (!(dpr > 0) || !std::isfinite(dpr)) dpr = 1;
  // The thickness is rounded in device pixels and then divided back to logical ones: a ratio of 3
  // gives round(2.25) = 2 device pixels, or 0.667 logical, and a ratio of 1 gives 1.
  return std::max(1.0, std::round(0.75 * dpr)) / dpr;
}

double separatorOverhang(double globalY, double dpr) {
  const double y = globalY * dpr;
  if (!std::isfinite(y)) return 0;
  return y - std::floor(y + 0.001);
}

QRectF separatorLineRect(QSizeF size, std::optional<QRectF> marker, bool rtl, double endIndent, double overhang,
                         double dpr) {
  if (!(dpr > 0) || !std::isfinite(dpr)) dpr = 1;
  double from = 0, to = 0;
  if (!rtl) {
    from = marker ? marker->left() : 0;
    to = size.width() - endIndent;
  } else {
    from = endIndent;
    to = marker ? marker->right() : size.width();
  }
  // Lifts the bottom edge by the overhang, converted to logical pixels, so that it meets the grid
  // line: height 48, overhang 0.6 and ratio 2 put it at 47.7.
  const double bottom = size.height() - overhang / dpr;
  const double t = separatorThickness(dpr);
  // A marker beyond the end indent would give a negative width; max turns that into an empty line.
  return QRectF(QPointF(from, bottom - t), QPointF(std::max(from, to), bottom));
}

namespace {

std::set<ListRowSeparator*>& separatorSet() {
  static std::set<ListRowSeparator*> rows;
  return rows;
}

bool& realignmentInstalled() {
  static bool installed = false;
  return installed;
}

void installRealignment() {
  if (realignmentInstalled()) return;
  realignmentInstalled() = true;
  FrameScheduler::instance().addPersistentFrameCallback([](Duration) {
    FrameScheduler& s = FrameScheduler::instance();
    // The check waits until no further frame is scheduled, so it costs nothing while an animation
    // or scroll keeps frames coming. A true result from checkAll schedules one more frame itself,
    // since realign needs a second look to tell rest from movement.
    if (separatorSet().empty() || s.hasScheduledFrame()) return;
    if (ListRowSeparator::checkAll()) s.scheduleFrame();
  });
}

// The separator inside a row: down single-child chains, at most 32 levels.
ListRowSeparator* separatorIn(QWidget* node) {
  for (int depth = 0; node && depth < 32; ++depth) {
    // Direct children are searched before descending, so a separator is found even in a row that
    // has many other children.
    for (QObject* c : node->children())
      if (auto* s = dynamic_cast<ListRowSeparator*>(c)) return s;
    QWidget* only = nullptr;
    int count = 0;
    for (QObject* c : node->children())
      if (auto* w = qobject_cast<QWidget*>(c); w && !w->isWindow()) {
        only = w;
        ++count;
      }
    // With several child widgets it is unclear which one is the row, and with none there is
    // nothing to descend into; both end the search.
    if (count != 1) return nullptr;
    node = only;
  }
  return nullptr;
}

}  // namespace

ListRowSeparator::ListRowSeparator(QWidget* row) : QWidget(row) {
  setPaintsFromWindow(this);  // the line snaps to the window's pixel grid
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  if (row) {
    // The overlay is not in a layout, so it follows the row's size through this filter.
    row->installEventFilter(this);
    setGeometry(row->rect());
  }
  focusListener_ = FocusMovedByKey::instance().addListener([this] { updateHighlighted(); }, this);
  // Registered for its whole life, so the set never holds a dead row.
  separatorSet().insert(this);
  installRealignment();
  updateHighlighted();
}

ListRowSeparator::~ListRowSeparator() {
  separatorSet().erase(this);
  FocusMovedByKey::instance().removeListener(focusListener_);
  // states_ is a raw pointer, so a controller that dies before this separator must first be
  // detached with setStates(nullptr).
  if (states_) states_->removeListener(statesListener_);
}

const std::set<ListRowSeparator*>& ListRowSeparator::registry() { return separatorSet(); }

bool ListRowSeparator::checkAll() {
  bool again = false;
  // Walks a copy, so the set may change during the loop; the count() test then skips separators
  // that have left it.
  const std::vector<ListRowSeparator*> rows(separatorSet().begin(), separatorSet().end());
  for (ListRowSeparator* s : rows)
    if (separatorSet().count(s) && s->realign()) again = true;
  return again;
}

void ListRowSeparator::setSeparated(bool separated) {
  if (separated == separated_) return;
  separated_ = separated;
  update();
}

void ListRowSeparator::setEmphasized(bool emphasized) {
  if (emphasized == emphasized_) return;
  emphasized_ = emphasized;
  updateHighlighted();
}

void ListRowSeparator::setStates(InteractionStatesController* states) {
  if (states == states_) return;
  // The old listener goes first, while states_ and statesListener_ still belong together.
  if (states_) states_->removeListener(statesListener_);
  states_ = states;
  statesListener_ = states_ ? states_->addListener([this] { updateHighlighted(); }, this) : 0;
  updateHighlighted();
}

void ListRowSeparator::setStartMarker(QWidget* marker) {
  marker_ = marker;
  update();
}

void ListRowSeparator::setColor(std::optional<Color> color) {
  color_ = color;
  update();
}

void ListRowSeparator::setDevicePixelRatioOverride(std::optional<double> dpr) {
  dprOverride_ = dpr;
  update();
}

double ListRowSeparator::pixelRatio() const {
  if (dprOverride_) return *dprOverride_;
  return mediaDataOf(const_cast<ListRowSeparator*>(this)).devicePixelRatio;
}

void ListRowSeparator::updateHighlighted() {
  const bool byKey = FocusMovedByKey::instance().moved();
  // A press or emphasis highlights whatever the input, but focus counts only when it was moved by
  // key, so focus gained by a click leaves the lines in place.
  const bool h = emphasized_ || (states_ && (states_->has(InteractionState::pressed) ||
                                             (states_->has(InteractionState::focused) && byKey)));
  if (h == highlighted_) return;
  highlighted_ = h;
  update();
  // The previous row's line borders this row too.
  repaintPrevious();
}

void ListRowSeparator::repaintPrevious() {
  if (ListRowSeparator* prev = neighbour(false)) prev->update();
}

ListRowSeparator* ListRowSeparator::neighbour(bool next) const {
  // Up to the widget that is one row among its siblings.
  QWidget* node = parentWidget();
  for (int depth = 0; node && depth < 32; ++depth) {
    QWidget* parent = node->parentWidget();
    if (!parent) return nullptr;
    int siblings = 0;
    for (QObject* c : parent->children())
      if (qobject_cast<QWidget*>(c)) ++siblings;
    // The first level with several child widgets is taken as the list. Hidden siblings count here
    // but are passed over as candidates below, and the search climbs no further even when it finds
    // no neighbour.
    if (siblings > 1) {
      // The list owns the rows' order: it places them top to bottom.
      const QRect me = node->geometry();
      ListRowSeparator* best = nullptr;
      int bestDistance = 0;
      for (QObject* c : parent->children()) {
        auto* w = qobject_cast<QWidget*>(c);
        if (!w || w == node || w->isHidden()) continue;
        ListRowSeparator* s = separatorIn(w);
        if (!s) continue;
        const QRect g = w->geometry();
        // QRect::bottom() is top + height - 1, so touching rows are 1 apart: a row at 0 with
        // height 48 has bottom 47, and the next begins at 48. Negative distances are rows on the
        // other side or overlapping ones.
        const int d = next ? g.top() - me.bottom() : me.top() - g.bottom();
        if (d < 0) continue;
        if (!best || d < bestDistance) {
          best = s;
          bestDistance = d;
        }
      }
      return best;
    }
    node = parent;
  }
  return nullptr;
}

bool ListRowSeparator::drawsLine() const {
  if (!separated_ || highlighted_) return false;
  if (ListRowSeparator* n = neighbour(true); n && n->highlighted()) return false;
  return true;
}

std::optional<double> ListRowSeparator::currentOverhang() const {
  if (!isVisible() && !parentWidget()) return std::nullopt;
  const QWidget* top = window();
  // Measured in the window's coordinates, so a shift of any ancestor, such as scrolled content,
  // changes the result.
  const QPointF bottomLeft = mapTo(top, QPointF(0, height()));
  const double y = bottomLeft.y();
  if (!std::isfinite(y)) return std::nullopt;
  return separatorOverhang(y, pixelRatio());
}

std::optional<QRectF> ListRowSeparator::lineRect() const {
  if (!drawsLine()) return std::nullopt;
  std::optional<QRectF> marker;
  // A hidden, deleted or zero-width marker counts as none, and the line then starts at the row's
  // edge.
  if (marker_ && marker_->isVisible() && marker_->width() > 0) {
    // mapTo needs an ancestor of the marker, so the position is taken in the row, the common
    // parent, and then made relative to this overlay.
    const QPoint tl = marker_->mapTo(const_cast<ListRowSeparator*>(this)->parentWidget(), QPoint(0, 0));
    marker = QRectF(tl - pos(), QSizeF(marker_->size()));
  }
  return separatorLineRect(size(), marker, layoutDirection() == Qt::RightToLeft, kEndIndent,
                           currentOverhang().value_or(0), pixelRatio());
}

void ListRowSeparator::paintEvent(QPaintEvent*) {
  // Cleared before the early return: when no line is drawn, realign has no painted position to
  // compare and asks for no frames.
  paintedOverhang_.reset();
  repaintRequested_ = false;
  const std::optional<QRectF> r = lineRect();
  if (!r) return;
  paintedOverhang_ = currentOverhang().value_or(0);
  const Color c = color_ ? *color_ : Divider::colorOf(this);
  QPainter p(this);
  p.fillRect(*r, c.toQColor());
}

// Repaints only after two checks in a row see the same new overhang. Painted at 0 and now at 0.5,
// the first check stores 0.5 as pending, the second calls update(), and once the paint has
// recorded 0.5 the third returns false. A row still moving just replaces the pending value each
// time.
bool ListRowSeparator::realign() {
  if (!paintedOverhang_) return false;
  const std::optional<double> now = currentOverhang();
  if (!now) return false;
  const double d = *now - *paintedOverhang_;
  if (std::abs(d) < 0.01) {
    pendingOverhang_.reset();
    return false;
  }
  if (pendingOverhang_ && std::abs(*now - *pendingOverhang_) < 0.01) {
    // A repaint already requested but not yet carried out asks for no more frames; otherwise a
    // widget that is never painted would keep the scheduler running.
    if (repaintRequested_) return false;
    repaintRequested_ = true;
    update();
    return true;
  }
  pendingOverhang_ = now;
  return true;
}

bool ListRowSeparator::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    // Keeps the line above children added to the row since the last resize.
    raise();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quorvex::ui
