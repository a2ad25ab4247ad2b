/*
 * Supplies the resource pages with shared glyphs, the pieces of a list row and a few helpers for
 * pages and times. Two widgets keep themselves current: the age label reads its text again on a
 * timer and on show, and the switcher runs one fade whose listeners set the opacity of both
 * children and drop the old one at the end. Both call updateGeometry() when their content changes,
 * so that the row around them can measure again. The rest are free functions, with no state beyond
 * the glyphs, which are built on first use and then shared.
 */
#include "app/pages/resources/resources_parts.h"

#include "app/common/input_parsing.h"
#include "app/common/number_format.h"
#include "app/dialogs/text_input_bridge.h"
#include "app/l10n/app_localizations.h"
#include "app/models/date_time.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/views/subscription_views.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex::pages {

namespace ResourcesGlyphs {

namespace {
using ui::GlyphRole;
using ui::polyline;
constexpr auto body = GlyphRole::body;
constexpr auto detail = GlyphRole::detail;
constexpr double kDegree = std::numbers::pi / 180;

// The result is shared and const: each glyph function below keeps it in a static and hands the
// same shape to every caller.
ui::GlyphPtr make(std::vector<ui::GlyphShapePtr> parts) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), false});
}
}  // namespace

// The second arc and arrow head are the first pair turned half round the centre (12, 12): 205.92 -
// 180 = 25.92 degrees, and (5, 5) becomes (24 - 5, 24 - 5) = (19, 19). A change to one half needs
// the same turn in the other.
ui::GlyphPtr refresh() {
  static const ui::GlyphPtr g =
      make({ui::arc(GlyphRole::line, 12, 12, 7.78, 205.92 * kDegree, 160.02 * kDegree),
            polyline(GlyphRole::line, {{5, 5}, {5, 8.6, 0.4}, {8.6, 8.6}}),
            ui::arc(GlyphRole::line, 12, 12, 7.78, 25.92 * kDegree, 160.02 * kDegree),
            polyline(GlyphRole::line, {{19, 19}, {19, 15.4, 0.4}, {15.4, 15.4}})});
  return g;
}

ui::GlyphPtr edit() {
  // A pencil.
  static const ui::GlyphPtr g = make({polyline(body, {{4, 20}, {4.8, 15.8}, {15.5, 5.1, 1.2}, {18.9, 8.5, 1.2}, {8.2, 19.2}}, true),
                                      polyline(detail, {{13.2, 7.4}, {16.6, 10.8}})});
  return g;
}

ui::GlyphPtr copy() {
  // Two overlapping sheets.
  static const ui::GlyphPtr g = make({ui::box(body, 8.5, 8.5, 20, 20, 2.5),
                                      polyline(detail, {{15.5, 5.5}, {15.5, 4, 2}, {4, 4, 2}, {4, 15.5, 2}, {5.5, 15.5}})});
  return g;
}

ui::GlyphPtr preview() {
  // An eye.
  static const ui::GlyphPtr g = make({polyline(body, {{2.5, 12}, {12, 5, 8}, {21.5, 12}, {12, 19, 8}}, true),
                                      ui::circle(detail, 12, 12, 3)});
  return g;
}

ui::GlyphPtr upload() {
  // An arrow up onto a tray.
  static const ui::GlyphPtr g = make({polyline(body, {{4, 14}, {4, 20, 2}, {20, 20, 2}, {20, 14}}),
                                      polyline(detail, {{12, 15}, {12, 3.5}}),
                                      polyline(detail, {{7.5, 8}, {12, 3.5}, {16.5, 8}})});
  return g;
}

ui::GlyphPtr options() {
  // Three sliders.
  static const ui::GlyphPtr g = make({polyline(body, {{4, 7}, {20, 7}}), polyline(body, {{4, 12}, {20, 12}}),
                                      polyline(body, {{4, 17}, {20, 17}}), ui::circle(detail, 9, 7, 2, true),
                                      ui::circle(detail, 15, 12, 2, true), ui::circle(detail, 8, 17, 2, true)});
  return g;
}

}  // namespace ResourcesGlyphs

