/*
 * Turns the state of a service check into what the dashboard shows: a label, a colour role, a dot
 * and a summary chip. A check result takes precedence, and the phase decides only while there is
 * none. The functions keep no state and take their texts from the localisations passed in. The
 * last two build new id lists for switching a service on or off and for moving one.
 */
#include "app/features/dashboard/service_status_logic.h"

#include "app/l10n/app_localizations.h"

#include <algorithm>

namespace quorvex::dashboard {

using S = ServiceProbeStatus;

QString serviceStatusLabel(const AppLocalizations& t, ServiceProbeStatus status) {
  switch (status) {
    case S::available: return t.serviceAvailable();
    case S::unavailable: return t.serviceUnavailable();
    case S::restricted: return t.serviceRestricted();
    case S::disallowedIsp: return t.serviceDisallowedIsp();
    case S::blocked: return t.serviceBlocked();
    case S::unsupportedRegion: return t.serviceUnsupportedRegion();
    case S::originalsOnly: return t.serviceOriginalsOnly();
    case S::comingSoon: return t.serviceComingSoon();
    case S::timeout: return t.timeout();
    // Shares the return below the switch, which also catches a value outside the enum.
    case S::failed: break;
  }
  return t.serviceFailed();
}

StatusTone serviceStatusTone(ServiceProbeStatus status) {
  switch (status) {
    case S::available: return StatusTone::success;
    case S::unavailable:
    case S::timeout:
    case S::failed: return StatusTone::error;
    default: return StatusTone::warning;
  }
}

ServicePhase shownPhase(ServicePhase entry, bool held) {
  return held && entry == ServicePhase::failed ? ServicePhase::probing : entry;
}

StatusText statusOf(const AppLocalizations& t, const ServiceView& v) {
  if (v.check) {
    if (v.check->status == S::available) {
      // A measured delay replaces the label, so a delay of 42 reads "42 ms".
      if (v.check->delay) return {QString::number(*v.check->delay) + QStringLiteral(" ms"), StatusTone::neutral};
      return {serviceStatusLabel(t, S::available), StatusTone::neutral};
    }
    return {serviceStatusLabel(t, v.check->status), serviceStatusTone(v.check->status)};
  }
  switch (v.phase) {
    case ServicePhase::probing: return {t.loading(), StatusTone::neutral};
    case ServicePhase::failed: return {serviceStatusLabel(t, S::failed), StatusTone::error};
    default: return {t.servicePending(), StatusTone::neutral};
  }
}

std::optional<StatusTone> dotOf(const ServiceView& v) {
  if (v.check) return serviceStatusTone(v.check->status);
  if (v.phase == ServicePhase::failed) return StatusTone::error;
  return std::nullopt;
}

// A failed phase without a check counts as abnormal too. One available service beside one still
// probing gives no chip, and neither does an empty list.
std::optional<SummaryChip> serviceSummary(const AppLocalizations& t, const std::vector<ServiceView>& views) {
  int abnormal = 0;
  bool allChecked = true;
  for (const ServiceView& v : views) {
    if (v.check) {
      if (v.check->status != S::available) ++abnormal;
    } else {
      allChecked = false;
      if (v.phase == ServicePhase::failed) ++abnormal;
    }
  }
  if (abnormal >= 1) return SummaryChip{t.serviceAbnormalCount(abnormal), true};
  if (allChecked && !views.empty()) return SummaryChip{t.serviceAllAvailable(), false};
  return std::nullopt;
}

// The id is taken out wherever it stands and appended only when switched off: [a, b, a] with a
// switched off becomes [b, a].
std::vector<std::string> toggledDisabled(std::vector<std::string> disabled, ServiceTarget target, bool on) {
  const std::string id(serviceTargetId(target));
  std::vector<std::string> out;
  for (std::string& d : disabled)
    if (d != id && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(std::move(d));
  if (!on) out.push_back(id);
  return out;
}

std::vector<std::string> reorderedServiceIds(const std::vector<ServiceTarget>& ordered, std::size_t from,
                                             std::size_t to) {
  std::vector<ServiceTarget> list = ordered;
  if (from < list.size() && to < list.size()) {
    const ServiceTarget t = list[from];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    // `to` is the index after the removal: moving 0 to 2 in [a, b, c] leaves [b, c], then inserts
    // at the end for [b, c, a]. An index out of range keeps the order.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), t);
  }
  std::vector<std::string> ids;
  for (ServiceTarget t : list) ids.emplace_back(serviceTargetId(t));
  return ids;
}

}  // namespace quorvex::dashboard
