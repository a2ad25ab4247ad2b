/*
 * Resolves a decoration, the theme and the field's state into a look, lays it out and paints it
 * around the editable child. State setters and theme or direction changes lead to rebuild(), which
 * recomputes look_, starts the transitions and takes in the decoration's widgets. geometryFor()
 * measures the contents and hands the sizes to layoutInputDecorator(); measuring, child placement
 * and painting share it, so they agree at a given width. Four animation controllers drive the
 * outline, hint, affix texts and error line, and painting reads their current values. Geometry
 * depends on look_, so rebuild() must run before it is asked for.
 */
#include "app/ui_toolkit/text_input/input_decorator.h"

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

// Qt mirrors a plain AlignLeft or AlignRight in right-to-left layouts. AlignAbsolute stops that,
// so left and right stay physical while start and end follow the direction.
Qt::Alignment toQtAlignment(InputTextAlign align) {
  switch (align) {
    case InputTextAlign::start: return Qt::AlignLeading;
    case InputTextAlign::end: return Qt::AlignTrailing;
    case InputTextAlign::left: return Qt::AlignLeft | Qt::AlignAbsolute;
    case InputTextAlign::right: return Qt::AlignRight | Qt::AlignAbsolute;
    case InputTextAlign::center: return Qt::AlignHCenter;
  }
  return Qt::AlignLeading;
}

// Left edge of a line inside its box. A 60-wide line in a 100-wide box has 40 free: centre gives
// 20, start gives 0, or 40 right to left. A line wider than the box gets 0 and so overflows to the
// right.
double alignedOffset(InputTextAlign align, double boxWidth, double lineWidth, Qt::LayoutDirection direction) {
  const double free = std::max(0.0, boxWidth - lineWidth);
  const bool rtl = direction == Qt::RightToLeft;
  switch (align) {
    case InputTextAlign::start: return rtl ? free : 0;
    case InputTextAlign::end: return rtl ? 0 : free;
    case InputTextAlign::left: return 0;
    case InputTextAlign::right: return free;
    case InputTextAlign::center: return free / 2;
  }
  return 0;
}

// Source-over blending with unpremultiplied channels, hence the division by the resulting alpha.
// Half-opaque over half-opaque gives alpha 0.5 + 0.5 * 0.5 = 0.75, with the foreground weighing
// 0.5 / 0.75, two thirds, of each channel.
Color alphaBlend(const Color& fg, const Color& bg) {
  const double a = fg.alpha;
  if (a <= 0) return bg;
  if (a >= 1) return fg;
  const double outA = a + bg.alpha * (1 - a);
  if (outA <= 0) return kTransparent;
  auto mix = [&](float f, float b) { return static_cast<float>((f * a + b * bg.alpha * (1 - a)) / outA); };
  return Color{static_cast<float>(outA), mix(fg.red, bg.red), mix(fg.green, bg.green), mix(fg.blue, bg.blue)};
}

// The order of the tests is the priority: disabled beats error, error beats focus, focus beats
// hover. Hover darkens an error line only while the field is unfocused.
Color inputSideColor(bool enabled, bool error, bool focused, bool hovered, bool filled, const ColorScheme& s) {
  if (!enabled) return s.onSurface.withAlpha(filled ? 0.38 : 0.12);
  if (error) return hovered && !focused ? s.onErrorContainer : s.error;
  if (focused) return s.primary;
  if (hovered) return s.onSurface;
  return filled ? s.onSurfaceVariant : s.outline;
}

// A border given for the exact state is used untouched, with its own colour and width. Otherwise
// `border` supplies only the corner radii, and the line is derived from the state. A disabled
// field with an error takes errorBorder, not disabledBorder.
InputBorderPtr inputBorderForState(const InputDecoration& d, bool focused, bool hovered, const ColorScheme& scheme) {
  const bool error = d.hasError();
  AppInputBorderPtr explicitBorder;
  if (!d.enabled) {
    explicitBorder = error ? d.errorBorder : d.disabledBorder;
  } else if (focused) {
    explicitBorder = error ? d.focusedErrorBorder : d.focusedBorder;
  } else {
    explicitBorder = error ? d.errorBorder : d.enabledBorder;
  }
  if (explicitBorder) return explicitBorder;
  const InputBorderPtr base = d.border ? d.border : AppInputBorder::make();
  // A base border without a line stays that way: no state line is added on focus or error unless
  // the decoration names a border for that state.
  if (!base->borderSide().paints() && base->borderSide().style == BorderStyle::none) return base;
  const auto* app = dynamic_cast<const AppInputBorder*>(base.get());
  if (!app) return NoInputBorder::instance();
  const Color color = inputSideColor(d.enabled, error, focused, hovered, d.filled.value_or(false), scheme);
  const BorderSide side{color, focused && d.enabled ? 2.0 : 1.0, BorderStyle::solid, -1.0};
  return AppInputBorder::make(side, app->borderRadius());
}