// A null context, or a widget with no localizations to be found from it, gets the current ones, so
// callers can ask from a constructor and need no null check.
const AppLocalizations& resourceTexts(const QObject* context) {
  if (const AppLocalizations* l = context ? AppLocalizations::maybeOf(context) : nullptr) return *l;
  return currentAppLocalizations();
}

AgeText::AgeText(std::optional<QDateTime> time, bool compact, QWidget* parent)
    : ui::View(parent), time_(std::move(time)), compact_(compact) {
  // One line without a line cap: a trailing slot measures it without a width limit.
  label_ = new ui::StyledText(text(), std::nullopt, std::nullopt, this);
  // A child of the label's view, so the timer ends with it and the captured `this` cannot outlive
  // the widget.
  auto* timer = new QTimer(this);
  timer->setInterval(60 * 1000);
  QObject::connect(timer, &QTimer::timeout, this, [this] { refresh(); });
  timer->start();
}

QString AgeText::text() const {
  if (!time_) return {};
  const RelativeTimeTexts texts = views::relativeTimeTextsOf(resourceTexts(this));
  return QString::fromStdString(getLastUpdateTimeDesc(*time_, texts, compact_));
}

// Sets the text only when the wording changed, so a tick that leaves it the same causes no new
// layout. The cast is unchecked because the constructor alone sets label_, and to a StyledText.
void AgeText::refresh() {
  auto* label = static_cast<ui::StyledText*>(label_);
  const QString next = text();
  if (label->text() != next) {
    label->setText(next);
    updateGeometry();
  }
}

QSizeF AgeText::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(label_, c); }

qreal AgeText::minIntrinsicWidth(qreal height) const { return static_cast<ui::View*>(label_)->minIntrinsicWidth(height); }

qreal AgeText::maxIntrinsicWidth(qreal height) const { return static_cast<ui::View*>(label_)->maxIntrinsicWidth(height); }

void AgeText::layoutChildren() { label_->setGeometry(rect()); }

// The text made in the constructor may have used the fallback localizations, so it is read again
// once the view is shown in its place.
void AgeText::showEvent(QShowEvent* event) {
  ui::View::showEvent(event);
  refresh();
}

QWidget* updatingIndicator() {
  auto* indicator = new ui::ActivityIndicator();
  indicator->setSize(24);
  indicator->setObjectName(QStringLiteral("updating"));
  return indicator;
}

TrailingSwitcher::TrailingSwitcher(QWidget* parent)
    : ui::View(parent),
      fade_(this, ui::AnimationController::Options{1.0, ui::motionDuration(parent, std::chrono::milliseconds(300))}) {
  setObjectName(QStringLiteral("trailing"));
  fade_.addListener([this] { restyle(); }, this);
  // The old child stays alive until the fade completes. Dropping it calls updateGeometry(),
  // because measure() counted it until now.
  fade_.addStatusListener(
      [this](ui::AnimationStatus s) {
        if (s != ui::AnimationStatus::completed || !leaving_) return;
        leaving_->deleteLater();
        leaving_ = nullptr;
        updateGeometry();
      },
      this);
}

void TrailingSwitcher::setChild(const QString& key, const std::function<QWidget*()>& make) {
  QWidget* next = make ? make() : nullptr;
  // A missing maker or a null result becomes an empty widget, so that "nothing" fades in and out
  // like another kind.
  if (!next) next = new QWidget();
  // Qt hides a widget when its parent is set, hence the show() on both paths below.
  next->setParent(this);
  if (current_ && key == key_) {
    // The same kind: no motion, the new look stands at once.
    current_->deleteLater();
    current_ = next;
    place(next);
    next->show();
    // A fade may still be running from an earlier change of kind: at 0.4 the replacement takes
    // opacity 0.4 too, instead of flashing at full strength.
    restyle();
    updateGeometry();
    return;
  }
  const bool first = !current_;
  // At most one child is leaving. A change in the middle of a fade drops the one already on its
  // way out, and the child that was fading in becomes the leaving one.
  if (leaving_) leaving_->deleteLater();
  leaving_ = current_;
  current_ = next;
  key_ = key;
  place(next);
  next->show();
  // With no earlier child there is nothing to fade from, so the first one stands at full opacity
  // at once.
  if (first) {
    fade_.setValue(1.0);
  } else {
    fade_.setDuration(ui::motionDuration(this, std::chrono::milliseconds(300)));
    fade_.forward(0.0);
  }
  restyle();
  updateGeometry();
}

