/*
 * Turns a subscription's raw counters and dates into text and paints that text in small self-drawn
 * views. The free functions do the arithmetic and formatting; the views call them when measuring
 * and again when painting, so both work from the same figures. Painted lines go through paintLine,
 * which cuts them with elideLine. ChipTitle and SubscriptionInfoDetailView hold child widgets and
 * replace them when their arguments or texts change, while the painted views look up colours at
 * paint time. LastUpdateTimeText keeps a child that serves only as a clock and calls refresh.
 */
#include "app/views/subscription_views.h"

#include "app/common/number_format.h"
#include "app/common/scheduler.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/values/selection_area.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/views/active_polling.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <limits>

namespace quorvex::views {

QDateTime qDateTimeOf(const DateTime& value) {
  // Reading the count as UTC keeps its digits unshifted. For a value not marked utc those digits
  // already are the wall clock, so 12:00 stays 12:00 in any zone; only a utc value is converted.
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(value.micros / 1000, Qt::UTC);
  if (value.utc) return wall.toLocalTime();
  // A local wall-clock time: the same digits in the local zone.
  return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

namespace {

// A view built without a parent may find no localizations around it, for example while its
// constructor sets a tooltip; the current ones then stand in.
const AppLocalizations& subscriptionTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

double scaleAt(QWidget* context) { return ui::mediaSettingsOf(context).textScale; }

double lineWidth(QWidget* context, const QString& text, const ui::TextStyle& style) {
  ui::TextPainter p({ui::TextRun{text, style}}, 1, scaleAt(context));
  return p.maxIntrinsicWidth();
}

// The height follows the style and the text scale, not the words, so a fixed sample with a tall
// letter and a descender serves any line, and an empty title still gets a full row.
double lineHeight(QWidget* context, const ui::TextStyle& style) {
  ui::TextPainter p({ui::TextRun{QStringLiteral("Ag"), style}}, 1, scaleAt(context));
  p.layout();
  return p.size().height();
}

// One line with "..." past the width, centred vertically in `rect`.
void paintLine(QWidget* context, QPainter& painter, const QString& text, const ui::TextStyle& style, const QRectF& rect,
               Qt::Alignment alignment = Qt::AlignLeft) {
  // The callers may hand in a rect squeezed to nothing, as when chips take the whole title row;
  // there is then nothing to elide or to centre.
  if (text.isEmpty() || rect.width() <= 0) return;
  const double scale = scaleAt(context);
  ui::TextPainter p({ui::TextRun{elideLine(text, style, scale, rect.width()), style}}, 1, scale);
  p.layout(rect.width());
  const double x = alignment & Qt::AlignRight ? rect.right() - std::min(rect.width(), p.maxIntrinsicWidth()) : rect.left();
  p.paint(&painter, QPointF(x, rect.top() + (rect.height() - p.size().height()) / 2));
}

ui::TextStyle lighter(QWidget* context, ui::AppTextStyle role) {
  ui::TextStyle s = ui::textStyleOf(context, role);
  const ui::Color base = ui::colorScheme(context)->onSurface;
  // The factor multiplies the alpha the colour already has instead of replacing it, so a base at
  // 0.5 comes out at 0.3 and never more opaque than it was.
  s.color = base.withAlpha(0.6 * base.toQColor().alphaF());
  return s;
}

}  // namespace

QString elideLine(const QString& text, const ui::TextStyle& style, double textScale, double width) {
  ui::TextPainter whole({ui::TextRun{text, style}}, 1, textScale);
  whole.layout();
  // The test uses the same painter that draws the line, with the same scale, so a text that passes
  // here is returned untouched and needs no cut.
  if (whole.maxIntrinsicWidth() <= width) return text;
  // The metrics know no letter spacing: narrow until the laid-out line fits.
  const QFontMetricsF metrics(style.toQFont(textScale));
  double room = std::max(0.0, width - 1);
  QString shown;
  // Each pass takes the measured excess plus 1 off the room: for a width of 100 the room starts at
  // 99, and if the cut text is laid out 106 wide the next try gets 92. Four tries bound the work,
  // and a room of 0 ends it early because nothing narrower can be asked for.
  for (int tries = 0; tries < 4; ++tries) {
    shown = metrics.elidedText(text, Qt::ElideRight, room);
    ui::TextPainter probe({ui::TextRun{shown, style}}, 1, textScale);
    probe.layout();
    const double over = probe.maxIntrinsicWidth() - width;
    if (over <= 0 || room <= 0) break;
    room = std::max(0.0, room - over - 1);
  }
  return shown;
}

// ---- figures ----

std::int64_t usedTraffic(const SubscriptionInfo& info) {
  // A negative counter counts as 0. That also keeps the test below valid, because the largest
  // value minus a non-negative number cannot overflow.
  const std::int64_t up = std::max<std::int64_t>(info.upload, 0);
  const std::int64_t down = std::max<std::int64_t>(info.download, 0);
  // The limit is checked by subtraction, since signed overflow in the sum itself is undefined in
  // C++. With up at the maximum and down at 1, up exceeds maximum - 1 and the maximum is returned.
  if (up > std::numeric_limits<std::int64_t>::max() - down) return std::numeric_limits<std::int64_t>::max();
  return up + down;
}

QString trafficText(std::int64_t bytes) {
  const TrafficShow t = traffic(static_cast<double>(bytes));
  return QString::fromStdString(t.value + t.unit);
}

std::optional<QString> usageText(const SubscriptionInfo& info) {
  // Only the presence of usage() matters here; the fraction it holds is what
  // SubscriptionInfoView::ratio reads for the meter.
  if (!info.usage()) return std::nullopt;
  return trafficText(usedTraffic(info)) + QStringLiteral(" / ") + trafficText(info.total);
}

std::optional<QDateTime> expireDateOf(const SubscriptionInfo& info) {
  const std::optional<Int> seconds = info.expireSeconds();
  // 9999-12-31T23:59:59Z: anything later is no date a server meant.
  constexpr Int kLatest = 253402300799LL;
  if (!seconds || *seconds > kLatest) return std::nullopt;
  // The conversion can move the calendar day: 23:30 UTC is already the next date in a zone one
  // hour ahead, and dateText then shows that local date.
  return QDateTime::fromSecsSinceEpoch(*seconds).toLocalTime();
}

QString dateText(const QDateTime& date) { return QString::fromStdString(show(date)); }

bool chipTitleFitsExpire(double available, double titleWidth, std::optional<double> chipWidth, double expireWidth) {
  // Take 300 available, a title of 200 and an expiry of 90. The title is capped at 150. Alone the
  // expiry leaves 300 - 98 = 202, so it fits; with a tonal chip of 60 the chips come to 158,
  // leaving 134, and it does not.
  const double title = std::min(titleWidth, available / 2);
  const double chips = (chipWidth ? *chipWidth + 8 : 0) + expireWidth;
  return available - (chips + 8) >= title;
}

RelativeTimeTexts relativeTimeTextsOf(const AppLocalizations& t) {
  RelativeTimeTexts r;
  r.unknown = t.unknown().toStdString();
  r.justNow = t.justNow().toStdString();
  // Wraps a counted text method as a callable on a whole number. The callables keep a reference to
  // t, so the result must not be used after those localizations are gone; LastUpdateTimeText::text
  // builds it anew for each call.
  auto of = [&t](QString (AppLocalizations::*m)(double) const) {
    return [&t, m](std::int64_t n) { return (t.*m)(static_cast<double>(n)).toStdString(); };
  };
  r.minutesAgo = of(&AppLocalizations::minutesAgo);
  r.hoursAgo = of(&AppLocalizations::hoursAgo);
  r.daysAgo = of(&AppLocalizations::daysAgo);
  r.monthsAgo = of(&AppLocalizations::monthsAgo);
  r.yearsAgo = of(&AppLocalizations::yearsAgo);
  r.minutesAgoShort = of(&AppLocalizations::minutesAgoShort);
  r.hoursAgoShort = of(&AppLocalizations::hoursAgoShort);
  r.daysAgoShort = of(&AppLocalizations::daysAgoShort);
  r.monthsAgoShort = of(&AppLocalizations::monthsAgoShort);
  r.yearsAgoShort = of(&AppLocalizations::yearsAgoShort);
  return r;
}

// ---- ExpireChip ----

ExpireChip::ExpireChip(QDateTime date, QWidget* parent) : View(parent), date_(std::move(date)) {
  setToolTip(subscriptionTexts(this).expireTime());
}

// Compared with the present on each call, so a chip that outlives its date takes the error colour
// the next time it is painted.
bool ExpireChip::expired() const { return isBeforeNow(date_); }

// Static so that ChipTitle::place can weigh the chip before deciding whether to show it. The style
// must stay the one paintEvent uses, or the date would be cut inside its own pill.
double ExpireChip::widthOf(QWidget* context, const QDateTime& date) {
  return lineWidth(context, dateText(date), ui::textStyleOf(context, ui::AppTextStyle::caption1, true)) + 16;
}

QSizeF ExpireChip::measure(const ui::BoxConstraints& c) const {
  // The style lookups take a non-const widget while measure is const; nothing is changed through
  // self.
  auto* self = const_cast<ExpireChip*>(this);
  const double h = lineHeight(self, ui::textStyleOf(self, ui::AppTextStyle::caption1, true)) + 4;
  return c.constrain(QSizeF(widthOf(self, date_), h));
}

void ExpireChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto scheme = ui::colorScheme(this);
  const ui::Color colour = expired() ? scheme->error : scheme->primary;
  QPainterPath pill;
  // A corner radius of half the height turns both ends into semicircles at any text scale.
  pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  p.fillPath(pill, colour.withAlpha(0.15).toQColor());
  ui::TextStyle s = ui::textStyleOf(this, ui::AppTextStyle::caption1, true);
  s.color = colour;
  // The rect takes back what widthOf and measure added: 8 on the left and right, 2 above and
  // below.
  paintLine(this, p, dateText(date_), s, QRectF(8, 2, width() - 16, height() - 4));
}

// ---- ChipTitle ----

ChipTitle::ChipTitle(ChipTitleArgs args, QWidget* parent) : View(parent) { setArgs(std::move(args)); }

void ChipTitle::setArgs(ChipTitleArgs args) {
  // dependenciesChanged passes args_ itself, which is why the parameter is a copy: the move then
  // never reads from the member it writes. The chips are built afresh from the new arguments, and
  // their pointers are cleared first because place and expireShown read them.
  args_ = std::move(args);
  delete chip_;
  chip_ = nullptr;
  delete expire_;
  expire_ = nullptr;
  if (args_.chipLabel) {
    const auto scheme = ui::colorScheme(this);
    chip_ = new ui::TonalChip(*args_.chipLabel, scheme->surfaceContainerHigh, scheme->onSurfaceVariant, nullptr, this);
  }
  if (args_.expireDate) expire_ = new ExpireChip(*args_.expireDate, this);
  place();
  update();
}

// isVisibleTo tells whether the chip would show if the title did, so the answer holds even while
// the title itself is still hidden.
bool ChipTitle::expireShown() const { return expire_ && expire_->isVisibleTo(const_cast<ChipTitle*>(this)); }

QSizeF ChipTitle::measure(const ui::BoxConstraints& c) const {
  auto* self = const_cast<ChipTitle*>(this);
  // The title claims the full width on offer and one line of height; place and paintEvent then
  // share that width between text and chips.
  return c.constrain(QSizeF(c.maxWidth, lineHeight(self, ui::textStyleOf(self, args_.style))));
}

void ChipTitle::layoutChildren() { place(); }

void ChipTitle::dependenciesChanged() {
  // The chip takes its colours from the theme where the title now stands.
  setArgs(args_);
  View::dependenciesChanged();
}

void ChipTitle::place() {
  // Unplaced (built before it has a parent): nothing to measure against yet;
  // the first resize places the chips.
  if (!ui::MeasureScope::nearest(this)) return;
  const ui::TextStyle style = ui::textStyleOf(this, args_.style);
  const double w = width();
  const double titleW = lineWidth(this, args_.title, style);
  double chipW = 0;
  if (chip_) chipW = ui::TonalChip::widthOf(this, *args_.chipLabel);
  bool showExpire = false;
  // Only the expiry chip gives way when room is short. The tonal chip stays, and the title is cut
  // to make room for it.
  if (expire_) {
    showExpire = chipTitleFitsExpire(w, titleW, chip_ ? std::optional<double>(chipW) : std::nullopt,
                                     ExpireChip::widthOf(this, *args_.expireDate));
    expire_->setVisible(showExpire);
  }
  // With a width of 300, a title of 100, a chip of 60 and an expiry of 90, the tail is 68 + 98 =
  // 166. The title keeps its 100, the chip starts at 108 and the expiry at 176.
  const double tail = (chip_ ? chipW + 8 : 0) + (showExpire ? ExpireChip::widthOf(this, *args_.expireDate) + 8 : 0);
  double x = std::min(titleW, std::max(0.0, w - tail)) + 8;
  if (chip_) {
    const QSizeF s = ui::measureWidget(chip_, ui::BoxConstraints::loose(QSizeF(chipW, height())));
    // toAlignedRect rounds outwards to whole pixels, so a fractional width never trims the chip's
    // label.
    chip_->setGeometry(QRectF(x, (height() - s.height()) / 2, chipW, s.height()).toAlignedRect());
    x += chipW + 8;
  }
  if (showExpire) {
    const QSizeF s = ui::measureWidget(expire_, ui::BoxConstraints::loose(QSizeF(w, height())));
    expire_->setGeometry(QRectF(x, (height() - s.height()) / 2, s.width(), s.height()).toAlignedRect());
  }
}

void ChipTitle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ui::TextStyle style = ui::textStyleOf(this, args_.style);
  style.color = ui::colorScheme(this)->onSurface;
  // The room for the title comes from the widths the chips were really given, after rounding, so
  // the text ends before the first of them. This relies on place having run since the last change.
  const double tail = chip_ || expireShown() ? (chip_ ? chip_->width() + 8 : 0) + (expireShown() ? expire_->width() + 8 : 0) : 0;
  paintLine(this, p, args_.title, style, QRectF(0, 0, std::max(0.0, width() - tail), height()));
}

// ---- LastUpdateTimeText ----

LastUpdateTimeText::LastUpdateTimeText(std::optional<QDateTime> time, bool compact, QWidget* parent)
    : View(parent), time_(std::move(time)), compact_(compact) {
  // The callback builds no widget and uses the call just as a signal. The ticker is a child of
  // this view, so Qt deletes it along with the view it points back to.
  tick_ = new TickBuilder(
      std::chrono::seconds(60),
      [this](QWidget*, int) -> QWidget* {
        refresh();
        return nullptr;
      },
      this);
  // Only the clock: the text is painted here.
  tick_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LastUpdateTimeText::setTime(std::optional<QDateTime> time) {
  if (time == time_) return;
  time_ = std::move(time);
  refresh();
}

QString LastUpdateTimeText::text() const {
  // Without a time the text is empty, and paintLine then draws nothing.
  if (!time_) return {};
  const RelativeTimeTexts texts = relativeTimeTextsOf(subscriptionTexts(this));
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(scheduler().wallTimeMs());
  return QString::fromStdString(getLastUpdateTimeDesc(*time_, texts, compact_, now));
}

void LastUpdateTimeText::refresh() {
  // "Just now" becomes "1 мин назад", "9m ago" "10m ago": the place the
  // parent gave the old text would cut the new one.
  if (text() != measured_) updateGeometry();
  // Repaints even when the words are unchanged, because a change of theme also arrives here
  // through dependenciesChanged.
  update();
}

QSizeF LastUpdateTimeText::measure(const ui::BoxConstraints& c) const {
  auto* self = const_cast<LastUpdateTimeText*>(this);
  const ui::TextStyle s = lighter(self, ui::AppTextStyle::footnote);
  // Remembers the text the parent's layout was based on. refresh compares against it; without this
  // line each tick would ask for a new layout.
  self->measured_ = text();
  return c.constrain(QSizeF(lineWidth(self, measured_, s), lineHeight(self, s)));
}

void LastUpdateTimeText::layoutChildren() { tick_->setGeometry(rect()); }

void LastUpdateTimeText::dependenciesChanged() {
  View::dependenciesChanged();
  // Another language, another text.
  refresh();
}

void LastUpdateTimeText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ui::TextStyle style = lighter(this, ui::AppTextStyle::footnote);
  const QString whole = text();
  // paintLine elides once more, which leaves a text that already fits as it is. The cut is made
  // here first so that shownText can report it.
  shown_ = whole.isEmpty() || width() <= 0 ? QString() : elideLine(whole, style, scaleAt(this), width());
  paintLine(this, p, shown_, style, QRectF(rect()), Qt::AlignRight);
}

