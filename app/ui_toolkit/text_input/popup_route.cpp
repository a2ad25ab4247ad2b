#include "app/ui_toolkit/text_input/popup_route.h"

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/text_input/input_decoration.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

constexpr char kRouteProperty[] = "quorvex.popupRoute";
constexpr double kMenuRowHeight = 36;
constexpr double kMenuPadding = 6;
constexpr double kMenuMinWidth = 160;

QRectF screenBoundsOf(const QWidget* w) {
  const QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? QRectF(s->availableGeometry()) : QRectF(0, 0, 1e6, 1e6);
}

bool isPointerStart(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Wheel:
    case QEvent::NativeGesture: return true;
    default: return false;
  }
}

}  // namespace

QPointF placePopup(PopupPlacement, const QRectF& anchor, QSizeF size, const QRectF& bounds,
                   const std::optional<QRectF>& avoid) {
  double x = anchor.left();
  double y = anchor.bottom();
  // Below the avoided rectangle when the anchor lies inside it.
  if (avoid && avoid->contains(anchor.bottomLeft())) y = std::max(y, avoid->bottom());
  if (y + size.height() > bounds.bottom()) {
    const double above = (avoid && avoid->contains(anchor.topLeft()) ? std::min(anchor.top(), avoid->top()) : anchor.top()) -
                         size.height();
    y = above >= bounds.top() ? above : bounds.bottom() - size.height();
  }
  x = std::min(x, bounds.right() - size.width());
  x = std::max(x, bounds.left());
  y = std::max(y, bounds.top());
  return {x, y};
}

// ---- routes ----

PopupRoute::PopupRoute(Duration open, Duration close) : open_(open), close_(close) {}

PopupRoute::~PopupRoute() {
  if (qApp) qApp->removeEventFilter(this);
  delete window_.data();
}

bool PopupRoute::isCurrent() const { return active_ && navigator_ && navigator_->current() == this; }

PopupRoute* PopupRoute::of(const QWidget* widget) {
  const QWidget* top = widget ? widget->window() : nullptr;
  if (!top) return nullptr;
  return dynamic_cast<PopupRoute*>(top->property(kRouteProperty).value<QObject*>());
}

void PopupRoute::install(PopupNavigator* navigator) {
  navigator_ = navigator;
  active_ = true;
  auto* w = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                     Qt::NoDropShadowWindowHint | Qt::WindowStaysOnTopHint);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->setAttribute(Qt::WA_TranslucentBackground);
  w->setProperty(kRouteProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  window_ = w;
  // The popup keeps the look of the place it came from.
  Theme::wrap(origin_ ? origin_.data() : navigator->host(), w);
  QWidget* content = buildContent(w);
  if (content) {
    content->setParent(w);
    const QRectF bounds = screenBoundsOf(navigator->host());
    const QSizeF s = measureWidget(content, BoxConstraints::loose(bounds.size()));
    const QSize size(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
    w->resize(size);
    content->setGeometry(QRect(QPoint(0, 0), size));
    content->show();
  }
  w->move(placeWindow(w->size()));
  transition_ = std::make_unique<AnimationController>(this, AnimationController::Options{.duration = open_});
  transition_->addListener([this] {
    if (window_) window_->setWindowOpacity(transition_->value());
  }, this);
  w->setWindowOpacity(0.0);
  w->show();
  transition_->animateTo(1.0, motionDuration(navigator->host(), open_), Curves::fastOutSlowIn());
  qApp->installEventFilter(this);
}

void PopupRoute::reposition() {
  if (!window_ || !active_) return;
  const QPoint at = placeWindow(window_->size());
  if (at != window_->pos()) window_->move(at);
}

void PopupRoute::finish() {
  if (!active_) return;
  active_ = false;
  qApp->removeEventFilter(this);
  if (auto done = std::move(onComplete_)) done();
  // Fades out, then goes with its window.
  const Duration d = navigator_ ? motionDuration(navigator_->host(), close_) : Duration{0};
  if (!transition_ || d <= Duration{0}) {
    deleteLater();
    return;
  }
  transition_->addStatusListener([this](AnimationStatus s) {
    if (s == AnimationStatus::dismissed) deleteLater();
  }, this);
  transition_->animateBack(0.0, d, Curves::fastOutSlowIn());
}

void PopupRoute::detach() {
  if (qApp) qApp->removeEventFilter(this);
  if (navigator_ && navigator_->host()) navigator_->host()->removeEventFilter(this);
  active_ = false;
  navigator_ = nullptr;
  onComplete_ = nullptr;
}

bool PopupRoute::eventFilter(QObject* watched, QEvent* event) {
  if (!active_ || !window_ || !isPointerStart(event->type()) || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w == window_ || window_->isAncestorOf(w)) return false;
  // A press in a popup above this one belongs to that one.
  if (PopupRoute* other = PopupRoute::of(w); other && other != this) return false;
  if (!isCurrent()) return false;
  navigator_->pop();
  return modal();
}

PopupNavigator* PopupNavigator::of(QWidget* context) {
  QWidget* top = context ? context->window() : nullptr;
  if (!top) return nullptr;
  for (QObject* child : top->children()) {
    if (auto* n = dynamic_cast<PopupNavigator*>(child)) return n;
  }
  return new PopupNavigator(top);
}

PopupNavigator::PopupNavigator(QWidget* host) : QObject(host), host_(host) {}

PopupNavigator::~PopupNavigator() {
  // Routes go with the navigator; none may look at it on their way out.
  for (QObject* child : children()) {
    if (auto* r = dynamic_cast<PopupRoute*>(child)) r->detach();
  }
}

void PopupNavigator::push(PopupRoute* route, std::function<void()> onComplete) {
  route->setParent(this);
  route->onComplete_ = std::move(onComplete);
  routes_.push_back(route);
  route->install(this);
}

PopupRoute* PopupNavigator::current() const {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (*it && (*it)->isActive()) return *it;
  }
  return nullptr;
}

