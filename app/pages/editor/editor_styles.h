// The plain maths of the editor page and its view: the syntax colours of
// light and dark schemes, the code and line-number text styles, the text's
// inner padding, the find panel's counter and layout switch, the context
// menu's entries and the scrollbar's hint.
#pragma once

#include "app/editor/view/code_field.h"
#include "app/editor/view/syntax_highlighter.h"
#include "app/models/enums.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/text_style.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex {

// The highlight class map handed to the component for a scheme.
EditorTheme editorHighlightTheme(const ui::ColorScheme& scheme, Language language);

// The code font at `fontSize`, falling back to the emoji family and then
// to the footnote style's families.
ui::TextStyle editorCodeTextStyle(double fontSize, const ui::TextStyle& footnote);
// Line numbers: 12 px, tabular figures, the footnote style's families.
ui::TextStyle editorLineNumberStyle(const ui::TextStyle& footnote);

// Top 8 while the find panel shows (it keeps its own margin), else the
// app bar's inset; right 16; bottom the content's bottom inset.
EdgeInsets editorInnerPadding(bool findActive, double appBarInset, double bottomInset);

// The find field's counter: none for an empty query, "3/17", or `none`.
std::optional<QString> findCounterText(const QString& query, std::int64_t matchCount, std::int64_t currentIndex,
                                       const QString& none);
// Below 440 logical pixels times the text scale the panel stacks its rows.
inline constexpr double kFindPanelTableWidth = 440;
bool findPanelStacks(double width, double textScale);

enum class EditorMenuEntry { cut, copy, paste, selectAll };
// What the context menu offers, in order.
std::vector<EditorMenuEntry> editorMenuEntries(bool selectionCollapsed, bool readOnly, bool allSelected);

// The scrub hint: "120 / 3400".
QString editorScrollbarHint(std::int64_t lineNumber, std::int64_t lineCount);

}  // namespace quorvex
