// Folds in the code field: local and background ranges, folds following
// edits and toggles, the gutter and the indent guides.
#include "app/editor/fold_computation.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "tests/app/editor_layout/field_rig.h"
#include "tests/app/editor_paint/recording_painter.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quorvex::editor_test {
namespace {

// Even lines are headers and odd lines their one-line bodies, so four lines give the ranges (0, 1)
// and (2, 3). An odd count ends in a header without a body.
QString repeatedBlocks(int lines) {
  QStringList out;
  for (int i = 0; i < lines; ++i) out << (i % 2 == 0 ? QStringLiteral("k%1:").arg(i) : QStringLiteral("  v"));
  return out.join(u'\n');
}

// Answers the background computation when the test says so.
struct FakeFolds {
  int calls = 0;
  // Holds the completer of the latest run; the next call replaces it, so a test answers one run
  // before letting another start.
  std::optional<Completer<std::vector<NativeFoldRange>>> pending;
  // The lambda captures this, so the object has to stay where it was built. The seam is declared
  // after the two members it writes to, and is destroyed before them.
  ScopedFoldComputation seam{[this](const RopeBridge&, std::uint64_t) {
    ++calls;
    pending.emplace();
    return pending->task();
  }};
  // Needs a run that has already started: pending is dereferenced unchecked, so tests assert the
  // call count first or have advanced the time far enough.
  void answer(std::vector<NativeFoldRange> ranges) { pending->complete(std::move(ranges)); }
};

// Declared first in a test so that the virtual scheduler is in place before the field is built and
// outlives it. Within the struct, scope refers to vs and therefore follows it.
struct Timed {
  NativeReady native;
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
};

// Returns the range object itself, so a test can check that a fold is still the same object and
// not merely an equal span. Null means either no range or an open one.
FoldRangePtr folded(CodeField& field, std::int64_t line) {
  FoldRangePtr r = field.getOrComputeFoldRange(line);
  return r && r->isFolded ? r : nullptr;
}

// A failed assertion leaves this helper but not the calling test. It also refuses a range that is
// already folded, since toggling that one would open it.
void fold(CodeField& field, std::int64_t line) {
  FoldRangePtr r = field.getOrComputeFoldRange(line);
  ASSERT_TRUE(r && !r->isFolded) << "line " << line;
  ASSERT_TRUE(field.toggleFold(r));
}

// Edits and notifies in one step, for cases that need no look at the state in between. The caret
// ends up behind the inserted text.
void insertAt(CodeForgeController& c, std::int64_t offset, const QString& text) {
  c.edit(offset, offset, text, TextSelection::collapsed(offset + text.size()));
  c.notifyListeners();
}

TEST(FoldField, tenThousandLinesFoldLocallyAndOneMoreInTheBackground) {
  Timed t;
  FakeFolds fake;
  // 10000 lines is the largest size answered directly: the first query already returns a range,
  // and the fake is never called for this field.
  FieldRig local(repeatedBlocks(10000));
  local.show();
  FoldRangePtr r = local.field->getOrComputeFoldRange(0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->endIndex, 1);

  FieldRig large(repeatedBlocks(10001));
  large.show();
  // A miss here means not known yet. The run starts once 300 has passed, so 299 must leave the
  // call count at zero.
  EXPECT_FALSE(large.field->getOrComputeFoldRange(0));
  t.vs.advance(Duration(299));
  EXPECT_EQ(fake.calls, 0);
  t.vs.advance(Duration(1));
  ASSERT_EQ(fake.calls, 1);
  EXPECT_TRUE(large.field->foldsComputing());
  fake.answer({{0, 1}, {2, 3}});
  t.vs.runUntilIdle();
  EXPECT_FALSE(large.field->foldsComputing());
  ASSERT_TRUE(large.field->getOrComputeFoldRange(2));
  EXPECT_EQ(large.field->getOrComputeFoldRange(2)->endIndex, 3);
  // Computed for this version: a miss does not start another run.
  EXPECT_FALSE(large.field->getOrComputeFoldRange(4));
  t.vs.advance(Duration(1000));
  EXPECT_EQ(fake.calls, 1);
}

TEST(FoldField, aBackgroundResultOvertakenByAnEditIsDroppedAndRunAgain) {
  Timed t;
  FakeFolds fake;
  FieldRig rig(repeatedBlocks(10002));
  rig.show();
  t.vs.advance(Duration(300));
  ASSERT_EQ(fake.calls, 1);
  // The new line moves every header down by one while the run is pending, so its (0, 1) would now
  // describe a blank line. The second run answers with the shifted (1, 2).
  insertAt(rig.controller, 0, QStringLiteral("\n"));
  fake.answer({{0, 1}});
  t.vs.runUntilIdle();
  EXPECT_TRUE(rig.field->foldCache().empty());
  t.vs.advance(Duration(300));
  ASSERT_EQ(fake.calls, 2);
  fake.answer({{1, 2}});
  t.vs.runUntilIdle();
  ASSERT_TRUE(rig.field->getOrComputeFoldRange(1));
}

TEST(FoldField, aFoldedRangeMissingFromANewResultGivesBackItsFoldedChild) {
  Timed t;
  FakeFolds fake;
  FieldRig rig(repeatedBlocks(10002));
  rig.show();
  t.vs.advance(Duration(300));
  fake.answer({{0, 5}, {1, 3}});
  t.vs.runUntilIdle();
  fold(*rig.field, 1);
  fold(*rig.field, 0);
  // Folding the outer range opened the inner one, so its folded state now lives in the outer
  // range's memory and would be lost if that range were simply discarded.
  const FoldRangePtr inner = rig.field->getOrComputeFoldRange(1);
  ASSERT_FALSE(inner->isFolded);

  // Typing far below starts another run, whose result lacks the outer range.
  const std::int64_t at = rig.controller.getLineStartOffset(9000);
  // The inserted text has no line break, so the line numbers of both folds stay valid and the new
  // result alone decides which one survives.
  rig.controller.handleInsertion(at, QStringLiteral("x"), TextSelection::collapsed(at + 1));
  rig.controller.notifyListeners();
  // Typing reaches the folds with the line's write-back.
  t.vs.advance(Duration(100 + 300));
  ASSERT_EQ(fake.calls, 2);
  fake.answer({{1, 3}});
  t.vs.runUntilIdle();
  EXPECT_FALSE(rig.field->getOrComputeFoldRange(0));
  EXPECT_EQ(folded(*rig.field, 1), inner);
  EXPECT_TRUE(rig.controller.isLineInFoldedRegion(2));
  EXPECT_FALSE(rig.controller.isLineInFoldedRegion(4));
}

TEST(FoldField, aHiddenFieldRunsNoTimersAndDropsALateResult) {
  Timed t;
  FakeFolds fake;
  FieldRig rig(repeatedBlocks(10002));
  rig.show();
  // Showing the field has already scheduled a run; hiding it before the delay ends must cancel
  // that, so no call arrives even after 1000.
  rig.viewport.hide();
  t.vs.advance(Duration(1000));
  EXPECT_EQ(fake.calls, 0);

  rig.viewport.show();
  EXPECT_FALSE(rig.field->getOrComputeFoldRange(0));
  t.vs.advance(Duration(300));
  ASSERT_EQ(fake.calls, 1);
  // This time the run is already under way. Its answer arrives while the field is hidden, so it
  // must end the computing state without filling the cache.
  rig.viewport.hide();
  fake.answer({{0, 1}});
  t.vs.runUntilIdle();
  EXPECT_FALSE(rig.field->foldsComputing());
  EXPECT_TRUE(rig.field->foldCache().empty());

  // A failed run changes nothing and is not retried by itself.
  rig.viewport.show();
  EXPECT_FALSE(rig.field->getOrComputeFoldRange(0));
  t.vs.advance(Duration(300));
  ASSERT_EQ(fake.calls, 2);
  // An error has to clear the computing state just as a result does, otherwise the field would
  // look busy for good.
  fake.pending->completeError(std::make_exception_ptr(std::runtime_error("native failure")));
  t.vs.runUntilIdle();
  EXPECT_FALSE(rig.field->foldsComputing());
  EXPECT_TRUE(rig.field->foldCache().empty());
  t.vs.advance(Duration(1000));
  EXPECT_EQ(fake.calls, 2);
}

const QString kBlocks = QStringLiteral("a: 1\nb:\n  c\n  d\ne: 2\n");

TEST(FoldField, editsAboveAndAtAFoldedHeaderMoveItAndKeepItFolded) {
  struct EditCase {
    const char* name;
    std::int64_t offset;
    QString text;
  };
  const EditCase cases[] = {
      {"a line inserted above", 0, QStringLiteral("x: 0\n")},
      {"Enter at the start of the header", 5, QStringLiteral("\n")},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Timed t;
    FieldRig rig(kBlocks);
    rig.show();
    fold(*rig.field, 1);
    insertAt(rig.controller, c.offset, c.text);
    // The fold must not stay behind on the old line number, where there is now "a: 1" or a blank
    // line.
    EXPECT_FALSE(rig.field->getOrComputeFoldRange(1) && rig.field->getOrComputeFoldRange(1)->isFolded);
    const FoldRangePtr moved = folded(*rig.field, 2);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->endIndex, 4);
    EXPECT_TRUE(rig.field->isLineFolded(3));
    EXPECT_TRUE(rig.field->isLineFolded(4));
    EXPECT_FALSE(rig.field->isLineFolded(5));
    EXPECT_TRUE(rig.controller.isLineInFoldedRegion(4));
  }
}

