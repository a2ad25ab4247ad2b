#include "app/ui_toolkit/sheets/paged_sheet.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_behavior.h"
#include "app/ui_toolkit/navigator/navigator_resizable.h"
#include "app/ui_toolkit/sheets/sheet_model.h"
#include "app/ui_toolkit/sheets/sheet_scroll.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/sheets/snap_sheet.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

CornerRadii bottomSheetRadiusOf(QWidget*) {
  // The desktop reports square display corners.
  return floatingSheetRadius(CornerRadii{}, 0);
}

CornerRadii PagedSheetRoute::cardRadiusOf(QWidget* context) {
  const auto provider = SheetProvider::of(context);
  if (!provider) return {};
  switch (provider->type) {
    case SheetType::bottomSheet:
      if (const auto corners = sheetCornersOf(context)) return *corners;
      return bottomSheetRadiusOf(context);
    case SheetType::formSheet:
      return AppRadius::all(34);
    default:
      return {};
  }
}

PagedSheetRoute::PagedSheetRoute(PageBuilder builder) : PageRoute(std::move(builder), {true, true, true, true}) {}

PagedSheetRoute::~PagedSheetRoute() = default;

QWidget* PagedSheetRoute::buildPage(QWidget* parent) {
  QWidget* page = PageRoute::buildPage(parent);
  if (!scroll_)
    if (const SheetScrollFactory create = sheetScrollFactoryOf(parent)) scroll_ = create(0);
  if (scroll_)
    if (ScrollView* list = primaryScrollViewIn(page)) list->setController(scroll_.get());
  return page;
}

Task<QVariant> showInSheet(QWidget* context, SheetBuilder builder) {
  if (!isSheetPage(context)) return showSheet(context, std::move(builder));
  return Navigator::maybeOf(context)->push(new PagedSheetRoute(std::move(builder)));
}

// ---- NestedPagedSheet ----

namespace {

// The type of the sheet around `w` (past the copy a paged sheet puts on
// itself).
std::optional<SheetType> outerSheetType(const QWidget* w) {
  const auto* outer = w->parentWidget() ? SheetProvider::nearest(w->parentWidget()) : nullptr;
  return outer && outer->value() ? std::optional(outer->value()->type) : std::nullopt;
}

// Tells the widget around `w` now that `w` wants another size (a posted
// layout request would land a frame late, after the sheet has moved).
void askForRelayout(QWidget* w) {
  w->updateGeometry();
  if (QWidget* parent = w->parentWidget()) {
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(parent, &request);
  }
}

}  // namespace


class NestedPagedSheet::BackGuard : public PopEntry {
 public:
  explicit BackGuard(NestedPagedSheet& sheet) : sheet_(sheet) {}
  bool canPop() const override { return false; }
  void onPopInvoked(bool didPop, const QVariant&) override {
    if (!didPop) sheet_.handlePop();
  }

 private:
  NestedPagedSheet& sheet_;
};

NestedPagedSheet::NestedPagedSheet(PageBuilder firstPage, std::function<void()> onClose, DismissHook dismissHook,
                                   QWidget* parent)
    : View(parent), firstPage_(std::move(firstPage)), onClose_(std::move(onClose)),
      dismissHook_(std::move(dismissHook)) {
  setObjectName(QStringLiteral("pagedSheet"));
  navigator_ = new Navigator();
  navigator_->setObjectName(QStringLiteral("sheetPages"));
  navigator_->setCarriesOuterRoute(true);
  // The sizes are in place before the first page reports its height.
  resizable_ = new NavigatorResizable(navigator_, this);
  // The pages' height moved: place them again and tell the sheet.
  resizable_->sizes().addListener(
      [this] {
        place();
        askForRelayout(this);
      },
      this);
  handle_ = new SheetDragHandle(this);
  ensurePages();
  handler_ = std::make_shared<const std::function<void()>>([this] { handleDismiss(); });
  syncHandle();
  syncProvider();
  registerDismiss();
}

NestedPagedSheet::~NestedPagedSheet() {
  if (guarded_) guarded_->unregisterPopEntry(back_.get());
  releaseDismiss();
  // The pages go before the scopes they read.
  delete resizable_;
  resizable_ = nullptr;
  navigator_ = nullptr;
}

bool NestedPagedSheet::fillsSheet() const {
  const std::optional<SheetType> type = outerSheetType(this);
  return type == SheetType::bottomSheet || type == SheetType::formSheet;
}

