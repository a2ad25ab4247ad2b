#include "app/models/enums.h"

#include <cmath>

namespace quorvex {

Mode nextMode(Mode mode) {
  switch (mode) {
    case Mode::rule: return Mode::global;
    case Mode::global: return Mode::direct;
    case Mode::direct: return Mode::rule;
  }
  return Mode::rule;
}

double fontSize(EditorFontSize size) {
  switch (size) {
    case EditorFontSize::standard: return 16.0;
    case EditorFontSize::large: return 18.0;
    case EditorFontSize::extraLarge: return 20.0;
  }
  return 16.0;
}

std::vector<std::uint32_t> physicalKeys(KeyboardModifier modifier) {
  switch (modifier) {
    case KeyboardModifier::alt: return {0x000700E2, 0x000700E6};
    case KeyboardModifier::capsLock: return {0x00070039};
    case KeyboardModifier::control: return {0x000700E0, 0x000700E4};
    case KeyboardModifier::fn: return {0x00000012};
    case KeyboardModifier::meta: return {0x000700E3, 0x000700E7};
    case KeyboardModifier::shift: return {0x000700E1, 0x000700E5};
  }
  return {};
}

std::string_view modifierLabel(KeyboardModifier modifier) {
  switch (modifier) {
    case KeyboardModifier::alt: return "Alt";
    case KeyboardModifier::capsLock: return "Caps Lock";
    case KeyboardModifier::control: return "Ctrl";
    case KeyboardModifier::fn: return "Fn";
    case KeyboardModifier::meta: return "Win";
    case KeyboardModifier::shift: return "Shift";
  }
  return "";
}

std::string_view serviceHost(IpQualitySource source) {
  switch (source) {
    case IpQualitySource::identMe: return "ident.me";
    case IpQualitySource::ipApiCom: return "ip-api.com";
    case IpQualitySource::ipQuery: return "api.ipquery.io";
    case IpQualitySource::ipLocate: return "iplocate.io";
    case IpQualitySource::proxyCheck: return "proxycheck.io";
    case IpQualitySource::ipApiIs: return "api.ipapi.is";
  }
  return "";
}

ViewMode viewModeForWidth(double width) {
  if (std::isnan(width)) return ViewMode::desktop;
  if (width <= 600) return ViewMode::mobile;
  if (width <= 840) return ViewMode::laptop;
  return ViewMode::desktop;
}

TrafficUnit trafficUnitFor(double bytes) {
  int divisions = 0;
  while (bytes >= 1024 && divisions < 4) {
    bytes /= 1024;
    ++divisions;
  }
  return static_cast<TrafficUnit>(divisions);
}

std::optional<RecordGrouping> recordGroupingFromName(std::string_view name) {
  return enumFromName<RecordGrouping>(name);
}

}  // namespace quorvex
