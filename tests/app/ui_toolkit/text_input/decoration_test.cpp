// Input borders, decorations, the filled theme and the decorator's
// outline, paddings, colours and animations.
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text_input/input_decorator.h"
#include "app/ui_toolkit/theme.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "tests/app/ui_toolkit/text_input/text_input_test_util.h"

namespace quorvex::ui {
namespace {

using namespace text_input_test;

// A copy: the border may be a temporary's.
AppInputBorder app(const InputBorderPtr& b) {
  const auto* a = dynamic_cast<const AppInputBorder*>(b.get());
  // The expectation does not stop the test, so a border of another type, or a null one, is
  // reported and the caller goes on with a default border instead of reading through a null
  // pointer.
  EXPECT_NE(a, nullptr);
  return a ? *a : AppInputBorder();
}


TEST(InputBorder, DefaultsAndDimensions) {
  const AppInputBorder b;
  EXPECT_EQ(b.borderRadius(), AppRadius::all(16));
  EXPECT_EQ(b.borderSide().color, kBlack);
  EXPECT_EQ(b.borderSide().width, 1.0);
  EXPECT_EQ(b.borderSide().strokeAlign, -1.0);
  // The space a border needs is the width of its side on each edge; having no border needs none.
  EXPECT_EQ(b.dimensions(), QMarginsF(1, 1, 1, 1));
  EXPECT_EQ(NoInputBorder::instance()->dimensions(), QMarginsF());
  // The borderless case is one shared object, so scaling can hand back the same pointer.
  EXPECT_EQ(NoInputBorder::instance()->scale(0.3), NoInputBorder::instance());
  // Scaling acts on the width and the radius alike: 2 becomes 1 and 20 becomes 10.
  const AppInputBorder half = app(AppInputBorder::make(BorderSide{kBlack, 2.0}, AppRadius::all(20))->scale(0.5));
  EXPECT_EQ(half.borderSide().width, 1.0);
  EXPECT_EQ(half.borderRadius(), AppRadius::all(10));
  // Scaled to nothing, the side takes the style none, not a solid line of zero width.
  EXPECT_EQ(app(AppInputBorder::make()->scale(0)).borderSide().style, BorderStyle::none);
  // copyWith keeps what it is not given.
  const AppInputBorderPtr c = AppInputBorder::make()->copyWith(AppRadius::all(24), std::nullopt);
  EXPECT_EQ(c->borderRadius(), AppRadius::all(24));
  EXPECT_EQ(c->borderSide(), AppInputBorder::defaultSide());
}

TEST(InputBorder, TwoAppBordersBlendAndUnlikeOnesSwitchHalfway) {
  const Color red = Color::fromArgb(0xFFFF0000), blue = Color::fromArgb(0xFF0000FF);
  const InputBorderPtr a = AppInputBorder::make(BorderSide{red, 1.0}, AppRadius::all(8));
  const InputBorderPtr b = AppInputBorder::make(BorderSide{blue, 3.0}, AppRadius::all(24));
  // A quarter of the way: the width is 1 + 2 * 0.25 = 1.5 and each corner 8 + 16 * 0.25 = 12.
  const AppInputBorder quarter = app(lerpInputBorder(a, b, 0.25));
  EXPECT_DOUBLE_EQ(quarter.borderSide().width, 1.5);
  EXPECT_DOUBLE_EQ(quarter.borderRadius().topLeft, 12.0);
  EXPECT_DOUBLE_EQ(quarter.borderRadius().bottomRight, 12.0);
  const AppInputBorder mid = app(lerpInputBorder(a, b, 0.5));
  EXPECT_DOUBLE_EQ(mid.borderSide().width, 2.0);
  EXPECT_DOUBLE_EQ(mid.borderRadius().topRight, 16.0);
  EXPECT_EQ(mid.borderSide().color, Color::lerp(red, blue, 0.5));
  // Unlike borders: the start before t = 0.5, the end from it on.
  const InputBorderPtr none = NoInputBorder::instance();
  // There is no blend between an outline and none, so the result is one of the two given objects,
  // and pointer equality can check it. The switch falls at 0.5 in both directions.
  EXPECT_EQ(lerpInputBorder(none, b, 0.49), none);
  EXPECT_EQ(lerpInputBorder(none, b, 0.5), b);
  EXPECT_EQ(lerpInputBorder(b, none, 0.49), b);
  EXPECT_EQ(lerpInputBorder(b, none, 0.5), none);
  // The same object stays; from nothing an AppInputBorder grows by scaling.
  EXPECT_EQ(lerpInputBorder(a, a, 0.3), a);
  // A null start counts as nothing to blend from: the end is scaled by t, so its width of 3
  // becomes 1.5.
  EXPECT_DOUBLE_EQ(app(lerpInputBorder(nullptr, b, 0.5)).borderSide().width, 1.5);
  const BorderTween tween{a, b};
  EXPECT_DOUBLE_EQ(app(tween.lerp(0.25)).borderSide().width, 1.5);
}

TEST(InputBorder, InteriorsFillTheirShapes) {
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    NoInputBorder::instance()->paintInterior(p, QRectF(0, 0, 40, 40), kBlack, Qt::LeftToRight);
  }
  // Without an outline the fill is the plain rectangle and reaches the corner pixel.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);  // square corners
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    AppInputBorder::make()->paintInterior(p, QRectF(0, 0, 40, 40), kBlack, Qt::LeftToRight);
  }
  // The default radius of 16 leaves the corner pixel empty while the middle is filled.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // rounded away
  EXPECT_EQ(qAlpha(image.pixel(20, 20)), 255);
}

