// The shared small views: emoji matching, delay colours, the monospace
// family, the empty-state pictures, the error banner's size change, the
// text card, and the five kinds of settings row.
#include "app/views/custom_issues.h"
#include "app/views/error_banner.h"
#include "app/views/list_item.h"
#include "app/views/null_status_illustration.h"
#include "app/views/setting_text_card.h"
#include "app/views/shared_visuals.h"

#include "app/common/scheduler.h"
#include "app/dialogs/dialogs.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/expand/expanding_card.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_row.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/values/switch.h"
#include "tests/app/ui_toolkit/dialogs/alert_test_util.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"
#include "tests/support/find_view.h"


namespace quorvex::views {
namespace {

using namespace std::chrono_literals;
using testing_support::findView;

// The first widget of type T below `root` (findChild needs Q_OBJECT types).

// --- emoji, delays, fonts -----------------------------------------------------------

QStringList emojiIn(const QString& text) {
  // Gives the whole matches from left to right, so a sequence of several code points counts as one
  // entry if the pattern takes it in one piece.
  QStringList found;
  auto it = emojiPattern().globalMatch(text);
  while (it.hasNext()) found << it.next().captured();
  return found;
}

TEST(visuals, EmojiPatternFindsFlagsKeycapsSkinTonesAndJoinedFamiliesOnly) {
  // Checked first, because an invalid pattern matches nothing and the plain-text cases below would
  // then pass for the wrong reason.
  ASSERT_TRUE(emojiPattern().isValid()) << emojiPattern().errorString().toStdString();
  // Two regional indicator letters make one flag; they must not come out as two matches.
  const QString flag = QString::fromUtf8("\U0001F1EF\U0001F1F5");                          // JP
  const QString keycap = QString::fromUtf8("1\uFE0F\u20E3");                               // 1️⃣
  // The same kind of keycap without the variation selector U+FE0F, which some text leaves out.
  const QString bareKeycap = QString::fromUtf8("#\u20E3");                                 // #⃣
  const QString skinTone = QString::fromUtf8("\U0001F44D\U0001F3FD");                      // 👍🏽
  // Three people held together by the zero-width joiner U+200D. A pattern that stops at the joiner
  // would report three separate emoji.
  const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // 👨‍👩‍👧
  // A black flag followed by invisible tag characters and closed by the cancel tag U+E007F; the
  // whole run has to be one match.
  const QString tagged = QString::fromUtf8("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F");
  // The two keycaps stand side by side with no space, so the pattern must also end a match at the
  // right place.
  const QString text = "go " + flag + " at " + keycap + bareKeycap + ", " + skinTone + " then " + family + " " + tagged;
  EXPECT_EQ(emojiIn(text), (QStringList{flag, keycap, bareKeycap, skinTone, family, tagged}));

  struct Case {
    const char* text;
  };
  // Unicode gives digits, # and * the Emoji property, so a pattern built on that property alone
  // would wrongly take them out of ordinary text.
  for (const Case& c : {Case{"7"}, Case{"#"}, Case{"*"}, Case{"2024 #1 *ok*"}, Case{"plain text"}}) {
    EXPECT_TRUE(emojiIn(QString::fromUtf8(c.text)).isEmpty()) << c.text;
  }
  // The emoji font carries this very pattern under the app's family.
  EXPECT_EQ(emojiFont()->family, QStringLiteral("Twemoji"));
  // The font and the matcher must agree on what an emoji is, or some would be drawn in the text
  // font; the source strings of the two are compared.
  EXPECT_EQ(emojiFont()->pattern->pattern(), emojiPattern().pattern());
}

TEST(visuals, DelayColorByRange) {
  const ui::ColorScheme scheme = *ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8);
  struct Case {
    int delay;
    ui::Color expected;
  };
  // The edges of the ranges: below 0 is an error however far below, 0 to 599 is success, and 600
  // and up is a warning. 0 belongs with the good values, not with the failures.
  for (const Case& c :
       {Case{-1, scheme.error}, Case{-5000, scheme.error}, Case{0, scheme.success()}, Case{1, scheme.success()},
        Case{599, scheme.success()}, Case{600, scheme.warning()}, Case{30000, scheme.warning()}}) {
    EXPECT_EQ(delayColor(scheme, c.delay), c.expected) << c.delay;
  }
}

TEST(visuals, MonospaceAndEmojiFamiliesMapOntoTheInstalledFonts) {
  ui::TextStyle body;
  body.fontSize = 13;
  const ui::TextStyle mono = toJetBrainsMono(body);
  EXPECT_EQ(mono.fontFamily, QStringLiteral("JetBrainsMono"));
  // Only the family is meant to change; a size set by the caller has to survive.
  EXPECT_EQ(mono.fontSize, 13);
  // QFont::substitutes reads Qt's process-wide table of names to try when a family is not
  // installed. Case is ignored because Qt may keep the names in lower case.
  EXPECT_TRUE(QFont::substitutes(QStringLiteral("JetBrainsMono"))
                  .contains(QStringLiteral("JetBrains Mono"), Qt::CaseInsensitive));
  EXPECT_TRUE(
      QFont::substitutes(QStringLiteral("Twemoji")).contains(QStringLiteral("Noto Color Emoji"), Qt::CaseInsensitive));
}

// --- pictures --------------------------------------------------------------------------

TEST(visuals, OnlyTheErrorPictureIsAnErrorAndItIsDrawnInTheErrorColour) {
  QWidget host;
  auto theme = ui::ThemeData::make();
  new ui::Theme(&host, theme);
  // Pins the size of the list the loop runs over, so that a picture dropped from it does not go
  // unnoticed.
  EXPECT_EQ(kNullStatusIllustrations.size(), 16u);
  for (NullStatusIllustration v : kNullStatusIllustrations) {
    const auto& picture = illustrationOf(v);
    ASSERT_TRUE(picture->glyph()) << nameOf(v);
    EXPECT_FALSE(picture->glyph()->parts.empty()) << nameOf(v);
    const bool error = v == NullStatusIllustration::error;
    EXPECT_EQ(picture->isError(), error) << nameOf(v);
    // The colour is looked up from the theme above the host, so the picture itself carries no
    // colour, just whether it is an error.
    EXPECT_EQ(ui::illustrationColorOf(&host, *picture),
              (error ? theme->colorScheme()->error : theme->colorScheme()->primary).toQColor())
        << nameOf(v);
  }
  EXPECT_EQ(glyph(NullStatusIllustration::error), errorSignGlyph());
}

// --- error banner ------------------------------------------------------------------------

struct ThemedHost {
  // The theme and the media settings are children of the window, which deletes them. They are
  // installed here, before a test adds its widgets, so that those find them on their way up the
  // parents.
  explicit ThemedHost(ui::Brightness brightness = ui::Brightness::light, double textScale = 1.0,
                      bool disableAnimations = false) {
    theme = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(brightness, 0xFF3E6FD8)});
    new ui::Theme(&window, theme);
    ui::MediaSettings media;
    media.textScale = textScale;
    media.disableAnimations = disableAnimations;
    new ui::Scope<ui::MediaSettings>(&window, std::make_shared<const ui::MediaSettings>(media));
    window.resize(360, 400);
  }
  const ui::ColorScheme& scheme() const { return *theme->colorScheme(); }
  // Declared before the window and so destroyed after it: widgets that still have an animation
  // running go while their clock exists.
  ui::ScopedVirtualClock clock;
  QWidget window;
  ui::ThemePtr theme;
};

