// The target and rule cells of a connection or request row: shared by the
// record pages and the dashboard's connections table.
#pragma once

#include "app/models/core_results.h"

class QWidget;

namespace quorvex::views {

// The host (or address), then ":port" muted and a "MITM" label when the
// connection went through it; one line.
QWidget* trackerTargetText(const TrackerInfo& info);
// The rule muted, then its payload; one line.
QWidget* trackerRuleText(const TrackerInfo& info);
// Show `info` in a cell made by the function above for another connection,
// in place; false when its parts differ (a port, a label more or less).
bool updateTrackerTargetText(QWidget* cell, const TrackerInfo& info);
bool updateTrackerRuleText(QWidget* cell, const TrackerInfo& info);

}  // namespace quorvex::views