TEST(InputDecoration, CopyWithCannotClearAndDefaultsNeverReplace) {
  InputDecoration d;
  d.errorText = QStringLiteral("Bad");
  d.hintText = QStringLiteral("Hint");
  // In the argument, an empty optional means "not given", so it cannot take away a text that is
  // set. Clearing needs a reset of the member itself, as the tests further down do.
  const InputDecoration kept = d.copyWith({.errorText = std::nullopt});
  EXPECT_EQ(kept.errorText, QStringLiteral("Bad"));
  // A given false does count as given, and the hint that is not mentioned stays.
  const InputDecoration changed = d.copyWith({.counterText = QStringLiteral("1/5"), .enabled = false});
  EXPECT_EQ(changed.counterText, QStringLiteral("1/5"));
  EXPECT_FALSE(changed.enabled);
  EXPECT_EQ(changed.hintText, QStringLiteral("Hint"));

  InputDecorationThemeData theme;
  theme.filled = true;
  theme.fillColor = kWhite;
  theme.contentPadding = QMarginsF(1, 2, 3, 4);
  theme.focusedBorder = AppInputBorder::make();
  InputDecoration own;
  own.filled = false;
  const InputDecoration applied = own.applyDefaults(theme);
  // The decoration's own false wins over the theme's true, because a set value is told apart from
  // an unset one; the last line of this test shows the unset case taking the theme's value.
  EXPECT_EQ(applied.filled, false);
  EXPECT_EQ(applied.fillColor, kWhite);
  // The theme holds plain margins, which become a padding with fixed left and right that does not
  // turn with the text direction.
  EXPECT_EQ(applied.contentPadding, InputPadding::absolute(QMarginsF(1, 2, 3, 4)));
  EXPECT_EQ(applied.focusedBorder, theme.focusedBorder);
  // Neither side set these two, so they end as a definite false, not as an empty optional.
  EXPECT_EQ(applied.isDense, false);
  EXPECT_EQ(applied.isCollapsed, false);
  EXPECT_EQ(InputDecoration{}.applyDefaults(theme).filled, true);
}

