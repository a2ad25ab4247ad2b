#include "app/ui_toolkit/sheets/snap_sheet.h"

#include "app/ui_toolkit/dialogs/modal_focus.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/sheet_scroll.h"
#include "app/ui_toolkit/sheets/sheet_viewport.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <map>

namespace quorvex::ui {

// ---- the sheet's page ----

namespace {

// The page of a snap sheet route: owns the model and the content's scroll
// controller, places the viewport and turns drags and wheel notches on the
// sheet into model calls. A drag that starts on the content (a button, a
// label) moves the sheet too: the sheet's recogniser is on the path of
// every press inside it and wins once the pointer passes the slop; a
// list in the sheet takes its own drags and hands them on.
class SnapSheetView : public QWidget {
 public:
  SnapSheetView(SnapSheetRoute* route, QWidget* parent) : QWidget(parent), route_(route) {
    setObjectName(QStringLiteral("snapSheet"));
    model_ = std::make_unique<SheetModel>(route, route->detents(), route->fitsContent());
    scroll_ = std::make_unique<SheetScrollController>(model_.get(), route->initialScrollOffset());
    viewport_ = new SheetViewport(model_.get(), &route->animation(), &coverOf(route), &route->coverReach(), this);
    if (SnapSheetRoute* below = route->previousSheet()) viewport_->setPreviousCoverReach(&below->coverReach());
    QWidget* sheet = viewport_->sheet();
    // The scopes the content reads, on the sheet.
    new SheetProvider(sheet, std::make_shared<const SheetProviderData>(SheetProviderData{SheetType::bottomSheet, {}}));
    new SheetCornersScope(sheet, std::make_shared<const SheetCorners>(SheetCorners{&model_->corners()}));
    new SheetOverhangScope(sheet, std::make_shared<const SheetOverhang>(SheetOverhang{&model_->lift(), route->fitsContent()}));
    new SheetDismissScope(sheet, std::make_shared<const SheetDismiss>(SheetDismiss{&route->dismissHandler()}));
    SheetModel* model = model_.get();
    new SheetScrollScope(sheet, std::make_shared<const SheetScroll>(SheetScroll{[model](double offset) {
                           return std::make_unique<SheetScrollController>(model, offset);
                         }}));
    // Wheel notches that no list took come up to the sheet.
    sheet->installEventFilter(this);
    auto* detector = new GestureDetector(sheet);
    auto& drag = detector->add<VerticalDragGestureRecognizer>();
    // Every press inside the sheet is offered here: its scale is kept.
    drag.onDown = [this](QPointF) { model_->fingerDown(); };
    drag.onUpdate = [this](const DragUpdateDetails& d) { model_->dragBy(-d.primaryDelta, true); };
    drag.onEnd = [this](const DragEndDetails& d) { model_->dragEnd(-d.primaryVelocity); };
    drag.onCancel = [this] { model_->dragEnd(0); };
    drag_ = &drag;
    viewport_->setOnMask([this](const QRegion& region) { setMask(region); });
    route->controller()->addStatusListener(
        [this](AnimationStatus s) {
          if (s == AnimationStatus::reverse) model_->stop();
        },
        this);
  }
  ~SnapSheetView() override {
    drag_->dispose();
    // The lists let go of the controller before the model goes.
    delete viewport_;
    viewport_ = nullptr;
    scroll_.reset();
    model_->dispose();
  }

  void setContent(QWidget* child) {
    viewport_->setContent(new SheetContent(model_.get(), child));
    // A sheet that fits its content scrolls its first list with the
    // sheet's controller, without the content asking for it.
    if (child && route_->fitsContent())
      if (ScrollView* list = primaryScrollViewIn(child)) list->setController(scroll_.get());
  }
  SheetModel* model() const { return model_.get(); }
  SheetViewport* viewport() const { return viewport_; }
  SheetScrollController* scrollController() const { return scroll_.get(); }

 protected:
  void resizeEvent(QResizeEvent*) override { viewport_->setGeometry(rect()); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Wheel) return handleWheel(static_cast<QWheelEvent*>(event));
    return false;
  }

 private:
  // A burst of notches moves the sheet once; a new burst needs a 500 ms pause.
  bool handleWheel(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy == 0) return false;
    const quint64 stamp = e->timestamp();
    const std::optional<quint64> previous = lastWheel_;
    lastWheel_ = stamp;
    if (previous && stamp - *previous < 500) return true;
    // Wheel down (negative angle) raises the sheet a stop.
    model_->settleTowards(dy < 0 ? 1 : -1);
    return true;
  }

  SnapSheetRoute* route_;
  std::unique_ptr<SheetModel> model_;
  std::unique_ptr<SheetScrollController> scroll_;
  SheetViewport* viewport_;
  VerticalDragGestureRecognizer* drag_ = nullptr;
  std::optional<quint64> lastWheel_;
};

