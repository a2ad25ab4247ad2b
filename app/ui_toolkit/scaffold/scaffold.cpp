#include "app/ui_toolkit/scaffold/scaffold.h"

#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/bar_item_presence.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/sheet_viewport.h"
#include "app/ui_toolkit/sheets/snap_sheet.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

constexpr double kCompactTop = 68;

// The frame's panel: a flat colour that takes every press that reaches it,
// so taps never fall through to a page below.
class ScaffoldFrame : public View {
 public:
  explicit ScaffoldFrame(std::optional<Color> background, QWidget* parent) : View(parent), background_(background) {}
  void setBackground(std::optional<Color> background) {
    background_ = background;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemePtr theme = Theme::of(this);
    const Color c = background_.value_or(theme ? theme->scaffoldBackgroundColor() : kWhite);
    QPainter(this).fillRect(rect(), c.toQColor());
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void dependenciesChanged() override { update(); }

 private:
  std::optional<Color> background_;
};

// Sized by its parent: a body's own relayouts never reach the frame.
class BodyBoundary : public View {
 public:
  using View::View;
  QSizeF measure(const BoxConstraints& c) const override { return c.biggest(); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setGeometry(rect());
  }
};

// A plain holder whose one child fills it.
class Holder : public View {
 public:
  using View::View;
  // As tall as what it holds: a sheet that fits its content measures the
  // body through these boxes.
  QSizeF measure(const BoxConstraints& c) const override {
    QSizeF out = c.sane().smallest();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (w->isHidden()) continue;
      const QSizeF s = measureWidget(w, c);
      out = QSizeF(std::max(out.width(), s.width()), std::max(out.height(), s.height()));
    }
    return out;
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!w->property("qvPlacedByOwner").toBool()) w->setGeometry(rect());
  }
};

// The compact body over its footer: as tall as both, so a sheet that fits
// its content leaves the last rows above the footer's buttons.
class FooterColumn : public Holder {
 public:
  using Holder::Holder;
  QSizeF measure(const BoxConstraints& c) const override {
    const BoxConstraints loose{c.minWidth, c.maxWidth, 0, BoxConstraints::kInfinity};
    QSizeF out(c.sane().smallest().width(), 0);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (w->isHidden()) continue;
      const QSizeF s = measureWidget(w, loose);
      out = QSizeF(std::max(out.width(), s.width()), out.height() + s.height());
    }
    return c.sane().constrain(out);
  }
};

ScrollView* verticalScrollViewAbove(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* sv = dynamic_cast<ScrollView*>(p); sv && sv->isVertical()) return sv;
  return nullptr;
}

}  // namespace

ScaffoldSurface ScaffoldSurface::of(QWidget* context) {
  ScaffoldSurface s;
  s.provider = SheetProvider::of(context);
  if (s.provider) {
    s.inSheet = s.provider->type != SheetType::page;
    s.compactSheet = s.provider->type == SheetType::bottomSheet || s.provider->type == SheetType::formSheet;
    s.bottomSheet = s.provider->type == SheetType::bottomSheet;
  }
  return s;
}

double scaffoldBarArea(double statusBar, const ScaffoldBar* bar) {
  return bar ? (std::isfinite(statusBar) ? statusBar : 0.0) + bar->preferredHeight() : 0.0;
}

double focusRevealOffset(double barBottom, double focusedTop, double scrollViewTop, bool upwards, double pixels,
                         double minExtent, double maxExtent) {
  const double overlap = barBottom - focusedTop;
  if (!(overlap > 0) || scrollViewTop >= barBottom) return 0;
  const double target = std::clamp(pixels + (upwards ? overlap : -overlap), minExtent, maxExtent);
  return target - pixels;
}

double focusRevealBelowOffset(double viewBottom, double focusedBottom, bool upwards, double pixels, double minExtent,
                              double maxExtent) {
  const double overlap = focusedBottom - viewBottom;
  if (!(overlap > 0)) return 0;
  const double target = std::clamp(pixels + (upwards ? -overlap : overlap), minExtent, maxExtent);
  return target - pixels;
}

// ---- OrmellScaffold ----

OrmellScaffold::OrmellScaffold(OrmellScaffoldArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  build();
}

// The listener is guarded by this view; the listenable may well go first.
OrmellScaffold::~OrmellScaffold() { QObject::disconnect(focus_); }

double OrmellScaffold::barArea() const {
  if (surface_.compactSheet) return 0;
  return scaffoldBarArea(mediaDataOf(const_cast<OrmellScaffold*>(this)).padding.top(), bar_);
}

