/*
 * Reads how much memory the app's process and the core hold, and shows it on a dashboard card and
 * in a detail sheet. A reading travels from readMemorySnapshot through readMemory, which turns a
 * failure into an empty result, to the poll of the card or the sheet, and from there into the
 * widgets. Card and sheet keep their own copy of the last reading and poll on a 2 s interval, but
 * the card's polling stops while its sheet is open and restarts when the sheet ends. The sheet can
 * also ask the core for a garbage collection, read again and report the difference. Colours and
 * text styles are looked up from a placed widget, so a theme change has to reach the bar again
 * through its segments.
 */
#include "app/pages/dashboard/memory_card.h"

#include "app/common/common_print.h"
#include "app/common/number_format.h"
#include "app/core/core_handler.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/core/core_method.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/live_text.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/list_item.h"
#include "app/views/record_views.h"
#include "app/views/scoped_sheet.h"
#include "app/views/scroll_column.h"

#include "platform/process_memory.h"

#include "app/ui_toolkit/rows/fade_box.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

// Built on the first call and shared from then on, so a rebuild of the card does not make the
// shapes again.
const ui::GlyphPtr& memoryGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::box(ui::GlyphRole::body, 6, 6, 18, 18, 2.5),
      ui::box(ui::GlyphRole::detail, 9.5, 9.5, 14.5, 14.5, 1),
      ui::polyline(ui::GlyphRole::line, {{9.5, 3}, {9.5, 6}}),
      ui::polyline(ui::GlyphRole::line, {{14.5, 3}, {14.5, 6}}),
      ui::polyline(ui::GlyphRole::line, {{9.5, 18}, {9.5, 21}}),
      ui::polyline(ui::GlyphRole::line, {{14.5, 18}, {14.5, 21}}),
      ui::polyline(ui::GlyphRole::line, {{3, 9.5}, {6, 9.5}}),
      ui::polyline(ui::GlyphRole::line, {{3, 14.5}, {6, 14.5}}),
      ui::polyline(ui::GlyphRole::line, {{18, 9.5}, {21, 9.5}}),
      ui::polyline(ui::GlyphRole::line, {{18, 14.5}, {21, 14.5}}),
  }});
  return g;
}

// An exception_ptr cannot be inspected directly, so it is thrown again here to reach its message.
// Something thrown that is not a std::exception yields the fixed text.
std::string errorText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

QString trafficShort(Int bytes) {
  const TrafficShow t = traffic(double(bytes));
  return QString::fromStdString(t.value + t.unit);
}

// Value and unit with a space between, for the legend; trafficShort joins them directly for
// section headers and the release banner.
QString trafficSpaced(Int bytes) {
  const TrafficShow t = traffic(double(bytes));
  return QString::fromStdString(t.value) + QStringLiteral(" ") + QString::fromStdString(t.unit);
}

// Looks the theme up through `c` at the moment of the call, so it belongs inside a LiveStyle
// lambda. Calling it once and keeping the result would freeze the colour.
ui::TextStyle variantStyle(QWidget* c, ui::AppTextStyle style, bool emphasized = false) {
  ui::TextStyle s = ui::textStyleOf(c, style, emphasized);
  s.color = ui::colorScheme(c)->onSurfaceVariant;
  return s;
}

// App first, core second, in the order of the legend. The colours are plain values taken from the
// current theme, so the bar must be given new segments when the theme changes.
std::vector<MemoryBarSegment> segmentsOf(QWidget* c, const MemorySnapshot& r) {
  return {{r.appBytes, ui::colorScheme(c)->primary}, {r.coreBytes, views::DashboardColors::of(c).tint}};
}

// Tabular digits keep the entry's width steady while the figures change from poll to poll. The two
// spaces after the label are the gap to the figure.
std::vector<LiveSpans::Span> legendSpans(const QString& label, Int bytes) {
  return {{label + QStringLiteral("  "),
           [](QWidget* c) { return ui::toTabular(variantStyle(c, ui::AppTextStyle::caption1)); }},
          {trafficSpaced(bytes), [](QWidget* c) { return ui::toTabular(ui::textStyleOf(c, ui::AppTextStyle::footnote, true)); }}};
}

