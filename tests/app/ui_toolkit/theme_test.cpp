/*
 * Checks how looks reach widgets: theme data is built from arguments and defaults, found by views
 * through their ancestors, and turned into text styles that are then measured and laid out.
 * Several tests count dependency notifications, because replacing an inherited value must tell the
 * views that looked it up, and an unchanged value must not. The text tests compare a measured
 * width or shown string with a second layout of the same input. The last tests cover what a view
 * receives when no scope stands above it. Tests build their own widget trees on the stack, so the
 * order of cases does not matter.
 */
#include "app/ui_toolkit/activity_presence.h"
#include "app/ui_toolkit/font.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quorvex::ui {
namespace {

// Looks the theme up once on construction and again on each notification, so its field shows which
// object a dependant last saw. The parent must already stand under the theme when this is built,
// or the first lookup yields the fallback.
class ThemeReader : public View {
 public:
  explicit ThemeReader(QWidget* parent) : View(parent) { theme = Theme::of(this); }
  ThemePtr theme;

 protected:
  // The field changes only here after construction, so a listener that runs before the
  // notification still finds the old object in it.
  void dependenciesChanged() override { theme = Theme::of(this); }
};

TEST(ThemeData, DefaultsAndFallback) {
  View lone;
  // A view with no theme above it gets a fallback, and the second lookup must return the very same
  // object, since the pointers are compared.
  const ThemePtr fallback = Theme::of(&lone);
  EXPECT_EQ(Theme::of(&lone), fallback);
  EXPECT_EQ(fallback->colorScheme(), defaultColorScheme(Brightness::light));
  // Both sides are dereferenced, so this compares colour values; the line before compares the
  // scheme pointers and so expects a shared object.
  EXPECT_EQ(*fallback->colorScheme(), *seededColorScheme(Brightness::light, 0xFF6750A4, ColorStyle::soft));
  EXPECT_EQ(fallback->visualDensity(), (VisualDensity{-2, -2}));
  EXPECT_EQ(fallback->tapTargetSize(), TapTargetSize::shrinkWrap);
  EXPECT_EQ(fallback->platform(), TargetPlatform::windows);
  EXPECT_EQ(fallback->scaffoldBackgroundColor(), fallback->colorScheme()->surfaceContainer);

  EXPECT_EQ(ThemeData(ThemeDataArgs{.brightness = Brightness::dark}).brightness(), Brightness::dark);
  // An explicit scheme outranks the brightness argument: dark is asked for together with a light
  // scheme, and the theme reports light.
  EXPECT_EQ(ThemeData(ThemeDataArgs{.brightness = Brightness::dark,
                                    .colorScheme = defaultColorScheme(Brightness::light)})
                .brightness(),
            Brightness::light);
  // Density and tap target size follow the platform when not given: the fallback has -2 and
  // shrinkWrap on windows, android has zero density and padded targets.
  const ThemeData android(ThemeDataArgs{.platform = TargetPlatform::android});
  EXPECT_EQ(android.visualDensity(), VisualDensity{});
  EXPECT_EQ(android.tapTargetSize(), TapTargetSize::padded);
  // The top byte is alpha: 0xDD is 221 of 255, so light themes draw icons in black at about 87
  // percent, while dark themes use fully opaque white.
  EXPECT_EQ(ThemeData().iconTheme().color.toArgb(), 0xDD000000u);
  EXPECT_EQ(ThemeData(ThemeDataArgs{.brightness = Brightness::dark}).iconTheme().color.toArgb(), 0xFFFFFFFFu);
}

TEST(ThemeData, CopyWithBackgroundRule) {
  const auto light = ThemeData::make();
  const auto dark = seededColorScheme(Brightness::dark, 0xFF1E88E5);
  // No background was set on the source theme, so the copy must derive it from the new scheme
  // instead of carrying over the colour of the old one.
  const auto rescheme = light->copyWith({.colorScheme = dark});
  EXPECT_EQ(rescheme->scaffoldBackgroundColor(), colorOf(SurfaceLevel::page, *dark));
  const auto custom = ThemeData::make({.scaffoldBackgroundColor = kWhite});
  // Here the background was set by hand, so it has to survive a copy that changes something else.
  const auto denser = custom->copyWith({.visualDensity = VisualDensity{-1, -1}});
  EXPECT_EQ(denser->scaffoldBackgroundColor(), kWhite);
  EXPECT_EQ(denser->visualDensity(), (VisualDensity{-1, -1}));
  EXPECT_EQ(denser->platform(), custom->platform());
}

TEST(ThemeData, BaseStylesOnLinux) {
  const ThemeData linux(ThemeDataArgs{.platform = TargetPlatform::linux});
  const TextStyle& body = linux.bodyTextStyle();
  // Addresses are compared, not values: a repeated call must return a reference to the same stored
  // style.
  EXPECT_EQ(&body, &linux.bodyTextStyle());  // made once
  EXPECT_FALSE(body.inherit);
  EXPECT_EQ(body.fontFamily, QString("Roboto"));
  EXPECT_EQ(body.fontFamilyFallback,
            (QStringList{"Ubuntu", "Cantarell", "DejaVu Sans", "Liberation Sans", "Arial"}));
  EXPECT_EQ(body.color, linux.colorScheme()->onSurface);
  // The base style leaves the size open; sizes come in when a style of the ramp is built on it.
  EXPECT_FALSE(body.fontSize.has_value());
  const ThemeData chosen(ThemeDataArgs{.fontFamily = QString("Inter"), .fontFamilyFallback = QStringList{"X"}});
  EXPECT_EQ(chosen.displayTextStyle().fontFamily, QString("Inter"));
  EXPECT_EQ(chosen.displayTextStyle().fontFamilyFallback, QStringList{"X"});
}

TEST(ThemeData, DensityAndBrightnessEstimate) {
  struct Case {
    VisualDensity density;
    double min, max, expected;
  };
  // One density unit moves the minimum by 4, and the result stays between 0 and the maximum: 40 -
  // 4 = 36, 36 - 8 = 28, 4 - 8 = -4 becomes 0, and 36 + 8 = 44 is held at 40.
  const Case cases[] = {{{-1, -1}, 40, 200, 36}, {{-2, -2}, 36, 200, 28}, {{-2, -2}, 4, 200, 0}, {{2, 2}, 36, 40, 40}};
  for (const Case& c : cases) {
    const BoxConstraints e = c.density.effectiveConstraints({c.min, c.max, c.min, c.max});
    EXPECT_EQ(e.minWidth, c.expected);
    EXPECT_EQ(e.minHeight, c.expected);
    // The maximum is left as it was; density acts on the minimum alone.
    EXPECT_EQ(e.maxWidth, c.max);
  }
  EXPECT_EQ((VisualDensity{-2, -2}.baseSizeAdjustment()), QPointF(-8, -8));
  // A density that is not a number must not spread into the layout: the minimum width stays 40.
  EXPECT_EQ((VisualDensity{std::nan(""), 0}.effectiveConstraints({40, 200, 40, 200}).minWidth), 40);
  struct Shade {
    Argb argb;
    Brightness expected;
  };
  // Among the greys the switch from dark to light lies somewhere above 0x80 and no higher than
  // 0xC0, so middle grey still counts as dark.
  const Shade shades[] = {{0xFFC0C0C0, Brightness::light},
                          {0xFF404040, Brightness::dark},
                          {0xFFFFFFFF, Brightness::light},
                          {0xFF000000, Brightness::dark},
                          {0xFF808080, Brightness::dark}};
  for (const Shade& s : shades) {
    EXPECT_EQ(ThemeData::estimateBrightnessForColor(Color::fromArgb(s.argb)), s.expected) << std::hex << s.argb;
  }
}

TEST(Theme, TellsDependantsOnlyOfANewObject) {
  View root;
  auto* theme = new Theme(&root, ThemeData::make());
  // Created after the theme, so that the lookup in its constructor finds it and registers the
  // dependence counted below.
  auto* reader = new ThemeReader(&root);
  int willChange = 0;
  // Will-change listeners run before the dependants are notified, which is why the incoming object
  // must differ from the one the reader holds.
  theme->addWillChangeListener([&](const ThemePtr& next) {
    ++willChange;
    EXPECT_NE(next, reader->theme);  // the readers still hold the old one
  }, &root);
  const ThemePtr first = reader->theme;
  // Setting the object already in place is no change: neither the listener nor the reader may be
  // called.
  theme->setData(first);
  EXPECT_EQ(reader->dependencyChanges(), 0);
  EXPECT_EQ(willChange, 0);
  // The comparison is by identity, so equal contents in a new object still count as one change for
  // listener and reader alike.
  theme->setData(ThemeData::make());  // looks the same, another object
  EXPECT_EQ(reader->dependencyChanges(), 1);
  EXPECT_EQ(willChange, 1);
  EXPECT_NE(reader->theme, first);
  EXPECT_EQ(Theme::brightnessOf(reader), Brightness::light);

  View overlay;
  // The overlay is a separate top-level view, not a descendant of the root, so it would not find
  // this theme by its parents; wrapping carries over the one the reader sees.
  Theme::wrap(reader, &overlay);
  EXPECT_EQ(Theme::peek(&overlay), reader->theme);
  EXPECT_EQ(colorScheme(&overlay), reader->theme->colorScheme());
}

TEST(Typography, RampAndBaseStyles) {
  const ThemeData theme;
  const TextStyle body = textStyleOf(theme, AppTextStyle::body);
  EXPECT_EQ(body.fontSize, 17.0);
  // Height is a multiple of the font size, not pixels: a 22 pixel line at size 17 gives about
  // 1.294.
  EXPECT_DOUBLE_EQ(*body.height, 22.0 / 17.0);
  EXPECT_EQ(body.fontWeight, 400);
  EXPECT_EQ(body.letterSpacing, 0.0);
  EXPECT_EQ(textStyleOf(theme, AppTextStyle::body, true).fontWeight, 600);
  struct Case {
    AppTextStyle style;
    double size, lineHeight;
    int regular, emphasized;
  };
  // Emphasis is not a fixed step in weight: body text goes from 400 to 600, display from 400 to
  // 700, and headline is 600 either way.
  const Case cases[] = {{AppTextStyle::caption1, 12, 16, 400, 600},
                        {AppTextStyle::headline, 17, 22, 600, 600},
                        {AppTextStyle::pageTitle, 24, 30, 600, 700},
                        {AppTextStyle::display, 40, 44, 400, 700},
                        {AppTextStyle::caption2, 11, 13, 400, 600}};
  for (const Case& c : cases) {
    const TextStyle r = textStyleOf(theme, c.style), e = textStyleOf(theme, c.style, true);
    EXPECT_EQ(r.fontSize, c.size) << toString(c.style);
    // Multiplying by the size turns the ratio back into pixels, for caption1 (16 / 12) * 12 = 16.
    EXPECT_DOUBLE_EQ(*r.height * c.size, c.lineHeight);
    EXPECT_EQ(r.fontWeight, c.regular);
    EXPECT_EQ(e.fontWeight, c.emphasized);
  }
  EXPECT_EQ(toString(AppTextStyle::caption1), "AppTextStyle.caption1");

  // The display base differs from the body base only in family; mark it to tell them apart.
  const ThemeData marked(ThemeDataArgs{.platform = TargetPlatform::iOS});
  const QString display = *marked.displayTextStyle().fontFamily, text = *marked.bodyTextStyle().fontFamily;
  // An assertion that ends the test: with equal families the checks below could not tell which
  // base style was used.
  ASSERT_NE(display, text);
  EXPECT_EQ(textStyleOf(marked, AppTextStyle::title3).fontFamily, display);
  EXPECT_EQ(textStyleOf(marked, AppTextStyle::headline).fontFamily, text);
  // The last argument is the font size and the one before it the line height. Size 20 already
  // takes the display family while 19.5 still takes the text family, whatever the line height is.
  EXPECT_EQ(customTextStyle(marked, 500, 25, 20.5).fontFamily, display);
  EXPECT_EQ(customTextStyle(marked, 500, 25, 20).fontFamily, display);
  EXPECT_EQ(customTextStyle(marked, 500, 14.5, 19.5).fontFamily, text);
  const TextStyle label = customTextStyle(marked, 500, 14.5, 10);
  EXPECT_EQ(label.fontWeight, 500);
  // The line height of 14.5 at size 10 gives the ratio 1.45.
  EXPECT_DOUBLE_EQ(*label.height, 1.45);
}

TEST(Typography, StyleShortcuts) {
  TextStyle s;
  s.color = kBlack.withAlpha(0.5);
  s.fontFeatures = std::vector<FontFeature>{{"smcp", 1}, {"liga", 0}};
  // The feature list is replaced, not extended: the small capitals and ligature entries set above
  // are gone and tabular digits alone remain.
  EXPECT_EQ(toTabular(s).fontFeatures, (std::vector<FontFeature>{{"tnum", 1}}));
  // The alpha is set outright, not multiplied: half-transparent black becomes 0.8, where
  // multiplying would give 0.4.
  EXPECT_FLOAT_EQ(toLight(s).color->alpha, 0.8f);
  EXPECT_FLOAT_EQ(toLighter(s).color->alpha, 0.6f);
  // A style without a colour stays without one, so it can still take its colour from the style it
  // is merged into.
  EXPECT_EQ(toLight(TextStyle{}), TextStyle{});
}

TEST(Fonts, HanVariantAndFallbacks) {
  using L = std::vector<QLocale>;
  struct Case {
    L locales;
    HanVariant expected;
  };
  // The first Chinese, Japanese or Korean locale in the list decides, and others such as de or fr
  // are skipped. For Chinese a stated script outranks the region, so zh-Hant-CN is traditional;
  // zh-HK states none and is traditional too. A list with no such locale, or an empty one, yields
  // simplified.
  const Case cases[] = {{{QLocale("ko-KR")}, HanVariant::korean},
                        {{QLocale("zh-Hant-TW")}, HanVariant::traditional},
                        {{QLocale("de"), QLocale("ja")}, HanVariant::japanese},
                        {{QLocale("zh-Hant-CN"), QLocale("ja")}, HanVariant::traditional},
                        {{QLocale("zh-HK")}, HanVariant::traditional},
                        {{QLocale("zh-CN")}, HanVariant::simplified},
                        {{QLocale("fr"), QLocale("ko")}, HanVariant::korean},
                        {{QLocale("en")}, HanVariant::simplified},
                        {{}, HanVariant::simplified}};
  for (const Case& c : cases) EXPECT_EQ(hanVariantOf(c.locales), c.expected) << toString(c.expected);

  // With a family of its own, the text still falls back to the platform's font before the Japanese
  // ones; with no family given, the list holds just the Japanese ones.
  EXPECT_EQ(appFontFamilyFallback(QString("Inter"), {QLocale("ja")}),
            (QStringList{"Segoe UI", "Yu Gothic UI", "Meiryo UI"}));
  EXPECT_EQ(appFontFamilyFallback(std::nullopt, {QLocale("ja")}), (QStringList{"Yu Gothic UI", "Meiryo UI"}));
  // On linux the general fonts come first and the Korean ones last, so Latin text is not drawn
  // from a Korean font while a general one is installed.
  EXPECT_EQ(appFontFamilyFallback(std::nullopt, {QLocale("ko")}, TargetPlatform::linux),
            (QStringList{"Ubuntu", "Cantarell", "DejaVu Sans", "Liberation Sans", "Arial", "Noto Sans CJK KR",
                         "Noto Sans KR", "Source Han Sans K"}));
}

// Each call makes a new pattern object even for equal pattern text, which the scope test below
// relies on.
std::shared_ptr<const EmojiFont> emojiFont(const QString& pattern) {
  return std::make_shared<const EmojiFont>(
      EmojiFont{"Noto Color Emoji", std::make_shared<const QRegularExpression>(pattern)});
}

TEST(EmojiText, RunsPerEmojiAndEmptyMatchesEnd) {
  const QString text = QString::fromUtf8("a\U0001F600\U0001F600b\U0001F44D");
  // Without an emoji font the text is not split at all.
  const auto none = emojiRunsOf(text, std::nullopt, nullptr);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].text, text);

  // A pattern that can match nothing: the walk still ends, one run per emoji run.
  const auto runs = emojiRunsOf(text, std::nullopt, emojiFont("\\p{Extended_Pictographic}*").get());
  // Greedy matching takes both neighbouring emoji at once, so the text splits into a, two emoji, b
  // and one emoji. The assertion guards the indexing that follows.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "a");
  EXPECT_EQ(runs[1].text, QString::fromUtf8("\U0001F600\U0001F600"));
  EXPECT_EQ(runs[1].style.fontFamily, QString("Noto Color Emoji"));
  EXPECT_EQ(runs[2].text, "b");
  // Plain runs carry no family, so merging them over a base style keeps the base font.
  EXPECT_FALSE(runs[2].style.fontFamily.has_value());
  EXPECT_EQ(runs[3].text, QString::fromUtf8("\U0001F44D"));

  // Only emoji, one sequence per match: one run each, nothing empty between.
  const QString onlyEmoji = QString::fromUtf8("\U0001F600\U0001F44D\U0001F600");
  const auto each = emojiRunsOf(onlyEmoji, std::nullopt, emojiFont("\\p{Extended_Pictographic}").get());
  ASSERT_EQ(each.size(), 3u);
  // QString counts UTF-16 units, and each of these emoji is a surrogate pair, hence 2.
  for (const TextRun& r : each) EXPECT_EQ(r.text.size(), 2);
  // A pattern that only ever matches empty leaves the text whole.
  const auto empty = emojiRunsOf(onlyEmoji, std::nullopt, emojiFont("(?:)").get());
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].text, onlyEmoji);
}

