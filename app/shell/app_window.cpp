#include "app/shell/app_window.h"

#include "app/views/shared_visuals.h"

#include "app/l10n/localization_scope.h"
#include "app/l10n/ui_localizations_binding.h"
#include "app/manager/theme_manager.h"
#include "app/models/app_settings.h"
#include "app/models/theme_window.h"
#include "app/providers/state/navigation_state.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/shell/app_view_scope.h"
#include "app/shell/home_page.h"
#include "app/shell/window_header.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/scaffold/frame_root.h"

#include <QEvent>
#include <QResizeEvent>
#include <QPointer>
#include <QObject>

namespace quorvex {

namespace {

const state::Provider<ui::ThemePtr> lightAppThemeProvider(
    "lightAppThemeProvider", [](state::Ref& ref) { return watchAppTheme(ref, state::Brightness::light); }, false);
const state::Provider<ui::ThemePtr> darkAppThemeProvider(
    "darkAppThemeProvider", [](state::Ref& ref) { return watchAppTheme(ref, state::Brightness::dark); }, false);

ui::ThemeMode rootThemeModeOf(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system: return ui::ThemeMode::system;
    case ThemeMode::light: return ui::ThemeMode::light;
    case ThemeMode::dark: return ui::ThemeMode::dark;
  }
  return ui::ThemeMode::system;
}

std::optional<ui::LiquidGlassQuality> glassQualityOf(LiquidGlassMode mode) {
  switch (mode) {
    case LiquidGlassMode::none: return std::nullopt;
    case LiquidGlassMode::standard: return ui::LiquidGlassQuality::standard;
    case LiquidGlassMode::ultra: return ui::LiquidGlassQuality::ultra;
  }
  return std::nullopt;
}

}  // namespace

AppWindow::AppWindow(state::Container& container, DesktopWindow* window, std::function<void()> onClose, QWidget* parent)
    : ui::View(parent), container_(container), root_(new ui::OrmellApp(this)), locale_(new LocalizationScope(this)) {
  installHomeNavigation(container_);
  root_->setWindowTitle(QStringLiteral("Quorvex_Vimo"));
  root_->setTextScaleBounds(0.8, 1.4);
  // Emoji in texts take the app's emoji family ("Twemoji", mapped onto the
  // installed colour emoji font).
  root_->setEmojiFont(views::emojiFont());
  ui::FrameRoot& frame = ui::FrameRoot::install(*root_);
  locale_->attachTo(root_);
  bindUiLocalizations(*root_, *locale_);

  // The root navigator: dialogs, sheets and banners open over the home page
  // (below the header), and the mobile layout's sub-pages go here.
  navigator_ = new ui::Navigator();
  navigator_->setObjectName(QStringLiteral("rootNavigator"));
  home_ = new HomePage(container_, navigator_);
  home_->setOnBackClose(onClose);
  QPointer<HomePage> home(home_);
  navigator_->addInitialRoute(new ui::HomeRoute([home]() -> QWidget* { return home.data(); }));
  ui::Navigator::setRoot(navigator_);
  QWidget* content = navigator_;
  if (window) {
    header_ = new WindowHeader(*window, std::move(onClose));
    content = new WindowHeaderLayout(header_, navigator_);
  }
  root_->setContent(new AppViewScope(container_, content));

  subscriptions_.push_back(container_.listen(
      lightAppThemeProvider, [this](const ui::ThemePtr*, const ui::ThemePtr& t) { root_->setTheme(t); }, true));
  subscriptions_.push_back(container_.listen(
      darkAppThemeProvider, [this](const ui::ThemePtr*, const ui::ThemePtr& t) { root_->setDarkTheme(t); }, true));
  subscriptions_.push_back(container_.listen(
      state::themeSettingProvider,
      [this, &frame](const ThemeProps*, const ThemeProps& t) {
        root_->setThemeMode(rootThemeModeOf(t.themeMode));
        // Off: the system's text scale, still within the bounds.
        root_->setTextScale(t.textScale.enable ? std::optional<double>(t.textScale.scale) : std::nullopt);
        frame.setGlassQuality(glassQualityOf(t.liquidGlass));
      },
      true));
  // One banner at a time on the mobile layout, a column of them otherwise.
  subscriptions_.push_back(container_.listen(
      state::isMobileViewProvider, [&frame](const bool*, const bool& mobile) { frame.setStackedBanners(!mobile); }, true));
  subscriptions_.push_back(container_.listen(
      state::overlayTopOffsetProvider, [&frame](const double*, const double& offset) { frame.setBannerTopOffset(offset); },
      true));
  // "Follow system" takes the desktop's factor (still within the bounds).
  subscriptions_.push_back(container_.listen(
      state::systemTextScaleProvider, [this](const double*, const double& s) { root_->setPlatformTextScale(s); },
      true));
  subscriptions_.push_back(container_.listen(
      state::systemBrightnessProvider,
      [this](const state::Brightness*, const state::Brightness& b) {
        root_->setPlatformBrightness(b == state::Brightness::dark ? ui::Brightness::dark : ui::Brightness::light);
      },
      true));
  subscriptions_.push_back(container_.listen(
      state::appSettingProvider,
      [this](const AppSettingProps* before, const AppSettingProps& now) {
        if (before && before->locale == now.locale) return;
        std::optional<QString> text;
        if (now.locale) text = QString::fromStdString(*now.locale);
        // Before the navigation state's own listeners: the titles they
        // set are read in the new language.
        locale_->setLocale(l10n::getLocaleForString(text));
        home_->update();
      },
      true));
}

AppWindow::~AppWindow() {
  subscriptions_.clear();
  if (ui::Navigator::root() == navigator_) ui::Navigator::setRoot(nullptr);
}

AppWindow* AppWindow::install(state::Container& container, QWidget* view, DesktopWindow* window,
                              std::function<void()> onClose) {
  auto* w = new AppWindow(container, window, std::move(onClose), view);
  ui::keepFilling(w, view);
  w->show();
  return w;
}

void AppWindow::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  // A menu open over the window closes when the window changes size, as a
  // desktop app's do: its control moves with the new layout, and the menu
  // would stay where the control was (over another one).
  if (event->oldSize().isValid() && event->oldSize() != event->size()) closeAnchoredMenus();
  root_->setGeometry(rect());
}

void AppWindow::closeAnchoredMenus() {
  ui::PopupNavigator* popups = nullptr;
  if (QWidget* top = window())
    for (QObject* child : top->children())
      if (auto* n = dynamic_cast<ui::PopupNavigator*>(child)) popups = n;
  if (!popups) return;
  while (auto* route = dynamic_cast<ui::AnchoredPopupRoute*>(popups->current())) {
    QWidget* content = route->content();
    bool menu = content && dynamic_cast<ui::PopupMenu*>(content);
    if (content && !menu)
      for (QWidget* w : content->findChildren<QWidget*>())
        if (dynamic_cast<ui::PopupMenu*>(w)) menu = true;
    if (!menu || !popups->pop()) break;
  }
}

}  // namespace quorvex