// A legend entry: the dot and its spans.
class LegendEntry : public ui::View {
 public:
  // The spans become a child widget, so Qt deletes them with the entry; spans_ is a plain pointer
  // for layout and measuring.
  LegendEntry(LiveSpans* spans, std::function<ui::Color(QWidget*)> color) : spans_(spans), color_(std::move(color)) {
    spans_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // The text is measured under default constraints rather than `c`, to learn its natural size.
    // Dot 8 plus gap 6 plus text: a text of 90 x 16 asks for 104 x 16.
    const QSizeF s = ui::measureWidget(spans_, ui::BoxConstraints{});
    return c.constrain(QSizeF(8 + 6 + s.width(), std::max(8.0, s.height())));
  }

 protected:
  // Also when the spans' new text asks for a new size through this entry.
  void layoutChildren() override {
    // The 14 is the dot and gap counted in measure(), and both must change together. An entry
    // narrower than that gives the text a width of 0 instead of a negative one.
    spans_->setGeometry(QRectF(14, 0, std::max(0.0, width() - 14.0), height()).toAlignedRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is asked for on each paint, so the dot follows the theme with just a repaint.
    p.setBrush(color_(this).toQColor());
    p.drawEllipse(QRectF(0, (height() - 8) / 2, 8, 8));
  }

 private:
  LiveSpans* spans_;
  std::function<ui::Color(QWidget*)> color_;
};

// The two legend entries side by side, or one under the other when the
// card is too narrow for both (long languages): never cut.
class LegendFlow : public ui::View {
 public:
  LegendFlow(QWidget* first, QWidget* second) : first_(first), second_(second) {
    first_->setParent(this);
    second_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QSizeF a = ui::measureWidget(first_, ui::BoxConstraints{});
    const QSizeF b = ui::measureWidget(second_, ui::BoxConstraints{});
    // Entries 100 and 110 wide need 100 + 16 + 110 = 226. With 240 available they share a line;
    // with 200 they stack, and two heights of 16 give 16 + 2 + 16 = 34.
    if (a.width() + kGap + b.width() <= c.maxWidth) return c.constrain(QSizeF(a.width() + kGap + b.width(), std::max(a.height(), b.height())));
    return c.constrain(QSizeF(std::max(a.width(), b.width()), a.height() + kLineGap + b.height()));
  }

 protected:
  // Also when an entry's new figure asks for a new size through the flow.
  void layoutChildren() override { place(); }

 private:
  // Repeats the fitting test of measure(), against the width actually given. The two tests must
  // stay alike, or the flow would reserve the height of one line and place two.
  void place() {
    const QSizeF a = ui::measureWidget(first_, ui::BoxConstraints{});
    const QSizeF b = ui::measureWidget(second_, ui::BoxConstraints{});
    if (a.width() + kGap + b.width() <= width()) {
      const double h = height();
      // toAlignedRect rounds outwards to whole pixels, so a fractional text width does not lose
      // its last pixel.
      first_->setGeometry(QRectF(0, (h - a.height()) / 2, a.width(), a.height()).toAlignedRect());
      second_->setGeometry(QRectF(a.width() + kGap, (h - b.height()) / 2, b.width(), b.height()).toAlignedRect());
    } else {
      // Stacked entries start at the left edge and are limited to the flow's width.
      first_->setGeometry(QRectF(0, 0, std::min(a.width(), double(width())), a.height()).toAlignedRect());
      second_->setGeometry(QRectF(0, a.height() + kLineGap, std::min(b.width(), double(width())), b.height()).toAlignedRect());
    }
  }
  static constexpr double kGap = 16, kLineGap = 2;
  QWidget* first_;
  QWidget* second_;
};

std::vector<LiveSpans::Span> totalSpans(Int total, bool mobile) {
  const TrafficShow t = traffic(double(total));
  // Chosen now and captured by value, because the style lambda runs long after this function has
  // returned.
  const ui::AppTextStyle ramp = mobile ? ui::AppTextStyle::title1 : ui::AppTextStyle::title2;
  return {{QString::fromStdString(t.value), [ramp](QWidget* c) { return views::DashboardText::figure(c, ramp); }},
          {QStringLiteral(" ") + QString::fromStdString(t.unit),
           [](QWidget* c) { return views::DashboardText::unit(c, ui::AppTextStyle::footnote); }}};
}

}  // namespace

