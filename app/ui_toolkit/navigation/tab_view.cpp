#include "app/ui_toolkit/navigation/tab_view.h"

#include "app/ui_toolkit/pointer_event.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace quorvex::ui {

namespace {

// The toolkit's controllers take finite bounds only; tab positions never
// come near these.
constexpr double kUnbounded = 1e12;

void checkTabIndex(int value, int length) {
  if (value < 0 || value >= length)
    throw std::out_of_range("tab index " + std::to_string(value) + " outside [0, " + std::to_string(length) + ")");
}

}  // namespace

// --- TabController ---------------------------------------------------------

TabController::TabController(int initialIndex, int length, QObject* tickerOwner)
    : length_(length), index_(initialIndex), previousIndex_(initialIndex) {
  if (length < 0) throw std::out_of_range("negative tab count");
  if (length > 0) checkTabIndex(initialIndex, length);
  AnimationController::Options o;
  o.lowerBound = -kUnbounded;
  o.upperBound = kUnbounded;
  o.value = initialIndex;
  animation_ = std::make_unique<AnimationController>(tickerOwner, o);
  animation_->addListener([this] {
    if (runPending_ && !animation_->isAnimating()) finishRun();
  });
}

TabController::~TabController() = default;

double TabController::offset() const { return animation_ ? animation_->value() - index_ : 0.0; }

void TabController::setOffset(double value) {
  if (!animation_ || value == offset()) return;
  animation_->setValue(index_ + value);
}

void TabController::setIndex(int value) { changeIndex(value, Duration{0}); }

void TabController::animateTo(int value) { changeIndex(value, kAnimationDuration); }

void TabController::changeIndex(int value, Duration duration) {
  checkTabIndex(value, length_);
  if (value == index_ || length_ < 2 || disposed_) return;
  // A run still under way is cut short: it ends here, as a cancel.
  if (runPending_) finishRun();
  previousIndex_ = index_;
  index_ = value;
  if (duration <= Duration{0}) {
    ++changing_;
    animation_->setValue(index_);
    --changing_;
    notifyListeners();
    return;
  }
  ++changing_;
  notifyListeners();
  if (disposed_) return;
  runPending_ = true;
  animation_->animateTo(index_, duration, Curves::ease());
}

void TabController::finishRun() {
  runPending_ = false;
  --changing_;
  if (!disposed_) notifyListeners();
}

void TabController::dispose() {
  disposed_ = true;
  runPending_ = false;
  animation_.reset();
}

// --- PagerView -------------------------------------------------------------

PagerView::PagerView(QWidget* parent) : View(parent) {}

PagerView::~PagerView() = default;

void PagerView::setPages(std::vector<QWidget*> pages) {
  for (QWidget* p : pages)
    if (p->parentWidget() != this) p->setParent(this);
  pages_ = std::move(pages);
  place();
}

double PagerView::maxPixels() const { return std::max(0.0, (static_cast<double>(pages_.size()) - 1) * width()); }

double PagerView::page() const {
  sync();
  return width() > 0 ? pixels_ / width() : storedPage_;
}

void PagerView::sync() const {
  // A hidden pager hears of its new width only when shown: keep the page.
  if (syncedWidth_ == width()) return;
  syncedWidth_ = width();
  pixels_ = std::clamp(storedPage_ * width(), 0.0, maxPixels());
}

void PagerView::retireRun() {
  if (!run_) return;
  // The run may be the one whose listener is calling: delete it later.
  std::shared_ptr<AnimationController> old(run_.release());
  old->stop();
  FrameScheduler::instance().scheduleMicrotask([old] {});
  auto done = std::move(runDone_);
  runDone_ = nullptr;
  if (done) done();
}

void PagerView::jumpToPage(double page) {
  retireRun();
  storedPage_ = page;
  setPixels(page * width(), false);
}

bool PagerView::isAnimating() const { return run_ != nullptr; }