TEST(visuals, ErrorBannerGrowsAndShrinksOverAFixed300msEvenWithAnimationsOff) {
  ThemedHost h(ui::Brightness::light, 1.0, /*disableAnimations=*/true);
  auto* banner = new ErrorBanner(std::nullopt, &h.window);
  banner->setGeometry(0, 0, 360, 0);
  h.window.show();
  EXPECT_EQ(banner->shownHeight(360), 0);

  banner->setMessage(QStringLiteral("The profile could not be read."));
  // restingHeight() is the height the banner is heading for and is right at once, while
  // shownHeight() follows the clock.
  const double full = banner->restingHeight(360);
  // 24 above, 16 below, 16 inside on both sides of a line of text.
  EXPECT_GT(full, 24 + 16 + 32 + 16);
  // No frame has run since the message was set, so the growth has not begun.
  EXPECT_EQ(banner->shownHeight(360), 0);
  // The first pump gives the animation its starting time; the 150 ms after it are then half of the
  // 300. The limits of 0.3 and 0.7 leave room for an easing curve.
  h.clock->pump(1ms);
  h.clock->pump(150ms);
  const double mid = banner->shownHeight(360);
  EXPECT_GT(mid, 0.3 * full);
  EXPECT_LT(mid, 0.7 * full);
  // 150 + 200 ms is past the 300, so the banner has to be at rest.
  h.clock->pumpFor(200ms);
  EXPECT_DOUBLE_EQ(banner->shownHeight(360), full);
  // Rounded up to whole pixels, as cutting off the fraction would leave the content short of room.
  EXPECT_EQ(banner->heightForWidth(360), static_cast<int>(std::ceil(full)));

  banner->setMessage(std::nullopt);
  // The body is gone as soon as the message is, yet the space it took closes over the same 300 ms.
  // Code that uses body() must therefore expect null even while the banner still has height.
  EXPECT_EQ(banner->body(), nullptr);
  h.clock->pump(1ms);
  h.clock->pump(150ms);
  EXPECT_GT(banner->shownHeight(360), 0);
  EXPECT_LT(banner->shownHeight(360), full);
  h.clock->pumpFor(200ms);
  EXPECT_EQ(banner->shownHeight(360), 0);
}

