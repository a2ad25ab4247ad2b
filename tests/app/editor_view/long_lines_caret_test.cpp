/*
 * Lays out and paints editor fields and whole editor widgets, then checks how long lines are cut
 * and sliced, where the caret stands and when the view scrolls to it. The field tests change the
 * selection through the controller and read the result from the field; slices are read after a
 * paint, which fills their cache. The widget tests hand a config to the editor, swap parts of it
 * with reconfigure() and check what was rebound or derived again. Config and editor refer to
 * controllers by pointer, so a test declares those first.
 */
#include "app/editor/range_error.h"
#include "app/editor/view/code_editor.h"
#include "tests/app/editor_layout/field_rig.h"
#include "tests/support/editor_window.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quorvex::editor_test {
namespace {

// One emoji is a single scalar but two UTF-16 units, so the result has size 2 * n. The tests below
// use this gap to tell scalar counts from QString sizes.
QString emoji(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QString::fromUtf8("\xF0\x9F\x98\x80");
  return s;
}

// The limit is 10000 scalars. A cut line reports just its first 10000 characters as its text and
// gets a marker with a width; an uncut one has marker width 0.
TEST(LongLines, aLineOneScalarOverTheLimitIsCutAndOneAtTheLimitIsWhole) {
  FieldRig rig(QString(10001, u'a') + u'\n' + QString(10000, u'b'));
  rig.paint();
  EXPECT_TRUE(rig.field->isCut(0));
  EXPECT_EQ(rig.field->lineText(0), QString(10000, u'a'));
  EXPECT_GT(rig.field->cutMarkerWidth(0), 0);
  EXPECT_FALSE(rig.field->isCut(1));
  EXPECT_EQ(rig.field->lineText(1).size(), 10000);
  EXPECT_EQ(rig.field->cutMarkerWidth(1), 0);
}

// 9999 scalars are under the limit although they take 19998 units, so counting units would wrongly
// cut this line. It is still long enough that one paint shapes just a part of it, the slice.
TEST(LongLines, nineThousandNineHundredNinetyNineEmojiAreSlicedNotCut) {
  FieldRig rig(emoji(9999));
  rig.paint();
  EXPECT_FALSE(rig.field->isCut(0));
  const LineSlice* slice = rig.field->cachedSlice(0);
  ASSERT_NE(slice, nullptr);
  const QString text = rig.field->lineText(0);
  EXPECT_EQ(text.size(), 19998);
  // A slice shorter than the line also keeps text.at(slice->end) below in range.
  EXPECT_LT(slice->end - slice->start, text.size());
  // No edge between the halves of a pair.
  EXPECT_FALSE(QChar::isLowSurrogate(text.at(slice->end).unicode()));
  // Every character here is a pair, so the scalar span is half the unit span.
  EXPECT_EQ(slice->scalarEnd - slice->scalarStart, (slice->end - slice->start) / 2);
}

// The leading x puts each pair at an odd offset: the first at 1, the next at 3. An edge rounded to
// an even offset would therefore split a pair, which a line of emoji alone would not show.
TEST(LongLines, scrollingRightGrowsASliceAndNeverSplitsAPair) {
  FieldRig rig(QStringLiteral("x") + emoji(6000));
  rig.paint();
  // Copied by value, since the painting below can replace the cached slice.
  const LineSlice first = *rig.field->cachedSlice(0);
  for (double x = 200; x < 20000; x += 700) {
    rig.viewport.jumpHorizontal(x);
    rig.paint();
    const LineSlice* s = rig.field->cachedSlice(0);
    ASSERT_NE(s, nullptr);
    const QString& t = s->text;
    // Offset 0 and offset t.size() cannot split a pair, and at(t.size()) would be out of range, so
    // both are excluded before the lookup.
    EXPECT_FALSE(s->start > 0 && s->start < t.size() && QChar::isLowSurrogate(t.at(s->start).unicode())) << x;
    EXPECT_FALSE(s->end > 0 && s->end < t.size() && QChar::isLowSurrogate(t.at(s->end).unicode())) << x;
  }
  EXPECT_GT(rig.field->cachedSlice(0)->start, first.start);
}

TEST(Caret, aCaretOnePixelIntoTheBottomPaddingScrollsByThatPixel) {
  // 10 px above the first line and 10 px below the last; the caret must also stay out of a band of
  // that height at the bottom of the viewport.
  auto padding = std::make_shared<const EdgeInsets>(EdgeInsets{0, 10, 0, 10});
  QStringList lines;
  for (int i = 0; i < 100; ++i) lines << QStringLiteral("line %1").arg(i);
  FieldRig rig(lines.join(u'\n'), false, QSize(300, 200), padding);
  rig.viewport.ensureLayout();
  const double h = rig.field->lineHeight();
  // Line 10's bottom one pixel into the bottom padding band.
  rig.viewport.jumpVertical(11 * h + 10 - 191);
  const double before = rig.viewport.verticalPosition().pixels();
  rig.controller.setSelection(TextSelection::collapsed(rig.controller.getLineStartOffset(10)));
  rig.field->ensureCaretVisible();
  EXPECT_DOUBLE_EQ(rig.viewport.verticalPosition().pixels(), before + 1);
  // Already visible: nothing moves.
  rig.field->ensureCaretVisible();
  EXPECT_DOUBLE_EQ(rig.viewport.verticalPosition().pixels(), before + 1);
}

TEST(Caret, standsAtTheEndOfTheCharacterBefore) {
  FieldRig rig(QStringLiteral("abc\n\nxyz"));
  rig.paint();
  rig.controller.setSelection(TextSelection::collapsed(0));
  EXPECT_EQ(rig.field->getCaretInfo().offset, QPointF(0, 0));
  rig.controller.setSelection(TextSelection::collapsed(3));
  const CaretInfo end = rig.field->getCaretInfo();
  EXPECT_GT(end.offset.x(), 0);
  EXPECT_EQ(end.columnIndex, 3);
  rig.controller.setSelection(TextSelection::collapsed(7));
  const CaretInfo last = rig.field->getCaretInfo();
  EXPECT_EQ(last.lineIndex, 2);
  EXPECT_DOUBLE_EQ(last.offset.y(), 2 * rig.field->lineHeight());
}

TEST(Caret, movingPastTheCutShowsWholeLines) {
  FieldRig rig(QString(12000, u'a'));
  rig.paint();
  // The caret may stand right at the cut, after the last shown character. One further, at 10001,
  // it would be inside hidden text, so the field switches to whole lines and lineText() returns
  // all 12000.
  rig.controller.setSelection(TextSelection::collapsed(10000));
  EXPECT_FALSE(rig.field->wholeLinesShown());
  rig.controller.setSelection(TextSelection::collapsed(10001));
  EXPECT_TRUE(rig.field->wholeLinesShown());
  EXPECT_EQ(rig.field->lineText(0).size(), 12000);
}

// 99 is out of range for two lines, but without a view the missing mount is reported first. Once a
// view is attached, valid lines are 0 and 1, and a rejected line throws instead of scrolling.
TEST(ScrollToLine, failsWithTheStateErrorBeforeAnyRangeCheck) {
  initNativeLib();
  CodeForgeController c;
  loadText(c, QStringLiteral("a\nb"));
  try {
    c.scrollToLine(99);
    FAIL();
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "No editor is mounted on this controller");
  }
  struct View : CodeForgeView {
    std::int64_t last = -1;
    void scrollToLine(std::int64_t line) override { last = line; }
  } view;
  c.attachView(&view);
  EXPECT_THROW(c.scrollToLine(-1), RangeError);
  EXPECT_THROW(c.scrollToLine(2), RangeError);
  c.scrollToLine(1);
  EXPECT_EQ(view.last, 1);
}