void PagerView::animateToPage(int page, Duration duration, CurvePtr curve, std::function<void()> done) {
  retireRun();
  if (width() <= 0 || duration <= Duration{0}) {
    jumpToPage(page);
    if (done) done();
    return;
  }
  sync();
  AnimationController::Options o;
  o.lowerBound = -kUnbounded;
  o.upperBound = kUnbounded;
  o.value = pixels_;
  run_ = std::make_unique<AnimationController>(this, o);
  runDone_ = std::move(done);
  AnimationController* run = run_.get();
  const bool user = userDriven_;
  run->addListener([this, run, page, user] {
    if (run_.get() != run) return;
    setPixels(run->value(), user);
    if (run->isAnimating()) return;
    storedPage_ = page;
    userDriven_ = false;
    retireRun();
    if (user) notify(ScrollNotification::Kind::scrollEnd);
  }, this);
  run->animateTo(page * width(), duration, std::move(curve));
}

std::vector<QWidget*> PagerView::visiblePages() const {
  std::vector<QWidget*> out;
  for (QWidget* p : pages_)
    if (p->isVisibleTo(this)) out.push_back(p);
  return out;
}

void PagerView::setPixels(double pixels, bool user) {
  sync();
  pixels = std::clamp(pixels, 0.0, maxPixels());
  if (pixels == pixels_ && !pages_.empty()) {
    place();
    return;
  }
  pixels_ = pixels;
  if (width() > 0) storedPage_ = pixels_ / width();
  place();
  if (user) notify(ScrollNotification::Kind::userScroll);
}

void PagerView::place() {
  sync();
  const double w = width();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    QWidget* p = pages_[i];
    const double left = static_cast<double>(i) * w - pixels_;
    const bool shown = w > 0 && left < w - 0.5 && left + w > 0.5;
    if (shown) p->setGeometry(static_cast<int>(std::round(left)), 0, width(), height());
    p->setVisible(shown);
  }
}

void PagerView::notify(ScrollNotification::Kind kind) {
  if (!onNotification) return;
  ScrollNotification n;
  n.kind = kind;
  n.metrics = ScrollMetrics{pixels_, 0, maxPixels(), static_cast<double>(width())};
  n.depth = 0;
  onNotification(n);
}

void PagerView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  place();
}

void PagerView::dragStart() {
  retireRun();
  userDriven_ = true;
}

void PagerView::dragUpdate(double dx) {
  sync();
  userDriven_ = true;
  setPixels(pixels_ - dx, true);
}

void PagerView::dragEnd(double velocity) {
  // Page snapping: a fling carries on to the next page in its direction.
  const double w = width();
  if (w <= 0) return;
  double target = pixels_ / w;
  if (velocity < -GestureSettings::kMinFlingVelocity) target += 0.5;
  else if (velocity > GestureSettings::kMinFlingVelocity) target -= 0.5;
  const int page = std::clamp(static_cast<int>(std::round(target)), 0, std::max(0, static_cast<int>(pages_.size()) - 1));
  settleTo(page, true);
}

void PagerView::settleTo(int page, bool user) {
  userDriven_ = user;
  if (std::abs(page * width() - pixels_) < 0.5) {
    setPixels(page * width(), user);
    userDriven_ = false;
    if (user) notify(ScrollNotification::Kind::scrollEnd);
    return;
  }
  animateToPage(page, std::chrono::milliseconds(300), Curves::easeOut(), nullptr);
}

void PagerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return View::mousePressEvent(event);
  dragFrom_ = event->position();
  dragTime_ = FrameScheduler::instance().clock().now();
  dragVelocity_ = 0;
  dragStart();
  event->accept();
}

void PagerView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return View::mouseMoveEvent(event);
  const double dx = event->position().x() - dragFrom_->x();
  const Duration now = FrameScheduler::instance().clock().now();
  const double dt = std::chrono::duration<double>(now - dragTime_).count();
  if (dt > 0) dragVelocity_ = dx / dt;
  dragFrom_ = event->position();
  dragTime_ = now;
  dragUpdate(dx);
}

void PagerView::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragFrom_) return View::mouseReleaseEvent(event);
  dragFrom_.reset();
  dragEnd(dragVelocity_);
}

// --- TabBarView ------------------------------------------------------------

TabBarView::TabBarView(TabController* controller, std::vector<QWidget*> children, QWidget* parent)
    : View(parent), guard_(this), pager_(new PagerView(this)) {
  if (!controller) throw std::invalid_argument("a tab view needs a controller");
  if (static_cast<int>(children.size()) != controller->length())
    throw std::invalid_argument("tab view: " + std::to_string(children.size()) + " children for " +
                                std::to_string(controller->length()) + " tabs");
  children_ = std::move(children);
  controller_ = controller;
  pager_->onNotification = [this](const ScrollNotification& n) { handleScrollNotification(n); };
  rebuildChildren();
  listen();
  currentIndex_ = controller_->index();
  pager_->jumpToPage(currentIndex_);
}

