#include "app/ui_toolkit/sheets/sheet_viewport.h"

#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/sheets/sheet_model.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/view.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

SheetPlacement sheetPlacement(const SheetPlacementInput& in) {
  SheetPlacement out;
  const double p = in.presentation;
  const double a = in.arrived ? in.floatValue : in.floatValue * std::clamp(p, 0.0, 1.0);
  const double b = std::max(in.sheetHeight, in.firstStop);
  const double f = std::max(in.firstStop - in.sheetHeight, 0.0);
  const double k = in.cover * in.coverReach * in.reach;
  const double s = in.width > 0 ? 1 - 16 * a / in.width : 1.0;
  const double g = (1 - 0.0796 * k) * s;
  const double K = in.keyboard;
  out.floatValue = a;
  out.scale = g;
  out.dx = in.width / 2 * (1 - g);
  out.dy = in.height - (b + K) + f + (1 - p) * (b + K) - 10 * k;
  out.visibleHeight = g > 0 ? std::max((b + K - f + 10 * k - 8 * a) / g, 0.0) : 0.0;
  return out;
}

namespace {

// The sheet itself: the page surface colour under the content, in its
// rounded outline painted anti-aliased (its mask lets the edge pixels
// through; the content's mask keeps the content off them).
class SheetSurface : public QWidget {
 public:
  explicit SheetSurface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheet"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }
  void setRadii(const CornerRadii& radii) {
    if (radii == radii_) return;
    radii_ = radii;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemePtr theme = Theme::peek(this);
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedSuperellipsePath(QRectF(rect()), radii_),
               colorOf(SurfaceLevel::page, *theme->colorScheme()).toQColor());
  }

 private:
  CornerRadii radii_;
};

}  // namespace

// ---- SheetContent ----

SheetContent::SheetContent(SheetModel* model, QWidget* child, QWidget* parent)
    : QWidget(parent), model_(model), child_(child) {
  setObjectName(QStringLiteral("sheetContent"));
  if (child_) child_->setParent(this);
  model_->attachContent(this);
}

SheetContent::~SheetContent() {
  if (model_) model_->releaseContent(this);
}

double SheetContent::naturalHeight(int width, double max) const {
  if (!child_) return 0;
  // The model's extents are for a sheet drawn scaled down by its float;
  // this one is drawn narrower at full scale, so the child is measured in
  // the room it is drawn in (max × s). A child that takes all of it fills
  // the model's extent; a shorter one keeps its own height. A page that
  // fills the sheet then fills what is drawn, not 1/s more.
  const double s = drawnScale(width);
  const double room = std::isfinite(max) ? max * s : BoxConstraints::kInfinity;
  double h;
  if (auto* view = dynamic_cast<View*>(child_.data()))
    h = view->measure(BoxConstraints{qreal(width), qreal(width), 0, room}).height();
  else if (child_->hasHeightForWidth())
    h = child_->heightForWidth(width);
  else
    h = child_->sizeHint().height();
  h = std::max(h, 0.0);
  if (std::isfinite(room) && h >= room - 0.5) return max;
  return std::min(h, max);
}

double SheetContent::drawnScale(int width) const {
  return fullWidth_ > 0 && width > 0 ? std::clamp(width / fullWidth_, 1e-3, 1.0) : 1.0;
}

double SheetContent::layoutFor(double limit, int width) {
  double a = limit + model_->slackFor(limit);
  lastExtent_ = a;
  if (const auto m = model_->pendingMeasure()) {
    model_->clearPendingMeasure();
    model_->measured(naturalHeight(width, *m), *m);
  }
  const double h = model_->fitsContent() ? naturalHeight(width, a) : a;
  model_->setContentHeight(h);
  extent_ = a;
  height_ = h;
  placeChild(width);
  return a;
}

void SheetContent::placeChild(int width) {
  // The extent is for a sheet drawn scaled down by its float; this one is
  // drawn narrower instead, so the content is as much shorter, and its
  // bottom (a foot bar) meets the sheet's visible bottom.
  const double s = drawnScale(width);
  const int extent = static_cast<int>(std::ceil(std::min(height_, extent_ * s) - 1e-9));
  resize(width, extent);
  if (child_) child_->setGeometry(0, 0, width, extent);
}

bool SheetContent::event(QEvent* event) {
  // A child's size hint changed: the sheet measures it again.
  if (event->type() == QEvent::LayoutRequest && onLayoutRequest_) onLayoutRequest_();
  return QWidget::event(event);
}

void SheetContent::setWidth(int width) {
  if (width == this->width()) return;
  placeChild(width);
}

// ---- SheetViewport ----

