/*
 * Turns layered button styles into the look of a PressSurface. resolveButton flattens the button's
 * own style, the theme's and the defaults for the current states, and restyle hands the result to
 * the surface. States travel from surfaceStates_ through syncStates into controller_, whose
 * listener calls restyle. Subclasses supply the theme and default layers in computeStyles, which
 * refresh runs; restyle does nothing until ready_ is set there, so constructors set style,
 * callback and icon first and call refresh last.
 */
#include "app/ui_toolkit/buttons/styled_button.h"

#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

// Lays the overlay over the background by the usual source-over rule, with colours not
// premultiplied. White at alpha 0.1 over opaque black gives alpha 0.1 + 1 * 0.9 = 1 and channels
// of 0.1; two layers of alpha 0.5 give 0.75. An unset background counts as transparent.
Color buttonFill(std::optional<Color> background, std::optional<Color> overlay) {
  const Color base = background.value_or(kTransparent);
  if (!overlay || overlay->alpha <= 0) return base;
  const Color& o = *overlay;
  const float a = o.alpha + base.alpha * (1 - o.alpha);
  // Keeps the division in mix away from zero.
  if (a <= 0) return kTransparent;
  auto mix = [&](float fc, float bc) { return (fc * o.alpha + bc * base.alpha * (1 - o.alpha)) / a; };
  return Color{a, mix(o.red, base.red), mix(o.green, base.green), mix(o.blue, base.blue)};
}

BoxConstraints buttonConstraints(QSizeF minimum, QSizeF maximum, std::optional<QSizeF> fixedSize,
                                 const VisualDensity& density) {
  BoxConstraints c{minimum.width(), maximum.width(), minimum.height(), maximum.height()};
  c = density.effectiveConstraints(c.sane());
  if (fixedSize) {
    // The fixed size yields to the limits: where they come out as 40 to 100, a fixed width of 20
    // becomes 40.
    const QSizeF f = c.constrain(*fixedSize);
    // Each axis is pinned on its own. A fixed size of infinite width and height 48 sets only the
    // height and leaves the width range as it was.
    if (std::isfinite(fixedSize->width())) c.minWidth = c.maxWidth = f.width();
    if (std::isfinite(fixedSize->height())) c.minHeight = c.maxHeight = f.height();
  }
  return c;
}

ResolvedButton resolveButton(const ButtonStyle* style, const ButtonStyle* themeStyle, const ButtonStyle& defaults,
                             const ControlStates& states, Qt::LayoutDirection direction) {
  ResolvedButton r;
  const VisualDensity density = resolvePlain(&ButtonStyle::visualDensity, style, themeStyle, defaults).value_or(VisualDensity{});
  const QPointF adj = density.baseSizeAdjustment();
  const ButtonPadding pad = resolvePlain(&ButtonStyle::padding, style, themeStyle, defaults).value_or(ButtonPadding{});
  // Density may tighten the padding vertically but not horizontally. With an adjustment of (-8,
  // -8) and padding of 12 all round, left and right stay 12 while top and bottom become 4.
  const double dx = std::max(0.0, adj.x()), dy = adj.y();
  QMarginsF m = pad.resolve(direction);
  m = QMarginsF(std::max(0.0, m.left() + dx), std::max(0.0, m.top() + dy), std::max(0.0, m.right() + dx),
                std::max(0.0, m.bottom() + dy));
  r.padding = m;
  const TapTargetSize tap = resolvePlain(&ButtonStyle::tapTargetSize, style, themeStyle, defaults).value_or(TapTargetSize::shrinkWrap);
  // The padded target follows density as well: an adjustment of -8 gives 40. With shrinkWrap the
  // size is zero and so asks for no extra room.
  r.tapTarget = tap == TapTargetSize::padded ? QSizeF(std::max(0.0, 48 + adj.x()), std::max(0.0, 48 + adj.y())) : QSizeF(0, 0);
  r.fill = buttonFill(resolveFor(&ButtonStyle::backgroundColor, style, themeStyle, defaults, states),
                      resolveFor(&ButtonStyle::overlayColor, style, themeStyle, defaults, states));
  // The first layer that has a builder wins; the button's style and the theme's may each be null,
  // the defaults may not.
  r.backgroundBuilder = style && style->backgroundBuilder             ? style->backgroundBuilder
                        : themeStyle && themeStyle->backgroundBuilder ? themeStyle->backgroundBuilder
                                                                      : defaults.backgroundBuilder;
  r.shape = resolvePlain(&ButtonStyle::shape, style, themeStyle, defaults).value_or(AppShape::all(1000));
  r.pressLook = resolvePlain(&ButtonStyle::pressLook, style, themeStyle, defaults).value_or(PressLook::tint);
  r.ringStandsOff = resolvePlain(&ButtonStyle::ringStandsOff, style, themeStyle, defaults).value_or(false);
  r.side = resolveFor(&ButtonStyle::side, style, themeStyle, defaults, states).value_or(BorderSide::none());
  r.foreground = resolveFor(&ButtonStyle::foregroundColor, style, themeStyle, defaults, states);
  r.iconSize = resolvePlain(&ButtonStyle::iconSize, style, themeStyle, defaults);
  r.textStyle = resolvePlain(&ButtonStyle::textStyle, style, themeStyle, defaults);
  const QSizeF inf(BoxConstraints::kInfinity, BoxConstraints::kInfinity);
  r.constraints = buttonConstraints(resolvePlain(&ButtonStyle::minimumSize, style, themeStyle, defaults).value_or(QSizeF(0, 0)),
                                    resolvePlain(&ButtonStyle::maximumSize, style, themeStyle, defaults).value_or(inf),
                                    resolvePlain(&ButtonStyle::fixedSize, style, themeStyle, defaults), density);
  // Asks for the overlay as if the pointer were over the button, whatever the real states are. A
  // visible answer means the style paints its own hover, and restyle then switches the surface's
  // hover tint off so that the two do not add up.
  const std::optional<Color> hoverOverlay =
      resolveFor(&ButtonStyle::overlayColor, style, themeStyle, defaults, states.with(ControlState::hovered));
  r.stylesOwnHover = hoverOverlay && hoverOverlay->alpha > 0;
  return r;
}

