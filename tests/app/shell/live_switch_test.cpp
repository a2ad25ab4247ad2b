// A theme and a language switch reach everything on screen at once: a
// window that holds the dashboard and one pushed page draws, after the
// switch, the same texts in the same colours as a window built afresh in
// the new theme and language.
#include "app/models/app_settings.h"
#include "app/models/theme_window.h"
#include "app/shell/app_window.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/network_speed_card.h"
#include "app/shell/home_page.h"
#include "app/shell/window_header.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/route_table.h"
#include "tests/app/desktop/desktop_fixture.h"
#include "tests/support/text_recorder.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include "app/l10n/app_localizations.h"

#include <map>
#include <set>
#include <vector>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

struct live_switch : testing::DesktopFixture {
  // The language loaded here is the process's: the next test starts in English.
  ~live_switch() override { AppLocalizations::load(l10n::Locale{"en", {}, std::nullopt}); }
  void pump() {
    for (int f = 0; f < 40; ++f) {
      settle();
      clock->pump(16ms);
      QCoreApplication::sendPostedEvents();
    }
    settle();
  }
  // A window just made at `width` x 720, the dashboard in it.
  std::unique_ptr<AppWindow> bare(int width) {
    auto window = std::make_unique<AppWindow>(*container, nullptr, [] {});
    container->notifier(state::viewSizeProvider).setValue(state::ViewSize{double(width), 720});
    window->resize(width, 720);
    window->show();
    pump();
    return window;
  }
  std::unique_ptr<AppWindow> open(const std::string& route) {
    std::unique_ptr<AppWindow> window = bare(1280);
    route_ = route;
    push(window.get());
    return window;
  }
  void push(AppWindow* window) {
    const auto resolved = views::routeTable().resolve(route_);
    ASSERT_TRUE(resolved && resolved->entry) << route_;
    QPointer<QWidget> page(resolved->entry->builder(views::AppServices{*container}, resolved->args));
    detach(window->navigator()->push(new ui::CardPageRoute([page]() -> QWidget* { return page.data(); })));
    pump();
  }
  std::string route_;
  void choose(ThemeMode mode, const std::string& locale) {
    edit(state::themeSettingProvider, [mode](ThemeProps p) {
      p.themeMode = mode;
      return p;
    });
    edit(state::appSettingProvider, [locale](AppSettingProps p) {
      p.locale = locale;
      return p;
    });
    pump();
  }
  // Text and colour of every drawn text, counted; bare figures (the app's
  // own memory, live) are left out.
  // The window as shown with the pushed page on top, then with the page
  // popped (the dashboard as the user comes back to it); the page is pushed
  // again after.
  // A theme change reaches the views over several frames, more of them the
  // slower the build: every theme in the window has told its views first.
  void settleThemes(QWidget* window) {
    const auto settling = [window] {
      for (QObject* o : window->findChildren<QObject*>())
        if (const auto* t = dynamic_cast<const ui::Theme*>(o); t && t->settling()) return true;
      return false;
    };
    for (int f = 0; f < 2000 && settling(); ++f) {
      clock->pump(16ms);
      QCoreApplication::sendPostedEvents();
    }
    ASSERT_FALSE(settling()) << "the views never heard of the new theme";
    settle();
  }
  std::map<std::pair<QString, QRgb>, int> drawn(AppWindow* window) {
    std::map<std::pair<QString, QRgb>, int> out;
    settleThemes(window);
    std::vector<testing::DrawnText> texts = testing::recordTexts(window);
    window->navigator()->maybePop();
    pump();
    for (auto& t : testing::recordTexts(window)) texts.push_back(std::move(t));
    push(window);
    for (const auto& t : texts) {
      bool figure = false;
      t.text.toDouble(&figure);
      if (!figure) ++out[{t.text, t.color.rgba()}];
    }
    return out;
  }
  static bool hasText(const std::map<std::pair<QString, QRgb>, int>& texts, const QString& text) {
    return std::any_of(texts.begin(), texts.end(), [&](const auto& e) { return e.first.first == text; });
  }
  ui::ScopedVirtualClock clock;
};