// The first matching case wins, so a field both outlined and filled gets the outlined padding. The
// result is directional and excludes the side inset that resolveInputDecorator adds.
InputPadding defaultInputPadding(bool collapsed, bool outlined, bool dense, bool filled) {
  if (collapsed) return InputPadding::fromStart(0, 0, 0, 0);
  if (outlined) return dense ? InputPadding::fromStart(12, 16, 12, 8) : InputPadding::fromStart(12, 20, 12, 12);
  if (filled) return dense ? InputPadding::fromStart(12, 4, 12, 4) : InputPadding::fromStart(12, 8, 12, 8);
  return dense ? InputPadding::fromStart(0, 4, 0, 4) : InputPadding::fromStart(0, 8, 0, 8);
}

// Pure function of its arguments. The steps build on each other: defaults first, then the border,
// then `outlined`, on which padding, inset and alignment depend.
InputDecoratorLook resolveInputDecorator(const InputDecoratorInputs& in, const InputDecorationThemeData& theme,
                                         const ThemeData& themeData, Qt::LayoutDirection direction) {
  const ColorScheme& s = *themeData.colorScheme();
  InputDecoratorLook l;
  l.decoration = in.decoration.applyDefaults(theme);
  const InputDecoration& d = l.decoration;
  l.collapsed = d.isCollapsed.value_or(false);
  l.filled = d.filled.value_or(false);
  l.enabled = d.enabled;
  l.error = d.hasError();
  const bool dense = d.isDense.value_or(false);
  l.border = inputBorderForState(d, in.isFocused, in.isHovering, s);
  // Decided by the border's type, not by whether it draws a line. The lineless borders of
  // filledInputThemeData are AppInputBorders too, so those fields get the outlined padding and
  // centred text.
  l.outlined = dynamic_cast<const AppInputBorder*>(l.border.get()) != nullptr;
  // The extra 4 px keeps content off the edge of a visible container. With the default 12 px
  // padding the text starts 16 px in.
  l.sideInset = l.collapsed || (!l.outlined && !l.filled) ? 0 : 4;

  QMarginsF p = d.contentPadding.value_or(defaultInputPadding(l.collapsed, l.outlined, dense, l.filled)).resolve(direction);
  l.densityShift = l.collapsed ? 0 : themeData.visualDensity().baseSizeAdjustment().y();
  l.alignment = in.textAlignVertical.value_or(l.outlined ? TextAlignVertical::center() : TextAlignVertical::top());
  double top = p.top(), bottom = p.bottom();
  // Centred text needs equal padding above and below, so the sum is split: 20 and 12 with no
  // density shift become 16 and 16, and with a shift of -8 become 12 and 12. The other branch
  // keeps the difference and shifts each side by half; the sum is the same either way.
  if (l.alignment.y == 0) {
    top = bottom = (p.top() + p.bottom() + l.densityShift) / 2;
  } else {
    top += l.densityShift / 2;
    bottom += l.densityShift / 2;
  }
  // A negative density shift can exceed small paddings, so each side is held at zero or more.
  p.setTop(std::max(0.0, top));
  p.setBottom(std::max(0.0, bottom));
  l.padding = p;

  // From here values are worked out as start and end, then mapped to left and right. An icon slot
  // replaces the padding on its side with a 4 px gap, but the line below the field keeps the full
  // padding and so does not move when an icon appears.
  const bool rtl = direction == Qt::RightToLeft;
  const bool hasPrefix = !d.prefixIcon.isNull(), hasSuffix = !d.suffixIcon.isNull();
  const double startPad = (rtl ? p.right() : p.left()) + l.sideInset;
  const double endPad = (rtl ? p.left() : p.right()) + l.sideInset;
  const double start = hasPrefix ? 4 : startPad;
  const double end = hasSuffix ? 4 : endPad;
  l.inputPadding = QMarginsF(rtl ? end : start, p.top(), rtl ? start : end, p.bottom());
  l.subtextLeft = rtl ? endPad : startPad;
  l.subtextRight = rtl ? startPad : endPad;

  l.minHeight = l.collapsed || dense ? 0 : 48;
  // `fill` and `hover` stay unset for an unfilled field, so hovering tints nothing there. A
  // disabled field gets no hover tint either.
  if (l.filled) {
    l.fill = d.fillColor.value_or(s.surfaceContainerHighest);
    if (in.isHovering && d.enabled) l.hover = d.hoverColor.value_or(s.onSurface.withAlpha(0.08));
  }
  l.prefixIconColor = d.enabled ? s.onSurfaceVariant : s.onSurface.opacity38();
  // Only the suffix icon takes the error colour, and only while the field is enabled.
  l.suffixIconColor = l.error && d.enabled ? s.error : l.prefixIconColor;
  const BoxConstraints slot = themeData.visualDensity().effectiveConstraints(
      BoxConstraints{48, BoxConstraints::kInfinity, 48, BoxConstraints::kInfinity});
  l.prefixIconConstraints = d.prefixIconConstraints.value_or(slot);
  l.suffixIconConstraints = d.suffixIconConstraints.value_or(slot);

  l.hintStyle = textStyleOf(themeData, AppTextStyle::body);
  if (in.baseStyle) l.hintStyle = l.hintStyle.merge(*in.baseStyle);
  // Set after the merge, so a colour in baseStyle does not reach the hint. The counter is the
  // other way round: its style is merged last and can override the state colour.
  l.hintStyle.color = d.enabled ? s.onSurfaceVariant : s.onSurface.opacity38();
  l.errorStyle = textStyleOf(themeData, AppTextStyle::footnote);
  l.errorStyle.color = s.error;
  l.counterStyle = textStyleOf(themeData, AppTextStyle::footnote);
  l.counterStyle.color = d.enabled ? s.onSurfaceVariant : s.onSurface.opacity38();
  if (d.counterStyle) l.counterStyle = l.counterStyle.merge(*d.counterStyle);
  return l;
}