TEST(EmojiText, ScopeTellsOnlyOnARealChange) {
  View root;
  auto font = emojiFont("x");
  EmojiFont::place(&root, font);
  auto* text = new EmojiText("hi", std::nullopt, 1, &root);
  // Counted from here, so that notifications during set-up do not matter.
  const int before = text->dependencyChanges();
  // A new EmojiFont with the same family and the same pattern pointer counts as equal, so the text
  // is not told. Patterns are compared by pointer, which makes the equal "x" placed next a change.
  EmojiFont::place(&root, std::make_shared<const EmojiFont>(EmojiFont{font->family, font->pattern}));
  EXPECT_EQ(text->dependencyChanges(), before);
  EmojiFont::place(&root, emojiFont("x"));  // another pattern object
  EXPECT_EQ(text->dependencyChanges(), before + 1);
  EXPECT_GT(EmojiText::widthOf(text, "hello", textStyleOf(ThemeData(), AppTextStyle::body)), 0.0);
}

TEST(EmojiText, OneLineEndsInAnEllipsisWhenItDoesNotFit) {
  View root;
  const QString title = QString::fromUtf8("Резервное копирование и восстановление");
  auto* text = new EmojiText(title, textStyleOf(ThemeData(), AppTextStyle::body), 1, &root);
  const double whole = EmojiText::widthOf(text, title, textStyleOf(ThemeData(), AppTextStyle::body));
  // Widgets take whole pixels, so the measured width is rounded up, with 2 pixels to spare, to
  // make sure the title fits uncut.
  text->resize(static_cast<int>(std::ceil(whole)) + 2, 24);
  EXPECT_EQ(text->shownText(), title);
  text->resize(static_cast<int>(whole / 2), 24);
  const QString cut = text->shownText();
  EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
  // Without its last character, the ellipsis, the cut text must be an unbroken beginning of the
  // title.
  EXPECT_TRUE(title.startsWith(cut.chopped(1)));
  // Laid out afresh with the ellipsis included, since the ellipsis itself takes up width and could
  // push the line over the edge.
  TextPainter drawn({TextRun{cut, textStyleOf(ThemeData(), AppTextStyle::body)}}, 1);
  drawn.layout();
  EXPECT_LE(drawn.size().width(), text->width());
  // Two lines wrap as before.
  auto* two = new EmojiText(title, textStyleOf(ThemeData(), AppTextStyle::body), 2, &root);
  two->resize(static_cast<int>(whole / 2), 48);
  EXPECT_EQ(two->shownText(), title);
}

