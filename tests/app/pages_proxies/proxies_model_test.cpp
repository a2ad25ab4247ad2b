// The proxies page's geometry and card rules, over one table of sizes.
#include "app/features/proxies/proxies_geometry.h"
#include "app/views/icon_cache.h"

#include <gtest/gtest.h>

namespace quorvex::proxies {
namespace {

// Checks the sizing, scrolling and selection rules of the proxies page as plain function calls,
// with no widget or window. Most cases feed sizes in and compare the result with arithmetic
// written out in the expectation, so a changed constant shows up as a changed sum. The line
// heights here are fixed numbers, which keeps the card heights independent of fonts. The last two
// tests cover stores with a limit, one counted in entries and one in bytes, where reading an entry
// also protects it from eviction.
const CardLineHeights kLines{20, 18, 13};

// Names follow the index, p0 to p(n-1), so a test can read a member's position off its name.
std::vector<Proxy> members(int n) {
  std::vector<Proxy> out;
  for (int i = 0; i < n; ++i) out.push_back(Proxy{"p" + std::to_string(i), "Socks5", std::nullopt, std::nullopt});
  return out;
}

TEST(model, ColumnRulesOverWidths) {
  struct Case {
    double width;
    ProxiesLayout layout;
    int tab;
  };
  // The widths sit on both sides of a step: 532 px gives two standard columns and 533 gives three,
  // 1282 gives five and 1283 six. At 533 px tight has one column more than standard. A width of 0
  // still yields two, so callers get a usable count before layout.
  for (const Case& c : {Case{532, ProxiesLayout::standard, 2}, Case{533, ProxiesLayout::standard, 3},
                        Case{533, ProxiesLayout::tight, 4}, Case{400, ProxiesLayout::loose, 1},
                        Case{0, ProxiesLayout::standard, 2}, Case{1282, ProxiesLayout::standard, 5}, Case{1283, ProxiesLayout::standard, 6}}) {
    EXPECT_EQ(tabColumnsFor(c.width, c.layout), c.tab) << c.width;
  }
  // 800 px, desktop spacing 16: two sections of 356 px.
  const ListColumns two = listColumnsFor(800, false, 16, ProxiesLayout::standard);
  EXPECT_EQ(two.sections, 2);
  EXPECT_DOUBLE_EQ(two.sectionWidth, 356);
  EXPECT_EQ(two.proxies, 2);
  EXPECT_EQ(listColumnsFor(800, false, 16, ProxiesLayout::loose).proxies, 1);
  EXPECT_EQ(listColumnsFor(800, false, 16, ProxiesLayout::tight).proxies, 3);
  // The flag forces a single section at a width that otherwise holds two.
  EXPECT_EQ(listColumnsFor(800, true, 16, ProxiesLayout::standard).sections, 1);
  // Sections stop at three however wide the list is, and do not drop below one on a narrow list.
  EXPECT_EQ(listColumnsFor(5000, false, 16, ProxiesLayout::standard).sections, 3);
  EXPECT_EQ(listColumnsFor(100, false, 8, ProxiesLayout::standard).sections, 1);
  // Too narrow for its own margins, the section gets width 0 and not a negative one.
  EXPECT_DOUBLE_EQ(listColumnsFor(10, false, 8, ProxiesLayout::standard).sectionWidth, 0);
}

TEST(model, CardHeightsFromLineHeights) {
  // 86 with these line heights. Compact drops one 20 px line for 66, loose adds the 13 px line and
  // a 6 px gap for 105, and a row adds 8 px of spacing for 94.
  const double standard = 2 * 20 + 16 + 18 + 8 + 4;
  EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::standard, kLines), standard);
  EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::compact, kLines), standard - 20);
  EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::loose, kLines), standard + 13 + 6);
  EXPECT_DOUBLE_EQ(getRowExtent(ProxyCardType::standard, kLines), standard + 8);
  EXPECT_DOUBLE_EQ(listHeaderHeight(21, 16), 21 + 20 + 2 + 16 + 2);
}

TEST(model, SelectedRowOffset) {
  const auto ms = members(10);
  // p7 has index 7, which over 3 columns is row 2, so 2 * 100 = 200. A missing name or zero
  // columns gives no offset, which differs from offset 0 for the first row.
  EXPECT_EQ(selectedRowOffset(3, ms, "p7", 100), 200);
  EXPECT_EQ(selectedRowOffset(3, ms, "p0", 100), 0);
  EXPECT_EQ(selectedRowOffset(1, ms, "p9", 50), 450);
  EXPECT_FALSE(selectedRowOffset(3, ms, "nobody", 100));
  EXPECT_FALSE(selectedRowOffset(0, ms, "p1", 100));
  EXPECT_DOUBLE_EQ(clampScrollTarget(500, 0, 120), 120);
  EXPECT_DOUBLE_EQ(clampScrollTarget(-3, 0, 0), 0);
}

