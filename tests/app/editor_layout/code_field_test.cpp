/*
 * Exercises a code field inside its viewport: which lines it paints, which laid-out paragraphs and
 * line texts it keeps, and when it wraps its lines anew. Each case builds a rig, brings the layout
 * up to date or paints once, changes the text, size, scroll position or theme, and then reads the
 * field's state. Paragraphs are compared by pointer, which tells a kept one from an equal one
 * built again. Cases that depend on time install a virtual scheduler before the rig is made and
 * advance it by hand.
 */
#include "tests/app/editor_layout/field_rig.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <gtest/gtest.h>

namespace quorvex::editor_test {
namespace {

// A single arg() fills both places, since Qt replaces every occurrence of the lowest-numbered
// marker.
QString numberedLines(int n) {
  QStringList lines;
  for (int i = 0; i < n; ++i) lines << QStringLiteral("key%1: value %1").arg(i);
  return lines.join(u'\n');
}

TEST(CodeField, anEmptyDocumentPaintsLineZero) {
  FieldRig rig{QString()};
  rig.paint();
  EXPECT_EQ(rig.field->paintedLines(), std::vector<std::int64_t>{0});
}

TEST(CodeField, anEditRemovingTwoLineBreaksReKeysTheParagraphsBelow) {
  FieldRig rig(numberedLines(30));
  rig.paint();
  const CodeField::ParagraphEntry* old20 = rig.field->paragraphEntry(20);
  ASSERT_NE(old20, nullptr);
  // The paragraph is copied out before the edit because the entry itself is keyed by line and may
  // move.
  const ParagraphPtr paragraph20 = old20->paragraph;
  ASSERT_NE(rig.field->paragraphEntry(9), nullptr);
  const ParagraphPtr paragraph9 = rig.field->paragraphEntry(9)->paragraph;

  // "\nkey11: value 11\n" goes: line 10 takes line 12's text.
  CodeForgeController& c = rig.controller;
  const std::int64_t from = c.getLineStartOffset(11) - 1;
  const std::int64_t to = c.getLineStartOffset(12);
  c.edit(from, to, QString(), TextSelection::collapsed(from));
  c.notifyListeners();

  EXPECT_EQ(rig.field->lineLayout().lineCount(), 28);
  ASSERT_NE(rig.field->paragraphEntry(18), nullptr);
  EXPECT_EQ(rig.field->paragraphEntry(18)->paragraph, paragraph20);
  EXPECT_EQ(rig.field->paragraphEntry(9)->paragraph, paragraph9);
  // The moved entry still matches its line's text, so painting keeps it.
  rig.paint();
  EXPECT_EQ(rig.field->paragraphFor(18), paragraph20);
  EXPECT_EQ(rig.field->lineText(10), QStringLiteral("key10: value 10key12: value 12"));
}

TEST(CodeField, reWrapsOnlyAfterAPauseAndNotForOnePixel) {
  initNativeLib();
  VirtualScheduler vs;
  // Scheduler and scope are declared before the rig, so the rig is destroyed first, while the
  // scheduler its timers run on still exists.
  ScopedScheduler scope{vs};
  FieldRig rig(numberedLines(5), true, QSize(400, 300));
  rig.show();
  rig.viewport.ensureLayout();
  // The text area is what the gutter leaves.
  const double g = rig.field->gutterWidth();
  EXPECT_DOUBLE_EQ(rig.field->wrapWidth(), 400 - g);

  rig.viewport.resize(401, 300);
  rig.viewport.ensureLayout();
  // One pixel away from the wrapped width: no timer is started at all.
  EXPECT_EQ(vs.pendingTimers(), 0u);
  EXPECT_DOUBLE_EQ(rig.field->wrapWidth(), 400 - g);

  // Only one pixel more than the last size, but two more than the width the lines were wrapped at.
  // The comparison is with the latter, so small steps add up instead of being ignored for good.
  rig.viewport.resize(402, 300);
  rig.viewport.ensureLayout();
  // One millisecond short of the 150 ms pause, so the old width must still hold.
  vs.advance(Duration(149));
  EXPECT_DOUBLE_EQ(rig.field->wrapWidth(), 400 - g);
  vs.advance(Duration(1));
  EXPECT_DOUBLE_EQ(rig.field->wrapWidth(), 402 - g);
  EXPECT_TRUE(rig.viewport.needsLayout());
}

TEST(CodeField, aHiddenFieldDropsItsPendingReWrap) {
  initNativeLib();
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  FieldRig rig(numberedLines(5), true, QSize(400, 300));
  rig.show();
  rig.viewport.ensureLayout();
  const double g = rig.field->gutterWidth();
  rig.viewport.resize(420, 300);
  rig.viewport.ensureLayout();
  rig.viewport.hide();
  // Well past the pause, so an unchanged width means that the timer was dropped and is not just
  // late.
  vs.advance(Duration(200));
  EXPECT_DOUBLE_EQ(rig.field->wrapWidth(), 400 - g);
}

TEST(CodeField, wrappingMeasuresShortDocumentsWholeAndSamplesLongOnes) {
  FieldRig shortDoc(numberedLines(512), true);
  shortDoc.viewport.ensureLayout();
  // 512 lines is the largest document measured whole; one more line switches to samples, which
  // include the first and last line.
  EXPECT_TRUE(shortDoc.field->lineLayout().isMeasured(511));

  FieldRig longDoc(numberedLines(513), true);
  longDoc.viewport.ensureLayout();
  ViewLineLayout& l = longDoc.field->lineLayout();
  EXPECT_TRUE(l.isMeasured(0));
  EXPECT_TRUE(l.isMeasured(8));
  EXPECT_TRUE(l.isMeasured(512));
  EXPECT_FALSE(l.isMeasured(300));
  // Every sampled line fits on one row, so the estimate for the unmeasured ones is one row as
  // well.
  EXPECT_DOUBLE_EQ(l.estimate(), 1);
}

TEST(CodeField, theScrollbarLineNumberFollowsTheOffset) {
  FieldRig rig(numberedLines(100), false, QSize(400, 300));
  rig.viewport.ensureLayout();
  const double h = rig.field->lineHeight();
  EXPECT_EQ(rig.field->getScrollbarLineNumberAtScrollOffset(0), 1);
  EXPECT_EQ(rig.field->getScrollbarLineNumberAtScrollOffset(h * 10), 11);
  EXPECT_EQ(rig.field->getScrollbarLineNumberAtScrollOffset(1e9), 100);
  // The viewport reports the field's extents to both axes.
  EXPECT_DOUBLE_EQ(rig.viewport.verticalPosition().maxScrollExtent(), 100 * h - 300);
  EXPECT_EQ(rig.vertical.position(), &rig.viewport.verticalPosition());
}

TEST(CodeField, prunesItsCachesAroundThePaintedLines) {
  FieldRig rig(numberedLines(6000), false, QSize(400, 300));
  for (std::int64_t i = 0; i < 3500; ++i) (void)rig.field->lineText(i);
  rig.viewport.ensureLayout();
  rig.viewport.jumpVertical(rig.field->lineLayout().lineTop(3200));
  rig.paint();
  const auto& painted = rig.field->paintedLines();
  EXPECT_FALSE(rig.field->hasLineText(painted.front() - 401));
  EXPECT_TRUE(rig.field->hasLineText(painted.front() - 400));
  EXPECT_LT(rig.field->lineTextCacheSize(), 1000u);
}

TEST(CodeField, aSetterDoesItsWorkForAnotherObjectOnly) {
  FieldRig rig(numberedLines(3));
  rig.paint();
  ASSERT_NE(rig.field->paragraphEntry(0), nullptr);
  auto theme = std::make_shared<const EditorTheme>();
  rig.field->setEditorTheme(theme);
  EXPECT_EQ(rig.field->paragraphEntry(0), nullptr);
  rig.paint();
  // The very same object again: nothing is dropped, so the paragraph from the last paint is still
  // there.
  rig.field->setEditorTheme(theme);
  EXPECT_NE(rig.field->paragraphEntry(0), nullptr);
  // An equal but new object counts as new.
  rig.field->setEditorTheme(std::make_shared<const EditorTheme>());
  EXPECT_EQ(rig.field->paragraphEntry(0), nullptr);
}

}  // namespace
}  // namespace quorvex::editor_test