TEST(TextPainter, LineBoxAndTabularDigits) {
  TextStyle s = textStyleOf(ThemeData(), AppTextStyle::body);
  TextPainter p({TextRun{"Line", s}}, 2);
  p.layout(200);
  // Size 17 times the ratio 22 / 17 gives a line box of exactly 22, whatever metrics the font has.
  EXPECT_DOUBLE_EQ(p.size().height(), 22.0);
  const TextStyle tab = toTabular(s);
  TextPainter ones({TextRun{"1111", tab}}), eights({TextRun{"8888", tab}});
  // In many fonts a 1 is narrower than an 8; tabular digits have to come out alike, with half a
  // pixel allowed for rounding.
  EXPECT_NEAR(ones.maxIntrinsicWidth(), eights.maxIntrinsicWidth(), 0.5);
  // The bold-text setting widens a measured label.
  View root;
  // The second value is the text scale and the third the bold-text switch. Equality is accepted
  // below, as a font need not get wider with weight.
  new Scope<MediaSettings>(&root, std::make_shared<const MediaSettings>(MediaSettings{false, 1.0, true}));
  View plain;
  EXPECT_GE(EmojiText::widthOf(&root, "Wide label", s), EmojiText::widthOf(&plain, "Wide label", s));
}

// Widths are kept by what they are laid out from: asked again, and asked
// at a place of another text scale, weight or emoji font, each answers as a
// fresh layout would.
TEST(EmojiText, WidthOfAnswersAsAFreshLayoutWould) {
  const TextStyle s = textStyleOf(ThemeData(), AppTextStyle::body);
  const QString text = QString::fromUtf8("Up \xF0\x9F\x9A\x80 and away");
  View plain;
  View scaled;
  new Scope<MediaSettings>(&scaled, std::make_shared<const MediaSettings>(MediaSettings{false, 1.5, false}));
  View bold;
  new Scope<MediaSettings>(&bold, std::make_shared<const MediaSettings>(MediaSettings{false, 1.0, true}));
  View serif;
  EmojiFont::place(&serif, std::make_shared<const EmojiFont>(
                               EmojiFont{"Serif", std::make_shared<const QRegularExpression>(QString::fromUtf8("\xF0\x9F\x9A\x80"))}));
  // Works the width out without widthOf, as the reference: bold text raises the weight to 700,
  // each run's style is merged over the base so that an emoji family wins, and the scale goes to
  // the painter.
  const auto fresh = [&](QWidget* at, const QString& t) {
    const MediaSettings media = mediaSettingsOf(at);
    TextStyle style = s;
    if (media.boldText) style.fontWeight = 700;
    std::vector<TextRun> runs = emojiRunsOf(t, std::nullopt, EmojiFont::of(at).get());
    for (TextRun& r : runs) r.style = style.merge(r.style);
    return TextPainter(std::move(runs), 1, media.textScale).maxIntrinsicWidth();
  };
  // The second pass asks for widths that were already answered once. Going through all four places
  // within each pass would expose a width kept for one place and handed out at another.
  for (int pass = 0; pass < 2; ++pass) {
    for (QWidget* at : std::initializer_list<QWidget*>{&plain, &scaled, &bold, &serif}) {
      EXPECT_DOUBLE_EQ(EmojiText::widthOf(at, text, s), fresh(at, text)) << pass;
      EXPECT_DOUBLE_EQ(EmojiText::widthOf(at, text + "!", s), fresh(at, text + "!")) << pass;
    }
  }
  // The scale is 1.5; the lower bound of 1.3 leaves room for glyph widths that do not grow exactly
  // in step.
  EXPECT_GT(EmojiText::widthOf(&scaled, text, s), EmojiText::widthOf(&plain, text, s) * 1.3);
}