QSizeF NestedPagedSheet::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  // The pages are measured in all the room the sheet may give them now, not
  // just in the height they have: the largest room ever offered (during the
  // opening, before the sheet floats in) would leave a page that fills the
  // sheet running on below it.
  if (c.hasBoundedHeight() && c.maxHeight != room_) {
    room_ = c.maxHeight;
    QMetaObject::invokeMethod(const_cast<NestedPagedSheet*>(this), [guard = QPointer(this)] {
      if (guard) const_cast<NestedPagedSheet*>(guard.data())->place();
    }, Qt::QueuedConnection);
  }
  // Outside a bottom or form sheet the dismiss area takes all there is.
  if (!fillsSheet() && c.hasBoundedHeight()) return c.biggest();
  return resizable_ ? resizable_->measure(c) : c.smallest();
}

QRect NestedPagedSheet::sheetRect() const {
  if (fillsSheet() || !resizable_) return rect();
  const QSizeF s = resizable_->measure(BoxConstraints{qreal(width()), qreal(width()), 0, qreal(height())});
  const int h = std::min(height(), static_cast<int>(std::ceil(s.height())));
  return QRect(0, height() - h, width(), h);
}

bool NestedPagedSheet::event(QEvent* event) {
  switch (event->type()) {
    // The sheet's scopes are found once it is in its route's tree.
    case QEvent::ParentChange:
    case QEvent::Show:
      ensurePages(event->type() == QEvent::Show);
      syncProvider();
      registerDismiss();
      guardRoute();
      break;
    default:
      break;
  }
  return View::event(event);
}

void NestedPagedSheet::ensurePages(bool shown) {
  if (pagesAdded_) return;
  // The first page is built where it will be shown, so that it takes the
  // theme around the sheet (a sheet's content is made before it is placed).
  if (!shown && !Scope<ThemeData>::maybeOf(this)) return;
  pagesAdded_ = true;
  navigator_->addInitialRoute(new PagedSheetRoute(firstPage_));
}

bool NestedPagedSheet::showsHandle() const { return handle_ && !handle_->isHidden(); }

void NestedPagedSheet::syncProvider() {
  // The provider around the sheet, not the copy this sheet puts below.
  const std::optional<SheetType> type = outerSheetType(this);
  auto* own = SheetProvider::nearest(this);
  if (own && own->parent() != this) own = nullptr;
  if (type == type_ && (own || !type)) return;
  type_ = type;
  if (type) {
    SheetProviderData data{*type, [this] { handlePop(); }, [this](const QVariant& r) { popSheet(r); }};
    auto value = std::make_shared<const SheetProviderData>(std::move(data));
    if (own) own->setValue(std::move(value));
    else new SheetProvider(this, std::move(value));
  }
  syncHandle();
  place();
  askForRelayout(this);
}

void NestedPagedSheet::syncHandle() {
  handle_->setVisible(type_ == SheetType::bottomSheet);
  handle_->raise();
}

void NestedPagedSheet::place() {
  if (!resizable_) return;
  const QRect r = sheetRect();
  // The pages' navigator runs on below the sheet (clipped there), so that
  // a page taller than the one shown measures at its own height. It is
  // offered the sheet's whole height at least: a page that fills what it is
  // given would otherwise keep the height it was first measured in.
  const int room = std::max({r.height(), height(), static_cast<int>(std::min(room_, 1e6))});
  const QRect box(r.x(), r.y(), r.width(), room);
  if (resizable_->geometry() != box) resizable_->setGeometry(box);
  handle_->setGeometry(r.x(), r.y(), r.width(), 10);
  handle_->raise();
  update();
}

void NestedPagedSheet::layoutChildren() { place(); }

void NestedPagedSheet::paintEvent(QPaintEvent*) {
  const ThemePtr theme = Theme::peek(this);
  if (!theme) return;
  QPainter(this).fillRect(sheetRect(), colorOf(SurfaceLevel::page, *theme->colorScheme()).toQColor());
}

// A press beside the pages (a side sheet's pages shorter than the view)
// dismisses; presses on the pages never reach here.
void NestedPagedSheet::mousePressEvent(QMouseEvent* event) {
  pressedOutside_ = event->button() == Qt::LeftButton && !sheetRect().contains(event->position().toPoint());
  event->accept();
}

void NestedPagedSheet::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool outside = pressedOutside_ && rect().contains(event->position().toPoint()) &&
                       !sheetRect().contains(event->position().toPoint());
  pressedOutside_ = false;
  if (outside) handleDismiss();
}

void NestedPagedSheet::guardRoute() {
  Route* route = Route::of(this);
  if (route == guarded_) return;
  if (!back_) back_ = std::make_unique<BackGuard>(*this);
  if (guarded_) guarded_->unregisterPopEntry(back_.get());
  guarded_ = route;
  if (guarded_) guarded_->registerPopEntry(back_.get());
}

void NestedPagedSheet::registerDismiss() {
  auto* notifier = sheetDismissOf(this);
  if (notifier == registeredWith_) return;
  releaseDismiss();
  if (!notifier) return;
  notifier->setValue(handler_);
  registeredWith_ = notifier;
}

