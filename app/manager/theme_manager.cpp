#include "app/manager/theme_manager.h"

#include "app/common/timing.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/theme_values.h"
#include "app/providers/state/loaded_locale.h"
#include "app/ui_toolkit/font.h"
#include "app/ui_toolkit/surface.h"
#include "platform/desktop_text_scale.h"
#include "platform/desktop_theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <map>

namespace quorvex {

double correctedTopInset(double viewHeight, double topInset) { return topInset > 0.3 * viewHeight ? 20.0 : topInset; }

std::vector<QLocale> appThemeLocales(const std::optional<std::string>& setting, const QStringList& systemLanguages) {
  std::vector<QLocale> out;
  std::optional<QString> text;
  if (setting) text = QString::fromStdString(*setting);
  if (auto named = l10n::getLocaleForString(text)) out.emplace_back(named->toString());
  for (const QString& l : systemLanguages) out.emplace_back(l);
  return out;
}

namespace {

struct ThemeInputs {
  ui::ColorSchemePtr scheme;
  std::optional<QString> fontFamily;
  QString locales;
  bool operator==(const ThemeInputs&) const = default;
};

struct CachedTheme {
  ThemeInputs inputs;
  ui::ThemePtr theme;
};

std::map<state::Brightness, CachedTheme>& themeCache() {
  static std::map<state::Brightness, CachedTheme> cache;
  return cache;
}

}  // namespace

ui::ThemePtr watchAppTheme(state::Ref& ref, state::Brightness brightness) {
  using namespace state;
  const auto locale = ref.watchSelect(appSettingProvider, [](const AppSettingProps& a) { return a.locale; });
  const auto family = ref.watchSelect(themeSettingProvider, [](const ThemeProps& t) { return t.fontFamily; });
  const ui::ColorSchemePtr& scheme = ref.watch(genColorSchemeProvider(SchemeRequest{brightness, {}, {}}));
  const std::vector<QLocale> locales = appThemeLocales(locale, QLocale::system().uiLanguages());
  QStringList names;
  for (const auto& l : locales) names << l.name();
  std::optional<QString> fontFamily;
  if (family) fontFamily = QString::fromStdString(*family);
  ThemeInputs inputs{scheme, fontFamily, names.join(QLatin1Char(','))};
  auto& cache = themeCache();
  if (auto it = cache.find(brightness); it != cache.end() && it->second.inputs == inputs) return it->second.theme;
  ui::ThemeDataArgs args;
  args.colorScheme = scheme;
  args.fontFamily = fontFamily;
  args.fontFamilyFallback = ui::appFontFamilyFallback(fontFamily, locales, ui::TargetPlatform::windows);
  args.platform = ui::TargetPlatform::windows;
  if (brightness == Brightness::dark) args.elevatedColorScheme = ui::elevated(scheme);
  ui::ThemePtr theme = ui::ThemeData::make(args);
  cache[brightness] = CachedTheme{std::move(inputs), theme};
  return theme;
}

LocaleManager::LocaleManager(state::Container& container) : container_(container) {}

void LocaleManager::localeSeen(const std::optional<l10n::Locale>& locale) {
  if (seen_ && last_ == locale) return;
  seen_ = true;
  last_ = locale;
  const auto wanted = locale;
  runAfterFrame(tasks_.guard([this, wanted] {
    if (last_ != wanted) return;
    container_.notifier(state::loadedLocaleProvider).setValue(wanted);
  }));
}

double appTextScaleOf(double factor, bool fromXResources, double devicePixelRatio) {
  if (!std::isfinite(factor) || factor <= 0) return 1.0;
  if (fromXResources && std::isfinite(devicePixelRatio) && devicePixelRatio > 0) return factor / devicePixelRatio;
  return factor;
}

ThemeManager::ThemeManager(state::Container& container, QWidget* view) : container_(container), view_(view) {
  if (view_) view_->installEventFilter(this);
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  readSystemTheme();
  readSystemTextScale();
  // Qt turns an X display's new Xft.dpi into a new screen density.
  auto watchScreen = [this](QScreen* screen) {
    if (!screen) return;
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { readSystemTextScale(); });
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, [this] { readSystemTextScale(); });
  };
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(app, &QGuiApplication::screenAdded, this, watchScreen);
  }
  if (auto accent = platform::systemAccentColor()) {
    // The desktop gives no palette seeds, only its accent.
    state::PlatformColors colors;
    colors.accentColor = *accent;
    state::setPlatformColors(container_, colors);
  }
}

ThemeManager::~ThemeManager() {
  if (view_) view_->removeEventFilter(this);
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void ThemeManager::readSystemTheme() {
  const auto scheme = platform::systemColorScheme();
  if (!scheme) return;
  container_.notifier(state::systemBrightnessProvider)
      .setValue(*scheme == platform::ColorSchemePreference::dark ? state::Brightness::dark : state::Brightness::light);
}

void ThemeManager::readSystemTextScale() {
  const auto desktop = platform::systemTextScale();
  const double ratio = view_ ? view_->devicePixelRatioF() : 1.0;
  container_.notifier(state::systemTextScaleProvider)
      .setValue(desktop ? appTextScaleOf(desktop->factor, desktop->fromXResources, ratio) : 1.0);
}

bool ThemeManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() &&
      (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)) {
    readSystemTheme();
    readSystemTextScale();
  }
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationFontChange) readSystemTextScale();
  if (watched == view_ && event->type() == QEvent::Resize) {
    const QSize size = view_->size();
    runAfterFrame(tasks_.guard([this, size] {
      container_.notifier(state::viewSizeProvider).setValue(state::ViewSize{double(size.width()), double(size.height())});
    }));
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvex
