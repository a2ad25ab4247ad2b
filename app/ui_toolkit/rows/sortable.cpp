/*
 * Lets list rows be reordered by drag or keyboard while a sort mode is on. The mode is set on a
 * host widget and read by the sortable items below it, which enable their drag area and publish a
 * record of index and mode. The trailing slot takes such a record and trades its normal view for a
 * drag handle, driven by one controller that runs from 0 (normal) to 1 (sorting). A focused handle
 * turns keys into reorder calls on the enclosing list and scrolls itself back into view after a
 * move. Motion and key decisions are plain functions, and the widgets apply their results.
 */
#include "app/ui_toolkit/rows/sortable.h"

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

// A type of its own because scopes are looked up by type; a bare bool could meet an unrelated
// scope.
struct SortMode {
  bool sorting = false;
  bool operator==(const SortMode&) const = default;
};

// Progress of x through the part a..b of a longer animation, held at 0 before it and 1 after it:
// (0.2, 0.8, 0.5) gives 0.5. a and b must differ.
double sortInterval(double a, double b, double x) { return std::clamp((x - a) / (b - a), 0.0, 1.0); }

const Curve& handleSpring() {
  static const SpringCurve curve(SpringDescription::withDurationAndBounce(std::chrono::milliseconds(350), 0.55), 0.65);
  return curve;
}

// The last control value lies above 1, so the curve overshoots before it settles and the returning
// trailing view briefly grows past its full size.
const Curve& easeOutBack() {
  static const Cubic curve(0.175, 0.885, 0.32, 1.275);
  return curve;
}

// Three level strokes from x 4 to 20, spaced evenly about y 12. Built on first use and shared by
// the handles.
GlyphPtr sortHandleGlyph() {
  static const GlyphPtr glyph = [] {
    auto g = std::make_shared<Glyph>();
    for (double y : {7.0, 12.0, 17.0}) g->parts.push_back(polyline(GlyphRole::line, {{4, y, 0}, {20, y, 0}}));
    return g;
  }();
  return glyph;
}

SortKey sortKeyOf(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
      return SortKey::select;
    case Qt::Key_Escape: return SortKey::escape;
    case Qt::Key_Up: return SortKey::up;
    case Qt::Key_Down: return SortKey::down;
    case Qt::Key_Left: return SortKey::left;
    case Qt::Key_Right: return SortKey::right;
    default: return SortKey::other;
  }
}

}  // namespace

// The nearest scope may belong to an ancestor. Only one hosted by this very widget is updated;
// otherwise a new scope is made here, so an outer list keeps its own mode.
void SortModeScope::place(QWidget* host, bool sorting) {
  auto* existing = static_cast<ValueScope<SortMode>*>(Scope<SortMode>::nearest(host));
  if (existing && existing->host() == host) {
    existing->set({sorting});
    return;
  }
  new ValueScope<SortMode>(host, SortMode{sorting});
}

// No value means that there is no sort scope above, which differs from a scope whose mode is off.
std::optional<bool> SortModeScope::of(QWidget* context) {
  const auto v = Scope<SortMode>::of(context);
  if (!v) return std::nullopt;
  return v->sorting;
}

std::optional<bool> SortModeScope::maybeOf(const QWidget* context) {
  const auto v = Scope<SortMode>::maybeOf(context);
  if (!v) return std::nullopt;
  return v->sorting;
}

// ---- SortableItem

SortableItem::SortableItem(std::size_t index, QWidget* child, QWidget* parent)
    : ReorderDragStartListener(index, false, child, parent) {
  // The base starts disabled; this enables it at once if the mode above is already on.
  publish();
}

void SortableItem::setItemIndex(std::size_t index) {
  // The index must be stored first, since publish() reads it back for the record.
  setIndex(index);
  publish();
}

void SortableItem::dependenciesChanged() {
  publish();
  ReorderDragStartListener::dependenciesChanged();
}

