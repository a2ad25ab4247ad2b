#include "app/ui_toolkit/sheets/sheet_scroll.h"

#include "app/ui_toolkit/sheets/sheet_model.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {
constexpr double kScrollEps = 1e-10;
}

SheetScrollPosition::SheetScrollPosition(SheetModel* model, const ScrollPhysics* physics, double initialOffset,
                                         bool reversed)
    : ScrubbableScrollPosition(physics, initialOffset), model_(model), reversed_(reversed) {}

bool SheetScrollPosition::contentScrolled() const {
  if (!hasContentDimensions()) return false;
  if (reversed_) return pixels() < maxScrollExtent() - kScrollEps;
  return pixels() > minScrollExtent() + kScrollEps;
}

bool SheetScrollPosition::pointerScroll(double delta) {
  // Settling toward a lower stop: the notch is dropped.
  if (model_->phase() == SheetModel::Phase::settling && !model_->isOpen()) return true;
  const double a = reversed_ ? -delta : delta;
  if (!scrubbing() && !contentScrolled() && (a < 0 || !model_->isOpen())) {
    model_->settleTowards(a);
    return true;
  }
  return false;
}

SheetContentDrag::SheetContentDrag(SheetScrollPosition& position)
    : position_(position), startedAtTop_(!position.contentScrolled()) {}

double SheetContentDrag::update(double primaryDelta) {
  SheetModel& model = *position_.model();
  if (primaryDelta != 0 && !position_.scrubbing()) {
    const double u = -primaryDelta;
    if (u > 0 && (driving_ || (!position_.contentScrolled() && !model.isOpen()))) {
      driving_ = true;
      const double consumed = model.dragBy(u);
      if (u - consumed <= kScrollEps) return 0;
      // Open now: the rest scrolls the content.
      driving_ = false;
      return -(u - consumed);
    }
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
  const double v = model.toContent(primaryVelocity);
  // Settles a sheet this drag moved; nothing otherwise.
  model.dragEnd(0);
  return v;
}

void SheetContentDrag::cancel() { position_.model()->dragEnd(0); }

double sheetContentCorrection(bool reversed, double oldViewport, double newViewport, double pixels,
                              double minScrollExtent, double maxScrollExtent) {
  if (!reversed) return pixels;
  const double moved = pixels - (newViewport - oldViewport);
  if (!std::isfinite(moved)) return std::clamp(pixels, minScrollExtent, maxScrollExtent);
  return std::clamp(moved, minScrollExtent, maxScrollExtent);
}

}  // namespace quorvex::ui
