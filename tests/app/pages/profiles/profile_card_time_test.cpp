// A subscription card's update time as a user reads it at 600 and 1280 px,
// in Russian and English: whole when the page opens, after its minute
// ticks over to a wider text ("Только что" to "1 мин назад", "9m ago" to
// "10m ago"), and after the language changes under it.
#include "app/l10n/localization_scope.h"
#include "app/pages/profiles/profile_item.h"
#include "app/pages/profiles/profiles_view.h"
#include "app/providers/state/setup_values.h"
#include "app/views/subscription_views.h"
#include "tests/support/screen_host.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/qstring_print.h"

namespace quorvex {
namespace profile_card_time {

using testing_support::ScreenHostOptions;

constexpr std::int64_t kGb = 1024LL * 1024 * 1024;

struct TimeCase {
  const char* name;
  const char* locale;
  int width;
  // Seconds after the update when the page opens, and when the text is
  // read again (a tick or more later).
  int opened;
  int ticked;
  QString before;
  QString after;
};
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

// Time moves on the virtual loop and frame clock only: the card's "now" is
// the loop's wall clock, and its minute tick a timer there.
struct CardTimeScreen : testing_support::VirtualFrames, ::testing::Test {
  std::unique_ptr<state::Container> cells;
  testing_support::ScreenHost host;
  LocalizationScope* texts = nullptr;
  static constexpr Int kId = 21;

  // The page opens `opened` seconds after the profile's update.
  void open(const char* locale, int width, int opened) {
    // A long label, usage and an expiry: all of it wants the card's width.
    Profile p = Profile::normal("Subscription of the household", "https://a.example/s");
    p.id = kId;
    p.order = 0;
    p.subscriptionInfo = SubscriptionInfo{kGb, 5 * kGb, 100 * kGb, QDateTime::currentSecsSinceEpoch() + 1173LL * 86400};
    p.lastUpdateDate = DateTime{(vs.wallTimeMs() - opened * 1000LL) * 1000, true};
    ProfilesState shown;
    shown.profiles = {p};
    cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
        {&state::profilesStateProvider, [shown]() -> std::any { return shown; }}});
    ScreenHostOptions o;
    o.size = QSize(width, 720);
    o.mobile = width < 640;
    o.activate = true;
    o.measure = true;
    host.open(o);
    texts = new LocalizationScope(host.get());
    texts->attachTo(host.get());
    texts->setLocale(l10n::Locale{locale, {}, std::nullopt});
  }
  void TearDown() override {
    host.reset();
    settle();
    cells.reset();
  }
  // The minute's tick comes due and the page settles after it.
  void passSeconds(int s) {
    vs.advance(std::chrono::seconds(s));
    settle();
  }

  pages::ProfilesView* page() {
    auto* v = new pages::ProfilesView({*cells}, false);
    v->setParent(host.get());
    v->setGeometry(QRect(QPoint(0, 0), host->size()));
    v->show();
    settle();
    return v;
  }
  views::LastUpdateTimeText* timeOf(pages::ProfilesView* v) {
    for (pages::ProfileItem* c : v->grid()->liveCards()) {
      if (c->profile().id != kId) continue;
      for (QWidget* w : c->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<views::LastUpdateTimeText*>(w)) return t;
    }
    return nullptr;
  }
  // Paints the card and reads what the time drew.
  void expectWhole(views::LastUpdateTimeText* t, const QString& want) {
    ASSERT_TRUE(t->isVisibleTo(host.get()));
    QWidget* card = t->parentWidget();
    card->grab();
    EXPECT_EQ(t->text(), want);
    EXPECT_EQ(t->shownText(), want) << "cut at width " << t->width();
    // Inside the card's body, not past its end.
    EXPECT_LE(t->geometry().right(), card->width());
  }
};

struct CardTime : CardTimeScreen, ::testing::WithParamInterface<TimeCase> {};

TEST_P(CardTime, TheUpdateTimeStaysWholeAsItsMinuteTicks) {
  const TimeCase& c = GetParam();
  open(c.locale, c.width, c.opened);
  pages::ProfilesView* v = page();
  ASSERT_TRUE(v->grid());
  views::LastUpdateTimeText* t = timeOf(v);
  ASSERT_TRUE(t);
  expectWhole(t, c.before);
  passSeconds(c.ticked - c.opened);
  expectWhole(t, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, CardTime,
    ::testing::Values(
        TimeCase{"ru_600", "ru", 600, 30, 90, QStringLiteral("Только что"), QStringLiteral("1 мин назад")},
        TimeCase{"ru_1280", "ru", 1280, 30, 90, QStringLiteral("Только что"), QStringLiteral("1 мин назад")},
        TimeCase{"ru_600_tens", "ru", 600, 9 * 60, 10 * 60, QStringLiteral("9 мин назад"),
                 QStringLiteral("10 мин назад")},
        TimeCase{"en_600", "en", 600, 9 * 60, 10 * 60, QStringLiteral("9m ago"), QStringLiteral("10m ago")},
        TimeCase{"en_1280", "en", 1280, 9 * 60, 10 * 60, QStringLiteral("9m ago"), QStringLiteral("10m ago")}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

// Switched from English to Russian with the page open: the card's "1m ago"
// place would cut "1 мин назад".
TEST_F(CardTimeScreen, TheUpdateTimeStaysWholeInTheLanguageSwitchedTo) {
  open("en", 600, 90);
  pages::ProfilesView* v = page();
  ASSERT_TRUE(v->grid());
  views::LastUpdateTimeText* t = timeOf(v);
  ASSERT_TRUE(t);
  expectWhole(t, QStringLiteral("1m ago"));
  texts->setLocale(l10n::Locale{"ru", {}, std::nullopt});
  settle();
  expectWhole(t, QStringLiteral("1 мин назад"));
}

}  // namespace profile_card_time
}  // namespace quorvex
