// The status card over a fresh exit address: the address (or "*****" with
// "Hide IP" on, while the country and chips still show), the type and
// quality chips, the organisation or the AS number, and the chip of the
// running state.
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/outbound_mode_card.h"

#include "app/common/scheduler.h"
#include "app/providers/state/ip_quality.h"
#include "app/providers/state/outbound_ip_probe.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_kit.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::pages {
namespace {

struct outbound_card : ::testing::Test {
  outbound_card() {
    state::IpQualityStore store;
    store.fresh = [this](std::string, std::chrono::seconds) {
      return Task<std::optional<db::IpQualityRecord>>::fromValue(
          stored ? std::optional(db::IpQualityRecord{"198.51.100.7", *stored, {}}) : std::nullopt);
    };
    store.put = [](db::IpQualityRecord, std::chrono::seconds) { return Task<void>::done(); };
    state::IpQualityLookupFn lookup = [this](std::string, CancelToken) {
      replies.emplace_back();
      return replies.back().task();
    };
    cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
        {&state::ipQualityStoreProvider, [store] { return std::any(std::make_shared<const state::IpQualityStore>(store)); }},
        {&state::ipQualityLookupProvider,
         [lookup] { return std::any(std::make_shared<const state::IpQualityLookupFn>(lookup)); }},
    });
    // A fresh exit answer: the card's watch asks for no probe.
    state::RoutedProbeState<std::string, IpInfo> probe;
    probe.entries[""] = {state::ProbePhase::fresh, IpInfo{"198.51.100.7", "us"}, std::nullopt};
    cells->notifier(state::outboundIpProbeProvider).setValue(probe);
    root = std::make_unique<QWidget>();
    new ui::Theme(root.get(), ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
  }
  ~outbound_card() override {
    card.reset();
    root.reset();
    cells.reset();
    clock.runUntilIdle();
  }
  void open() {
    card = std::make_unique<CurrentOutboundCard>(views::AppServices{*cells});
    card->setParent(root.get());
    card->resize(460, 200);
    clock.runUntilIdle();
  }
  std::vector<QString> texts() {
    std::vector<QString> out;
    for (QWidget* w : card->findChildren<QWidget*>()) {
      if (w->isHidden()) continue;
      if (auto* t = dynamic_cast<ui::StyledText*>(w)) out.push_back(t->text());
      if (auto* t = dynamic_cast<views::DashboardFitText*>(w)) out.push_back(t->text());
      if (auto* t = dynamic_cast<views::DashboardChip*>(w)) out.push_back("chip:" + t->text());
    }
    return out;
  }
  bool shows(const QString& text) {
    const auto all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }

  VirtualScheduler clock;
  ScopedScheduler installed{clock};
  std::optional<IpQuality> stored;
  std::vector<Completer<IpQuality>> replies;
  std::unique_ptr<state::Container> cells;
  std::unique_ptr<QWidget> root;
  std::unique_ptr<CurrentOutboundCard> card;
};

TEST_F(outbound_card, a_hosting_exit_shows_its_address_country_chips_and_as_number) {
  IpQuality q;
  q.ip = "198.51.100.7";
  q.type = IpType::hosting;
  q.organization = "";
  q.asn = 64496;
  stored = q;
  open();
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(shows("198.51.100.7"));
  EXPECT_TRUE(shows("US"));
  EXPECT_TRUE(shows("chip:Data center"));
  EXPECT_TRUE(shows("chip:Quality Normal"));
  EXPECT_TRUE(shows("AS64496"));
  EXPECT_TRUE(shows("chip:Not running"));
  EXPECT_FALSE(card->view().failed);
}

TEST_F(outbound_card, hide_ip_hides_the_address_only) {
  IpQuality q;
  q.ip = "198.51.100.7";
  q.type = IpType::residential;
  q.isTor = true;
  q.organization = "Relay Org";
  stored = q;
  cells->notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.hideIp = true;
    return p;
  });
  open();
  EXPECT_TRUE(shows("*****"));
  EXPECT_FALSE(shows("198.51.100.7"));
  EXPECT_TRUE(shows("US"));
  EXPECT_TRUE(shows("chip:Residential"));
  EXPECT_TRUE(shows("chip:Quality Risky"));
  EXPECT_TRUE(shows("Relay Org"));
}