// Lines joined by line feeds (the issues of a banner, one a line) stand on
// their own lines, each as tall as one, and none runs into the next.
TEST(TextPainter, ALineFeedStartsANewLine) {
  const TextStyle s = textStyleOf(ThemeData(), AppTextStyle::body);
  TextPainter one({TextRun{"first issue", s}});
  one.layout(400);
  TextPainter two({TextRun{"first issue\nsecond issue", s}});
  two.layout(400);
  EXPECT_EQ(two.lineCount(), 2);
  EXPECT_DOUBLE_EQ(two.size().height(), 2 * one.size().height());
}

// A name from a subscription cannot reorder what it shows with bidirectional
// controls: "\u202Egnp.exe" would read "exe.png".
TEST(TextPainter, BidirectionalControlsAreNotDrawn) {
  // Embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069) are dropped. The
  // direction marks U+200E and U+200F stay, as do Cyrillic text and flags.
  const struct {
    QString in;
    QString shown;
  } cases[] = {
      {QString::fromUtf8("\u202Egnp.exe"), "gnp.exe"},
      {QString::fromUtf8("a\u202Ab\u202Bc\u202Cd\u202De"), "abcde"},
      {QString::fromUtf8("\u2066x\u2067y\u2068z\u2069"), "xyz"},
      {QString::fromUtf8("mark\u200Fstays\u200E"), QString::fromUtf8("mark\u200Fstays\u200E")},
      {QString::fromUtf8("Прокси 🇯🇵"), QString::fromUtf8("Прокси 🇯🇵")},
  };
  const TextStyle s = textStyleOf(ThemeData(), AppTextStyle::body);
  for (const auto& c : cases) {
    EXPECT_EQ(withoutBidiControls(c.in), c.shown);
    // Split after two units, so the filter has to work on every run and not just the first; in the
    // second case the first run ends in a control.
    TextPainter p({TextRun{c.in.left(2), s}, TextRun{c.in.mid(2), s}});
    p.layout();
    EXPECT_EQ(p.laidOutText(), c.shown);
  }
}

