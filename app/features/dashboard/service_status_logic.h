// How a service check reads on the dashboard: its text and colour role,
// and the summary over the shown services. Shared by the card and sheet.
#pragma once

#include "app/net/service_probes.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::dashboard {

// Mirrors the prober's phases, so this layer needs no state headers.
enum class ServicePhase { empty, probing, failed, fresh };
enum class StatusTone { neutral, success, warning, error };

QString serviceStatusLabel(const AppLocalizations& t, ServiceProbeStatus status);
// The dot's (and, except for `available`, the text's) colour role.
StatusTone serviceStatusTone(ServiceProbeStatus status);

struct ServiceView {
  ServiceTarget target = ServiceTarget::google;
  ServicePhase phase = ServicePhase::empty;
  std::optional<ServiceCheck> check;
};

// The phase shown while the start hold hides failures.
ServicePhase shownPhase(ServicePhase entry, bool held);

struct StatusText {
  QString text;
  StatusTone tone = StatusTone::neutral;
};
StatusText statusOf(const AppLocalizations& t, const ServiceView& v);
// None: no dot.
std::optional<StatusTone> dotOf(const ServiceView& v);

struct SummaryChip {
  QString text;
  bool warn = false;
};
// "n issues" (warn), "All available" when every view has a check, else none.
std::optional<SummaryChip> serviceSummary(const AppLocalizations& t, const std::vector<ServiceView>& views);

// Targets the card shows: one row on phones, two on desktops.
inline int shownServiceCount(int columns, bool mobile) { return columns * (mobile ? 1 : 2); }

// The manager's writes. `toggle` keeps the disabled ids without repeats in
// the order they were switched off; `reorder` stores every target's id.
std::vector<std::string> toggledDisabled(std::vector<std::string> disabled, ServiceTarget target, bool on);
std::vector<std::string> reorderedServiceIds(const std::vector<ServiceTarget>& ordered, std::size_t from,
                                             std::size_t to);

}  // namespace quorvex::dashboard