// The child centred at its own size inside the padding.
class ButtonContent : public SingleChildView {
 public:
  explicit ButtonContent(QWidget* child) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setChild(child);
  }
  void setPadding(const QMarginsF& padding) {
    // restyle sets the padding on each state change, so an equal value must not cost a new layout.
    if (padding == padding_) return;
    padding_ = padding;
    updateGeometry();
    layoutChildren();
  }
  QSizeF measure(const BoxConstraints& c) const override {
    // The child is measured without a minimum, so it keeps its natural size; the minimum is
    // applied afterwards to the child plus padding, and place centres the child in the room left
    // over.
    const QSizeF inner = child() ? measureWidget(child(), c.deflate(padding_).loosen()) : QSizeF(0, 0);
    return c.constrain(QSizeF(inner.width() + padding_.left() + padding_.right(),
                              inner.height() + padding_.top() + padding_.bottom()));
  }
  qreal minIntrinsicWidth(qreal height) const override { return View::minIntrinsicWidth(height); }
  qreal maxIntrinsicWidth(qreal height) const override { return View::maxIntrinsicWidth(height); }
  qreal minIntrinsicHeight(qreal width) const override { return View::minIntrinsicHeight(width); }
  qreal maxIntrinsicHeight(qreal width) const override { return View::maxIntrinsicHeight(width); }

 protected:
  // The old content is the caller's.
  void releaseChild(QWidget* old) override { old->hide(); }
  void layoutChildren() override { place(); }

 private:
  void place() {
    if (!child()) return;
    const QRectF inner = QRectF(QPointF(0, 0), QSizeF(size())).marginsRemoved(padding_);
    // When the button is smaller than its padding the inner size turns negative; expandedTo brings
    // it back to zero before measuring.
    const QSizeF s = measureWidget(child(), BoxConstraints::loose(inner.size().expandedTo(QSizeF(0, 0))));
    // toAlignedRect rounds outward, so fractions do not cut into the content: a width of 20.5
    // placed at 9.75 covers 9 to 31.
    child()->setGeometry(QRectF(QPointF(inner.center().x() - s.width() / 2, inner.center().y() - s.height() / 2), s)
                             .toAlignedRect());
  }
  QMarginsF padding_;
};

StyledButton::StyledButton(QWidget* parent, QWidget* child) : PressSurface(parent) {
  // The content is a ButtonContent for the button's whole life; the cast in IconButton::showIcon
  // relies on it.
  content_ = new ButtonContent(child);
  setChild(content_);
  setChildFills(true);
  setReportsHover(true);
  setStatesController(&surfaceStates_);
  surfaceStates_.addListener([this] { syncStates(); }, this);
  controller_.addListener([this] { restyle(); }, this);
}

QWidget* StyledButton::content() const { return content_; }

