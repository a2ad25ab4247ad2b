/*
 * Pure functions that turn page state into values for the code component, its find panel and its
 * menus. The highlight theme is built in layers: a colour table fills a map from class name to
 * style, aliases then copy or replace some entries, and the root entry comes from the scheme
 * itself. The rest map flags and numbers to styles, insets, strings and menu entries. Nothing here
 * keeps mutable state, so a result depends on the arguments alone.
 */
#include "app/pages/editor/editor_styles.h"

#include <array>
#include <initializer_list>

namespace quorvex {

namespace {

// One colour pair shared by several highlight classes. The class list does not own its array, so
// rows are brace-initialised in place inside the static table, which keeps the arrays alive.
struct ThemeRow {
  std::initializer_list<const char*> classes;
  ui::Argb light;
  ui::Argb dark;
  bool italic = false;
};

HighlightStyle coloured(ui::Argb argb, bool italic) {
  HighlightStyle s;
  s.color = ui::Color::fromArgb(argb);
  if (italic) s.italic = true;
  return s;
}

}  // namespace

EditorTheme editorHighlightTheme(const ui::ColorScheme& scheme, Language language) {
  // Built once, on the first call. No class name occurs in two rows, so the order of the rows does
  // not matter.
  static const std::array<ThemeRow, 8> rows{{
      {{"comment", "quote"}, 0xFFA0A1A7, 0xFF5C6370, true},
      {{"doctag", "keyword", "formula"}, 0xFFA626A4, 0xFFC678DD},
      {{"section", "name", "selector-tag", "deletion", "subst"}, 0xFFE45649, 0xFFE06C75},
      {{"literal"}, 0xFF0184BB, 0xFF56B6C2},
      {{"string", "regexp", "addition", "attribute", "meta-string"}, 0xFF50A14F, 0xFF98C379},
      {{"attr", "variable", "template-variable", "type", "selector-class", "selector-attr", "selector-pseudo",
        "number"},
       0xFF986801, 0xFFD19A66},
      {{"symbol", "bullet", "link", "meta", "selector-id", "title"}, 0xFF4078F2, 0xFF61AEEE},
      {{"built_in", "title.class_", "class-title"}, 0xFFC18401, 0xFFE6C07B},
  }};
  const bool dark = scheme.brightness == ui::Brightness::dark;
  EditorTheme theme;
  for (const ThemeRow& row : rows)
    for (const char* name : row.classes)
      theme[QString::fromLatin1(name)] = coloured(dark ? row.dark : row.light, row.italic);
  HighlightStyle emphasis;
  emphasis.italic = true;
  theme[QStringLiteral("emphasis")] = emphasis;
  HighlightStyle strong;
  strong.fontWeight = 700;
  theme[QStringLiteral("strong")] = strong;

  // Attributes and properties take the name colour, not the variable one.
  const HighlightStyle name = theme.at(QStringLiteral("name"));
  // Replaces the table's own colour for attr: in a light scheme it goes from 0xFF986801 to
  // 0xFFE45649.
  theme[QStringLiteral("attr")] = name;
  theme[QStringLiteral("property")] = name;
  theme[QStringLiteral("title.function")] = theme.at(QStringLiteral("title"));
  const HighlightStyle classTitle = theme.at(QStringLiteral("title.class_"));
  theme[QStringLiteral("title.class")] = classTitle;
  theme[QStringLiteral("title.class.inherited")] = classTitle;
  theme[QStringLiteral("variable.language")] = theme.at(QStringLiteral("built_in"));
  // true, false and null read as literals in JSON.
  if (language == Language::json) theme[QStringLiteral("keyword")] = theme.at(QStringLiteral("literal"));
  // The root entry carries the plain text and background colours, taken from the scheme and not
  // from the table.
  HighlightStyle root;
  root.color = scheme.onSurface;
  root.backgroundColor = scheme.surface;
  theme[QStringLiteral("root")] = root;
  return theme;
}

ui::TextStyle editorCodeTextStyle(double fontSize, const ui::TextStyle& footnote) {
  ui::TextStyle s;
  s.fontFamily = QStringLiteral("JetBrainsMono");
  s.fontSize = fontSize;
  QStringList fallback{QStringLiteral("Twemoji")};
  // Either part may be unset; with neither, the emoji family is the only fallback.
  if (footnote.fontFamily) fallback << *footnote.fontFamily;
  if (footnote.fontFamilyFallback) fallback << *footnote.fontFamilyFallback;
  s.fontFamilyFallback = fallback;
  return s;
}

ui::TextStyle editorLineNumberStyle(const ui::TextStyle& footnote) {
  ui::TextStyle s;
  s.fontSize = 12;
  s.fontFeatures = std::vector<ui::FontFeature>{{"tnum", 1}};
  s.fontFamily = footnote.fontFamily;
  s.fontFamilyFallback = footnote.fontFamilyFallback;
  return s;
}

EdgeInsets editorInnerPadding(bool findActive, double appBarInset, double bottomInset) {
  return EdgeInsets{0, findActive ? 8.0 : appBarInset, 16, bottomInset};
}

std::optional<QString> findCounterText(const QString& query, std::int64_t matchCount, std::int64_t currentIndex,
                                       const QString& none) {
  // Tested before the count, so an empty field shows no counter instead of the text for no
  // matches.
  if (query.isEmpty()) return std::nullopt;
  if (matchCount < 1) return none;
  // The index counts from zero: index 2 of 17 matches reads "3/17".
  return QStringLiteral("%1/%2").arg(currentIndex + 1).arg(matchCount);
}

// The comparison is strict: at scale 1.5 the limit is 660, so 659 stacks and 660 does not.
bool findPanelStacks(double width, double textScale) { return width < kFindPanelTableWidth * textScale; }

// The list can be empty: read-only, nothing selected and allSelected true, as in an empty
// document.
std::vector<EditorMenuEntry> editorMenuEntries(bool selectionCollapsed, bool readOnly, bool allSelected) {
  std::vector<EditorMenuEntry> out;
  if (!selectionCollapsed && !readOnly) out.push_back(EditorMenuEntry::cut);
  if (!selectionCollapsed) out.push_back(EditorMenuEntry::copy);
  if (!readOnly) out.push_back(EditorMenuEntry::paste);
  if (!allSelected) out.push_back(EditorMenuEntry::selectAll);
  return out;
}

QString editorScrollbarHint(std::int64_t lineNumber, std::int64_t lineCount) {
  return QStringLiteral("%1 / %2").arg(lineNumber).arg(lineCount);
}

}  // namespace quorvex
