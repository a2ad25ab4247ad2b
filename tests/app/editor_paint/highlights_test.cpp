// The highlight passes, read off a recording painter: selection rows and
// line-break blocks, handles, search matches in their two colours, the
// line flash, the bracket boxes and their pause after typing, and the
// visible selection rectangle.
#include "tests/app/editor_layout/field_rig.h"
#include "tests/app/editor_paint/recording_painter.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quorvex::editor_test {
namespace {

// The same value as in the rig's selection style below; the fills are told apart by colour, so the
// two have to stay equal.
const QColor kSelection = ui::Color::fromArgb(0x6E2195F3).toQColor();
const QColor kCurrent = ui::Color::fromArgb(CodeField::kCurrentMatchColor).toQColor();
const QColor kOther = ui::Color::fromArgb(CodeField::kOtherMatchColor).toQColor();

// Extends the field rig with a fixed selection colour and a recorder. Tests change the controller
// or the scroll position, call record(), and pick the wanted rectangles out of the recording by
// colour, stroke width or position.
struct PaintRig : FieldRig {
  explicit PaintRig(const QString& text, bool wrap = false, QSize size = QSize(400, 600)) : FieldRig(text, wrap, size) {
    field->setSelectionStyle(std::make_shared<const CodeSelectionStyle>(
        CodeSelectionStyle{std::nullopt, ui::Color::fromArgb(0x6E2195F3)}));
  }
  // One paint, recorded.
  Recording record() {
    viewport.ensureLayout();
    RecordingDevice device(viewport.size());
    {
      // The painter lives in its own block so that painting has ended before the recording is read
      // from the device.
      QPainter p(&device);
      field->paintField(p, QPointF(0, 0));
    }
    return device.engine().kept;
  }
  void focus() {
    show();
    // Key focus needs an active window, so the window is shown and waited for before the field
    // asks for focus. The result of the wait is not used; a test that depends on it asserts
    // hasFocus() itself.
    host.activateWindow();
    (void)QTest::qWaitForWindowActive(&host);
    field->setFocus(Qt::OtherFocusReason);
  }
  void select(std::int64_t base, std::int64_t extent) { controller.setSelection(TextSelection{base, extent}); }
  // `packed` holds start and end offsets in turn, and `current` counts pairs, not numbers: {0, 3,
  // 7, 10} with 1 makes 7 to 10 the current match.
  void highlight(std::vector<std::int64_t> packed, std::int64_t current) {
    controller.setSearchHighlights(std::make_shared<const SearchHighlights>(
        std::make_shared<const std::vector<std::int64_t>>(std::move(packed)), current));
  }
  double h() const { return field->lineHeight(); }
  // Depends on the scroll position at the time of the call, so it has to be read after the jump it
  // is meant to reflect.
  double top(std::int64_t line) { return field->screenY(QPointF(), field->lineTop(line)); }
};

TEST(SelectionRows, boxesJoinTheBandUnderTheirMiddleAndMergePerBand) {
  // A box belongs to the band that holds its vertical middle. One from 21 to 29 has its middle at
  // 25 and so takes the band from 20 to 30; others that join the same band only widen the row
  // sideways.
  const std::vector<SelectionBand> bands = {{0, 10}, {10, 20}, {20, 30}};
  const struct {
    const char* name;
    std::vector<QRectF> boxes;
    std::vector<QRectF> rows;
  } cases[] = {
      {"none", {}, {}},
      {"glyph-high boxes take the band's height", {QRectF(5, 2, 10, 6)}, {QRectF(5, 0, 10, 10)}},
      {"two boxes in one band merge", {QRectF(0, 1, 4, 8), QRectF(8, 1, 4, 8)}, {QRectF(0, 0, 12, 10)}},
      {"one row per band in the order met",
       {QRectF(0, 21, 5, 8), QRectF(3, 11, 5, 8), QRectF(6, 22, 5, 8)},
       {QRectF(0, 20, 11, 10), QRectF(3, 10, 5, 10)}},
      {"below every band: the last", {QRectF(1, 40, 2, 8)}, {QRectF(1, 20, 2, 10)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selectionRows(bands, c.boxes), c.rows);
  }
}

TEST(Selection, threeWrappedRowsFillThreeRowHighRectangles) {
  QString line;
  for (int i = 0; i < 12; ++i) line += QStringLiteral("word%1 ").arg(i, 2, 10, QChar(u'0'));
  // Twelve words of seven units make 84, wrapped at this width into three rows. The count depends
  // on the font, so it is asserted before the offsets are used.
  PaintRig rig(line + QStringLiteral("\nnext"), true, QSize(330, 300));
  rig.record();
  const std::int64_t rows = rig.field->paragraphFor(0)->rows();
  ASSERT_EQ(rows, 3);
  rig.select(2, 80);  // from inside the first row to inside the third
  const std::vector<QRectF> fills = rig.record().filledWith(kSelection);
  ASSERT_EQ(fills.size(), 3u);
  for (int r = 0; r < 3; ++r) {
    EXPECT_DOUBLE_EQ(fills[r].top(), rig.top(0) + r * rig.h()) << r;
    EXPECT_DOUBLE_EQ(fills[r].height(), rig.h()) << r;
  }
  EXPECT_GT(fills[0].left(), fills[1].left());  // the first starts inside its row
}

TEST(Selection, lineBreaksGetAnEightWideBlockAndAnEndAtALineStartPaintsNothingThere) {
  PaintRig rig(QStringLiteral("abc\n\nxyz\nlast"));
  const double lh = rig.h();
  // From the end of line 0 to the start of line 3.
  rig.select(3, 9);
  const std::vector<QRectF> fills = rig.record().filledWith(kSelection);
  ASSERT_EQ(fills.size(), 3u);
  // The break of line 0 after its last character; the empty line 1 at its
  // start; all of "xyz" on line 2; nothing on line 3.
  EXPECT_EQ(fills[0].size(), QSizeF(8, lh));
  EXPECT_DOUBLE_EQ(fills[0].left(), rig.field->screenX(QPointF(), rig.field->paragraphFor(0)->longestLine()));
  EXPECT_DOUBLE_EQ(fills[0].top(), rig.top(0));
  EXPECT_EQ(fills[1], QRectF(QPointF(rig.field->screenX(QPointF(), 0), rig.top(1)), QSizeF(8, lh)));
  EXPECT_DOUBLE_EQ(fills[2].top(), rig.top(2));
  EXPECT_DOUBLE_EQ(fills[2].width(), rig.field->paragraphFor(2)->longestLine());
  EXPECT_TRUE(rig.field->startHandleRect().has_value());
  EXPECT_TRUE(rig.field->endHandleRect().has_value());
  // The handles widen the hit area below the selection's end.
  EXPECT_TRUE(rig.field->hitTest(rig.field->endHandleRect()->center()));
  EXPECT_FALSE(rig.field->hitTest(QPointF(-50, -50)));
}

TEST(Selection, aStartScrolledOutOfViewLeavesOnlyTheEndHandle) {
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1").arg(i);
  PaintRig rig(lines.join(u'\n'), false, QSize(300, 200));
  rig.record();
  rig.select(rig.controller.getLineStartOffset(1), rig.controller.getLineStartOffset(60) + 2);
  rig.viewport.jumpVertical(50 * rig.h());
  rig.record();
  EXPECT_FALSE(rig.field->startHandleRect().has_value());
  EXPECT_TRUE(rig.field->endHandleRect().has_value());
  // Scrolled away from the whole selection: no handles, no visible rectangle.
  rig.viewport.jumpVertical(150 * rig.h());
  EXPECT_TRUE(rig.record().filledWith(kSelection).empty());
  EXPECT_FALSE(rig.field->endHandleRect().has_value());
  EXPECT_EQ(rig.field->getVisibleSelectionRect(), std::nullopt);
}

TEST(SearchMatches, paintTheCurrentAndTheOthersInTheirColoursClippedToEachLine) {
  PaintRig rig(QStringLiteral("key: a key\nkey\nnone"));
  // "key" at 0 and 7, an empty match at 4, a match over the break 8..12,
  // the current one at 11.
  rig.highlight({0, 3, 4, 4, 7, 10, 11, 14}, 3);
  const Recording e = rig.record();
  const std::vector<QRectF> others = e.filledWith(kOther);
  const std::vector<QRectF> current = e.filledWith(kCurrent);
  ASSERT_EQ(others.size(), 2u);
  ASSERT_EQ(current.size(), 1u);
  const ParagraphPtr p0 = rig.field->paragraphFor(0);
  const double x = rig.field->screenX(QPointF(), 0);
  EXPECT_DOUBLE_EQ(others[0].left(), x);
  EXPECT_DOUBLE_EQ(others[0].width(), p0->boxesForRange(0, 3).front().width());
  // The box over the seven characters before the match is as wide as the match is far from the
  // line's start.
  EXPECT_DOUBLE_EQ(others[1].left(), x + p0->boxesForRange(0, 7).front().width());
  EXPECT_DOUBLE_EQ(current[0].top(), rig.top(1));
  EXPECT_DOUBLE_EQ(current[0].width(), rig.field->paragraphFor(1)->longestLine());
  // Only the current one is outlined, inside its block.
  std::vector<QRectF> outlined;
  for (const StrokedPath& s : e.strokes)
    if (s.color.rgba() == ui::Color::fromArgb(CodeField::kCurrentMatchOutline).toQColor().rgba())
      outlined.push_back(s.bounds);
  ASSERT_EQ(outlined.size(), 1u);
  // The small margin absorbs rounding in the outline's coordinates, which the stroke places inside
  // the fill.
  EXPECT_TRUE(current[0].adjusted(-0.01, -0.01, 0.01, 0.01).contains(outlined[0]));

  // A match over a line break paints on both lines, clipped to each.
  rig.highlight({8, 12}, 0);
  const std::vector<QRectF> spanning = rig.record().filledWith(kCurrent);
  ASSERT_EQ(spanning.size(), 2u);
  EXPECT_DOUBLE_EQ(spanning[0].top(), rig.top(0));
  EXPECT_DOUBLE_EQ(spanning[1].top(), rig.top(1));
  EXPECT_DOUBLE_EQ(spanning[1].left(), x);
}

TEST(SearchMatches, onACutLongLineOnlyTheShownPartIsPainted) {
  QString text = QString(12000, u'a');
  PaintRig rig(text);
  // Scrolled to the left, only the first match is in view. The other two start near and beyond the
  // cut and are looked for after the jump to the right end.
  rig.highlight({5, 8, 9990, 10500, 11000, 11003}, 0);
  const Recording e = rig.record();
  EXPECT_EQ(e.filledWith(kCurrent).size(), 1u);
  // The second match is clipped to the cut at 10000; the third is beyond.
  rig.viewport.jumpHorizontal(rig.viewport.horizontalPosition().maxScrollExtent());
  const std::vector<QRectF> clipped = rig.record().filledWith(kOther);
  ASSERT_EQ(clipped.size(), 1u);
  const double cutEnd = rig.field->screenX(QPointF(), rig.field->paragraphFor(0)->longestLine());
  EXPECT_NEAR(clipped[0].right(), cutEnd, 0.5);
}

TEST(LineFlash, startsWhenTheScrollEndsFadesAndClearsItself) {
  // Made before the rig, so that the scroll and the flash run on pumped time and the rig is gone
  // before the clock is.
  ui::ScopedVirtualClock clock;
  QStringList lines;
  for (int i = 0; i < 100; ++i) lines << QStringLiteral("line %1").arg(i);
  PaintRig rig(lines.join(u'\n'), false, QSize(300, 200));
  rig.show();
  rig.record();
  rig.field->scrollToLine(40);
  // The run's first frame starts its clock.
  clock->pumpFor(std::chrono::milliseconds(300 + 17));
  ASSERT_EQ(rig.field->flashLine(), 40);
  // Picks the flash out by its row and by being translucent, since an opaque fill of the same
  // height could be background. The row's top is worked out at the time of the call, after the
  // scroll.
  const auto flashFills = [&](const Recording& r) {
    std::vector<FilledRect> out;
    for (const FilledRect& f : r.fills) {
      if (std::abs(f.rect.top() - rig.top(40)) < 1e-6 && f.rect.height() == rig.h() && f.color.alpha() < 255) {
        out.push_back(f);
      }
    }
    return out;
  };
  const std::vector<FilledRect> start = flashFills(rig.record());
  ASSERT_EQ(start.size(), 1u);
  // The alpha at the start of the fade, with some room for the frame that has passed and for
  // rounding to a colour's precision.
  EXPECT_NEAR(start[0].color.alphaF(), 0.55, 0.02);
  clock->pumpFor(std::chrono::milliseconds(400));
  const std::vector<FilledRect> later = flashFills(rig.record());
  ASSERT_EQ(later.size(), 1u);
  EXPECT_LT(later[0].color.alphaF(), start[0].color.alphaF());
  clock->pumpFor(std::chrono::milliseconds(500));
  // 900 ms after the first sample the fade is over, and the field has also dropped its line
  // number, not just painted it fully transparent.
  EXPECT_TRUE(flashFills(rig.record()).empty());
  EXPECT_FALSE(rig.field->flashLine().has_value());
}

// Bracket boxes are known by their 1.2 wide stroke. A change of that width in the field has to be
// made here too, or each search comes back empty.
std::vector<StrokedPath> bracketBoxes(const Recording& e) {
  std::vector<StrokedPath> out;
  for (const StrokedPath& s : e.strokes) {
    if (std::abs(s.width - 1.2) < 1e-9) out.push_back(s);
  }
  return out;
}

TEST(BracketBoxes, markTheBracketAtTheCaretAndItsPartner) {
  initNativeLib();
  PaintRig rig(QStringLiteral("f(x[1]) {}\nz"));
  rig.focus();
  ASSERT_TRUE(rig.field->hasFocus());
  // Each pair names the bracket at the caret first and its partner second, so the order shows
  // which side was chosen. Caret 7 stands after the bracket at 6, giving {6, 1}; caret 1 stands
  // before the one at 1, giving {1, 6}. A closer after the caret does not count by itself, as
  // caret 5 shows.
  const struct {
    const char* name;
    std::int64_t caret;
    std::optional<std::pair<std::int64_t, std::int64_t>> pair;
  } table[] = {
      // 0 f, 1 (, 2 x, 3 [, 4 1, 5 ], 6 ), 7 space, 8 {, 9 }
      {"right after a closer", 7, std::pair<std::int64_t, std::int64_t>{6, 1}},
      {"right before an opener", 1, std::pair<std::int64_t, std::int64_t>{1, 6}},
      {"right after an opener", 2, std::pair<std::int64_t, std::int64_t>{1, 6}},
      {"before a closer after a letter", 5, std::nullopt},
      {"the closer before wins over a closer after", 6, std::pair<std::int64_t, std::int64_t>{5, 3}},
      {"between a pair: the opener before", 9, std::pair<std::int64_t, std::int64_t>{8, 9}},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.name);
    rig.controller.setSelection(TextSelection::collapsed(t.caret));
    EXPECT_EQ(rig.field->getBracketPairAtCursor(), t.pair);
    EXPECT_EQ(bracketBoxes(rig.record()).size(), t.pair ? 2u : 0u);
  }
  // A selection, or no focus: no boxes.
  rig.select(1, 3);
  EXPECT_TRUE(bracketBoxes(rig.record()).empty());
  rig.controller.setSelection(TextSelection::collapsed(7));
  // Caret 7 had a pair in the table above, so the missing boxes come from the lost focus and not
  // from the position.
  rig.field->clearFocus();
  EXPECT_TRUE(bracketBoxes(rig.record()).empty());
}

TEST(BracketBoxes, pauseForFiveHundredMillisecondsAfterTyping) {
  initNativeLib();
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  PaintRig rig(QStringLiteral("(a)\n"));
  rig.focus();
  rig.controller.setSelection(TextSelection::collapsed(3));
  ASSERT_EQ(bracketBoxes(rig.record()).size(), 2u);
  // The letter goes onto the second line, clear of the brackets, and the caret returns to 3. The
  // pair there is unchanged, so only the pause can hide its boxes, and moving the caret does not
  // end it.
  rig.controller.handleInsertion(4, QStringLiteral("b"), TextSelection::collapsed(5));
  rig.controller.notifyListeners();
  rig.controller.setSelection(TextSelection::collapsed(3));
  EXPECT_TRUE(rig.field->bracketHighlightPaused());
  EXPECT_TRUE(bracketBoxes(rig.record()).empty());
  // The boxes are still missing one millisecond before the end, then come back at exactly 500 ms
  // without another change to the text or caret.
  vs.advance(Duration(499));
  EXPECT_TRUE(bracketBoxes(rig.record()).empty());
  vs.advance(Duration(1));
  EXPECT_FALSE(rig.field->bracketHighlightPaused());
  EXPECT_EQ(bracketBoxes(rig.record()).size(), 2u);
}

TEST(VisibleSelectionRect, oneRowGivesItsOwnExtentSeveralTheWholeTextArea) {
  PaintRig rig(QStringLiteral("abcdef\nghijkl"));
  rig.show();
  rig.record();
  rig.select(1, 4);
  const std::optional<QRectF> own = rig.field->getVisibleSelectionRect();
  ASSERT_TRUE(own.has_value());
  // The rectangle is given in global coordinates, so the field's origin is taken off before it is
  // compared with positions inside the field.
  const QPointF origin = rig.field->mapToGlobal(QPointF(0, 0));
  const ParagraphPtr p = rig.field->paragraphFor(0);
  // The right edge of the first character is where column 1 begins. The left side is taken from
  // the box over 0 to 1 and the right side from the box over 0 to 4.
  EXPECT_DOUBLE_EQ(own->left() - origin.x(), rig.field->screenX(QPointF(), p->boxesForRange(0, 1).front().right()));
  EXPECT_DOUBLE_EQ(own->right() - origin.x(), rig.field->screenX(QPointF(), p->boxesForRange(0, 4).front().right()));
  EXPECT_DOUBLE_EQ(own->height(), rig.h());
  // The break is at 6, so 2 to 9 covers parts of both lines. The rectangle then ignores the
  // columns and spans from the gutter to the field's right edge, two rows high.
  rig.select(2, 9);
  const std::optional<QRectF> across = rig.field->getVisibleSelectionRect();
  ASSERT_TRUE(across.has_value());
  EXPECT_DOUBLE_EQ(across->left() - origin.x(), rig.field->gutterWidth());
  EXPECT_DOUBLE_EQ(across->right() - origin.x(), rig.field->width());
  EXPECT_DOUBLE_EQ(across->height(), 2 * rig.h());
  // A caret gives a zero-width rectangle at the caret.
  rig.controller.setSelection(TextSelection::collapsed(0));
  const std::optional<QRectF> caret = rig.field->getVisibleSelectionRect();
  ASSERT_TRUE(caret.has_value());
  EXPECT_EQ(caret->width(), 0);
  EXPECT_DOUBLE_EQ(caret->height(), rig.h());
}

}  // namespace
}  // namespace quorvex::editor_test