// Widgets take whole pixels: a measured width rounded down would wrap the
// last character of a title laid out again in it ("Scaffol").
TEST(TextPainter, MeasuredWidthIsWholeAndHoldsTheTextOnOneLine) {
  TextStyle s = textStyleOf(ThemeData(), AppTextStyle::title3);
  // Wide and narrow letters, as rounding errors add up differently over them.
  for (const char* text : {"Scaffold", "Instruments", "W", "iiiiiii"}) {
    TextPainter p({TextRun{text, s}});
    p.layout();
    const double w = p.size().width();
    EXPECT_EQ(w, std::floor(w)) << text;
    TextPainter again({TextRun{text, s}});
    // Laid out at exactly the measured width: if that were even a fraction too small, the last
    // character would move to a second line.
    again.layout(w);
    EXPECT_EQ(again.lineCount(), 1) << text;
  }
}

TEST(FrameServices, AdaptiveScaleActivityAndIllustration) {
  View root;
  EXPECT_DOUBLE_EQ(adaptiveScaleOf(&root), 1.0);
  new Scope<MediaSettings>(&root, std::make_shared<const MediaSettings>(MediaSettings{false, 2.0, false}));
  // The adaptive scale does not simply pass the text scale on: 2.0 becomes 1.5.
  EXPECT_DOUBLE_EQ(adaptiveScaleOf(&root), 1.5);
  EXPECT_EQ(ActivityPresence::maybeOf(&root), nullptr);
  AnimationController a, b;
  ActivityPresence::place(&root, &a);
  auto* child = new View(&root);
  EXPECT_EQ(ActivityPresence::maybeOf(child), &a);
  // Placing a second controller on the same view replaces the first, and the child, which looked
  // it up before, is told exactly once.
  ActivityPresence::place(&root, &b);
  EXPECT_EQ(child->dependencyChanges(), 1);
  EXPECT_EQ(ActivityPresence::maybeOf(child), &b);
  // The larger size starts at exactly 560; one pixel less gives 120.
  EXPECT_EQ(EmptyIllustration::dimensionFor(560), 160);
  EXPECT_EQ(EmptyIllustration::dimensionFor(559), 120);
  root.resize(400, 600);
  // The root is 400 by 600, so 160 matches its height; its width is below the limit and would give
  // 120.
  EXPECT_EQ(EmptyIllustration::dimensionOf(child), 160);
}