// The presentation's spring: critically damped, restarted from the
// controller's value with the fling's velocity toward `target`.
class PresentationSimulation : public Simulation {
 public:
  PresentationSimulation(double from, double target, double velocity) {
    const auto [ratio, v] = sheetLaunch(false, target - from, velocity);
    spring_ = std::make_unique<SheetSpring>(target, ratio, from - target, v, 0.001, 0.02);
  }
  double x(double t) const override { return spring_->x(t); }
  double dx(double t) const override { return spring_->dx(t); }
  bool isDone(double t) const override { return spring_->isDone(t); }

 private:
  std::unique_ptr<SheetSpring> spring_;
};

}  // namespace

SnapSheetRoute::SnapSheetRoute(QString barrierLabel, SheetBuilder builder, QColor barrierColor, Options options)
    : barrierLabel_(std::move(barrierLabel)), builder_(std::move(builder)), barrierColor_(barrierColor),
      options_(std::move(options)) {
  checkSheetDetents(options_.detents);
  barrierTaps_ = std::make_unique<SheetBarrierTaps>(*this, [this] { dismiss(); });
}

SnapSheetRoute::~SnapSheetRoute() = default;

SheetModel* SnapSheetRoute::model() const {
  auto* view = dynamic_cast<SnapSheetView*>(view_.data());
  return view ? view->model() : nullptr;
}

SheetScrollController* SnapSheetRoute::scrollController() const {
  auto* view = dynamic_cast<SnapSheetView*>(view_.data());
  return view ? view->scrollController() : nullptr;
}

SheetViewport* SnapSheetRoute::viewport() const {
  auto* view = dynamic_cast<SnapSheetView*>(view_.data());
  return view ? view->viewport() : nullptr;
}

QColor SnapSheetRoute::barrierColor() const {
  QColor c = barrierColor_;
  // Stacked sheets darken the screen less.
  if (previousSheet_) c.setAlphaF(c.alphaF() * 0.6f);
  return c;
}

void SnapSheetRoute::dismiss() {
  if (const SheetDismissHandler h = dismissHandler_.value(); h && *h) {
    (*h)();
    return;
  }
  if (navigator() && isCurrent()) navigator()->maybePop();
}

double SnapSheetRoute::presentationValue() const { return controller() ? controller()->value() : 0.0; }

bool SnapSheetRoute::presentationClosing() const {
  return controller() && controller()->status() == AnimationStatus::reverse;
}

double SnapSheetRoute::dragPresentation(double value) {
  if (!controller()) return 0.0;
  controller()->setValue(value);
  return controller()->value();
}

std::shared_ptr<const Simulation> SnapSheetRoute::presentationSpring(double target, double velocity) const {
  return std::make_shared<PresentationSimulation>(presentationValue(), target, velocity);
}

void SnapSheetRoute::restorePresentation(double velocity) {
  if (controller()) controller()->animateWith(presentationSpring(1.0, velocity));
}

void SnapSheetRoute::closePresentation(double velocity) {
  restorePresentation(0);
  closeVelocity_ = velocity;
  FrameScheduler::instance().addPostFrameCallback([this](Duration) { closeVelocity_ = 0; }, this);
  dismiss();
}

void SnapSheetRoute::install() {
  Route::install();
  barrierTaps_->watch(barrier());
  cover_.didChangePrevious(previous_);
}

void SnapSheetRoute::didPush() { controller()->animateWith(presentationSpring(1.0, 0.0)); }

bool SnapSheetRoute::didPop(const QVariant&) {
  if (takeLocalHistory()) return false;
  controller()->animateBackWith(presentationSpring(0.0, closeVelocity_));
  closeVelocity_ = 0;
  return true;
}

void SnapSheetRoute::didChangeNext(Route* next) {
  Route::didChangeNext(next);
  if (!dynamic_cast<SnapSheetRoute*>(next)) coverReach_.setValue(0.0);
}

void SnapSheetRoute::didChangePrevious(Route* previous) {
  Route::didChangePrevious(previous);
  if (controller()) cover_.didChangePrevious(previous);
  previousSheet_ = dynamic_cast<SnapSheetRoute*>(previous);
  if (auto* vp = viewport()) vp->setPreviousCoverReach(previousSheet_ ? &previousSheet_->coverReach() : nullptr);
}

void SnapSheetRoute::dispose() {
  cover_.uncover();
  Route::dispose();
}

QWidget* SnapSheetRoute::buildPage(QWidget* parent) {
  auto* view = new SnapSheetView(this, parent);
  view_ = view;
  if (builder_) view->setContent(builder_());
  new ModalFocus(view, this);
  return view;
}

// ---- entry points ----

SnapSheetRoute* makeBottomSheetRoute(QWidget* context, SheetBuilder builder, const SheetProps& props,
                                     bool fitsContent, double initialScrollOffset) {
  const ThemePtr theme = Theme::peek(context);
  const QColor scrim = theme ? theme->colorScheme()->alertScrim().toQColor() : QColor(0, 0, 0, 80);
  return new SnapSheetRoute(UiLocalizations::of(context).close(), std::move(builder), scrim,
                            {props.detents, fitsContent, initialScrollOffset});
}

}  // namespace quorvex::ui