// The issues of a custom record, one a line: two short ones take two lines
// and the banner is as tall as both.
TEST(visuals, AnIssuesBannerPutsEachIssueOnItsOwnLine) {
  ThemedHost h;
  auto* one = new CustomIssuesBanner({EmptyNameIssue{}}, &h.window);
  auto* two = new CustomIssuesBanner({EmptyNameIssue{}, NoProxySourceIssue{}}, &h.window);
  h.window.show();
  h.clock->pumpUntilIdle();
  const int single = one->heightForWidth(600);
  const int both = two->heightForWidth(600);
  ErrorBanner* banner = nullptr;
  // dynamic_cast goes by the C++ type, so it finds the banner without relying on Qt's meta-object.
  // The first one met is kept.
  for (QWidget* w : two->findChildren<QWidget*>())
    if (!banner) banner = dynamic_cast<ErrorBanner*>(w);
  ASSERT_TRUE(banner && banner->body());
  // The label holds two issues, so half its height is one line. The 1000 pixels of width are there
  // to keep either issue from wrapping and spoiling that sum.
  const double line = banner->body()->label()->measure(ui::BoxConstraints::loose(QSizeF(1000, 1000))).height() / 2;
  // The banner heights are whole pixels and the line height is not, hence the allowance of 1.
  EXPECT_GE(both - single, line - 1) << single << " " << both;
  two->setGeometry(0, 0, 600, both);
  h.clock->pumpUntilIdle();
  // The text has all the height it asks for.
  const QWidget* label = banner->body()->label();
  // Measured again at exactly the width it was given and with no limit on height; the 1 again
  // makes up for rounding.
  EXPECT_GE(label->height() + 1, banner->body()->label()->measure(ui::BoxConstraints{double(label->width()), double(label->width()), 0, ui::BoxConstraints::kInfinity}).height());
}