// ---- model ---------------------------------------------------------------------------------------

MemorySnapshot MemorySnapshot::resolve(std::optional<CoreMemoryStats> stats, Int appBytes) {
  MemorySnapshot s;
  s.appBytes = appBytes;
  // Without statistics the core counts as 0 bytes, so the total is the app's share alone. This is
  // read before the next line moves the statistics away.
  s.coreBytes = stats ? stats->rss : 0;
  s.coreStats = std::move(stats);
  return s;
}

Int MemorySnapshot::coreOther() const {
  if (!coreStats) return 0;
  const CoreMemoryStats& c = *coreStats;
  // A resident size of 50 with named parts 30 + 10 + 2 + 5 = 47 leaves 3. When the named parts add
  // up to more than the resident size, the result is 0, not negative.
  return std::max<Int>(0, coreBytes - (c.heapInuse + c.heapIdle + c.stackInuse + c.runtimeOther));
}

QString memoryShareText(Int bytes, Int total) {
  // The conversion to double comes before the multiplication by 100, so large byte counts cannot
  // overflow Int. The test for 0 avoids a division by zero.
  const double share = total == 0 ? 0 : double(bytes) * 100 / double(total);
  return QString::fromStdString(fixed(share)) + QStringLiteral("%");
}

std::vector<std::pair<QString, Int>> memoryCoreRows(const MemorySnapshot& r) {
  std::vector<std::pair<QString, Int>> out;
  // No statistics means no rows at all; the sheet tests coreStats itself and puts a "not running"
  // row there.
  if (!r.coreStats) return out;
  const AppLocalizations& t = currentAppLocalizations();
  out.emplace_back(t.memoryCoreHeapInuse(), r.coreStats->heapInuse);
  out.emplace_back(t.memoryCoreHeapIdle(), r.coreStats->heapIdle);
  out.emplace_back(t.memoryCoreStack(), r.coreStats->stackInuse);
  out.emplace_back(t.memoryCoreRuntime(), r.coreStats->runtimeOther);
  if (r.coreOther() > 0) out.emplace_back(t.other(), r.coreOther());
  return out;
}

QString memoryReleasedText(Int freed) {
  const AppLocalizations& t = currentAppLocalizations();
  // A release that freed nothing measurable still gets a message, just without a size.
  return freed > 0 ? t.memoryReleasedSize(trafficShort(freed)) : t.memoryReleased();
}

Task<MemorySnapshot> readMemorySnapshot(state::Container& cells) {
  // When the platform gives no resident size, the app counts as 0 bytes and the reading goes on.
  const Int app = platform::residentSetSize().value_or(0);
  std::optional<CoreMemoryStats> stats;
  // Both conditions must hold before the core is asked. Otherwise `stats` stays empty, which is a
  // valid reading of a core that is not running, not a failure.
  if (cells.read(state::coreStatusProvider) == CoreStatus::connected) {
    if (CoreQueriesAction& core = *cells.read(state::coreQueriesActionProvider); core.available()) {
      Task<CoreMemoryStats> reading = core.memoryStats();
      stats = co_await reading;
    }
  }
  co_return MemorySnapshot::resolve(std::move(stats), app);
}

Task<std::optional<MemorySnapshot>> readMemory(state::Container& cells) {
  try {
    Task<MemorySnapshot> reading = readMemorySnapshot(cells);
    MemorySnapshot s = co_await reading;
    co_return s;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // The failure goes no further than the log. Callers get an empty optional, and the polls then
    // leave the last figures in place.
    commonPrint().log("updateMemory error: " + errorText(failure), coreFailureLevel(failure));
  }
  co_return std::nullopt;
}