// The lookup under way is a load a picture of the card waits for; its
// failure ends it as an answer does.
TEST_F(outbound_card, a_failed_lookup_shows_the_unknown_type_and_the_retry_invalidates_it) {
  ui::ScopedVirtualClock frames;
  const int before = views::pendingLoadCount();
  open();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(card->view().busy);  // the quality lookup runs
  EXPECT_EQ(views::pendingLoadCount(), before + 1);
  replies[0].completeError(std::make_exception_ptr(std::runtime_error("offline")));
  clock.runUntilIdle();
  EXPECT_TRUE(shows("chip:Unknown type"));
  EXPECT_FALSE(card->view().busy);
  EXPECT_EQ(views::pendingLoadCount(), before);
  card->refresh(std::string("198.51.100.7"));
  clock.runUntilIdle();
  EXPECT_EQ(replies.size(), 2u);  // the failed verdict is asked again
  card.reset();  // before its frame clock goes
  EXPECT_EQ(views::pendingLoadCount(), before);
}

// The address's quality, watched for the address shown, lands on the card
// while it stands and on nothing once it has gone.
TEST_F(outbound_card, a_quality_that_lands_after_the_card_went_reaches_nothing) {
  for (const bool goes : {false, true}) {
    // An address of its own each time: a verdict once answered is kept.
    const std::string ip = goes ? "198.51.100.8" : "198.51.100.7";
    state::RoutedProbeState<std::string, IpInfo> probe;
    probe.entries[""] = {state::ProbePhase::fresh, IpInfo{ip, "us"}, std::nullopt};
    cells->notifier(state::outboundIpProbeProvider).setValue(probe);
    replies.clear();
    open();
    ASSERT_EQ(replies.size(), 1u) << goes;
    if (goes) card.reset();
    IpQuality q;
    q.ip = ip;
    q.type = IpType::hosting;
    q.asn = 64496;
    replies[0].complete(q);
    clock.runUntilIdle();
    if (!goes) {
      EXPECT_TRUE(shows("chip:Data center"));
      EXPECT_TRUE(shows("AS64496"));
      card.reset();
      clock.runUntilIdle();
    }
  }
}

TEST(outbound_builtins, names) {
  EXPECT_TRUE(isBuiltinOutbound("DIRECT"));
  EXPECT_TRUE(isBuiltinOutbound("REJECT-DROP"));
  EXPECT_TRUE(isBuiltinOutbound("PASS"));
  EXPECT_FALSE(isBuiltinOutbound("direct"));
  EXPECT_FALSE(isBuiltinOutbound("Proxy"));
}

}  // namespace
}  // namespace quorvex::pages

namespace quorvex::pages {
namespace {

// The bar's row of a width: the title moves onto a line of its own above
// the buttons when it cannot be shown whole in its quarter or in what the
// labels leave at their smallest, and labels wrap only when every word fits.
TEST(ModeBarForm, TheTitleStacksAndLabelsNeverBreakInsideAWord) {
  const std::array<double, 3> labels{60, 85, 60}, small{52, 74, 52};
  struct Case {
    double width, titleNatural, titleTwoLines, widestWord;
    bool stacked, glyphs, smallType, wrap;
  };
  const Case cases[] = {
      {600, 100, 60, 74, false, true, false, false},  // room for all
      {450, 160, 120, 74, true, true, false, false},  // title cannot fit its quarter: above, glyphs kept
      {500, 180, 130, 74, false, false, true, false}, // past its quarter: the labels shed glyphs and type first
      {300, 160, 110, 74, true, false, true, false},  // narrower: above, small type, one line
      {200, 160, 110, 74, true, false, true, false},  // a word wider than a segment: cut, not broken
      {200, 160, 110, 25, true, false, true, true},   // short words: wrap between them
      {409, 180, 106, 74, true, true, false, false},  // Russian at 1152: the buttons get the whole row back
  };
  for (const Case& c : cases) {
    const ModeBarForm f = modeBarFormOf(c.width, c.titleNatural, c.titleTwoLines, labels, small, c.widestWord);
    EXPECT_EQ(f.stacked, c.stacked) << c.width;
    EXPECT_EQ(f.stacked ? f.titleWidth == 0 : f.titleWidth > 0, true) << c.width;
    EXPECT_EQ(f.glyphs, c.glyphs) << c.width;
    EXPECT_EQ(f.smallType, c.smallType) << c.width;
    EXPECT_EQ(f.wrapLabels, c.wrap) << c.width;
  }
  auto width = [](const QString& s) { return 10.0 * s.size(); };
  EXPECT_EQ(twoLineWidthOf(QStringLiteral("Outbound mode"), width), 80);
  EXPECT_EQ(twoLineWidthOf(QStringLiteral("Режим исходящего трафика"), width), 160);
  EXPECT_EQ(twoLineWidthOf(QStringLiteral("TUN"), width), 30);
}

}  // namespace
}  // namespace quorvex::pages