// About reads its title through a callback and General hands the scaffold
// a plain text, which the scaffold says again in the new language itself;
// both are compared whole, General's section titles, notes and rows with
// them. Of an exchange's page only the bar title is compared.
TEST_F(live_switch, TheDashboardAndAPushedPageFollowThemeAndLanguageAtOnce) {
  struct Case {
    const char* route;
    const char* english;
    const char* russian;
    bool whole;
  };
  const Case cases[] = {{"tools/about", "About", "О программе", true},
                        {"tools/general", "General", "Общие", true},
                        {"tools/debug/mitm/requests/101", "Request details", "Сведения о запросе", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    choose(ThemeMode::light, "en");
    std::unique_ptr<AppWindow> live = open(c.route);
    const auto before = drawn(live.get());
    ASSERT_TRUE(hasText(before, QString::fromUtf8(c.english)));
    ASSERT_TRUE(hasText(before, "Dashboard"));

    choose(ThemeMode::dark, "ru");
    const auto after = drawn(live.get());

    // The reference: a window made in dark and Russian from the start.
    std::unique_ptr<AppWindow> fresh = open(c.route);
    const auto wanted = drawn(fresh.get());
    fresh.reset();
    ui::Navigator::setRoot(live->navigator());
    ASSERT_TRUE(hasText(wanted, QString::fromUtf8(c.russian)));
    ASSERT_TRUE(hasText(wanted, QString::fromUtf8("Панель")));
    ASSERT_FALSE(hasText(wanted, "Dashboard"));
    EXPECT_TRUE(hasText(after, QString::fromUtf8(c.russian)));
    EXPECT_FALSE(hasText(after, QString::fromUtf8(c.english)));
    if (!c.whole) {
      live.reset();
      continue;
    }

    for (const auto& [key, count] : wanted) {
      const auto it = after.find(key);
      EXPECT_EQ(it == after.end() ? 0 : it->second, count)
          << "\"" << key.first.toStdString() << "\" in #" << std::hex << key.second << " after the switch";
    }
    for (const auto& [key, count] : after) {
      if (wanted.count(key)) continue;
      ADD_FAILURE() << "\"" << key.first.toStdString() << "\" in #" << std::hex << key.second
                    << " drawn after the switch but not by a fresh window (" << count << "x)";
    }
    live.reset();
  }
}

// A theme switch recolours the page's frame as it stands: building a new
// one moved the whole dashboard into it and laid it out again in the frame
// where the switch shows. The frame and its bar take the new page colour.
TEST_F(live_switch, AThemeSwitchRecoloursTheDashboardsFrameAsItStands) {
  choose(ThemeMode::light, "en");
  std::unique_ptr<AppWindow> window = bare(1280);
  pages::DashboardPage* dashboard = nullptr;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (auto* d = dynamic_cast<pages::DashboardPage*>(w); d && d->isVisible()) dashboard = d;
  ASSERT_NE(dashboard, nullptr);
  const QPointer<ui::OrmellScaffold> frame = dashboard->frame();
  ASSERT_NE(frame, nullptr);
  const auto background = [&] {
    // The frame's own panel, without the body over it.
    QImage image(frame->frame()->size(), QImage::Format_ARGB32);
    frame->frame()->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image.pixelColor(image.width() / 2, image.height() / 2).rgb();
  };
  for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const QRgb before = background();
    choose(mode, "en");
    settleThemes(window.get());
    ASSERT_EQ(dashboard->frame(), frame.data());
    const QColor wanted = views::DashboardColors::of(dashboard).page.toQColor();
    EXPECT_NE(background(), before);
    EXPECT_EQ(background(), wanted.rgb());
    ASSERT_NE(frame->bar()->floatingHeader(), nullptr);
    EXPECT_EQ(frame->bar()->floatingHeader()->scrim().rgb(), wanted.rgb());
  }
}