std::vector<double> memoryBarShares(const std::vector<MemoryBarSegment>& segments) {
  // Negative byte counts are left out of the sum and get a share of 0.
  Int sum = 0;
  for (const auto& s : segments)
    if (s.bytes > 0) sum += s.bytes;
  std::vector<double> out;
  for (const auto& s : segments)
    out.push_back(sum == 0 ? 0 : std::round(double(std::max<Int>(0, s.bytes)) * 100 / double(sum)));
  return out;
}

// ---- bar -----------------------------------------------------------------------------------------

MemoryBar::MemoryBar(QWidget* parent) : ui::View(parent), move_(this, {.value = 1, .duration = Duration(300)}) {
  move_.addListener([this] { update(); }, this);
}

void MemoryBar::setSegments(std::vector<MemoryBarSegment> segments) {
  // Taken before to_ is replaced: if a move is still running, the next one starts from the shares
  // now on screen and the bar does not jump.
  const std::vector<double> now = shownShares();
  segments_ = std::move(segments);
  const std::vector<double> next = memoryBarShares(segments_);
  // The same shares: only the colours may have changed.
  if (next == to_) {
    update();
    return;
  }
  // from_ and to_ must have the same length, as shownShares() indexes both. A different number of
  // segments starts from zeros, and so falls into the case below that shows the shares at once.
  from_ = now.size() == next.size() ? now : std::vector<double>(next.size(), 0);
  to_ = next;
  // From an empty bar the first shares show at once: there is nothing to
  // move from.
  if (std::all_of(from_.begin(), from_.end(), [](double v) { return v <= 0; })) {
    // With from_ equal to to_ the result is the same at whatever point the controller stands.
    from_ = to_;
    move_.setValue(1);
    update();
    return;
  }
  move_.setDuration(ui::motionDuration(this, Duration(300)));
  move_.forward(0);
  update();
}

std::vector<double> MemoryBar::shownShares() const {
  std::vector<double> out(to_.size());
  const double t = ui::Curves::fastOutSlowIn()->transform(move_.value());
  // Moving from 20 to 60, an eased progress of 0.5 gives 20 + 40 x 0.5 = 40.
  for (std::size_t i = 0; i < to_.size(); ++i) out[i] = from_[i] + (to_[i] - from_[i]) * t;
  return out;
}

QSizeF MemoryBar::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(c.maxWidth, 8)); }

void MemoryBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  // The clip rounds the ends of the whole run, so the segments can be filled as plain rectangles.
  p.setClipPath(ui::AppShape::all(1000).outerPath(r));
  Int sum = 0;
  for (const auto& s : segments_)
    if (s.bytes > 0) sum += s.bytes;
  // Emptiness is judged by the bytes, not by the animated shares, so a bar without memory shows
  // the inset colour immediately.
  if (sum == 0) {
    p.fillRect(r, views::DashboardColors::of(this).inset.toQColor());
    return;
  }
  const std::vector<double> shares = shownShares();
  // Gaps between segments that both hold memory.
  double gaps = 0;
  bool earlier = false;
  std::vector<bool> gapBefore(segments_.size(), false);
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (segments_[i].bytes > 0) {
      // A gap belongs before a segment that holds memory and has an earlier one that does too. For
      // bytes 5, 0, 7 there is one gap, before the third segment, and the empty one adds none.
      gapBefore[i] = earlier;
      if (earlier) gaps += 2;
      earlier = true;
    }
  }
  double flexSum = 0;
  // Shares become whole weights in hundredths. In a bar 202 wide with shares 25 and 75, the gap
  // takes 2 and 200 remain; weights 2500 and 7500 give widths of 50 and 150, the second starting
  // at 52.
  for (double s : shares) flexSum += std::round(100 * std::max(0.0, s));
  if (flexSum <= 0) return;
  const double room = std::max(0.0, r.width() - gaps);
  double x = 0;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (gapBefore[i]) x += 2;
    const double w = room * std::round(100 * std::max(0.0, shares[i])) / flexSum;
    p.fillRect(QRectF(x, 0, w, r.height()), segments_[i].color.toQColor());
    x += w;
  }
}

// ---- card ----------------------------------------------------------------------------------------