TEST(InputDecorationTheme, DefaultsWhereNoneAndTheNearestElse) {
  Root r;
  auto* child = new View(&r.window);
  const InputDecorationThemeDataPtr defaults = InputDecorationTheme::of(child);
  // Without a theme above, the lookup gives the shared defaults object itself, never null, so the
  // caller can read through it at once.
  EXPECT_EQ(defaults, InputDecorationThemeData::defaults());
  EXPECT_FALSE(defaults->filled);
  EXPECT_TRUE(app(defaults->border).equals(AppInputBorder()));
  auto data = std::make_shared<const InputDecorationThemeData>(InputDecorationThemeData{.filled = true});
  new InputDecorationTheme(&r.window, data);
  // The theme was added after the child was made, and the child's next lookup gives the very
  // object it holds.
  EXPECT_EQ(InputDecorationTheme::of(child), data);
}

TEST(FilledInputTheme, FillsWithTheRaisedLevelAndOutlinesOnlyWhenFocused) {
  Root r;
  const ColorScheme& s = r.scheme();
  // Inside a card surface the fill is the block colour; inside an inset one, inset.
  auto* card = new View(&r.window);
  // The scope is in place before the theme is built. With no fill colour given, the theme takes
  // the level one above the surface it stands on, so the field stands out from its card.
  new SurfaceScope(card, SurfaceLevel::card);
  auto* theme = new FilledInputTheme(card, {.borderRadius = AppRadius::all(24),
                                            .contentPadding = QMarginsF(10, 12, 10, 12),
                                            .fillColor = std::nullopt});
  EXPECT_EQ(theme->value()->fillColor, colorOf(SurfaceLevel::block, s));
  auto* inset = new View(&r.window);
  new SurfaceScope(inset, SurfaceLevel::inset);
  auto* insetTheme = new FilledInputTheme(inset, {.borderRadius = AppRadius::all(24)});
  // Inset is the last level, so here the field has the same colour as its surface.
  EXPECT_EQ(insetTheme->value()->fillColor, colorOf(SurfaceLevel::inset, s));

  const InputDecorationThemeData d = filledInputThemeData(
      {.borderRadius = AppRadius::all(1000), .contentPadding = QMarginsF(16, 12, 16, 12), .fillColor = kWhite}, s,
      SurfaceLevel::card);
  EXPECT_TRUE(d.filled);
  // An explicit fill colour wins over the one the card level would have given.
  EXPECT_EQ(d.fillColor, kWhite);
  // Transparent, so hovering lays no tint over the fill.
  EXPECT_EQ(d.hoverColor, kTransparent);
  EXPECT_EQ(d.contentPadding, QMarginsF(16, 12, 16, 12));
  EXPECT_FALSE(d.enabledBorder->borderSide().paints());
  EXPECT_EQ(d.focusedBorder->borderSide(), (BorderSide{s.primary, 2.0, BorderStyle::solid, -1.0}));
  EXPECT_EQ(d.focusedErrorBorder->borderSide(), (BorderSide{s.error, 2.0, BorderStyle::solid, -1.0}));
  EXPECT_EQ(d.focusedBorder->borderRadius(), AppRadius::all(1000));

  // An error without focus draws no outline; with focus a 2-px error one.
  InputDecoration error;
  // An error text that is present but empty still counts as an error; what matters is that the
  // optional is set, not how long the text is.
  error.errorText = QString();
  const InputDecoration resolved = error.applyDefaults(d);
  // The last two flags are focus and hover. Unfocused, the error has no line; focus alone brings
  // out the 2 px error outline.
  EXPECT_FALSE(inputBorderForState(resolved, false, false, s)->borderSide().paints());
  EXPECT_EQ(inputBorderForState(resolved, true, false, s)->borderSide().color, s.error);
  EXPECT_EQ(inputBorderForState(resolved, true, false, s)->borderSide().width, 2.0);

  // A new theme gives new data.
  const InputDecorationThemeDataPtr before = theme->value();
  Theme::nearestTheme(card)->setData(ThemeData::make({.brightness = Brightness::dark}));
  EXPECT_NE(theme->value(), before);
  EXPECT_EQ(theme->value()->fillColor, colorOf(SurfaceLevel::block, *defaultColorScheme(Brightness::dark)));
}