void SortableItem::publish() {
  // The mode comes from above this item, never from its own record.
  const bool sorting = parentWidget() ? SortModeScope::of(this).value_or(false) : false;
  setEnabled(sorting);
  const SortableRecord record{index(), sorting};
  // The nearest record can be that of an outer sortable item, so the host is compared before the
  // record is overwritten.
  auto* existing = static_cast<ValueScope<SortableRecord>*>(Scope<SortableRecord>::nearest(this));
  if (existing && existing->host() == this)
    existing->set(record);
  else
    new ValueScope<SortableRecord>(this, record);
}

std::optional<SortableRecord> SortableItem::maybeOf(QWidget* context) {
  const auto v = Scope<SortableRecord>::of(context);
  if (!v) return std::nullopt;
  return *v;
}

bool SortableItem::isSorting(QWidget* context) {
  const auto r = maybeOf(context);
  return r && r->sorting;
}

// ---- motion and keys

SortMotion sortMotionAt(double t, bool sorting) {
  SortMotion m{};
  if (sorting) {
    // Entering: the trailing view is gone by t = 0.2 and the width has settled by 0.5, while the
    // handle springs in over the whole run.
    m.trailingScale = 1 - Curves::easeIn()->transform(sortInterval(0, 0.2, t));
    m.width = Curves::easeOutCubic()->transform(sortInterval(0, 0.5, t));
    m.handle = handleSpring().transform(t);
  } else {
    // Leaving runs t from 1 down to 0, so 1 - t is the elapsed part. At t = 0.5 the handle is
    // already out (its part ends at 0.55), the width is midway through its interval and the
    // trailing view has just begun to grow (from 0.4 elapsed). Both ends agree with the entering
    // branch, so a finished run can turn round without a jump.
    m.trailingScale = easeOutBack().transform(sortInterval(0.4, 1.0, 1 - t));
    m.width = 1 - Curves::easeInOutCubic()->transform(sortInterval(0.2, 0.8, 1 - t));
    m.handle = Curves::easeOut()->transform(sortInterval(0.55, 1.0, t));
  }
  return m;
}

SortKeyResult sortHandleKey(SortKey key, bool keyDown, bool grabbed, std::size_t index,
                            std::optional<std::size_t> itemCount) {
  SortKeyResult r;
  r.grabbed = grabbed;
  // The press toggles the grab; the release is consumed too, but changes nothing, so one stroke
  // toggles once.
  if (key == SortKey::select) {
    if (keyDown) r.grabbed = !grabbed;
    r.handled = true;
    return r;
  }
  // Without a grab the arrows and Escape stay unhandled and go on to the base class.
  if (!grabbed || !keyDown) return r;
  if (key == SortKey::escape) {
    r.grabbed = false;
    r.handled = true;
    return r;
  }
  int step = 0;
  switch (key) {
    case SortKey::up: step = -1; break;
    case SortKey::down: step = 1; break;
    // Sideways arrows are consumed during a grab although they move nothing.
    case SortKey::left:
    case SortKey::right: step = 0; break;
    default: return r;
  }
  r.handled = true;
  if (!itemCount || step == 0) return r;
  // index is unsigned, so stepping up from 0 would wrap round to a huge target.
  if (step < 0 && index == 0) return r;
  const std::size_t target = step < 0 ? index - 1 : index + 1;
  // With 5 items, down at index 2 gives (2, 3); down at index 4 would give 5, so the key is
  // consumed without a move.
  if (target < *itemCount && index < *itemCount) r.reorder = std::make_pair(index, target);
  return r;
}

// ---- SortHandle