// Nothing is painted without a fill, whatever the hover colour. With both, hover is blended in
// first so the container is painted once.
std::optional<Color> containerPaintColor(const std::optional<Color>& fill, const std::optional<Color>& hover) {
  if (!fill) return std::nullopt;
  return hover ? alphaBlend(*hover, *fill) : *fill;
}

// All geometry comes from sizes measured beforehand. Left to right, 300 wide, with a 48 px prefix
// slot, paddings 4 and 16 at the sides and 16 above and below, the input starts at x = 52 and is
// 300 - 48 - 4 - 16 = 232 wide. A 20 px child makes a 52 px row, and a 16 px error line adds 20,
// for 72 in total.
InputDecoratorGeometry layoutInputDecorator(const InputDecoratorLook& l, const InputDecoratorSizes& z, double width,
                                            Qt::LayoutDirection direction) {
  InputDecoratorGeometry g;
  const bool rtl = direction == Qt::RightToLeft;
  const double w = std::max(0.0, l.decoration.constraints ? l.decoration.constraints->constrainWidth(width) : width);
  // Emplaced, not chosen by ?: -- GCC 12 -O2 then reads the empty branch as uninitialised.
  std::optional<QSizeF> prefixSlot;
  if (z.prefixIcon) prefixSlot.emplace(l.prefixIconConstraints.constrain(*z.prefixIcon));
  std::optional<QSizeF> suffixSlot;
  if (z.suffixIcon) suffixSlot.emplace(l.suffixIconConstraints.constrain(*z.suffixIcon));
  const double prefixW = prefixSlot ? prefixSlot->width() : 0;
  const double suffixW = suffixSlot ? suffixSlot->width() : 0;
  const QMarginsF ip = l.inputPadding;
  const double inputW = std::max(0.0, w - prefixW - suffixW - ip.left() - ip.right());
  const double childW = std::max(0.0, inputW - z.prefixTextWidth - z.suffixTextWidth);
  // The height is asked for only now because it depends on the width left after slots, paddings
  // and affix texts. Negative widths and heights are cut to zero first.
  const double childH = z.childHeight ? std::max(0.0, z.childHeight(childW)) : 0.0;
  const double paddedH = ip.top() + childH + ip.bottom();
  double rowH = std::max({l.minHeight, paddedH, prefixSlot ? prefixSlot->height() : 0.0,
                          suffixSlot ? suffixSlot->height() : 0.0});

  // The line below exists when there is an error or a counter. It takes a 4 px gap plus the taller
  // of the two, since they sit side by side.
  double subH = 0;
  if (z.errorHeight || z.counter)
    subH = 4 + std::max(z.errorHeight.value_or(0.0), z.counter ? z.counter->height() : 0.0);
  double total = rowH + subH;
  if (l.decoration.constraints) total = l.decoration.constraints->constrainHeight(total);
  // When the constraints change the total, the row absorbs the difference and the line below keeps
  // its height. Capping the 72 px example at 60 leaves a 40 px row.
  rowH = std::max(0.0, total - subH);
  g.size = QSizeF(w, total);
  g.container = QRectF(0, 0, w, rowH);

  // The row: prefix slot, padded input, suffix slot (mirrored right to left).
  const double leftSlotW = rtl ? suffixW : prefixW;
  const double inputX = leftSlotW + ip.left();
  // alignment.y runs from -1, with the spare height below, through 0, split evenly, to 1, with it
  // above. If the row is shorter than its content the spare is negative, and centred content
  // spills equally at both ends: (40 - 52) / 2 + 16 puts the input at y = 10.
  const double inputY = (rowH - paddedH) * (l.alignment.y + 1) / 2 + ip.top();
  g.input = QRectF(inputX, inputY, inputW, childH);
  if (prefixSlot) {
    const double x = rtl ? w - prefixW : 0;
    g.prefixIcon = QRectF(x, (rowH - prefixSlot->height()) / 2, prefixSlot->width(), prefixSlot->height());
  }
  if (suffixSlot) {
    const double x = rtl ? 0 : w - suffixW;
    g.suffixIcon = QRectF(x, (rowH - suffixSlot->height()) / 2, suffixSlot->width(), suffixSlot->height());
  }
  // Affix texts lie inside the input box at its outer ends, and the child takes the width between
  // them. Right to left, the suffix is the left one.
  const double leftTextW = rtl ? z.suffixTextWidth : z.prefixTextWidth;
  const double rightTextW = rtl ? z.prefixTextWidth : z.suffixTextWidth;
  const QRectF leftText(inputX, inputY, leftTextW, childH);
  const QRectF rightText(inputX + inputW - rightTextW, inputY, rightTextW, childH);
  g.prefixText = rtl ? rightText : leftText;
  g.suffixText = rtl ? leftText : rightText;
  g.child = QRectF(inputX + leftTextW, inputY, childW, childH);

  if (subH > 0) {
    const QRectF line(l.subtextLeft, rowH + 4, std::max(0.0, w - l.subtextLeft - l.subtextRight), subH - 4);
    g.subtext = line;
    double counterW = 0;
    if (z.counter) {
      // The counter takes its width first and the error gets the rest less a 16 px gap. On a 268
      // px line a 40 px counter leaves 212 for the error.
      counterW = std::min(line.width(), z.counter->width());
      const double x = rtl ? line.left() : line.right() - counterW;
      g.counter = QRectF(x, line.top(), counterW, z.counter->height());
    }
    if (z.errorHeight) {
      const double gap = z.counter ? 16 : 0;
      const double ew = std::max(0.0, line.width() - counterW - gap);
      const double x = rtl ? line.right() - ew : line.left();
      g.error = QRectF(x, line.top(), ew, *z.errorHeight);
    }
  }
  return g;
}