bool PopupNavigator::pop() {
  PopupRoute* top = current();
  if (!top) return false;
  take(top);
  return true;
}

void PopupNavigator::remove(PopupRoute* route) {
  if (route && route->isActive()) take(route);
}

void PopupNavigator::take(PopupRoute* route) {
  routes_.erase(std::remove_if(routes_.begin(), routes_.end(),
                               [route](const QPointer<PopupRoute>& r) { return !r || r == route; }),
                routes_.end());
  route->finish();
}

AnchoredPopupRoute::AnchoredPopupRoute(std::function<QRectF()> anchor, QString barrierLabel,
                                       std::function<QWidget*(QWidget*)> builder, PopupPlacement placement,
                                       AnchoredPopupOptions options)
    : PopupRoute(std::chrono::milliseconds(450), std::chrono::milliseconds(200)),
      anchor_(std::move(anchor)),
      barrierLabel_(std::move(barrierLabel)),
      builder_(std::move(builder)),
      placement_(placement),
      options_(options) {}

QWidget* AnchoredPopupRoute::buildContent(QWidget* window) {
  if (options_.elevated) new ElevatedSurfaceTheme(window);
  window->setAccessibleName(barrierLabel_);
  // The anchor is asked again after the host window moves or resizes.
  if (navigator() && !watching_) {
    watching_ = true;
    navigator()->host()->installEventFilter(this);
  }
  return builder_ ? builder_(window) : nullptr;
}

QPoint AnchoredPopupRoute::placeWindow(QSize size) {
  QWidget* host = navigator()->host();
  lastAnchor_ = anchor_ ? anchor_() : QRectF();
  const QRectF global(host->mapToGlobal(lastAnchor_.topLeft()), lastAnchor_.size());
  std::optional<QRectF> avoid;
  if (options_.avoid) avoid = QRectF(host->mapToGlobal(options_.avoid->topLeft()), options_.avoid->size());
  return placePopup(placement_, global, QSizeF(size), screenBoundsOf(host), avoid).toPoint();
}

bool AnchoredPopupRoute::eventFilter(QObject* watched, QEvent* event) {
  if (navigator() && watched == navigator()->host() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    FrameScheduler::instance().addPostFrameCallback([this](Duration) { reposition(); }, this);
    return false;
  }
  return PopupRoute::eventFilter(watched, event);
}

EditMenuRoute::EditMenuRoute(std::shared_ptr<ValueNotifier<std::vector<PopupMenuItem>>> items,
                             std::shared_ptr<ValueNotifier<QRectF>> selection, bool elevated)
    : PopupRoute(std::chrono::milliseconds(405), std::chrono::milliseconds(150)),
      items_(std::move(items)),
      selection_(std::move(selection)),
      elevated_(elevated) {
  items_->addListener([this] { rebuild(true); }, this);
  selection_->addListener([this] { rebuild(false); }, this);
}