SortHandle::SortHandle(std::size_t index, QWidget* parent) : View(parent), index_(index), fill_(this), reveal_(this) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);
  installNodeAccessibility();
  icon_ = new GlyphIcon(sortHandleGlyph(), this);
  // Presses on the icon fall through to the handle.
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (const auto l10n = Scope<UiLocalizations>::maybeOf(this)) setAccessibleName(l10n->sort());
  fill_.addListener([this] { update(); }, this);
  reveal_.addListener(
      [this] {
        if (revealView_)
          revealView_->jumpTo(revealFrom_ + (revealTo_ - revealFrom_) * Curves::easeInOut()->transform(reveal_.value()));
      },
      this);
}

SortHandle::~SortHandle() = default;

std::optional<QString> SortHandle::accessibleText(QAccessible::Text t) const {
  if (t == QAccessible::Name) {
    // The row's own title: the first text of the sortable row outside this handle.
    QString title;
    // Climbs to the nearest sortable item and stops there, even if it holds no text, so the title
    // of an outer row is never read.
    for (const QWidget* w = parentWidget(); w && title.isEmpty(); w = w->parentWidget()) {
      if (!dynamic_cast<const SortableItem*>(w)) continue;
      for (const QWidget* child : w->findChildren<QWidget*>()) {
        if (isAncestorOf(child)) continue;
        if (const auto* row = dynamic_cast<const RowText*>(child)) title = row->text();
        else if (const auto* text = dynamic_cast<const StyledText*>(child)) title = text->text();
        if (!title.isEmpty()) break;
      }
      break;
    }
    // Read now: the handle is often made before it is placed under the texts.
    const auto l10n = Scope<UiLocalizations>::maybeOf(this);
    const QString sort = l10n ? l10n->sort() : accessibleName();
    return title.isEmpty() ? sort : sort.isEmpty() ? title : sort + QLatin1Char(' ') + title;
  }
  if (t == QAccessible::Description) {
    const OrmellReorderableListView* list = enclosingReorderableList(this);
    if (!list || list->itemCount() == 0) return std::nullopt;
    // Counted from one for the listener: index 2 of 10 reads "3/10".
    return QStringLiteral("%1/%2").arg(index_ + 1).arg(list->itemCount());
  }
  return std::nullopt;
}

void SortHandle::setIndex(std::size_t index) {
  if (index == index_) return;
  // The direction has to be taken before the old index is overwritten; it decides which edge is
  // revealed.
  const bool grew = index > index_;
  index_ = index;
  if (focused_) revealAfterMove(grew);
}

double SortHandle::fillAlpha() const { return fillFrom_ + (fillTo_ - fillFrom_) * fill_.value(); }

QSizeF SortHandle::measure(const BoxConstraints& constraints) const {
  return constraints.constrain({double(kHitSize), double(kHitSize)});
}

// Starts the fill from the alpha now on show, so a change halfway doesn't jump: a grab at 0.06 on
// the way to 0.12 runs from 0.06 to 0.16. fillAlpha() must therefore be read before fillTo_
// changes and the controller restarts.
void SortHandle::retarget() {
  const double target = grabbed_ ? 0.16 : focused_ ? 0.12 : 0.0;
  if (target == fillTo_ && !fill_.isAnimating()) return;
  fillFrom_ = fillAlpha();
  fillTo_ = target;
  fill_.setDuration(motionDuration(this, std::chrono::milliseconds(200)));
  fill_.forward(0.0);
  const ColorSchemePtr scheme = contextColorScheme(this);
  static_cast<GlyphIcon*>(icon_)->setColor(grabbed_ && scheme ? std::optional<Color>(scheme->primary) : std::nullopt);
  update();
}

void SortHandle::setGrabbed(bool grabbed) {
  if (grabbed == grabbed_) return;
  grabbed_ = grabbed;
  retarget();
}

bool SortHandle::handleKey(QKeyEvent* event, bool down) {
  OrmellReorderableListView* list = enclosingReorderableList(this);
  const std::optional<std::size_t> count = list ? std::optional(list->itemCount()) : std::nullopt;
  const SortKeyResult r = sortHandleKey(sortKeyOf(event), down, grabbed_, index_, count);
  if (!r.handled) return false;
  setGrabbed(r.grabbed);
  // The list's callback may rebuild rows, so this comes last and no member is touched after it.
  if (r.reorder && list) list->reorder(r.reorder->first, r.reorder->second);
  return true;
}