QString memoryDetailsTooltip(const AppLocalizations& t) {
  const QString subject = t.memoryInfo();
  // Where the card's title already names the details (Russian "Сведения о
  // памяти"), wrapping it again would say the word twice.
  QString word = t.details(QString()).trimmed();
  while (word.endsWith(QLatin1Char(':'))) word.chop(1);
  // The test for an empty word matters: every string starts with the empty string, so the title
  // would otherwise be returned without its wrapping.
  if (!word.isEmpty() && subject.startsWith(word, Qt::CaseInsensitive)) return subject;
  return t.details(subject);
}

MemoryInfo::MemoryInfo(views::AppServices services, QWidget* parent) : ui::View(parent), services_(services) {
  views::ActivePolling::Options o;
  o.stateName = "_MemoryInfoState";
  o.poll = [this](views::ActivePolling::StillCurrent current) { return poll(std::move(current)); };
  o.pollInterval = [] { return Duration(2000); };
  // A second bar to polling beside stopPolling(): the condition holds for as long as the sheet is
  // open.
  o.canPollAlso = [this] { return !detailOpen_; };
  polling_ = std::make_unique<views::ActivePolling>(this, std::move(o));
  // The children must exist before polling starts, because show() writes to them without checking
  // for null.
  build();
  polling_->startPolling();
}

// Ends polling while the other members still exist. By declaration order tasks_ would otherwise be
// destroyed before polling_.
MemoryInfo::~MemoryInfo() { polling_.reset(); }

Task<void> MemoryInfo::poll(views::ActivePolling::StillCurrent current) {
  Task<std::optional<MemorySnapshot>> reading = readMemory(services_.cells);
  std::optional<MemorySnapshot> r = co_await reading;
  // The reading may finish after this poll has been superseded, so current() is asked after the
  // wait, not before. A failed reading keeps the old figures.
  if (r && current()) show(*r);
}

void MemoryInfo::build() {
  // The labels and the bar live inside the card, so total_, bar_ and both legend pointers are
  // stale from here until they are assigned below. On the first call card_ is null and nothing is
  // deleted.
  delete card_;
  builtDensity_ = views::DashboardDensityScope::of(this);
  // Records the look that dependenciesChanged() later compares against to decide on a rebuild.
  look_.take(this);
  const DashboardDensity d = builtDensity_;
  const bool mobile = d == DashboardDensity::mobile;
  const AppLocalizations& t = currentAppLocalizations();
  views::DashboardCardHeaderArgs h;
  h.glyph = memoryGlyph();
  h.title = t.memoryInfo();
  h.chevron = mobile;
  // On mobile the whole card opens the sheet and the header carries a chevron; the other densities
  // get a button of their own instead.
  if (!mobile) {
    QWidget* button =
        views::makeDashboardIconButton(ui::Glyphs::chevronRight(), memoryDetailsTooltip(t), [this] { showDetail(); });
    h.trailing = {button};
  }
  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  column->add(new views::DashboardCardHeader(std::move(h)));
  column->gap(mobile ? 12 : d == DashboardDensity::compact ? 4 : 6);
  total_ = new LiveSpans(totalSpans(reading_.total(), mobile));
  column->add(total_);
  if (mobile)
    column->gap(14);
  else
    column->space(1);
  bar_ = new MemoryBar();
  column->add(bar_, 0, 8.0);
  column->gap(d == DashboardDensity::compact ? 8 : 10);
  appLegend_ = new LiveSpans(legendSpans(t.app(), reading_.appBytes));
  coreLegend_ = new LiveSpans(legendSpans(t.core(), reading_.coreBytes));
  column->add(new LegendFlow(new LegendEntry(appLegend_, [](QWidget* c) { return ui::colorScheme(c)->primary; }),
                             new LegendEntry(coreLegend_, [](QWidget* c) { return views::DashboardColors::of(c).tint; })));
  views::DashboardCardArgs args;
  args.semanticLabel = t.memoryInfo();
  if (mobile) {
    args.onTap = [this] { showDetail(); };
  }
  card_ = new views::DashboardCard(column, args, this);
  card_->setGeometry(rect());
  card_->show();
  // The new bar has no segments yet, and this gives it the last reading. `r` is then reading_
  // itself, so the assignment in show() is a harmless self-assignment.
  show(reading_);
}