// An icon slot: the plain arrow pointer, an icon theme of size 24 in the
// slot's colour, the icon shrink-wrapped and centred.
class InputDecorator::IconSlot : public View {
 public:
  explicit IconSlot(QWidget* parent) : View(parent) {
    setCursor(Qt::ArrowCursor);
    style_ = new Scope<IconStyle>(this, std::make_shared<const IconStyle>());
  }
  // Reparents the icon into the slot, which then owns it as a Qt parent. The previous icon is only
  // hidden and stays a child of this slot.
  void setIcon(QWidget* icon) {
    if (icon_ == icon) return;
    if (icon_) icon_->hide();
    icon_ = icon;
    if (icon_) {
      icon_->setParent(this);
      // setParent hides a widget, so it has to be shown again. The icon now sits below this slot's
      // scopes, so it and its descendants are told to look up their icon style afresh.
      icon_->show();
      notifyDependenciesChanged(icon_);
      for (QWidget* w : icon_->findChildren<QWidget*>()) notifyDependenciesChanged(w);
    }
  }
  QWidget* icon() const { return icon_; }
  void setColor(const Color& color) {
    // rebuild() calls this each time, so an unchanged colour returns before notifying the icon's
    // whole subtree.
    if (color_ && *color_ == color) return;
    color_ = color;
    style_->setValue(std::make_shared<const IconStyle>(IconStyle{color, 24.0}));
    mergeIconTheme(this, GlyphIconTheme{.color = color, .opacity = std::nullopt, .size = 24.0, .fill = std::nullopt});
    if (icon_) {
      notifyDependenciesChanged(icon_);
      for (QWidget* w : icon_->findChildren<QWidget*>()) notifyDependenciesChanged(w);
    }
  }
  // The natural size, measured without limits. layoutInputDecorator then applies the slot
  // constraints, so a 24 px icon can still get a 48 px slot.
  QSizeF iconSize() const {
    return icon_ ? measureWidget(icon_, BoxConstraints{}) : QSizeF(0, 0);
  }