void SortHandle::keyPressEvent(QKeyEvent* event) {
  if (!handleKey(event, true)) View::keyPressEvent(event);
}

void SortHandle::keyReleaseEvent(QKeyEvent* event) {
  if (!handleKey(event, false)) View::keyReleaseEvent(event);
}

void SortHandle::focusInEvent(QFocusEvent* event) {
  focused_ = true;
  retarget();
  View::focusInEvent(event);
}

void SortHandle::focusOutEvent(QFocusEvent* event) {
  focused_ = false;
  // Set directly rather than through setGrabbed(), so one retarget() covers the loss of both focus
  // and grab.
  grabbed_ = false;
  retarget();
  View::focusOutEvent(event);
}

void SortHandle::revealAfterMove(bool grew) {
  // The callback runs after the frame, when the handle may have been deleted; the guarded pointer
  // turns that into an early return.
  QPointer<SortHandle> self(this);
  FrameScheduler::instance().addPostFrameCallback(
      [self, grew](Duration) {
        if (!self) return;
        ScrollView* view = nullptr;
        for (QWidget* w = self->parentWidget(); w && !view; w = w->parentWidget()) view = dynamic_cast<ScrollView*>(w);
        if (!view) return;
        const QRect r(self->mapTo(view, QPoint(0, 0)), self->size());
        // Just enough to show the handle: its end edge after a move down,
        // its start edge after a move up.
        double delta = 0;
        // QRect's bottom() is one less than top plus height, hence the + 1. An end edge at 430 in
        // a view 400 high scrolls by 30.
        if (grew && r.bottom() + 1 > view->height())
          delta = r.bottom() + 1 - view->height();
        else if (!grew && r.top() < 0)
          delta = r.top();
        if (delta == 0) return;
        const double from = view->position().pixels();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // doesn't allow.
        const double to = std::clamp(from + delta, view->position().minScrollExtent(),
                                     std::max(view->position().minScrollExtent(), view->position().maxScrollExtent()));
        // Stopped before the view and the end points change, so that no tick mixes old and new
        // values.
        self->reveal_.stop();
        self->reveal_.setDuration(motionDuration(self, std::chrono::milliseconds(200)));
        self->revealView_ = view;
        self->revealFrom_ = from;
        self->revealTo_ = to;
        self->reveal_.forward(0.0);
        // If the run is already complete on return from forward(), this still puts the view at its
        // end.
        if (self->reveal_.isCompleted()) view->jumpTo(to);
      },
      this);
}

void SortHandle::layoutChildren() {
  const QSizeF s = measureWidget(icon_, BoxConstraints::loose(size()));
  icon_->setGeometry(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s).toAlignedRect());
}

void SortHandle::paintEvent(QPaintEvent*) {
  const double alpha = fillAlpha();
  if (alpha <= 0) return;
  const ColorSchemePtr scheme = contextColorScheme(this);
  if (!scheme) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(scheme->onSurface.withAlpha(alpha).toQColor());
  p.drawEllipse(QRectF((width() - kCircle) / 2.0, (height() - kCircle) / 2.0, kCircle, kCircle));
}

// ---- SortableTrailing

SortableTrailing::SortableTrailing(SortableRecord record, QWidget* trailing, QWidget* parent)
    : View(parent), record_(record), trailing_(trailing), controller_(this) {
  if (trailing_) trailing_->setParent(this);
  // Set before the listeners are added: a slot created in sort mode shows its handle at once,
  // without an entrance.
  controller_.setValue(record.sorting ? 1.0 : 0.0);
  controller_.addListener([this] { place(); }, this);
  controller_.addStatusListener([this](AnimationStatus) { sync(); }, this);
  sync();
}

