// Mouse events on the field: caret placement, Shift-extend and drags,
// whole lines from the gutter, word selection on a double click, exact
// buttons, and a press past a cut long line.
#include "tests/app/editor_input/input_rig.h"

#include <gtest/gtest.h>

namespace quorvex {

// Stands in for the gutter, which the folding and gutter code sizes.
struct CodeFieldTestAccess {
  // The width is written straight into the field, so the layout has to be marked stale here by
  // hand. The caller still runs ensureLayout() before it relies on gutter positions.
  static void setGutterWidth(CodeField& field, double width) {
    field.gutterWidth_ = width;
    field.markNeedsLayout();
  }
};

namespace editor_test {
namespace {

// Each line is six characters plus its break, so line l starts at offset 7 * l and the whole text
// is 69 long, as the last line has no break.
QString tenLines() {
  QStringList lines;
  for (int i = 0; i < 10; ++i) lines << QStringLiteral("line %1").arg(i);
  return lines.join(u'\n');
}

TEST(Pointer, aClickPlacesTheCaretClampedToTheLineAndTheDocument) {
  EditorRig rig(QStringLiteral("short\nlonger line\nend"));
  QTest::mouseClick(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.at(1, 3));
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(9));
  // Right of a line's end: its end.
  QTest::mouseClick(rig.field(), Qt::LeftButton, Qt::NoModifier, QPoint(400, rig.at(0, 0).y()));
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(5));
  // Below the last line: the last line, at the column under the pointer.
  QTest::mouseClick(rig.field(), Qt::LeftButton, Qt::NoModifier, QPoint(rig.at(2, 2).x(), 280));
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(20));
}