void NestedPagedSheet::releaseDismiss() {
  // Another sheet may have registered since: leave its handler alone.
  if (registeredWith_ && registeredWith_->value() == handler_) registeredWith_->setValue(nullptr);
  registeredWith_ = nullptr;
}

void NestedPagedSheet::handleDismiss() {
  if (!dismissHook_) {
    close();
    return;
  }
  dismissHook_(hasPushedPages());
}

void NestedPagedSheet::handlePop() {
  if (hasPushedPages()) {
    navigator_->pop();
  } else if (onClose_) {
    onClose_();
  } else {
    close();
  }
}

void NestedPagedSheet::close() { popSheet(); }

void NestedPagedSheet::popSheet(const QVariant& result) {
  Route* outer = Route::of(this);
  if (outer && outer->navigator() && outer->isCurrent()) outer->navigator()->pop(result);
}

// ---- chrome ----

SheetDragHandle::SheetDragHandle(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sheetDragHandle"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SheetDragHandle::paintEvent(QPaintEvent*) {
  const ThemePtr theme = Theme::peek(this);
  if (!theme) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme->colorScheme()->onSurfaceVariant.toQColor());
  const QRectF pill((width() - 28) / 2.0, 6, 28, 4);
  p.drawPath(RoundedSuperellipseBorder{AppRadius::all(2)}.outerPath(pill));
}

SheetToolBar::SheetToolBar(QWidget* bar, bool bottomSheet, QWidget* parent)
    : QWidget(parent), bar_(bar), bottomSheet_(bottomSheet) {
  setObjectName(QStringLiteral("sheetToolBar"));
  if (bottomSheet_) handle_ = new SheetDragHandle(this);
  if (bar_) bar_->setParent(this);
  sync();
}

QSize SheetToolBar::sizeHint() const {
  const int bar = bar_ ? bar_->sizeHint().height() : 0;
  return {bar_ ? bar_->sizeHint().width() : 0, 10 + bar + 10};
}

bool SheetToolBar::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) sync();
  return QWidget::event(event);
}

void SheetToolBar::sync() {
  // Pages of a paged sheet leave the handle to the sheet.
  if (handle_) handle_->setVisible(!isSheetPage(this));
}

void SheetToolBar::resizeEvent(QResizeEvent*) {
  if (handle_) handle_->setGeometry(0, 0, width(), 10);
  if (bar_) bar_->setGeometry(0, 10, width(), std::max(0, height() - 20));
}

void SheetToolBar::mousePressEvent(QMouseEvent* event) {
  // In a bottom sheet the bar keeps its presses from the content under it.
  if (bottomSheet_)
    event->accept();
  else
    event->ignore();
}

FloatingHeader::FloatingHeader(QWidget* child, QColor scrim, double fraction, double extension, QWidget* parent)
    : QWidget(parent), child_(child), scrim_(scrim), fraction_(fraction), extension_(std::max(extension, 0.0)) {
  setObjectName(QStringLiteral("floatingHeader"));
  if (child_) {
    child_->setParent(this);
    child_->show();
  }
}

void FloatingHeader::place(const QRect& rect) {
  const int extension = static_cast<int>(std::ceil(extension_));
  setGeometry(rect.adjusted(0, 0, 0, extension));
  if (child_) child_->setGeometry(0, 0, rect.width(), rect.height());
  // The scrim below the header lets presses through.
  setMask(QRegion(0, 0, rect.width(), rect.height()));
}

void FloatingHeader::paintEvent(QPaintEvent*) {
  const double header = std::max(0.0, height() - std::ceil(extension_));
  QLinearGradient gradient(0, 0, 0, height());
  for (const ScrimStop& stop : floatingHeaderScrim(header, fraction_, extension_)) {
    QColor c = scrim_;
    c.setAlphaF(static_cast<float>(stop.alpha));
    gradient.setColorAt(std::clamp(stop.at, 0.0, 1.0), c);
  }
  QPainter painter(this);
  // The header's own area is backed in full: rows scrolled under the title
  // and the buttons must not show through them. The scrim softens the edge.
  painter.fillRect(QRectF(0, 0, width(), header), scrim_);
  painter.fillRect(rect(), gradient);
}

std::vector<ScrimStop> floatingHeaderScrim(double height, double fraction, double extension) {
  const double x = height + extension;
  const double c = x > 0 ? (x - extension) * fraction / x : 0.0;
  std::vector<ScrimStop> out;
  out.push_back({0.0, 0.9});
  const auto ease = Curves::easeInOut();
  for (int i = 0; i <= 8; ++i) {
    const double t = i / 8.0;
    const double eased = i == 0 ? 0.0 : i == 8 ? 1.0 : ease->transform(t);
    out.push_back({c + (1 - c) * t, 0.9 * (1 - eased)});
  }
  return out;
}

// ---- FloatingHeaderBody ----

