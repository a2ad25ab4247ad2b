// Proxy-name filter texts: several regular expressions kept in one text,
// separated by a backquote; their split and join, the one-line view of a
// filter, the core's check of patterns, and the library's preset lookup.
#pragma once

#include "app/common/task.h"
#include "app/models/app_settings.h"
#include "app/models/dirar_config.h"
#include "app/providers/state/cell.h"
#include "app/views/record_views.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::views {

using ::quorvex::filterParts;
using ::quorvex::joinFilterParts;

// The core's errors by pattern index: an empty map when every pattern is
// empty (the core is not asked) or none was rejected; none when the check
// could not be made. Never throws.
Task<std::optional<std::map<Int, std::string>>> checkFilters(state::Container& cells,
                                                              std::vector<std::string> patterns);

// The label of the stored filter whose regex equals `regex`, if any.
std::optional<std::string> filterPresetLabel(const std::vector<Filter>& library, const std::string& regex);

// A filter text on one line: monospace, footnote size, tertiary colour,
// cut with an ellipsis.
class FilterRegexText : public RecordLineText {
 public:
  explicit FilterRegexText(QString text, QWidget* parent = nullptr);
};

}  // namespace quorvex::views