double OrmellScaffold::contentTop() const { return surface_.compactSheet ? kCompactTop : barArea(); }

void OrmellScaffold::build() {
  surface_ = ScaffoldSurface::of(this);
  hugs_ = surface_.compactSheet && !sheetFillsDetentOf(this);
  const double extraBottom = BottomInsetScope::of(this);

  // The content: header and body under their scopes.
  content_ = new Holder();
  content_->installEventFilter(this);
  contentTopInset_ = new TopInsetScope(content_, std::nullopt);
  contentBar_ = new FloatingBarScope(content_, 0);
  if (args_.foot) new BottomInsetScope(content_, extraBottom + args_.footHeight);
  bodyHost_ = new Holder(content_);
  bodyHost_->setProperty("qvPlacedByOwner", true);
  bodyHost_->installEventFilter(this);
  bodyBar_ = new FloatingBarScope(bodyHost_, 0);
  if (args_.body) {
    args_.body->setParent(bodyHost_);
    args_.body->show();
  }

  if (args_.foot) {
    footPresence_ = new BarItemPresence(PresenceKind::foot, args_.foot);
    footPresence_->setProperty("qvPlacedByOwner", true);
    footPresence_->setVisible(!args_.hideFoot);
  }

  if (surface_.compactSheet) {
    const ThemePtr theme = Theme::peek(this);
    const Color colour = args_.background.value_or(colorOf(SurfaceLevel::page, *theme->colorScheme()));
    QWidget* toolbar = args_.bar ? new SheetToolBar(args_.bar, surface_.bottomSheet) : nullptr;
    bar_ = args_.bar;
    QWidget* result = new FloatingHeaderBody(colour.toQColor(), toolbar, content_, footPresence_);
    if (footPresence_) footPresence_->setProperty("qvPlacedByOwner", false);
    if (args_.footer) {
      auto* column = new FooterColumn();
      result->setParent(column);
      result->setProperty("qvPlacedByOwner", true);
      args_.footer->setParent(column);
      args_.footer->setProperty("qvPlacedByOwner", true);
      result = column;
    }
    if (hugs_) {
      frame_ = result;
      result->setParent(this);
    } else {
      frame_ = new ScaffoldFrame(args_.background, this);
      bodyBox_ = new BodyBoundary(frame_);
      result->setParent(bodyBox_);
    }
  } else {
    frame_ = new ScaffoldFrame(args_.background, this);
    bodyBox_ = new BodyBoundary(frame_);
    auto* stack = new Holder(bodyBox_);
    content_->setParent(stack);
    if (footPresence_) footPresence_->setParent(stack);
    bar_ = args_.bar;
    if (bar_) {
      bar_->setParent(frame_);
      bar_->raise();
    }
  }
  frame_->show();
  // Shows the frame's own boxes down to the body, bar and foot; what they
  // hold keeps the visibility its owner gave it (a page's hidden empty
  // panel stays hidden when the page builds its frame again).
  auto showUpTo = [this](QWidget* w) {
    for (; w && w != frame_ && w != this; w = w->parentWidget()) w->show();
  };
  showUpTo(content_);
  showUpTo(bodyHost_);
  if (args_.body) showUpTo(args_.body);
  if (bar_) showUpTo(bar_);
  if (args_.footer) showUpTo(args_.footer);
  if (footPresence_) {
    showUpTo(footPresence_->parentWidget());
    if (args_.foot) args_.foot->show();
    footPresence_->setVisible(!args_.hideFoot);
  }

  rebuildHeader();
  if (args_.listenable) listener_ = args_.listenable->addListener([this] { rebuildHeader(); }, this);

  // Keyboard focus that lands under the bar is scrolled clear of it, and
  // one below the view's bottom edge (or under a dock floating over it) up
  // into view.
  focus_ = QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (!now || !content_ || !content_->isAncestorOf(now)) return;
    if (!FocusMovedByKey::instance().moved()) return;
    if (revealScheduled_) return;
    revealScheduled_ = true;
    QPointer<QWidget> focused(now);
    FrameScheduler::instance().addPostFrameCallback(
        [this, focused](Duration) {
          revealScheduled_ = false;
          if (focused) revealFocus(focused);
        },
        this);
    FrameScheduler::instance().scheduleFrame();
  });
}