// The dashboard changes form at 840 and 600 px: its bar gains or drops
// items (the update button, the edit action) while the frame around them
// may stay. A language switch after such crossings draws what a window
// made in the new language at the same width draws: no copy of an old
// bar item stays behind, cut or in the old language.
TEST_F(live_switch, TheDashboardAfterBreakpointCrossingsFollowsALanguageSwitch) {
  struct Case {
    const char* name;
    std::vector<int> widths;  // the window's widths in turn, the last one kept
  };
  const Case cases[] = {{"wide again", {820, 580, 860, 1280}},
                        {"to the middle", {580, 820}},
                        {"to the phone", {820, 580}},
                        {"over both at once", {580, 1280}}};
  const auto resize = [this](AppWindow* window, int width) {
    container->notifier(state::viewSizeProvider).setValue(state::ViewSize{double(width), 720});
    window->resize(width, 720);
    pump();
  };
  // The core status button of a window just made holds "connecting" for a
  // least time on the real clock, which the live one passed long ago: that
  // whole label is left out (a cut copy of it is still counted).
  const auto texts = [this](AppWindow* window) {
    settleThemes(window);
    const QString connecting = currentAppLocalizations().connecting();
    std::map<QString, int> out;
    for (const auto& t : testing::recordTexts(window)) {
      bool figure = false;
      t.text.toDouble(&figure);
      if (!figure && t.text != connecting && t.visible.isValid() && !t.visible.isEmpty()) ++out[t.text];
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    choose(ThemeMode::light, "en");
    std::unique_ptr<AppWindow> live = bare(1280);
    ASSERT_EQ(texts(live.get()).count("Dashboard"), 1u);
    for (int w : c.widths) resize(live.get(), w);
    const int width = c.widths.back();

    choose(ThemeMode::light, "ru");
    std::unique_ptr<AppWindow> fresh = bare(width);
    const auto after = texts(live.get());
    const auto wanted = texts(fresh.get());
    fresh.reset();
    ui::Navigator::setRoot(live->navigator());
    ASSERT_EQ(wanted.count("Dashboard"), 0u);
    for (const auto& [text, count] : wanted) {
      const auto it = after.find(text);
      EXPECT_EQ(it == after.end() ? 0 : it->second, count) << "\"" << text.toStdString() << "\" at " << width;
    }
    for (const auto& [text, count] : after)
      if (!wanted.count(text))
        ADD_FAILURE() << "\"" << text.toStdString() << "\" drawn after the switch at " << width
                      << " but not by a fresh window (" << count << "x)";
    live.reset();
  }
}

// The phone form's cards and a caption bar in the window: after a switch
// to Russian no card title and no tooltip is left in English, where a
// window made in Russian has none.
TEST_F(live_switch, AtThePhoneWidthNoTitleOrTooltipStaysInEnglish) {
  const auto titles = [](QWidget* window) {
    std::set<QString> out;
    for (QWidget* w : window->findChildren<QWidget*>())
      if (auto* h = dynamic_cast<views::DashboardCardHeader*>(w); h && h->isVisibleTo(window))
        out.insert(h->titleText()->text());
    return out;
  };
  const auto tooltips = [](QWidget* window) {
    std::set<QString> out;
    // Those of controls on screen.
    for (QObject* o : window->findChildren<QObject*>())
      if (auto* t = dynamic_cast<ui::Tooltip*>(o); t && !t->message().isEmpty())
        if (auto* target = qobject_cast<QWidget*>(t->parent()); target && target->isVisibleTo(window))
          out.insert(t->message());
    return out;
  };
  choose(ThemeMode::light, "en");
  // The phone column's network speed card and a caption, in the window.
  const auto extras = [this](AppWindow* window) {
    // Inside the app's scopes, where the window's header stands.
    QWidget* host = window->navigator()->parentWidget();
    auto* speed = new pages::NetworkSpeedCard(views::AppServices{*container}, host);
    speed->setGeometry(0, 400, 560, 200);
    speed->show();
    auto* caption = new WindowHeaderBar(host);
    caption->setGeometry(0, 0, 600, WindowHeaderBar::kHeight);
    caption->show();
    pump();
    return caption;
  };
  std::unique_ptr<AppWindow> live = bare(600);
  WindowHeaderBar* caption = extras(live.get());
  ASSERT_EQ(caption->button(CaptionButtonKind::close)->tooltip(), "Close");
  const std::set<QString> englishTitles = titles(live.get());
  ASSERT_TRUE(englishTitles.count("Network speed"));
  const std::set<QString> englishTips = tooltips(live.get());

  choose(ThemeMode::light, "ru");
  EXPECT_EQ(caption->button(CaptionButtonKind::close)->tooltip(), currentAppLocalizations().close());
  std::unique_ptr<AppWindow> fresh = bare(600);
  WindowHeaderBar* freshCaption = extras(fresh.get());
  // Every caption button, pin and maximize included, says what a fresh
  // caption says.
  for (CaptionButtonKind kind :
       {CaptionButtonKind::pin, CaptionButtonKind::minimize, CaptionButtonKind::maximize, CaptionButtonKind::close}) {
    ASSERT_FALSE(freshCaption->button(kind)->tooltip().isEmpty());
    EXPECT_EQ(caption->button(kind)->tooltip(), freshCaption->button(kind)->tooltip()) << static_cast<int>(kind);
  }
  const std::set<QString> wantedTitles = titles(fresh.get());
  const std::set<QString> wantedTips = tooltips(fresh.get());
  ASSERT_FALSE(wantedTitles.count("Network speed"));
  for (const QString& title : titles(live.get()))
    EXPECT_TRUE(!englishTitles.count(title) || wantedTitles.count(title)) << title.toStdString() << " stays in English";
  for (const QString& tip : tooltips(live.get()))
    EXPECT_TRUE(!englishTips.count(tip) || wantedTips.count(tip)) << "the tooltip " << tip.toStdString() << " stays in English";
  fresh.reset();
  ui::Navigator::setRoot(live->navigator());
  live.reset();
}

}  // namespace
}  // namespace quorvex
