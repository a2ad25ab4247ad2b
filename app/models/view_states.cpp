/*
 * Holds the logic behind the view records: ordering entries by delay, finding the shown page and
 * telling whether the theme colours are the defaults.
 */
#include "app/models/view_states.h"

namespace quorvex {

QV_RECORD_IMPL(GroupsState)
QV_RECORD_IMPL(ProxiesListState)
QV_RECORD_IMPL(ProxiesTabState)
QV_RECORD_IMPL(ProxiesTabControllerState)
QV_RECORD_IMPL(ProxyState)
QV_RECORD_IMPL(SystemProxySelectorState)
QV_RECORD_IMPL(DashboardState)
QV_RECORD_IMPL(ProfilesState)
QV_RECORD_IMPL(ThemeColorsSelectorState)

namespace {

// Ranks the kinds of delay, so that kinds are compared before numbers.
int delayClass(Int delay) {
  if (delay > 0) return 0;
  if (delay == 0) return 1;
  if (delay == -1) return 2;
  return 3;
}

}  // namespace

int compareDelayOrder(Int delayA, bool groupA, Int delayB, bool groupB) {
  const int classA = delayClass(delayA);
  const int classB = delayClass(delayB);
  if (classA != classB) return classA < classB ? -1 : 1;
  // Only positive delays and failures below -1 can differ here. Thus 50 precedes 80, and -5
  // precedes -2.
  if (delayA != delayB) return delayA < delayB ? -1 : 1;
  if (groupA == groupB) return 0;
  return groupA ? -1 : 1;
}

std::size_t navigationCurrentIndex(const std::vector<PageLabel>& itemLabels, PageLabel pageLabel) {
  std::size_t index = 0;
  // Runs to the end without a break, so the last match wins. An empty list also gives 0, which is
  // then no usable index.
  for (std::size_t i = 0; i < itemLabels.size(); ++i)
    if (itemLabels[i] == pageLabel) index = i;
  return index;
}

ThemeColorsSelectorState ThemeColorsSelectorState::of(std::optional<Int> primaryColor, IntList primaryColors,
                                                      ColorStyle colorStyle) {
  ThemeColorsSelectorState s;
  // Must come before primaryColors is moved below. A null primary colour is not the default one.
  s.isDefault = primaryColor == kDefaultPrimaryColor && primaryColors == defaultPrimaryColors() &&
                colorStyle == ColorStyle::vivid;
  s.primaryColor = primaryColor;
  s.primaryColors = std::move(primaryColors);
  s.colorStyle = colorStyle;
  return s;
}

}  // namespace quorvex
