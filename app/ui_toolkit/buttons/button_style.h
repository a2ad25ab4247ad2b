// ButtonStyle: the optional, partly state-dependent settings a button is
// drawn from; ButtonThemeData holds one style per button kind and the
// ButtonTheme scope carries it to the buttons below. A button resolves each
// setting from its own style, then the theme's, then its kind's defaults.
#pragma once

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/control_states.h"
#include "app/ui_toolkit/card_surface.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/theme_data.h"

#include <QMarginsF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quorvex::ui {

// Edge insets that may be given by side (left/right) or by reading
// direction (start/end); both kinds add up when resolved.
struct ButtonPadding {
  double left = 0, top = 0, right = 0, bottom = 0, start = 0, end = 0;

  static ButtonPadding symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical, 0, 0};
  }
  static ButtonPadding all(double v) { return {v, v, v, v, 0, 0}; }
  static ButtonPadding directional(double start, double top, double end, double bottom) {
    return {0, top, 0, bottom, start, end};
  }
  QMarginsF resolve(Qt::LayoutDirection direction) const;
  // Every component interpolated on its own.
  static ButtonPadding lerp(const ButtonPadding& a, const ButtonPadding& b, double t);
  bool operator==(const ButtonPadding&) const = default;
};

// Wraps the padded content of a button (glass or goo panes, hover
// feedback); given the button, its states and the content, it returns the
// widget that takes the content's place.
using ButtonBackgroundBuilder = std::function<QWidget*(QWidget* context, const ControlStates& states, QWidget* content)>;

// The optional arguments of ButtonStyle::from.
struct ButtonStyleFromArgs {
  std::optional<Color> backgroundColor = std::nullopt;
  std::optional<Color> disabledForegroundColor = std::nullopt;
  std::optional<Color> disabledBackgroundColor = std::nullopt;
  std::optional<TextStyle> textStyle = std::nullopt;
  std::optional<ButtonPadding> padding = std::nullopt;
  std::optional<QSizeF> minimumSize = std::nullopt;
  std::optional<QSizeF> fixedSize = std::nullopt;
  std::optional<double> iconSize = std::nullopt;
  std::optional<VisualDensity> visualDensity = std::nullopt;
  std::optional<TapTargetSize> tapTargetSize = std::nullopt;
  ButtonBackgroundBuilder backgroundBuilder = nullptr;
  std::optional<PressLook> pressLook = std::nullopt;
  std::optional<bool> ringStandsOff = std::nullopt;
};

struct ButtonStyle {
  StateValue<Color> foregroundColor;
  StateValue<Color> backgroundColor;
  StateValue<Color> overlayColor;
  std::optional<TextStyle> textStyle;
  StateValue<BorderSide> side;
  std::optional<RoundedSuperellipseBorder> shape;
  std::optional<ButtonPadding> padding;
  std::optional<QSizeF> minimumSize;
  std::optional<QSizeF> fixedSize;
  std::optional<QSizeF> maximumSize;
  std::optional<double> iconSize;
  std::optional<VisualDensity> visualDensity;
  std::optional<TapTargetSize> tapTargetSize;
  ButtonBackgroundBuilder backgroundBuilder;
  std::optional<PressLook> pressLook;
  std::optional<bool> ringStandsOff;

  using FromArgs = ButtonStyleFromArgs;
  static ButtonStyle from(std::optional<Color> foregroundColor, const FromArgs& args = {});
  // Disabled states yield `disabled` (unset when none), the others `enabled`;
  // null when both are none.
  static StateValue<Color> byEnabled(std::optional<Color> enabled, std::optional<Color> disabled);

  // Every field this style sets, else `other`'s; a set state-dependent
  // field wins whole.
  ButtonStyle merge(const ButtonStyle& other) const;
};
using ButtonStylePtr = std::shared_ptr<const ButtonStyle>;

// `style` merged over `other`; null `other` gives `style` itself (the same
// object), null `style` gives `other`.
ButtonStylePtr mergeStyles(const ButtonStylePtr& style, const ButtonStylePtr& other);

struct ButtonThemeData {
  ButtonStylePtr icon = nullptr;
  ButtonStylePtr text = nullptr;
  ButtonStylePtr filled = nullptr;
  ButtonStylePtr outlined = nullptr;

  struct CopyArgs {
    ButtonStylePtr icon = nullptr;
    ButtonStylePtr text = nullptr;
    ButtonStylePtr filled = nullptr;
  };
  // `outlined` is always carried over.
  ButtonThemeData copyWith(const CopyArgs& args) const;
  // For each kind: this data's style merged over `other`'s, else `other`'s.
  ButtonThemeData merge(const ButtonThemeData& other) const;
};
using ButtonThemeDataPtr = std::shared_ptr<const ButtonThemeData>;

// The inherited button theme; dependants are told when the data is another
// object.
class ButtonTheme : public Scope<ButtonThemeData> {
 public:
  ButtonTheme(QWidget* host, ButtonThemeDataPtr data);
  void setData(ButtonThemeDataPtr data) { setValue(std::move(data)); }

  // The nearest data (a dependency), or the all-unset data when none.
  static ButtonThemeDataPtr of(QWidget* context);
  static const ButtonThemeDataPtr& empty();
};

// A button theme on `host` whose data is `data` merged over the theme that
// encloses the host; it is merged anew (a new object) whenever the
// enclosing theme changes.
class MergedButtonTheme : public ButtonTheme {
 public:
  MergedButtonTheme(QWidget* host, ButtonThemeData data);
  const ButtonThemeData& given() const { return given_; }

 protected:
  void remerge();
  void setGiven(ButtonThemeData data);

 private:
  ButtonThemeData given_;
};

// Compact icon buttons below `host`: padding 4 / 0, icons 20 × the adaptive
// scale, density −2, no tap-target padding.
class MinIconButtonTheme : public MergedButtonTheme {
 public:
  explicit MinIconButtonTheme(QWidget* host);
  static ButtonThemeData dataFor(double adaptiveScale);
};

// Compact filled buttons below `host`: padding 8 / 0, density −2, no
// tap-target padding.
class MinFilledButtonTheme : public MergedButtonTheme {
 public:
  explicit MinFilledButtonTheme(QWidget* host);
  static const ButtonThemeData& data();
};

// The padding for a text scale factor: `small` up to 1, toward `medium` up
// to 2, toward `large` up to 3; from 3 on (or not a number) `large`.
ButtonPadding scaledPadding(const ButtonPadding& small, const ButtonPadding& medium, const ButtonPadding& large,
                            double scale);
ButtonPadding filledPaddingOf(bool hasIcon, double scale);
ButtonPadding textPaddingOf(bool hasIcon, double scale);
// `onSurface` at 38 % when disabled, else `color`.
StateValue<Color> disabledOr(const ColorScheme& scheme, Color color);

enum class LabelButtonKind { text, filled, outlined };

// The default style of a label button of `kind` (theme, its scheme and the
// emphasized subheadline style scaled by `textScale`).
ButtonStyle labelButtonDefaults(const ThemeData& theme, LabelButtonKind kind, bool hasIcon, double textScale);

}  // namespace quorvex::ui
