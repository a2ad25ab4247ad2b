/*
 * Asks the core to check filter patterns, looks up preset labels and styles the one-line filter
 * text.
 */
#include "app/views/filter_texts.h"

#include "app/core/core_handler.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/shared_visuals.h"

#include <algorithm>

namespace quorvex::views {

Task<std::optional<std::map<Int, std::string>>> checkFilters(state::Container& cells,
                                                              std::vector<std::string> patterns) {
  const bool allEmpty = std::all_of(patterns.begin(), patterns.end(), [](const std::string& p) { return p.empty(); });
  if (allEmpty) co_return std::map<Int, std::string>{};
  CoreQueriesAction& core = *cells.read(state::coreQueriesActionProvider);
  // An unavailable core gives no result rather than an empty map, which would read as "no pattern
  // was rejected".
  if (!core.available()) co_return std::nullopt;
  try {
    auto checking = core.validateFilters(patterns);
    std::map<Int, std::string> issues = co_await checking;
    co_return issues;
  } catch (const std::exception&) {
    // A failed check ends like an unavailable core, so callers have one case for "not checked".
    co_return std::nullopt;
  }
}

// Compares the text exactly, not what the expressions match; if two presets share a regex, the
// first in the library gives the label.
std::optional<std::string> filterPresetLabel(const std::vector<Filter>& library, const std::string& regex) {
  for (const Filter& f : library)
    if (f.regex == regex) return f.label;
  return std::nullopt;
}

FilterRegexText::FilterRegexText(QString text, QWidget* parent)
    : RecordLineText(
          std::move(text),
          [](QWidget* c) {
            // The style is worked out by a callback from the widget it is given, so font and
            // colour follow that widget's theme.
            ui::TextStyle s = toJetBrainsMono(ui::textStyleOf(c, ui::AppTextStyle::footnote));
            s.color = ui::colorScheme(c)->outline;
            return s;
          },
          Qt::AlignLeft, 1, parent) {}

}  // namespace quorvex::views