// The request is made while first is bound, and its readers follow the editor to second: the
// length goes from 3 ("abc") to 11 ("longer text"). The selectAll action does not follow, which
// leaves second without a selection.
TEST(CodeEditorView, contextMenuReadersReadTheControllerPresentWhenTheyRun) {
  initNativeLib();
  CodeForgeController first, second;
  CodeForgeDocument a = documentOf(QStringLiteral("abc"));
  CodeForgeDocument b = documentOf(QStringLiteral("longer text"));
  first.load(a);
  second.load(b);
  a.dispose();
  b.dispose();
  ui::ScrollController vertical;
  CodeForgeConfig config;
  config.controller = &first;
  config.verticalScrollController = &vertical;
  config.language = grammarFor(Language::yaml);
  CodeEditor editor(config);
  editor.resize(300, 200);
  EXPECT_EQ(first.view(), &editor);
  const CodeForgeContextMenuRequest request = editor.contextMenuRequest(QPointF(5, 5));
  EXPECT_EQ(request.readLength(), 3);
  EXPECT_EQ(&editor.field()->controller(), &first);

  CodeForgeConfig next = config;
  next.controller = &second;
  editor.reconfigure(next);
  // The swap has to release the old controller as well as bind the new one; otherwise two
  // controllers would point at the same editor.
  EXPECT_EQ(first.view(), nullptr);
  EXPECT_EQ(second.view(), &editor);
  ASSERT_NE(editor.field(), nullptr);
  EXPECT_EQ(&editor.field()->controller(), &second);  // a new field for the new controller
  EXPECT_EQ(request.readLength(), 11);
  EXPECT_FALSE(request.hasSelection());
  request.selectAll();  // bound to the controller of its time: gone, so nothing
  EXPECT_FALSE(request.hasSelection());
}

