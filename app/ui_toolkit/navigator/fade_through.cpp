/*
 * Lets a box change its content while the old and the new child are both on screen. Each child
 * lives in an entry, a holder widget with one controller for its arrival and one for its leave,
 * and a change in either hands the holder to the transition function to be styled. A new child
 * starts the leave of the current entry and gets an entry of its own; a finished leave drops its
 * entry outside the controller's tick. The fade-through look and the fade-slide entrance turn
 * animation values into layer opacity and transforms.
 */
#include "app/ui_toolkit/navigator/fade_through.h"

#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/single_child_slot.h"
#include "app/ui_toolkit/view.h"

#include <algorithm>

namespace quorvex::ui {

// The holder spans the switcher and carries the layer effects, so the child inside can be aligned
// or replaced without touching the animations. The holder is the switcher's Qt child, and remove()
// deletes it together with the entry.
struct PageTransitionSwitcher::Entry {
  explicit Entry(QWidget* holder) : holder(holder), child(holder, ReplacedChild::deleted) {}
  std::unique_ptr<AnimationController> primary;
  std::unique_ptr<AnimationController> secondary;
  QWidget* holder;
  SingleChildSlot child;
  QString key;
  std::type_index type = typeid(QWidget);
  bool leaving = false;
};

PageTransitionSwitcher::PageTransitionSwitcher(Duration duration, Transition transition, QWidget* parent)
    : QWidget(parent), duration_(duration), transition_(std::move(transition)) {}

PageTransitionSwitcher::~PageTransitionSwitcher() {
  for (auto& e : entries_) {
    e->primary->stop();
    e->secondary->stop();
  }
}

QWidget* PageTransitionSwitcher::currentChild() const { return current_ ? current_->child.get() : nullptr; }

void PageTransitionSwitcher::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  for (auto& e : entries_) layoutEntry(*e);
}

void PageTransitionSwitcher::setChild(QWidget* child, const QString& key) {
  if (!child) return;
  if (current_ && current_->type == std::type_index(typeid(*child)) && current_->key == key) {
    current_->child.set(child);
    layoutEntry(*current_);
    apply(*current_);
    return;
  }
  // Only the very first child appears without motion. The counter stays 0 for it and grows with
  // each later entry, so the holders are named entry0, entry1 and so on.
  const bool first = entries_.empty() && childNumber_ == 0;
  if (!first) ++childNumber_;
  addEntry(child, key, !first);
}

void PageTransitionSwitcher::addEntry(QWidget* child, const QString& key, bool animate) {
  if (current_) {
    current_->leaving = true;
    current_->secondary->forward();
    current_ = nullptr;
  }
  auto entry = std::make_unique<Entry>(new QWidget(this));
  Entry* e = entry.get();
  AnimationController::Options o;
  o.duration = duration_;
  e->primary = std::make_unique<AnimationController>(this, o);
  e->secondary = std::make_unique<AnimationController>(this, o);
  e->holder->setObjectName(QStringLiteral("entry%1").arg(childNumber_));
  e->key = key;
  e->type = typeid(*child);
  e->child.set(child);
  const auto restyle = [this, e] { apply(*e); };
  // The listeners go on before forward() or setValue() below, so the first change of value already
  // restyles the holder.
  e->primary->addListener(restyle, this);
  e->secondary->addListener(restyle, this);
  e->primary->addStatusListener(
      [this, e](AnimationStatus s) {
        if (s == AnimationStatus::dismissed) remove(e);
      },
      this);
  e->secondary->addStatusListener(
      [this, e](AnimationStatus s) {
        if (s == AnimationStatus::completed) remove(e);
      },
      this);
  entries_.push_back(std::move(entry));
  current_ = e;
  layoutEntry(*e);
  e->holder->show();
  e->holder->raise();
  if (animate) e->primary->forward();
  else e->primary->setValue(1.0);
  apply(*e);
}

void PageTransitionSwitcher::remove(Entry* entry) {
  // Not from inside the controller's own tick: after this frame (or at once
  // when no frame runs).
  QPointer<PageTransitionSwitcher> self(this);
  // The removal can be queued twice for one entry, so the pointer may be stale by now: it is only
  // compared with the list until a match is found.
  const auto drop = [self, entry] {
    if (!self) return;
    auto& list = self->entries_;
    const auto it = std::find_if(list.begin(), list.end(), [entry](const auto& e) { return e.get() == entry; });
    if (it == list.end()) return;
    if (self->current_ == entry) self->current_ = nullptr;
    std::unique_ptr<Entry> gone = std::move(*it);
    list.erase(it);
    delete gone->holder;
  };
  if (FrameScheduler::instance().schedulerPhase() == SchedulerPhase::idle) {
    FrameScheduler::instance().scheduleMicrotask(drop, this);
  } else {
    FrameScheduler::instance().addPostFrameCallback([drop](Duration) { drop(); }, this);
  }
}