// surfaceStates_ is a member and is destroyed before the PressSurface base, so the base must let
// go of its pointer first.
StyledButton::~StyledButton() { setStatesController(nullptr); }

void StyledButton::setStyle(ButtonStylePtr style) {
  style_ = std::move(style);
  restyle();
}

// The copy in onPressed_ is what syncStates reads: an empty function means disabled. The restyle
// at the end covers the case where no state changed and the listener stayed silent.
void StyledButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  PressSurface::setOnPressed(onPressed_);
  syncStates();
  restyle();
}

void StyledButton::setSelectedState(bool selected) {
  selected_ = selected;
  syncStates();
}

void StyledButton::setTooltip(std::optional<QString> tooltip) {
  tooltipText_ = std::move(tooltip);
  // An absent text and an empty one both mean no tooltip, and an existing one is deleted. A new
  // text reuses the Tooltip already there.
  const bool wanted = tooltipText_ && !tooltipText_->isEmpty();
  if (!wanted) {
    delete tooltip_;
    tooltip_ = nullptr;
    return;
  }
  if (!tooltip_) {
    tooltip_ = new Tooltip(this, *tooltipText_, TooltipOptions{.preferBelow = true, .excludeFromSemantics = false});
  } else {
    tooltip_->setMessage(*tooltipText_);
  }
}

// Copies the surface's states and adds the two it takes from the button itself, disabled and
// selected. Each update that changes something notifies at once, so a single call can restyle more
// than once, passing through intermediate sets.
void StyledButton::syncStates() {
  controller_.update(ControlState::disabled, !onPressed_);
  controller_.update(ControlState::selected, selected_);
  controller_.update(ControlState::hovered, surfaceStates_.has(InteractionState::hovered));
  controller_.update(ControlState::focused, surfaceStates_.has(InteractionState::focused));
  controller_.update(ControlState::pressed, surfaceStates_.has(InteractionState::pressed));
}

void StyledButton::refresh() {
  computeStyles();
  ready_ = true;
  // A builder gives the content its pane once per look of the context.
  if (background_) {
    // The content moves out of the old pane first; otherwise it would be destroyed with the pane
    // as its child. background_ is cleared before the swap, and deleteLater keeps the pane alive
    // until control is back in the event loop.
    content_->setParent(this);
    QWidget* old = background_;
    background_ = nullptr;
    setChild(content_);
    old->deleteLater();
  }
  // Runs before the builder is looked up, because it fills resolved_, which holds the builder, and
  // gives the content its current padding.
  restyle();
  const ResolvedButton& r = resolved_;
  if (r.backgroundBuilder) {
    // The builder may return a new pane, the content itself or null. In the last two cases there
    // is no pane, and the content stays the surface's direct child.
    background_ = r.backgroundBuilder(this, states(), content_);
    if (background_ && background_ != content_) {
      // Inside the pane before the swap, so that the surface does not
      // dispose of it as its old child.
      if (!background_->isAncestorOf(content_)) content_->setParent(background_);
      setChild(background_);
    } else {
      background_ = nullptr;
    }
  }
  setClipsChild(background_ != nullptr);
}

void StyledButton::restyle() {
  // The setters below can lead back here through the state listeners; styling_ makes such a nested
  // call return at once instead of recursing.
  if (!ready_ || styling_) return;
  styling_ = true;
  resolved_ = resolveButton(style_.get(), themeStyle_.get(), defaults_, states(), layoutDirection());
  const ResolvedButton& r = resolved_;
  content_->setPadding(r.padding);
  setColor(r.fill);
  setShape(r.shape);
  setLook(r.pressLook);
  setSide(r.side);
  setRingStandsOff(r.ringStandsOff);
  setContentColor(r.foreground);
  setIconSize(r.iconSize);
  setTextStyle(r.textStyle);
  // The padding already sits inside content_, so the surface's own is zeroed to avoid counting it
  // twice.
  setPadding(QMarginsF());
  setMinimum(r.constraints);
  setTapTarget(r.tapTarget);
  setSelected(selected_);
  setHoverTint(!r.stylesOwnHover);
  updateGeometry();
  styling_ = false;
}

void StyledButton::dependenciesChanged() {
  // The styles are computed again before the base class reacts, so it already finds the new
  // values.
  refresh();
  PressSurface::dependenciesChanged();
}

// The gap shrinks as the text grows: factor 1 gives 8, 1.5 gives 6, and 2 or more gives 4. NaN is
// caught separately because clamp would pass it through.
double labelIconGap(double factor) {
  const double f = std::isnan(factor) ? 1.0 : std::clamp(factor, 1.0, 2.0);
  return 8 + (4 - 8) * (f - 1);
}