TEST(CodeEditorView, defaultsTheSelectionStyleAndDerivesTheGutterFromRoot) {
  initNativeLib();
  CodeForgeController c;
  ui::ScrollController vertical;
  CodeForgeConfig config;
  config.controller = &c;
  config.verticalScrollController = &vertical;
  auto theme = std::make_shared<EditorTheme>();
  HighlightStyle root;
  root.color = ui::Color::fromArgb(0xFF111111);
  root.backgroundColor = ui::Color::fromArgb(0xFFEEEEEE);
  (*theme)[QStringLiteral("root")] = root;
  config.editorTheme = theme;
  CodeEditor editor(config);
  EXPECT_EQ(editor.selectionStyle()->selectionColor.toArgb(), 0x6E2195F3u);
  EXPECT_FALSE(editor.selectionStyle()->cursorColor.has_value());
  // The gutter takes its background from root's background colour and its fold icons from root's
  // text colour.
  EXPECT_EQ(editor.gutterStyle()->backgroundColor->toArgb(), 0xFFEEEEEEu);
  EXPECT_EQ(editor.gutterStyle()->foldIconColor->toArgb(), 0xFF111111u);
  // Another map with equal content still derives it again.
  const auto before = editor.gutterStyle();
  CodeForgeConfig next = config;
  next.editorTheme = std::make_shared<EditorTheme>(*theme);
  editor.reconfigure(next);
  // Both themes give the same colours, so the difference is a new style object: the theme is
  // compared by identity, not by content.
  EXPECT_NE(editor.gutterStyle(), before);
}

TEST(CodeEditorView, aKeyboardInsetGrowingUnderTheFocusedFieldRevealsTheCaretAfterTheFrame) {
  initNativeLib();
  // Declared before the controller and the window, so it outlives them. Frames run when the test
  // pumps, which lets it read the position before and after one.
  ui::ScopedVirtualClock clock;
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1").arg(i);
  CodeForgeController c;
  loadText(c, lines.join(u'\n'));
  ui::ScrollController vertical;
  CodeForgeConfig config;
  config.controller = &c;
  config.verticalScrollController = &vertical;
  config.language = grammarFor(Language::yaml);
  testing_support::EditorWindow host(config, {.media = true});
  CodeEditor* editor = host.editor;
  QWidget& window = host.window;
  ui::MediaData& media = host.media;
  clock->pumpUntilIdle();
  ASSERT_TRUE(editor->field()->hasFocus());
  c.setSelection(TextSelection::collapsed(c.getLineStartOffset(150)));
  editor->viewport()->jumpVertical(0);
  const auto position = [&] { return editor->viewport()->verticalPosition().pixels(); };

  // Shrinking leaves the scroll position alone.
  media.viewInsets = QMarginsF(0, 0, 0, 0);
  ui::placeMediaData(&window, media);
  clock->pumpUntilIdle();
  EXPECT_EQ(position(), 0);

  media.viewInsets = QMarginsF(0, 0, 0, 120);
  ui::placeMediaData(&window, media);
  EXPECT_EQ(position(), 0);  // not before the frame
  ui::FrameScheduler::instance().scheduleFrame();
  clock->pumpUntilIdle();
  EXPECT_GT(position(), 0);

  // Growing again while unfocused moves nothing.
  editor->viewport()->jumpVertical(0);
  // Focus is dropped before the inset grows from 120 to 200, so growth alone is shown not to be
  // enough for a reveal.
  editor->field()->clearFocus();
  media.viewInsets = QMarginsF(0, 0, 0, 200);
  ui::placeMediaData(&window, media);
  ui::FrameScheduler::instance().scheduleFrame();
  clock->pumpUntilIdle();
  EXPECT_EQ(position(), 0);
}

}  // namespace
}  // namespace quorvex::editor_test