TEST(visuals, ErrorBannerWrapsBesideItsSignAndFollowsHalfTheTextScale) {
  ThemedHost h;
  auto* banner = new ErrorBanner(QStringLiteral("short"), &h.window);
  banner->setGeometry(0, 0, 300, 200);
  h.window.show();
  const double oneLine = banner->restingHeight(300);
  banner->setMessage(QString("A long message that cannot fit on one line of a narrow banner, ").repeated(4));
  h.clock->pumpUntilIdle();
  // A new message changes the height the banner wants, not its geometry, which the test has to set
  // before it looks at where the parts lie.
  banner->setGeometry(0, 0, 300, static_cast<int>(banner->restingHeight(300)));
  EXPECT_GT(banner->restingHeight(300), oneLine + 20);
  ErrorBannerBody* body = banner->body();
  ASSERT_TRUE(body);
  // The sign stays at the top of the first line.
  EXPECT_EQ(body->icon()->geometry().top(), body->label()->geometry().top());
  // The 24 margin above the fill plus the 16 inside it, at text scale 1. Equal tops show that the
  // sign is not centred against the wrapped text.
  EXPECT_EQ(body->icon()->geometry().top(), static_cast<int>(24 + 16));
  EXPECT_EQ(body->fill(), h.scheme().errorContainer);
  EXPECT_EQ(body->content(), h.scheme().onErrorContainer);
  EXPECT_EQ(body->icon()->shownColor(), h.scheme().onErrorContainer);

  struct Case {
    double textScale;
    double margin;
    double glyph;
  };
  // Half of the growth in text scale is applied: at 2.0 the factor is 1 + (2.0 - 1) / 2 = 1.5, so
  // 24 becomes 36 and 20 becomes 30. Below 1 nothing shrinks, so 0.8 gives the same sizes as 1.0.
  for (const Case& c : {Case{1.0, 24, 20}, Case{2.0, 36, 30}, Case{0.8, 24, 20}}) {
    ThemedHost scaled(ui::Brightness::light, c.textScale);
    auto* b = new ErrorBanner(QStringLiteral("x"), &scaled.window);
    EXPECT_DOUBLE_EQ(b->body()->topMargin(), c.margin) << c.textScale;
    EXPECT_DOUBLE_EQ(b->body()->glyphSize(), c.glyph) << c.textScale;
  }
}

// --- text card -----------------------------------------------------------------------------

TEST(visuals, SettingTextCardFillsWhenSelectedAndIsDisabledWithoutAnAction) {
  ThemedHost h;
  int taps = 0;
  auto* card = new SettingTextCard(
      QStringLiteral("GitHub"), true, [&] { ++taps; }, &h.window);
  auto* plain = new SettingTextCard(QStringLiteral("Mirror"), false, nullptr, &h.window);
  card->setGeometry(0, 0, 200, 48);
  plain->setGeometry(0, 60, 200, 48);
  h.window.show();
  EXPECT_EQ(card->card()->colors().fill, h.scheme().primary);
  EXPECT_EQ(ui::DefaultTextStyle::of(card->label()).color, h.scheme().onPrimary);
  EXPECT_TRUE(card->card()->enabled());
  // A null callback is what disables a card; there is no separate flag to keep in step with it.
  EXPECT_FALSE(plain->card()->enabled());
  EXPECT_EQ(ui::DefaultTextStyle::of(plain->label()).color, plain->card()->colors().text);
  card->setSelected(false);
  // The unselected fill is the card's own affair, so it just has to differ. The label must follow
  // the card's text colour, or it would stay in the colour meant for the primary fill.
  EXPECT_NE(card->card()->colors().fill, h.scheme().primary);
  EXPECT_EQ(ui::DefaultTextStyle::of(card->label()).color, card->card()->colors().text);
}

// --- settings rows -------------------------------------------------------------------------

QWidget* text(const char* s) { return new ui::StyledText(QString::fromUtf8(s)); }

enum class Mode { rule, global, direct };
QString modeLabel(const Mode& m) {
  switch (m) {
    case Mode::rule:
      return QStringLiteral("Rule");
    case Mode::global:
      return QStringLiteral("Global");
    case Mode::direct:
      return QStringLiteral("Direct");
  }
  // Reached just for a value outside the enum. The switch has no default, so a compiler can warn
  // when a mode is added without a label.
  return {};
}