TEST(Pointer, shiftClickExtendsFromTheBaseAndADragSelectsFromThePress) {
  EditorRig rig(QStringLiteral("alpha beta\ngamma delta"));
  rig.controller.setSelection(TextSelection::collapsed(2));
  QTest::mouseClick(rig.field(), Qt::LeftButton, Qt::ShiftModifier, rig.at(1, 3));
  EXPECT_EQ(rig.controller.selection(), (TextSelection{2, 14}));

  QTest::mousePress(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.at(0, 6));
  EXPECT_TRUE(rig.field()->dragging());
  // For a move, Qt reports no causing button and lists the held ones apart, hence NoButton
  // followed by LeftButton. A move without the held button would not describe a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(rig.at(1, 5)), rig.field()->mapToGlobal(QPointF(rig.at(1, 5))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rig.field(), &move);
  EXPECT_EQ(rig.controller.selection(), (TextSelection{6, 16}));
  QMouseEvent back(QEvent::MouseMove, QPointF(rig.at(0, 1)), rig.field()->mapToGlobal(QPointF(rig.at(0, 1))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rig.field(), &back);
  // Dragging back over the press keeps the base at 6 and lets the extent fall below it. The
  // selection is directed, so {6, 1} is not the same as {1, 6}.
  EXPECT_EQ(rig.controller.selection(), (TextSelection{6, 1}));
  QTest::mouseRelease(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.at(0, 1));
  EXPECT_FALSE(rig.field()->dragging());
}

TEST(Pointer, gutterPressesAndDragsSelectWholeLinesKeepingTheAnchorLine) {
  EditorRig rig(tenLines());
  CodeFieldTestAccess::setGutterWidth(*rig.field(), 30);
  rig.viewport().ensureLayout();
  CodeForgeController& c = rig.controller;
  const auto lineStart = [&](std::int64_t l) { return c.getLineStartOffset(l); };
  // Presses in the gutter on one line, moves to another and returns the selection as it stood
  // before the release. The release still follows, so that the next drag starts with no button
  // held.
  const auto drag = [&](std::int64_t from, std::int64_t to) {
    QTest::mousePress(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.gutterAt(from));
    const QPoint p = rig.gutterAt(to);
    QMouseEvent move(QEvent::MouseMove, QPointF(p), rig.field()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(rig.field(), &move);
    const TextSelection s = c.selection();
    QTest::mouseRelease(rig.field(), Qt::LeftButton, Qt::NoModifier, p);
    return s;
  };
  // Line 3 with its break; the last line up to the document's end.
  QTest::mouseClick(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.gutterAt(3));
  EXPECT_EQ(c.selection(), (TextSelection{lineStart(3), lineStart(4)}));
  QTest::mouseClick(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.gutterAt(9));
  EXPECT_EQ(c.selection(), (TextSelection{lineStart(9), c.length()}));
  // Up from line 5 to line 2 and down to line 8.
  EXPECT_EQ(drag(5, 2), (TextSelection{lineStart(6), lineStart(2)}));
  EXPECT_EQ(drag(5, 8), (TextSelection{lineStart(5), lineStart(9)}));
  // Shift+click in the gutter extends from the base.
  c.setSelection(TextSelection::collapsed(lineStart(4) + 2));
  QTest::mouseClick(rig.field(), Qt::LeftButton, Qt::ShiftModifier, rig.gutterAt(1));
  EXPECT_EQ(c.selection(), (TextSelection{lineStart(4) + 2, lineStart(1)}));
  // A folded header takes its whole range.
  auto fold = std::make_shared<FoldRange>(2, 5);
  fold->isFolded = true;
  c.setFoldings(FoldMap{{2, fold}});
  EXPECT_EQ(rig.field()->gutterLineRange(2), std::make_pair(lineStart(2), lineStart(6)));
}

TEST(Pointer, aDoubleClickSelectsTheTouchingWordCharacters) {
  // Columns and selections count UTF-16 units, while the text is given as UTF-8 bytes. The emoji's
  // literal is split before "cd" because c and d are hex digits, which the last escape would
  // otherwise swallow.
  const struct {
    const char* text;
    std::int64_t column;
    TextSelection selected;
  } cases[] = {
      {"foo bar", 1, {0, 3}},
      {"foo bar", 5, {4, 7}},
      {"a . b", 2, {2, 2}},                       // a full stop between spaces: empty
      {"x-y_z9", 3, {2, 6}},                      // the hyphen is no word character
      {"ab\xF0\x9F\x98\x80" "cd", 1, {0, 2}},    // an emoji stops the scan
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.text);
    EditorRig rig(QString::fromUtf8(tc.text));
    // Two pixels to the right puts the press inside the character after the column rather than on
    // the edge between two characters.
    const QPoint p = rig.at(0, tc.column) + QPoint(2, 0);
    // As a window system sends it: press, release, the second press as a
    // double click, release.
    QTest::mouseClick(rig.field(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(rig.field(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(rig.field(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(rig.controller.selection(), tc.selected);
  }
}

TEST(Pointer, theSecondaryButtonOpensTheMenuInPlaceAndTheMiddleDoesNothing) {
  EditorRig rig(QStringLiteral("abc def"));
  rig.controller.setSelection(TextSelection::collapsed(1));
  int notified = 0;
  rig.controller.addListener([&] { ++notified; });
  QTest::mouseClick(rig.field(), Qt::RightButton, Qt::NoModifier, rig.at(0, 5));
  EXPECT_EQ(rig.menuRequests, 1);
  // The caret stays at 1 although the press was at column 5: opening the menu does not move it.
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(1));
  QTest::mouseClick(rig.field(), Qt::MiddleButton, Qt::NoModifier, rig.at(0, 5));
  EXPECT_EQ(rig.menuRequests, 1);
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(1));
  // A release notifies once more unless read-only.
  QTest::mousePress(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.at(0, 5));
  // Counted after the press, so that notices sent by the press itself do not enter into the
  // comparison.
  const int before = notified;
  QTest::mouseRelease(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.at(0, 5));
  EXPECT_EQ(notified, before + 1);
}

TEST(Pointer, aReadOnlyViewStillPlacesTheCaretWithoutTheReleaseNotice) {
  EditorRig rig(QStringLiteral("abc def"), true);
  int notified = 0;
  rig.controller.addListener([&] { ++notified; });
  QTest::mousePress(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.at(0, 5));
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(5));
  const int before = notified;
  QTest::mouseRelease(rig.field(), Qt::LeftButton, Qt::NoModifier, rig.at(0, 5));
  // The press did place the caret, so read-only drops only the notice that an editable view sends
  // on release.
  EXPECT_EQ(notified, before);
}

TEST(Pointer, aPressPastTheCutShowsWholeLinesThenPlacesTheCaret) {
  // At 12000 units the first line is long enough to be cut, which the assertion below confirms
  // before the rest depends on it.
  EditorRig rig(QString(12000, u'a') + QStringLiteral("\nshort"));
  ASSERT_TRUE(rig.field()->isCut(0));
  const double cutEnd = rig.field()->paragraphFor(0)->longestLine();
  (void)rig.editor->grab();
  rig.viewport().jumpHorizontal(rig.viewport().horizontalPosition().maxScrollExtent());
  // Six pixels past the end of the shown part, measured after the jump because screenX depends on
  // the scroll position. The check that follows makes sure the point still lies on the field.
  const int x = static_cast<int>(rig.field()->screenX(QPointF(), cutEnd + 6));
  ASSERT_LT(x, rig.field()->width());
  QTest::mouseClick(rig.field(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
  EXPECT_TRUE(rig.field()->wholeLinesShown());
  // An offset above 10000 can only come from the part that was cut off, so the press was resolved
  // against the whole line.
  EXPECT_GT(rig.controller.selection().extentOffset, 10000);
}

}  // namespace
}  // namespace editor_test
}  // namespace quorvex

namespace quorvex::editor_test {
namespace {

TEST(ContextMenu, theRequestCopiesCutsPastesAndReadsTheSelectionRectangle) {
  EditorRig rig(QStringLiteral("alpha beta"));
  std::optional<CodeForgeContextMenuRequest> request;
  CodeForgeConfig c = rig.editor->config();
  // The request is copied out of the callback and used after it has returned, as a menu does when
  // an entry is picked later.
  c.onContextMenuRequest = [&](CodeEditor&, const CodeForgeContextMenuRequest& r) { request = r; };
  rig.editor->reconfigure(c);
  rig.controller.setSelection(TextSelection{0, 5});
  QTest::mouseClick(rig.field(), Qt::RightButton, Qt::NoModifier, rig.at(0, 2));
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(request->hasSelection());
  const std::optional<QRectF> rect = request->selectionRect();
  ASSERT_TRUE(rect.has_value());
  EXPECT_GT(rect->width(), 0);
  request->copy();
  // Copying finishes later, so the event loop is run until the clipboard holds the text. Cutting
  // before that could blur which of the two calls filled it.
  ASSERT_TRUE(spinUntil([&] { return rig.clip->held == QStringLiteral("alpha"); }));
  request->cut();
  ASSERT_TRUE(spinUntil([&] { return rig.controller.text() == QStringLiteral(" beta"); }));
  rig.controller.setSelection(TextSelection::collapsed(5));
  waitFor(request->paste());
  // The text left by the cut is five characters long, so the caret at 5 is at its end, and the
  // paste appends the "alpha" that the cut took.
  EXPECT_EQ(rig.controller.text(), QStringLiteral(" betaalpha"));
  // Once the editor has another controller, the request does nothing.
  CodeForgeController other;
  loadText(other, QStringLiteral("x"));
  CodeForgeConfig next = rig.editor->config();
  next.controller = &other;
  rig.editor->reconfigure(next);
  request->selectAll();
  request->cut();
  waitFor(request->paste());
  EXPECT_EQ(rig.controller.text(), QStringLiteral(" betaalpha"));
  // The editor now refers to `other`, which is declared after the rig and so is destroyed before
  // it. Dropping the editor first keeps it from outliving its controller.
  rig.editor.reset();
  other.dispose();
}

}  // namespace
}  // namespace quorvex::editor_test
