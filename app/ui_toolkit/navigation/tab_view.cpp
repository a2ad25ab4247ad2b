/*
 * Keeps a tab index, its animated value and a row of swipeable pages in step, in both directions.
 * An index change on the controller moves its animation, whose ticks make the tab view run the
 * pager to the new page. A drag goes the other way: the pager's scroll notifications set the
 * controller's index and fractional offset. The counters scrollCount_ and warpCount_ break the
 * loop, each muting one direction while the other is at work. Pages that are not neighbours are
 * briefly reordered, so a long jump slides over a single page.
 */
#include "app/ui_toolkit/navigation/tab_view.h"


#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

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
  // With no tabs no index is valid, so the check is skipped and an empty controller can still be
  // built.
  if (length > 0) checkTabIndex(initialIndex, length);
  AnimationController::Options o;
  o.lowerBound = -kUnbounded;
  o.upperBound = kUnbounded;
  o.value = initialIndex;
  animation_ = std::make_unique<AnimationController>(tickerOwner, o);
  animation_->addListener([this] {
    // Fires on each animation change, so both tests are needed: a plain setValue has no run
    // pending, and a tick in mid-run is still animating.
    if (runPending_ && !animation_->isAnimating()) finishRun();
  });
}

TabController::~TabController() = default;

// Signed distance of the animated value from the index: value 1.75 at index 2 gives -0.25. After
// dispose it reads 0.
double TabController::offset() const { return animation_ ? animation_->value() - index_ : 0.0; }

void TabController::setOffset(double value) {
  if (!animation_ || value == offset()) return;
  animation_->setValue(index_ + value);
}

void TabController::setIndex(int value) { changeIndex(value, Duration{0}); }

void TabController::animateTo(int value) { changeIndex(value, kAnimationDuration); }

// Shared by the jump and the animated change. The index moves at once in both; only the animated
// value may lag behind it. An index out of range throws even after dispose, as the check comes
// first.
void TabController::changeIndex(int value, Duration duration) {
  checkTabIndex(value, length_);
  if (value == index_ || length_ < 2 || disposed_) return;
  // A run still under way is cut short: it ends here, as a cancel.
  if (runPending_) finishRun();
  previousIndex_ = index_;
  index_ = value;
  // A jump raises changing_ only around setValue, so animation listeners see a change in progress
  // while the value moves, and index listeners are told once it is over.
  if (duration <= Duration{0}) {
    ++changing_;
    animation_->setValue(index_);
    --changing_;
    notifyListeners();
    return;
  }
  ++changing_;
  notifyListeners();
  // A listener may have disposed the controller during the notification, and animation_ would then
  // be null.
  if (disposed_) return;
  // From here changing_ stays raised until finishRun lowers it, either at the end of the animation
  // or when the next change cuts this run short.
  runPending_ = true;
  animation_->animateTo(index_, duration, Curves::ease());
}

