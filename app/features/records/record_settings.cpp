/*
 * Reads and writes the record pages' share of the app settings. The writers change their own
 * by-value copy and return it, so nothing takes effect until the caller stores the result. Widths
 * pass the same check on reading and on writing.
 */
#include "app/features/records/record_settings.h"

#include <cmath>

namespace quorvex {

namespace {
constexpr const char* kGroupingKey = "requests";
// The finite check is needed for infinity, which would pass `w > 0`; NaN fails both.
bool usableWidth(double w) { return std::isfinite(w) && w > 0; }
}  // namespace

std::optional<RecordGrouping> savedRecordGrouping(const AppSettingProps& settings) {
  const std::string* name = settings.recordGroupings.find(kGroupingKey);
  if (!name) return std::nullopt;
  return recordGroupingFromName(*name);
}

AppSettingProps withRecordGrouping(AppSettingProps settings, std::optional<RecordGrouping> grouping) {
  settings.recordGroupings.remove(kGroupingKey);
  if (grouping) settings.recordGroupings.set(kGroupingKey, std::string(enumName(*grouping)));
  return settings;
}

RecordColumnWidths savedColumnWidths(const AppSettingProps& settings, const std::string& tableId) {
  RecordColumnWidths out;
  if (const auto* table = settings.tableColumnWidths.find(tableId))
    for (const auto& [column, width] : *table)
      if (usableWidth(width)) out[QString::fromStdString(column)] = width;
  return out;
}

AppSettingProps withColumnWidths(AppSettingProps settings, const std::string& tableId, const RecordColumnWidths& widths) {
  OrderedMap<std::string, double> table;
  for (const auto& [column, width] : widths)
    if (usableWidth(width)) table.set(column.toStdString(), width);
  // Set even when no usable width is left: the empty entry replaces the old one and the loop below
  // then drops it, which is how a table's saved widths are cleared.
  settings.tableColumnWidths.set(tableId, std::move(table));
  ColumnWidths kept;
  for (const auto& [id, columns] : settings.tableColumnWidths)
    if (!columns.empty()) kept.appendNew(id, columns);
  settings.tableColumnWidths = std::move(kept);
  return settings;
}

RecordColumnWidths usableColumnWidths(const RecordColumnWidths& widths) {
  RecordColumnWidths out;
  for (const auto& [column, width] : widths)
    if (usableWidth(width)) out[column] = width;
  return out;
}

}  // namespace quorvex