void SortableTrailing::setRecord(SortableRecord record) {
  if (record == record_) return;
  const bool modeChanged = record.sorting != record_.sorting;
  // Stored before the animation starts, because the status listener calls sync(), which reads it.
  record_ = record;
  if (handle_) handle_->setIndex(record_.index);
  if (modeChanged) {
    if (record_.sorting) {
      controller_.setDuration(motionDuration(this, std::chrono::milliseconds(kSortEnterMs)));
      controller_.animateTo(1.0);
    } else {
      controller_.setDuration(motionDuration(this, std::chrono::milliseconds(kSortLeaveMs)));
      controller_.animateBack(0.0);
    }
  }
  sync();
}

void SortableTrailing::sync() {
  // The handle outlives the mode until the leaving run ends, so that it can slide out.
  const bool needHandle = record_.sorting || controller_.isAnimating();
  if (needHandle && !handle_) {
    handle_ = new SortHandle(record_.index, this);
    // A child added to a parent already on screen stays hidden until shown.
    handle_->show();
  } else if (!needHandle && handle_) {
    delete handle_;
    // Cleared at once, since place() below tests the pointer.
    handle_ = nullptr;
  }
  // Hidden trailing views take no focus or taps while sorting.
  if (trailing_) {
    setInputExcluded(trailing_, record_.sorting);
    trailing_->setAccessibleDescription(record_.sorting ? QStringLiteral("hidden") : QString());
  }
  updateGeometry();
  place();
}

QSizeF SortableTrailing::measure(const BoxConstraints& constraints) const {
  const BoxConstraints loose = constraints.loosen();
  const QSizeF t = trailing_ ? measureWidget(trailing_, loose) : QSizeF();
  const double w = motion().width;
  if (!handle_) return constraints.constrain(t);
  const QSizeF h = measureWidget(handle_, loose);
  // The width blends from the trailing view to the handle: 80 and 48 at w = 0.5 give 64. The
  // height is the larger of the two throughout, so the row doesn't change height midway.
  return constraints.constrain({t.width() + (h.width() - t.width()) * w, std::max(t.height(), h.height())});
}

qreal SortableTrailing::minIntrinsicWidth(qreal height) const { return maxIntrinsicWidth(height); }

qreal SortableTrailing::maxIntrinsicWidth(qreal) const {
  return measure(BoxConstraints{}).width();
}

void SortableTrailing::resizeEvent(QResizeEvent*) { place(); }

void SortableTrailing::place() {
  const SortMotion m = motion();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Children are measured without bounds, so they keep their natural size while this widget's own
  // width is still changing.
  const BoxConstraints loose = BoxConstraints::loose(QSizeF(BoxConstraints::kInfinity, BoxConstraints::kInfinity));
  if (trailing_) {
    const QSizeF s = measureWidget(trailing_, loose);
    const double x = rtl ? 0 : width() - s.width();
    const QRectF full(QPointF(x, (height() - s.height()) / 2), s);
    if (m.trailingScale <= 0) {
      trailing_->hide();
    } else {
      // Scaled about its own centre.
      const QSizeF scaled = s * m.trailingScale;
      trailing_->setGeometry(QRectF(full.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled).toAlignedRect());
      trailing_->show();
    }
  }
  if (handle_) {
    const QSizeF s = measureWidget(handle_, loose);
    // The handle slides in from beyond the trailing edge: 48 wide at progress 0.25, it is still 36
    // pixels out. Right-to-left mirrors this at the left edge.
    const double slide = (1 - m.handle) * s.width();
    const double x = rtl ? -slide : width() - s.width() + slide;
    handle_->setGeometry(QRectF(QPointF(x, (height() - s.height()) / 2), s).toAlignedRect());
    handle_->raise();
  }
  // The wanted width follows the animation, so the parent has to be told on each placement.
  updateGeometry();
}

}  // namespace quorvex::ui