TEST(FoldField, typingOnTheBlankLineBelowAFoldedBlockDropsIt) {
  Timed t;
  FieldRig rig(QStringLiteral("b:\n  c\n  d\n\ne: 1"));
  rig.show();
  fold(*rig.field, 0);
  const std::int64_t blank = rig.controller.getLineStartOffset(3);
  rig.controller.handleInsertion(blank, QStringLiteral("  x"), TextSelection::collapsed(blank + 3));
  rig.controller.notifyListeners();
  t.vs.advance(Duration(100));
  EXPECT_FALSE(folded(*rig.field, 0));
  EXPECT_FALSE(rig.field->hasActiveFolds());
  EXPECT_FALSE(rig.controller.isLineInFoldedRegion(1));
}

const QString kNested = QStringLiteral("a:\n  b:\n    c\n    d\n  e\nf");

// Edits that reach a folded header: the range is kept (moved when its
// lines moved) only while the rules still give its span; a range that goes
// gives back its folded child.
TEST(FoldField, anEditReachingAFoldedHeaderKeepsItOnlyWhileTheRulesAgree) {
  struct HeaderCase {
    const char* name;
    QString text;
    // Header lines in the order they are folded. An inner header comes before its outer one,
    // because an outer fold hides and remembers inner folds that exist at that moment.
    std::vector<std::int64_t> folds;
    // Replaces [start, end) of line `line` (columns) with `insert`; an end
    // past the line's text reaches into the next line.
    std::int64_t line, start, end;
    QString insert;
    // Folded ranges afterwards, as (start, end).
    std::vector<std::pair<std::int64_t, std::int64_t>> after;
  };
  // In order: "bx:" still opens (1, 3); "a:x" opens nothing, so the inner fold returns; "a: 1b:"
  // takes over the body one line higher as (0, 2); "  xb:" is indented as deep as its would-be
  // body and opens nothing. The last case removes "  d", "e" and their line breaks, six
  // characters. The remaining text again has a block at (0, 2), but its last line is now "  f",
  // and the fold is not carried over to it.
  const HeaderCase cases[] = {
      {"typing in the header that keeps it", kBlocks, {1}, 1, 1, 1, QStringLiteral("x"), {{1, 3}}},
      {"typing that ends the header's colon", kNested, {1, 0}, 0, 2, 2, QStringLiteral("x"), {{1, 3}}},
      {"joining the header to the line above", kBlocks, {1}, 0, 4, 5, QString(), {{0, 2}}},
      {"a join the rules do not follow", QStringLiteral("  x\nb:\n  c\n  d\ne: 2"), {1}, 0, 3, 4, QString(), {}},
      {"removing the body down past its end drops it", QStringLiteral("b:\n  c\n  d\ne\n  f\ng"), {0}, 2, 0, 6, QString(), {}},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Timed t;
    FieldRig rig(c.text);
    rig.show();
    for (std::int64_t line : c.folds) fold(*rig.field, line);
    CodeForgeController& ctl = rig.controller;
    const std::int64_t at = ctl.getLineStartOffset(c.line);
    ctl.edit(at + c.start, at + c.end, c.insert, TextSelection::collapsed(at + c.start + c.insert.size()));
    ctl.notifyListeners();
    // A typed line reaches the folds with its write-back.
    t.vs.advance(Duration(100));
    std::vector<std::pair<std::int64_t, std::int64_t>> foldedNow;
    // Entries may be null, hence the check. No case expects more than one fold, so the comparison
    // does not depend on the cache's order.
    for (const auto& [line, range] : rig.field->foldCache()) {
      if (range && range->isFolded) foldedNow.emplace_back(range->startIndex, range->endIndex);
    }
    EXPECT_EQ(foldedNow, c.after);
    // What the layout hides and what navigation skips agree with the cache.
    for (std::int64_t line = 0; line < ctl.lineCount(); ++line) {
      const bool hidden = std::any_of(c.after.begin(), c.after.end(),
                                      [line](const auto& f) { return f.first < line && line <= f.second; });
      EXPECT_EQ(rig.field->isLineFolded(line), hidden) << "line " << line;
      EXPECT_EQ(ctl.isLineInFoldedRegion(line), hidden) << "line " << line;
    }
  }
}