TEST(model, KeepHeaderInViewTargets) {
  // header 60 high, viewport 400, list at 1000.
  struct Case {
    double start;
    std::optional<double> target;
  };
  // The view spans 1000 to 1400. A header at 1370 ends at 1430, so the list moves to 1054, which
  // leaves 24 px under the header. One that starts above 1000 becomes the target itself, without a
  // margin.
  for (const Case& c : {Case{1100, std::nullopt},         // inside
                        Case{900, 900.0},                 // above
                        Case{1500, 1500 + 60 - 400 + 24.0},  // below
                        Case{1370, 1370 + 60 - 400 + 24.0},  // cut at the bottom
                        Case{970, 970.0}}) {              // cut at the top
    EXPECT_EQ(keepHeaderInViewTarget(c.start, 60, 400, 0, 1000), c.target) << c.start;
  }
  // The content's top padding shortens the view.
  EXPECT_EQ(keepHeaderInViewTarget(1300, 60, 400, 100, 1000), 1300 + 60 - 300 + 24.0);
}

TEST(model, GroupOffsetsRoundRobin) {
  ListColumns cols;
  cols.sections = 2;
  cols.proxies = 2;
  cols.spacing = 16;
  // Groups are dealt out in turn: a and c to the first section, b and d to the second. Five
  // proxies in two columns make three rows, so c starts at 60 + 16 + 300 + 2 = 378.
  const std::vector<GroupExtent> groups = {{"a", 5, true}, {"b", 0, true}, {"c", 3, false}, {"d", 1, true}};
  const GroupOffsets off = groupOffsetsFor(groups, cols, 100, 60, true);
  EXPECT_DOUBLE_EQ(off.offsetOf("a"), 0);
  EXPECT_DOUBLE_EQ(off.offsetOf("b"), 0);
  EXPECT_DOUBLE_EQ(off.offsetOf("c"), 60 + 16 + 3 * 100 + 2);
  EXPECT_DOUBLE_EQ(off.offsetOf("d"), 60 + 16);  // an empty open group adds no body
  EXPECT_DOUBLE_EQ(off.offsetOf("none"), 0);
  // A list without a scroll range: every offset 0.
  const GroupOffsets flat = groupOffsetsFor(groups, cols, 100, 60, false);
  for (double o : flat.offsets()) EXPECT_DOUBLE_EQ(o, 0);
}

TEST(model, TabStripExtentsRevealAndFade) {
  // Each width is the text rounded up plus 16 px on both sides, but at least 64. Starts add 8 px
  // between tabs: 64 + 8 = 72, then 72 + 132 + 8 = 212. No gap follows the last tab, so the total
  // is 212 + 64.
  const TabExtents e = tabExtentsOf({20.2, 100, 0}, 16, 64);
  ASSERT_EQ(e.widths.size(), 3u);
  EXPECT_DOUBLE_EQ(e.widths[0], 64);  // ceil(20.2) + 32 < 64
  EXPECT_DOUBLE_EQ(e.widths[1], 132);
  EXPECT_DOUBLE_EQ(e.starts[1], 72);
  EXPECT_DOUBLE_EQ(e.starts[2], 212);
  EXPECT_DOUBLE_EQ(e.total, 276);
  // Centres the tab: its middle is 16 + 72 + 66 = 154, less half of the 100 px viewport, giving
  // 104. Tab 0 would come to 16 + 32 - 50 = -2.
  EXPECT_EQ(revealTabTarget(e, 1, 100, 1000), 72 + 16 + 66 - 50.0);
  EXPECT_EQ(revealTabTarget(e, 0, 100, 1000), 0.0);  // clamped
  EXPECT_FALSE(revealTabTarget(e, 3, 100, 1000));
  EXPECT_DOUBLE_EQ(tabEndFade(100, 100), 0);
  // The fade grows over the last 24 px of scroll range: 12 px left gives one half, and more than
  // 24 stays at 1.
  EXPECT_DOUBLE_EQ(tabEndFade(100, 88), 0.5);
  EXPECT_DOUBLE_EQ(tabEndFade(100, 0), 1);
}