void OrmellScaffold::revealFocus(QWidget* focused) {
  ScrollView* sv = verticalScrollViewAbove(focused);
  if (!sv || !content_) return;
  const double barBottom = content_->mapToGlobal(QPointF(0, 0)).y() + contentTop();
  const double focusedTop = focused->mapToGlobal(QPointF(0, 0)).y();
  const double svTop = sv->mapToGlobal(QPointF(0, 0)).y();
  ScrollPosition& pos = sv->position();
  const bool upwards = sv->axisDirection() == AxisDirection::up;
  double delta = contentTop() > 0 ? focusRevealOffset(barBottom, focusedTop, svTop, upwards, pos.pixels(),
                                                       pos.minScrollExtent(), pos.maxScrollExtent())
                                  : 0;
  if (delta == 0) {
    const double svBottom = svTop + sv->height() - bottomInset(focused);
    const double focusedBottom = focusedTop + focused->height();
    // A view taller than the scroll view shows its top.
    if (focused->height() < sv->height())
      delta = focusRevealBelowOffset(svBottom, focusedBottom, upwards, pos.pixels(), pos.minScrollExtent(),
                                     pos.maxScrollExtent());
  }
  if (delta != 0) sv->jumpTo(pos.pixels() + delta);
}

void OrmellScaffold::rebuildHeader() {
  delete header_;
  header_ = args_.headerBuilder ? args_.headerBuilder(content_) : nullptr;
  if (header_) {
    header_->setParent(content_);
    header_->setProperty("qvPlacedByOwner", true);
    header_->show();
  }
  layoutContent();
}

void OrmellScaffold::setHideFoot(bool hide) {
  args_.hideFoot = hide;
  if (footPresence_) footPresence_->setVisible(!hide);
}

void OrmellScaffold::setBackground(std::optional<Color> background) {
  args_.background = background;
  if (auto* frame = dynamic_cast<ScaffoldFrame*>(frame_)) frame->setBackground(background);
  if (bar_) bar_->setColor(background);
}

void OrmellScaffold::layoutContent() {
  if (!content_) return;
  // Sizes are worked out here rather than read back from children, which
  // hear of their own geometry only once shown.
  const QSizeF box = surface_.compactSheet ? QSizeF(content_->size()) : QSizeF(bodyBoxSize_);
  const bool hasHeader = header_ != nullptr;
  const double top = contentTop();
  // The header already clears the bar: the body below sees none.
  contentBar_->setHeight(top);
  const std::optional<double> outer = bodyBox_ ? TopInsetScope::of(bodyBox_) : TopInsetScope::of(this);
  contentTopInset_->setInset(hasHeader ? std::optional<double>(0.0) : outer);
  bodyBar_->setHeight(hasHeader ? 0 : top);

  if (!surface_.compactSheet) {
    content_->parentWidget()->setGeometry(QRect(QPoint(0, 0), box.toSize()));
    content_->setGeometry(QRect(QPoint(0, 0), box.toSize()));
  }
  const MediaData media = mediaDataOf(content_->parentWidget() ? content_->parentWidget() : this);
  const QRectF area(media.padding.left(), 0, box.width() - media.padding.left() - media.padding.right(), box.height());
  double bodyTop = 0;
  if (hasHeader) {
    const QSizeF s = measureWidget(header_, BoxConstraints{area.width(), area.width(), 0, BoxConstraints::kInfinity});
    header_->setGeometry(QRectF(area.left(), top, area.width(), s.height()).toRect());
    bodyTop = top + s.height();
  }
  MediaData bodyMedia = media;
  if (hasHeader) bodyMedia.padding.setTop(0);
  placeMediaData(bodyHost_, bodyMedia);
  const QRect bodyRect =
      QRectF(area.left(), bodyTop, area.width(), std::max(0.0, area.height() - bodyTop)).toRect();
  bodyHost_->setGeometry(bodyRect);
  // A frame being replaced may hand its body to the next one before it goes:
  // only a body still under this frame is laid out here.
  if (args_.body && args_.body->parentWidget() == bodyHost_)
    args_.body->setGeometry(QRect(QPoint(0, 0), bodyRect.size()));
}

