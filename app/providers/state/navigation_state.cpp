/*
 * Derives what the navigation shows from settings, profiles, proxy groups and window width,
 * through a chain of computed cells. The catalogue gives the full item list with modes, the next
 * cell keeps what fits the width, the shown label is chosen from that, and navigationStateProvider
 * bundles the results. An unavailable page stays in the full list with no modes and so drops out
 * at each mode filter.
 */
#include "app/providers/state/navigation_state.h"

#include "app/models/view_states.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <algorithm>

namespace quorvex::state {

namespace {

// A plain slot and not a cell: filling it notifies nobody, so it has to be set before the item
// cells are first built.
std::shared_ptr<const Navigation>& navigationSlot() {
  static std::shared_ptr<const Navigation> slot;
  return slot;
}

bool hasMode(const NavigationItem& item, NavigationItemMode mode) {
  return std::find(item.modes.begin(), item.modes.end(), mode) != item.modes.end();
}

}  // namespace

std::vector<NavigationItem> Navigation::getItems(bool hasProxies, bool openLogs) const {
  using M = NavigationItemMode;
  const std::vector<std::pair<PageLabel, std::vector<M>>> table = {
      {PageLabel::dashboard, {M::mobile, M::desktop}},
      {PageLabel::proxies, hasProxies ? std::vector<M>{M::mobile, M::desktop} : std::vector<M>{}},
      {PageLabel::profiles, {M::mobile, M::desktop}},
      {PageLabel::requests, {M::desktop, M::moreFull}},
      {PageLabel::dns, {M::moreFull}},
      {PageLabel::resources, {M::more}},
      {PageLabel::logs, openLogs ? std::vector<M>{M::desktop, M::more} : std::vector<M>{}},
      {PageLabel::tools, {M::desktop, M::mobile}},
  };
  std::vector<NavigationItem> items;
  for (const auto& [label, modes] : table) {
    NavigationItem item;
    item.label = label;
    item.modes = modes;
    // Without a page function the items still carry label and modes, which is all the filters
    // need.
    if (pageOf_) {
      Page page = pageOf_(label);
      item.glyph = std::move(page.glyph);
      item.builder = std::move(page.builder);
      item.path = std::move(page.path);
    }
    items.push_back(std::move(item));
  }
  return items;
}

void setNavigation(std::shared_ptr<const Navigation> navigation) { navigationSlot() = std::move(navigation); }
std::shared_ptr<const Navigation> navigation() { return navigationSlot(); }

PageLabel shownPageLabelOf(PageLabel label, const std::vector<NavigationItem>& items) {
  // Guards front() below, which must not be called on an empty list.
  if (items.empty()) return label;
  for (const auto& i : items)
    if (i.label == label) return label;
  // In a 500 wide window `requests` is not offered, as it has no mobile mode, so the first item,
  // `dashboard`, is shown.
  return items.front().label;
}

const Provider<NavigationItemsState> navigationItemsStateProvider(
    "navigationItemsStateProvider",
    [](Ref& ref) {
      const bool openLogs = ref.watch(appSettingProvider).openLogs;
      // Selecting a bool keeps this cell from rebuilding on profile edits that leave the answer
      // the same. A list not there yet counts as no profile.
      const bool anyProfile = ref.watchSelect(profilesProvider, [](const ProfileList& l) { return l && !l->empty(); });
      const bool anyGroup =
          ref.watchSelect(currentGroupsStateProvider, [](const GroupsState& s) { return !s.value.empty(); });
      const bool initialised = ref.watch(initProvider);
      // Before initialisation the profiles stand in for the groups. With one profile and no group,
      // the proxies page is offered at first and withdrawn once initialised.
      const bool hasProxies = initialised ? anyGroup : anyProfile;
      NavigationItemsState s;
      if (auto catalogue = navigation()) s.value = catalogue->getItems(hasProxies, openLogs);
      return s;
    },
    false);

const Provider<NavigationItemsState> currentNavigationItemsStateProvider(
    "currentNavigationItemsStateProvider",
    [](Ref& ref) {
      const double width = ref.watch(viewWidthProvider);
      // The limit belongs to mobile: 600 is mobile, 601 is desktop.
      const NavigationItemMode mode = width <= 600 ? NavigationItemMode::mobile : NavigationItemMode::desktop;
      NavigationItemsState s;
      for (const auto& item : ref.watch(navigationItemsStateProvider).value)
        if (hasMode(item, mode)) s.value.push_back(item);
      return s;
    },
    false);

const Provider<PageLabel> shownPageLabelProvider(
    "shownPageLabelProvider",
    [](Ref& ref) {
      // The requested label is only read here, never replaced, so a page hidden by a narrow window
      // is shown again when the window widens.
      const PageLabel requested = ref.watch(currentPageLabelProvider);
      return shownPageLabelOf(requested, ref.watch(currentNavigationItemsStateProvider).value);
    },
    false);

const Provider<NavigationState> navigationStateProvider(
    "navigationStateProvider",
    [](Ref& ref) {
      NavigationState s;
      // Label and items come from the same filtered list, so the index lookup below finds the
      // label unless that list is empty.
      s.pageLabel = ref.watch(shownPageLabelProvider);
      s.navigationItems = ref.watch(currentNavigationItemsStateProvider).value;
      s.viewMode = ref.watch(viewModeProvider);
      s.locale = ref.watch(appSettingProvider).locale;
      std::vector<PageLabel> labels;
      for (const auto& i : s.navigationItems) labels.push_back(i.label);
      s.currentIndex = navigationCurrentIndex(labels, s.pageLabel);
      return s;
    },
    false);

const Provider<DashboardState> dashboardStateProvider(
    "dashboardStateProvider",
    [](Ref& ref) {
      DashboardState s;
      // Selects the card list alone, so other setting changes do not rebuild the dashboard.
      s.dashboardWidgets = ref.watchSelect(appSettingProvider, [](const AppSettingProps& a) { return a.dashboardWidgets; });
      return s;
    },
    false);

const Provider<MoreToolsSelectorState> moreToolsSelectorStateProvider(
    "moreToolsSelectorStateProvider",
    [](Ref& ref) {
      const ViewMode mode = ref.watch(viewModeProvider);
      MoreToolsSelectorState s;
      s.navigationItems = ref.watchSelect(navigationItemsStateProvider, [mode](const NavigationItemsState& all) {
        std::vector<NavigationItem> tools;
        for (const auto& item : all.value) {
          const bool more = hasMode(item, NavigationItemMode::more) || hasMode(item, NavigationItemMode::moreFull);
          // Pages without a desktop mode, such as `dns` and `resources`, are listed in every view
          // mode. `requests` has one, so it is listed only in the mobile view mode, where the bar
          // leaves it out.
          if (more && (!hasMode(item, NavigationItemMode::desktop) || mode == ViewMode::mobile)) tools.push_back(item);
        }
        return tools;
      });
      return s;
    },
    false);

// The window header's height on this desktop system.
const Provider<double> overlayTopOffsetProvider("overlayTopOffsetProvider", [](Ref&) { return 91.0; }, false);

}  // namespace quorvex::state