// The outline side of every state, row by row.
TEST(InputDecorator, OutlineSideByEnabledFocusedErrorHoveredFilled) {
  const ColorScheme& s = *defaultColorScheme(Brightness::light);
  // The five low bits stand for the five states, so 0 to 31 covers each combination once. For
  // example 13 = 1 + 4 + 8 is an enabled, hovered field with an error and no focus, which expects
  // onErrorContainer.
  for (int bits = 0; bits < 32; ++bits) {
    const bool enabled = bits & 1, focused = bits & 2, error = bits & 4, hovered = bits & 8, filled = bits & 16;
    InputDecoration d;
    d.enabled = enabled;
    d.filled = filled;
    if (error) d.errorText = QStringLiteral("wrong");
    // The defaults are applied first, from a theme with nothing changed, so the result depends on
    // the state alone.
    const InputBorderPtr border = inputBorderForState(d.applyDefaults(InputDecorationThemeData{}), focused, hovered, s);
    const BorderSide side = app(border).borderSide();
    Color expected;
    // The order is the rule: disabled beats error, error beats focus, focus beats hover, and hover
    // beats filled. Focus also takes away the special hover colour of an error, leaving the plain
    // error colour.
    if (!enabled) expected = s.onSurface.withAlpha(filled ? 0.38 : 0.12);
    else if (error && hovered && !focused) expected = s.onErrorContainer;
    else if (error) expected = s.error;
    else if (focused) expected = s.primary;
    else if (hovered) expected = s.onSurface;
    else if (filled) expected = s.onSurfaceVariant;
    else expected = s.outline;
    SCOPED_TRACE(testing::Message() << "enabled " << enabled << " focused " << focused << " error " << error
                                    << " hovered " << hovered << " filled " << filled);
    EXPECT_EQ(side.color, expected);
    // Focus thickens the line, with or without an error, but not in a disabled field.
    EXPECT_EQ(side.width, focused && enabled ? 2.0 : 1.0);
    EXPECT_EQ(side.style, BorderStyle::solid);
    EXPECT_EQ(side.strokeAlign, -1.0);
    EXPECT_EQ(app(border).borderRadius(), AppRadius::all(16));
  }
}

TEST(InputDecorator, ExplicitOutlinesAreUsedAsGiven) {
  const ColorScheme& s = *defaultColorScheme(Brightness::light);
  InputDecoration d;
  d.focusedBorder = AppInputBorder::make(BorderSide{Color::fromArgb(0xFF00AA00), 3.0}, AppRadius::all(4));
  d.errorBorder = AppInputBorder::make(BorderSide{Color::fromArgb(0xFFAA0000), 5.0});
  d.disabledBorder = AppInputBorder::make(BorderSide{Color::fromArgb(0xFF0000AA), 7.0});
  // The given border comes back as the same object, neither recoloured nor widened.
  EXPECT_EQ(inputBorderForState(d, true, false, s), d.focusedBorder);
  // Hovered with no border set for the enabled state, so the base outline is recoloured; the error
  // border set above plays no part while there is no error.
  EXPECT_EQ(inputBorderForState(d, false, true, s)->borderSide().color, s.onSurface);  // no enabledBorder
  d.errorText = QString();
  EXPECT_EQ(inputBorderForState(d, false, false, s), d.errorBorder);
  // Focused with an error and no focusedErrorBorder: the base recoloured.
  EXPECT_EQ(inputBorderForState(d, true, false, s)->borderSide().color, s.error);
  d.enabled = false;
  // The error is looked at before the disabled border, and the focus flag no longer matters once
  // the field is disabled.
  EXPECT_EQ(inputBorderForState(d, true, false, s), d.errorBorder);  // disabled with an error
  d.errorText.reset();
  EXPECT_EQ(inputBorderForState(d, true, false, s), d.disabledBorder);
  // A base without a side stays as it is; an unknown base type has none.
  InputDecoration bare;
  bare.border = NoInputBorder::instance();
  // Even with focus nothing is drawn: asking for no border holds in each state.
  EXPECT_EQ(inputBorderForState(bare, true, false, s), NoInputBorder::instance());
  bare.border = AppInputBorder::make(BorderSide::none(), AppRadius::all(9));
  // The side has the style none, so there is nothing to recolour, and the same object returns with
  // its radius of 9.
  EXPECT_EQ(inputBorderForState(bare, true, true, s), bare.border);
}