TEST(FoldField, foldingAnOuterRangeRemembersTheFoldedInnerOne) {
  Timed t;
  FieldRig rig(kNested);
  rig.show();
  fold(*rig.field, 1);
  const FoldRangePtr inner = folded(*rig.field, 1);
  fold(*rig.field, 0);
  // The outer fold takes over: the inner range is opened and kept in rememberedChildren, so one
  // range at a time accounts for the hidden lines.
  EXPECT_FALSE(inner->isFolded);
  ASSERT_EQ(rig.field->getOrComputeFoldRange(0)->rememberedChildren->size(), 1u);
  EXPECT_TRUE(rig.field->isLineFolded(4));

  ASSERT_TRUE(rig.field->toggleFold(rig.field->getOrComputeFoldRange(0)));
  EXPECT_EQ(folded(*rig.field, 1), inner);
  EXPECT_TRUE(rig.field->getOrComputeFoldRange(0)->rememberedChildren->empty());
  EXPECT_FALSE(rig.field->isLineFolded(1));
  EXPECT_TRUE(rig.field->isLineFolded(3));
  EXPECT_FALSE(rig.field->isLineFolded(4));
}

TEST(FoldField, foldingMovesACaretOutOfTheHiddenLinesOnly) {
  Timed t;
  FieldRig rig(kNested);
  rig.show();
  CodeForgeController& c = rig.controller;
  c.setSelection(TextSelection::collapsed(c.getLineStartOffset(2) + 2));
  fold(*rig.field, 1);
  // The end of "  b:".
  EXPECT_EQ(c.selection(), TextSelection::collapsed(c.getLineStartOffset(1) + 4));
  rig.field->toggleFold(rig.field->getOrComputeFoldRange(1));
  // Offset 1 is inside "a:", the header itself. That line stays visible, so the caret must not
  // jump to its end.
  c.setSelection(TextSelection::collapsed(1));
  fold(*rig.field, 0);
  EXPECT_EQ(c.selection(), TextSelection::collapsed(1));
}