TEST(visuals, OptionsRowShowsAndMarksItsValueAndReportsTheChoice) {
  ThemedHost h;
  std::vector<Mode> chosen;
  ListItem* row =
      ListItem::options<Mode>([&](const Mode& m) { chosen.push_back(m); }, {Mode::rule, Mode::global, Mode::direct},
                              modeLabel, text("Mode"), Mode::global);
  row->setParent(&h.window);
  row->setGeometry(0, 0, 360, 56);
  h.window.show();
  EXPECT_EQ(row->optionsValueLabel(), QStringLiteral("Global"));
  // These entries are a snapshot with the marks as they are now; after a change of option they
  // have to be asked for again, as is done further down.
  const auto items = row->optionsMenuItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].label, QStringLiteral("Rule"));
  EXPECT_EQ(items[0].checked, false);
  EXPECT_EQ(items[1].checked, true);
  EXPECT_EQ(items[2].checked, false);
  // The menu the anchor opens is built from the same entries.
  ui::PopupMenu menu(items);
  EXPECT_TRUE(menu.isChecked(1));
  EXPECT_FALSE(menu.isChecked(0));
  // Running an entry's action reports the choice and does not move the row's own mark: `current`
  // stays at 1, Global.
  items[2].action();
  EXPECT_EQ(chosen, std::vector<Mode>{Mode::direct});
  EXPECT_EQ(std::get<ListItem::OptionsAction>(row->action()).current, 1);  // the screen decides
  // The answer to a report, given as an index into the option list: 2 is Direct. The mark and the
  // shown label both follow from it.
  row->setCurrentOption(2);
  EXPECT_EQ(row->optionsMenuItems()[2].checked, true);
  EXPECT_EQ(row->optionsValueLabel(), QStringLiteral("Direct"));
  // A tap anywhere on the row opens the same menu; the value sits at the end.
  auto* listRow = findView<ui::ListRow>(row->built());
  ASSERT_TRUE(listRow);
  // Margins are left, top, right, bottom: 16 before the title but 8 after the value.
  EXPECT_EQ(listRow->params().padding, QMarginsF(16, 0, 8, 0));
  EXPECT_EQ(listRow->child(ui::ListRowSlot::trailing), row->optionsAnchor());
}

TEST(visuals, ToggleRowFlipsThroughItsCallbackAndIsInertWithoutOne) {
  ThemedHost h;
  std::vector<bool> asked;
  ListItem* on = ListItem::toggle([&](bool v) { asked.push_back(v); }, text("Allow LAN"), true);
  ListItem* inert = ListItem::toggle(nullptr, text("TUN"), false);
  on->setParent(&h.window);
  inert->setParent(&h.window);
  h.window.show();
  // The row reports the opposite of the value it shows: it is on, so the callback gets false.
  on->tap();
  EXPECT_EQ(asked, std::vector<bool>{false});
  EXPECT_TRUE(on->toggleSwitch()->switchEnabled());
  // The missing callback takes away the tap handler and disables the switch as well, so neither
  // way of flipping it remains.
  EXPECT_FALSE(inert->tapHandler());
  EXPECT_FALSE(inert->toggleSwitch()->switchEnabled());
  // Without a handler the row is bare: nothing to press.
  EXPECT_TRUE(dynamic_cast<ui::ListRow*>(inert->built()));
  EXPECT_TRUE(dynamic_cast<ui::PressSurface*>(on->built()));
  on->setToggleValue(false);
  EXPECT_FALSE(on->toggleSwitch()->value());
}

TEST(visuals, InsideAGroupARowIsADecorationItemCarryingItsPosition) {
  ThemedHost h;
  auto* group = new QWidget(&h.window);
  // Placed before the row is made, so that the row finds its position when it first builds itself.
  ui::ItemPositionProvider::place(group, ui::ItemPosition::middle);
  int taps = 0;
  auto* row = new ListItem(
      {.title = text("Rule")}, [&] { ++taps; }, {}, group);
  EXPECT_EQ(row->position(), ui::ItemPosition::middle);
  auto* item = findView<ui::DecorationListItem>(row->built());
  ASSERT_TRUE(item);
  // The position is handed on to the item inside, which reads it from its own surroundings.
  EXPECT_EQ(ui::ItemPositionProvider::maybeOf(item), ui::ItemPosition::middle);
  // The tap handler belongs to the row, so it works the same whichever form the row is built in.
  row->tap();
  EXPECT_EQ(taps, 1);
  // Moved out of the group it becomes a plain pressable row again, keeping its title.
  row->setParent(&h.window);
  EXPECT_EQ(row->position(), std::nullopt);
  EXPECT_TRUE(dynamic_cast<ui::PressSurface*>(row->built()));
  // The form around it is replaced, but the title widget has to be carried over into the new one.
  EXPECT_TRUE(row->built()->isAncestorOf(findView<ui::StyledText>(row)));
}