// Stands in for a translation. Back differs from the English text, so a test can tell which source
// answered; the empty strings are there because a concrete class has to implement them.
class FakeTexts : public UiLocalizations {
 public:
  QString back() const override { return "Zurück"; }
  QString cancel() const override { return "Abbrechen"; }
  QString clearSearch() const override { return ""; }
  QString close() const override { return ""; }
  QString copy() const override { return ""; }
  QString cut() const override { return ""; }
  QString dialog() const override { return ""; }
  QString hidePassword() const override { return ""; }
  QString more() const override { return ""; }
  QString noSearchResults() const override { return ""; }
  QString paste() const override { return ""; }
  QString reset() const override { return ""; }
  QString search() const override { return ""; }
  QString select() const override { return ""; }
  QString selectAll() const override { return ""; }
  QString showLess() const override { return ""; }
  QString showMore() const override { return ""; }
  QString showPassword() const override { return ""; }
  QString sort() const override { return ""; }
  QString submit() const override { return ""; }
};

// GoogleTest runs suites whose names end in DeathTest before the others, so that the process is
// forked or restarted before other tests have started threads.
TEST(UiLocalizationsDeathTest, FoundAboveOrAssertsAndAnswersEnglish) {
  View root;
  new Scope<UiLocalizations>(&root, std::make_shared<const FakeTexts>());
  auto* child = new View(&root);
  EXPECT_EQ(UiLocalizations::of(child).back(), "Zurück");
  View lone;
  // Shown on purpose: a visible view without a scope is the case that asserts, unlike the page in
  // the next test, which is hidden while it is detached.
  lone.show();
  // In a debug build the statement must die with this message. In a release build it simply runs,
  // and the check inside it expects the English text.
  EXPECT_DEBUG_DEATH(
      { EXPECT_EQ(UiLocalizations::of(&lone).back(), "Back"); }, "no localisation scope");
}

// A page lifted out of its window for a moment (a frame or a pane rebuilt
// around it) stands under no scope: its views get English then, and their
// own texts again once it is back.
TEST(UiLocalizations, AViewLiftedOutOfItsWindowGetsEnglishWithoutAssert) {
  View window;
  new Scope<UiLocalizations>(&window, std::make_shared<const FakeTexts>());
  auto* page = new View(&window);
  auto* field = new View(page);
  window.show();
  // Qt hides a widget when its parent changes, and without a parent the page is no longer owned by
  // the window. The field below it moves along and now finds no scope on its way up.
  page->setParent(nullptr);
  EXPECT_EQ(UiLocalizations::of(field).back(), "Back");
  // Back under the window, the same field must find the scope again, so the English answer may not
  // stick. The window also owns the page again and deletes it.
  page->setParent(&window);
  EXPECT_EQ(UiLocalizations::of(field).back(), "Zurück");
}

}  // namespace
}  // namespace quorvex::ui
