/*
 * Supplies the pieces a live record page puts around its list. Keywords become chips in a wrap
 * that is emptied and refilled when they change, with focus and tab order carried over. A chip
 * inside a row adds its filter through the scope placed above it. The wiring holds the scroll
 * controller and physics for a list and, once attached, watches its end; buffer changes reach the
 * page's refresh through a throttle and then a wait for the route to settle.
 */
#include "app/views/record_page_parts.h"

#include "app/common/timing.h"
#include "app/ui_toolkit/buttons/focus_traversal.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/tonal/chip.h"

#include <QApplication>
#include <QResizeEvent>

#include <algorithm>
#include <optional>

namespace quorvex::views {

bool recordLayoutIsWide(QWidget* context) {
  if (!ui::ScopeBase::find(context, typeid(ui::ViewScope))) return true;
  return !ui::isMobileView(context);
}

std::optional<QString> recordFacetTitle(RecordFacetKind kind, const AppLocalizations& t) {
  switch (kind) {
    case RecordFacetKind::network: return t.protocol();
    case RecordFacetKind::rule: return t.rule();
    case RecordFacetKind::level: return t.logLevel();
    default: return std::nullopt;
  }
}

QString recordGroupingLabel(RecordGrouping grouping, const AppLocalizations& t) {
  switch (grouping) {
    case RecordGrouping::app: return t.app();
    case RecordGrouping::host: return t.host();
    case RecordGrouping::rule: return t.rule();
    case RecordGrouping::exit: return t.outboundExit();
  }
  return {};
}

// --- keyword strip -------------------------------------------------------------

namespace {
constexpr double kStripSide = 16, kStripGap = 6, kSectionGap = 10;
}

RecordKeywordStrip::RecordKeywordStrip(QWidget* parent) : ui::View(parent), wrap_(new RecordWrap(kStripGap, kStripGap, this)) {}

void RecordKeywordStrip::setKeywords(const std::vector<RecordKeyword>& keywords) {
  if (keywords == keywords_) return;
  // The chip with the keys, by its place: its new self takes them over (a
  // live feed offers new values at every poll).
  std::optional<std::size_t> focused;
  // Looked up before clear() takes the old chips away; the focus may sit on the chip itself or on
  // a widget inside it.
  if (QWidget* focus = QApplication::focusWidget(); focus && wrap_->isAncestorOf(focus))
    for (std::size_t i = 0; i < wrap_->count(); ++i)
      if (QWidget* chip = wrap_->at(i); chip && (chip == focus || chip->isAncestorOf(focus))) focused = i;
  keywords_ = keywords;
  wrap_->clear();
  std::vector<QWidget*> chips;
  for (const auto& k : keywords_) {
    // Made in place, so it takes the theme it stands under.
    auto* chip = new ui::Chip(k.label, k.onDelete, k.onTap, k.selected, wrap_);
    wrap_->add(chip, k.startsSection ? kSectionGap : 0);
    chips.push_back(chip);
  }
  // New chips join the end of the window's tab chain, after the rows below.
  auto takesTab = [](const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus; };
  std::vector<QWidget*> stops, firsts;
  for (QWidget* chip : chips) {
    const std::size_t before = stops.size();
    if (takesTab(chip)) stops.push_back(chip);
    for (QWidget* inner : chip->findChildren<QWidget*>())
      if (takesTab(inner)) stops.push_back(inner);
    // One entry per chip, so its index matches the chip's place; null when nothing in the chip
    // takes Tab.
    firsts.push_back(stops.size() > before ? stops[before] : nullptr);
  }
  ui::placeInTabOrderAfter(this, stops);
  // With the focus on the fifth chip and three chips now, min(4, 2) picks the last one. A chip
  // without a tab stop is given no focus.
  if (focused && !firsts.empty())
    if (QWidget* first = firsts[std::min(*focused, firsts.size() - 1)]) first->setFocus(Qt::OtherFocusReason);
  updateGeometry();
  // With no width yet there is no room to place the wrap in; resizeEvent() does it later.
  if (width() > 0) wrap_->setGeometry(QRectF(kStripSide, 0, width() - 2 * kStripSide, height()).toAlignedRect());
  // The new chips are placed now: a wrap that keeps its size is not resized,
  // and the chips would all stand at its start, the last one over the rest.
  wrap_->reflow();
}

QSizeF RecordKeywordStrip::measure(const ui::BoxConstraints& c) const {
  if (keywords_.empty()) return c.constrain(QSizeF(c.maxWidth, 0));
  // At a width of 360 the wrap gets exactly 328, with no limit on height; the 8 added below is
  // what resizeEvent() takes off again, so change both together.
  const double inner = std::max(0.0, c.maxWidth - 2 * kStripSide);
  const QSizeF s = ui::measureWidget(wrap_, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity});
  return c.constrain(QSizeF(c.maxWidth, s.height() + 8));
}