TEST(visuals, InputRowAsksInADialogAndADismissalGivesNone) {
  ui::alert_test::Window w;
  // The app's own dialog service asks, while the test runs.
  struct AppDialogs {
    // Set and cleared by an object instead of by plain calls, so that a failed ASSERT, which
    // returns early, still removes the service.
    AppDialogs() { setDialogService(std::make_shared<Dialogs>()); }
    ~AppDialogs() { setDialogService(nullptr); }
  } appDialogs;
  // Tasks posted to it run when the test calls runUntilIdle(), so each step of the dialog's coming
  // and going is under control.
  VirtualScheduler time;
  ScopedScheduler installed(time);
  // The dialog service is not told which window to use; the root navigator set here is where its
  // dialog appears.
  ui::Navigator::setRoot(w.nav);
  std::vector<std::optional<QString>> results;
  ListItem* row = ListItem::input(QStringLiteral("Port"), [&](std::optional<QString> v) { results.push_back(v); },
                                  text("7890"), text("Mixed port"), QStringLiteral("7890"),
                                  {.validator = [](const QString& t) -> std::optional<QString> {
                                    // toInt() gives 0 for text that is not a number, so the one
                                    // comparison turns down words, zero and negative numbers
                                    // alike.
                                    return t.toInt() > 0 ? std::nullopt : std::optional<QString>("bad");
                                  }});
  row->setParent(w.home);
  row->setGeometry(0, 0, 400, 64);
  row->show();

  row->tap();
  // The tap starts a task that asks for the dialog, so the scheduler runs first and the window
  // settles afterwards.
  time.runUntilIdle();
  w.settle();
  auto* dialog = findView<ui::InputDialog>(w.nav);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->args().title, QStringLiteral("Port"));
  EXPECT_EQ(dialog->controller().text(), QStringLiteral("7890"));
  EXPECT_FALSE(dialog->args().selectAll);
  dialog->cancel();
  // The other way round on closing: the dialog has to leave first, and then the scheduler delivers
  // its result to the waiting task.
  w.settle();
  time.runUntilIdle();
  ASSERT_EQ(results.size(), 1u);
  // A dismissal is reported too, as nullopt, so a callback can tell it from a text the user has
  // emptied.
  EXPECT_EQ(results[0], std::nullopt);

  row->tap();
  time.runUntilIdle();
  w.settle();
  dialog = findView<ui::InputDialog>(w.nav);
  ASSERT_TRUE(dialog);
  dialog->controller().setText(QStringLiteral("1080"));
  // Unlike cancel(), this hands over the edited text, which the validator accepts because 1080 is
  // above 0.
  dialog->submit();
  w.settle();
  time.runUntilIdle();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1], QStringLiteral("1080"));
  // The root is global while the navigator belongs to `w`, so it is cleared before `w` goes out of
  // scope.
  ui::Navigator::setRoot(nullptr);
}

