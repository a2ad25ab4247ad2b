/*
 * Builds button styles, layers them and hands the result down the widget tree. Styles merge field
 * by field with the nearer one winning; an empty function, optional or style pointer means unset
 * and lets the next layer show through. A merging theme scope lays its own data over what encloses
 * its host and does so again when that changes, so updates travel from outer scopes inward. The
 * last functions derive a label button's fallback style from the theme, with padding that shrinks
 * as the text grows.
 */
#include "app/ui_toolkit/buttons/button_style.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/typography.h"

#include <QPointer>
#include <QWidget>

#include <cmath>

namespace quorvex::ui {

QMarginsF ButtonPadding::resolve(Qt::LayoutDirection direction) const {
  // Start and end swap sides in right-to-left layouts while left and right stay put: start 16 and
  // end 24 give left 24 and right 16 there.
  const bool rtl = direction == Qt::RightToLeft;
  return QMarginsF(left + (rtl ? end : start), top, right + (rtl ? start : end), bottom);
}

ButtonPadding ButtonPadding::lerp(const ButtonPadding& a, const ButtonPadding& b, double t) {
  // `t` is not clamped, so values outside 0..1 extrapolate; `scaledPadding` keeps it in range.
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  return {mix(a.left, b.left),   mix(a.top, b.top),     mix(a.right, b.right),
          mix(a.bottom, b.bottom), mix(a.start, b.start), mix(a.end, b.end)};
}

StateValue<Color> ButtonStyle::byEnabled(std::optional<Color> enabled, std::optional<Color> disabled) {
  // Null, not a function that yields nothing: `merge` only tests whether a function is there, so a
  // function without a colour for some state would still hide the other style's.
  if (!enabled && !disabled) return nullptr;
  return [enabled, disabled](const ControlStates& states) -> std::optional<Color> {
    if (states.has(ControlState::disabled)) return disabled;
    return enabled;
  };
}

// `overlayColor`, `side`, `shape` and `maximumSize` have no argument here and stay unset, so a
// merge can fill them from another style.
ButtonStyle ButtonStyle::from(std::optional<Color> foregroundColor, const FromArgs& a) {
  ButtonStyle s;
  s.foregroundColor = byEnabled(foregroundColor, a.disabledForegroundColor);
  s.backgroundColor = byEnabled(a.backgroundColor, a.disabledBackgroundColor);
  s.textStyle = a.textStyle;
  s.padding = a.padding;
  s.minimumSize = a.minimumSize;
  s.fixedSize = a.fixedSize;
  s.iconSize = a.iconSize;
  s.visualDensity = a.visualDensity;
  s.tapTargetSize = a.tapTargetSize;
  s.backgroundBuilder = a.backgroundBuilder;
  s.pressLook = a.pressLook;
  s.ringStandsOff = a.ringStandsOff;
  return s;
}

ButtonStyle ButtonStyle::merge(const ButtonStyle& o) const {
  // Tests presence, not value: a `ringStandsOff` set to false still beats the other style's true.
  // A new field of the struct needs its own line below, or merging drops it.
  auto pick = [](const auto& mine, const auto& theirs) { return mine ? mine : theirs; };
  ButtonStyle s;
  s.foregroundColor = pick(foregroundColor, o.foregroundColor);
  s.backgroundColor = pick(backgroundColor, o.backgroundColor);
  s.overlayColor = pick(overlayColor, o.overlayColor);
  s.textStyle = pick(textStyle, o.textStyle);
  s.side = pick(side, o.side);
  s.shape = pick(shape, o.shape);
  s.padding = pick(padding, o.padding);
  s.minimumSize = pick(minimumSize, o.minimumSize);
  s.fixedSize = pick(fixedSize, o.fixedSize);
  s.maximumSize = pick(maximumSize, o.maximumSize);
  s.iconSize = pick(iconSize, o.iconSize);
  s.visualDensity = pick(visualDensity, o.visualDensity);
  s.tapTargetSize = pick(tapTargetSize, o.tapTargetSize);
  s.backgroundBuilder = pick(backgroundBuilder, o.backgroundBuilder);
  s.pressLook = pick(pressLook, o.pressLook);
  s.ringStandsOff = pick(ringStandsOff, o.ringStandsOff);
  return s;
}

ButtonStylePtr mergeStyles(const ButtonStylePtr& style, const ButtonStylePtr& other) {
  if (!other) return style;
  if (!style) return other;
  // Only two present styles cost a new object; otherwise the caller's pointer comes back and its
  // identity is kept.
  return std::make_shared<const ButtonStyle>(style->merge(*other));
}

ButtonThemeData ButtonThemeData::copyWith(const CopyArgs& a) const {
  // A null argument means keep, so a style can be replaced here but not cleared.
  return ButtonThemeData{a.icon ? a.icon : icon, a.text ? a.text : text, a.filled ? a.filled : filled, outlined};
}

ButtonThemeData ButtonThemeData::merge(const ButtonThemeData& o) const {
  auto one = [](const ButtonStylePtr& mine, const ButtonStylePtr& theirs) {
    return mine ? mergeStyles(mine, theirs) : theirs;
  };
  return ButtonThemeData{one(icon, o.icon), one(text, o.text), one(filled, o.filled), one(outlined, o.outlined)};
}

ButtonTheme::ButtonTheme(QWidget* host, ButtonThemeDataPtr data)
    : Scope<ButtonThemeData>(host, data ? std::move(data) : empty()) {}

// One shared object for all callers, so falling back to it repeatedly does not look like a change
// to code that compares pointers.
const ButtonThemeDataPtr& ButtonTheme::empty() {
  static const ButtonThemeDataPtr none = std::make_shared<const ButtonThemeData>();
  return none;
}

ButtonThemeDataPtr ButtonTheme::of(QWidget* context) {
  ButtonThemeDataPtr d = Scope<ButtonThemeData>::of(context);
  return d ? d : empty();
}

namespace {

ButtonThemeDataPtr enclosingButtonTheme(QWidget* host, MergedButtonTheme* self, std::function<void()> onChange) {
  // The search starts at the parent because the scope being built sits on `host` itself and would
  // otherwise find its own data. A host without a parent gets the empty theme and no watch.
  QWidget* above = host ? host->parentWidget() : nullptr;
  if (!above) return ButtonTheme::empty();
  ButtonThemeDataPtr d = Scope<ButtonThemeData>::watch(above, self, std::move(onChange));
  return d ? d : ButtonTheme::empty();
}

}  // namespace

// The base starts with the empty theme; `remerge` replaces it once `given_` is filled, which it
// reads.
MergedButtonTheme::MergedButtonTheme(QWidget* host, ButtonThemeData data)
    : ButtonTheme(host, nullptr), given_(std::move(data)) {
  remerge();
}

void MergedButtonTheme::setGiven(ButtonThemeData data) {
  given_ = std::move(data);
  remerge();
}

void MergedButtonTheme::remerge() {
  // The host may go before the widget the enclosing theme watches.
  QPointer<MergedButtonTheme> self(this);
  const ButtonThemeDataPtr outer = enclosingButtonTheme(host(), this, [self] {
    if (self) self->remerge();
  });
  // `given_` stays apart from the merged data, so each run starts from the original settings and
  // nothing of an earlier enclosing theme lingers.
  setData(std::make_shared<const ButtonThemeData>(given_.merge(*outer)));
}

ButtonThemeData MinIconButtonTheme::dataFor(double adaptiveScale) {
  ButtonStyle s;
  s.padding = ButtonPadding::symmetric(4, 0);
  s.iconSize = 20 * adaptiveScale;
  s.visualDensity = VisualDensity{-2, -2};
  s.tapTargetSize = TapTargetSize::shrinkWrap;
  // Only the icon style is set; the other kinds stay null and pass through from the enclosing
  // theme.
  return ButtonThemeData{.icon = std::make_shared<const ButtonStyle>(std::move(s))};
}

MinIconButtonTheme::MinIconButtonTheme(QWidget* host) : MergedButtonTheme(host, dataFor(adaptiveScaleOf(host))) {
  // The icon size follows the text scale of the place.
  QPointer<MinIconButtonTheme> self(this);
  // This watch renews the given data, while the base's own watch renews the enclosing theme; both
  // end in `remerge`.
  Scope<MediaSettings>::watch(host, this, [self] {
    if (self) self->setGiven(dataFor(adaptiveScaleOf(self->host())));
  });
}

const ButtonThemeData& MinFilledButtonTheme::data() {
  // Nothing here depends on the host, so one instance is built on first use and its style object
  // is shared by all these themes.
  static const ButtonThemeData d = [] {
    ButtonStyle s;
    s.padding = ButtonPadding::symmetric(8, 0);
    s.visualDensity = VisualDensity{-2, -2};
    s.tapTargetSize = TapTargetSize::shrinkWrap;
    return ButtonThemeData{.filled = std::make_shared<const ButtonStyle>(std::move(s))};
  }();
  return d;
}

MinFilledButtonTheme::MinFilledButtonTheme(QWidget* host) : MergedButtonTheme(host, data()) {}

ButtonPadding scaledPadding(const ButtonPadding& small, const ButtonPadding& medium, const ButtonPadding& large,
                            double scale) {
  // NaN must be caught first: it fails every comparison and would otherwise reach the last `lerp`
  // and spoil all components.
  if (std::isnan(scale) || scale >= 3) return large;
  if (scale <= 1) return small;
  // With 24, 12 and 6, a scale of 1.5 gives 18 and 2.5 gives 9; exactly 2 falls to the next line
  // with `t` 0 and gives `medium`.
  if (scale < 2) return ButtonPadding::lerp(small, medium, scale - 1);
  return ButtonPadding::lerp(medium, large, scale - 2);
}

ButtonPadding filledPaddingOf(bool hasIcon, double scale) {
  if (hasIcon) {
    return scaledPadding(ButtonPadding::directional(16, 0, 24, 0), ButtonPadding::directional(8, 0, 12, 0),
                         ButtonPadding::directional(4, 0, 6, 0), scale);
  }
  return scaledPadding(ButtonPadding::symmetric(24, 0), ButtonPadding::symmetric(12, 0),
                       ButtonPadding::symmetric(6, 0), scale);
}

ButtonPadding textPaddingOf(bool hasIcon, double scale) {
  if (hasIcon) {
    // Mixing directional with symmetric padding works because `resolve` adds them: at scale 1.5,
    // start 6 plus left 2 gives 8, halfway from 12 to 4. From 2 on the padding stays at 4.
    return scaledPadding(ButtonPadding::directional(12, 8, 16, 8), ButtonPadding::symmetric(4, 0),
                         ButtonPadding::symmetric(4, 0), scale);
  }
  return scaledPadding(ButtonPadding::symmetric(12, 8), ButtonPadding::symmetric(8, 0),
                       ButtonPadding::symmetric(4, 0), scale);
}

StateValue<Color> disabledOr(const ColorScheme& scheme, Color color) {
  const Color disabled = scheme.onSurface.withAlpha(0.38);
  // Both colours are captured by value, so the function does not depend on the scheme's lifetime,
  // nor does it follow later changes to it.
  return [disabled, color](const ControlStates& states) -> std::optional<Color> {
    return states.has(ControlState::disabled) ? disabled : color;
  };
}

ButtonStyle labelButtonDefaults(const ThemeData& theme, LabelButtonKind kind, bool hasIcon, double textScale) {
  const ColorScheme& cs = *theme.colorScheme();
  const TextStyle text = textStyleOf(theme, AppTextStyle::subheadline, true);
  const double size = text.fontSize.value_or(14);
  // A zero, negative or non-finite text scale counts as 1. The font size weighs in relative to 14:
  // size 21 at text scale 1 gives 1.5. The result only drives the padding; the text style and
  // sizes below are not multiplied by it.
  const double scale = (std::isfinite(textScale) && textScale > 0 ? textScale : 1.0) * size / 14;

  ButtonStyle s;
  s.textStyle = text;
  s.shape = AppShape::all(1000);
  s.minimumSize = QSizeF(64, 40);
  s.maximumSize = QSizeF(BoxConstraints::kInfinity, BoxConstraints::kInfinity);
  s.iconSize = 18;
  s.visualDensity = theme.visualDensity();
  s.tapTargetSize = theme.tapTargetSize();
  s.pressLook = PressLook::tint;
  const StateValue<Color> clear = constantStateValue(kTransparent);
  switch (kind) {
    case LabelButtonKind::text:
      s.foregroundColor = disabledOr(cs, cs.primary);
      s.backgroundColor = clear;
      s.ringStandsOff = false;
      s.padding = textPaddingOf(hasIcon, scale);
      break;
    case LabelButtonKind::filled: {
      s.foregroundColor = disabledOr(cs, cs.onPrimary);
      const Color fill = cs.primary, off = cs.onSurface.withAlpha(0.12);
      // Copies of the colours are captured, since the style may outlive this call and its `cs`
      // reference.
      s.backgroundColor = [fill, off](const ControlStates& st) -> std::optional<Color> {
        return st.has(ControlState::disabled) ? off : fill;
      };
      s.ringStandsOff = true;
      s.padding = filledPaddingOf(hasIcon, scale);
      break;
    }
    case LabelButtonKind::outlined: {
      s.foregroundColor = disabledOr(cs, cs.primary);
      s.backgroundColor = clear;
      // The two sides differ only in colour, so disabling the button leaves its outline's geometry
      // alone. The other kinds leave `side` unset.
      const BorderSide on{cs.outline, 1, BorderStyle::solid, -1};
      const BorderSide off{cs.onSurface.withAlpha(0.12), 1, BorderStyle::solid, -1};
      s.side = [on, off](const ControlStates& st) -> std::optional<BorderSide> {
        return st.has(ControlState::disabled) ? off : on;
      };
      s.ringStandsOff = false;
      s.padding = filledPaddingOf(hasIcon, scale);
      break;
    }
  }
  return s;
}

}  // namespace quorvex::ui