namespace {

// Icon, gap and label in a row that takes only the room it needs; the label
// gives way first.
class LabelButtonRow : public View {
 public:
  // Both widgets become children of the row; LabelButton's constructor later finds the row as the
  // label's parent.
  LabelButtonRow(QWidget* icon, QWidget* label) : icon_(icon), label_(label) {
    icon_->setParent(this);
    label_->setParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }
  void setGap(double gap) {
    if (gap == gap_) return;
    gap_ = gap;
    updateGeometry();
    // A new gap may leave the row's size unchanged, and then no resize event comes to move the
    // label.
    place();
  }
  double gap() const { return gap_; }
  QSizeF measure(const BoxConstraints& c) const override {
    const QSizeF i = measureWidget(icon_, c.loosen());
    // The icon is measured first and the label gets what remains: with a maximum width of 100, an
    // icon of 18 and a gap of 8, the label may take 74. The clamp covers rows narrower than icon
    // and gap.
    const double rest = std::max(0.0, c.maxWidth - i.width() - gap_);
    const QSizeF l = measureWidget(label_, BoxConstraints{0, rest, 0, c.maxHeight});
    return c.constrain(QSizeF(i.width() + gap_ + l.width(), std::max(i.height(), l.height())));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void place() {
    const QSizeF i = measureWidget(icon_, BoxConstraints::loose(size()));
    const double rest = std::max(0.0, width() - i.width() - gap_);
    const QSizeF l = measureWidget(label_, BoxConstraints{0, rest, 0, static_cast<qreal>(height())});
    icon_->setGeometry(QRectF(0, (height() - i.height()) / 2, i.width(), i.height()).toAlignedRect());
    label_->setGeometry(QRectF(i.width() + gap_, (height() - l.height()) / 2, l.width(), l.height()).toAlignedRect());
  }
  QWidget* icon_;
  QWidget* label_;
  double gap_ = 8;
};

}  // namespace

QWidget* LabelButton::rowOf(QWidget* label, QWidget* icon) {
  if (!icon) return label;
  return new LabelButtonRow(icon, label);
}

LabelButton::LabelButton(LabelButtonKind kind, QWidget* label, QWidget* icon, std::function<void()> onPressed,
                         ButtonStylePtr style, QWidget* parent)
    : StyledButton(parent, rowOf(label, icon)), kind_(kind), hasIcon_(icon != nullptr) {
  // rowOf runs while the base class is being built, before row_ exists, so the row is recovered
  // here. Without an icon the label's parent is not a row, hence the condition.
  if (hasIcon_) row_ = label->parentWidget();
  setStyle(std::move(style));
  setOnPressed(std::move(onPressed));
  // Called from here because computeStyles is virtual: during the StyledButton constructor the
  // call would not reach this class's override.
  refresh();
}

double LabelButton::iconGap() const {
  const auto* row = dynamic_cast<const LabelButtonRow*>(row_);
  return row ? row->gap() : 0;
}

void LabelButton::computeStyles() {
  const ThemePtr theme = Theme::of(this);
  const double textScale = mediaSettingsOf(this).textScale;
  const ButtonThemeDataPtr data = ButtonTheme::of(this);
  setThemeStyle(kind_ == LabelButtonKind::outlined ? data->outlined
                : kind_ == LabelButtonKind::filled ? data->filled
                                                   : data->text);
  setDefaultStyle(labelButtonDefaults(*theme, kind_, hasIcon_, textScale));
  if (auto* row = dynamic_cast<LabelButtonRow*>(row_)) {
    // The gap follows the font size from the button's own style, with 14 as the unit: a size of 21
    // at text scale 1 gives factor 1.5 and a gap of 6.
    const double size = style() && style()->textStyle ? style()->textStyle->fontSize.value_or(14) : 14;
    row->setGap(labelIconGap(size * textScale / 14));
  }
}

// Passes on only what the surroundings set on purpose. A colour equal to the brightness's standard
// one, or a size of 24, counts as unset, so the button's defaults still apply. Comparing packed
// values ignores float differences too small to show in the packed form.
ButtonStylePtr iconButtonThemeStyle(const IconStyle& ambient, Brightness brightness, const ButtonStylePtr& themeIcon) {
  const Color standard = brightness == Brightness::light ? Color::fromArgb(0xDD000000) : kWhite;
  std::optional<Color> color;
  if (ambient.color && !(ambient.color->toArgb() == standard.toArgb())) color = ambient.color;
  std::optional<double> size;
  if (ambient.size && *ambient.size != 24) size = ambient.size;
  auto own = std::make_shared<const ButtonStyle>(ButtonStyle::from(color, {.iconSize = size}));
  return themeIcon ? mergeStyles(themeIcon, own) : own;
}

ButtonStyle iconButtonDefaults(const ThemeData& theme, bool filled) {
  const ColorScheme& cs = *theme.colorScheme();
  ButtonStyle s;
  // The colours are copied out of the scheme because the functions below capture by value and may
  // run long after the theme reference has gone.
  const Color off = cs.onSurface.withAlpha(0.38), onPrimary = cs.onPrimary, primary = cs.primary,
              variant = cs.onSurfaceVariant, offFill = cs.onSurface.withAlpha(0.12);
  s.foregroundColor = [=](const ControlStates& st) -> std::optional<Color> {
    // The order decides: disabled comes before everything, and a filled button keeps its colour
    // when selected; only the unfilled one turns primary.
    if (st.has(ControlState::disabled)) return off;
    if (filled) return onPrimary;
    if (st.has(ControlState::selected)) return primary;
    return variant;
  };
  s.backgroundColor = [=](const ControlStates& st) -> std::optional<Color> {
    if (!filled) return kTransparent;
    return st.has(ControlState::disabled) ? offFill : primary;
  };
  s.shape = AppShape::all(1000);
  s.padding = ButtonPadding::all(8);
  s.minimumSize = QSizeF(40, 40);
  s.maximumSize = QSizeF(BoxConstraints::kInfinity, BoxConstraints::kInfinity);
  s.iconSize = 24;
  s.visualDensity = VisualDensity{0, 0};
  s.tapTargetSize = theme.tapTargetSize();
  s.pressLook = PressLook::tint;
  s.ringStandsOff = false;
  return s;
}

ButtonStylePtr IconButton::ownStyle(const ButtonStylePtr& style, std::optional<double> iconSize,
                                    std::optional<ButtonPadding> padding) {
  // With nothing to add, the caller's style object is passed on as it is. Otherwise a new one is
  // made, so a style shared with other buttons stays unchanged.
  if (!iconSize && !padding) return style;
  ButtonStyle params;
  params.iconSize = iconSize;
  params.padding = padding;
  const ButtonStyle& mine = style ? *style : ButtonStyle{};
  return std::make_shared<const ButtonStyle>(mine.merge(params));
}

IconButton::IconButton(QWidget* icon, IconButtonArgs args, QWidget* parent)
    : StyledButton(parent, icon), args_(std::move(args)), icon_(icon) {
  // Read by containers that leave an icon button's keys to it (a card).
  setProperty("qvIconButton", true);
  if (args_.selectedIcon) {
    // Parented at once, though not shown yet, so the button owns the second icon even if it is
    // never selected.
    args_.selectedIcon->setParent(content());
    args_.selectedIcon->hide();
  }
  setStyle(ownStyle(args_.style, args_.iconSize, args_.padding));
  setOnPressed(args_.onPressed);
  setSelectedState(isSelected());
  setTooltip(args_.tooltip);
  showIcon();
  refresh();
}

void IconButton::setSelected(bool selected) {
  args_.isSelected = selected;
  setSelectedState(selected);
  showIcon();
}

void IconButton::showIcon() {
  QWidget* shown = isSelected() && args_.selectedIcon ? args_.selectedIcon : icon_;
  // The icon taken out is only hidden by ButtonContent::releaseChild, not deleted, so it can be
  // put back at the next change. Without a selected icon the plain one stays in both states.
  static_cast<ButtonContent*>(content())->setChild(shown);
}

void IconButton::computeStyles() {
  const ThemePtr theme = Theme::of(this);
  // The icon style around the button (its own surface places another).
  IconStyle ambient;
  if (parentWidget()) {
    // The watch callback may be called after the button has gone; the guarded pointer is null by
    // then and the call does nothing. While the button lives, a change in the surrounding icon
    // style refreshes it.
    QPointer<IconButton> self(this);
    const auto around = Scope<IconStyle>::watch(parentWidget(), this, [self] {
      if (self) self->refresh();
    });
    if (around) ambient = *around;
  }
  setThemeStyle(iconButtonThemeStyle(ambient, theme->brightness(), ButtonTheme::of(this)->icon));
  setDefaultStyle(iconButtonDefaults(*theme, args_.filled));
}

}  // namespace quorvex::ui