// An open row takes its mobile form when the width crosses the phone
// breakpoint; one out of sight in a shown window (a tab not shown) or let
// go of takes it when it is next shown, and a row whose window is not yet
// shown takes it at once.
TEST(visuals, AnOpenRowOutOfSightTakesItsMobileFormWhenShown) {
  struct Case {
    const char* name;
    bool windowShown;
    bool rowHidden;
    bool detached;
    // Whether the mobile form is expected straight after the width changes, before anything is
    // shown again.
    bool builtAtOnce;
  };
  const Case cases[] = {{"in sight", true, false, false, true},
                        {"hidden in a shown window", true, true, false, false},
                        {"in a window not shown", false, true, false, true},
                        {"let go of", true, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::alert_test::Window w;
    if (!c.windowShown) w.host->hide();
    // The flag beside the size says whether the view is mobile. The row begins in the wide form,
    // at 600, and the change to 400 below sets the flag.
    auto* view = new ui::ViewScope(w.host.get(), ui::ViewData{QSizeF(600, 500), false, QSizeF()});
    auto* holder = new QWidget(w.home);
    holder->setGeometry(0, 0, 400, 56);
    ListItem* row = ListItem::open(text("Overrides"), [] { return new ui::StyledText(QStringLiteral("page")); }, {});
    // Holds the row while it has no parent to delete it. It is declared after `w` and so goes
    // first; a deleted QWidget removes itself from its parent, so the holder does not delete the
    // row a second time.
    std::unique_ptr<ListItem> owned;
    row->setParent(holder);
    row->setGeometry(0, 0, 400, 56);
    holder->show();
    w.settle();
    ASSERT_FALSE(row->builtMobile());
    if (c.rowHidden) holder->hide();
    if (c.detached) {
      // Without a parent the row is cut off from the view data above, so it cannot learn of the
      // change until it is put back.
      row->setParent(nullptr);
      owned.reset(row);
    }
    view->setData(ui::ViewData{QSizeF(400, 800), true, QSizeF()});
    EXPECT_EQ(row->builtMobile(), c.builtAtOnce && !c.detached);
    if (c.rowHidden && c.windowShown) {
      // A place in a group is built at once, hidden or not: the list lays
      // the row out by it.
      ui::ItemPositionProvider::place(holder, ui::ItemPosition::start);
      EXPECT_EQ(row->position(), std::optional<ui::ItemPosition>(ui::ItemPosition::start));
      // The rebuild for the position also takes up the mobile form that was waiting for the row to
      // be shown.
      EXPECT_TRUE(row->builtMobile());
    }
    if (c.detached) {
      row->setParent(holder);
      row->setGeometry(0, 0, 400, 56);
    }
    holder->show();
    // QWidget::setParent leaves a widget hidden, so the row that was let go of needs a show() of
    // its own besides the holder's.
    row->show();
    if (!c.windowShown) w.host->show();
    // From here the four cases must agree: however the row got here, it is in the mobile form once
    // it can be seen.
    EXPECT_TRUE(row->builtMobile());
    EXPECT_TRUE(dynamic_cast<ui::ExpandingCard*>(row->built()));
    EXPECT_TRUE(row->built()->isVisible());
  }
}

TEST(visuals, OpenRowPushesItsPageOrBecomesAnExpandingCardOnMobile) {
  ui::alert_test::Window w;
  VirtualScheduler time;
  ScopedScheduler installed(time);
  auto* view = new ui::ViewScope(w.host.get(), ui::ViewData{QSizeF(600, 500), false, QSizeF()});
  std::vector<QVariant> results;
  ListItem* row = ListItem::open(text("Overrides"), [] { return new ui::StyledText(QStringLiteral("page")); },
                                 {.onChanged = [&](const QVariant& v) { results.push_back(v); }});
  row->setParent(w.home);
  row->setGeometry(0, 0, 400, 56);
  row->show();
  EXPECT_FALSE(row->builtMobile());
  auto* press = dynamic_cast<ui::PressSurface*>(row->built());
  ASSERT_TRUE(press);
  auto* listRow = findView<ui::ListRow>(press);
  ASSERT_TRUE(listRow);
  EXPECT_TRUE(dynamic_cast<ui::GlyphIcon*>(listRow->child(ui::ListRowSlot::trailing)));  // the chevron

  // Remembered so that the check after the tap can tell a new route from the one already there.
  ui::Route* home = w.nav->currentRoute();
  row->tap();
  time.runUntilIdle();
  w.settle();
  ASSERT_NE(w.nav->currentRoute(), home);  // forced to a full page
  // The value the page is popped with is what the row passes to onChanged, once the page has left
  // and the scheduler has run.
  w.nav->pop(QVariant(7));
  w.settle();
  time.runUntilIdle();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], QVariant(7));

  // Changing the view data is enough: the row rebuilds itself. `press` and `listRow` belong to the
  // earlier form and are not used past this point.
  view->setData(ui::ViewData{QSizeF(400, 800), true, QSizeF()});
  EXPECT_TRUE(row->builtMobile());
  auto* card = dynamic_cast<ui::ExpandingCard*>(row->built());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->transition(), ui::ExpandTransition::push);
  // No position was placed above this row, so the card has no rounded corners to show.
  EXPECT_TRUE(card->shape().radii.isZero());  // outside a group
  EXPECT_TRUE(card->isAncestorOf(findView<ui::StyledText>(row)));
}

// --- a look at them -----------------------------------------------------------------------

