// What a text field shows around its editable text: the InputDecoration,
// the defaults an InputDecorationTheme scope supplies for what a
// decoration leaves unset, and FilledInputTheme, the ready-made theme of
// filled fields in dialogs and small inline editors. Values only; the
// input decorator draws them.
#pragma once

#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text_input/input_border.h"
#include "app/ui_toolkit/text_style.h"

#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quorvex::ui {

struct InputDecorationThemeData;

// Padding that is either absolute (left, right) or follows the text
// direction (start, end).
struct InputPadding {
  qreal start = 0;
  qreal top = 0;
  qreal end = 0;
  qreal bottom = 0;
  bool directional = true;

  static InputPadding absolute(const QMarginsF& m) { return {m.left(), m.top(), m.right(), m.bottom(), false}; }
  static InputPadding fromStart(qreal start, qreal top, qreal end, qreal bottom) {
    return {start, top, end, bottom, true};
  }
  // Left, top, right, bottom for `direction`.
  QMarginsF resolve(Qt::LayoutDirection direction) const;
  bool operator==(const InputPadding&) const = default;
};

// Every field is optional (unset) but `enabled`. The view fields point at
// widgets the decorator takes in as children; a decoration does not own them.
struct InputDecoration {
  QPointer<QWidget> hint;
  std::optional<QString> hintText;
  std::optional<int> hintMaxLines;
  // Its presence, even empty, switches the field to the error look.
  std::optional<QString> errorText;
  std::optional<int> errorMaxLines;
  // Shown instead of counterText; a widget of no size hides the counter.
  QPointer<QWidget> counter;
  std::optional<QString> counterText;
  std::optional<TextStyle> counterStyle;
  std::optional<QString> prefixText;
  std::optional<QString> suffixText;
  QPointer<QWidget> prefixIcon;
  QPointer<QWidget> suffixIcon;
  std::optional<BoxConstraints> prefixIconConstraints;
  std::optional<BoxConstraints> suffixIconConstraints;
  std::optional<BoxConstraints> constraints;
  std::optional<InputPadding> contentPadding;
  std::optional<bool> isDense;
  std::optional<bool> isCollapsed;
  std::optional<bool> filled;
  std::optional<Color> fillColor;
  std::optional<Color> hoverColor;
  InputBorderPtr border;
  AppInputBorderPtr enabledBorder;
  AppInputBorderPtr disabledBorder;
  AppInputBorderPtr focusedBorder;
  AppInputBorderPtr errorBorder;
  AppInputBorderPtr focusedErrorBorder;
  bool enabled = true;

  // The fields copyWith may replace; an unset argument keeps the old value,
  // so copyWith cannot clear a field.
  struct Changes {
    InputBorderPtr border = nullptr;
    std::optional<InputPadding> contentPadding = std::nullopt;
    std::optional<TextStyle> counterStyle = std::nullopt;
    std::optional<QString> counterText = std::nullopt;
    AppInputBorderPtr disabledBorder = nullptr;
    std::optional<bool> enabled = std::nullopt;
    AppInputBorderPtr enabledBorder = nullptr;
    AppInputBorderPtr errorBorder = nullptr;
    std::optional<QString> errorText = std::nullopt;
    std::optional<Color> fillColor = std::nullopt;
    std::optional<bool> filled = std::nullopt;
    AppInputBorderPtr focusedBorder = nullptr;
    AppInputBorderPtr focusedErrorBorder = nullptr;
    std::optional<int> hintMaxLines = std::nullopt;
    std::optional<Color> hoverColor = std::nullopt;
    std::optional<bool> isCollapsed = std::nullopt;
    std::optional<bool> isDense = std::nullopt;
    QPointer<QWidget> suffixIcon = nullptr;
  };
  InputDecoration copyWith(const Changes& changes) const;

  // The decoration's own values win; unset ones come from `theme`.
  InputDecoration applyDefaults(const InputDecorationThemeData& theme) const;

  bool hasError() const { return errorText.has_value(); }
};

// Defaults for unset decoration properties.
struct InputDecorationThemeData {
  std::optional<QMarginsF> contentPadding = std::nullopt;
  bool filled = false;
  std::optional<Color> fillColor = std::nullopt;
  std::optional<Color> hoverColor = std::nullopt;
  InputBorderPtr border = nullptr;
  AppInputBorderPtr enabledBorder = nullptr;
  AppInputBorderPtr disabledBorder = nullptr;
  AppInputBorderPtr focusedBorder = nullptr;
  AppInputBorderPtr errorBorder = nullptr;
  AppInputBorderPtr focusedErrorBorder = nullptr;

  // Where no theme is in force: not filled, the default AppInputBorder.
  static const std::shared_ptr<const InputDecorationThemeData>& defaults();
};
using InputDecorationThemeDataPtr = std::shared_ptr<const InputDecorationThemeData>;

// The scope of input defaults; dependants hear of a new data object
// (identity, not field equality).
class InputDecorationTheme : public Scope<InputDecorationThemeData> {
 public:
  // Owned by `host`.
  InputDecorationTheme(QWidget* host, InputDecorationThemeDataPtr data)
      : Scope<InputDecorationThemeData>(host, std::move(data)) {}
  // The nearest data (a dependency); the defaults when none is above.
  static InputDecorationThemeDataPtr of(QWidget* context);
  // As `of`, calling `onChange` instead of the view's dependenciesChanged.
  static InputDecorationThemeDataPtr watch(QWidget* context, const void* tag, std::function<void()> onChange);
};

struct FilledInputThemeArgs {
  CornerRadii borderRadius = {};
  std::optional<QMarginsF> contentPadding = std::nullopt;
  // Unset: the colour of the raised surface level around the theme.
  std::optional<Color> fillColor = std::nullopt;
};

// The data FilledInputTheme places: filled with `fillColor` (else the
// colour of `raisedLevel`), no hover tint, no line but a 2-px primary one
// while focused and a 2-px error one while focused with an error. The
// enclosing theme's data is not carried over.
InputDecorationThemeData filledInputThemeData(const FilledInputThemeArgs& args, const ColorScheme& scheme,
                                              SurfaceLevel raisedLevel);

// Puts filledInputThemeData on `host`, following the theme and the
// surface level there (and a new parent).
class FilledInputTheme : public InputDecorationTheme {
 public:
  // Owned by `host`.
  FilledInputTheme(QWidget* host, FilledInputThemeArgs args);
  const FilledInputThemeArgs& args() const { return args_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  FilledInputThemeArgs args_;
};

}  // namespace quorvex::ui