 protected:
  // The icon may be smaller than the slot, so it is measured against the slot's size and centred
  // rather than stretched.
  void resizeEvent(QResizeEvent*) override {
    if (!icon_) return;
    const QSizeF s = measureWidget(icon_, BoxConstraints::loose(size()));
    icon_->setGeometry(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s).toRect());
  }

 private:
  QPointer<QWidget> icon_;
  Scope<IconStyle>* style_;
  std::optional<Color> color_;
};

// The controllers need a first target, and rebuild() sets it: with built_ still false it puts
// outline, hint and affix values in place without animating them.
InputDecorator::InputDecorator(QWidget* parent)
    : View(parent),
      borderT_(std::make_unique<AnimationController>(this, AnimationController::Options{.value = 1.0})),
      hint_(std::make_unique<AnimationController>(this, AnimationController::Options{.value = 1.0})),
      affix_(std::make_unique<AnimationController>(this)),
      errorIn_(std::make_unique<AnimationController>(this, AnimationController::Options{.value = 1.0})) {
  for (AnimationController* c : {borderT_.get(), affix_.get(), errorIn_.get()})
    c->addListener([this] { update(); }, this);
  // A hint view shows while the hint is not faded out.
  hint_->addListener([this] {
    if (hintView_) hintView_->setVisible(hint_->value() > 0);
    update();
  }, this);
  rebuild();
}

InputDecorator::~InputDecorator() = default;

QWidget* InputDecorator::prefixIconSlot() const { return prefixSlot_; }
QWidget* InputDecorator::suffixIconSlot() const { return suffixSlot_; }

// Rebuilds without comparing, as setDecoration does. The setters for a single flag return early
// when nothing changes.
void InputDecorator::setInputs(InputDecoratorInputs inputs) {
  inputs_ = std::move(inputs);
  rebuild();
}

void InputDecorator::setDecoration(InputDecoration decoration) {
  inputs_.decoration = std::move(decoration);
  rebuild();
}

void InputDecorator::setFocused(bool focused) {
  if (inputs_.isFocused == focused) return;
  inputs_.isFocused = focused;
  rebuild();
}

void InputDecorator::setHovering(bool hovering) {
  if (inputs_.isHovering == hovering) return;
  inputs_.isHovering = hovering;
  rebuild();
}

void InputDecorator::setEmpty(bool empty) {
  if (inputs_.isEmpty == empty) return;
  inputs_.isEmpty = empty;
  rebuild();
}

// The resolved look does not depend on the child, so new geometry is enough and no rebuild is
// needed. Raising the child keeps it above the hint and the icon slots.
void InputDecorator::setChild(QWidget* child) {
  if (!child_.set(child)) return;
  if (child) child->raise();
  updateGeometry();
  placeChildren();
}

InputBorderPtr InputDecorator::shownBorder() const {
  return borderTween_.transform(borderT_->value());
}

bool InputDecorator::borderAnimating() const { return borderT_->isAnimating(); }
double InputDecorator::hintOpacity() const { return hint_->value(); }
double InputDecorator::affixOpacity() const { return affix_->value(); }
// errorShown_ gates the value because stopping the controller does not by itself bring the opacity
// to zero.
double InputDecorator::errorOpacity() const {
  return errorShown_ ? errorIn_->value() : 0.0;
}
// In units of the text's height: -0.25 when the error starts to appear and 0 once it is fully
// opaque.
double InputDecorator::errorShift() const { return (1.0 - errorOpacity()) * -0.25; }

