#include "app/ui_toolkit/lists/scroll_view.h"

#include "app/ui_toolkit/lists/scroll_notifications.h"

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/width_builder.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvex::ui {

ScrollController::~ScrollController() {
  for (ScrollView* v : views_) v->setController(nullptr);
}

ScrollPosition* ScrollController::position() const { return views_.size() == 1 ? &views_.front()->position() : nullptr; }

void ScrollController::jumpTo(double offset) {
  for (ScrollView* v : std::vector<ScrollView*>(views_)) v->jumpTo(offset);
}

void ListController::jumpToItem(std::size_t index, ScrollController& controller) {
  if (!manager_ || controller.positionCount() != 1) return;
  const double offset = manager_->getOffsetToReveal(index * stride_);
  if (!std::isfinite(offset)) return;
  const ScrollPosition& p = *controller.position();
  if (offset <= p.minScrollExtent() && p.pixels() == p.minScrollExtent()) return;
  if (offset >= p.maxScrollExtent() && p.pixels() == p.maxScrollExtent()) return;
  controller.jumpTo(offset);
}

ScrollView::ScrollView(QWidget* parent)
    : QWidget(parent), position_(&defaultPhysics_), viewport_(position_), bar_(new ScrollbarOverlay(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  pill_ = new ScrollbarHintPill(this);
}

void ScrollView::handleScrub(std::optional<double> rate) {
  FrameScheduler& scheduler = FrameScheduler::instance();
  if (pillHideTimer_) scheduler.cancelTimer(pillHideTimer_);
  pillHideTimer_ = 0;
  if (!hint_) return;
  scrubRate_ = rate;
  if (rate) {
    if (pill_->scrubbing()) {
      pill_->setShowing(true);
    } else {
      // Laid out and measured invisibly first, then faded in.
      pill_->setScrubbing(true);
      scheduler.startTimer(Duration{0}, [this] { if (pill_->scrubbing()) pill_->setShowing(true); }, this);
    }
  } else {
    pillHideTimer_ = scheduler.startTimer(std::chrono::milliseconds(ScrollbarStyle::kPillHideMs), [this] {
      pillHideTimer_ = 0;
      pill_->setShowing(false);
    }, this);
  }
  syncPill();
}

void ScrollView::syncPill() {
  if (!pill_->scrubbing()) return;
  const ScrollPosition& p = position_;
  if (!hint_ || !(p.maxScrollExtent() > p.minScrollExtent())) {
    pill_->hide();
    return;
  }
  const double fraction = std::clamp((p.pixels() - p.minScrollExtent()) / (p.maxScrollExtent() - p.minScrollExtent()), 0.0, 1.0);
  const QString text = hint_(fraction);
  if (text.isEmpty()) {
    pill_->hide();
    return;
  }
  pill_->setContent(text, scrubRate_);
  const QSize size = pill_->sizeHint();
  const double h = height();
  const double thumb = thumbCenter(p.pixels(), p.minScrollExtent(), p.maxScrollExtent(), h, {}, h);
  const double centre = hintPillCenter(thumb, size.height(), h, 0);
  pill_->setGeometry(width() - 20 - size.width(), static_cast<int>(std::lround(centre - size.height() / 2.0)), size.width(),
                     size.height());
  pill_->show();
  pill_->raise();
}

ScrollView::~ScrollView() {
  stopBallistic();
  setController(nullptr);
}

void ScrollView::setController(ScrollController* controller) {
  if (controller_) std::erase(controller_->views_, this);
  controller_ = controller;
  if (controller_) controller_->views_.push_back(this);
}

void ScrollView::setPhysics(const ScrollPhysics* physics) { position_.setPhysics(physics ? physics : &defaultPhysics_); }

void ScrollView::setSlivers(std::vector<Sliver*> slivers) {
  viewport_.setSlivers(std::move(slivers));
  relayout();
}

void ScrollView::jumpTo(double pixels) {
  if (!std::isfinite(pixels)) return;
  // A jump starts a new layout pass: the open one would take the move for a
  // correction of its own.
  if (viewport_.hasLayoutPass()) viewport_.endLayoutPass();
  position_.setPixels(pixels);
  relayout();
  bar_->showForScroll();
}

void ScrollView::scrollBy(double delta) { jumpTo(position_.pixels() + delta); }

void ScrollView::relayout() {
  viewport_.layout(height(), width());
  liveRows_ = placeChildren();
  bar_->setGeometry(width() - 14, 0, 14, height());
  bar_->raise();
  bar_->update();
  syncPill();
  if (!passQueued_) {
    passQueued_ = true;
    // The layout pass covers this event's layouts and ends right after it.
    FrameScheduler::instance().scheduleMicrotask([this] { endPass(); }, this);
  }
}

void ScrollView::endPass() {
  passQueued_ = false;
  if (viewport_.endLayoutPass()) relayout();
}

void ScrollView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void ScrollView::notify(int kind, double delta) {
  ScrollNotification n;
  n.kind = kind == 0 ? ScrollNotification::Kind::userScroll : ScrollNotification::Kind::scrollEnd;
  n.direction = delta < 0 ? ScrollDirection::forward : delta > 0 ? ScrollDirection::reverse : ScrollDirection::idle;
  n.metrics = {position_.pixels(), position_.minScrollExtent(), position_.maxScrollExtent(), position_.viewportDimension()};
  ScrollNotificationListener::dispatch(this, n);
}

void ScrollView::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  const double delta = !pixels.isNull() ? -pixels.y() : -event->angleDelta().y() / 120.0 * kWheelStep;
  notify(0, delta);
  scrollBy(delta);
  notify(1, 0);
  event->accept();
}

void ScrollView::mousePressEvent(QMouseEvent* event) {
  stopBallistic();
  position_.setActivity(ScrollActivityKind::hold);
  dragLast_ = event->position().y();
  tracker_.reset();
  tracker_.addPosition(FrameScheduler::instance().clock().now(), event->position());
  event->accept();
}

void ScrollView::stopBallistic() {
  if (ballisticFrame_) FrameScheduler::instance().cancelFrameCallbackWithId(ballisticFrame_);
  ballisticFrame_ = 0;
  ballistic_.reset();
  ballisticStart_.reset();
  if (position_.activity() == ScrollActivityKind::ballistic) position_.setActivity(ScrollActivityKind::idle);
}

void ScrollView::goBallistic(double velocity) {
  stopBallistic();
  const ScrollMetrics m{position_.pixels(), position_.minScrollExtent(), position_.maxScrollExtent(), position_.viewportDimension()};
  const ScrollPhysics* physics = position_.physics();
  std::unique_ptr<Simulation> sim = physics ? physics->createBallisticSimulation(m, velocity) : nullptr;
  if (!sim) return;
  ballistic_ = std::move(sim);
  position_.setActivity(ScrollActivityKind::ballistic);
  ballisticFrame_ = FrameScheduler::instance().scheduleFrameCallback([this](Duration t) { ballisticFrame(t); }, this);
}

void ScrollView::ballisticFrame(Duration timeStamp) {
  ballisticFrame_ = 0;
  if (!ballistic_) return;
  if (!ballisticStart_) ballisticStart_ = timeStamp;
  const double t = std::chrono::duration<double>(timeStamp - *ballisticStart_).count();
  const double before = position_.pixels();
  jumpTo(ballistic_->x(t));
  // Done, or stopped by an edge.
  if (ballistic_->isDone(t) || (t > 0 && position_.pixels() == before)) {
    stopBallistic();
    notify(1, 0);
    return;
  }
  ballisticFrame_ = FrameScheduler::instance().scheduleFrameCallback([this](Duration ts) { ballisticFrame(ts); }, this);
}

void ScrollView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragLast_) return;
  position_.setActivity(ScrollActivityKind::drag);
  const double y = event->position().y();
  tracker_.addPosition(FrameScheduler::instance().clock().now(), event->position());
  const double delta = *dragLast_ - y;
  if (delta != 0) notify(0, delta);
  scrollBy(delta);
  dragLast_ = y;
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event) {
  // The release sample tells a pointer held still from a flick.
  tracker_.addPosition(FrameScheduler::instance().clock().now(), event->position());
  const bool dragged = position_.activity() == ScrollActivityKind::drag;
  dragLast_.reset();
  position_.setActivity(ScrollActivityKind::idle);
  if (!dragged) return;
  // Content follows the pointer, so the scroll velocity is the pointer's, reversed.
  const double velocity = -tracker_.velocity().y();
  goBallistic(std::isfinite(velocity) ? velocity : 0.0);
  if (!ballistic_) notify(1, 0);
}

