/*
 * Checks the card widget with its info header and divider, partly through static functions that
 * need no window and partly through live widget trees. Colours, padding, minimum size and tap
 * target are worked out from plain values, so those checks compare tables. The level, icon and
 * focus checks build a card around a content widget, because the content finds its surface level
 * and icon defaults by looking up through its parents. The key checks also need a shown, active
 * window.
 */
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

// Each row adds a condition that overrides an earlier one: the error row is also selected and
// filled, yet gets the error colours. The first colour of a triple is the icon's.
TEST(Card, ColourRulesApplyInOrder) {
  const ColorScheme& s = *Theme::fallback()->colorScheme();
  const Color level = colorOf(SurfaceLevel::card, s);
  auto press = [] {};
  struct Case {
    const char* name;
    CardArgs args;
    CardColors expected;
  };
  const Case cases[] = {
      {"no press: dimmed", {}, {s.onSurface.opacity38(), s.onSurface.opacity38(), level}},
      {"inert keeps normal colours", {.inert = true}, {s.primary, s.onSurfaceVariant, level}},
      {"selected without fill", {.selected = true, .onPressed = press}, {s.primary, s.onSurfaceVariant, level}},
      {"selected and filled",
       {.selected = true, .fillWhenSelected = true, .onPressed = press},
       {s.onPrimary, s.onPrimary, s.primary}},
      {"error wins over selection",
       {.selected = true, .fillWhenSelected = true, .error = true, .onPressed = press},
       {s.onErrorContainer, s.onErrorContainer, s.errorContainer}},
  };
  // The row's name is printed on failure, and EXPECT lets the remaining rows run.
  for (const Case& c : cases) EXPECT_EQ(cardColorsOf(s, SurfaceLevel::card, c.args), c.expected) << c.name;
}

TEST(Card, DensityPaddingMinimumAndTapTarget) {
  // One density unit is worth 4 pixels. At -2 the vertical padding falls from 8 to 8 - 8 = 0 while
  // the horizontal 12 stays, so a negative density does not narrow the card; at +1 both directions
  // grow by 4.
  const QMarginsF compact = Card::paddingOf(VisualDensity{-2, -2}, QMarginsF(12, 8, 12, 8));
  EXPECT_EQ(compact, QMarginsF(12, 0, 12, 0));
  EXPECT_EQ(Card::paddingOf(VisualDensity{1, 1}, QMarginsF(12, 8, 12, 8)), QMarginsF(16, 12, 16, 12));
  const BoxConstraints min = Card::minimumOf(VisualDensity{-2, -2});
  // The same 4 pixels per unit apply here: 64 - 2 × 4 = 56.
  EXPECT_EQ(min.minWidth, 56);
  EXPECT_EQ(min.minHeight, 32);
  EXPECT_EQ(Card::minimumOf(VisualDensity{}).minWidth, 64);
  EXPECT_EQ(Card::tapTargetOf(*ThemeData::make({.tapTargetSize = TapTargetSize::padded, .visualDensity = VisualDensity{}})), QSizeF(48, 48));
  EXPECT_EQ(Card::tapTargetOf(*ThemeData::make({.tapTargetSize = TapTargetSize::shrinkWrap})), QSizeF(0, 0));
}

TEST(Card, SitsOneLevelUpAndGivesItsContentTheNextLevel) {
  QWidget page;
  new SurfaceScope(&page, SurfaceLevel::card);
  auto* label = new QWidget();
  auto* card = new Card(label, {.onPressed = [] {}}, &page);
  // The page is at card level, so a card placed on it moves one step up to block, and content
  // raised inside that card lands on inset.
  EXPECT_EQ(card->level(), SurfaceLevel::block);
  EXPECT_EQ(SurfaceScope::of(label), SurfaceLevel::block);
  EXPECT_EQ(raisedSurfaceLevel(label), SurfaceLevel::inset);
  EXPECT_TRUE(card->enabled());
  // The icon is made after the label has joined the card, so its size and colour come from the
  // card above it.
  auto* icon = new GlyphIcon(Glyphs::check(), label);
  EXPECT_EQ(icon->shownSize(), 20);
  EXPECT_EQ(icon->shownColor(), card->colors().icon);
  // The new arguments include a press handler, yet inert still turns the card off. Its icon keeps
  // the primary colour instead of the dimmed one.
  card->setArgs({.inert = true, .onPressed = [] {}});
  EXPECT_FALSE(card->enabled());  // inert: no presses, normal colours
  EXPECT_EQ(card->colors().icon, Theme::of(card)->colorScheme()->primary);
}

