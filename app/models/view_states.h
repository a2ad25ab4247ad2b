// Small records the app state derives for the screens, the tray and the
// system-proxy manager: a watcher redraws only when its record changes by
// value.
#pragma once

#include "app/models/app_settings.h"
#include "app/models/enums.h"
#include "app/models/group_results.h"
#include "app/models/network_settings.h"
#include "app/models/profile.h"
#include "app/models/record.h"
#include "app/models/theme_window.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvex {

using GroupVector = std::vector<Group>;
using DashboardWidgetList = std::vector<DashboardWidget>;
using ProfileVector = std::vector<Profile>;

#define QV_GROUPS_STATE_FIELDS(F) F(GroupVector, value, "value", {}, record::Std)

struct GroupsState {
  QV_RECORD(GroupsState, QV_GROUPS_STATE_FIELDS)
};

#define QV_PROXIES_LIST_STATE_FIELDS(F)                                                     \
  F(GroupVector, groups, "groups", {}, record::Std)                                         \
  F(TextSet, currentUnfoldSet, "currentUnfoldSet", {}, record::Std)                         \
  F(ProxyCardType, proxyCardType, "proxyCardType", ProxyCardType::standard, record::Std)

struct ProxiesListState {
  QV_RECORD(ProxiesListState, QV_PROXIES_LIST_STATE_FIELDS)
};

#define QV_PROXIES_TAB_STATE_FIELDS(F)                                                      \
  F(GroupVector, groups, "groups", {}, record::Std)                                         \
  F(std::optional<std::string>, currentGroupName, "currentGroupName", std::nullopt, record::Std) \
  F(ProxyCardType, proxyCardType, "proxyCardType", ProxyCardType::standard, record::Std)

struct ProxiesTabState {
  QV_RECORD(ProxiesTabState, QV_PROXIES_TAB_STATE_FIELDS)
};

#define QV_PROXIES_TAB_CONTROLLER_STATE_FIELDS(F)                                           \
  F(TextList, groupNames, "groupNames", {}, record::Std)                                    \
  F(std::optional<std::string>, currentGroupName, "currentGroupName", std::nullopt, record::Std)

struct ProxiesTabControllerState {
  QV_RECORD(ProxiesTabControllerState, QV_PROXIES_TAB_CONTROLLER_STATE_FIELDS)
};

// The order of entries sorted by delay: measured delays first (smallest
// first), then untested (0), then time-outs (-1), then other failures
// (more negative first); at equal delays groups come first. Negative means
// the first entry comes first.
int compareDelayOrder(Int delayA, bool groupA, Int delayB, bool groupB);

#define QV_PROXY_STATE_FIELDS(F)                                 \
  F(bool, isStart, "isStart", false, record::Std)                \
  F(bool, systemProxy, "systemProxy", false, record::Std)        \
  F(TextList, bassDomain, "bassDomain", {}, record::Std)         \
  F(Int, port, "port", 0, record::Std)

struct ProxyState {
  QV_RECORD(ProxyState, QV_PROXY_STATE_FIELDS)
  // The system proxy only follows a run that is not suspended.
  static bool runningFor(bool started, bool suspended) { return started && !suspended; }
};

#define QV_SYSTEM_PROXY_SELECTOR_STATE_FIELDS(F)                 \
  F(bool, systemProxy, "systemProxy", false, record::Std)        \
  F(TextList, bypassDomain, "bypassDomain", {}, record::Std)

struct SystemProxySelectorState {
  QV_RECORD(SystemProxySelectorState, QV_SYSTEM_PROXY_SELECTOR_STATE_FIELDS)
};

// Position of the last item whose label is the shown page; 0 when none is.
std::size_t navigationCurrentIndex(const std::vector<PageLabel>& itemLabels, PageLabel pageLabel);

#define QV_DASHBOARD_STATE_FIELDS(F) F(DashboardWidgetList, dashboardWidgets, "dashboardWidgets", {}, record::Std)

struct DashboardState {
  QV_RECORD(DashboardState, QV_DASHBOARD_STATE_FIELDS)
};

#define QV_PROFILES_STATE_FIELDS(F)                                                       \
  F(ProfileVector, profiles, "profiles", {}, record::Std)                                 \
  F(std::optional<Int>, currentProfileId, "currentProfileId", std::nullopt, record::Std)

struct ProfilesState {
  QV_RECORD(ProfilesState, QV_PROFILES_STATE_FIELDS)
};

#define QV_THEME_COLORS_SELECTOR_STATE_FIELDS(F)                                     \
  F(std::optional<Int>, primaryColor, "primaryColor", std::nullopt, record::Std)     \
  F(IntList, primaryColors, "primaryColors", {}, record::Std)                        \
  F(ColorStyle, colorStyle, "colorStyle", ColorStyle::vivid, record::Std)            \
  F(bool, isDefault, "isDefault", false, record::Std)

struct ThemeColorsSelectorState {
  QV_RECORD(ThemeColorsSelectorState, QV_THEME_COLORS_SELECTOR_STATE_FIELDS)
  // isDefault computed from the other three: the default colour, the default
  // palette in its order, and the vivid style.
  static ThemeColorsSelectorState of(std::optional<Int> primaryColor, IntList primaryColors, ColorStyle colorStyle);
};

}  // namespace quorvex
