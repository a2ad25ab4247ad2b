// What the dashboard decides without a widget: the stored card list across
// platforms, the editor's working list, the desktop grid's measures, the
// service status mapping and summary, the icon stack, the wavy bar and the
// configuration counts.
#include "app/features/dashboard/dashboard_layout.h"
#include "app/features/dashboard/profile_figures.h"
#include "app/features/dashboard/service_status_logic.h"
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace quorvex {
namespace {

using W = DashboardWidget;
using namespace dashboard;

// ---- card lists ------------------------------------------------------------------------

// A, X, B, C of the example: X stands for a kind this platform cannot show.
bool notVpn(DashboardWidget k) { return k != W::vpnButton; }

// The stored list is walked for the kinds the filter rejects. Such a kind goes back right behind
// the nearest kind before it in the stored order that is still shown, or to the front when there
// is none. In the first row X follows A in the stored list and A now stands second, so X lands
// third.
TEST(Features, KeepingOtherPlatformsPutsHiddenKindsBackAfterTheirNeighbour) {
  const W A = W::networkSpeed, X = W::vpnButton, B = W::profiles, C = W::memoryInfo;
  struct Case {
    Widgets stored, shown, expected;
  };
  const Case cases[] = {
      {{A, X, B, C}, {C, A, B}, {C, A, X, B}},
      {{X, A, B}, {B, A}, {X, B, A}},          // moved B before A
      {{A, X, B}, {B}, {X, B}},                 // A removed
      {{A, B}, {A, B, C}, {A, B, C}},          // added, nothing hidden
      {{A, X, B}, {}, {X}},                    // all removed
      {{X}, {A}, {X, A}},
  };
  // The filter is passed in by the test, so these rows give the same result on every platform the
  // test is built for.
  for (const Case& c : cases) EXPECT_EQ(keepingOtherPlatforms(c.stored, c.shown, &notVpn), c.expected);
}

TEST(Features, SupportedAndAddableKindsKeepTheirOrders) {
  // The VPN card is not shown here; the stored order stands.
  EXPECT_EQ(supportedWidgets({W::profiles, W::vpnButton, W::currentOutbound}),
            (Widgets{W::profiles, W::currentOutbound}));
  // The kinds on offer are those neither in the given list nor hidden on this platform, in the
  // enum's own order whatever order the list has. The list must leave something over, since
  // front() on an empty vector is undefined.
  const Widgets addable = addableWidgets({W::memoryInfo, W::currentOutbound, W::profiles});
  EXPECT_EQ(addable.front(), W::networkSpeed);
  EXPECT_EQ(std::find(addable.begin(), addable.end(), W::vpnButton), addable.end());
  EXPECT_TRUE(std::is_sorted(addable.begin(), addable.end()));
  // With every supported kind already placed nothing is left to add, so the result is empty and
  // does not fall back to hidden kinds.
  EXPECT_TRUE(addableWidgets(supportedWidgets(enumValues<DashboardWidget>())).empty());
}

// One object goes through all the steps, so each expectation depends on the calls above it.
// remove() only marks a card as leaving: shown() drops it at once while cards() holds it until
// settle(). The same settle() also ends an arrival, and which of the two happens depends on the
// card's state at that moment.
TEST(Features, EditorAddRemoveReaddAndMove) {
  EditorCards e({W::currentOutbound, W::networkSpeed, W::profiles});
  // The status card never leaves.
  EXPECT_FALSE(e.remove(W::currentOutbound));
  EXPECT_TRUE(e.remove(W::networkSpeed));
  EXPECT_EQ(e.shown(), (Widgets{W::currentOutbound, W::profiles}));
  EXPECT_EQ(e.cards().size(), 3u);  // still animating out
  // The addable kinds are worked out from shown(), not cards(), so a card that is still animating
  // out can already be picked again.
  EXPECT_EQ(addableWidgets(e.shown()).front(), W::networkSpeed);
  // Added back before the leave ends: at its old place.
  EXPECT_TRUE(e.add(W::networkSpeed));
  EXPECT_EQ(e.shown(), (Widgets{W::currentOutbound, W::networkSpeed, W::profiles}));
  // The second add cancelled the leave, so a late settle() for the same kind must not take the
  // card out; the count stays at three.
  e.settle(W::networkSpeed);
  EXPECT_EQ(e.cards().size(), 3u);
  // A fresh add arrives at the end.
  EXPECT_TRUE(e.add(W::memoryInfo));
  EXPECT_TRUE(e.isArriving(W::memoryInfo));
  EXPECT_EQ(e.shown().back(), W::memoryInfo);
  e.settle(W::memoryInfo);
  EXPECT_FALSE(e.isArriving(W::memoryInfo));
  // Both arguments are positions: the fourth card, memoryInfo, moves to the front and the other
  // three shift down by one.
  EXPECT_TRUE(e.reorder(3, 0));
  EXPECT_EQ(e.shown(), (Widgets{W::memoryInfo, W::currentOutbound, W::networkSpeed, W::profiles}));
  // Position 9 lies outside the four cards, so the move is refused with false.
  EXPECT_FALSE(e.reorder(0, 9));
  // A leave that settles takes the card out.
  e.remove(W::profiles);
  e.settle(W::profiles);
  EXPECT_EQ(e.cards(), e.shown());
  // Own save coming back changes nothing; a change elsewhere resets.
  EXPECT_FALSE(e.incoming(e.shown()));
  // This leaves a removal unsettled on purpose, so that the reset below has a pending state to
  // clear as well as a list to replace.
  e.remove(W::memoryInfo);
  EXPECT_TRUE(e.incoming({W::currentOutbound}));
  // A mark that outlived the reset would make a later settle() or add() act on a card that is no
  // longer in the list.
  EXPECT_FALSE(e.isLeaving(W::memoryInfo));
  EXPECT_EQ(e.cards(), (Widgets{W::currentOutbound}));
}

TEST(Features, SwayStaysWithinItsAmplitude) {
  for (int phase = 0; phase < 11; ++phase) {
    // The step of 0.05 adds up rounding errors, so whether the loop reaches exactly 1 is not
    // certain; the end of the period is compared on its own below. The small tolerances on the
    // limits leave room for rounding at the peaks.
    for (double v = 0; v <= 1; v += 0.05) {
      const SwayOffset s = swayOffset(v, phase);
      EXPECT_LE(std::abs(s.dy), 1.25 + 1e-9);
      EXPECT_LE(std::abs(s.angle), 0.012217304763960306 + 1e-12);
    }
  }
  // One period later the sway is where it began.
  EXPECT_NEAR(swayOffset(0, 4).dy, swayOffset(1, 4).dy, 1e-9);
}

// ---- grid -------------------------------------------------------------------------------

TEST(Features, GridColumnsAndCells) {
  // The width is the real one, and cell and extra are expected in the same real units; only the
  // choice of columns works on the width divided by the text scale.
  struct Case {
    double width, scale;
    int columns;
    double cell, extra;
  };
  // Scaled widths: 639 is phone form (not here); 640 two columns; from 860 four.
  const Case cases[] = {
      {640, 1, 2, (640 - 40 - 12) / 2.0, 0},
      {859, 1, 2, (859 - 40 - 12) / 2.0, 0},
      {860, 1, 4, (860 - 40 - 36) / 4.0, 0},
      {1200, 1.5, 2, (1200 - 40 - 12) / 2.0, 0},  // text scale 1.5: 800 scaled
      {3000, 1, 4, 440, (3000 - 40 - 36 - 4 * 440) / 2.0},
  };
  // A fixed 40 and the gaps of 12 come off the width before it is shared out. At 3000 with four
  // columns a cell would be (3000 - 40 - 36) / 4 = 731, so it is cut to 440 and the unused 1164 is
  // split into 582 on either side.
  for (const Case& c : cases) {
    const int columns = desktopColumnsFor(c.width / c.scale);
    EXPECT_EQ(columns, c.columns) << c.width;
    // The cell limit grows with the text scale. At 1200 and scale 1.5 it is 660, so the computed
    // 574 stands uncut.
    const GridCells g = desktopGridCells(c.width, columns, 12, c.scale);
    EXPECT_NEAR(g.cell, std::min(c.cell, 440 * c.scale), 1e-9) << c.width;
    EXPECT_LE(g.cell, 440 * c.scale);
    EXPECT_NEAR(g.extra, std::max(0.0, c.extra), 1e-9) << c.width;
  }
  // A span includes the gaps between its cells: 2 * 100 + 12.
  EXPECT_NEAR(spanWidth({100, 0}, 2, 12), 212, 1e-9);
  EXPECT_EQ(serviceColumnsForCell(289, 1), 1);
  EXPECT_EQ(serviceColumnsForCell(290, 1), 2);
  // The limit of 290 applies to the unscaled width: 300 / 1.2 is 250, so one column remains
  // although 300 alone would have been enough for two.
  EXPECT_EQ(serviceColumnsForCell(300, 1.2), 1);
}

// What counts is the height left after the fixed rows, and both limits are inclusive. At 760
// exactly 260 is left, enough for the table; at 620 exactly 120 is left, enough for the summary to
// stretch. One less in either case falls to the next form.
TEST(Features, FourthRowByHeight) {
  const double fixed = 500, table = 260, summary = 120;
  EXPECT_EQ(fourthRowFor(760, fixed, table, summary), FourthRow::table);
  EXPECT_EQ(fourthRowFor(759, fixed, table, summary), FourthRow::stretchedSummary);
  EXPECT_EQ(fourthRowFor(620, fixed, table, summary), FourthRow::stretchedSummary);
  EXPECT_EQ(fourthRowFor(619, fixed, table, summary), FourthRow::fixedSummary);
  const GridRowHeights h = desktopRowHeights(true, 1.5);
  EXPECT_DOUBLE_EQ(h.status, 264);
  EXPECT_DOUBLE_EQ(desktopRowHeights(false, 1).smallCard, 176);
}

// The flag in the last place moves the limit for two columns from 352 to 350. Larger text counts
// against the width: 352 / 1.5 is about 235, so one column remains.
TEST(Features, GroupTileColumnsAndColumnInset) {
  EXPECT_EQ(groupTileColumns(352, 1, false), 2);
  EXPECT_EQ(groupTileColumns(351.9, 1, false), 1);
  EXPECT_EQ(groupTileColumns(350, 1, true), 2);
  EXPECT_EQ(groupTileColumns(349, 1, true), 1);
  EXPECT_EQ(groupTileColumns(352, 1.5, false), 1);
  EXPECT_DOUBLE_EQ(columnInset(400), 16);
  // A wide window is filled by the inset and not by the column: 1000 - 2 * 220 leaves 560. At 400
  // the inset stays at its smallest, 16.
  EXPECT_DOUBLE_EQ(columnInset(1000), 220);
}

// Icons of 40 overlap by 8, so each starts 32 after the one before. Up to four are drawn, and the
// remainder is gathered in one badge that takes a place of its own: for ten groups it starts at
// 128 and the stack ends at 168.
TEST(Features, IconStackForOneFourAndTenGroups) {
  const IconStackLayout one = iconStackLayout(1, 40);
  EXPECT_EQ(one.shown, 1);
  EXPECT_EQ(one.rest, 0);
  EXPECT_DOUBLE_EQ(one.width, 40);
  const IconStackLayout four = iconStackLayout(4, 40);
  EXPECT_EQ(four.rest, 0);
  EXPECT_EQ(four.offsets, (std::vector<double>{0, 32, 64, 96}));
  EXPECT_DOUBLE_EQ(four.width, 4 * 40 - 3 * 8);
  const IconStackLayout ten = iconStackLayout(10, 40);
  EXPECT_EQ(ten.shown, 4);
  EXPECT_EQ(ten.rest, 6);
  EXPECT_EQ(ten.offsets.size(), 5u);  // the "+6" badge last
  EXPECT_DOUBLE_EQ(ten.offsets.back(), 4 * 32);
  EXPECT_DOUBLE_EQ(ten.width, 5 * 40 - 4 * 8);
  // The general width n * 40 - (n - 1) * 8 would give 8 for no icons, so the empty stack has to be
  // a case of its own.
  EXPECT_DOUBLE_EQ(iconStackLayout(0, 40).width, 0);
}

// ---- services ---------------------------------------------------------------------------

ServiceCheck checkOf(ServiceProbeStatus s, std::optional<Int> delay = std::nullopt) {
  ServiceCheck c;
  c.status = s;
  c.delay = delay;
  return c;
}

// Text, text tone and dot are mapped separately from the same view, so they may differ: a measured
// delay is written in a neutral tone while its dot shows success. The summary is then checked on
// lists of the same views.
TEST(Features, StatusMappingAndSummaryChip) {
  // The expected texts below are the English ones, so the current localizations must resolve to
  // English when the test runs.
  const AppLocalizations t = currentAppLocalizations();
  using S = ServiceProbeStatus;
  const ServiceView fast{ServiceTarget::google, ServicePhase::fresh, checkOf(S::available, 85)};
  const ServiceView blocked{ServiceTarget::github, ServicePhase::fresh, checkOf(S::blocked)};
  // Available but without a delay: there is no number to show, so the label takes its place.
  const ServiceView plain{ServiceTarget::claude, ServicePhase::fresh, checkOf(S::available)};
  const ServiceView pending{ServiceTarget::youtube, ServicePhase::empty, std::nullopt};
  const ServiceView failed{ServiceTarget::gemini, ServicePhase::failed, std::nullopt};
  const ServiceView probing{ServiceTarget::netflix, ServicePhase::probing, std::nullopt};

  EXPECT_EQ(statusOf(t, fast).text, "85 ms");
  EXPECT_EQ(statusOf(t, fast).tone, StatusTone::neutral);
  EXPECT_EQ(dotOf(fast), StatusTone::success);
  EXPECT_EQ(statusOf(t, blocked).text, "Blocked");
  EXPECT_EQ(dotOf(blocked), StatusTone::warning);
  EXPECT_EQ(statusOf(t, plain).text, "Available");
  EXPECT_EQ(statusOf(t, pending).text, "Not checked");
  // A service that was never checked has no dot at all, which differs from a neutral one.
  EXPECT_EQ(dotOf(pending), std::nullopt);
  EXPECT_EQ(statusOf(t, failed).text, "Check failed");
  EXPECT_EQ(dotOf(failed), StatusTone::error);
  EXPECT_EQ(statusOf(t, probing).text, "Loading…");
  EXPECT_EQ(serviceStatusTone(S::timeout), StatusTone::error);
  EXPECT_EQ(serviceStatusLabel(t, S::unsupportedRegion), "Region not supported");

  struct Case {
    std::vector<ServiceView> views;
    std::optional<QString> chip;
    bool warn;
  };
  // A failed check counts as an issue even without a result, so failed and blocked make two. With
  // no issue, "All available" needs an answer from each service: a single one that is unchecked or
  // still probing leaves the chip out.
  const Case cases[] = {
      {{fast, blocked}, "1 issue", true},
      {{fast, plain}, "All available", false},
      {{fast, plain, pending}, std::nullopt, false},
      {{failed, blocked, fast}, "2 issues", true},
      {{probing, fast}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::optional<SummaryChip> chip = serviceSummary(t, c.views);
    // This has to be an ASSERT: with a plain EXPECT a mismatch would go on to dereference an empty
    // expected text.
    ASSERT_EQ(chip.has_value(), c.chip.has_value());
    if (chip) {
      EXPECT_EQ(chip->text, *c.chip);
      EXPECT_EQ(chip->warn, c.warn);
    }
  }
  // The start hold shows a failure as loading, and it is not an issue.
  const ServiceView held{ServiceTarget::gemini, shownPhase(ServicePhase::failed, true), std::nullopt};
  EXPECT_EQ(statusOf(t, held).text, "Loading…");
  // The held view is treated like the probing one in the table: it adds no issue, yet it also
  // prevents "All available".
  EXPECT_FALSE(serviceSummary(t, {held, fast}).has_value());
}

TEST(Features, ManagerTogglesAndReorders) {
  // The last argument is the new enabled state. Disabling appends the id to the stored list;
  // enabling takes it out, and the second call also shows a repeated id being reduced to its first
  // place.
  EXPECT_EQ(toggledDisabled({"github", "google"}, ServiceTarget::youtube, false),
            (std::vector<std::string>{"github", "google", "youtube"}));
  EXPECT_EQ(toggledDisabled({"github", "youtube", "google", "github"}, ServiceTarget::youtube, true),
            (std::vector<std::string>{"github", "google"}));
  // An empty saved order yields the full list in its default order, which serves as the reference
  // for the move below.
  const std::vector<ServiceTarget> all = orderServiceTargets({});
  const std::vector<std::string> ids = reorderedServiceIds(all, 3, 0);
  ASSERT_EQ(ids.size(), 13u);
  EXPECT_EQ(ids[0], serviceTargetId(all[3]));
  EXPECT_EQ(ids[1], serviceTargetId(all[0]));
  // The ids are what gets stored, so reading them back must restore the moved order.
  EXPECT_EQ(orderServiceTargets(ids)[0], all[3]);
}

// ---- profile figures ---------------------------------------------------------------------

TEST(Features, UsageAndExpiryNeverOverflow) {
  // The LL suffix keeps the product in 64 bits; ten times this value does not fit in 32.
  constexpr Int kGB = 1024LL * 1024 * 1024;
  SubscriptionInfo info;
  info.upload = kGB;
  info.download = 3 * kGB;
  info.total = 10 * kGB;
  const std::optional<Usage> u = usageOf(info);
  ASSERT_TRUE(u);
  EXPECT_EQ(percentOf(u->fraction), "40%");
  EXPECT_EQ(u->used, 4 * kGB);

  // Adding the two largest values would overflow a signed integer, which is undefined, so the sum
  // has to stop at the maximum. The total is still 10 GB here, and the fraction is capped at 1
  // although far more than the total is used.
  info.upload = info.download = std::numeric_limits<Int>::max();
  EXPECT_EQ(usageOf(info)->used, std::numeric_limits<Int>::max());
  EXPECT_DOUBLE_EQ(usageOf(info)->fraction, 1);
  // Without a total there is nothing to divide by, so no usage is reported.
  info.total = 0;
  EXPECT_FALSE(usageOf(info));

  struct Case {
    Int expire;
    bool present;
  };
  // Zero and negative values mean no expiry. The upper limit is checked at the last accepted value
  // and the one right after it.
  for (const Case c : {Case{0, false}, Case{-5, false}, Case{1, true}, Case{253402300799LL, true},
                       Case{253402300800LL, false}, Case{std::numeric_limits<Int>::max(), false}}) {
    info.expire = c.expire;
    EXPECT_EQ(expiryMsOf(info).has_value(), c.present) << c.expire;
  }
  const Int now = 1'700'000'000'000;
  EXPECT_EQ(daysLeft(now + 7 * 86'400'000LL, now), 7);
  EXPECT_TRUE(daysLeftWarn(7));
  // Eight days and a few milliseconds lie beyond the warning range, whose last day is 7.
  EXPECT_FALSE(daysLeftWarn(daysLeft(now + 8 * 86'400'000LL + 5, now)));
  // An expiry in the past gives 0 days, not a negative count.
  EXPECT_EQ(daysLeft(now - 86'400'000LL, now), 0);
  // Percentages round to the nearest whole with halves going up: 0.5 becomes 1 and 99.4 becomes
  // 99.
  EXPECT_EQ(percentOf(0.005), "1%");
  EXPECT_EQ(percentOf(0.994), "99%");
}

// The bar runs from 2 to 198 in a width of 200, so progress maps to 2 + 196 * value, and the wave
// swings around the middle of the height at y = 6. Wave, remaining track and stop dot come and go
// independently, which the three fill levels show.
TEST(Features, WavyBarAtNoneNearlyFullAndFull) {
  const WavyGeometry none = wavyGeometry(0, 200, 12);
  EXPECT_TRUE(none.wave.empty());
  ASSERT_TRUE(none.track);
  EXPECT_DOUBLE_EQ(none.track->first, 2);
  EXPECT_DOUBLE_EQ(none.track->second, 188);
  ASSERT_TRUE(none.stopDot);
  EXPECT_EQ(*none.stopDot, QPointF(196, 6));

  const WavyGeometry most = wavyGeometry(0.95, 200, 12);
  const double c = 196 * 0.95 + 2;
  ASSERT_FALSE(most.wave.empty());
  EXPECT_LE(most.wave.back().x(), c);
  // The wave is made of sampled points, so the last one may stop short of the exact end at 188.2,
  // but by less than a pixel.
  EXPECT_GT(most.wave.back().x(), c - 1);
  for (const QPointF& p : most.wave) EXPECT_LE(std::abs(p.y() - 6), 3 + 1e-9);
  // The track's start falls in the last 12 pixels: no line.
  EXPECT_FALSE(most.track);
  EXPECT_TRUE(most.stopDot);

  const WavyGeometry full = wavyGeometry(1, 200, 12);
  EXPECT_DOUBLE_EQ(full.wave.back().x(), 198);
  EXPECT_FALSE(full.track);
  EXPECT_FALSE(full.stopDot);
  // NaN compares false with every number and can slip through an ordinary range check, so it has
  // to end up as an empty wave.
  EXPECT_TRUE(wavyGeometry(std::nan(""), 200, 12).wave.empty());
}

TEST(Features, ConfigCountsFromParserEvents) {
  struct Case {
    const char* yaml;
    Int groups, proxies, rules;
  };
  // Only direct items of lists at the top level count. In the first row the nested list of three
  // and the group's four names add nothing, while the rule written as a list counts once. The last
  // row has a list as a key: it and its value must be skipped as a whole, or the proxies after it
  // would be misread.
  const Case cases[] = {
      {"proxies:\n  - {name: a, type: ss}\n  - name: b\n    type: vmess\n    nested: [1, 2, 3]\n"
       "proxy-groups:\n  - name: g\n    proxies: [a, b, c, d]\nrules:\n  - MATCH,g\n  - DOMAIN,x,g\n  - [x]\n",
       1, 2, 3},
      {"rules: none\nproxies: {a: 1}\n", 0, 0, 0},              // not lists
      {"- proxies: [1, 2]\n", 0, 0, 0},                         // not a map
      {"just text", 0, 0, 0},
      {"", 0, 0, 0},
      {"dns:\n  proxies: [1, 2]\nrules: [&a x, *a, ~]\n", 0, 0, 3},  // nested key ignored; alias and null count
      {"? [complex]\n: [1]\nproxies: [1]\n", 0, 1, 0},
  };
  for (const Case& c : cases) {
    const ConfigCounts counts = countConfigText(c.yaml);
    EXPECT_EQ(counts.groups, c.groups) << c.yaml;
    EXPECT_EQ(counts.proxies, c.proxies) << c.yaml;
    EXPECT_EQ(counts.rules, c.rules) << c.yaml;
  }
  // A list that is never closed throws and does not return the items counted up to there.
  EXPECT_ANY_THROW(countConfigText("proxies: [1, 2\n"));
}

TEST(Features, ConfigFileAtAndAboveTheLimit) {
  // The process id in the name keeps test runs in parallel from writing into the same directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qv_counts_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The head ends inside a YAML comment, so the padding that follows is part of that comment and
  // the file holds exactly one rule at either size.
  const std::string head = "rules:\n  - MATCH,DIRECT\n# ";
  const auto write = [&](const std::string& name, std::int64_t size) {
    const std::string path = (dir / name).string();
    std::ofstream f(path, std::ios::binary);
    // The head, the padding and the final newline add up to exactly the requested size. The size
    // must be larger than the head, since the subtraction is unsigned and would wrap; binary mode
    // keeps the newline at one byte.
    f << head << std::string(static_cast<std::size_t>(size) - head.size() - 1, 'x') << '\n';
    return path;
  };
  const std::optional<ConfigCounts> at = countConfigFile(write("at.yaml", kMaxCountedConfigBytes));
  ASSERT_TRUE(at);
  EXPECT_EQ(at->rules, 1);
  // One byte above the limit gives an empty result, whereas a missing file throws, so a caller can
  // tell the two apart.
  EXPECT_FALSE(countConfigFile(write("over.yaml", kMaxCountedConfigBytes + 1)));
  EXPECT_ANY_THROW(countConfigFile((dir / "missing.yaml").string()));
  std::filesystem::remove_all(dir);
}

// Recorded counts win even when the cache matches. Cached counts are used only when their key
// equals the current one, and an absent key matches nothing, so counts of another configuration
// are not shown.
TEST(Features, CachedCountsPreferTheRecordedOnes) {
  const ConfigCounts recorded{1, 2, 3}, read{4, 5, 6};
  const CountsCache cache{read, "abc"};
  EXPECT_EQ(cachedCounts(recorded, "abc", cache), recorded);
  EXPECT_EQ(cachedCounts(std::nullopt, "abc", cache), read);
  EXPECT_EQ(cachedCounts(std::nullopt, "other", cache), std::nullopt);
  EXPECT_EQ(cachedCounts(std::nullopt, std::nullopt, cache), std::nullopt);
}

}  // namespace
}  // namespace quorvex