double InputDecorator::textScale() const { return mediaSettingsOf(const_cast<InputDecorator*>(this)).textScale; }

// Makes `next` a child of the decorator and hides the view it replaces, which is not deleted.
// Mouse input is switched back on because the widget may have served as a hint before; rebuild()
// switches it off again for the current hint, and must do so after this call.
void InputDecorator::adopt(QPointer<QWidget>& held, QWidget* next) {
  if (held == next) return;
  if (held) held->hide();
  held = next;
  if (held) {
    held->setParent(this);
    held->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    held->show();
  }
}

// The one place where look_ changes. The theme lookups here also register this view as a
// dependant, which is what later brings dependenciesChanged() back here.
void InputDecorator::rebuild() {
  const ThemePtr theme = Theme::of(this);
  const InputDecorationThemeDataPtr inputTheme = InputDecorationTheme::of(this);
  // The old border and error state are read before look_ is overwritten, since the transitions
  // below compare old with new.
  const InputBorderPtr before = look_.border;
  const bool hadError = built_ && look_.error;
  look_ = resolveInputDecorator(inputs_, *inputTheme, *theme, layoutDirection());
  const InputDecoration& d = look_.decoration;

  // The outline moves from the one shown now to the new one.
  if (!built_) {
    borderTween_ = {look_.border, look_.border};
    borderT_->setValue(1.0);
  } else if (!before || !before->equals(*look_.border)) {
    // shownBorder() must be read before the controller goes back to 0. A change in mid-transition
    // then starts from the outline on screen instead of jumping.
    borderTween_ = {shownBorder(), look_.border};
    borderT_->setValue(0.0);
    borderT_->animateTo(1.0, motionDuration(this, kInputTransition), Curves::fastOutSlowIn());
  } else {
    // The same look: keep moving towards it, with the new object as its end.
    borderTween_.end = look_.border;
  }

  const double hintTarget = inputs_.isEmpty ? 1.0 : 0.0;
  const double affixTarget = inputs_.isEmpty ? 0.0 : 1.0;
  if (!built_) {
    hint_->setValue(hintTarget);
    affix_->setValue(affixTarget);
  } else if (hintTarget != hintTarget_) {
    hint_->animateTo(hintTarget, motionDuration(this, kHintFade));
    affix_->animateTo(affixTarget, motionDuration(this, kInputTransition), Curves::fastOutSlowIn());
  }
  hintTarget_ = hintTarget;

  // The error line fades in when it first appears; it goes at once.
  if (look_.error && !hadError) {
    errorShown_ = true;
    errorIn_->setValue(0.0);
    errorIn_->animateTo(1.0, motionDuration(this, kInputTransition), Curves::fastOutSlowIn());
  } else if (!look_.error) {
    errorShown_ = false;
    errorIn_->stop();
  }

  // Views of the decoration become children of the decorator.
  if (!d.prefixIcon.isNull() && !prefixSlot_) prefixSlot_ = new IconSlot(this);
  if (!d.suffixIcon.isNull() && !suffixSlot_) suffixSlot_ = new IconSlot(this);
  if (prefixSlot_) {
    prefixSlot_->setIcon(d.prefixIcon);
    prefixSlot_->setColor(look_.prefixIconColor);
    prefixSlot_->setVisible(!d.prefixIcon.isNull());
  }
  if (suffixSlot_) {
    suffixSlot_->setIcon(d.suffixIcon);
    suffixSlot_->setColor(look_.suffixIconColor);
    suffixSlot_->setVisible(!d.suffixIcon.isNull());
  }
  adopt(hintView_, d.hint);
  adopt(counterView_, d.counter);
  if (hintView_) hintView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  built_ = true;
  // The parent layout hears of a possible new size, but this widget may also keep its size and get
  // no resize event, so the children are placed here directly.
  updateGeometry();
  placeChildren();
  update();
}