SheetViewport::SheetViewport(SheetModel* model, AnimationProxy* presentation, AnimationProxy* cover,
                             ValueNotifier<double>* coverReach, QWidget* parent)
    : QWidget(parent), model_(model), presentation_(presentation), cover_(cover), coverReach_(coverReach) {
  setObjectName(QStringLiteral("sheetViewport"));
  sheet_ = new SheetSurface(this);
  model_->addListener([this] { relayout(); }, this);
  if (presentation_) presentation_->addListener([this] { place(); }, this);
  if (cover_) cover_->addListener([this] { place(); }, this);
  if (coverReach_) coverReach_->addListener([this] { place(); }, this);
}

SheetViewport::~SheetViewport() = default;

void SheetViewport::setContent(SheetContent* content) {
  content_ = content;
  if (content_) {
    content_->setParent(sheet_);
    content_->show();
    content_->setOnLayoutRequest([this] { relayout(); });
  }
  relayout();
}

void SheetViewport::setKeyboard(double inset) {
  inset = std::isfinite(inset) ? std::max(inset, 0.0) : 0.0;
  if (inset == keyboard_) return;
  keyboard_ = inset;
  relayout();
}

void SheetViewport::setDisplayCorners(const CornerRadii& corners) {
  if (corners == display_) return;
  display_ = corners;
  relayout();
}

void SheetViewport::resizeEvent(QResizeEvent*) { relayout(); }

void SheetViewport::relayout() {
  if (inLayout_ || width() <= 0 || height() <= 0) return;
  inLayout_ = true;
  const double W = width(), H = height();
  double limit = model_->beginLayout(H, W, keyboard_);
  // The sheet is as wide as it is drawn; the content follows that width.
  const auto contentWidth = [&] {
    const double a = presentation_ && presentation_->value() < 1 && !arrived_
                         ? model_->floatValue() * std::clamp(presentation_->value(), 0.0, 1.0)
                         : model_->floatValue();
    return std::max(1, static_cast<int>(std::lround(W - 16 * a)));
  };
  if (content_) content_->setFullWidth(W);
  if (content_) content_->layoutFor(limit, contentWidth());
  double h = model_->height();
  if (content_ && model_->releaseLimit()) {
    limit = model_->contentLimit();
    content_->layoutFor(limit, contentWidth());
  }
  if (model_->fitsContent()) {
    model_->fitContent();
    const double refitted = model_->height();
    if (refitted != h && refitted <= limit) h = refitted;
  }
  sheetHeight_ = h;
  model_->endLayout(display_);
  if (previousReach_) previousReach_->setValue(model_->reach());
  inLayout_ = false;
  place();
}

SheetPlacement SheetViewport::placement() const {
  SheetPlacementInput in;
  in.presentation = presentation_ ? presentation_->value() : 1.0;
  if (in.presentation >= 1) arrived_ = true;
  in.arrived = arrived_;
  in.floatValue = model_->floatValue();
  in.sheetHeight = sheetHeight_;
  in.firstStop = model_->minHeight();
  in.cover = cover_ ? cover_->value() : 0.0;
  in.coverReach = coverReach_ ? coverReach_->value() : 0.0;
  in.reach = model_->reach();
  in.width = width();
  in.height = height();
  in.keyboard = keyboard_;
  return sheetPlacement(in);
}

CornerRadii SheetViewport::cornerRadii() const { return floatingSheetRadius(display_, placement().floatValue); }

void SheetViewport::place() {
  if (inLayout_ || width() <= 0) return;
  const SheetPlacement at = placement();
  const QRectF r = at.rectIn(width());
  const QRect geometry(static_cast<int>(std::lround(r.left())), static_cast<int>(std::lround(r.top())),
                       static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
  sheet_->setGeometry(geometry);
  if (geometry.isEmpty()) {
    sheet_->hide();
    // A region outside the widget: nothing here takes presses.
    setMask(QRegion(-2, -2, 1, 1));
    if (onMask_) onMask_(mask().translated(pos()));
    return;
  }
  sheet_->show();
  // The rounded outline is both the clip and the hit area; outside it a
  // press reaches the barrier under the page. The content stays inside the
  // pixels the outline covers whole, the sheet paints the edge.
  const CornerRadii radii = cornerRadii();
  const ShapeMasks shape = roundedShapeMasks(geometry.size(), radii);
  static_cast<SheetSurface*>(sheet_)->setRadii(radii);
  sheet_->setMask(shape.outer);
  setMask(shape.outer.translated(geometry.topLeft()));
  if (content_) {
    content_->setWidth(geometry.width());
    content_->setMask(shape.inner.translated(-content_->pos()) & QRegion(content_->rect()));
  }
  if (onMask_) onMask_(mask().translated(pos()));
}

}  // namespace quorvex::ui
