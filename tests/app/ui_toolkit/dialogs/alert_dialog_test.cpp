/*
 * Checks the alert dialog from the arithmetic of its button row to the glass drawn behind its
 * card. The row layout is tested as a plain function; the rest builds real widgets in a test
 * window, lets them lay out and reads back sizes, resolved button colours or rendered pixels.
 * Dialogs go onto the test window's navigator under a card-level surface, which the colours
 * expected of their actions depend on. Where glass is switched on, its scope is placed on the host
 * before the dialog is made.
 */
#include "app/ui_toolkit/dialogs/alert_dialog.h"

#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/dialogs/alert_glass.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text_input/input_decorator.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QImage>
#include <cmath>
#include <QResizeEvent>
#include <gtest/gtest.h>

#include "tests/app/ui_toolkit/dialogs/alert_test_util.h"

namespace quorvex::ui {
namespace {

std::function<double(std::size_t, double)> heights(double h) {
  return [h](std::size_t, double) { return h; };
}

TEST(AlertActionsLayoutTest, SideBySideWhenTwoFitElseStackedFirstAtTheBottom) {
  // Two halves share 360 less a gap of 8: (360 - 8) / 2 = 176. The widest action is exactly that,
  // so the pair still fits, the second one starting at 176 + 8 = 184.
  AlertActionsLayout two = alertActionsLayout(360, {170, 176}, heights(48));
  ASSERT_TRUE(two.sideBySide);
  EXPECT_EQ(two.rects[0], QRectF(0, 0, 176, 48));
  EXPECT_EQ(two.rects[1], QRectF(184, 0, 176, 48));
  EXPECT_EQ(two.size, QSizeF(360, 48));
  AlertActionsLayout mirrored = alertActionsLayout(360, {170, 176}, heights(48), true);
  EXPECT_EQ(mirrored.rects[0].x(), 184);
  EXPECT_EQ(mirrored.rects[1].x(), 0);

  // One pixel more than a half stacks both at full width. The second action goes on top and the
  // first one 48 + 8 = 56 below.
  AlertActionsLayout wide = alertActionsLayout(360, {170, 177}, heights(48));
  EXPECT_FALSE(wide.sideBySide);
  EXPECT_EQ(wide.rects[1], QRectF(0, 0, 360, 48));
  EXPECT_EQ(wide.rects[0], QRectF(0, 56, 360, 48));

  // The first action moves to the bottom and the others keep their order: 1, 2, 3, 0. Four rows
  // and three gaps make 4 × 48 + 3 × 8 = 216.
  AlertActionsLayout four = alertActionsLayout(360, {10, 10, 10, 10}, heights(48));
  EXPECT_EQ(four.rects[1].y(), 0);
  EXPECT_EQ(four.rects[2].y(), 56);
  EXPECT_EQ(four.rects[3].y(), 112);
  EXPECT_EQ(four.rects[0].y(), 168);
  EXPECT_EQ(four.size.height(), 216);

  // Two of different heights are centred on the taller one.
  AlertActionsLayout uneven = alertActionsLayout(
      360, {50, 50}, [](std::size_t i, double) { return i == 0 ? 40.0 : 60.0; });
  EXPECT_EQ(uneven.rects[0].y(), 10);

  EXPECT_EQ(alertActionsLayout(360, {}, heights(48)).size, QSizeF(360, 0));
  EXPECT_EQ(alertActionsLayout(360, {500}, heights(48)).rects[0].width(), 360);
  // Unbounded: as wide as the widest; narrower than the gap: never negative.
  EXPECT_EQ(alertActionsLayout(std::numeric_limits<double>::infinity(), {90, 120}, heights(40)).size.width(), 120);
  // Half of 4 less the gap of 8 would be -2, so widths must stop at zero.
  for (double w : {4.0, 0.0, -10.0}) {
    const AlertActionsLayout tiny = alertActionsLayout(w, {0, 0}, heights(48));
    EXPECT_GE(tiny.childWidth, 0) << w;
    for (const QRectF& r : tiny.rects) EXPECT_GE(r.width(), 0) << w;
  }
}

struct DialogWindow : alert_test::Window {
  // A dialog laid out in the navigator's size, under a card-level surface.
  AlertDialog* dialog(AlertDialogArgs args) {
    // Each call adds a page of its own to the navigator, so a test can make several dialogs. Qt
    // deletes the dialog with its page.
    auto* page = new View(nav);
    new SurfaceScope(page, SurfaceLevel::card);
    page->setGeometry(nav->rect());
    auto* d = new AlertDialog(std::move(args), page);
    d->setGeometry(page->rect());
    page->show();
    // Sent by hand so that the layout is done when the dialog is returned, with no event loop run
    // in between.
    QResizeEvent resized(d->size(), QSize());
    QApplication::sendEvent(d, &resized);
    return d;
  }
};

TextButton* button(const QString& label) { return new TextButton(new StyledText(label), nullptr, [] {}); }

TEST(AlertDialogTest, LastActionIsPrimaryOrDestructive) {
  DialogWindow w;
  const ColorScheme& s = w.scheme();
  for (bool destructive : {false, true}) {
    TextButton* cancel = button("Cancel");
    TextButton* ok = button("Delete");
    w.dialog({.title = "Delete?", .actions = {cancel, ok}, .destructive = destructive});
    // The role follows the position: the last action listed is the main one, and destructive
    // changes its colours without moving it.
    const ResolvedButton& last = ok->resolved();
    if (destructive) {
      EXPECT_EQ(last.foreground, s.destructive());
      EXPECT_NE(last.fill, s.primary);
    } else {
      EXPECT_EQ(last.foreground, s.onPrimary);
      EXPECT_EQ(last.fill, s.primary);
    }
    // The other action: the label colour on the raised surface colour.
    EXPECT_EQ(cancel->resolved().foreground, s.onSurface);
    EXPECT_EQ(cancel->resolved().fill, colorOf(SurfaceLevel::block, s));
    EXPECT_GE(ok->height(), 48);
  }
  // A disabled action: onSurface at 0.38 on the base colour.
  const ButtonStyle style = alertActionStyle(s, AlertActionRole::primary, colorOf(SurfaceLevel::block, s), {}, {});
  const ControlStates disabled{ControlState::disabled};
  EXPECT_EQ(style.foregroundColor(disabled), s.onSurface.withAlpha(0.38));
  EXPECT_EQ(style.backgroundColor(disabled), colorOf(SurfaceLevel::block, s));
  // Pressing scales primary's own alpha by 0.4. The overlay is transparent, so the press is not
  // tinted a second time.
  EXPECT_EQ(style.backgroundColor(ControlStates{ControlState::pressed}), s.primary.withAlpha(s.primary.alpha * 0.4));
  EXPECT_EQ(style.overlayColor(ControlStates{ControlState::pressed}), kTransparent);
}

// An action whose measured size is not a whole number of pixels.
class FractionalAction : public View {
 public:
  using View::View;
  // Rounding to the nearest pixel would give 47 × 20, too small in both directions;
  // ActionsAreNeverNarrowerThanTheyMeasure expects at least 48 × 21.
  QSizeF measure(const BoxConstraints& c) const override { return c.sane().constrain(QSizeF(47.4, 20.3)); }
};

// Contrast ratio by the WCAG formula, worked out here from the sRGB channel values. The order of
// the two colours does not matter; black and white give 1.05 / 0.05 = 21.
double contrastOf(QColor a, QColor b) {
  auto y = [](QColor c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  const double l1 = y(a), l2 = y(b);
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// Actions made before they are placed (a sheet's foot row) take the colours
// of the theme they are shown under, and follow it when it switches: no
// light fallback plate under a dark label, no fallback purple primary.
TEST(AlertActionsTest, ActionsMadeBeforeTheyArePlacedTakeTheColoursOfWhereTheyAreShown) {
  ScopedVirtualClock clock;
  QWidget window;
  const ThemePtr dark = ThemeData::make({.colorScheme = seededColorScheme(Brightness::dark, 0xFF3E6FD8)});
  const ThemePtr light = ThemeData::make({.colorScheme = seededColorScheme(Brightness::light, 0xFF3E6FD8)});
  auto* theme = new Theme(&window, dark);
  new SurfaceScope(&window, SurfaceLevel::card);
  window.resize(400, 80);
  // Buttons and row are made without a parent, so they have no theme above them to look up until
  // setParent puts them under the window.
  TextButton* cancel = button("Cancel");
  TextButton* save = button("Save");
  auto* actions = new AlertActions({cancel, save}, std::nullopt, false);
  actions->setParent(&window);
  actions->setGeometry(0, 0, 400, 60);
  window.show();
  for (const ThemePtr& shown : {dark, light}) {
    if (shown != dark) theme->setData(shown);
    clock->pumpFor(std::chrono::seconds(1));  // past any colour motion
    const ColorScheme& s = *shown->colorScheme();
    const char* name = s.isDark() ? "dark" : "light";
    EXPECT_EQ(save->resolved().fill, s.primary) << name;
    EXPECT_EQ(save->resolved().foreground, s.onPrimary) << name;
    EXPECT_EQ(cancel->resolved().fill, colorOf(raisedSurfaceLevel(actions), s)) << name;
    EXPECT_EQ(cancel->resolved().foreground, s.onSurface) << name;
    // The plate as drawn, beside its label, against the label.
    const QImage image = window.grab().toImage();
    // A point 12 pixels in from the left edge at half height: on the plate, clear of the label.
    const QPoint plate = cancel->mapTo(&window, QPoint(12, cancel->height() / 2));
    EXPECT_EQ(image.pixelColor(plate).rgb(), cancel->resolved().fill.toQColor().rgb()) << name;
    EXPECT_GE(contrastOf(image.pixelColor(plate), s.onSurface.toQColor()), 3.0) << name;
    EXPECT_GE(contrastOf(s.primary.toQColor(), s.onPrimary.toQColor()), 3.0) << name;
  }
}

TEST(AlertDialogTest, ActionsAreNeverNarrowerThanTheyMeasure) {
  DialogWindow w;
  auto* cancel = new FractionalAction();
  auto* ok = new FractionalAction();
  w.dialog({.title = "Name", .actions = {cancel, ok}});
  EXPECT_GE(cancel->width(), 48);
  EXPECT_GE(ok->width(), 48);
  EXPECT_GE(ok->height(), 21);
}

TEST(AlertDialogTest, CardIsCentredAtLeast280WideAndCapsItsContent) {
  DialogWindow w;
  AlertDialog* plain = w.dialog({.title = "Hi", .content = new QWidget()});
  EXPECT_EQ(plain->contentPadding(), QMarginsF(30, 6, 30, 20));
  EXPECT_EQ(plain->contentMaxWidth(), 288);
  const QRectF card = plain->cardRect();
  EXPECT_GE(card.width(), 280);
  EXPECT_NEAR(card.center().x(), 300, 1);
  EXPECT_EQ(plain->card()->shape()->radii, AppRadius::all(34));
  EXPECT_FALSE(plain->glass());
  EXPECT_EQ(plain->card()->color(), colorOf(SurfaceLevel::card, w.scheme()));
  EXPECT_EQ(plain->actionArea(), nullptr);

  auto* field = new TextField(TextFieldArgs{});
  AlertDialog* form = w.dialog({.title = "Rename", .content = field, .formLayout = true});
  EXPECT_EQ(form->contentPadding(), QMarginsF(16, 16, 16, 20));
  EXPECT_EQ(form->cardRect().width(), 348);
  // The card is 348 wide and the padding takes 16 on both sides, which leaves 316 for the field.
  EXPECT_EQ(field->width(), 316);
  // Its field is filled with the level below the card, without a line.
  ASSERT_NE(field->decorator(), nullptr);
  EXPECT_FALSE(field->decorator()->targetBorder()->borderSide().paints());

  AlertDialog* inset = w.dialog({.title = "T", .content = new QWidget(), .contentInsets = QMarginsF(0, 0, 0, 0)});
  // With no insets the content gets 300 and not the 348 of a form card: it has a limit of its own.
  EXPECT_EQ(inset->contentMaxWidth(), 300);
}

// The inked columns of each line of a rendered text: [left, right] per band
// of rows with ink, top to bottom.
std::vector<std::pair<int, int>> inkedLines(QWidget* text) {
  // Starts transparent and draws without the window background, so a pixel's alpha tells text from
  // empty space.
  QImage image(text->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  text->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  std::vector<std::pair<int, int>> lines;
  bool inLine = false;
  for (int y = 0; y < image.height(); ++y) {
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 40) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    // A row without ink closes the current line, so the next inked row opens a new entry.
    if (right < 0) {
      inLine = false;
      continue;
    }
    if (!inLine) lines.emplace_back(left, right);
    auto& line = lines.back();
    // Widens the line to the outermost ink of its rows: rows of 12 to 80 and 10 to 75 give 10 to
    // 80.
    line = {std::min(line.first, left), std::max(line.second, right)};
    inLine = true;
  }
  return lines;
}

TEST(AlertDialogTest, AWrappedFormTitleIsCentredLineByLine) {
  DialogWindow w;
  const QString title = "Remove this profile together with every rule and proxy group it brought along";
  for (const bool form : {true, false}) {
    AlertDialog* d = w.dialog({.title = title, .content = new QWidget(), .formLayout = form});
    StyledText* t = d->title();
    ASSERT_TRUE(t);
    const auto lines = inkedLines(t);
    ASSERT_GE(lines.size(), 2u) << form;
    // The lines must differ in width: if they were equal, a block centred as a whole would pass
    // for lines centred one by one.
    ASSERT_NE(lines[0].second - lines[0].first, lines.back().second - lines.back().first) << form;
    for (const auto& [left, right] : lines) {
      if (form) {
        // Both margins must match: in a title 200 wide, ink from 20 to 179 leaves 20 on the left
        // and 200 - 1 - 179 = 20 on the right.
        EXPECT_NEAR(left, t->width() - 1 - right, 3) << left << " " << right;
      } else {
        EXPECT_LE(left, 3);
      }
    }
    if (form) {
      EXPECT_NEAR(d->mapFromGlobal(t->mapToGlobal(t->rect().center())).x(), d->cardRect().center().x(), 2);
    }
  }
}

TEST(AlertDialogTest, AKeyboardPushesTheCardUpAtOnce) {
  DialogWindow w;
  MediaData media;
  media.size = QSizeF(600, 500);
  placeMediaData(w.host.get(), media);
  AlertDialog* d = w.dialog({.title = "Name", .content = new QWidget(), .formLayout = true});
  const QRectF before = d->cardRect();
  // The keyboard takes 300 of the height, so the middle of what is left rises by half of that:
  // from 250 to 100 in a height of 500.
  media.viewInsets = QMarginsF(0, 0, 0, 300);
  placeMediaData(w.host.get(), media);
  // Centred in what the keyboard leaves, with no animation in between.
  EXPECT_NEAR(d->cardRect().center().y(), before.center().y() - 150, 1);
  EXPECT_EQ(d->cardRect().width(), before.width());
}

TEST(AlertGlassTest, PaintsUnderTheFirstSurfaceOrNothing) {
  alert_test::Window w;
  auto* bare = new AlertGlass(LiquidGlassStyle::alert(w.scheme()), LiquidGlassRim::alert(false), {}, w.nav);
  auto* child = new QWidget();
  bare->setChild(child);
  bare->setGeometry(0, 0, 200, 200);
  bare->show();
  // Grabbing forces a paint, and with no Surface in the child there is nothing to draw a pane
  // under. The child is adopted all the same.
  bare->grab();
  EXPECT_FALSE(bare->paintedPane());
  EXPECT_EQ(child->parentWidget(), bare);

  auto* glass = new AlertGlass(LiquidGlassStyle::alert(w.scheme()), LiquidGlassRim::alert(false), {}, w.nav);
  // The surface sits one level down, inside a holder, and is still found. Its rectangle is
  // reported in the glass's coordinates.
  auto* holder = new QWidget();
  auto* card = new Surface(holder);
  card->setGeometry(20, 30, 100, 50);
  glass->setChild(holder);
  glass->setGeometry(0, 0, 200, 200);
  glass->show();
  glass->grab();
  ASSERT_TRUE(glass->paintedPane());
  EXPECT_EQ(*glass->paintedPane(), QRectF(20, 30, 100, 50));
  EXPECT_EQ(surfaceRectIn(glass), QRectF(20, 30, 100, 50));
  // Setters repaint only on a change.
  const int before = glass->repaints();
  // A separate but equal value, so rims are compared by content, not identity.
  glass->setRim(LiquidGlassRim::alert(false));
  EXPECT_EQ(glass->repaints(), before);
  glass->setRim(LiquidGlassRim::alert(true));
  EXPECT_EQ(glass->repaints(), before + 1);
}

TEST(AlertGlassTest, GlassOnMakesTheCardTransparentAndTheActionsGlassFilled) {
  DialogWindow w;
  new LiquidGlassScope(w.host.get(), true, LiquidGlassQuality::standard);
  TextButton* ok = button("OK");
  AlertDialog* d = w.dialog({.title = "T", .content = new QWidget(), .actions = {button("No"), ok}});
  EXPECT_TRUE(d->glass());
  // The glass is painted underneath, so an opaque card would hide it.
  EXPECT_EQ(d->card()->color(), kTransparent);
  EXPECT_EQ(d->glassLayer()->rim(), LiquidGlassRim::alert(false));
}

}  // namespace
}  // namespace quorvex::ui