// Measures the contents for layoutInputDecorator with the styles of look_ and the current text
// scale. Sizes of missing parts stay unset, which is how the layout knows to leave them out.
InputDecoratorSizes InputDecorator::sizesFor(double width) const {
  const InputDecoration& d = look_.decoration;
  const double scale = textScale();
  InputDecoratorSizes z;
  if (prefixSlot_ && prefixSlot_->icon()) z.prefixIcon = prefixSlot_->iconSize();
  if (suffixSlot_ && suffixSlot_->icon()) z.suffixIcon = suffixSlot_->iconSize();
  auto textWidth = [&](const std::optional<QString>& t) {
    if (!t || t->isEmpty()) return 0.0;
    TextPainter p({TextRun{*t, look_.hintStyle}}, 1, scale);
    // Rounded up so that a fraction of a pixel is not lost from the reserved width.
    return std::ceil(p.maxIntrinsicWidth());
  };
  z.prefixTextWidth = textWidth(d.prefixText);
  z.suffixTextWidth = textWidth(d.suffixText);
  QPointer<QWidget> child = child_.get();
  // A callback, because the child's width is known only inside the layout. The QPointer makes a
  // deleted child count as zero height.
  z.childHeight = [child](double w) {
    if (!child) return 0.0;
    return measureWidget(child, BoxConstraints{w, w, 0, BoxConstraints::kInfinity}).height();
  };
  const double lineWidth = std::max(0.0, width - look_.subtextLeft - look_.subtextRight);
  if (d.errorText) {
    bool cut = false;
    // Unset, zero or negative means no line limit: the text wraps freely and is not elided.
    const int lines = d.errorMaxLines.value_or(0);
    const QString shown = lines > 0 ? elideToLines(*d.errorText, look_.errorStyle, lines, lineWidth, scale, &cut)
                                    : *d.errorText;
    // An empty error text is measured as a space, so it still reserves one line although
    // paintEvent() draws nothing there.
    TextPainter p({TextRun{shown.isEmpty() ? QStringLiteral(" ") : shown, look_.errorStyle}},
                  lines > 0 ? std::optional<int>(lines) : std::nullopt, scale);
    p.layout(lineWidth);
    z.errorHeight = std::ceil(p.size().height());
  }
  // A counter widget takes precedence over counterText, even when both are set.
  if (counterView_) {
    z.counter = measureWidget(counterView_, BoxConstraints::loose(QSizeF(lineWidth, BoxConstraints::kInfinity)));
  } else if (d.counterText && !d.counterText->isEmpty()) {
    TextPainter p({TextRun{*d.counterText, look_.counterStyle}}, 1, scale);
    p.layout();
    z.counter = QSizeF(std::ceil(std::min(lineWidth, p.size().width())), std::ceil(p.size().height()));
  }
  return z;
}

InputDecoratorGeometry InputDecorator::geometryFor(double width) const {
  return layoutInputDecorator(look_, sizesFor(width), width, layoutDirection());
}

QSizeF InputDecorator::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  double w = c.maxWidth;
  // With unbounded width the field is as wide as its row needs: a 120 px child with 16 px on each
  // side gives 152, plus affix texts and icon slots. The error and counter do not widen it.
  if (!c.hasBoundedWidth()) {
    // Unbounded: the child's own width and the paddings.
    const QSizeF childSize = child_ ? measureWidget(child_.get(), BoxConstraints{}) : QSizeF();
    const InputDecoratorSizes z = sizesFor(BoxConstraints::kInfinity);
    w = childSize.width() + look_.inputPadding.left() + look_.inputPadding.right() + z.prefixTextWidth +
        z.suffixTextWidth;
    if (z.prefixIcon) w += look_.prefixIconConstraints.constrain(*z.prefixIcon).width();
    if (z.suffixIcon) w += look_.suffixIconConstraints.constrain(*z.suffixIcon).width();
  }
  return c.constrain(geometryFor(w).size);
}

void InputDecorator::placeChildren() {
  const InputDecoratorGeometry g = geometryFor(width());
  // toAlignedRect grows outwards to whole pixels, so the child does not lose a fractional edge;
  // the other views are merely rounded.
  if (child_) child_->setGeometry(g.child.toAlignedRect());
  if (prefixSlot_ && g.prefixIcon) prefixSlot_->setGeometry(g.prefixIcon->toRect());
  if (suffixSlot_ && g.suffixIcon) suffixSlot_->setGeometry(g.suffixIcon->toRect());
  if (hintView_) {
    // The hint view covers the whole input box, including the part affix texts use, and is lowered
    // so the child stays on top.
    hintView_->setGeometry(g.input.toRect());
    hintView_->lower();
  }
  if (counterView_ && g.counter) counterView_->setGeometry(g.counter->toRect());
}

