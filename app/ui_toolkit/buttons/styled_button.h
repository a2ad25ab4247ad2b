// StyledButton: the engine behind TextButton, FilledButton, OutlinedButton
// and IconButton. Each kind decides three styles (its own, the button
// theme's for its kind and its defaults) and a child; the engine resolves
// every setting for the current control states and hands the result to
// the press surface it is.
#pragma once

#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/press_surface.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

class ButtonContent;
class Tooltip;

// The first set value among the three styles (plain settings).
template <typename T>
std::optional<T> resolvePlain(std::optional<T> ButtonStyle::*field, const ButtonStyle* style,
                              const ButtonStyle* themeStyle, const ButtonStyle& defaults) {
  if (style && style->*field) return style->*field;
  if (themeStyle && themeStyle->*field) return themeStyle->*field;
  return defaults.*field;
}

// A state-dependent setting: the own style, then the theme's, when they
// yield a value for `states`; the defaults' answer is final.
template <typename T>
std::optional<T> resolveFor(StateValue<T> ButtonStyle::*field, const ButtonStyle* style,
                            const ButtonStyle* themeStyle, const ButtonStyle& defaults, const ControlStates& states) {
  for (const ButtonStyle* s : {style, themeStyle}) {
    if (s && s->*field) {
      if (std::optional<T> v = (s->*field)(states)) return v;
    }
  }
  return defaults.*field ? (defaults.*field)(states) : std::nullopt;
}

// `overlay` over `background` (over transparent when none); a missing or
// fully transparent overlay leaves the background.
Color buttonFill(std::optional<Color> background, std::optional<Color> overlay);

// The size constraints of a button: minimum and maximum sizes, the density
// on the minima, then a finite fixed width or height made tight.
BoxConstraints buttonConstraints(QSizeF minimum, QSizeF maximum, std::optional<QSizeF> fixedSize,
                                 const VisualDensity& density);

// What a button resolves for one set of states, before it reaches the
// press surface.
struct ResolvedButton {
  Color fill;
  std::optional<Color> foreground;
  BorderSide side = BorderSide::none();
  RoundedSuperellipseBorder shape;
  PressLook pressLook = PressLook::tint;
  bool ringStandsOff = false;
  QMarginsF padding;
  QSizeF tapTarget;
  BoxConstraints constraints;
  std::optional<double> iconSize;
  std::optional<TextStyle> textStyle;
  bool stylesOwnHover = false;
  ButtonBackgroundBuilder backgroundBuilder;
};
ResolvedButton resolveButton(const ButtonStyle* style, const ButtonStyle* themeStyle, const ButtonStyle& defaults,
                             const ControlStates& states, Qt::LayoutDirection direction);

class StyledButton : public PressSurface {
 public:
  ~StyledButton() override;

  void setStyle(ButtonStylePtr style);
  // Absent: disabled.
  void setOnPressed(std::function<void()> onPressed);
  void setTooltip(std::optional<QString> tooltip);

  const ControlStates& states() const { return controller_.value(); }
  ControlStatesController& statesController() { return controller_; }
  const ButtonStylePtr& style() const { return style_; }
  const ButtonStylePtr& themeStyle() const { return themeStyle_; }
  const ButtonStyle& defaultStyle() const { return defaults_; }
  const ResolvedButton& resolved() const { return resolved_; }
  Tooltip* tooltip() const { return tooltip_; }
  QWidget* content() const;

 protected:
  StyledButton(QWidget* parent, QWidget* child);
  // Recomputes the theme style and the defaults from the context.
  virtual void computeStyles() = 0;
  void setThemeStyle(ButtonStylePtr style) { themeStyle_ = std::move(style); }
  void setDefaultStyle(ButtonStyle style) { defaults_ = std::move(style); }
  void setSelectedState(bool selected);
  // Re-reads the context and restyles.
  void refresh();
  void dependenciesChanged() override;

 private:
  void syncStates();
  void restyle();

  ButtonStylePtr style_;
  ButtonStylePtr themeStyle_;
  ButtonStyle defaults_;
  std::function<void()> onPressed_;
  bool selected_ = false;
  std::optional<QString> tooltipText_;
  Tooltip* tooltip_ = nullptr;
  InteractionStatesController surfaceStates_;
  ControlStatesController controller_;
  ButtonContent* content_ = nullptr;
  QWidget* background_ = nullptr;
  ResolvedButton resolved_;
  bool styling_ = false;
  bool ready_ = false;
};

// The gap between a label button's icon and label: 8 at factor 1 down to
// 4 at factor 2 (the factor clamped into 1..2).
double labelIconGap(double factor);

class LabelButton : public StyledButton {
 public:
  LabelButton(LabelButtonKind kind, QWidget* label, QWidget* icon = nullptr, std::function<void()> onPressed = nullptr,
              ButtonStylePtr style = nullptr, QWidget* parent = nullptr);
  LabelButtonKind kind() const { return kind_; }
  double iconGap() const;

 protected:
  void computeStyles() override;

 private:
  static QWidget* rowOf(QWidget* label, QWidget* icon);
  LabelButtonKind kind_;
  bool hasIcon_;
  QWidget* row_ = nullptr;
};

class TextButton : public LabelButton {
 public:
  TextButton(QWidget* label, QWidget* icon = nullptr, std::function<void()> onPressed = nullptr,
             ButtonStylePtr style = nullptr, QWidget* parent = nullptr)
      : LabelButton(LabelButtonKind::text, label, icon, std::move(onPressed), std::move(style), parent) {}
};
class FilledButton : public LabelButton {
 public:
  FilledButton(QWidget* label, QWidget* icon = nullptr, std::function<void()> onPressed = nullptr,
               ButtonStylePtr style = nullptr, QWidget* parent = nullptr)
      : LabelButton(LabelButtonKind::filled, label, icon, std::move(onPressed), std::move(style), parent) {}
};
class OutlinedButton : public LabelButton {
 public:
  OutlinedButton(QWidget* label, QWidget* icon = nullptr, std::function<void()> onPressed = nullptr,
                 ButtonStylePtr style = nullptr, QWidget* parent = nullptr)
      : LabelButton(LabelButtonKind::outlined, label, icon, std::move(onPressed), std::move(style), parent) {}
};

// The icon button's theme style from the ambient icon style: its colour
// counts only when it differs from the brightness default (black at alpha
// 221 in light, white in dark), its size only when it is not 24; the button
// theme's icon style is merged over that.
ButtonStylePtr iconButtonThemeStyle(const IconStyle& ambient, Brightness brightness, const ButtonStylePtr& themeIcon);
ButtonStyle iconButtonDefaults(const ThemeData& theme, bool filled);

struct IconButtonArgs {
  std::function<void()> onPressed = nullptr;
  QWidget* selectedIcon = nullptr;
  std::optional<bool> isSelected = std::nullopt;
  std::optional<QString> tooltip = std::nullopt;
  std::optional<double> iconSize = std::nullopt;
  std::optional<ButtonPadding> padding = std::nullopt;
  ButtonStylePtr style = nullptr;
  bool filled = false;
};

class IconButton : public StyledButton {
 public:
  IconButton(QWidget* icon, IconButtonArgs args = {}, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return args_.isSelected.value_or(false); }
  // The own style after the iconSize and padding parameters.
  static ButtonStylePtr ownStyle(const ButtonStylePtr& style, std::optional<double> iconSize,
                                 std::optional<ButtonPadding> padding);

 protected:
  void computeStyles() override;

 private:
  void showIcon();
  IconButtonArgs args_;
  QWidget* icon_;
};

}  // namespace quorvex::ui