TEST(InputDecorator, DefaultPaddingsTable) {
  // The first flag clears the padding whatever the others say. The third tightens the vertical
  // padding, from 20 and 12 to 16 and 8, or from 8 to 4. Without the second, the fourth decides
  // whether there are 12 px at the sides.
  EXPECT_EQ(defaultInputPadding(true, true, true, true), InputPadding::fromStart(0, 0, 0, 0));
  EXPECT_EQ(defaultInputPadding(false, true, false, false), InputPadding::fromStart(12, 20, 12, 12));
  EXPECT_EQ(defaultInputPadding(false, true, true, false), InputPadding::fromStart(12, 16, 12, 8));
  EXPECT_EQ(defaultInputPadding(false, false, false, true), InputPadding::fromStart(12, 8, 12, 8));
  EXPECT_EQ(defaultInputPadding(false, false, true, true), InputPadding::fromStart(12, 4, 12, 4));
  EXPECT_EQ(defaultInputPadding(false, false, false, false), InputPadding::fromStart(0, 8, 0, 8));
  EXPECT_EQ(defaultInputPadding(false, false, true, false), InputPadding::fromStart(0, 4, 0, 4));
}

TEST(InputDecorator, DefaultFieldPaddingDensityAndMinimumHeight) {
  for (const double density : {0.0, -2.0, 1.0}) {
    const ThemePtr theme = ThemeData::make({.visualDensity = VisualDensity{0, density}});
    const InputDecoratorLook l =
        resolveInputDecorator({}, *InputDecorationThemeData::defaults(), *theme, Qt::LeftToRight);
    // One unit of density is 4 px of height, shared between top and bottom. At -2 that is -8 in
    // total, so each of the two is 16 - 4 = 12.
    const double y = density * 4;
    EXPECT_TRUE(l.outlined);
    EXPECT_EQ(l.sideInset, 4);
    // The 12 px from the table plus the side inset of 4.
    EXPECT_EQ(l.inputPadding.left(), 16);
    EXPECT_EQ(l.inputPadding.right(), 16);
    // The table's 20 above and 12 below are evened out to 16 each, since the text is centred
    // unless told otherwise.
    EXPECT_DOUBLE_EQ(l.inputPadding.top(), 16 + y / 2);
    EXPECT_DOUBLE_EQ(l.inputPadding.bottom(), 16 + y / 2);
    // The minimum height does not follow the density.
    EXPECT_EQ(l.minHeight, 48);
  }
  // Collapsed: no padding, no minimum height, no side inset, no density.
  const ThemePtr theme = ThemeData::make({.visualDensity = VisualDensity{-2, -2}});
  InputDecoratorInputs in;
  in.decoration.isCollapsed = true;
  const InputDecoratorLook c = resolveInputDecorator(in, *InputDecorationThemeData::defaults(), *theme, Qt::LeftToRight);
  EXPECT_EQ(c.inputPadding, QMarginsF());
  EXPECT_EQ(c.minHeight, 0);
  EXPECT_EQ(c.sideInset, 0);
  EXPECT_EQ(c.densityShift, 0);
  // Top alignment moves each side by half the shift.
  InputDecoratorInputs top;
  top.textAlignVertical = TextAlignVertical::top();
  const InputDecoratorLook t = resolveInputDecorator(top, *InputDecorationThemeData::defaults(), *theme, Qt::LeftToRight);
  // Text aligned to the top keeps the uneven 20 and 12. The density of -2 is a shift of -8, of
  // which each side takes half, giving 16 and 8.
  EXPECT_DOUBLE_EQ(t.inputPadding.top(), 20 - 4);
  EXPECT_DOUBLE_EQ(t.inputPadding.bottom(), 12 - 4);
}