void MemoryInfo::show(const MemorySnapshot& r) {
  // Stored first, so that a later rebuild or theme change draws from the newest reading.
  reading_ = r;
  const AppLocalizations& t = currentAppLocalizations();
  total_->setSpans(totalSpans(r.total(), builtDensity_ == DashboardDensity::mobile));
  appLegend_->setSpans(legendSpans(t.app(), r.appBytes));
  coreLegend_->setSpans(legendSpans(t.core(), r.coreBytes));
  bar_->setSegments(segmentsOf(this, r));
}

QString MemoryInfo::totalText() const { return total_->text(); }

void MemoryInfo::showDetail() {
  // A second tap while the sheet is open does nothing; the flag is set before the task starts, not
  // when the sheet appears.
  if (detailOpen_) return;
  detailOpen_ = true;
  polling_->stopPolling();
  detach(services_.run([this] { return whileDetailShows(reading_); }));
}

// The reading is taken by value so that the coroutine holds its own copy, whatever happens to
// reading_ while it is suspended.
Task<void> MemoryInfo::whileDetailShows(MemorySnapshot reading) {
  Task<QVariant> sheet = showMemoryDetailSheet(this, services_, std::move(reading));
  co_await sheet;
  // Still here: the scope ends this coroutine with the card.
  detailOpen_ = false;
  // Comes after the flag is cleared, because canPollAlso refuses while detailOpen_ is true.
  polling_->restartPolling();
}

QSizeF MemoryInfo::measure(const ui::BoxConstraints& c) const {
  const QSizeF natural = ui::measureWidget(card_, c);
  if (builtDensity_ == DashboardDensity::mobile) return natural;
  // Outside mobile the card is at least 152 high: a natural height of 140 becomes 152, one of 170
  // stays. The constraints have the last word.
  return c.constrain(QSizeF(natural.width(), std::max(natural.height(), 152.0)));
}

void MemoryInfo::layoutChildren() { card_->setGeometry(rect()); }

void MemoryInfo::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Another density or look needs other children, so the card is built anew; the remaining changes
  // keep it.
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) build();
  // The bar stores resolved colours, so it gets them again here. The shares are equal to the ones
  // it has, which means a repaint and no new move.
  bar_->setSegments(segmentsOf(this, reading_));
}

// ---- sheet ---------------------------------------------------------------------------------------

namespace {

// `total` is the size of the row's own section, so the percentages tell the make-up of the app or
// the core, not of the sum of both.
QWidget* memoryRow(const QString& label, Int bytes, Int total) {
  views::ListItemViews v;
  v.title = liveTextLine(label, [](QWidget* c) { return ui::textStyleOf(c, ui::AppTextStyle::body); });
  v.trailing = liveTextLine(memoryShareText(bytes, total),
                            [](QWidget* c) { return variantStyle(c, ui::AppTextStyle::subheadline); });
  return new views::ListItem(v);
}

QWidget* memorySection(const QString& title, Int total, QWidget* group) {
  auto* trailing = liveTextLine(trafficShort(total), [](QWidget* c) { return variantStyle(c, ui::AppTextStyle::footnote); });
  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  column->add(new ui::ListHeader(title, {}, trailing));
  column->add(group);
  return column;
}


QWidget* memoryOverview(const MemorySnapshot& r) {
  const AppLocalizations& t = currentAppLocalizations();
  const TrafficShow total = traffic(double(r.total()));
  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  column->setPadding(QMarginsF(5, 8, 5, 0));
  column->add(liveTextLine(t.total(), [](QWidget* c) { return variantStyle(c, ui::AppTextStyle::headline); }));
  column->gap(4);
  column->add(new LiveSpans({{QString::fromStdString(total.value),
                              [](QWidget* c) {
                                ui::TextStyle s = ui::textStyleOf(c, ui::AppTextStyle::title1, true);
                                s.color = ui::colorScheme(c)->onSurface;
                                return s;
                              }},
                             {QStringLiteral(" ") + QString::fromStdString(total.unit),
                              [](QWidget* c) { return variantStyle(c, ui::AppTextStyle::headline); }}}));
  column->gap(16);
  auto* bar = new MemoryBar();
  column->add(bar, 0, 8.0);
  column->gap(8);
  column->add(new views::RecordLineText(t.memoryEstimateDesc(),
                                        [](QWidget* c) { return variantStyle(c, ui::AppTextStyle::footnote); },
                                        Qt::AlignLeft, 4));
  // Coloured once placed, from the theme in force.
  QPointer<MemoryBar> b(bar);
  // The microtask runs after this function has returned, when `r` may no longer be valid, so it
  // works on a copy. The QPointer covers the case that a further rebuild has deleted the bar by
  // then.
  const MemorySnapshot copy = r;
  ui::FrameScheduler::instance().scheduleMicrotask([b, copy] {
    if (b) b->setSegments(segmentsOf(b, copy));
  }, bar);
  return column;
}

// The sheet's list.
class MemoryDetailBody : public views::ScrollColumn {
 public:
  void show(const MemorySnapshot& r) {
    reading_ = r;
    rebuild();
  }