void OrmellScaffold::layout() {
  if (!frame_) return;
  frame_->setGeometry(rect());
  const MediaData media = mediaDataOf(this);
  const bool avoid = args_.avoidKeyboard.value_or(true);
  const double keyboard = avoid ? media.viewInsets.bottom() : 0;
  const double top = bar_ && !surface_.compactSheet ? barArea() : 0;
  if (bodyBox_) {
    MediaData body = media;
    if (avoid) body.viewInsets.setBottom(0);
    if (bar_ && !surface_.compactSheet) body.padding.setTop(top);
    placeMediaData(bodyBox_, body);
    bodyBoxSize_ = QRectF(0, 0, width(), std::max(0.0, height() - keyboard)).toRect().size();
    bodyBox_->setGeometry(QRect(QPoint(0, 0), bodyBoxSize_));
  }
  if (bar_ && !surface_.compactSheet) {
    MediaData barMedia = media;
    barMedia.padding.setBottom(0);
    placeMediaData(bar_, barMedia);
    bar_->setGeometry(QRectF(0, 0, width(), top).toRect());
  }
  // The compact result with a footer: body above, footer below it.
  if (args_.footer && args_.footer->parentWidget()) {
    QWidget* column = args_.footer->parentWidget();
    const QSizeF f = measureWidget(args_.footer, BoxConstraints{double(column->width()), double(column->width()), 0,
                                                                BoxConstraints::kInfinity});
    for (QWidget* w : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (w == args_.footer) {
        w->setGeometry(QRectF(0, column->height() - f.height(), column->width(), f.height()).toRect());
      } else {
        w->setGeometry(QRectF(0, 0, column->width(), std::max(0.0, column->height() - f.height())).toRect());
      }
    }
  }
  layoutContent();
  if (footPresence_ && !surface_.compactSheet) {
    const QSizeF stack(bodyBoxSize_);
    const QSizeF s = measureWidget(footPresence_, BoxConstraints{0, stack.width(), 0, stack.height()});
    footPresence_->setGeometry(
        QRectF((stack.width() - s.width()) / 2, stack.height() - s.height(), s.width(), s.height()).toRect());
  }
  if (hugs_ && surface_.bottomSheet) {
    // A hugging bottom sheet keeps to the sheet's rounded corners.
    const CornerRadii r = bottomSheetRadiusOf(this);
    frame_->setMask(QRegion(RoundedSuperellipseBorder{r}.outerPath(QRectF(frame_->rect())).toFillPolygon().toPolygon()));
  }
}

QSizeF OrmellScaffold::measure(const BoxConstraints& c) const {
  if (hugs_ && frame_) return measureWidget(frame_, c);
  return c.biggest();
}

void OrmellScaffold::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  layout();
}

void OrmellScaffold::dependenciesChanged() {
  layout();
  View::dependenciesChanged();
}

bool OrmellScaffold::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize && surface_.compactSheet) layoutContent();
  // A body that wants another height (a form's banner coming) in a sheet
  // sized to its content: the sheet measures it again.
  if (event->type() == QEvent::LayoutRequest && hugs_ && (watched == bodyHost_ || watched == content_))
    askSheetForSize();
  return View::eventFilter(watched, event);
}

void OrmellScaffold::askSheetForSize() {
  updateGeometry();
  // The views between here and the sheet pass no layout request on: each
  // hears of it now, up to the sheet's own box.
  const auto* provider = SheetProvider::nearest(this);
  QWidget* sheet = provider ? provider->host() : nullptr;
  for (QWidget* up = parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(up, &request);
    if (up == sheet || dynamic_cast<SheetContent*>(up)) break;
  }
}

// ---- AppBarClearance ----

AppBarClearance::AppBarClearance(QWidget* child, QWidget* parent) : View(parent), child_(child) {
  new FloatingBarScope(this, 0);
  if (child) {
    child->setParent(this);
    child->show();
  }
  place();
}

QSizeF AppBarClearance::measure(const BoxConstraints& c) const {
  auto* self = const_cast<AppBarClearance*>(this);
  const double inset = parentWidget() ? appBarInset(parentWidget()) : appBarInset(self);
  if (!child_) return c.constrain(QSizeF(0, inset));
  const QSizeF s = measureWidget(child_, c.deflate(QMarginsF(0, inset, 0, 0)));
  return c.constrain(QSizeF(s.width(), s.height() + inset));
}

void AppBarClearance::place() {
  if (!child_) return;
  // The inset is read above this view: its own scope says there is no bar.
  QWidget* above = parentWidget();
  const double inset = above ? appBarInset(above) : 0;
  MediaData data = mediaDataOf(above ? above : this);
  data.padding.setTop(0);
  placeMediaData(child_, data);
  child_->setGeometry(QRectF(0, inset, width(), std::max(0.0, height() - inset)).toRect());
}

void AppBarClearance::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  place();
}

void AppBarClearance::dependenciesChanged() { place(); }

}  // namespace quorvex::ui