ScrollbarOverlay::ScrollbarOverlay(ScrollView* view)
    : QWidget(view),
      view_(view),
      presence_(new AnimationController(this, {0.0, std::chrono::milliseconds(ScrollbarStyle::kFadeMs)})),
      emphasis_(new AnimationController(this, {0.0, std::chrono::milliseconds(ScrollbarStyle::kEmphasisMs)})) {
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  presence_->addListener([this] { update(); }, this);
  emphasis_->addListener([this] { update(); }, this);
}

double ScrollbarOverlay::presence() const { return presence_->value(); }

double ScrollbarOverlay::emphasis() const {
  static const Cubic easeOut(0, 0, 0.58, 1);
  return easeOut.transform(emphasis_->value());
}

void ScrollbarOverlay::showForScroll() {
  presence_->setValue(1);
  FrameScheduler& scheduler = FrameScheduler::instance();
  if (fadeTimer_) scheduler.cancelTimer(fadeTimer_);
  fadeTimer_ = scheduler.startTimer(
      std::chrono::milliseconds(ScrollbarStyle::kTimeToFadeMs),
      [this] {
        fadeTimer_ = 0;
        if (!grab_ && !hovering_) presence_->reverse();
      },
      this);
}

QRectF ScrollbarOverlay::thumbRect() const {
  const ScrollPosition& p = view_->position();
  const double h = height();
  const double length = thumbLength(h, p.maxScrollExtent(), p.minScrollExtent(), h);
  const double centre = thumbCenter(p.pixels(), p.minScrollExtent(), p.maxScrollExtent(), h, {}, h);
  const double thickness = scrollbarThickness(emphasis());
  return QRectF(width() - ScrollbarStyle::kCrossAxisMargin - thickness, centre - length / 2, thickness, length);
}