QWidget* EditMenuRoute::buildContent(QWidget* window) {
  if (elevated_) new ElevatedSurfaceTheme(window);
  menu_ = new PopupMenu(items_->value(), window);
  return menu_;
}

QPoint EditMenuRoute::placeWindow(QSize size) {
  QWidget* host = navigator()->host();
  const QRectF sel = selection_->value();
  const QRectF global(host->mapToGlobal(sel.topLeft()), sel.size());
  const QRectF bounds = screenBoundsOf(host);
  double x = global.center().x() - size.width() / 2.0;
  double y = global.top() - size.height() - 8;
  if (y < bounds.top()) y = global.bottom() + 8;
  x = std::clamp(x, bounds.left(), std::max(bounds.left(), bounds.right() - size.width()));
  return QPointF(x, y).toPoint();
}

void EditMenuRoute::rebuild(bool newItems) {
  ++rebuilds_;
  if (newItems) row_ = 0;
  if (menu_ && newItems) {
    menu_->setItems(items_->value());
    const QSizeF s = measureWidget(menu_, BoxConstraints{});
    if (window()) {
      window()->resize(QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))));
      menu_->setGeometry(window()->rect());
    }
  }
  reposition();
}

// ---- popup menu ----

PopupMenu::PopupMenu(std::vector<PopupMenuItem> items, QWidget* parent) : View(parent), items_(std::move(items)) {
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
}

void PopupMenu::setItems(std::vector<PopupMenuItem> items) {
  items_ = std::move(items);
  toggled_.clear();
  hovered_ = -1;
  updateGeometry();
  update();
}

bool PopupMenu::isChecked(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  const PopupMenuItem& item = items_[index];
  if (!item.subItems.empty()) return false;
  return item.checked.value_or(false) != (toggled_.count(index) > 0);
}

void PopupMenu::activate(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const PopupMenuItem item = items_[index];
  if (item.toggle) {
    if (!toggled_.erase(index)) toggled_.insert(index);
    update();
    if (item.action) item.action();
    return;
  }
  if (PopupRoute* route = PopupRoute::of(this); route && route->navigator() && route->isActive()) {
    if (route->isCurrent()) route->navigator()->pop();
    else route->navigator()->remove(route);
  }
  if (item.action) item.action();
}

QRectF PopupMenu::rowRect(int index) const {
  return QRectF(kMenuPadding, kMenuPadding + index * kMenuRowHeight, width() - 2 * kMenuPadding, kMenuRowHeight);
}

int PopupMenu::indexAt(QPointF pos) const {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    if (rowRect(i).contains(pos)) return i;
  }
  return -1;
}

QSizeF PopupMenu::measure(const BoxConstraints& constraints) const {
  const TextStyle style = textStyleOf(*Theme::peek(this), AppTextStyle::callout);
  double widest = 0;
  for (const PopupMenuItem& item : items_) {
    TextPainter t({TextRun{item.label, style}}, 1);
    widest = std::max(widest, t.maxIntrinsicWidth());
  }
  // Glyph 20 with 12 around it, the label, room for a check.
  const double w = std::max(kMenuMinWidth, 2 * kMenuPadding + 12 + 20 + 12 + std::ceil(widest) + 12 + 20 + 12);
  const double h = 2 * kMenuPadding + kMenuRowHeight * static_cast<double>(items_.size());
  return constraints.sane().constrain(QSizeF(w, h));
}

void PopupMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& s = *theme->colorScheme();
  const QPainterPath outline = roundedSuperellipsePath(QRectF(rect()), AppRadius::all(14));
  p.fillPath(outline, s.surfaceContainerHigh.toQColor());
  RoundedSuperellipseBorder{AppRadius::all(14), BorderSide{s.outlineVariant, 1.0}}.paint(p, QRectF(rect()));
  const TextStyle base = textStyleOf(*theme, AppTextStyle::callout);
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const PopupMenuItem& item = items_[i];
    const QRectF row = rowRect(i);
    if (i == hovered_) p.fillPath(roundedSuperellipsePath(row, AppRadius::all(9)), s.onSurface.withAlpha(0.08).toQColor());
    const Color content = item.destructive ? s.error : s.onSurface;
    if (item.glyph) {
      p.save();
      p.translate(row.left() + 12, row.center().y() - 10);
      GlyphPainter(item.glyph, 0.0, content).paint(p, QSizeF(20, 20));
      p.restore();
    }
    TextStyle st = base;
    st.color = content;
    TextPainter t({TextRun{item.label, st}}, 1);
    t.layout(std::max(0.0, row.width() - 12 - 20 - 12 - 44));
    t.paint(&p, QPointF(row.left() + 44, row.center().y() - t.size().height() / 2));
    if (isChecked(i)) {
      p.save();
      p.translate(row.right() - 32, row.center().y() - 10);
      GlyphPainter(Glyphs::check(), 0.0, s.primary).paint(p, QSizeF(20, 20));
      p.restore();
    }
  }
}

