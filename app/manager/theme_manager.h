// The outer managers of the app's view: the theme the app draws with (one
// cached per brightness, built again only when its inputs change), the
// locale the drawn texts use, the window's size in the state, the system's
// light/dark preference and accent, and the correction of an unreasonable
// top inset.
#pragma once

#include "app/l10n/locale.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/theme_data.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex {

namespace state {
enum class Brightness;
}

// The text scale the app applies for what the desktop says: a factor read
// from Xft.dpi loses the device pixel ratio Qt already scales the window by.
double appTextScaleOf(double factor, bool fromXResources, double devicePixelRatio);

// A top inset above 30 % of the view's height is taken as 20.
double correctedTopInset(double viewHeight, double topInset);

// The locale the setting names (if any), then the system's preferred ones.
std::vector<QLocale> appThemeLocales(const std::optional<std::string>& setting, const QStringList& systemLanguages);

// The theme for the brightness from the colour scheme, font family and
// locales it watches; the same object while those are unchanged.
ui::ThemePtr watchAppTheme(state::Ref& ref, state::Brightness brightness);

// Publishes the locale of the drawn texts once a frame with it was drawn; a
// quicker second change wins.
class LocaleManager {
 public:
  explicit LocaleManager(state::Container& container);
  TaskScope& taskScope() { return tasks_; }
  void localeSeen(const std::optional<l10n::Locale>& locale);

 private:
  state::Container& container_;
  std::optional<l10n::Locale> last_;
  bool seen_ = false;
  TaskScope tasks_;  // last
};

// The view's size, recorded after the frame it was laid out in; the system's
// colour scheme, read at start and whenever the desktop's palette changes;
// the desktop's text scale, read at start and whenever the desktop's fonts,
// theme or screen density change.
class ThemeManager : public QObject {
 public:
  ThemeManager(state::Container& container, QWidget* view);
  ~ThemeManager() override;
  TaskScope& taskScope() { return tasks_; }
  void readSystemTheme();
  void readSystemTextScale();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  state::Container& container_;
  QPointer<QWidget> view_;
  TaskScope tasks_;  // last
};

}  // namespace quorvex