void PageTransitionSwitcher::setTransition(Transition transition) {
  transition_ = std::move(transition);
  for (auto& e : entries_) apply(*e);
}

void PageTransitionSwitcher::apply(Entry& entry) {
  if (transition_ && entry.holder) transition_(entry.holder, *entry.primary, *entry.secondary);
}

void PageTransitionSwitcher::layoutEntry(Entry& entry) {
  entry.holder->setGeometry(rect());
  if (!entry.child) return;
  // The child gets its natural size within the switcher's, then its place: in a width of 200, a
  // child 80 wide has x 60 when centred, 120 at the right and 0 otherwise.
  const QSizeF natural = entry.child.measure(BoxConstraints::loose(QSizeF(size())));
  const QSize s = natural.toSize();
  int x = 0, y = 0;
  if (alignment_ & Qt::AlignHCenter) x = (width() - s.width()) / 2;
  else if (alignment_ & Qt::AlignRight) x = width() - s.width();
  if (alignment_ & Qt::AlignVCenter) y = (height() - s.height()) / 2;
  else if (alignment_ & Qt::AlignBottom) y = height() - s.height();
  entry.child->setGeometry(QRect(QPoint(x, y), s));
}

void PageTransitionSwitcher::resizeEvent(QResizeEvent*) {
  for (auto& e : entries_) layoutEntry(*e);
}

// The old content is gone before the new one shows: `out` falls to 0 as `secondary` reaches 0.3,
// and `in` stays 0 until `primary` passes 0.3. Over 300 ms that is 90 ms of fading out, then 210
// ms of fading in and growing. A child that leaves in mid-arrival has both factors multiplied, so
// its opacity does not jump.
FadeThroughLook fadeThroughLook(double primary, double secondary) {
  static const Cubic inCurve(0.0, 0.0, 0.2, 1.0);
  static const Cubic outCurve(0.4, 0.0, 1.0, 1.0);
  const double in = primary < 0.3 ? 0.0 : inCurve.transform((primary - 0.3) / 0.7);
  const double out = secondary < 0.3 ? 1.0 - outCurve.transform(secondary / 0.3) : 0.0;
  return {in * out, 0.92 + 0.08 * in};
}

FadeThroughBox::FadeThroughBox(QWidget* parent, Qt::Alignment alignment)
    : PageTransitionSwitcher(motionDuration(parent, std::chrono::milliseconds(300)),
                             [](QWidget* entry, const AnimationController& p, const AnimationController& s) {
                               const FadeThroughLook look = fadeThroughLook(p.value(), s.value());
                               LayerInfo layer;
                               layer.opacity = look.opacity;
                               if (look.scale != 1.0) {
                                 const QPointF c(entry->width() / 2.0, entry->height() / 2.0);
                                 // Scales about the holder's centre: the last translate acts on a
                                 // point first, so the centre moves to the origin, is scaled there
                                 // and moves back.
                                 layer.transform = QTransform::fromTranslate(c.x(), c.y())
                                                       .scale(look.scale, look.scale)
                                                       .translate(-c.x(), -c.y());
                               }
                               setLayer(entry, layer);
                             },
                             parent) {
  setAlignment(alignment);
}

// `animation` is kept by reference and must outlive this object, whose destructor takes the
// listener off it.
FadeSlideEnter::FadeSlideEnter(QWidget* widget, AnimationController& animation, double distance)
    : QObject(widget), widget_(widget), animation_(animation), distance_(distance) {
  listener_ = animation_.addListener([this] { apply(); }, this);
  apply();
}

FadeSlideEnter::~FadeSlideEnter() { animation_.removeListener(listener_); }

double FadeSlideEnter::opacityAt(double t) { return std::clamp(t / 0.25, 0.0, 1.0); }

// Runs from `distance` at t 0 down to 0 at t 1, covering most of the way early.
double FadeSlideEnter::offsetAt(double t, double distance) {
  static const Cubic emphasized(0.05, 0.7, 0.1, 1.0);
  return distance * (1.0 - emphasized.transform(t));
}

void FadeSlideEnter::apply() {
  if (!widget_) return;
  const double t = animation_.value();
  LayerInfo layer;
  layer.opacity = opacityAt(t);
  const double dy = offsetAt(t, distance_);
  if (dy != 0.0) layer.transform = QTransform::fromTranslate(0, dy);
  setLayer(widget_, layer);
}

}  // namespace quorvex::ui
