/*
 * Closes the gaps in a partly filled InputDecoration and supplies the theme data that closes them.
 * The data comes from the nearest InputDecorationTheme scope, or from one shared default object
 * when the lookup finds none. FilledInputTheme is such a scope with computed data: refresh() reads
 * the colour scheme and surface level around its host, builds new data and publishes it with
 * setValue, and it runs again when either source or the host's parent changes. Decorations are
 * changed by copying, so the source of a copy stays as it was.
 */
#include "app/ui_toolkit/text_input/input_decoration.h"

#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"

#include <QEvent>

namespace quorvex::ui {

// Start 12 and end 4 give left 4 and right 12 in a right-to-left field. Absolute padding already
// holds left and right, so it is not swapped.
QMarginsF InputPadding::resolve(Qt::LayoutDirection direction) const {
  if (!directional || direction == Qt::LeftToRight) return {start, top, end, bottom};
  return {end, top, start, bottom};
}

InputDecoration InputDecoration::copyWith(const Changes& c) const {
  InputDecoration d = *this;
  if (c.border) d.border = c.border;
  if (c.contentPadding) d.contentPadding = c.contentPadding;
  if (c.counterStyle) d.counterStyle = c.counterStyle;
  if (c.counterText) d.counterText = c.counterText;
  if (c.disabledBorder) d.disabledBorder = c.disabledBorder;
  if (c.enabled) d.enabled = *c.enabled;
  if (c.enabledBorder) d.enabledBorder = c.enabledBorder;
  if (c.errorBorder) d.errorBorder = c.errorBorder;
  if (c.errorText) d.errorText = c.errorText;
  if (c.fillColor) d.fillColor = c.fillColor;
  if (c.filled) d.filled = c.filled;
  if (c.focusedBorder) d.focusedBorder = c.focusedBorder;
  if (c.focusedErrorBorder) d.focusedErrorBorder = c.focusedErrorBorder;
  if (c.hintMaxLines) d.hintMaxLines = c.hintMaxLines;
  if (c.hoverColor) d.hoverColor = c.hoverColor;
  if (c.isCollapsed) d.isCollapsed = c.isCollapsed;
  if (c.isDense) d.isDense = c.isDense;
  if (c.suffixIcon) d.suffixIcon = c.suffixIcon;
  return d;
}

// Afterwards `filled`, `isDense` and `isCollapsed` hold a value. Padding, colours and borders can
// still be unset when the theme has none, so a caller needs its own fallback for those.
InputDecoration InputDecoration::applyDefaults(const InputDecorationThemeData& theme) const {
  InputDecoration d = *this;
  // The theme's margins are left and right, so they are wrapped as absolute and do not mirror in a
  // right-to-left field.
  if (!d.contentPadding && theme.contentPadding) d.contentPadding = InputPadding::absolute(*theme.contentPadding);
  if (!d.filled) d.filled = theme.filled;
  if (!d.fillColor) d.fillColor = theme.fillColor;
  if (!d.hoverColor) d.hoverColor = theme.hoverColor;
  if (!d.border) d.border = theme.border;
  if (!d.enabledBorder) d.enabledBorder = theme.enabledBorder;
  if (!d.disabledBorder) d.disabledBorder = theme.disabledBorder;
  if (!d.focusedBorder) d.focusedBorder = theme.focusedBorder;
  if (!d.errorBorder) d.errorBorder = theme.errorBorder;
  if (!d.focusedErrorBorder) d.focusedErrorBorder = theme.focusedErrorBorder;
  if (!d.isDense) d.isDense = false;
  if (!d.isCollapsed) d.isCollapsed = false;
  return d;
}

const InputDecorationThemeDataPtr& InputDecorationThemeData::defaults() {
  static const InputDecorationThemeDataPtr data = [] {
    InputDecorationThemeData d;
    d.border = AppInputBorder::make();
    return std::make_shared<const InputDecorationThemeData>(std::move(d));
  }();
  return data;
}

InputDecorationThemeDataPtr InputDecorationTheme::of(QWidget* context) {
  InputDecorationThemeDataPtr data = Scope<InputDecorationThemeData>::of(context);
  return data ? data : InputDecorationThemeData::defaults();
}

InputDecorationThemeDataPtr InputDecorationTheme::watch(QWidget* context, const void* tag,
                                                       std::function<void()> onChange) {
  InputDecorationThemeDataPtr data = Scope<InputDecorationThemeData>::watch(context, tag, std::move(onChange));
  return data ? data : InputDecorationThemeData::defaults();
}

InputDecorationThemeData filledInputThemeData(const FilledInputThemeArgs& args, const ColorScheme& scheme,
                                              SurfaceLevel raisedLevel) {
  const AppInputBorderPtr base = AppInputBorder::make(AppInputBorder::defaultSide(), args.borderRadius);
  const AppInputBorderPtr plain = base->copyWith(std::nullopt, BorderSide::none());
  InputDecorationThemeData d;
  d.contentPadding = args.contentPadding;
  d.filled = true;
  d.fillColor = args.fillColor.value_or(colorOf(raisedLevel, scheme));
  d.hoverColor = kTransparent;
  d.border = plain;
  d.enabledBorder = plain;
  d.disabledBorder = plain;
  d.errorBorder = plain;
  d.focusedBorder = base->copyWith(std::nullopt, BorderSide{scheme.primary, 2.0, BorderStyle::solid, -1.0});
  d.focusedErrorBorder = base->copyWith(std::nullopt, BorderSide{scheme.error, 2.0, BorderStyle::solid, -1.0});
  return d;
}

// The base starts with null data. refresh() publishes the first real value and reads args_, so it
// runs in the body, after args_ is initialised.
FilledInputTheme::FilledInputTheme(QWidget* host, FilledInputThemeArgs args)
    : InputDecorationTheme(host, nullptr), args_(std::move(args)) {
  host->installEventFilter(this);
  refresh();
}

bool FilledInputTheme::eventFilter(QObject* watched, QEvent* event) {
  // A new parent can sit under another theme or surface level, so both are looked up again.
  if (watched == host() && event->type() == QEvent::ParentChange) refresh();
  return false;
}

void FilledInputTheme::refresh() {
  QWidget* h = host();
  const ThemePtr theme = Theme::watch(h, this, [this] { refresh(); });
  const ColorScheme& scheme = *(theme ? theme : Theme::fallback())->colorScheme();
  const auto level = Scope<SurfaceLevel>::watch(h, this, [this] { refresh(); });
  const SurfaceLevel raisedLevel = raised(level ? *level : SurfaceLevel::page);
  // Each run publishes a new object, so dependants are told even when the fields come out equal.
  setValue(std::make_shared<const InputDecorationThemeData>(filledInputThemeData(args_, scheme, raisedLevel)));
}

}  // namespace quorvex::ui
