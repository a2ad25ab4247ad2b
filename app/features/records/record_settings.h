// What the record pages keep in the app settings: the requests page's
// grouping and the column widths of every record table.
#pragma once

#include "app/models/app_settings.h"
#include "app/models/enums.h"

#include <QString>

#include <map>
#include <optional>
#include <string>

namespace quorvex {

// The grouping stored under "requests"; none when missing or unknown.
std::optional<RecordGrouping> savedRecordGrouping(const AppSettingProps& settings);
// The settings with "requests" removed and, for a grouping, set again.
AppSettingProps withRecordGrouping(AppSettingProps settings, std::optional<RecordGrouping> grouping);

using RecordColumnWidths = std::map<QString, double>;

// The saved widths of one table, without any that is not a finite positive
// number.
RecordColumnWidths savedColumnWidths(const AppSettingProps& settings, const std::string& tableId);
// The settings with the table's widths set, and every table whose map is
// empty (this one too) removed.
AppSettingProps withColumnWidths(AppSettingProps settings, const std::string& tableId, const RecordColumnWidths& widths);
// The widths a layout may use: the finite positive ones.
RecordColumnWidths usableColumnWidths(const RecordColumnWidths& widths);

}  // namespace quorvex