void RecordKeywordStrip::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  wrap_->setGeometry(QRectF(kStripSide, 0, std::max(0.0, width() - 2 * kStripSide), std::max(0, height() - 8)).toAlignedRect());
}

// --- filter scope --------------------------------------------------------------

void RecordFilterScope::place(QWidget* host, std::function<void(const RecordFilter&)> add) {
  new ui::Scope<RecordFilterAdder>(host, std::make_shared<const RecordFilterAdder>(RecordFilterAdder{std::move(add)}));
}

void RecordFilterScope::add(const QWidget* context, const RecordFilter& filter) {
  // nearest() registers no dependency.
  auto* scope = ui::Scope<RecordFilterAdder>::nearest(context);
  // With no scope, an empty value or an unset function, the filter is dropped silently.
  if (scope && scope->value() && scope->value()->add) scope->value()->add(filter);
}

// --- live wiring ---------------------------------------------------------------

std::unique_ptr<ui::ScrollPosition> EndScrollController::createScrollPosition(const ui::ScrollPhysics* physics,
                                                                             std::optional<double> initialPixels) const {
  // The largest double lies past any content, so a view without a given start opens at its end; a
  // given start is passed on unchanged.
  return ui::ScrollController::createScrollPosition(
      physics, initialPixels.value_or(std::numeric_limits<double>::max()));
}

LiveRecordWiring::LiveRecordWiring(QWidget* page, Options options)
    : QObject(page), page_(page), options_(std::move(options)), hold_(std::make_unique<ui::RouteMotionHold>(page)) {
  // own_ is made only when no controller is given. controller_ is a plain pointer either way, so
  // one passed in must outlive its use here.
  if (!options_.controller) own_ = std::make_unique<EndScrollController>();
  controller_ = options_.controller ? options_.controller : own_.get();
  physics_ = std::make_shared<ui::FollowEndScrollPhysics>(options_.following);
}

LiveRecordWiring::~LiveRecordWiring() = default;

void LiveRecordWiring::attach(QWidget* host, ui::ScrollView* list) {
  ui::ScrollToEndBox::Options o;
  o.list = list;
  // Read once here: the box learns of later changes through setFollowing(). Without a getter it
  // starts out following.
  o.following = options_.following ? options_.following() : true;
  o.onLeaveEnd = options_.onLeaveEnd;
  o.onReachEnd = options_.onReachEnd;
  boxes_.push_back(new ui::ScrollToEndBox(host, std::move(o)));
}

void LiveRecordWiring::setFollowing(bool following) {
  // A box may have been deleted since attach(); its QPointer is null then and is passed over.
  for (auto& box : boxes_)
    if (box) box->setFollowing(following);
}

void LiveRecordWiring::bufferChanged() {
  throttler().call(
      TaskKey(options_.tag),
      tasks_.guard([this] {
        // Only while the page is still there; held while its route moves.
        if (!page_) return;
        // Guarded again: the route may settle after this object has gone, even though the
        // throttled call still found it.
        hold_->updateWhenRouteSettled(tasks_.guard([this] {
          if (options_.refresh) options_.refresh();
        }));
      }),
      kRefreshThrottle);
}

}  // namespace quorvex::views