void ScrollbarOverlay::paintEvent(QPaintEvent*) {
  const ScrollPosition& p = view_->position();
  if (p.maxScrollExtent() <= p.minScrollExtent() || presence() <= 0) return;
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& scheme = *theme->colorScheme();
  const bool dark = scheme.brightness == Brightness::dark;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = thumbRect();
  QPainterPath pill;
  pill.addRoundedRect(r, r.width() / 2, r.width() / 2);
  painter.fillPath(pill, scheme.onSurface.withAlpha(scrollbarThumbAlpha(emphasis(), dark, presence())).toQColor());
}

void ScrollbarOverlay::syncEmphasis() {
  if (hovering_ || grab_) {
    emphasis_->forward();
  } else {
    emphasis_->reverse();
  }
}

void ScrollbarOverlay::enterEvent(QEnterEvent*) {
  hovering_ = true;
  presence_->setValue(std::max(presence_->value(), view_->position().maxScrollExtent() > 0 ? 1.0 : 0.0));
  syncEmphasis();
}

void ScrollbarOverlay::leaveEvent(QEvent*) {
  hovering_ = false;
  syncEmphasis();
  showForScroll();
}

void ScrollbarOverlay::mousePressEvent(QMouseEvent* event) {
  const QRectF thumb = thumbRect();
  const double y = event->position().y();
  if (y >= thumb.top() && y <= thumb.bottom()) {
    grab_ = y - thumb.top();
    scrub_.begin(event->position().x(), y);
    syncEmphasis();
    view_->handleScrub(scrub_.rate());
  } else {
    // A track tap pages towards the tap.
    const double page = height() * 0.8;
    view_->scrollBy(y < thumb.top() ? -page : page);
  }
  event->accept();
}

