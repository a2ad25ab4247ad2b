// OrmellApp: the toolkit's application root. From the outside in it holds
// the Theme chosen for the ThemeMode, the default selection style, the
// 200 ms ThemeCrossFade, the UiLocalizations and, when the application
// gives one, the EmojiFont; the application content sits inside.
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

  ThemeMode themeMode() const { return mode_; }
  const ThemePtr& chosenTheme() const;
  // Light system icons go with a dark scheme.
  bool lightSystemIcons() const;
  ThemeCrossFade* crossFade() const { return fade_; }
  Theme* themeScope() const { return theme_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyTheme();

  ThemePtr light_;
  ThemePtr dark_;
  ThemeMode mode_ = ThemeMode::system;
  Brightness platformBrightness_ = Brightness::light;
  Theme* theme_;
  View* emojiHost_;
  ThemeCrossFade* fade_;
};

}  // namespace quorvex::ui