TEST(Card, RightArrowEntersTheTrailingActionThatTabSkips) {
  QWidget window;
  window.resize(300, 100);
  auto* row = new QWidget();
  auto* action = new QWidget(row);
  // Click focus keeps the action out of the Tab chain but still lets code focus it, which is what
  // the Right key relies on.
  action->setFocusPolicy(Qt::ClickFocus);
  auto* card = new Card(row, {.enterActionOnRight = true, .onPressed = [] {}}, &window);
  card->setGeometry(0, 0, 300, 60);
  window.show();
  // Keyboard focus belongs to the active window, so without this the focus checks below would have
  // no focus widget to find.
  QApplication::setActiveWindow(&window);
  card->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), card);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  EXPECT_FALSE(Card::enterActionOnRight(&left));
  EXPECT_TRUE(Card::enterActionOnRight(&right));
  EXPECT_EQ(QApplication::focusWidget(), action);
  // On the action itself (skipped by traversal) the card leaves the key alone.
  EXPECT_FALSE(Card::enterActionOnRight(&right));
  EXPECT_EQ(QApplication::focusWidget(), action);
}

TEST(Card, RightArrowOnAnIconButtonInsideIsLeftToTheButton) {
  QWidget window;
  window.resize(300, 100);
  auto* row = new QWidget();
  auto* button = new IconButton(new GlyphIcon(Glyphs::search()), {.onPressed = [] {}}, row);
  button->setFocusPolicy(Qt::StrongFocus);
  auto* card = new Card(row, {.enterActionOnRight = true, .onPressed = [] {}}, &window);
  card->setGeometry(0, 0, 300, 60);
  // A focusable widget outside the card gives focus somewhere to go, so a card that wrongly acted
  // on the key would be noticed.
  auto* after = new QWidget(&window);
  after->setFocusPolicy(Qt::StrongFocus);
  after->setGeometry(0, 60, 300, 40);
  window.show();
  QApplication::setActiveWindow(&window);
  button->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), button);
  // The key goes to the focused button first and reaches the card unused.
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(button, &right);
  EXPECT_EQ(QApplication::focusWidget(), button);
  EXPECT_FALSE(Card::enterActionOnRight(&right));
  // On the card itself the key still moves on.
  card->setFocus();
  EXPECT_TRUE(Card::enterActionOnRight(&right));
  EXPECT_NE(QApplication::focusWidget(), card);
}

TEST(InfoHeader, IsAtLeastAsTallAsItsIcon) {
  QWidget root;
  // The scope has to be above the header before it measures. A text scale of 0.5 gives the factor
  // (1 + 0.5) / 2 = 0.75 used for the insets.
  new MeasureScope(&root, Measure::of(&root, 0.5));
  auto* header = new InfoHeader(Info{QStringLiteral("Traffic"), Glyphs::search()}, {}, &root);
  root.resize(500, 200);
  root.show();
  const QSizeF s = header->measure(BoxConstraints{0, 400, 0, BoxConstraints::kInfinity});
  // 16 × min(0.75, 1) insets above and below, then the 24-pixel icon.
  EXPECT_GE(s.height(), 12 + 24 + 12 - 1e-9);
  header->resize(400, static_cast<int>(s.height()));
  EXPECT_FALSE(header->labelCut());
  // At 90 pixels the label no longer fits, and the tooltip then carries the full text.
  header->resize(90, static_cast<int>(s.height()));
  EXPECT_TRUE(header->labelCut());
  EXPECT_EQ(header->toolTip(), QStringLiteral("Traffic"));
}

TEST(Divider, ColourAndHairline) {
  QWidget w;
  const ColorScheme& s = *Theme::of(&w)->colorScheme();
  EXPECT_EQ(Divider::colorOf(s), s.onSurface.withAlpha(0.14));
  const BorderSide side = Divider::createBorderSide(&w);
  // The line is one device pixel wide, so at a pixel ratio of 2 its logical width is 0.5.
  EXPECT_DOUBLE_EQ(side.width, 1.0 / w.devicePixelRatioF());
  EXPECT_TRUE(side.paints());
  Divider d;
  EXPECT_EQ(d.measure(BoxConstraints{0, 300, 0, BoxConstraints::kInfinity}), QSizeF(0, 17));
}

}  // namespace
}  // namespace quorvex::ui