TEST(InputDecorator, FillHoverIconsAndErrorColours) {
  const ThemePtr theme = ThemeData::make();
  const ColorScheme& s = *theme->colorScheme();
  // The same inputs are carried through the whole test and changed step by step, so the hover set
  // here still holds in the later cases.
  InputDecoratorInputs in;
  in.decoration.filled = true;
  in.isHovering = true;
  InputDecoratorLook l = resolveInputDecorator(in, InputDecorationThemeData{}, *theme, Qt::LeftToRight);
  EXPECT_EQ(l.fill, s.surfaceContainerHighest);
  EXPECT_EQ(l.hover, s.onSurface.withAlpha(0.08));
  // The hover tint is laid over the fill, not put in its place.
  EXPECT_EQ(containerPaintColor(l.fill, l.hover), alphaBlend(s.onSurface.withAlpha(0.08), s.surfaceContainerHighest));
  // Hovering an unfilled field changes only the outline.
  in.decoration.filled = false;
  l = resolveInputDecorator(in, InputDecorationThemeData{}, *theme, Qt::LeftToRight);
  // Both are empty optionals, not transparent colours, so a caller can tell that there is nothing
  // to paint.
  EXPECT_FALSE(l.fill);
  EXPECT_FALSE(l.hover);
  EXPECT_EQ(l.border->borderSide().color, s.onSurface);
  // An empty error text: error look, error suffix icon, the prefix icon stays.
  in.decoration.errorText = QString();
  l = resolveInputDecorator(in, InputDecorationThemeData{}, *theme, Qt::LeftToRight);
  EXPECT_TRUE(l.error);
  EXPECT_EQ(l.suffixIconColor, s.error);
  EXPECT_EQ(l.prefixIconColor, s.onSurfaceVariant);
  in.decoration.enabled = false;
  l = resolveInputDecorator(in, InputDecorationThemeData{}, *theme, Qt::LeftToRight);
  // Disabled beats the error here as well: the icon, the hint and the counter share the 38 percent
  // colour.
  EXPECT_EQ(l.suffixIconColor, s.onSurface.opacity38());
  EXPECT_EQ(l.hintStyle.color, s.onSurface.opacity38());
  EXPECT_EQ(l.counterStyle.color, s.onSurface.opacity38());
}