TEST(model, SelectionBadgesAndDelayTexts) {
  EXPECT_EQ(selectionFor(GroupType::Selector, "a", "a"), (SelectionChange{false, "a"}));
  // Choosing the pinned member again clears the pin with an empty name, while a Selector keeps its
  // choice.
  EXPECT_EQ(selectionFor(GroupType::URLTest, "a", "a"), (SelectionChange{false, ""}));  // unpins
  EXPECT_EQ(selectionFor(GroupType::Fallback, "b", "a"), (SelectionChange{false, "b"}));
  EXPECT_TRUE(selectionFor(GroupType::LoadBalance, "a", std::nullopt).refused);
  EXPECT_TRUE(selectionFor(GroupType::Relay, "a", std::nullopt).refused);

  // The last two arguments are the pinned or selected name and the one in use. A pin is subdued
  // while another member carries the traffic, and that member gets the check.
  EXPECT_EQ(cardBadgeFor(GroupType::URLTest, "pin", "pin", "auto"), CardBadge::pinSubdued);
  EXPECT_EQ(cardBadgeFor(GroupType::URLTest, "auto", "pin", "auto"), CardBadge::check);
  EXPECT_EQ(cardBadgeFor(GroupType::URLTest, "pin", "pin", "pin"), CardBadge::pin);
  EXPECT_EQ(cardBadgeFor(GroupType::Selector, "a", "a", "a"), CardBadge::check);
  EXPECT_EQ(cardBadgeFor(GroupType::Selector, "b", "a", "a"), CardBadge::none);

  EXPECT_EQ(delayDisplayOf(std::nullopt), DelayDisplay::untested);
  EXPECT_EQ(delayDisplayOf(1), DelayDisplay::millis);
  // Zero is a failure and not a delay of 0 ms; of the negative values here, -1 alone means a
  // timeout.
  EXPECT_EQ(delayDisplayOf(0), DelayDisplay::failed);
  EXPECT_EQ(delayDisplayOf(-1), DelayDisplay::timeout);
  EXPECT_EQ(delayDisplayOf(-2), DelayDisplay::failed);

  const Proxy nested{"Inner", "Selector", std::nullopt, std::nullopt};
  EXPECT_EQ(proxyDescriptionOf(nested, "leaf"), "Selector(leaf)");
  EXPECT_EQ(proxyDescriptionOf(nested, std::nullopt), "Selector");
  // A leaf equal to the group's own name is left out, and a plain proxy ignores the leaf.
  EXPECT_EQ(proxyDescriptionOf(nested, "Inner"), "Selector");
  EXPECT_EQ(proxyDescriptionOf(Proxy{"x", "Socks5", std::nullopt, std::nullopt}, "y"), "Socks5");
}

TEST(model, AddableToLocalProxies) {
  EXPECT_TRUE(isAddableToLocal(Proxy{"x", "Socks5", std::nullopt, std::nullopt}, false));
  // With the flag set, a proxy is accepted only if its last field is filled, as in the next case.
  EXPECT_FALSE(isAddableToLocal(Proxy{"x", "Socks5", std::nullopt, std::nullopt}, true));
  EXPECT_TRUE(isAddableToLocal(Proxy{"x", "Socks5", std::nullopt, "sub"}, true));
  // Built-in names are refused even with that field filled and the flag off.
  for (const char* builtIn : {"DIRECT", "GLOBAL", "REJECT-DROP", "PASS-RULE"})
    EXPECT_FALSE(isAddableToLocal(Proxy{builtIn, "Direct", std::nullopt, "p"}, false)) << builtIn;
  EXPECT_FALSE(isAddableToLocal(Proxy{"Auto", "URLTest", std::nullopt, std::nullopt}, false));
}

TEST(model, PageOffsetsAreBounded) {
  PageOffsets offsets(3);
  for (int i = 0; i < 5; ++i) offsets.write("k" + std::to_string(i), i);
  EXPECT_EQ(offsets.size(), 3u);
  EXPECT_FALSE(offsets.read("k0"));
  // After five writes k2, k3 and k4 remain. This read makes k2 the most recent, which is why the
  // next write pushes out k3.
  EXPECT_EQ(offsets.read("k2"), 2.0);
  offsets.write("k5", 5);  // k3 is now the oldest
  EXPECT_FALSE(offsets.read("k3"));
  EXPECT_EQ(tabPageStorageKey(std::nullopt, "G"), "null_proxiesTabList_G");
  EXPECT_EQ(tabPageStorageKey(7, "G"), "7_proxiesTabList_G");
}

TEST(model, ByteCacheEvictionAndReplacement) {
  views::IconBytesCache cache(10);
  cache.write("a", QByteArray(4, 'a'));
  cache.write("b", QByteArray(4, 'b'));
  cache.write("none", std::nullopt);  // a remembered failure, 0 bytes
  EXPECT_EQ(cache.totalBytes(), 8);
  ASSERT_TRUE(cache.read("a"));  // a becomes the most recent
  // 8 + 4 bytes exceed the limit of 10, so one entry has to go.
  cache.write("c", QByteArray(4, 'c'));
  EXPECT_FALSE(cache.contains("b"));  // the least recently read went
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_EQ(cache.totalBytes(), 8);
  // Replacing counts only the new size.
  cache.write("a", QByteArray(1, 'x'));
  EXPECT_EQ(cache.totalBytes(), 5);
  // Over the limit: not kept, and the old entry is gone too.
  cache.write("c", QByteArray(11, 'y'));
  EXPECT_FALSE(cache.contains("c"));
  // The one byte left is a's: the oversized value pushed out no other entry.
  EXPECT_EQ(cache.totalBytes(), 1);
  // Two levels: the entry exists, but its content is empty. That lets a caller tell a remembered
  // failure from an icon not yet tried.
  const auto held = cache.read("none");
  ASSERT_TRUE(held);
  EXPECT_FALSE(*held);
  cache.remove("a");
  EXPECT_EQ(cache.totalBytes(), 0);
}

}  // namespace
}  // namespace quorvex::proxies