// Takes the larger width and height of the two children, so neither is cut off during a fade: a 24
// x 24 indicator leaving for a 60 x 18 label measures 60 x 24 before the constraints apply.
QSizeF TrailingSwitcher::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  QSizeF size(0, 0);
  for (const QWidget* w : {current_.data(), leaving_.data()}) {
    if (!w) continue;
    const QSizeF s = ui::measureWidget(w, c.loosen());
    size = size.expandedTo(s);
  }
  return c.constrain(size);
}

// Rounds the size up so that a fractional width is not clipped, then sets the child against the
// right edge. In a 100 x 40 area a child of 23.4 x 20 becomes 24 x 20 at (76, 10).
void TrailingSwitcher::place(QWidget* child) {
  if (!child) return;
  const QSizeF s = ui::measureWidget(child, ui::BoxConstraints::loose(QSizeF(width(), height())));
  const int w = static_cast<int>(std::ceil(s.width())), h = static_cast<int>(std::ceil(s.height()));
  child->setGeometry(width() - w, (height() - h) / 2, w, h);
}

void TrailingSwitcher::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  place(current_);
  place(leaving_);
}

// The two opacities add up to 1: at 0.25 the new child has 0.25 and the old one 0.75. The clamp
// keeps both within 0 to 1.
void TrailingSwitcher::restyle() {
  const double v = std::clamp(fade_.value(), 0.0, 1.0);
  if (current_) {
    ui::LayerInfo in;
    in.opacity = v;
    ui::setLayer(current_, in);
  }
  if (leaving_) {
    ui::LayerInfo out;
    out.opacity = 1.0 - v;
    ui::setLayer(leaving_, out);
  }
}

QWidget* resourceRow(ResourceRowArgs args) {
  ui::DecorationListItem::Args a;
  a.leading = args.leading;
  a.title = args.title;
  a.subtitle = args.subtitle;
  a.trailing = args.trailing;
  a.onTap = std::move(args.onTap);
  auto* item = new ui::DecorationListItem(a);
  return new ui::ContextMenuRegion(std::move(args.menu), item);
}

// Does nothing for a null page or one outside a navigator. pop() takes whatever is on top, so it
// serves only when that is this page's route; a covered page is removed from beneath the others.
void closeOwnRoute(QWidget* page) {
  ui::Route* own = page ? ui::Route::of(page) : nullptr;
  if (!own || !own->navigator()) return;
  ui::Navigator* nav = own->navigator();
  // Popped, not removed: a page pushed on the wide layout takes a route
  // that goes without completing for a layout change and opens again.
  if (nav->currentRoute() == own) nav->pop();
  else nav->removeRoute(own);
}

// A value not marked utc holds wall-clock digits counted as if in UTC, so its date and time are
// relabelled as local without a shift. With micros of 3,600,000,000 that gives 01:00 in any zone,
// while the same value marked utc reads 03:00 in a zone two hours ahead.
QDateTime resourceTime(const DateTime& value) {
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(value.micros / 1000, Qt::UTC);
  if (value.utc) return wall.toLocalTime();
  return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

ui::TextInputFormatterPtr digitsFormatter(std::size_t n) { return inputFiltersFormatter(TextInputLimits::digitsOnly(n)); }

}  // namespace quorvex::pages