// Writes the banner and the five row kinds in light and dark to
// $QV_VIEWS_SHOTS (nothing without it), for looking at them.
// The five kinds, each in a host of its own (placed in a group when given).
void addFiveRows(QWidget* column, QVBoxLayout* layout, bool grouped) {
  std::vector<ListItem*> rows{
      ListItem::open(text("Overrides"), [] { return new QWidget(); }, {.subtitle = text("Ports, DNS and rules")}),
      ListItem::input(QStringLiteral("Port"), nullptr, text("7890"), text("Mixed port"), QStringLiteral("7890")),
      ListItem::toggle([](bool) {}, text("Allow LAN"), true),
      ListItem::options<Mode>([](const Mode&) {}, {Mode::rule, Mode::global, Mode::direct}, modeLabel, text("Mode"),
                              Mode::rule),
      new ListItem({.title = text("Check for updates")}, [] {})};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto* host = new QWidget(column);
    // The position hangs on the host and not on the row, which is why each row needs a host of its
    // own. It is worked out from the index and the number of rows, and set before the row is
    // added.
    if (grouped) ui::ItemPositionProvider::place(host, ui::itemPositionOf(i, rows.size()));
    auto* one = new QVBoxLayout(host);
    // Grouped rows stand in 16 from both sides; plain ones reach the edges.
    one->setContentsMargins(grouped ? 16 : 0, 0, grouped ? 16 : 0, 0);
    rows[i]->setParent(host);
    one->addWidget(rows[i]);
    layout->addWidget(host);
  }
}

// Writes the banner and the five row kinds (plain and grouped) in light and
// dark to $QV_VIEWS_SHOTS (nothing without it), for looking at them.
TEST(visuals, RendersTheBannerAndTheFiveRowKinds) {
  // Empty when the variable is not set. The pages are still drawn and the colour still checked;
  // just the writing of the images is left out.
  const QString dir = qEnvironmentVariable("QV_VIEWS_SHOTS");
  for (ui::Brightness b : {ui::Brightness::light, ui::Brightness::dark}) {
    ThemedHost h(b);
    auto* surface = new ui::Surface(&h.window);
    surface->setColor(h.theme->scaffoldBackgroundColor());
    // Made without a parent because setChild() puts it into the surface.
    auto* page = new QWidget();
    surface->setChild(page);
    surface->setGeometry(0, 0, 840, 560);
    auto* sides = new QHBoxLayout(page);
    sides->setContentsMargins(0, 0, 0, 0);
    // Set in the plain column, the first time round the inner loop, and kept for the colour check
    // after drawing.
    ErrorBanner* banner = nullptr;
    for (bool grouped : {false, true}) {
      auto* column = new QWidget(page);
      auto* layout = new QVBoxLayout(column);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(0);
      if (!grouped) {
        banner =
            new ErrorBanner(QStringLiteral("The subscription could not be updated: the server answered 503."), column);
        layout->addWidget(banner);
      }
      addFiveRows(column, layout, grouped);
      auto* cards = new QWidget(column);
      auto* cardRow = new QHBoxLayout(cards);
      cardRow->addWidget(new SettingTextCard(
          QStringLiteral("GitHub"), true, [] {}, cards));
      cardRow->addWidget(new SettingTextCard(
          QStringLiteral("Mirror"), false, [] {}, cards));
      layout->addWidget(cards);
      layout->addStretch();
      sides->addWidget(column);
    }
    // ThemedHost makes its window 360 by 400, so it is enlarged to the surface's size, or the
    // second column would be cut off.
    h.window.resize(840, 560);
    h.window.show();
    // Lets running animations end first, so that the picture and the colour check do not catch a
    // half-grown banner.
    h.clock->pumpUntilIdle();
    QImage image(h.window.size(), QImage::Format_ARGB32_Premultiplied);
    h.window.render(&image);
    // The banner's fill shows where the banner is.
    const QPoint inBanner = banner->mapTo(&h.window, QPoint(10, static_cast<int>(banner->body()->topMargin()) + 30));
    EXPECT_EQ(image.pixelColor(inBanner), h.scheme().errorContainer.toQColor());
    if (!dir.isEmpty()) {
      // Creates missing parent folders too and does no harm if the folder exists, so the second
      // pass can call it again.
      QDir().mkpath(dir);
      image.save(dir + (b == ui::Brightness::light ? "/views-light.png" : "/views-dark.png"));
    }
  }
}

}  // namespace
}  // namespace quorvex::views