// ---- SubscriptionInfoView ----

SubscriptionInfoView::SubscriptionInfoView(SubscriptionInfo info, QWidget* parent) : View(parent), info_(info) {}

double SubscriptionInfoView::ratio() const { return info_.usage().value_or(0); }

QSizeF SubscriptionInfoView::measure(const ui::BoxConstraints& c) const {
  if (info_.total == 0) return c.constrain(QSizeF(0, 0));
  auto* self = const_cast<SubscriptionInfoView*>(this);
  // One line of text, a gap of 4 and a meter 4 high. paintEvent places the track at line + 4, so
  // the two must change together.
  return c.constrain(QSizeF(c.maxWidth, lineHeight(self, ui::textStyleOf(self, ui::AppTextStyle::subheadline, true)) + 4 + 4));
}

void SubscriptionInfoView::paintEvent(QPaintEvent*) {
  if (info_.total == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto scheme = ui::colorScheme(this);
  ui::TextStyle usage = ui::textStyleOf(this, ui::AppTextStyle::subheadline, true);
  usage.color = scheme->onSurfaceVariant;
  ui::TextStyle expire = ui::textStyleOf(this, ui::AppTextStyle::footnote);
  expire.fontWeight = 300;
  expire.color = scheme->onSurfaceVariant;
  const QString used = trafficText(usedTraffic(info_)) + QStringLiteral(" / ") + trafficText(info_.total);
  const std::optional<QDateTime> date = expireDateOf(info_);
  const QString until = date ? dateText(*date) : subscriptionTexts(this).infiniteTime();
  const double line = lineHeight(this, usage);
  const double usedW = lineWidth(this, used, usage);
  const double untilW = lineWidth(this, until, expire);
  // 12 is the smallest gap between the texts. In a width of 300, 180 + 12 + 100 = 292 shows both;
  // 200 + 12 + 100 = 312 drops the expiry and leaves the whole line to the usage.
  const bool both = usedW + 12 + untilW <= width();
  paintLine(this, p, used, usage, QRectF(0, 0, both ? width() - untilW - 12 : width(), line));
  if (both) paintLine(this, p, until, expire, QRectF(width() - untilW, 0, untilW, line), Qt::AlignRight);
  const QRectF track(0, line + 4, width(), 4);
  QPainterPath bar;
  bar.addRoundedRect(track, 2, 2);
  p.fillPath(bar, scheme->primary.withAlpha(0.15).toQColor());
  QPainterPath fill;
  // Drawn over the pale track from its left edge: a ratio of 0.25 on a track of 200 gives a bar of
  // 50.
  fill.addRoundedRect(QRectF(track.left(), track.top(), track.width() * ratio(), track.height()), 2, 2);
  p.fillPath(fill, scheme->primary.toQColor());
}

// ---- SubscriptionInfoDetailView ----

std::vector<SubscriptionDetailSection> subscriptionDetailSections(const SubscriptionInfo& info,
                                                                  const AppLocalizations& t) {
  // An expiry that expireDateOf turns down reads as never expiring, just as in
  // SubscriptionInfoView.
  const std::optional<QDateTime> date = expireDateOf(info);
  return {
      {t.trafficUsage(),
       {{t.usedTraffic(), trafficText(usedTraffic(info))}, {t.totalTraffic(), trafficText(info.total)}}},
      {t.expireTime(), {{std::nullopt, date ? dateText(*date) : t.infiniteTime()}}},
  };
}

SubscriptionInfoDetailView::SubscriptionInfoDetailView(SubscriptionInfo info, QWidget* parent)
    : View(parent), info_(info) {
  // Built straight away because measure uses area_ without testing it.
  rebuild();
}

void SubscriptionInfoDetailView::rebuild() {
  const std::vector<SubscriptionDetailSection> model = subscriptionDetailSections(info_, subscriptionTexts(this));
  std::vector<QString> texts;
  for (const SubscriptionDetailSection& section : model) {
    texts.push_back(section.title);
    for (const SubscriptionDetailRow& row : section.rows) {
      if (row.label) texts.push_back(*row.label);
      texts.push_back(row.value);
    }
  }
  // A change of theme calls rebuild too. If the words are the same the list is kept, and with it
  // the user's text selection; area_ is tested so that the first call always builds.
  if (area_ && texts == texts_) return;
  texts_ = std::move(texts);

  std::vector<QWidget*> sections;
  for (const SubscriptionDetailSection& section : model) {
    std::vector<QWidget*> rows;
    for (const SubscriptionDetailRow& row : section.rows) {
      ui::DecorationListItem::Args args;
      if (row.label) {
        args.title = new ui::EmojiText(*row.label);
        auto* value = new ui::EmojiText(row.value, std::nullopt, 2);
        new ui::HoverTooltip(value, row.value);
        args.subtitle = value;
      } else {
        args.title = new ui::EmojiText(row.value);
      }
      rows.push_back(new ui::DecorationListItem(std::move(args)));
    }
    sections.push_back(ui::generateSection(std::move(rows), section.title));
  }
  QWidget* old = area_;
  area_ = new ui::SelectionArea(new ui::GroupColumn(std::move(sections)), this);
  area_->setGeometry(rect());
  // Qt keeps a child hidden when it is added to a parent already on screen, so a replacement list
  // has to be shown explicitly.
  area_->show();
  if (old) {
    old->hide();
    // Deletion waits for the event loop, so the old list is not destroyed in the middle of an
    // event that led here.
    old->deleteLater();
  }
  updateGeometry();
}

QSizeF SubscriptionInfoDetailView::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(area_, constraints);
}

void SubscriptionInfoDetailView::layoutChildren() {
  if (area_) area_->setGeometry(rect());
}

void SubscriptionInfoDetailView::dependenciesChanged() {
  View::dependenciesChanged();
  // The locale may have changed the texts.
  rebuild();
}

}  // namespace quorvex::views
