/*
 * Splits scrolling between a sheet and the content inside it. A drag goes through
 * SheetContentDrag, which feeds the model while the sheet should move and returns the remainder
 * for the content. Wheel steps at the content's edge move the sheet by a stop instead. The scroll
 * position also mirrors the model's settling flag in its activity, and the controller creates such
 * positions and passes the open flag on.
 */
#include "app/ui_toolkit/sheets/sheet_scroll.h"

#include "app/ui_toolkit/sheets/sheet_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::ui {

namespace {
constexpr double kScrollEps = 1e-10;
}

SheetScrollPosition::SheetScrollPosition(SheetModel* model, const ScrollPhysics* physics, double initialOffset,
                                         bool reversed)
    : ScrubbableScrollPosition(physics, initialOffset),
      model_(model),
      reversed_(reversed),
      guard_(std::make_unique<QObject>()) {
  if (model_) model_->settling().addListener([this] { followSettling(); }, guard_.get());
}

ScrollActivityKind SheetScrollPosition::beginActivity(ScrollActivityKind kind) {
  // Idle is reported as settling while the sheet moves, so followSettling() can request idle in
  // both directions and get the right kind.
  if (kind == ScrollActivityKind::idle && model_ && model_->settling().value()) return ScrollActivityKind::settling;
  return kind;
}

void SheetScrollPosition::followSettling() {
  const bool settling = model_->settling().value();
  // Drags and other activities are left alone; just idle and settling are swapped for one another.
  if (settling ? activity() == ScrollActivityKind::idle : activity() == ScrollActivityKind::settling) {
    setActivity(ScrollActivityKind::idle);
  }
}

bool SheetScrollPosition::contentScrolled() const {
  if (!hasContentDimensions()) return false;
  // A reversed view starts at its maximum extent, so being scrolled means lying below it.
  if (reversed_) return pixels() < maxScrollExtent() - kScrollEps;
  return pixels() > minScrollExtent() + kScrollEps;
}

bool SheetScrollPosition::pointerScroll(double delta) {
  // Settling toward a lower stop: the notch is dropped.
  if (model_->phase() == SheetModel::Phase::settling && !model_->isOpen()) return true;
  const double a = reversed_ ? -delta : delta;
  // At the content's edge, a downward step lowers the sheet and an upward one raises it until it
  // is open. True tells the caller the step is used up.
  if (!scrubbing() && !contentScrolled() && (a < 0 || !model_->isOpen())) {
    model_->settleTowards(a);
    return true;
  }
  return false;
}

SheetContentDrag::SheetContentDrag(SheetScrollPosition& position)
    : position_(position), startedAtTop_(!position.contentScrolled()) {}

// Deltas here are positive downward, while the model takes upward ones, hence the sign changes.
// The return value is what remains for the content.
double SheetContentDrag::update(double primaryDelta) {
  SheetModel& model = *position_.model();
  if (primaryDelta != 0 && !position_.scrubbing()) {
    const double u = -primaryDelta;
    if (u > 0 && (driving_ || (!position_.contentScrolled() && !model.isOpen()))) {
      driving_ = true;
      const double consumed = model.dragBy(u);
      // If the model takes 12 of an upward 30, the sheet has no more room and -18 goes to the
      // content.
      if (u - consumed <= kScrollEps) return 0;
      // Open now: the rest scrolls the content.
      driving_ = false;
      return -(u - consumed);
    }
    // Pulling down moves the sheet if the drag began with the content at its edge. A drag that
    // began in scrolled content and reaches the edge does not grab the sheet.
    if (u < 0 && (driving_ || (startedAtTop_ && !position_.contentScrolled()))) {
      driving_ = true;
      model.dragBy(u);
      return 0;
    }
  }
  return model.toContent(primaryDelta);
}

double SheetContentDrag::end(double primaryVelocity) {
  SheetModel& model = *position_.model();
  if (driving_) {
    model.dragEnd(-primaryVelocity);
    return 0;
  }
  // Converted before the model settles, because the ratio follows the sheet's height.
  const double v = model.toContent(primaryVelocity);
  // Settles a sheet this drag moved; nothing otherwise.
  model.dragEnd(0);
  return v;
}