void PopupMenu::mouseMoveEvent(QMouseEvent* event) {
  const int at = indexAt(event->position());
  if (at != hovered_) {
    hovered_ = at;
    update();
  }
}

void PopupMenu::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  activate(indexAt(event->position()));
}

void PopupMenu::leaveEvent(QEvent*) {
  hovered_ = -1;
  update();
}

// ---- alert dialog ----

AlertDialog::AlertDialog(AlertDialogArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  const ThemePtr theme = Theme::peek(this);
  TextStyle titleStyle = textStyleOf(*theme, args_.formLayout ? AppTextStyle::body : AppTextStyle::headline);
  titleStyle.color = theme->colorScheme()->onSurface;
  title_ = new StyledText(args_.title, titleStyle, std::nullopt, this);
  // The dialog is a card; its fields fill one level deeper.
  new SurfaceScope(this, SurfaceLevel::card);
  contentHost_ = new View(this);
  if (args_.formLayout) {
    new FilledInputTheme(contentHost_, {.borderRadius = AppRadius::all(24),
                                        .contentPadding = QMarginsF(10, 12, 10, 12),
                                        .fillColor = std::nullopt});
  }
  if (args_.content) args_.content->setParent(contentHost_);
  for (QWidget* a : args_.actions) a->setParent(this);
}

QMarginsF AlertDialog::contentPadding() const {
  return args_.formLayout ? QMarginsF(16, 16, 16, 20) : QMarginsF(30, 6, 30, 20);
}

double AlertDialog::contentMaxWidth() const {
  const QMarginsF p = contentPadding();
  return 348 - p.left() - p.right();
}

double AlertDialog::layoutAt(double width, bool apply) const {
  const QMarginsF p = contentPadding();
  const double inner = std::max(0.0, std::min(width, 348.0) - p.left() - p.right());
  double y = 24;
  const QSizeF t = measureWidget(title_, BoxConstraints{0, inner, 0, BoxConstraints::kInfinity});
  const double tx = args_.formLayout ? (width - t.width()) / 2 : p.left();
  if (apply) title_->setGeometry(QRectF(tx, y, t.width(), t.height()).toRect());
  y += t.height() + p.top();
  if (args_.content) {
    const QSizeF c = measureWidget(args_.content, BoxConstraints{inner, inner, 0, BoxConstraints::kInfinity});
    if (apply) {
      contentHost_->setGeometry(QRectF(p.left(), y, inner, c.height()).toRect());
      args_.content->setGeometry(0, 0, static_cast<int>(inner), static_cast<int>(std::ceil(c.height())));
    }
    y += c.height();
  }
  y += p.bottom();
  if (!args_.actions.empty()) {
    double x = width - 16, rowH = 0;
    for (auto it = args_.actions.rbegin(); it != args_.actions.rend(); ++it) {
      const QSizeF a = measureWidget(*it, BoxConstraints{});
      x -= a.width();
      // Whole pixels that hold the whole label: rounding the width down wraps it.
      if (apply) (*it)->setGeometry(QRectF(x, y, a.width(), a.height()).toAlignedRect());
      x -= 8;
      rowH = std::max(rowH, a.height());
    }
    y += rowH + 16;
  }
  return y;
}

QSizeF AlertDialog::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  const double w = std::min(c.hasBoundedWidth() ? c.maxWidth : 348.0, 348.0);
  return c.constrain(QSizeF(w, layoutAt(w, false)));
}

void AlertDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(roundedSuperellipsePath(QRectF(rect()), AppRadius::all(28)),
             colorOf(SurfaceLevel::card, *Theme::peek(this)->colorScheme()).toQColor());
}

void AlertDialog::resizeEvent(QResizeEvent*) { layoutAt(width(), true); }

}  // namespace quorvex::ui