 protected:
  void dependenciesChanged() override {
    rebuild();
    ui::View::dependenciesChanged();
  }

 private:
  // Builds the whole column anew for a new reading and for changed dependencies alike; the padding
  // is read from the insets each time.
  void rebuild() {
    const AppLocalizations& t = currentAppLocalizations();
    const double top = ui::contentTopPadding(this);
    const double bottom = ui::bottomInset(this);
    const MemorySnapshot& r = reading_;
    auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
    column->setPadding(QMarginsF(16, top, 16, bottom + 20));
    column->add(memoryOverview(r));
    // The app has a single row measured against itself, so it shows 100%, or 0% when its size
    // could not be read.
    column->add(memorySection(t.app(), r.appBytes,
                              ui::generateGroup({memoryRow(t.memoryAppResident(), r.appBytes, r.appBytes)})));
    std::vector<QWidget*> coreRows;
    if (!r.coreStats) {
      views::ListItemViews v;
      v.title = liveTextLine(t.memoryCoreNotRunning(), [](QWidget* c) { return ui::textStyleOf(c, ui::AppTextStyle::body); });
      coreRows.push_back(new views::ListItem(v));
    } else {
      for (const auto& [label, bytes] : memoryCoreRows(r)) coreRows.push_back(memoryRow(label, bytes, r.coreBytes));
    }
    // The core rows cross-fade when the core starts or stops; other
    // readings replace them at once.
    QWidget* coreGroup = ui::generateGroup(std::move(coreRows));
    const bool coreKey = r.coreStats.has_value();
    // When the core's state flips, the existing fade box is kept and given the new rows, which is
    // what lets it fade. The QPointer turns null if the box was deleted, and then a new one is
    // made.
    if (coreFade_ && coreKey != coreKey_) {
      coreFade_->setChild(coreGroup);
    } else {
      coreFade_ = new ui::FadeBox(coreGroup, Qt::AlignTop | Qt::AlignHCenter);
    }
    coreKey_ = coreKey;
    // The fade box, kept or new, is put into the new column before setContent() replaces the old
    // one.
    column->add(memorySection(t.core(), r.coreBytes, coreFade_.data()));
    setContent(column);
  }
  MemorySnapshot reading_;
  QPointer<ui::FadeBox> coreFade_;
  bool coreKey_ = false;
};

}  // namespace

MemoryDetailSheet::MemoryDetailSheet(views::AppServices services, MemorySnapshot reading, QWidget* parent)
    : views::Scaffold(views::ScaffoldArgs{}, parent), services_(services), reading_(std::move(reading)) {
  // The body is made and filled before argsNow() runs, since the arguments carry body_. The
  // pointer is a plain QWidget* in the header, as the class is local to this file, and no other
  // type is stored in it, which the casts rely on.
  body_ = new MemoryDetailBody();
  static_cast<MemoryDetailBody*>(body_)->show(reading_);
  setArgs(argsNow());
  views::ActivePolling::Options o;
  o.stateName = "_MemoryDetailSheetState";
  o.poll = [this](views::ActivePolling::StillCurrent current) { return poll(std::move(current)); };
  o.pollInterval = [] { return Duration(2000); };
  polling_ = std::make_unique<views::ActivePolling>(this, std::move(o));
  polling_->startPolling();
}

