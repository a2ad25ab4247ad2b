// The page's plain maths: colours, styles, paddings, the counter, the
// panel's layout switch, the menu's entries, and where a route's file may be.
#include "app/editor/view/code_field.h"
#include "app/pages/editor/editor_route.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/pages/editor/editor_styles.h"
#include "app/views/route_table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Checks the editor's helpers by calling them with fixed values and comparing the results, without
// opening a page. Small colour schemes built here feed the highlight theme, while a seeded scheme
// serves the contrast check, where realistic colours matter. The menu and theme rules are tables
// of cases, so a new rule is usually one more row. Only the route test touches the disk, because
// links can be judged only on real folders.
ui::ColorScheme schemeOf(ui::Brightness b) {
  ui::ColorScheme s;
  s.brightness = b;
  s.onSurface = ui::Color::fromArgb(0xFF101010);
  s.surface = ui::Color::fromArgb(0xFFFAFAFA);
  return s;
}

// The name must be in the theme and must carry a colour, since neither is checked here. An entry
// such as "emphasis", which has no colour, cannot be passed.
ui::Argb colourOf(const EditorTheme& t, const char* name) { return t.at(QString::fromLatin1(name)).color->toArgb(); }

// Pins the colours by brightness and language. The same name may differ by language: a light
// "keyword" is one colour in YAML and another in JSON. The "root" entry takes its text colour and
// background from the scheme, not from a fixed table.
TEST(EditorStyles, LightAndDarkMapsWithTheirExtraEntries) {
  struct Case {
    ui::Brightness brightness;
    Language language;
    const char* name;
    ui::Argb colour;
  };
  const Case cases[] = {
      {ui::Brightness::light, Language::yaml, "comment", 0xFFA0A1A7},
      {ui::Brightness::dark, Language::yaml, "comment", 0xFF5C6370},
      {ui::Brightness::light, Language::yaml, "keyword", 0xFFA626A4},
      {ui::Brightness::light, Language::json, "keyword", 0xFF0184BB},  // true, false, null as literals
      {ui::Brightness::dark, Language::json, "keyword", 0xFF56B6C2},
      {ui::Brightness::light, Language::yaml, "attr", 0xFFE45649},  // the name colour, not the variable one
      {ui::Brightness::dark, Language::yaml, "property", 0xFFE06C75},
      {ui::Brightness::dark, Language::yaml, "title.function", 0xFF61AEEE},
      {ui::Brightness::light, Language::yaml, "title.class.inherited", 0xFFC18401},
      {ui::Brightness::dark, Language::yaml, "variable.language", 0xFFE6C07B},
      {ui::Brightness::dark, Language::yaml, "number", 0xFFD19A66},
      {ui::Brightness::light, Language::yaml, "root", 0xFF101010},
  };
  for (const Case& c : cases) {
    const EditorTheme t = editorHighlightTheme(schemeOf(c.brightness), c.language);
    EXPECT_EQ(colourOf(t, c.name), c.colour) << c.name;
  }
  const EditorTheme t = editorHighlightTheme(schemeOf(ui::Brightness::light), Language::yaml);
  EXPECT_EQ(t.at("root").backgroundColor->toArgb(), 0xFFFAFAFAu);
  EXPECT_TRUE(t.at("comment").italic.value_or(false));
  EXPECT_FALSE(t.at("emphasis").color.has_value());
  EXPECT_EQ(t.at("strong").fontWeight, 700);
}

// Search matches sit under the code: every syntax colour keeps most of its
// contrast over them, and a key stays readable, in either theme.
TEST(EditorStyles, SyntaxColoursReadOverSearchMatches) {
  for (ui::Brightness b : {ui::Brightness::light, ui::Brightness::dark}) {
    const ui::ColorSchemePtr scheme = ui::seededColorScheme(b, 0xFF1E88E5);
    const EditorTheme t = editorHighlightTheme(*scheme, Language::yaml);
    const ui::Color ground = *t.at("root").backgroundColor;
    for (ui::Argb match : {CodeField::kCurrentMatchColor, CodeField::kOtherMatchColor}) {
      // The match colour is blended onto the background first, because contrast has to be measured
      // against what is really seen behind the text.
      const ui::Color under = ui::compositeOver(ui::Color::fromArgb(match), ground);
      for (const auto& [name, style] : t) {
        // Some entries set only a weight or a slant and have no contrast of their own to compare.
        if (!style.color) continue;
        const double plain = ui::contrastRatio(*style.color, ground);
        const double over = ui::contrastRatio(*style.color, under);
        // The bound is relative, so a colour that is pale to begin with is not held to a fixed
        // ratio: one with 5.0 on the plain background must keep at least 4.0.
        EXPECT_GE(over, 0.8 * plain) << name.toStdString() << " over " << std::hex << match;
      }
      EXPECT_GE(ui::contrastRatio(*t.at("attr").color, under), 3.0) << std::hex << match;
    }
  }
}

