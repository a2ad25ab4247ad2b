#include "app/models/app_settings.h"

#include <cmath>

#include "app/models/salvage.h"

#include <QString>

namespace quorvex {

namespace {

const std::vector<SupportPlatform> kAllPlatforms = {SupportPlatform::Windows, SupportPlatform::MacOS,
                                                    SupportPlatform::Linux, SupportPlatform::Android};
const std::vector<SupportPlatform> kAndroid = {SupportPlatform::Android};
const std::vector<SupportPlatform> kDesktop = {SupportPlatform::Linux, SupportPlatform::MacOS,
                                               SupportPlatform::Windows};

std::optional<DashboardWidget> mapWidgetName(const Json& item) {
  if (!item.is_string()) return std::nullopt;
  const std::string& n = item.get_ref<const std::string&>();
  if (n == "networkDetection") return DashboardWidget::intranetIp;
  if (n == "outboundModeV2") return DashboardWidget::outboundMode;
  if (n == "systemProxyButton" || n == "tunButton") return DashboardWidget::networkTakeover;
  if (n == "connections" || n == "requests" || n == "dnsQueries") return DashboardWidget::connectionStats;
  if (n == "trafficUsage") return DashboardWidget::networkSpeed;
  return enumFromWire<DashboardWidget>(n);
}

void addOnce(DashboardWidgets& out, DashboardWidget w) {
  if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
}

}  // namespace

std::string_view dashboardWidgetLabel(DashboardWidget widget) {
  static constexpr std::string_view labels[] = {"Status",        "Network speed",    "Outbound mode", "VPN",
                                                "Traffic takeover", "Service status", "Profile",       "Proxy group",
                                                "Connection stats", "Intranet IP",    "Memory info"};
  return labels[enumIndex(widget)];
}

const std::vector<SupportPlatform>& dashboardWidgetPlatforms(DashboardWidget widget) {
  if (widget == DashboardWidget::vpnButton) return kAndroid;
  if (widget == DashboardWidget::networkTakeover) return kDesktop;
  return kAllPlatforms;
}

const std::vector<DashboardWidget>& platformDefaultDashboardWidgets() {
  using W = DashboardWidget;
  static const std::vector<DashboardWidget> list = {W::currentOutbound, W::networkSpeed, W::outboundMode,
                                                    W::vpnButton,       W::networkTakeover, W::intranetIp,
                                                    W::serviceStatus,   W::profiles,     W::proxyGroups,
                                                    W::connectionStats};
  return list;
}

std::vector<DashboardWidget> dashboardWidgetsFromJson(const Json& list) {
  if (list.is_null() || !list.is_array()) return platformDefaultDashboardWidgets();
  bool current = false;
  for (const auto& item : list) current = current || (item.is_string() && item.get<std::string>() == "currentOutbound");
  DashboardWidgets out;
  if (current) {
    for (const auto& item : list)
      if (auto w = mapWidgetName(item)) addOnce(out, *w);
    return out;
  }
  std::vector<std::string> names;
  for (const auto& item : list) {
    std::string n = item.is_string() ? item.get<std::string>() : json::textForm(item);
    if (n == "outboundModeV2") n = "outboundMode";
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  const std::vector<std::string> oldDefaults = {"networkSpeed",  "systemProxyButton", "tunButton", "outboundMode",
                                                "networkDetection", "trafficUsage",   "intranetIp"};
  bool sameAsOld = names.size() == oldDefaults.size();
  for (const auto& n : oldDefaults) sameAsOld = sameAsOld && std::find(names.begin(), names.end(), n) != names.end();
  if (sameAsOld) return platformDefaultDashboardWidgets();
  DashboardWidgets mapped;
  for (const auto& item : list)
    if (auto w = mapWidgetName(item)) addOnce(mapped, *w);
  if (mapped.empty()) {
    bool allRemoved = true;
    for (const auto& item : list) {
      const std::string n = item.is_string() ? item.get<std::string>() : "";
      allRemoved = allRemoved && (n == "runTime" || n == "overrideDnsButton" || n == "overrideNtpButton");
    }
    if (allRemoved) return {DashboardWidget::currentOutbound};
    return platformDefaultDashboardWidgets();
  }
  out.push_back(DashboardWidget::currentOutbound);
  for (auto w : mapped) addOnce(out, w);
  return out;
}

void record::RequiredTextField::decode(const Json& object, std::string_view key, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end()) throw DecodeError("missing required text");
  out = json::readText(*it);
}

QV_RECORD_IMPL(Filter)

const std::vector<Filter>& defaultFilters() {
  static const std::vector<Filter> filters = {
      {"Hong Kong", "(?i)🇭🇰|港|(?<![a-z])hk(?![a-z])|hong\\s*kong"},
      {"Taiwan", "(?i)🇹🇼|台湾|台灣|台北|新北|彰化|(?<![a-z])tw(?![a-z])|taiwan"},
      {"Japan", "(?i)🇯🇵|日本|东京|東京|大阪|埼玉|(?<![a-z])jp(?![a-z])|japan|tokyo|osaka"},
      {"Singapore", "(?i)🇸🇬|新加坡|狮城|獅城|(?<![a-z])sg(?![a-z])|singapore"},
      {"United States",
       "(?i)🇺🇸|美国|美國|美西|美东|美東|洛杉矶|圣何塞|西雅图|硅谷|纽约|(?<![a-z])usa?(?![a-z])|united\\s*states"},
      {"South Korea", "(?i)🇰🇷|韩国|韓國|首尔|首爾|(?<![a-z])kr(?![a-z])|korea|seoul"},
      {"United Kingdom", "(?i)🇬🇧|英国|英國|伦敦|倫敦|(?<![a-z])(uk|gb)(?![a-z])|united\\s*kingdom|britain|london"},
      {"Remaining Traffic", "(?i)剩余|剩餘|已用|流量\\s*[:：]|traffic|remaining"},
      {"Expiry Date", "(?i)到期|过期|過期|有效期|expir"},
      {"Traffic Reset", "(?i)重置|reset"},
      {"Website & Notices",
       "(?i)官网|官網|网址|網址|域名|公告|套餐|客服|群组|群組|频道|頻道|website|telegram|(?<![a-z])tg(?![a-z])"},
  };
  return filters;
}

const TextList& defaultUserAgents() {
  static const TextList agents = {"dirar-verge/v2.4.2", "DirarforWindows/0.19.23"};
  return agents;
}

void record::DashboardWidgetsField::decode(const Json& object, std::string_view key, DashboardWidgets& out) {
  const auto it = object.find(key);
  out = dashboardWidgetsFromJson(it == object.end() ? Json() : *it);
}

void record::ColumnWidthsField::decode(const Json& object, std::string_view key, ColumnWidths& out) {
  const Json* tables = json::find(object, key);
  if (!tables || !tables->is_object()) return;
  ColumnWidths read;
  for (const auto& [table, columns] : tables->items()) {
    if (!columns.is_object()) continue;
    OrderedMap<std::string, double> widths;
    for (const auto& [column, width] : columns.items()) {
      if (!width.is_number()) continue;
      const double w = width.get<double>();
      if (std::isfinite(w) && w > 0) widths.appendNew(column, w);
    }
    if (!widths.empty()) read.appendNew(table, std::move(widths));
  }
  out = std::move(read);
}

void record::UserAgentsField::decode(const Json& object, std::string_view key, TextList& out) {
  if (object.contains(key)) {
    if (const Json* v = json::find(object, key)) out = Codec<TextList>::decode(*v);
    return;
  }
  const auto legacy = object.find("customUserAgent");
  if (legacy == object.end() || !legacy->is_string()) return;
  const std::string trimmed = QString::fromStdString(legacy->get<std::string>()).trimmed().toStdString();
  if (trimmed.empty()) return;
  const auto& defaults = defaultUserAgents();
  if (std::find(defaults.begin(), defaults.end(), trimmed) != defaults.end()) return;
  out = defaults;
  out.push_back(trimmed);
}

void record::SidebarExpandedField::decode(const Json& object, std::string_view key, bool& out) {
  const Json* v = object.contains(key) ? json::find(object, key) : json::find(object, "showLabel");
  if (v) out = json::readBool(*v);
}

void record::TabAnimationField::decode(const Json& object, std::string_view key, TabAnimation& out) {
  if (object.contains(key)) {
    if (const Json* v = json::find(object, key)) out = enumFromJson<TabAnimation>(*v);
    return;
  }
  const auto legacy = object.find("isAnimateToPage");
  if (legacy != object.end() && legacy->is_boolean())
    out = legacy->get<bool>() ? TabAnimation::slide : TabAnimation::fade;
}

QV_RECORD_IMPL(AppSettingProps)

AppSettingProps AppSettingProps::safeFromJson(const Json& json) {
  if (json.is_null()) return AppSettingProps{};
  return decodeSalvaging("app settings", json, &AppSettingProps::fromJson);
}

}  // namespace quorvex
