// The app's own general settings ("appSettingProps").
#pragma once

#include "app/models/enums.h"
#include "app/models/record.h"

namespace quorvex {

#define QV_DASHBOARD_WIDGET_VALUES(V, W)                                                                          \
  V(currentOutbound) V(networkSpeed) V(outboundMode) V(vpnButton) V(networkTakeover) V(serviceStatus) V(profiles) \
  V(proxyGroups) V(connectionStats) V(intranetIp) V(memoryInfo)
QV_ENUM(DashboardWidget, QV_DASHBOARD_WIDGET_VALUES)

#define QV_TAB_ANIMATION_VALUES(V, W) V(slide) V(fade)
QV_ENUM(TabAnimation, QV_TAB_ANIMATION_VALUES)

std::string_view dashboardWidgetLabel(DashboardWidget widget);
const std::vector<SupportPlatform>& dashboardWidgetPlatforms(DashboardWidget widget);
const std::vector<DashboardWidget>& platformDefaultDashboardWidgets();
// Reads a stored card list, older layouts included; never fails.
std::vector<DashboardWidget> dashboardWidgetsFromJson(const Json& list);

#define QV_FILTER_FIELDS(F)                                     \
  F(std::string, label, "label", "", record::RequiredTextField) \
  F(std::string, regex, "regex", "", record::RequiredTextField)

namespace record {
struct RequiredTextField : Std {
  static void decode(const Json& object, std::string_view key, std::string& out);
};
}  // namespace record

struct Filter {
  QV_RECORD(Filter, QV_FILTER_FIELDS)
};

const std::vector<Filter>& defaultFilters();
const TextList& defaultUserAgents();

using DashboardWidgets = std::vector<DashboardWidget>;
using Filters = std::vector<Filter>;
using ColumnWidths = OrderedMap<std::string, OrderedMap<std::string, double>>;

namespace record {
struct DashboardWidgetsField : Std {
  static void decode(const Json& object, std::string_view key, DashboardWidgets& out);
};
// Saved column widths: a width that is not a finite positive number, or a
// table that is not a map, is dropped; the rest of the settings stand.
struct ColumnWidthsField : Std {
  static void decode(const Json& object, std::string_view key, ColumnWidths& out);
};
// Older releases: "customUserAgent" appended to the defaults.
struct UserAgentsField : Std {
  static void decode(const Json& object, std::string_view key, TextList& out);
};
// Older releases: "showLabel".
struct SidebarExpandedField : Std {
  static void decode(const Json& object, std::string_view key, bool& out);
};
// Older releases: the bool "isAnimateToPage".
struct TabAnimationField : Std {
  static void decode(const Json& object, std::string_view key, TabAnimation& out);
};
}  // namespace record

#define QV_APP_SETTING_PROPS_FIELDS(F)                                                                 \
  F(std::optional<std::string>, locale, "locale", std::nullopt, record::Std)                            \
  F(DashboardWidgets, dashboardWidgets, "dashboardWidgets", platformDefaultDashboardWidgets(), record::DashboardWidgetsField) \
  F(bool, onlyStatisticsProxy, "onlyStatisticsProxy", false, record::Std)                               \
  F(bool, showNotificationStopAction, "showNotificationStopAction", true, record::Std)                   \
  F(bool, autoLaunch, "autoLaunch", false, record::Std)                                                 \
  F(bool, silentLaunch, "silentLaunch", false, record::Std)                                             \
  F(bool, autoRun, "autoRun", false, record::Std)                                                       \
  F(bool, openLogs, "openLogs", false, record::Std)                                                     \
  F(bool, closeConnections, "closeConnections", true, record::Std)                                      \
  F(RequestFeed, requestFeed, "requestFeed", RequestFeed::live, record::Std)                            \
  F(Int, delayTestTimeout, "delayTestTimeout", 8000, record::Std)                                       \
  F(TabAnimation, tabAnimation, "tabAnimation", TabAnimation::fade, record::TabAnimationField)          \
  F(bool, floatingNavigationBar, "floatingNavigationBar", true, record::Std)                            \
  F(bool, autoCheckUpdate, "autoCheckUpdate", true, record::Std)                                        \
  F(bool, sidebarExpanded, "sidebarExpanded", true, record::SidebarExpandedField)                       \
  F(Int, acceptedDisclaimerVersion, "acceptedDisclaimerVersion", 0, record::Std)                        \
  F(bool, minimizeOnExit, "minimizeOnExit", true, record::Std)                                          \
  F(bool, hidden, "hidden", false, record::Std)                                                         \
  F(bool, developerMode, "developerMode", false, record::Std)                                           \
  F(RestoreStrategy, restoreStrategy, "restoreStrategy", RestoreStrategy::compatible, record::Std)      \
  F(bool, showTrayTitle, "showTrayTitle", true, record::Std)                                            \
  F(bool, monochromeTrayIcon, "monochromeTrayIcon", true, record::Std)                                  \
  F(bool, checkCertificate, "checkCertificate", true, record::Std)                                      \
  F(TextList, userAgents, "userAgents", defaultUserAgents(), record::UserAgentsField)                   \
  F(Filters, filters, "filters", defaultFilters(), record::Std)                                         \
  F(bool, hideIp, "hideIp", false, record::Std)                                                         \
  F(bool, editorLineWrap, "editorLineWrap", false, record::Std)                                         \
  F(EditorFontSize, editorFontSize, "editorFontSize", EditorFontSize::standard, record::Std)            \
  F(TextList, serviceOrder, "serviceOrder", {}, record::Std)                                            \
  F(TextList, disabledServices, "disabledServices", {}, record::Std)                                    \
  F(ColumnWidths, tableColumnWidths, "tableColumnWidths", {}, record::ColumnWidthsField)                              \
  F(TextMap, recordGroupings, "recordGroupings", {}, record::Std)

struct AppSettingProps {
  QV_RECORD(AppSettingProps, QV_APP_SETTING_PROPS_FIELDS)
  // Null gives the defaults; damage is dropped under "app settings".
  static AppSettingProps safeFromJson(const Json& json);
};

}  // namespace quorvex