TEST(InputDecorator, GeometryOfIconsAffixesAndTheLineUnder) {
  const ThemePtr theme = ThemeData::make({.visualDensity = VisualDensity{}});
  InputDecoratorInputs in;
  // No decorator widget takes part in this test, so nothing adopts the icon and the test deletes
  // it itself. Its presence in the decoration reserves the space; the size comes from the sizes
  // below.
  auto* icon = new QWidget();
  in.decoration.prefixIcon = icon;
  const InputDecoratorLook l = resolveInputDecorator(in, InputDecorationThemeData{}, *theme, Qt::LeftToRight);
  InputDecoratorSizes z;
  z.prefixIcon = QSizeF(24, 24);
  z.prefixTextWidth = 10;
  // The height does not depend on the argument, so the expected numbers stay simple.
  z.childHeight = [](double) { return 22.0; };
  z.errorHeight = 18;
  z.counter = QSizeF(30, 18);
  const InputDecoratorGeometry g = layoutInputDecorator(l, z, 300, Qt::LeftToRight);
  ASSERT_TRUE(g.prefixIcon);
  // The 24 px icon gets a box of 48. The container is 16 + 22 + 16 = 54 high, so the box is
  // centred at (54 - 48) / 2 = 3.
  EXPECT_EQ(*g.prefixIcon, QRectF(0, 3, 48, 48));
  EXPECT_EQ(g.input.left(), 48 + 4);
  // The text starts after the icon box, the 4 px inset and the 10 px prefix text, at 62. It is 222
  // wide and so ends at 284, which is 16 short of the right edge.
  EXPECT_EQ(g.child.left(), 48 + 4 + 10);
  EXPECT_EQ(g.child.width(), 300 - 48 - 4 - 16 - 10);
  EXPECT_EQ(g.container, QRectF(0, 0, 300, 16 + 22 + 16));
  ASSERT_TRUE(g.counter && g.error);
  EXPECT_EQ(g.counter->right(), 300 - 16);
  // The line under the field starts 4 px below the container, at 58.
  EXPECT_EQ(g.counter->top(), 54 + 4);
  EXPECT_EQ(g.error->left(), 16);
  // The counter is placed at the far end first, from 254 to 284, and the error gets what is left
  // of it less a gap of 16, so it ends at 238. It starts at 16, not after the icon.
  EXPECT_EQ(g.error->right(), 300 - 16 - 30 - 16);
  EXPECT_EQ(g.size, QSizeF(300, 54 + 4 + 18));
  // Right to left: the prefix icon is on the right, start padding from the right.
  const InputDecoratorLook r = resolveInputDecorator(in, InputDecorationThemeData{}, *theme, Qt::RightToLeft);
  // The direction is passed to both steps, and they have to agree: the first puts the start
  // padding on the right, the second places the parts.
  const InputDecoratorGeometry rg = layoutInputDecorator(r, z, 300, Qt::RightToLeft);
  EXPECT_EQ(rg.prefixIcon->left(), 300 - 48);
  EXPECT_EQ(rg.input.right(), 300 - 48 - 4);
  EXPECT_EQ(rg.input.left(), 16);
  EXPECT_EQ(rg.counter->left(), 16);
  delete icon;
}

TEST(InputDecorator, OutlineMovesOver167MsAndNotWithoutAnimations) {
  Root r;
  auto* d = new InputDecorator(&r.window);
  d->resize(300, 56);
  // Holding the pointer keeps this border readable while the decorator goes on to another.
  const InputBorderPtr idle = d->shownBorder();
  EXPECT_EQ(idle->borderSide().color, r.scheme().outline);
  EXPECT_FALSE(d->borderAnimating());  // the first build shows it at once
  d->setFocused(true);
  EXPECT_TRUE(d->borderAnimating());
  // The clock has not moved yet, so the animation is running but still shows its first value.
  EXPECT_EQ(d->shownBorder()->borderSide().width, 1.0);
  r.clock->pump();
  // 80 ms is about half of the 167 ms, so the width must lie strictly between its ends. The exact
  // value would depend on the easing and is not tested. Another 100 ms makes 180 and passes the
  // end.
  r.clock->pumpFor(std::chrono::milliseconds(80));
  const double mid = d->shownBorder()->borderSide().width;
  EXPECT_GT(mid, 1.0);
  EXPECT_LT(mid, 2.0);
  r.clock->pumpFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(d->borderAnimating());
  EXPECT_EQ(d->shownBorder()->borderSide().width, 2.0);
  EXPECT_EQ(d->shownBorder()->borderSide().color, r.scheme().primary);

  // With animations off the outline changes at once.
  r.disableAnimations();
  d->setFocused(false);
  EXPECT_EQ(d->shownBorder()->borderSide().width, 1.0);
  EXPECT_FALSE(d->borderAnimating());
}