void SheetContentDrag::cancel() { position_.model()->dragEnd(0); }

void SheetScrollPosition::userDragBegan(bool reversed) {
  // Must be set before the drag is created, whose constructor asks contentScrolled() and so
  // depends on the direction.
  reversed_ = reversed;
  drag_ = std::make_unique<SheetContentDrag>(*this);
}

double SheetScrollPosition::userDragUpdated(double primaryDelta) {
  return drag_ ? drag_->update(primaryDelta) : primaryDelta;
}

double SheetScrollPosition::userDragEnded(double primaryVelocity) {
  if (!drag_) return primaryVelocity;
  // The drag is gone before the model settles (which may notify).
  const std::unique_ptr<SheetContentDrag> drag = std::move(drag_);
  return drag->end(primaryVelocity);
}

bool SheetScrollPosition::takesPointerScroll(double delta, bool reversed) {
  // Stored first, since pointerScroll() reads it to interpret the delta.
  reversed_ = reversed;
  return pointerScroll(delta);
}

double SheetScrollPosition::correctedPixels(double oldViewport, double newViewport) const {
  return sheetContentCorrection(reversed_, oldViewport, newViewport, pixels(), minScrollExtent(), maxScrollExtent());
}

// The model must not be null, as its open flag is read at once.
SheetScrollController::SheetScrollController(SheetModel* model, double initialScrollOffset)
    : model_(model), initialScrollOffset_(initialScrollOffset),
      open_(std::make_shared<SheetOpenNotifier>(model->open().value())) {
  // The scrollbar hears of the open flag through its own notifier, which
  // may outlive the model (it is shared with the bars).
  std::weak_ptr<SheetOpenNotifier> weak = open_;
  // The weak pointer lets the shared notifier go when its owners do. No guard object is given, so
  // the destructor removes the listener by its id.
  openListener_ = model_->open().addListener(
      [weak, model] {
        if (auto open = weak.lock()) open->setOpen(model->open().value());
      },
      nullptr);
}

SheetScrollController::~SheetScrollController() {
  if (model_ && openListener_) model_->open().removeListener(openListener_);
}

std::unique_ptr<ScrollPosition> SheetScrollController::createScrollPosition(const ScrollPhysics* physics,
                                                                            std::optional<double> initialPixels) const {
  return std::make_unique<SheetScrollPosition>(model_, physics, initialPixels.value_or(initialScrollOffset_));
}

ScrollView* primaryScrollViewIn(QWidget* root) {
  std::vector<QWidget*> level{root};
  while (!level.empty()) {
    std::vector<QWidget*> next;
    for (QWidget* w : level) {
      // The search goes level by level, so the shallowest view wins. A view with its own
      // controller is passed over, but its children are still searched.
      if (auto* view = dynamic_cast<ScrollView*>(w); view && !view->controller()) return view;
      for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) next.push_back(cw);
    }
    level = std::move(next);
  }
  return nullptr;
}

SheetScrollFactory sheetScrollFactoryOf(QWidget* context) {
  const auto scope = SheetScrollScope::maybeOf(context);
  return scope ? scope->create : SheetScrollFactory{};
}

double sheetContentCorrection(bool reversed, double oldViewport, double newViewport, double pixels,
                              double minScrollExtent, double maxScrollExtent) {
  if (!reversed) return pixels;
  // Keeps pixels plus viewport constant for reversed content: growing from 400 to 500 at pixel 300
  // gives 200, and both add up to 700. A result that is not finite falls back to the old position
  // within the extents.
  const double moved = pixels - (newViewport - oldViewport);
  if (!std::isfinite(moved)) return std::clamp(pixels, minScrollExtent, maxScrollExtent);
  return std::clamp(moved, minScrollExtent, maxScrollExtent);
}

}  // namespace quorvex::ui