void TabController::finishRun() {
  // Cleared before listeners are told, so a change they make from the callback does not finish the
  // same run twice.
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

namespace {

// The wheel is not the pager's: it goes on to the views around it, as a
// turn that stopped between two pages would leave both half shown.
class PagerScrollView : public ScrollView {
 public:
  using ScrollView::ScrollView;

 protected:
  void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// Text the mouse selects by dragging across it.
bool selectsTextByMouse(const QWidget* w) {
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
    return true;
  const auto* label = qobject_cast<const QLabel*>(w);
  return label && (label->textInteractionFlags() & Qt::TextSelectableByMouse);
}

}  // namespace

PagerView::PagerView(QWidget* parent)
    : View(parent), controller_(std::make_unique<PageController>()), scroll_(new PagerScrollView(this)) {
  sliver_ = std::make_unique<SliverFillViewport>(scroll_);
  scroll_->setAxisDirection(AxisDirection::right);
  scroll_->setPhysics(PageScrollPhysics().applyTo(std::make_shared<const NextClampingScrollPhysics>()));
  scroll_->setController(controller_.get());
  // Only what is on screen is laid out: a neighbour in the cache area would
  // be shown off screen.
  scroll_->setCacheExtent(0);
  scroll_->setSlivers({sliver_.get()});
  scroll_->setGeometry(rect());
  // A sideways mouse drag in text selects it, as it would outside a pager.
  scroll_->setDragStartFilter([this](const PointerEvent& down) {
    if (down.kind != PointerDeviceKind::mouse) return true;
    // Walks up from the deepest widget under the pointer, because a text edit is hit through its
    // viewport child. Where there is no child the loop does not run and the drag may start.
    for (QWidget* w = scroll_->childAt(scroll_->mapFromGlobal(down.position).toPoint()); w && w != scroll_;
         w = w->parentWidget())
      if (selectsTextByMouse(w)) return false;
    return true;
  });
  new ScrollNotificationListener(this, [this](const ScrollNotification& n) {
    if (n.depth == 0 && onNotification) onNotification(n);
    return false;
  });
}

PagerView::~PagerView() {
  // The view goes first: it lays out the sliver when it lets go of the controller.
  delete scroll_;
}

void PagerView::setPages(std::vector<QWidget*> pages, std::optional<double> page) {
  sliver_->setPages(std::move(pages));
  // Without a page the scroll position is left alone, which lets the tab view swap pages under a
  // resting or moving pager.
  if (page) {
    scroll_->stopBallistic();
    ScrollPosition& position = scroll_->position();
    if (auto* p = dynamic_cast<PageScrollPosition*>(&position)) p->rememberPage(*page);
    // Moved before the layout and past the old list's bounds: the layout
    // measures the new pages and places the one asked for.
    if (const double extent = position.viewportDimension(); extent > 0)
      position.correctBy(*page * extent - position.pixels());
  }
  scroll_->relayout();
}

const std::vector<QWidget*>& PagerView::pages() const { return sliver_->pages(); }

double PagerView::pixels() const { return scroll_->position().pixels(); }

double PagerView::page() const {
  const auto* p = dynamic_cast<const PageScrollPosition*>(&scroll_->position());
  return p ? p->page() : 0.0;
}

void PagerView::jumpToPage(double page) {
  scroll_->stopBallistic();
  // Remembered first, because a pager that has no width yet cannot turn a page into pixels and
  // skips the jump below.
  if (auto* p = dynamic_cast<PageScrollPosition*>(&scroll_->position())) p->rememberPage(page);
  const double extent = scroll_->position().viewportDimension();
  if (extent > 0) scroll_->jumpTo(page * extent);
}

bool PagerView::isAnimating() const { return scroll_->isAnimatingTo() || scroll_->isBallistic(); }

void PagerView::animateToPage(int page, Duration duration, CurvePtr curve, std::function<void()> done) {
  const double extent = scroll_->position().viewportDimension();
  // With no width or no duration there is nothing to animate: the pager jumps and done runs before
  // this call returns.
  if (extent <= 0 || duration <= Duration{0}) {
    jumpToPage(page);
    if (done) done();
    return;
  }
  scroll_->animateTo(page * extent, duration, std::move(curve), std::move(done));
}

std::vector<QWidget*> PagerView::visiblePages() const {
  std::vector<QWidget*> out;
  for (QWidget* p : pages())
    if (p->isVisibleTo(this)) out.push_back(p);
  return out;
}

void PagerView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  scroll_->setGeometry(rect());
  // Now, even while hidden: the position keeps its page across the new width.
  scroll_->relayout();
}

void PagerView::dragStart() { scroll_->beginUserDrag(); }

void PagerView::dragUpdate(double dx) { scroll_->updateUserDrag(dx); }

void PagerView::dragEnd(double velocity) { scroll_->endUserDrag(velocity); }

// --- TabBarView ------------------------------------------------------------

TabBarView::TabBarView(TabController* controller, std::vector<QWidget*> children, QWidget* parent)
    : View(parent), guard_(this), pager_(new PagerView(this)) {
  if (!controller) throw std::invalid_argument("a tab view needs a controller");
  if (static_cast<int>(children.size()) != controller->length())
    throw std::invalid_argument("tab view: " + std::to_string(children.size()) + " children for " +
                                std::to_string(controller->length()) + " tabs");
  children_ = std::move(children);
  controller_ = controller;
  // Hears the pager's own notifications (depth 0) and those of scroll
  // views inside the pages (ignored).
  new ScrollNotificationListener(this, [this](const ScrollNotification& n) { return handleScrollNotification(n); });
  rebuildChildren();
  listen();
  currentIndex_ = controller_->index();
  pager_->jumpToPage(currentIndex_);
}

// The controller can outlive the view, and its animation must not call back into a destroyed one.
TabBarView::~TabBarView() { unlisten(); }

void TabBarView::listen() {
  if (controller_) controllerAlive_ = controller_->lifetime();
  if (AnimationController* a = controller_ ? controller_->animation() : nullptr)
    listenerId_ = a->addListener([this] { handleAnimationTick(); }, this);
}

void TabBarView::unlisten() {
  // A controller that went first took its animation and listeners with it.
  const bool alive = controller_ && !controllerAlive_.expired();
  if (AnimationController* a = alive ? controller_->animation() : nullptr)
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
  // Raised around the jump so the scroll notifications it causes are not written back into the new
  // controller.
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
  // During a warp the pager may hold a reordered list, so the new children wait in children_ until
  // the end of the warp rebuilds from them.
  if (warpCount_ == 0) rebuildChildren();
}

void TabBarView::rebuildChildren() {
  childrenWithKey_ = children_;
  pager_->setPages(childrenWithKey_);
}

void TabBarView::layoutChildren() { pager_->setGeometry(rect()); }

void TabBarView::handleAnimationTick() {
  // Skips ticks the pager itself caused through scrollCount_, and offset moves from a drag, which
  // change no index.
  if (scrollCount_ > 0 || !controller_ || !controller_->indexIsChanging()) return;
  // Only the first tick of a change starts a warp; later ticks find currentIndex_ already equal
  // and leave the pager to its own animation.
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
  // The callback holds a guarded pointer, as the view may be gone when the animation ends.
  pager_->animateToPage(currentIndex_, TabController::kAnimationDuration, Curves::ease(), [self] {
    if (!self) return;
    --self->warpCount_;
    self->rebuildChildren();
  });
}

void TabBarView::warpToNonAdjacentTab() {
  const int previous = controller_->previousIndex();
  // The page next to the target on the side the move comes from. Going from 0 to 3 over A B C D,
  // start is 2 and the swap gives C B A D: the jump to 2 still shows A, and the slide to 3 brings
  // in D with B and C unseen. The final rebuild restores the order while D is on screen, whose
  // place never changed.
  const int start = previous < currentIndex_ ? currentIndex_ - 1 : currentIndex_ + 1;
  std::vector<QWidget*> swapped = children_;
  std::swap(swapped.at(static_cast<std::size_t>(start)), swapped.at(static_cast<std::size_t>(previous)));
  childrenWithKey_ = swapped;
  pager_->setPages(childrenWithKey_);
  // Must precede the jump, whose notifications would otherwise set the controller to the start
  // page.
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
  // The direction of a user's scroll comes before the move: only the move
  // and the rest count.
  if (n.kind == ScrollNotification::Kind::userScroll) return false;
  if (warpCount_ > 0 || scrollCount_ > 0 || n.depth > 0 || !controller_ || !controller_->animation()) return false;
  ++scrollCount_;
  const double page = pager_->page();
  if (n.kind == ScrollNotification::Kind::scrollUpdate) {
    if (!controller_->indexIsChanging()) {
      // The index follows a drag only after more than a whole page: from index 0, page 0.6 gives
      // offset 0.6, while page 1.2 moves the index to 1 and leaves offset 0.2.
      if (std::abs(page - controller_->index()) > 1) {
        controller_->setIndex(static_cast<int>(std::round(page)));
        currentIndex_ = controller_->index();
      }
      syncControllerOffset();
    }
  } else {
    // Rounds to the nearest page and clamps, so an overscrolled page of -0.6 gives index 0 and not
    // -1.
    controller_->setIndex(std::clamp(static_cast<int>(std::round(page)), 0, controller_->length() - 1));
    currentIndex_ = controller_->index();
    // setIndex does nothing when the index is unchanged, so the leftover offset of a drag that
    // fell back is cleared here.
    if (!controller_->indexIsChanging()) syncControllerOffset();
  }
  --scrollCount_;
  return false;
}

void TabBarView::syncControllerOffset() {
  controller_->setOffset(std::clamp(pager_->page() - controller_->index(), -1.0, 1.0));
}

}  // namespace quorvex::ui
