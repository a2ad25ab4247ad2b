/*
 * Lays out a column of keyed rows whose additions grow in and whose removals collapse. setEntries
 * passes the shown and the wanted keys to EntryTransitions::sync, which starts a controller run
 * for added and removed keys and returns the order to show, leaving rows included. A controller
 * tick runs EntryTransition::sync, which sets the content's fade and has the column place its rows
 * again. Once a leaving run ends, the controller drops out of the map and a microtask reaches
 * handleLeft, which discards the row.
 */
#include "app/ui_toolkit/rows/animated_entries.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/rows/list_sections.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

// Progress of x through a…b, held to 0…1: 0.75 in 0.5…1.0 gives 0.5. An empty range acts as a
// step, which also avoids a division by zero.
double entryInterval(double a, double b, double x) {
  if (b <= a) return x >= b ? 1.0 : 0.0;
  return std::clamp((x - a) / (b - a), 0.0, 1.0);
}

void setFade(QWidget* w, double opacity) {
  auto* fade = dynamic_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  if (opacity >= 1.0) {
    if (fade) w->setGraphicsEffect(nullptr);
    return;
  }
  if (!fade) {
    fade = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(fade);
  }
  fade->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

std::vector<QString> uniqueKeys(const std::vector<QString>& keys) {
  std::vector<QString> out;
  std::set<QString> seen;
  for (const QString& k : keys)
    if (seen.insert(k).second) out.push_back(k);
  return out;
}

}  // namespace