namespace {

int preferredHeight(const QWidget* w, int width) {
  if (!w) return 0;
  if (auto* view = dynamic_cast<const View*>(w))
    return static_cast<int>(std::ceil(view->measure(BoxConstraints{qreal(width), qreal(width), 0, BoxConstraints::kInfinity}).height()));
  return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

// Holds the body and the scopes it reads: the scroll behaviour that shows
// the toolkit's bar everywhere, and the room the bar and foot cover.
class FloatingBodyHost : public QWidget {
 public:
  explicit FloatingBodyHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("floatingHeaderBodyContent"));
    new ScrollConfiguration(this, std::make_shared<const ShowBarScrollBehavior>());
    bar_ = new FloatingBarScope(this, 0);
    bottom_ = new BottomInsetScope(this, 0);
  }
  void setInsets(double top, double bottom) {
    bar_->setHeight(top);
    bottom_->setInset(bottom);
  }

 private:
  FloatingBarScope* bar_;
  BottomInsetScope* bottom_;
};

}  // namespace

FloatingHeaderBody::FloatingHeaderBody(std::optional<QColor> background, QWidget* toolBar, QWidget* body,
                                 QWidget* foot, QWidget* parent)
    : View(parent), body_(body), toolBar_(toolBar), background_(background) {
  setObjectName(QStringLiteral("floatingHeaderBody"));
  bodyHost_ = new FloatingBodyHost(this);
  if (body_) {
    body_->setParent(bodyHost_);
    body_->show();
  }
  header_ = new FloatingHeader(toolBar, background.value_or(QColor(Qt::white)), 0.5, 0, this);
  followTheme();
  if (foot) foot_ = new SheetOverhangLift(foot, this);
  place();
}

bool FloatingHeaderBody::event(QEvent* event) {
  // The page colour is known once the page is in its theme.
  if (event->type() == QEvent::Show) followTheme();
  return View::event(event);
}

// Reparenting comes here too.
void FloatingHeaderBody::dependenciesChanged() {
  followTheme();
  View::dependenciesChanged();
}

void FloatingHeaderBody::followTheme() {
  if (header_ && !background_) header_->setScrim(colorOf(SurfaceLevel::page, *Theme::of(this)->colorScheme()).toQColor());
}

QSizeF FloatingHeaderBody::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  const QSizeF body = measureWidget(body_, c);
  // Unbounded constraints may give an infinite width, which no int holds.
  const int width = static_cast<int>(std::floor(std::min<double>(body.width(), QWIDGETSIZE_MAX)));
  return c.constrain(QSizeF(body.width(), std::max<double>(body.height(), preferredHeight(toolBar_, width))));
}

void FloatingHeaderBody::layoutChildren() { place(); }

void FloatingHeaderBody::place() {
  const int w = width();
  const int bar = toolBar_ ? preferredHeight(toolBar_, w) : 0;
  const int footHeight = foot_ && foot_->child() ? preferredHeight(foot_->child(), w) : 0;
  static_cast<FloatingBodyHost*>(bodyHost_)->setInsets(bar, footHeight);
  bodyHost_->setGeometry(rect());
  if (body_) body_->setGeometry(bodyHost_->rect());
  header_->place(QRect(0, 0, w, bar));
  header_->raise();
  if (foot_) {
    foot_->setBaseGeometry(QRect(0, height() - footHeight, w, footHeight));
    foot_->raise();
  }
}

SheetOverhangLift::SheetOverhangLift(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  setObjectName(QStringLiteral("sheetOverhangLift"));
  if (child_) {
    child_->setParent(this);
    child_->show();
  }
  if (const auto scope = parent ? SheetOverhangScope::of(this) : nullptr) setLift(scope->lift);
}

void SheetOverhangLift::setLift(SheetValue<double>* lift) {
  if (lift == lift_) return;
  if (lift_ && listener_) lift_->removeListener(listener_);
  lift_ = lift;
  listener_ = lift_ ? lift_->addListener([this] { sync(); }, this) : 0;
  sync();
}

bool SheetOverhangLift::event(QEvent* event) {
  // The sheet's scope is found once the lift is in the sheet's tree.
  if ((event->type() == QEvent::ParentChange || event->type() == QEvent::Show) && !lift_) {
    if (const auto scope = SheetOverhangScope::of(this)) setLift(scope->lift);
  }
  return QWidget::event(event);
}

void SheetOverhangLift::setBaseGeometry(const QRect& base) {
  base_ = base;
  sync();
}

void SheetOverhangLift::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

void SheetOverhangLift::sync() {
  const double lift = lift_ ? lift_->value() : 0.0;
  setGeometry(base_.translated(0, -static_cast<int>(std::lround(lift))));
  if (child_) child_->setGeometry(0, 0, base_.width(), base_.height());
}

}  // namespace quorvex::ui
