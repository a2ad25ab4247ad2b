// What the proxies page computes without a widget: card heights from the
// measured line heights, grid and section columns, the row of a selected
// proxy, where a list header or tab must scroll to, the tab strip's extents
// and the rules of a card (selection, add to local proxies, delay text).
#pragma once

#include "app/models/dirar_config.h"
#include "app/models/enums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::proxies {

// One-line heights of the text styles the cards are made of, measured under
// the current text scale.
struct CardLineHeights {
  double subheadline = 0;
  double footnote = 0;
  double caption2 = 0;
};

double getItemHeight(ProxyCardType type, const CardLineHeights& lines);
// A card row and the 8-pixel gap under it.
double getRowExtent(ProxyCardType type, const CardLineHeights& lines);
// The scroll offset of the row holding `selected`; none when no member has
// that name (or there are no columns).
std::optional<double> selectedRowOffset(int columns, const std::vector<Proxy>& members, const std::string& selected,
                                        double rowExtent);
// `offset` kept within [minExtent, maxExtent].
double clampScrollTarget(double offset, double minExtent, double maxExtent);

// The list view's section header: callout + 20 + 2 + caption-1 + 2.
double listHeaderHeight(double callout, double caption1);

// The list view's columns for an available width.
struct ListColumns {
  int sections = 1;        // section columns, 1 to 3
  double sectionWidth = 0; // a section's width less its 20 px of insets
  int proxies = 2;         // proxy columns in a section
  double spacing = 0;      // between sections
  bool operator==(const ListColumns&) const = default;
};
ListColumns listColumnsFor(double width, bool mobile, double spacing, ProxiesLayout layout);
// The tab view's grid columns.
int tabColumnsFor(double width, ProxiesLayout layout);

// One shown group as the list view lays it out.
struct GroupExtent {
  std::string name;
  std::size_t members = 0;
  bool unfolded = false;
};
// The extent of a section's open body: its rows and 2 px; 0 when folded or
// empty.
double sectionBodyExtent(std::size_t members, bool unfolded, int proxyColumns, double rowExtent);

// The header offsets of the shown groups, per column round-robin.
class GroupOffsets {
 public:
  GroupOffsets() = default;
  GroupOffsets(std::vector<std::string> names, std::vector<double> offsets)
      : names_(std::move(names)), offsets_(std::move(offsets)) {}
  // The first group of that name; 0 when none.
  double offsetOf(const std::string& name) const;
  const std::vector<double>& offsets() const { return offsets_; }

 private:
  std::vector<std::string> names_;
  std::vector<double> offsets_;
};
// `scrollable`: the list has a position with a scroll range; otherwise
// every offset is 0.
GroupOffsets groupOffsetsFor(const std::vector<GroupExtent>& groups, const ListColumns& columns, double rowExtent,
                             double headerHeight, bool scrollable);

// Where to jump so that the header [start, start + headerHeight) is in view
// (24 px above the bottom when it comes from below); none when it is.
std::optional<double> keepHeaderInViewTarget(double start, double headerHeight, double viewportHeight,
                                             double contentTopPadding, double position);

// The tab strip: every tab's width and start, and the whole extent.
struct TabExtents {
  std::vector<double> widths;
  std::vector<double> starts;
  double total = 0;
};
// Tab i is max(ceil(text width) + 2 * horizontal padding, min width) wide;
// tabs stand 8 px apart.
TabExtents tabExtentsOf(const std::vector<double>& textWidths, double horizontalPadding, double minWidth);
// The strip offset that centres tab `index` (16 px of leading padding),
// clamped to [0, maxScroll]; none for an index outside the tabs.
std::optional<double> revealTabTarget(const TabExtents& extents, int index, double viewportWidth, double maxScroll);
// How much of the end fade shows: 0 at the end of the strip, 1 from 24 px
// before it.
double tabEndFade(double maxScrollExtent, double pixels);

// ---- cards ---------------------------------------------------------------------

// Whether the member is itself a group (its type names a group kind).
bool isGroupTypeName(const std::string& type);
bool isAddableToLocal(const Proxy& member, bool customProfile);

// What a tap on a card does: change the group's pick to `proxy` (empty
// clears a pin), or refuse.
struct SelectionChange {
  bool refused = false;
  std::string proxy;
  bool operator==(const SelectionChange&) const = default;
};
SelectionChange selectionFor(GroupType type, const std::string& member, const std::optional<std::string>& storedPick);

// The badge a card shows.
enum class CardBadge { none, pin, pinSubdued, check };
CardBadge cardBadgeFor(GroupType type, const std::string& member, const std::optional<std::string>& storedPick,
                       const std::optional<std::string>& shownSelection);

// The delay indicator's content when no test is pending.
enum class DelayDisplay { untested, millis, timeout, failed };
DelayDisplay delayDisplayOf(const std::optional<std::int64_t>& delay);

// The loose card's description: the type, and for a nested group its leaf
// in parentheses unless the leaf is the member itself (or none).
std::string proxyDescriptionOf(const Proxy& member, const std::optional<std::string>& leaf);

// Scroll offsets kept per page-storage key (profile and group) while the
// process runs; the least recently used keys go past `capacity`, so keys of
// profiles and groups seen once do not pile up.
class PageOffsets {
 public:
  explicit PageOffsets(std::size_t capacity = 256) : capacity_(capacity) {}
  std::optional<double> read(const std::string& key);
  void write(const std::string& key, double offset);
  std::size_t size() const { return order_.size(); }

 private:
  std::size_t capacity_;
  std::vector<std::pair<std::string, double>> order_;  // oldest first
};
PageOffsets& pageListStoreMap();
// "<profile id or null>_proxiesTabList_<group>"
std::string tabPageStorageKey(const std::optional<std::int64_t>& profileId, const std::string& group);

}  // namespace quorvex::proxies
