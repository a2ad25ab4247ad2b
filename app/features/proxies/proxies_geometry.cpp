/*
 * Works out sizes, scroll targets and card states for groups of proxies from plain numbers and
 * names. Card height leads to row extent, row extent to section body extent, and those bodies add
 * up to the header offsets that keepHeaderInViewTarget can then turn into a jump. The tab strip
 * follows a similar path from text widths to extents to a centred target. The card rules depend on
 * their arguments alone, while PageOffsets keeps state, and pageListStoreMap hands out one shared
 * instance of it.
 */
#include "app/features/proxies/proxies_geometry.h"

#include "app/common/layout_constants.h"
#include "app/models/enum_table.h"

#include <algorithm>
#include <cmath>

namespace quorvex::proxies {

namespace {

// Gap under a row of cards, and between cards and tabs.
constexpr double kGap = 8;
// Space under an open section's last row.
constexpr double kBodyEnd = 2;
// A header coming from below stops this far above the view's bottom.
constexpr double kBottomPadding = 24;
constexpr double kStripPadding = 16;
constexpr double kFadeExtent = 24;

}  // namespace

double getItemHeight(ProxyCardType type, const CardLineHeights& lines) {
  // With line heights of 20 for subheadline, 16 for footnote and 14 for caption2, the base is 84.
  // Compact drops one subheadline line and gives 64; loose adds the caption line and 6 for 104.
  const double base = 2 * lines.subheadline + 16 + lines.footnote + 8 + 4;
  switch (type) {
    case ProxyCardType::compact: return base - lines.subheadline;
    case ProxyCardType::loose: return base + lines.caption2 + 6;
    case ProxyCardType::standard: break;
  }
  return base;
}

double getRowExtent(ProxyCardType type, const CardLineHeights& lines) { return getItemHeight(type, lines) + kGap; }

std::optional<double> selectedRowOffset(int columns, const std::vector<Proxy>& members, const std::string& selected,
                                        double rowExtent) {
  if (columns <= 0) return std::nullopt;
  const auto it = std::find_if(members.begin(), members.end(), [&](const Proxy& p) { return p.name == selected; });
  if (it == members.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(it - members.begin());
  // The integer division turns a member index into its row: index 7 in 3 columns is row 2, so a
  // row extent of 92 gives 184.
  return static_cast<double>(index / static_cast<std::size_t>(columns)) * rowExtent;
}

double clampScrollTarget(double offset, double minExtent, double maxExtent) {
  // std::clamp is undefined when its lower bound exceeds the upper, so a maximum below the minimum
  // is treated as equal to it.
  return std::clamp(offset, minExtent, std::max(minExtent, maxExtent));
}

double listHeaderHeight(double callout, double caption1) { return callout + 20 + 2 + caption1 + 2; }

ListColumns listColumnsFor(double width, bool mobile, double spacing, ProxiesLayout layout) {
  ListColumns out;
  const double c = std::max(width - 32, 0.0);
  out.spacing = spacing;
  // n sections need n * 360 + (n - 1) * spacing, so adding one spacing to both sides lets a plain
  // division find n. A width of 1200 with spacing 16 gives 1184 / 376, which floors to 3.
  out.sections = mobile ? 1 : std::clamp(static_cast<int>(std::floor((c + spacing) / (360 + spacing))), 1, 3);
  // The spacings between sections come off first, then each section's insets. In the same example
  // (1168 - 32) / 3 - 20 is about 358.7, and the proxy columns are chosen from that inner width.
  out.sectionWidth = std::max((c - (out.sections - 1) * spacing) / out.sections - 20, 0.0);
  out.proxies = getProxiesColumns(layout, out.sectionWidth);
  return out;
}

int tabColumnsFor(double width, ProxiesLayout layout) { return getProxiesColumns(layout, std::max(width - 32, 0.0)); }

double sectionBodyExtent(std::size_t members, bool unfolded, int proxyColumns, double rowExtent) {
  if (!unfolded || members == 0 || proxyColumns <= 0) return 0;
  const auto m = static_cast<std::size_t>(proxyColumns);
  // Adding m - 1 rounds the row count up: 7 members in 3 columns take 3 rows, and with a row
  // extent of 92 the body is 278.
  return static_cast<double>((members + m - 1) / m) * rowExtent + kBodyEnd;
}

double GroupOffsets::offsetOf(const std::string& name) const {
  // The result 0 for an unknown name is the same as that of a group at the top of its column, so
  // callers cannot tell the two apart.
  for (std::size_t i = 0; i < names_.size() && i < offsets_.size(); ++i)
    if (names_[i] == name) return offsets_[i];
  return 0;
}

GroupOffsets groupOffsetsFor(const std::vector<GroupExtent>& groups, const ListColumns& columns, double rowExtent,
                             double headerHeight, bool scrollable) {
  std::vector<std::string> names;
  std::vector<double> offsets;
  // At least one column is assumed, because i % n below would otherwise divide by zero.
  const auto n = static_cast<std::size_t>(std::max(columns.sections, 1));
  std::vector<double> running(n, 0.0);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const GroupExtent& g = groups[i];
    double& column = running[i % n];
    names.push_back(g.name);
    // The offset is recorded before the group's own extent is added, so it marks the header's
    // start. With two columns, the third group starts where the first one ends, whatever the
    // height of the second.
    offsets.push_back(scrollable ? column : 0.0);
    column += headerHeight + columns.spacing + sectionBodyExtent(g.members, g.unfolded, columns.proxies, rowExtent);
  }
  return GroupOffsets(std::move(names), std::move(offsets));
}

std::optional<double> keepHeaderInViewTarget(double start, double headerHeight, double viewportHeight,
                                             double contentTopPadding, double position) {
  const double a = start;
  const double b = a + headerHeight;
  // v is the height left for content below the top padding; the view is taken to span position to
  // position + v.
  const double v = std::max(viewportHeight - contentTopPadding, 0.0);
  const double p = position;
  if (a >= p && b <= p + v) return std::nullopt;
  if (b <= p) return a;
  if (a >= p + v) return b - v + kBottomPadding;
  // The header straddles an edge here, and the longer distance tells which one. With v 500,
  // position 100 and a header from 580 to 630, the distances are 530 and 20, so the target is 630
  // - 500 + 24 = 154. A header from 80 to 130 gives 30 and 520 and goes to its start, 80.
  return std::abs(b - p) >= std::abs(p + v - a) ? b - v + kBottomPadding : a;
}

TabExtents tabExtentsOf(const std::vector<double>& textWidths, double horizontalPadding, double minWidth) {
  TabExtents out;
  double start = 0;
  for (double text : textWidths) {
    const double w = std::max(std::ceil(text) + 2 * std::max(horizontalPadding, 0.0), minWidth);
    out.starts.push_back(start);
    out.widths.push_back(w);
    // total is taken before the gap is added, so no gap counts after the last tab. Texts of 30.2
    // and 50 with padding 12 and minimum 48 give widths 55 and 74, starts 0 and 63, and total 137.
    out.total = start + w;
    start += w + kGap;
  }
  return out;
}

std::optional<double> revealTabTarget(const TabExtents& extents, int index, double viewportWidth, double maxScroll) {
  if (index < 0 || static_cast<std::size_t>(index) >= extents.widths.size()) return std::nullopt;
  const auto i = static_cast<std::size_t>(index);
  // The tab's middle is lined up with the viewport's middle. A tab at 63, 74 wide, in a viewport
  // of 100 gives 63 + 16 + 37 - 50 = 66.
  const double target = extents.starts[i] + kStripPadding + extents.widths[i] / 2 - viewportWidth / 2;
  return clampScrollTarget(target, 0, maxScroll);
}

double tabEndFade(double maxScrollExtent, double pixels) {
  return std::clamp(std::max(maxScrollExtent - pixels, 0.0) / kFadeExtent, 0.0, 1.0);
}

bool isGroupTypeName(const std::string& type) { return enumFromName<GroupType>(type).has_value(); }

bool isAddableToLocal(const Proxy& member, bool customProfile) {
  // In a custom profile, a member without a provider name is refused before its name or type is
  // looked at.
  if (!member.providerName && customProfile) return false;
  static const std::vector<std::string> kPolicies = {"DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE",
                                                      "PASS",   "PASS-RULE", "GLOBAL"};
  // Policies are recognised by exact, case-sensitive name, groups by their type.
  if (std::find(kPolicies.begin(), kPolicies.end(), member.name) != kPolicies.end()) return false;
  return !isGroupTypeName(member.type);
}

SelectionChange selectionFor(GroupType type, const std::string& member, const std::optional<std::string>& storedPick) {
  switch (type) {
    case GroupType::Selector: return {false, member};
    case GroupType::URLTest:
    // Tapping the member that is already pinned returns an empty name, which clears the pin; an
    // absent pick never equals a member.
    case GroupType::Fallback: return {false, storedPick == member ? std::string() : member};
    case GroupType::LoadBalance:
    case GroupType::Relay: break;
  }
  return {true, {}};
}

CardBadge cardBadgeFor(GroupType type, const std::string& member, const std::optional<std::string>& storedPick,
                       const std::optional<std::string>& shownSelection) {
  const bool shown = shownSelection && !shownSelection->empty() && *shownSelection == member;
  // A pin takes precedence over the check mark. It is subdued when the group currently shows
  // another member, or none, as its selection.
  if ((type == GroupType::URLTest || type == GroupType::Fallback) && storedPick && *storedPick == member)
    return shown ? CardBadge::pin : CardBadge::pinSubdued;
  return shown ? CardBadge::check : CardBadge::none;
}

DelayDisplay delayDisplayOf(const std::optional<std::int64_t>& delay) {
  if (!delay) return DelayDisplay::untested;
  if (*delay >= 1) return DelayDisplay::millis;
  if (*delay == -1) return DelayDisplay::timeout;
  // This covers 0 and negative values other than -1.
  return DelayDisplay::failed;
}

std::string proxyDescriptionOf(const Proxy& member, const std::optional<std::string>& leaf) {
  if (!isGroupTypeName(member.type)) return member.type;
  if (!leaf || leaf->empty() || *leaf == member.name) return member.type;
  return member.type + "(" + *leaf + ")";
}

std::optional<double> PageOffsets::read(const std::string& key) {
  for (auto it = order_.begin(); it != order_.end(); ++it) {
    if (it->first != key) continue;
    // The entry is copied first because erase invalidates the iterator. Moving it to the back
    // marks it as most recently used, so reading a key also protects it from eviction.
    auto entry = *it;
    order_.erase(it);
    order_.push_back(entry);
    return entry.second;
  }
  return std::nullopt;
}

void PageOffsets::write(const std::string& key, double offset) {
  // Removing the old entry first keeps one entry per key and puts the new one at the back, while
  // eviction takes from the front.
  order_.erase(std::remove_if(order_.begin(), order_.end(), [&](const auto& e) { return e.first == key; }),
               order_.end());
  order_.emplace_back(key, offset);
  while (order_.size() > capacity_) order_.erase(order_.begin());
}

PageOffsets& pageListStoreMap() {
  static PageOffsets offsets;
  return offsets;
}

std::string tabPageStorageKey(const std::optional<std::int64_t>& profileId, const std::string& group) {
  return (profileId ? std::to_string(*profileId) : std::string("null")) + "_proxiesTabList_" + group;
}

}  // namespace quorvex::proxies