void ScrollbarOverlay::mouseMoveEvent(QMouseEvent* event) {
  if (!grab_) return;
  const double rateBefore = scrub_.rate();
  const double y = scrub_.update(event->position().x(), event->position().y());
  if (scrub_.rate() != rateBefore) view_->handleScrub(scrub_.rate());
  const ScrollPosition& p = view_->position();
  view_->jumpTo(pixelsForThumbTop(y - *grab_, p.minScrollExtent(), p.maxScrollExtent(), height(), {}, height()));
}

void ScrollbarOverlay::mouseReleaseEvent(QMouseEvent*) {
  if (!grab_) return;
  scrub_.end(0);
  grab_.reset();
  syncEmphasis();
  showForScroll();
  view_->handleScrub(std::nullopt);
}

ScrollbarHintPill::ScrollbarHintPill(QWidget* parent)
    : QWidget(parent), fade_(new AnimationController(this, {0.0, std::chrono::milliseconds(ScrollbarStyle::kPillFadeMs)})) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  fade_->addListener([this] { update(); }, this);
  fade_->addStatusListener([this](AnimationStatus status) {
    if (status == AnimationStatus::dismissed) setScrubbing(false);  // the fade-out ended
  }, this);
}

void ScrollbarHintPill::setScrubbing(bool scrubbing) {
  scrubbing_ = scrubbing;
  if (!scrubbing) hide();
}

void ScrollbarHintPill::setShowing(bool showing) {
  if (showing) {
    fade_->forward();
  } else {
    fade_->reverse();
  }
}

double ScrollbarHintPill::opacity() const { return fade_->value(); }

void ScrollbarHintPill::setContent(const QString& text, std::optional<double> rate) {
  text_ = text;
  rate_ = rate;
  update();
}

QString ScrollbarHintPill::rateText() const {
  return rate_ ? QString::fromStdString(scrubRateText(*rate_)) : QString();
}

QSize ScrollbarHintPill::sizeHint() const {
  const ThemePtr theme = Theme::peek(this);
  TextPainter t({TextRun{text_, textStyleOf(*theme, AppTextStyle::footnote, true)}}, 1);
  t.layout();
  double w = t.size().width();
  if (!rateText().isEmpty()) {
    TextPainter r({TextRun{rateText(), textStyleOf(*theme, AppTextStyle::footnote)}}, 1);
    r.layout();
    w += 6 + r.size().width();
  }
  return {static_cast<int>(std::ceil(w + 24)), static_cast<int>(std::ceil(t.size().height() + 12))};
}

void ScrollbarHintPill::paintEvent(QPaintEvent*) {
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& scheme = *theme->colorScheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity());
  QPainterPath pill;
  const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -1);
  pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
  const bool dark = scheme.brightness == Brightness::dark;
  p.fillPath(pill, colorOf(dark ? SurfaceLevel::block : SurfaceLevel::card, scheme).toQColor());
  TextStyle style = textStyleOf(*theme, AppTextStyle::footnote, true);
  style.color = scheme.onSurface;
  TextPainter t({TextRun{text_, style}}, 1);
  t.layout();
  t.paint(&p, QPointF(12, 6));
  if (!rateText().isEmpty()) {
    TextStyle rs = textStyleOf(*theme, AppTextStyle::footnote);
    rs.color = scheme.onSurfaceVariant;
    TextPainter rt({TextRun{rateText(), rs}}, 1);
    rt.layout();
    rt.paint(&p, QPointF(12 + t.size().width() + 6, 6));
  }
}

class OrmellListView::Source : public SliverChildSource {
 public:
  explicit Source(OrmellListView& view) : view_(view) {}
  std::size_t count = 0;
  std::map<std::size_t, QWidget*> live;
  std::map<std::size_t, QWidget*> kept;  // rows under a KeepScope, scrolled away
  std::vector<QWidget*> pool;

  bool gaps() const { return view_.options_.spacing > 0; }
  std::size_t itemCount() const override { return gaps() ? (count == 0 ? 0 : 2 * count - 1) : count; }