TEST(InputDecorator, ExplicitFocusedBorderIsDrawnAsGiven) {
  Root r;
  auto* d = new InputDecorator(&r.window);
  d->resize(200, 56);
  const Color green = Color::fromArgb(0xFF00A000);
  InputDecoratorInputs in;
  in.decoration.focusedBorder = AppInputBorder::make(BorderSide{green, 4.0}, AppRadius::all(0));
  in.isFocused = true;
  // Animations are off before the inputs arrive, so the new border is shown at once and can be
  // compared as the same object instead of a blend.
  r.disableAnimations();
  d->setInputs(in);
  EXPECT_EQ(d->shownBorder(), in.decoration.focusedBorder);
  QImage image(d->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  // Without the flag for the window background, the white of the image stays wherever the
  // decorator paints nothing.
  d->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // A side of 4 px inside the outline covers rows 0 to 3 at the top; row 5 is past it and shows
  // the white.
  EXPECT_EQ(image.pixelColor(100, 1), green.toQColor());
  EXPECT_EQ(image.pixelColor(100, 3), green.toQColor());
  EXPECT_EQ(image.pixelColor(100, 5), QColor(Qt::white));
}

TEST(InputDecorator, HintAffixesAndErrorLineFade) {
  Root r;
  auto* d = new InputDecorator(&r.window);
  d->resize(300, 80);
  InputDecoratorInputs in;
  in.decoration.hintText = QStringLiteral("Name");
  in.decoration.prefixText = QStringLiteral("#");
  d->setInputs(in);
  // An empty field without focus shows the hint and hides the prefix text, so the two do not stand
  // side by side.
  EXPECT_EQ(d->hintOpacity(), 1.0);
  EXPECT_EQ(d->affixOpacity(), 0.0);
  d->setEmpty(false);
  r.clock->pump();
  // After 20 ms the hint has gone completely while the prefix text is still fading in, so the hint
  // is out of the way early. The next 150 ms bring the prefix text to its end.
  r.clock->pumpFor(std::chrono::milliseconds(20), std::chrono::milliseconds(5));
  EXPECT_EQ(d->hintOpacity(), 0.0);
  EXPECT_LT(d->affixOpacity(), 1.0);
  r.clock->pumpFor(std::chrono::milliseconds(150));
  EXPECT_EQ(d->affixOpacity(), 1.0);

  // The error line fades in once; a new text does not replay it; removal is at once.
  in.isEmpty = false;
  in.decoration.errorText = QStringLiteral("Too long");
  d->setInputs(in);
  EXPECT_EQ(d->errorOpacity(), 0.0);
  // The line starts a quarter of its height above its place and slides down while it fades in.
  EXPECT_DOUBLE_EQ(d->errorShift(), -0.25);
  r.clock->pump();
  r.clock->pumpFor(std::chrono::milliseconds(170));
  EXPECT_EQ(d->errorOpacity(), 1.0);
  EXPECT_EQ(d->errorShift(), 0.0);
  in.decoration.errorText = QStringLiteral("Still too long");
  d->setInputs(in);
  // Checked with no clock step in between: a replayed fade would show 0 here.
  EXPECT_EQ(d->errorOpacity(), 1.0);
  in.decoration.errorText.reset();
  d->setInputs(in);
  EXPECT_EQ(d->errorOpacity(), 0.0);
  // With the error gone and no other text below the field, the geometry has no line there at all,
  // so no empty space is kept.
  EXPECT_FALSE(d->currentGeometry().subtext);
}

TEST(InputDecorator, EmptyErrorKeepsOneLineAndTheSuffixIconTurnsError) {
  Root r;
  auto* d = new InputDecorator(&r.window);
  d->resize(300, 100);
  InputDecoratorInputs in;
  // Unlike the icon in the geometry test, this one is taken over: it becomes a child of the
  // decorator's slot, and Qt deletes a child with its parent, so the test must not delete it.
  auto* suffix = new View();
  in.decoration.suffixIcon = suffix;
  in.decoration.errorText = QString();
  d->setInputs(in);
  const InputDecoratorGeometry g = d->currentGeometry();
  ASSERT_TRUE(g.error);
  // An empty text still takes up height, so the field does not jump when a message is filled in
  // later.
  EXPECT_GT(g.error->height(), 0);
  EXPECT_EQ(suffix->parentWidget(), d->suffixIconSlot());
  EXPECT_EQ(d->look().suffixIconColor, r.scheme().error);
  // The slot sets its own arrow, so an icon does not show the pointer that text has.
  EXPECT_EQ(d->suffixIconSlot()->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace quorvex::ui