// As in the card, polling ends before tasks_ and the other members are destroyed.
MemoryDetailSheet::~MemoryDetailSheet() { polling_.reset(); }

Task<void> MemoryDetailSheet::poll(views::ActivePolling::StillCurrent current) {
  Task<std::optional<MemorySnapshot>> reading = readMemory(services_.cells);
  std::optional<MemorySnapshot> r = co_await reading;
  if (r && current()) setReading(*r);
}

views::ScaffoldArgs MemoryDetailSheet::argsNow() {
  const AppLocalizations& t = currentAppLocalizations();
  views::ScaffoldArgs args;
  args.body = body_;
  args.title = t.memoryInfo();
  ui::IconButtonData release;
  release.glyph = ui::Glyphs::broom();
  release.tooltip = t.releaseMemory();
  // The arguments are a snapshot of busy_, so setArgs(argsNow()) has to follow each change of it
  // for the button to show the change.
  release.isLoading = busy_;
  release.onPressed = [this] { handleRelease(); };
  args.actions = {release};
  return args;
}

void MemoryDetailSheet::setReading(MemorySnapshot reading) {
  // An unchanged reading stops here, so a quiet poll does not rebuild the whole list.
  if (reading == reading_) return;
  reading_ = std::move(reading);
  static_cast<MemoryDetailBody*>(body_)->show(reading_);
}

Task<Int> MemoryDetailSheet::release() {
  // Taken before the first wait, because a poll may replace reading_ while the collection runs.
  const Int before = reading_.total();
  CoreQueriesAction& core = services_.action(state::coreQueriesActionProvider);
  // The exception surfaces in releaseShown() and passes to services_.run(), which runRelease() has
  // given the failure text.
  if (!core.available()) throw std::runtime_error("core unavailable");
  Task<void> collecting = core.forceGc();
  co_await collecting;
  Task<std::optional<MemorySnapshot>> reading = readMemory(services_.cells);
  std::optional<MemorySnapshot> r = co_await reading;
  // The collection itself has succeeded at this point. A failed reading therefore counts as 0
  // freed and leads to the message without a size.
  if (!r) co_return 0;
  setReading(*r);
  // From 300 before to 280 after makes 20 freed; if memory grew to 310 in the meantime, the result
  // is 0.
  co_return std::max<Int>(0, before - r->total());
}

void MemoryDetailSheet::handleRelease() {
  // One release at a time: busy_ is set before the task is detached, so a second press returns
  // here.
  if (busy_) return;
  busy_ = true;
  setArgs(argsNow());
  detach(runRelease());
}

Task<Int> MemoryDetailSheet::releaseShown() {
  Task<Int> releasing = release();
  Task<void> least = delay(Duration(500));
  // The delay is awaited first, so neither a result nor a failure of the release is reported
  // earlier than 500 ms. An exception from it comes out at the second co_await.
  co_await least;
  co_return co_await releasing;
}

Task<void> MemoryDetailSheet::runRelease() {
  SafeRunOptions o;
  o.title = "releaseMemory";
  o.failureText = currentAppLocalizations().releaseMemoryFailed().toStdString();
  o.coreCall = true;
  o.dialogs = services_.dialogs();
  Task<std::optional<Int>> releasing = services_.run([this] { return releaseShown(); }, std::move(o));
  const std::optional<Int> freed = co_await releasing;
  // Cleared before the result is looked at, so a failed release also gives the button back.
  busy_ = false;
  setArgs(argsNow());
  if (!freed) co_return;
  if (DialogService* d = services_.dialogs()) d->showBanner(memoryReleasedText(*freed), BannerLevel::success);
}

Task<QVariant> showMemoryDetailSheet(QWidget* context, views::AppServices services, MemorySnapshot reading) {
  // The builder captures copies of both arguments, so it does not depend on this call's parameters
  // when the sheet asks for its widget.
  return views::showSheet(context,
                          [services, reading]() -> QWidget* { return new MemoryDetailSheet(services, reading); });
}

}  // namespace quorvex::pages