void InputDecorator::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  placeChildren();
}

void InputDecorator::dependenciesChanged() { rebuild(); }

void InputDecorator::changeEvent(QEvent* event) {
  View::changeEvent(event);
  // look_ holds paddings already resolved to left and right, so a change of direction needs a
  // rebuild; a repaint would use the old sides.
  if (event->type() == QEvent::LayoutDirectionChange) rebuild();
}

// Uses the border and opacities of this moment, so a frame in mid-transition paints correctly
// between two looks. The container rectangle leaves out the error and counter line.
void InputDecorator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const InputDecoratorGeometry g = geometryFor(width());
  const InputDecoration& d = look_.decoration;
  const Qt::LayoutDirection dir = layoutDirection();
  const double scale = textScale();
  const InputBorderPtr border = shownBorder();

  // The container: the interior filled, then the outline stroked.
  if (const std::optional<Color> fill = containerPaintColor(look_.fill, look_.hover); fill && border)
    border->paintInterior(p, g.container, *fill, dir);
  if (border) border->paint(p, g.container, dir);

  // The hint under the child, while the field is empty.
  if (!hintView_ && d.hintText && hint_->value() > 0) {
    const int lines = d.hintMaxLines.value_or(1);
    bool cut = false;
    const QString shown = elideToLines(*d.hintText, look_.hintStyle, std::max(1, lines), g.input.width(), scale, &cut);
    TextPainter t({TextRun{shown, look_.hintStyle}}, std::max(1, lines), scale);
    t.layout(g.input.width());
    p.setOpacity(hint_->value());
    const double x = g.input.left() + alignedOffset(inputs_.textAlign, g.input.width(), t.size().width(), dir);
    t.paint(&p, QPointF(x, g.input.top()));
    // Opacity is painter state and would carry over to the texts drawn next.
    p.setOpacity(1.0);
  }

  // Prefix and suffix texts, while the field is not empty.
  const double affix = affixOpacity();
  auto paintAffix = [&](const std::optional<QString>& text, const QRectF& at) {
    if (!text || text->isEmpty() || affix <= 0) return;
    TextPainter t({TextRun{*text, look_.hintStyle}}, 1, scale);
    t.layout();
    p.setOpacity(affix);
    t.paint(&p, at.topLeft());
    p.setOpacity(1.0);
  };
  paintAffix(d.prefixText, g.prefixText);
  paintAffix(d.suffixText, g.suffixText);

  // The error line slides down into place as it fades in.
  if (g.error && d.errorText && !d.errorText->isEmpty()) {
    const int lines = d.errorMaxLines.value_or(0);
    bool cut = false;
    // Elided again at the error box's own width, which a counter may have made narrower than the
    // full line.
    const QString shown =
        lines > 0 ? elideToLines(*d.errorText, look_.errorStyle, lines, g.error->width(), scale, &cut) : *d.errorText;
    TextPainter t({TextRun{shown, look_.errorStyle}}, lines > 0 ? std::optional<int>(lines) : std::nullopt, scale);
    t.layout(g.error->width());
    p.setOpacity(errorOpacity());
    const double x = g.error->left() + alignedOffset(inputs_.textAlign, g.error->width(), t.size().width(), dir);
    // For a 16 px high text the shift starts at -4 px and ends at 0.
    t.paint(&p, QPointF(x, g.error->top() + errorShift() * t.size().height()));
    p.setOpacity(1.0);
  }
  // The counter at the end of the line.
  if (g.counter && !counterView_ && d.counterText && !d.counterText->isEmpty()) {
    bool cut = false;
    // The extra pixel is slack, so a counter that just fits its box is not elided.
    const QString shown = elideToLines(*d.counterText, look_.counterStyle, 1, g.counter->width() + 1, scale, &cut);
    TextPainter t({TextRun{shown, look_.counterStyle}}, 1, scale);
    t.layout();
    // The box width was rounded up, so the text is set against its outer end: a 31.4 px text in a
    // 32 px box starts 0.6 px in, or at the left edge right to left.
    const double x = g.counter->left() + (dir == Qt::RightToLeft ? 0 : g.counter->width() - t.size().width());
    t.paint(&p, QPointF(x, g.counter->top()));
  }
}

}  // namespace quorvex::ui