TEST(FoldField, theMarkerAfterAFoldedWidestLineCountsInTheContentWidth) {
  Timed t;
  FieldRig rig(QStringLiteral("a_rather_long_header_line_here:\n  v\nb"));
  rig.show();
  const double open = rig.field->widestLine();
  ASSERT_GT(open, 0);
  fold(*rig.field, 0);
  const double marker = rig.field->getLineWidth(0) - open;
  EXPECT_GT(marker, 0);
  EXPECT_DOUBLE_EQ(rig.field->widestLine(), open + marker);
}

TEST(FoldField, aToggleOfARangeTheTextNoLongerGivesChangesNothing) {
  Timed t;
  FieldRig rig(kNested);
  rig.show();
  const auto stale = std::make_shared<FoldRange>(2, 4);
  EXPECT_FALSE(rig.field->toggleFold(stale));
  EXPECT_FALSE(rig.field->hasActiveFolds());
  EXPECT_FALSE(rig.field->togglingFold());
}

TEST(FoldField, scrollingToALineHiddenByTwoNestedRangesUnfoldsBoth) {
  Timed t;
  FieldRig rig(kNested);
  rig.show();
  fold(*rig.field, 1);
  fold(*rig.field, 0);
  rig.viewport.ensureLayout();
  rig.field->scrollToLine(3);
  EXPECT_FALSE(folded(*rig.field, 0));
  EXPECT_FALSE(folded(*rig.field, 1));
  EXPECT_FALSE(rig.field->isLineFolded(3));
  EXPECT_FALSE(rig.controller.isLineInFoldedRegion(3));
}