  std::optional<double> layoutChild(std::size_t k, double width) override {
    if (k >= itemCount()) return std::nullopt;
    if (gaps() && k % 2 == 1) return view_.options_.spacing;
    const std::size_t item = gaps() ? k / 2 : k;
    QWidget*& row = live[k];
    if (!row) {
      if (const auto it = kept.find(k); it != kept.end()) {
        row = it->second;
        kept.erase(it);
      }
    }
    if (!row) {
      QWidget* recycled = nullptr;
      if (!pool.empty()) {
        recycled = pool.back();
        pool.pop_back();
      }
      row = view_.options_.itemBuilder ? view_.options_.itemBuilder(item, recycled) : nullptr;
      if (recycled && row != recycled) delete recycled;
      if (!row) {
        live.erase(k);
        return std::nullopt;
      }
      row->setParent(&view_);
    }
    if (view_.options_.itemExtent && !gaps()) return *view_.options_.itemExtent;
    const int w = static_cast<int>(std::lround(width));
    return row->hasHeightForWidth() ? row->heightForWidth(w) : row->sizeHint().height();
  }

  void childCollected(std::size_t k) override {
    const auto it = live.find(k);
    if (it == live.end()) return;
    it->second->hide();
    if (KeepScope::keeps(it->second)) {
      kept[k] = it->second;
    } else if (pool.size() < 64) {
      pool.push_back(it->second);
    } else {
      delete it->second;
    }
    live.erase(it);
  }

 private:
  OrmellListView& view_;
};

OrmellListView::OrmellListView(Options options, QWidget* parent)
    : ScrollView(parent), options_(std::move(options)), source_(std::make_unique<Source>(*this)) {
  options_.spacing = std::max(0.0, std::isfinite(options_.spacing) ? options_.spacing : 0.0);
  source_->count = options_.itemCount;
  const double e = options_.itemExtent.value_or(options_.estimatedExtent);
  const double spacing = options_.spacing;
  list_ = std::make_unique<SuperSliverList>(*source_, [e, spacing](std::optional<std::size_t> k, double) {
    if (spacing == 0) return e;
    if (!k) return 0.0;
    return *k % 2 == 1 ? spacing : e;
  });
  // A fixed-extent list has no estimates to correct, so no controller.
  if (options_.controller && !(options_.itemExtent && spacing == 0)) options_.controller->attach(&list_->extentManager(), spacing > 0 ? 2 : 1);
  setSlivers({list_.get()});
}

OrmellListView::~OrmellListView() {
  if (options_.controller) options_.controller->detach(&list_->extentManager());
  viewport().setSlivers({});
}

void OrmellListView::setItemCount(std::size_t count) {
  source_->count = count;
  relayout();
}

QWidget* OrmellListView::rowFor(std::size_t item) const {
  const auto it = source_->live.find(source_->gaps() ? item * 2 : item);
  return it == source_->live.end() ? nullptr : it->second;
}

std::optional<std::size_t> OrmellListView::centreIndex() const {
  const double centre = height() / 2.0;
  for (const SliverChild& c : list_->children()) {
    if (!c.layoutOffset) continue;
    const double y = list_->paintOffset() + *c.layoutOffset - list_->constraints().scrollOffset;
    if (y <= centre && centre < y + c.extent) {
      if (source_->gaps() && c.index % 2 == 1) return std::nullopt;
      return source_->gaps() ? c.index / 2 : c.index;
    }
  }
  return std::nullopt;
}

int OrmellListView::placeChildren() {
  int count = 0;
  for (const SliverChild& c : list_->children()) {
    const auto it = source_->live.find(c.index);
    if (it == source_->live.end() || !c.layoutOffset) continue;
    const double y = list_->paintOffset() + *c.layoutOffset - list_->constraints().scrollOffset;
    if (!std::isfinite(y) || !std::isfinite(c.extent)) continue;
    it->second->setGeometry(0, static_cast<int>(std::lround(y)), width(), static_cast<int>(std::lround(c.extent)));
    it->second->show();
    ++count;
  }
  return count;
}

}  // namespace quorvex::ui
