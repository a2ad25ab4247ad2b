// OrmellApp: the toolkit's application root. From the outside in it holds
// the Theme chosen for the ThemeMode, the default selection style, the
// 200 ms ThemeCrossFade, the UiLocalizations, the effective text scale and,
// when the application gives one, the EmojiFont; the application content
// sits inside. Libraries above the toolkit's core add their levels (the
// text-measuring cache, glass, banners) through RootLevels.
#pragma once

#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/view.h"

#include <memory>
#include <optional>

namespace quorvex::ui {

class Theme;
class ThemeCrossFade;
class UiLocalizations;
struct EmojiFont;

// The selection look of text below the root.
struct TextSelectionStyle {
  Color cursorColor;
  Color selectionColor;
};
// `primary` at alpha 0.35 in a dark scheme, 0.20 in a light one.
Color textSelectionColorOf(const ColorScheme& scheme);

// The one text scale every view below the root sees: the given one, else
// the platform's (a NaN or non-positive one counts as 1), clamped to
// [minimum, maximum]. A minimum above the maximum is invalid_argument.
double effectiveTextScale(std::optional<double> given, double platform, double minimum, double maximum);

class OrmellApp;

// Levels that libraries above the toolkit's core wrap inside the root.
class RootLevels {
 public:
  virtual ~RootLevels() = default;
  // Every rebuild of the text-scale level, with the host the scale is
  // placed on (a fresh text-measuring cache goes there).
  virtual void textScaleRebuilt(QWidget* host, double factor) = 0;
  // Wraps the content (null: none) below the text-scale level; returns the
  // outermost widget, which the root lays over all of its space.
  virtual QWidget* wrap(QWidget* content) = 0;
};

class OrmellApp : public View {
 public:
  explicit OrmellApp(QWidget* parent = nullptr);
  ~OrmellApp() override;

  void setTheme(ThemePtr light);
  void setDarkTheme(ThemePtr dark);
  void setThemeMode(ThemeMode mode);
  // What the desktop reports; followed while the mode is `system`.
  void setPlatformBrightness(Brightness brightness);
  void setUiLocalizations(std::shared_ptr<const UiLocalizations> localizations);
  void setEmojiFont(std::shared_ptr<const EmojiFont> font);
  // Takes the content (it fills the root).
  void setContent(QWidget* content);
  // The wanted text scale (none follows the platform) and its bounds.
  void setTextScale(std::optional<double> scale);
  void setTextScaleBounds(double minimum, double maximum);
  // The platform's factor, used when no media scope lies above the root.
  void setPlatformTextScale(double scale);
  double textScaleFactor() const { return factor_; }
  int textScaleRebuilds() const { return textScaleRebuilds_; }
  // Installs the levels of the libraries above (and rewraps the content).
  void setLevels(std::unique_ptr<RootLevels> levels);
  RootLevels* levels() const { return levels_.get(); }
  // The host below the text-scale level.
  QWidget* textScaleHost() const;

  ThemeMode themeMode() const { return mode_; }
  const ThemePtr& chosenTheme() const;
  // Light system icons go with a dark scheme.
  bool lightSystemIcons() const;
  ThemeCrossFade* crossFade() const { return fade_; }
  Theme* themeScope() const { return theme_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  void applyTheme();
  void rebuildTextScale();
  void placeContent();
  bool event(QEvent* event) override;

  ThemePtr light_;
  ThemePtr dark_;
  ThemeMode mode_ = ThemeMode::system;
  Brightness platformBrightness_ = Brightness::light;
  Theme* theme_;
  View* emojiHost_;
  ThemeCrossFade* fade_;
  QWidget* content_ = nullptr;
  QWidget* wrapped_ = nullptr;
  std::unique_ptr<RootLevels> levels_;
  std::optional<double> textScale_;
  double minTextScale_ = 0;
  double maxTextScale_ = 1e9;
  double platformTextScale_ = 1.0;
  double factor_ = 1.0;
  // What the levels' text measures were made for: a theme whose texts lay
  // out the same (a colour change) keeps them.
  bool measured_ = false;
  double measuredFactor_ = 1.0;
  ThemePtr measuredTheme_;
  int textScaleRebuilds_ = 0;
};

}  // namespace quorvex::ui