TEST(FoldField, foldingNearTheEndHoldsCaretScrollingForOneFrameAndEndsInRange) {
  // Frames run when the test calls pump(), which makes the state between the toggle and the next
  // frame observable.
  ui::ScopedVirtualClock clock;
  Timed t;
  QStringList text;
  for (int i = 0; i < 100; ++i) text << (i == 50 ? QStringLiteral("a:") : i > 50 ? QStringLiteral("  v") : QStringLiteral("x"));
  FieldRig rig(text.join(u'\n'), false, QSize(400, 200));
  rig.show();
  rig.viewport.ensureLayout();
  const double bottom = rig.viewport.verticalPosition().maxScrollExtent();
  ASSERT_GT(bottom, 0);
  // At the very bottom, the old offset is past the new maximum once the block is folded, which
  // forces a correction.
  rig.viewport.jumpVertical(bottom);
  fold(*rig.field, 50);
  // Until the frame the caret does not scroll and the offset is left alone.
  EXPECT_TRUE(rig.field->togglingFold());
  EXPECT_EQ(rig.viewport.verticalPosition().pixels(), bottom);
  clock->pump();
  EXPECT_FALSE(rig.field->togglingFold());
  const double reduced = rig.viewport.verticalPosition().maxScrollExtent();
  EXPECT_LT(reduced, bottom);
  // The frame brings the offset back to the new maximum exactly, not merely to some value within
  // range.
  EXPECT_EQ(rig.viewport.verticalPosition().pixels(), reduced);
}

TEST(FoldField, aNewFieldAdoptsTheControllersFoldsThatStillHold) {
  Timed t;
  auto rig = std::make_unique<FieldRig>(kNested);
  rig->show();
  fold(*rig->field, 1);
  const FoldRangePtr inner = folded(*rig->field, 1);
  // The first field is destroyed while the controller lives on. The new field must pick up the
  // same range object through the controller, with its lines hidden from the start.
  delete rig->field;
  rig->field = new CodeField(rig->config(false, nullptr), &rig->viewport);
  EXPECT_EQ(folded(*rig->field, 1), inner);
  EXPECT_TRUE(rig->field->isLineFolded(2));
}

// ---- gutter and guides ----------------------------------------------------------

TEST(FoldGutter, widthFollowsTheDigitsOfTheLineCount) {
  Timed t;
  // Each further digit adds 8.4: 52.4 for one, 60.8 for two, 69.2 for three. The counts 9 and 10
  // sit on either side of the first step.
  const std::pair<int, double> cases[] = {{9, 52.4}, {10, 60.8}, {100, 69.2}};
  for (const auto& [lines, width] : cases) {
    QStringList text;
    for (int i = 0; i < lines; ++i) text << QStringLiteral("x");
    FieldRig rig(text.join(u'\n'));
    EXPECT_NEAR(rig.field->gutterWidth(), width, 1e-9) << lines << " lines";
  }
  FieldRig rig(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
  // The tenth line adds a digit, so the width has to follow the edit and not keep the value from
  // construction.
  insertAt(rig.controller, 0, QStringLiteral("0\n"));
  EXPECT_NEAR(rig.field->gutterWidth(), 60.8, 1e-9);
}

TEST(FoldGutter, theSelectionsLinesAreEmphasised) {
  using Lines = std::pair<std::int64_t, std::int64_t>;
  Timed t;
  FieldRig rig(QStringLiteral("aa\nbb\ncc\ndd"));
  CodeForgeController& c = rig.controller;
  c.setSelection(TextSelection{c.getLineStartOffset(0), c.getLineStartOffset(2)});
  EXPECT_EQ(rig.field->emphasisedLines(), (Lines{0, 1}));
  c.setSelection(TextSelection{c.getLineStartOffset(3), c.getLineStartOffset(1)});
  EXPECT_EQ(rig.field->emphasisedLines(), (Lines{1, 2}));
  c.setSelection(TextSelection{c.getLineStartOffset(2) + 1, c.getLineStartOffset(1)});
  EXPECT_EQ(rig.field->emphasisedLines(), (Lines{1, 2}));
  c.setSelection(TextSelection::collapsed(c.getLineStartOffset(3) + 1));
  EXPECT_EQ(rig.field->emphasisedLines(), (Lines{3, 3}));
}

TEST(FoldGutter, onlyTheIconStripFindsAFoldIcon) {
  Timed t;
  FieldRig rig(kNested);
  rig.show();
  rig.viewport.ensureLayout();
  CodeField& f = *rig.field;
  // The icon strip is the rightmost part of the gutter. Its left edge belongs to it: strip hits
  // the icon, strip - 1 does not.
  const double strip = f.gutterWidth() - f.foldIconStripWidth();
  EXPECT_FALSE(f.foldIconAt(QPointF(strip - 1, 5), 0));
  EXPECT_EQ(f.foldIconAt(QPointF(strip, 5), 0), f.getOrComputeFoldRange(0));
  // A line that opens nothing has no icon.
  EXPECT_FALSE(f.foldIconAt(QPointF(strip + 2, 5), 2));
}

TEST(FoldGutter, theInnerGuideAroundTheCaretIsActive) {
  Timed t;
  FieldRig rig(kNested);
  rig.show();
  // The caret is inside both blocks, so two guides could qualify and the innermost has to win.
  rig.controller.setSelection(TextSelection::collapsed(rig.controller.getLineStartOffset(2) + 4));
  rig.paint();
  const CodeField::IndentGuides found = rig.field->collectIndentGuides(0, 5);
  ASSERT_TRUE(found.active);
  // active is an index into guides, so it is valid for this result alone.
  const CodeField::IndentGuide& active = found.guides[*found.active];
  EXPECT_EQ(active.startLine, 1);
  EXPECT_EQ(active.endLine, 4);
  EXPECT_GT(active.guideX, 0);
  const bool outer = std::any_of(found.guides.begin(), found.guides.end(),
                                 [](const CodeField::IndentGuide& g) { return g.startLine == 0; });
  EXPECT_TRUE(outer);
}

TEST(FoldGutter, aBraceBlocksGuideStopsAboveItsCloserButCoversOneLine) {
  Timed t;
  // Unindented bodies: the guides come from the fold ranges.
  FieldRig rig(QStringLiteral("a {  \nb\nc\n}\nd {\n}"));
  rig.show();
  rig.paint();
  const CodeField::IndentGuides found = rig.field->collectIndentGuides(0, 5);
  const auto guideOf = [&](std::int64_t start) -> std::optional<CodeField::IndentGuide> {
    for (const auto& g : found.guides) {
      if (g.startLine == start) return g;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(guideOf(0));
  EXPECT_EQ(guideOf(0)->endLine, 3);
  ASSERT_TRUE(guideOf(4));
  EXPECT_EQ(guideOf(4)->endLine, 6);
}

// One paint of the field into a recording: the stroked chevrons and guides.
Recording recordPaint(FieldRig& rig) {
  rig.viewport.ensureLayout();
  RecordingDevice device(rig.viewport.size());
  {
    // The inner scope ends the painter before the recording is read from the device's engine.
    QPainter p(&device);
    rig.field->paintField(p, QPointF(0, 0));
  }
  return device.engine().kept;
}

TEST(FoldGutter, chevronsPointRightWhenFoldedDownOtherwiseAndOnlyWhereABlockOpens) {
  Timed t;
  FieldRig rig(kNested);
  rig.show();
  fold(*rig.field, 1);
  const Recording r = recordPaint(rig);
  const double strip = rig.field->gutterWidth() - rig.field->foldIconStripWidth();
  std::vector<StrokedPath> chevrons;
  for (const StrokedPath& s : r.strokes) {
    // Guides are strokes too, so a chevron must lie wholly within the icon strip and have some
    // width, which a vertical line does not.
    const bool inStrip = s.bounds.left() >= strip && s.bounds.right() <= rig.field->gutterWidth();
    if (inStrip && s.bounds.width() > 1e-6) chevrons.push_back(s);
  }
  // Lines 0 and 1 open blocks; 2 and 3 are hidden; 4 and 5 open none.
  ASSERT_EQ(chevrons.size(), 2u);
  std::sort(chevrons.begin(), chevrons.end(),
            [](const StrokedPath& a, const StrokedPath& b) { return a.bounds.top() < b.bounds.top(); });
  EXPECT_GT(chevrons[0].bounds.width(), chevrons[0].bounds.height());
  EXPECT_LT(chevrons[1].bounds.width(), chevrons[1].bounds.height());
  // The centres are one line apart, which ties each chevron to its own line and not just to the
  // right shape.
  EXPECT_NEAR(chevrons[1].bounds.center().y() - chevrons[0].bounds.center().y(), rig.field->lineTop(1), 0.5);
}

TEST(FoldGutter, aGuideScrolledUnderTheGutterIsNotDrawn) {
  Timed t;
  FieldRig rig(QStringLiteral("a:\n  b:\n    c") + QString(300, u'x') + QStringLiteral("\n    d\n  e\nf"));
  rig.show();
  const auto guideXs = [&] {
    std::vector<double> xs;
    for (const StrokedPath& s : recordPaint(rig).strokes) {
      // A guide is a vertical stroke, so its bounds have no width but some height; this filters
      // out the chevrons.
      if (s.bounds.width() < 1e-6 && s.bounds.height() > 0) xs.push_back(s.bounds.left());
    }
    std::sort(xs.begin(), xs.end());
    return xs;
  };
  const std::vector<double> before = guideXs();
  ASSERT_EQ(before.size(), 2u);
  const double g = rig.field->gutterWidth();
  EXPECT_GE(before[0], g);
  // The outer guide moves one pixel under the gutter, the inner one stays out.
  rig.viewport.jumpHorizontal(before[0] - g + 1);
  const std::vector<double> after = guideXs();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NEAR(after[0], before[1] - (before[0] - g + 1), 1e-6);
}

}  // namespace
}  // namespace quorvex::editor_test