TEST(EditorStyles, CodeAndLineNumberFonts) {
  ui::TextStyle footnote;
  footnote.fontFamily = QStringLiteral("Inter");
  footnote.fontFamilyFallback = QStringList{QStringLiteral("Noto Sans")};
  const ui::TextStyle code = editorCodeTextStyle(18, footnote);
  EXPECT_EQ(code.fontFamily, QStringLiteral("JetBrainsMono"));
  EXPECT_EQ(code.fontSize, 18);
  // The order matters, as fonts are tried from the front: the emoji font, then the caller's
  // family, then the caller's own fallbacks.
  EXPECT_EQ(*code.fontFamilyFallback, (QStringList{"Twemoji", "Inter", "Noto Sans"}));
  EXPECT_FALSE(code.color.has_value());
  const ui::TextStyle numbers = editorLineNumberStyle(footnote);
  EXPECT_EQ(numbers.fontSize, 12);
  // Tabular figures share one width, so the line numbers stay aligned as digits change.
  EXPECT_TRUE(numbers.hasFeature("tnum"));
  EXPECT_EQ(numbers.fontFamily, QStringLiteral("Inter"));
}

TEST(EditorStyles, PaddingCounterLayoutAndHint) {
  // With the panel open the top is 8 and the 84 passed in is ignored; without it the 84 is used.
  // The bottom value of 20 passes through in both cases.
  EXPECT_EQ(editorInnerPadding(true, 84, 20), (EdgeInsets{0, 8, 16, 20}));
  EXPECT_EQ(editorInnerPadding(false, 84, 20), (EdgeInsets{0, 84, 16, 20}));
  // An empty query gives no counter even though 5 matches are passed in.
  EXPECT_EQ(findCounterText("", 5, 0, "None"), std::nullopt);
  EXPECT_EQ(findCounterText("x", 0, -1, "None"), QStringLiteral("None"));
  // The index counts from zero and the display from one, so index 2 of 17 reads "3/17".
  EXPECT_EQ(findCounterText("x", 17, 2, "None"), QStringLiteral("3/17"));
  EXPECT_EQ(findCounterText("x", 1, 0, "None"), QStringLiteral("1/1"));
  // Exactly 440 still fits on one row and anything below stacks. A larger scale raises the need:
  // at 1.2, a width of 500 is no longer enough.
  EXPECT_FALSE(findPanelStacks(440, 1));
  EXPECT_TRUE(findPanelStacks(439.5, 1));
  EXPECT_TRUE(findPanelStacks(500, 1.2));
  EXPECT_EQ(editorScrollbarHint(120, 3400), QStringLiteral("120 / 3400"));
}

// Copy needs a selection, paste a writable text, and cut needs both. Select all drops out once
// everything is selected. The comparison covers order too, so the entries must come in the order
// shown.
TEST(EditorStyles, MenuEntriesByTheSelection) {
  using E = EditorMenuEntry;
  struct Case {
    bool collapsed, readOnly, allSelected;
    std::vector<E> entries;
  };
  const Case cases[] = {
      {false, true, false, {E::copy, E::selectAll}},
      {false, true, true, {E::copy}},
      {true, true, true, {}},  // an empty document: no menu
      {true, false, false, {E::paste, E::selectAll}},
      {false, false, false, {E::cut, E::copy, E::paste, E::selectAll}},
  };
  for (const Case& c : cases) EXPECT_EQ(editorMenuEntries(c.collapsed, c.readOnly, c.allSelected), c.entries);
}

TEST(EditorRoute, TheFileMustStayInsideTheDataFolder) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  QDir(root.path()).mkpath("data/profiles");
  QDir(root.path()).mkpath("outside");
  const QString data = root.path() + "/data";
  QFile(data + "/config.yaml").open(QIODevice::WriteOnly);
  // One link leads out of the data folder and one stays within it, so the check has to follow
  // links and cannot simply refuse them.
  QFile::link(root.path() + "/outside", data + "/escape");
  QFile::link(data + "/profiles", data + "/inner");
  // The expected path is built from the canonical folder, because the temporary folder may itself
  // be reached through a link.
  EXPECT_EQ(resolveEditorFile(data, "config.yaml"), QFileInfo(data).canonicalFilePath() + "/config.yaml");
  EXPECT_NO_THROW(resolveEditorFile(data, "profiles/none.yaml"));  // missing: the load reports it
  EXPECT_NO_THROW(resolveEditorFile(data, "inner/x.yaml"));
  // "profiles/../../x" first steps back into the data folder and then out of it. Backslashes and
  // drive letters are refused on whatever platform the test runs, and so is the outward link
  // itself, not only a file behind it.
  for (const char* bad : {"", "../x", "profiles/../../x", "/etc/passwd", "..\\x", "C:\\x", "escape/x.yaml", "escape"})
    EXPECT_THROW(resolveEditorFile(data, bad), views::RouteError) << bad;
  // The extension is matched without regard to case.
  EXPECT_EQ(editorLanguageOfFile("a.YML"), Language::yaml);
  EXPECT_EQ(editorLanguageOfFile("a.js"), Language::javaScript);
  EXPECT_EQ(editorLanguageOfFile("a.txt"), Language::text);
}

}  // namespace
}  // namespace quorvex
