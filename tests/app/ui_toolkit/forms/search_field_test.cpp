// The search field: its decoration by state, the 256-character limit, the
// clear button, the keyboard-only focus ring and submitting.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/forms/search_field.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text_input/input_decorator.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include "tests/app/ui_toolkit/forms/forms_test_util.h"

namespace quorvex::ui {
namespace {

using namespace forms_test;
using text_input_test::clickInWindow;
using text_input_test::type;

// The caller's controller outlives the field.
struct SearchController {
  TextEditingController controller;
};

// Bases are built from left to right and destroyed in reverse. With the controller's base first,
// the window and its fields are gone before the controller is. As a member of this struct, the
// controller would be destroyed before the window.
struct SearchRoot : SearchController, FormsRoot {
  std::vector<QString> changes;
  // Counted only, because onSubmitted passes no text.
  int submits = 0;
  SearchField* make(QWidget* trailing = nullptr, std::optional<QString> hint = std::nullopt) {
    auto* s = new SearchField({.onChanged = [this](const QString& t) { changes.push_back(t); },
                               .controller = &controller,
                               .glyph = Glyphs::search(),
                               .hintText = hint,
                               .onSubmitted = [this] { ++submits; },
                               .trailing = trailing},
                              &window);
    s->setGeometry(10, 10, 300, 44);
    show();
    return s;
  }
};

// Tests the pure rule without any widget; the third argument stays false throughout.
TEST(SearchFieldLook, ClearButtonGapAndEndPaddingByState) {
  struct Case {
    bool empty, trailing;
    bool clear, gap, suffix;
    double end;
  };
  // The 12 at the end applies only when nothing follows the text; any suffix takes it to 0. The
  // gap stands in for the clear button when there is a trailing widget but no text, as in the
  // third row.
  const Case cases[] = {
      {true, false, false, false, false, 12},
      {false, false, true, false, true, 0},
      {true, true, false, true, true, 0},
      {false, true, true, false, true, 0},
  };
  for (const Case& c : cases) {
    const SearchFieldLook l = searchFieldLook(c.empty, c.trailing, false);
    EXPECT_EQ(l.showClear, c.clear) << c.empty << c.trailing;
    EXPECT_EQ(l.showGap, c.gap) << c.empty << c.trailing;
    EXPECT_EQ(l.hasSuffix, c.suffix) << c.empty << c.trailing;
    EXPECT_EQ(l.endPadding, c.end) << c.empty << c.trailing;
  }
}

TEST(SearchField, EmptyHasHintAndNoClearTypingShowsIt) {
  SearchRoot r;
  SearchField* s = r.make();
  TextField* f = s->textField();
  EXPECT_EQ(f->args().decoration->hintText, QStringLiteral("Search"));
  EXPECT_EQ(s->fieldHeight(), 44);
  // The height stays 44 even when the constraints leave it unbounded, so a layout may measure the
  // field freely.
  EXPECT_EQ(s->measure(BoxConstraints{0, 300, 0, BoxConstraints::kInfinity}).height(), 44);
  EXPECT_FALSE(s->clearShown());
  EXPECT_TRUE(f->args().decoration->suffixIcon.isNull());
  EXPECT_EQ(f->args().textInputAction, TextInputAction::search);
  // Equal minimum and maximum pin the leading slot to 41, whatever size the glyph would ask for.
  EXPECT_EQ(f->args().decoration->prefixIconConstraints->minWidth, 41);
  EXPECT_EQ(f->args().decoration->prefixIconConstraints->maxWidth, 41);
  // The decorator's rules: 4 after the leading slot, 12 + 4 at the end.
  EXPECT_EQ(f->decorator()->look().inputPadding.left(), 4);
  EXPECT_EQ(f->decorator()->look().inputPadding.right(), 16);
  f->lineEdit()->setFocus();
  type(f->editor(), QStringLiteral("a"));
  EXPECT_TRUE(s->clearShown());
  // With text the clear button fills the suffix, so the end padding falls from 12 to 0 and only
  // the decorator's own 4 is left of the earlier 16.
  EXPECT_EQ(f->decorator()->look().inputPadding.right(), 4);
  EXPECT_FALSE(f->args().decoration->suffixIcon.isNull());
  EXPECT_TRUE(s->clearButton()->isVisibleTo(s));
  EXPECT_EQ(r.changes, std::vector<QString>{QStringLiteral("a")});
  ASSERT_TRUE(s->clearButton()->tooltip());
  EXPECT_EQ(s->clearButton()->tooltip()->message(), QStringLiteral("Clear search"));
}

TEST(SearchField, WithTrailingAndNoTextThereIsNoClearButton) {
  SearchRoot r;
  auto* trailing = new IconButton(new GlyphIcon(Glyphs::close()), {.onPressed = [] {}});
  SearchField* s = r.make(trailing, QStringLiteral("Find in file"));
  EXPECT_EQ(s->textField()->args().decoration->hintText, QStringLiteral("Find in file"));
  EXPECT_FALSE(s->clearShown());
  // The button object exists even when it is not shown, so test its visibility and not its
  // pointer. The suffix slot is still filled, by the trailing widget.
  EXPECT_FALSE(s->clearButton()->isVisibleTo(s));
  EXPECT_FALSE(s->textField()->args().decoration->suffixIcon.isNull());
  EXPECT_TRUE(trailing->isVisibleTo(s));
}

TEST(SearchField, PastingThreeHundredCharactersKeeps256) {
  SearchRoot r;
  SearchField* s = r.make();
  QLineEdit* e = s->textField()->lineEdit();
  e->setFocus();
  QGuiApplication::clipboard()->setText(QString(300, QLatin1Char('x')));
  // A paste that is too long is cut to fit, not refused as a whole: 256 of the 300 characters
  // stay. The field is then full, so one more typed character changes nothing.
  e->paste();
  EXPECT_EQ(r.controller.text().size(), 256);
  type(e, QStringLiteral("y"));  // the 257th is refused
  EXPECT_EQ(r.controller.text(), QString(256, QLatin1Char('x')));
}

TEST(SearchField, ClearEmptiesReportsAndLeavesFocusWhereItWas) {
  SearchRoot r;
  SearchField* s = r.make();
  QLineEdit* e = s->textField()->lineEdit();
  e->setFocus();
  type(e, QStringLiteral("abc"));
  // Forgets the reports made while typing "abc", so that the one report expected below is the
  // clear itself.
  r.changes.clear();
  ASSERT_TRUE(s->clearButton()->isVisible());
  clickInWindow(s->clearButton(), s->clearButton()->rect().center(), Qt::LeftButton);
  EXPECT_EQ(r.controller.text(), QString());
  // Clearing also drops the selection, so the controller is left without a cursor position until
  // the next edit or focus sets one.
  EXPECT_FALSE(r.controller.selection().isValid());
  EXPECT_EQ(r.changes, std::vector<QString>{QString()});
  EXPECT_EQ(r.submits, 0);
  EXPECT_FALSE(s->clearShown());
  EXPECT_TRUE(s->textField()->isFocused());
  // Pressing the button must not take focus from the editor, so that the user can type the next
  // search at once.
  EXPECT_EQ(QApplication::focusWidget(), e);
}

TEST(SearchField, RingShowsAfterTabAndGoesOnTheNextClick) {
  SearchRoot r;
  RemoteFocusAdapter adapter(&r.window, false);
  auto* before = r.field();
  // Placed below the search field so that the two do not overlap and the clicks land where they
  // are meant to.
  before->setGeometry(10, 100, 300, 50);
  SearchField* s = r.make();
  const BorderSide ring = focusRingSide(r.scheme());
  // Reads the decoration anew on each call, because the field's arguments change with the ring. A
  // border kept from earlier would show the old state.
  auto focusedSide = [&] { return s->textField()->args().decoration->focusedBorder->borderSide(); };
  EXPECT_FALSE(s->ringShown());
  // A press into the field: focus, no ring.
  clickInWindow(s->textField()->editor(), QPoint(60, 20), Qt::LeftButton);
  EXPECT_TRUE(s->textField()->isFocused());
  EXPECT_FALSE(s->ringShown());
  // No ring means a border side of width 0, not a missing border, so focusedBorder can be read in
  // both states.
  EXPECT_EQ(focusedSide().width, 0);
  // Tab away and back.
  pressKey(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(FocusMovedByKey::instance().moved());
  EXPECT_TRUE(s->ringShown());
  EXPECT_EQ(focusedSide().width, 2);
  EXPECT_EQ(focusedSide().color, ring.color);
  EXPECT_EQ(focusedSide().color, r.scheme().primary);
  // The next click clears it; focus stays.
  s->textField()->lineEdit()->setFocus();
  clickInWindow(s->textField()->editor(), QPoint(60, 20), Qt::LeftButton);
  EXPECT_FALSE(s->ringShown());
  EXPECT_TRUE(s->textField()->isFocused());
  EXPECT_EQ(focusedSide().width, 0);
}

TEST(SearchField, TheCallersFocusNodeMovesFocusInAndHearsItComeAndGo) {
  SearchRoot r;
  FocusNode node;
  node.requestFocus();  // asked before the field exists: kept
  int heard = 0;
  // Added after the early request, so the count covers only what happens from here on.
  node.addListener([&] { ++heard; });
  auto* s = new SearchField({.controller = &r.controller, .focusNode = &node, .glyph = Glyphs::search()}, &r.window);
  s->setGeometry(10, 10, 300, 44);
  auto* other = new QLineEdit(&r.window);
  other->setGeometry(10, 60, 100, 30);
  r.show();
  // Qt reports a focus widget only within the active window, so the checks below depend on this
  // call.
  QApplication::setActiveWindow(&r.window);
  EXPECT_EQ(node.target(), s->textField()->lineEdit());
  EXPECT_TRUE(node.hasFocus());
  other->setFocus();
  EXPECT_FALSE(node.hasFocus());
  // Building and showing the field may have notified already, so the test compares against this
  // count instead of expecting a fixed number.
  const int before = heard;
  node.requestFocus();
  EXPECT_TRUE(node.hasFocus());
  EXPECT_EQ(QApplication::focusWidget(), s->textField()->lineEdit());
  EXPECT_GT(heard, before);
  node.unfocus();
  EXPECT_FALSE(node.hasFocus());
  // The node outlives the field here. Deleting the field must empty the node's target, or the
  // request that follows would go to a destroyed editor.
  delete s;
  EXPECT_EQ(node.target(), nullptr);
  node.requestFocus();  // nothing to focus: harmless
}

TEST(SearchField, EnterSubmitsWithoutTheText) {
  SearchRoot r;
  SearchField* s = r.make();
  QLineEdit* e = s->textField()->lineEdit();
  e->setFocus();
  type(e, QStringLiteral("q"));
  pressKey(e, Qt::Key_Return);
  EXPECT_EQ(r.submits, 1);
  // Submitting leaves the text in place, so the callback's owner can read it from the controller.
  EXPECT_EQ(r.controller.text(), QStringLiteral("q"));
}

}  // namespace
}  // namespace quorvex::ui