TabBarView::~TabBarView() { unlisten(); }

void TabBarView::listen() {
  if (AnimationController* a = controller_ ? controller_->animation() : nullptr)
    listenerId_ = a->addListener([this] { handleAnimationTick(); }, this);
}

void TabBarView::unlisten() {
  if (AnimationController* a = controller_ ? controller_->animation() : nullptr)
    if (listenerId_) a->removeListener(listenerId_);
  listenerId_ = 0;
}

void TabBarView::setController(TabController* controller) {
  if (!controller || controller == controller_) return;
  if (controller->length() != static_cast<int>(children_.size()))
    throw std::invalid_argument("tab view: the new controller's length differs from the children");
  unlisten();
  controller_ = controller;
  listen();
  currentIndex_ = controller_->index();
  ++warpCount_;
  pager_->jumpToPage(currentIndex_);
  --warpCount_;
}

void TabBarView::setChildren(std::vector<QWidget*> children) {
  if (static_cast<int>(children.size()) != controller_->length())
    throw std::invalid_argument("tab view: children must match the tab count");
  for (QWidget* old : children_)
    if (std::find(children.begin(), children.end(), old) == children.end()) old->hide();
  children_ = std::move(children);
  if (warpCount_ == 0) rebuildChildren();
}

void TabBarView::rebuildChildren() {
  childrenWithKey_ = children_;
  pager_->setPages(childrenWithKey_);
}

void TabBarView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  pager_->setGeometry(rect());
}

void TabBarView::handleAnimationTick() {
  if (scrollCount_ > 0 || !controller_ || !controller_->indexIsChanging()) return;
  if (controller_->index() != currentIndex_) {
    currentIndex_ = controller_->index();
    warpToCurrentIndex();
  }
}

void TabBarView::warpToCurrentIndex() {
  if (!guard_ || pager_->page() == currentIndex_) return;
  if (std::abs(currentIndex_ - controller_->previousIndex()) == 1)
    warpToAdjacentTab();
  else
    warpToNonAdjacentTab();
}

void TabBarView::warpToAdjacentTab() {
  ++warpCount_;
  QPointer<TabBarView> self(this);
  pager_->animateToPage(currentIndex_, TabController::kAnimationDuration, Curves::ease(), [self] {
    if (!self) return;
    --self->warpCount_;
    self->rebuildChildren();
  });
}

void TabBarView::warpToNonAdjacentTab() {
  const int previous = controller_->previousIndex();
  const int start = previous < currentIndex_ ? currentIndex_ - 1 : currentIndex_ + 1;
  std::vector<QWidget*> swapped = children_;
  std::swap(swapped.at(static_cast<std::size_t>(start)), swapped.at(static_cast<std::size_t>(previous)));
  childrenWithKey_ = swapped;
  pager_->setPages(childrenWithKey_);
  ++warpCount_;
  pager_->jumpToPage(start);
  QPointer<TabBarView> self(this);
  pager_->animateToPage(currentIndex_, TabController::kAnimationDuration, Curves::ease(), [self] {
    if (!self) return;
    --self->warpCount_;
    self->rebuildChildren();
  });
}

bool TabBarView::handleScrollNotification(const ScrollNotification& n) {
  if (warpCount_ > 0 || scrollCount_ > 0 || n.depth > 0 || !controller_ || !controller_->animation()) return false;
  ++scrollCount_;
  const double page = pager_->page();
  if (n.kind == ScrollNotification::Kind::userScroll) {
    if (!controller_->indexIsChanging()) {
      if (std::abs(page - controller_->index()) > 1) {
        controller_->setIndex(static_cast<int>(std::round(page)));
        currentIndex_ = controller_->index();
      }
      syncControllerOffset();
    }
  } else {
    controller_->setIndex(std::clamp(static_cast<int>(std::round(page)), 0, controller_->length() - 1));
    currentIndex_ = controller_->index();
    if (!controller_->indexIsChanging()) syncControllerOffset();
  }
  --scrollCount_;
  return false;
}

void TabBarView::syncControllerOffset() {
  controller_->setOffset(std::clamp(pager_->page() - controller_->index(), -1.0, 1.0));
}

}  // namespace quorvex::ui
