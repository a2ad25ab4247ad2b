// The subscription figures: usage and meter, the detail list, the title
// chips' fit rule and the expiry chip's colour.
#include "app/views/subscription_views.h"

#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/values/selection_area.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "tests/support/screen_host.h"

#include <QDateTime>
#include <QWidget>
#include <gtest/gtest.h>

#include <limits>

#include "tests/support/qstring_print.h"

namespace quorvex::views {
namespace {

// The LL makes this a 64-bit value. It matters below: 4 * kGB is 2^32, which a 32-bit integer
// cannot hold.
constexpr std::int64_t kGB = 1024LL * 1024 * 1024;

std::int64_t secondsFromNow(std::int64_t s) { return QDateTime::currentSecsSinceEpoch() + s; }

TEST(subscription_views, UsageMeterAndTheirLimits) {
  // Total 0 shows nothing whatever the expiry.
  EXPECT_FALSE(usageText(SubscriptionInfo{1, 2, 0, secondsFromNow(86400)}));
  // The fields are, in order, the two amounts that add up to the usage, the total, and the expiry
  // in seconds since 1970, where 0 means none. With total 0 the view takes no height, so a caller
  // need not hide it.
  SubscriptionInfoView none(SubscriptionInfo{1, 2, 0, 0});
  EXPECT_EQ(none.measure(ui::BoxConstraints{0, 300, 0, 500}).height(), 0);

  // Used above the total: a full meter and the true figures.
  SubscriptionInfoView over(SubscriptionInfo{3 * kGB, 2 * kGB, 4 * kGB, 0});
  // 5 GB used of 4 GB is 1.25, held at 1.0 for the meter; the text still says 5 GB.
  EXPECT_DOUBLE_EQ(over.ratio(), 1.0);
  EXPECT_EQ(usageText(SubscriptionInfo{3 * kGB, 2 * kGB, 4 * kGB, 0}), trafficText(5 * kGB) + " / " + trafficText(4 * kGB));

  // Sums saturate rather than wrap; expiries outside 1970-9999 count as none.
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  // Plain addition of the two would overflow a signed 64-bit integer, which is undefined in C++,
  // so the sum has to be checked before it is made.
  EXPECT_EQ(usedTraffic(SubscriptionInfo{big, big, 1, 0}), big);
  EXPECT_FALSE(expireDateOf(SubscriptionInfo{0, 0, 1, 0}));
  // The last second of the year 9999 is 253402300799, so 400000000000 lies beyond it, while
  // 1700000000 falls in 2023.
  EXPECT_FALSE(expireDateOf(SubscriptionInfo{0, 0, 1, 400000000000LL}));
  EXPECT_TRUE(expireDateOf(SubscriptionInfo{0, 0, 1, 1700000000}));
}

TEST(subscription_views, DetailListHasTrafficThenExpiry) {
  const AppLocalizations& t = currentAppLocalizations();
  const auto never = subscriptionDetailSections(SubscriptionInfo{kGB, kGB, 10 * kGB, 0}, t);
  ASSERT_EQ(never.size(), 2u);
  EXPECT_EQ(never[0].title, t.trafficUsage());
  ASSERT_EQ(never[0].rows.size(), 2u);
  EXPECT_EQ(never[0].rows[0].label, t.usedTraffic());
  EXPECT_EQ(never[0].rows[0].value, trafficText(2 * kGB));
  EXPECT_EQ(never[0].rows[1].label, t.totalTraffic());
  EXPECT_EQ(never[0].rows[1].value, trafficText(10 * kGB));
  EXPECT_EQ(never[1].title, t.expireTime());
  ASSERT_EQ(never[1].rows.size(), 1u);
  // The section's title already names the expiry, so its single row carries a value without a
  // label.
  EXPECT_FALSE(never[1].rows[0].label);
  EXPECT_EQ(never[1].rows[0].value, QStringLiteral("Never expires"));

  const SubscriptionInfo dated{0, 0, kGB, 1700000000};
  const auto withDate = subscriptionDetailSections(dated, t);
  // Compared with the same conversion instead of a fixed date, so the result does not hang on the
  // time zone the test runs in.
  EXPECT_EQ(withDate[1].rows[0].value, dateText(*expireDateOf(dated)));
  EXPECT_EQ(withDate[1].rows[0].value.size(), 10);  // yyyy-MM-dd

  // The view shows exactly these texts, under one selection area.
  QWidget host;
  // The theme is a child of the host and is in place before the view is made beneath it, as the
  // view looks upwards for its styles.
  new ui::Theme(&host, ui::ThemeData::make());
  auto* view = new SubscriptionInfoDetailView(SubscriptionInfo{kGB, kGB, 10 * kGB, 0}, &host);
  const std::vector<QString> want = {t.trafficUsage(), t.usedTraffic(), trafficText(2 * kGB), t.totalTraffic(),
                                     trafficText(10 * kGB), t.expireTime(), QStringLiteral("Never expires")};
  EXPECT_EQ(view->texts(), want);
  EXPECT_TRUE(view->findChild<ui::SelectionArea*>());
  EXPECT_GT(view->measure(ui::BoxConstraints{300, 300, 0, 2000}).height(), 100);
}

// Each chip costs its width plus a gap of 8, and what is left must hold the title, counted as at
// most half of the available width. An absent chip costs nothing, not even its gap.
TEST(subscription_views, ExpiryChipFitsBesideAtMostHalfTheTitle) {
  struct Case {
    double available, title;
    std::optional<double> chip;
    double expire;
    bool fits;
  };
  const Case cases[] = {
      {300, 100, std::nullopt, 80, true},   // 300 - 88 = 212 >= 100
      {300, 1000, std::nullopt, 80, true},  // a long title counts as 150: 212 >= 150
      {300, 1000, 50, 80, true},            // 300 - (58 + 80 + 8) = 154 >= 150
      {300, 1000, 60, 80, false},           // 144 < 150
      {200, 90, 40, 80, false},             // 200 - 136 = 64 < 90
  };
  for (const Case& c : cases)
    EXPECT_EQ(chipTitleFitsExpire(c.available, c.title, c.chip, c.expire), c.fits) << c.available << " " << c.title;
}

// A card's one-line title: whole when it fits, else cut with an ellipsis
// that fits the room, never cut mid-word without a mark ("Subscriptio").
TEST(subscription_views, AOneLineTitleEndsInAnEllipsisWhenItDoesNotFit) {
  const ui::TextStyle style = ui::textStyleOf(ui::ThemeData(), ui::AppTextStyle::headline);
  ui::TextPainter whole({ui::TextRun{QStringLiteral("Subscription"), style}}, 1);
  whole.layout();
  // Widths differ with the installed font, so the cases are fractions of the measured width.
  // Exactly `full` is the edge: it has to count as fitting.
  const double full = whole.maxIntrinsicWidth();
  const struct {
    double width;
    bool cut;
  } cases[] = {{full + 10, false}, {full, false}, {full * 0.7, true}, {full * 0.3, true}};
  for (const auto& c : cases) {
    const QString shown = elideLine(QStringLiteral("Subscription"), style, 1.0, c.width);
    // U+2026 is the single ellipsis character; three full stops would not pass.
    EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.cut) << c.width << " " << shown.toStdString();
    EXPECT_EQ(shown == QStringLiteral("Subscription"), !c.cut) << c.width;
    ui::TextPainter laid({ui::TextRun{shown, style}}, 1);
    laid.layout();
    // Half a pixel is allowed for rounding in the text layout.
    EXPECT_LE(laid.maxIntrinsicWidth(), c.width + 0.5) << c.width;
  }
}

TEST(subscription_views, AnExpiryChipIsAnErrorOncePast) {
  // A whole day on either side keeps the result clear of the time that passes while the test runs.
  const QDateTime now = QDateTime::currentDateTime();
  EXPECT_TRUE(ExpireChip(now.addDays(-1)).expired());
  EXPECT_FALSE(ExpireChip(now.addDays(1)).expired());
}

// A provider row's time, read a minute later: "9m ago" grew to "10m ago"
// and the row gives it the width it now needs.
TEST(subscription_views, ARowPlacesItsUpdateTimeAgainWhenTheMinuteWidensIt) {
  testing_support::VirtualFrames frames;
  testing_support::ScreenHostOptions o;
  o.size = QSize(420, 200);
  o.measure = true;
  o.activate = true;
  testing_support::ScreenHost host(o);
  // Taken from the virtual clock, 9 minutes and 5 seconds back. Another 61 seconds make it 10
  // minutes and 6 seconds, so neither reading sits on the edge of a minute.
  const QDateTime updated = QDateTime::fromMSecsSinceEpoch(frames.vs.wallTimeMs() - 9 * 60 * 1000 - 5000);
  auto* time = new LastUpdateTimeText(updated, true);
  ui::DecorationListItem::Args a;
  a.title = new ui::StyledText(QStringLiteral("Provider"));
  a.trailing = time;
  auto* row = new ui::DecorationListItem(a, host.get());
  row->setGeometry(0, 0, 420, 64);
  row->show();
  frames.settle();
  // Grabbing paints the row, so that shownText() reflects a real pass at the current width.
  row->grab();
  EXPECT_EQ(time->shownText(), QStringLiteral("9m ago"));
  frames.vs.advance(std::chrono::seconds(61));
  frames.settle();
  row->grab();
  // text() is the whole string and shownText() what the width leaves of it. Checking both tells a
  // stale time from a row that did not widen its place.
  EXPECT_EQ(time->text(), QStringLiteral("10m ago"));
  EXPECT_EQ(time->shownText(), QStringLiteral("10m ago")) << "cut at width " << time->width();
}

}  // namespace
}  // namespace quorvex::views