// Collects each run of removed keys and files it under the next kept key: old a b c d with next a
// d e stores b c under d and gives a b c d e. A run with no kept key after it stays in pending and
// goes last.
std::vector<QString> keepLeaving(const std::vector<QString>& oldKeys, const std::vector<QString>& nextKeys) {
  const std::vector<QString> old = uniqueKeys(oldKeys), next = uniqueKeys(nextKeys);
  const std::set<QString> kept(next.begin(), next.end());
  std::map<QString, std::vector<QString>> runs;
  std::vector<QString> pending;
  for (const QString& k : old) {
    if (!kept.count(k)) {
      pending.push_back(k);
    } else if (!pending.empty()) {
      runs[k] = std::move(pending);
      pending.clear();
    }
  }
  std::vector<QString> out;
  for (const QString& k : next) {
    if (const auto it = runs.find(k); it != runs.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    out.push_back(k);
  }
  out.insert(out.end(), pending.begin(), pending.end());
  return out;
}

// ---- EntryTransitions

EntryTransitions::EntryTransitions(QObject* owner, std::function<void(const QString&)> onLeft)
    : owner_(owner), onLeft_(std::move(onLeft)) {}

EntryTransitions::~EntryTransitions() { dispose(); }

void EntryTransitions::dispose() { controllers_.clear(); }

AnimationController* EntryTransitions::animationOf(const QString& key) const {
  const auto it = controllers_.find(key);
  return it == controllers_.end() ? nullptr : it->second.get();
}

ItemPosition EntryTransitions::positionOf(const QString& key) const {
  const auto it = positions_.find(key);
  return it == positions_.end() ? ItemPosition::middle : it->second;
}

// The start value counts for a new controller only. One that exists keeps its progress, which is
// what lets a row turn round halfway.
AnimationController* EntryTransitions::take(const QString& key, double value) {
  auto& slot = controllers_[key];
  if (!slot) {
    AnimationController::Options o;
    o.value = value;
    slot = std::make_unique<AnimationController>(owner_, o);
    AnimationController* c = slot.get();
    std::weak_ptr<char> alive = alive_;
    c->addStatusListener([this, key, c, alive](AnimationStatus s) {
      // A run back to zero matters only for a key still leaving; the weak pointer stops callbacks
      // that outlive this object.
      if (alive.expired() || s != AnimationStatus::dismissed || !leaving_.count(key)) return;
      leaving_.erase(key);
      auto it = controllers_.find(key);
      if (it == controllers_.end() || it->second.get() != c) return;
      // Out of the map at once; gone for good after the current callback.
      std::shared_ptr<AnimationController> held(std::move(it->second));
      controllers_.erase(it);
      // The listener belongs to the controller now finishing, so held keeps both alive until it
      // has returned. A key added again before the microtask runs gets a new controller.
      FrameScheduler::instance().scheduleMicrotask([this, key, held, alive] {
        if (alive.expired()) return;
        positions_.erase(key);
        if (onLeft_) onLeft_(key);
      });
    });
  }
  return slot.get();
}

void EntryTransitions::leave(const QString& key, Duration duration) {
  if (leaving_.count(key)) return;
  leaving_.insert(key);
  AnimationController* c = take(key, 1.0);
  c->setDuration(duration);
  c->reverse();
}

std::vector<QString> EntryTransitions::sync(const std::vector<QString>& oldKeys, const std::vector<QString>& nextKeys,
                                            Duration duration) {
  const std::vector<QString> next = uniqueKeys(nextKeys);
  const std::set<QString> nextSet(next.begin(), next.end());
  // Keys already leaving are left out of oldSet, so one that is wanted again counts as an
  // addition: leaving at 0.4, it runs forward from 0.4. One still unwanted is not started twice.
  std::set<QString> oldSet;
  for (const QString& k : oldKeys)
    if (!leaving_.count(k)) oldSet.insert(k);
  for (const QString& k : oldSet)
    if (!nextSet.count(k)) leave(k, duration);
  for (const QString& k : next) {
    if (oldSet.count(k)) continue;
    // One that comes back while leaving turns round from where it is.
    leaving_.erase(k);
    AnimationController* c = take(k, 0.0);
    c->setDuration(duration);
    c->forward();
  }
  return keepLeaving(oldKeys, next);
}

// Leaving rows are not counted, so their neighbours take their final positions at once while they
// keep their own last one. With a b c, c leaving and trailing 0, b is placed as index 1 of 2;
// trailing adds items that follow the keys.
void EntryTransitions::place(const std::vector<QString>& keys, std::size_t trailing) {
  std::vector<QString> live;
  for (const QString& k : keys)
    if (!leaving_.count(k)) live.push_back(k);
  const std::size_t n = live.size() + trailing;
  for (std::size_t i = 0; i < live.size(); ++i) positions_[live[i]] = itemPositionOf(i, n);
}

// ---- EntryTransition

EntryTransition::EntryTransition(QWidget* child, QWidget* parent) : View(parent), child_(child) {
  if (child_) child_->setParent(this);
}

void EntryTransition::setAnimation(AnimationController* controller, bool leaving) {
  // rebuild() also calls this for rows whose controller has not changed; without this test they
  // would gather one more listener each time.
  if (controller != controller_) {
    // An old controller may be gone already; its listener is guarded by this row.
    controller_ = controller;
    if (controller_) controller_->addListener([this] { sync(); }, this);
  }
  leaving_ = leaving;
  setInputExcluded(this, leaving_);
  sync();
}

double EntryTransition::heightFactor() const {
  return controller_ ? Curves::easeInOutCubic()->transform(controller_->value()) : 1.0;
}

// Content stays invisible for the first half of the growth: at 0.5 the row has half its height and
// opacity 0, at 0.75 opacity 0.5. Without a controller the row is at rest, fully open.
double EntryTransition::opacity() const {
  return controller_ ? entryInterval(0.5, 1.0, controller_->value()) : 1.0;
}

QSizeF EntryTransition::measure(const BoxConstraints& constraints) const {
  // Loosened, so that a minimum height does not stretch the child; its natural height is then
  // scaled, 48 becoming 24 at half.
  const QSizeF s = child_ ? measureWidget(child_, constraints.loosen()) : QSizeF();
  const double w = constraints.hasBoundedWidth() ? constraints.maxWidth : s.width();
  return constraints.constrain({w, s.height() * heightFactor()});
}

void EntryTransition::resizeEvent(QResizeEvent*) { sync(); }

void EntryTransition::dependenciesChanged() {
  notifyDescendants(this);
  View::dependenciesChanged();
}

void UnfoldEntryTransition::dependenciesChanged() {
  notifyDescendants(this);
  View::dependenciesChanged();
}

void AnimatedEntries::dependenciesChanged() {
  notifyDescendants(this);
  View::dependenciesChanged();
}

void EntryTransition::sync() {
  if (!child_) return;
  // The child keeps its full height and the shorter row clips it, rather than squeezing its
  // layout.
  const QSizeF s = measureWidget(child_, BoxConstraints{double(width()), double(width()), 0, BoxConstraints::kInfinity});
  child_->setGeometry(0, 0, width(), static_cast<int>(std::lround(s.height())));
  setFade(child_, opacity());
  updateGeometry();
  // The column's place() may resize this row and so come back here through resizeEvent; that ends
  // once the size no longer changes, as Qt then sends no resize.
  if (auto* p = dynamic_cast<AnimatedEntries*>(parentWidget())) p->relayoutRows();
}

// ---- UnfoldEntryTransition

UnfoldLook unfoldLookAt(double value, std::size_t index, double count) {
  const double i = static_cast<double>(index);
  // d is the distance from the middle of the run, 0 there and near 1 at its ends, and it delays
  // the fade. With 4 rows at value 0.5, row 0 (d 0.75) sits 0.25 of its height up with opacity
  // 0.25, row 1 (d 0.25) 0.75 up with opacity 0.75.
  const double half = count / 2;
  const double d = half > 0 ? std::min(1.0, std::abs(half - i - 0.5) / half) : 0.0;
  return {-(i + 0.5) * (1 - value), entryInterval(0.5 * d, 0.5 + 0.5 * d, value)};
}

double unfoldCurveValue(const AnimationController& c) {
  static const Cubic easeInCubic(0.55, 0.055, 0.675, 0.19);
  const double t = c.value();
  return c.status() == AnimationStatus::reverse ? easeInCubic.transform(t) : Curves::easeOutCubic()->transform(t);
}

UnfoldEntryTransition::UnfoldEntryTransition(const AnimationController* animation, std::size_t index, double count,
                                             QWidget* child, QWidget* parent)
    : View(parent), animation_(animation), index_(index), count_(count), child_(child) {
  if (child_) child_->setParent(this);
}

UnfoldLook UnfoldEntryTransition::look() const {
  return unfoldLookAt(animation_ ? unfoldCurveValue(*animation_) : 1.0, index_, count_);
}

QSizeF UnfoldEntryTransition::measure(const BoxConstraints& constraints) const {
  return child_ ? measureWidget(child_, constraints) : constraints.smallest();
}

void UnfoldEntryTransition::resizeEvent(QResizeEvent*) { sync(); }

// Nothing in this class listens to the animation; a new value shows when sync() is called or the
// row is resized.
void UnfoldEntryTransition::sync() {
  if (!child_) return;
  const UnfoldLook l = look();
  child_->setGeometry(0, static_cast<int>(std::lround(l.dy * height())), width(), height());
  setFade(child_, l.opacity);
}

// ---- AnimatedEntries

AnimatedEntries::AnimatedEntries(std::vector<Entry> entries, bool grouped, QWidget* parent)
    : View(parent), grouped_(grouped), transitions_(this, [this](const QString& key) { handleLeft(key); }) {
  // First rows get no controller, so they appear at full size without an animation.
  for (const Entry& e : entries) {
    if (rows_.count(e.key) || !e.view) continue;  // the first of a key only
    rows_[e.key] = new EntryTransition(e.view, this);
    displayed_.push_back(e.key);
  }
  current_ = displayed_;
  rebuild();
}

AnimatedEntries::~AnimatedEntries() { transitions_.dispose(); }

void AnimatedEntries::setEntries(std::vector<Entry> entries) {
  std::vector<QString> keys;
  for (const Entry& e : entries) {
    if (!e.view || std::find(keys.begin(), keys.end(), e.key) != keys.end()) continue;
    keys.push_back(e.key);
    auto it = rows_.find(e.key);
    if (it == rows_.end()) {
      rows_[e.key] = new EntryTransition(e.view, this);
      rows_[e.key]->show();
    } else if (it->second->child() != e.view) {
      delete e.view;  // the row on screen stays; its view is the app's to update
    }
  }
  current_ = keys;
  displayed_ = transitions_.sync(displayed_, keys, motionDuration(this, std::chrono::milliseconds(300)));
  rebuild();
}

std::vector<QString> AnimatedEntries::displayedKeys() const { return displayed_; }

EntryTransition* AnimatedEntries::rowOf(const QString& key) const {
  const auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second;
}

void AnimatedEntries::handleLeft(const QString& key) {
  // The key may have been given back between the end of its run and this microtask; its row then
  // stays.
  if (std::find(current_.begin(), current_.end(), key) != current_.end()) return;
  // Must come before setAnimation(nullptr) below: that lays the column out again, and a row
  // without a controller measures at full height, which would push the others apart.
  std::erase(displayed_, key);
  if (auto it = rows_.find(key); it != rows_.end()) {
    it->second->setAnimation(nullptr, true);  // its controller is going
    it->second->deleteLater();
    rows_.erase(it);
  }
  rebuild();
}

void AnimatedEntries::rebuild() {
  if (grouped_) transitions_.place(displayed_);
  for (const QString& k : displayed_) {
    EntryTransition* row = rowOf(k);
    if (!row) continue;
    if (grouped_ && row->child()) ItemPositionProvider::place(row->child(), transitions_.positionOf(k));
    row->setAnimation(transitions_.animationOf(k), transitions_.isLeaving(k));
  }
  updateGeometry();
  place();
}

void AnimatedEntries::relayoutRows() {
  updateGeometry();
  place();
}

QSizeF AnimatedEntries::measure(const BoxConstraints& constraints) const {
  const double w = constraints.hasBoundedWidth() ? constraints.maxWidth : 0;
  double h = 0;
  for (const QString& k : displayed_)
    if (EntryTransition* r = rowOf(k)) h += r->measure(BoxConstraints{w, w, 0, BoxConstraints::kInfinity}).height();
  return constraints.constrain({w, h});
}

void AnimatedEntries::layoutChildren() { place(); }

void AnimatedEntries::place() {
  double y = 0;
  for (const QString& k : displayed_) {
    EntryTransition* r = rowOf(k);
    if (!r) continue;
    const double h = r->measure(BoxConstraints{double(width()), double(width()), 0, BoxConstraints::kInfinity}).height();
    // Edges are rounded, not heights, so rows meet without gaps and the error does not add up:
    // three rows of 10.4 get 10, 11 and 10, ending at 31.
    r->setGeometry(0, static_cast<int>(std::lround(y)), width(), static_cast<int>(std::lround(y + h) - std::lround(y)));
    y += h;
  }
}

QWidget* generateAnimatedSection(std::vector<AnimatedEntries::Entry> entries, std::optional<QString> title,
                                 std::optional<QString> footer) {
  auto* column = new GroupColumn;
  // Read before entries is moved from. An empty section gets no header, gap or footer, and rows
  // added later do not bring them.
  const bool any = !entries.empty();
  if (any) column->addChild(title ? static_cast<QWidget*>(new ListHeader(*title)) : new ListSectionGap);
  column->addChild(new AnimatedEntries(std::move(entries), true));
  if (any && footer) column->addChild(new ListFooter(*footer));
  return column;
}

}  // namespace quorvex::ui
