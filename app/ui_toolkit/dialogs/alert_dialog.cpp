/*
 * Builds an alert dialog: a card with a title, a scrolling content area and its action buttons,
 * centred in the space the insets leave. AlertDialog nests press effect, optional glass, frame and
 * card, and leaves sizing and placement to AlertFrame. The frame gives title and buttons their
 * height first and the content what remains; measuring and placing share one layout pass, so they
 * agree. Each button sits in a slot that styles it from the surrounding theme. When a button or
 * the content asks for another size, the request climbs to the nearest dialog, which places its
 * card again.
 */
#include "app/ui_toolkit/dialogs/alert_dialog.h"

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/dialogs/alert_glass.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text_input/input_decoration.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvex::ui {

// ---- action layout ----

AlertActionsLayout alertActionsLayout(double maxWidth, const std::vector<double>& widths,
                                      const std::function<double(std::size_t, double)>& heightAt, bool rightToLeft) {
  AlertActionsLayout out;
  const std::size_t n = widths.size();
  double w = maxWidth;
  // An unbounded width falls back to the widest action. Widths 80 and 100 then give 100, which
  // offers each 46, so the pair stacks.
  if (!std::isfinite(w)) {
    w = 0;
    for (double x : widths) w = std::max(w, x);
  }
  w = std::max(0.0, w);
  // A box narrower than the gap still gives its actions no negative width.
  const double half = std::max(0.0, (w - 8) / 2);
  // The widths are indexed once n is known to be 2. In a box of 300, half is 146: widths 80 and
  // 100 sit side by side, while 80 and 150 stack.
  out.sideBySide = n == 2 && widths[0] <= half && widths[1] <= half;
  out.childWidth = out.sideBySide ? half : w;
  std::vector<double> heights(n);
  // Heights are asked for after the width is settled, since a label may wrap at half the box and
  // not at all of it.
  for (std::size_t i = 0; i < n; ++i) heights[i] = std::max(0.0, heightAt(i, out.childWidth));
  double height = 0;
  out.rects.resize(n);
  if (out.sideBySide) {
    height = std::max(heights[0], heights[1]);
    // The gap is what the two halves leave: in 300 one action covers 0 to 146 and the other 154 to
    // 300, swapped for right to left. The shorter one is centred vertically.
    const double firstX = rightToLeft ? w - out.childWidth : 0;
    const double secondX = rightToLeft ? 0 : w - out.childWidth;
    out.rects[0] = QRectF(firstX, (height - heights[0]) / 2, out.childWidth, heights[0]);
    out.rects[1] = QRectF(secondX, (height - heights[1]) / 2, out.childWidth, heights[1]);
  } else if (n > 0) {
    double y = 0;
    // The second and later ones from the top, the first at the bottom.
    for (std::size_t k = 1; k <= n; ++k) {
      // For three actions the modulo gives the order 1, 2, 0; for a single one it gives 0.
      const std::size_t i = k % n;
      out.rects[i] = QRectF(0, y, out.childWidth, heights[i]);
      y += heights[i] + 8;
    }
    // Takes off the gap added after the last action: three of 48 end with y at 168 and a height of
    // 160.
    height = y - 8;
  }
  out.size = QSizeF(w, height);
  return out;
}

// ---- action styling ----

ButtonStyle alertActionStyle(const ColorScheme& scheme, AlertActionRole role, Color base, const TextStyle& body,
                             const TextStyle& emphasizedBody) {
  const bool primary = role == AlertActionRole::primary;
  const Color label = primary ? scheme.onPrimary
                              : role == AlertActionRole::destructive ? scheme.destructive() : scheme.onSurface;
  const Color fill = primary ? scheme.primary : base;
  const bool dark = scheme.isDark();
  // This factor multiplies the fill's own alpha on a press. An opaque primary fill drops to 0.5 in
  // dark and 0.4 in light, while other fills keep their alpha in dark, where the factor is 1.
  const double pressedAlpha = primary ? (dark ? 0.5 : 0.4) : (dark ? 1.0 : 0.4);
  const Color disabledLabel = scheme.onSurface.withAlpha(0.38);
  ButtonStyle s;
  s.foregroundColor = [label, disabledLabel](const ControlStates& st) -> std::optional<Color> {
    return st.has(ControlState::disabled) ? disabledLabel : label;
  };
  s.backgroundColor = [base, fill, pressedAlpha](const ControlStates& st) -> std::optional<Color> {
    // Tested first, so a disabled primary action shows the base colour, whatever other states are
    // set.
    if (st.has(ControlState::disabled)) return base;
    if (st.has(ControlState::pressed)) return fill.withAlpha(fill.alpha * pressedAlpha);
    return fill;
  };
  s.overlayColor = [label](const ControlStates& st) -> std::optional<Color> {
    // The order decides between states that hold together: a focused action keeps its tint while
    // pressed, and a pressed one loses the hover tint, leaving the fill to show the press.
    if (st.has(ControlState::focused)) return label.withAlpha(0.1);
    if (st.has(ControlState::pressed)) return kTransparent;
    if (st.has(ControlState::hovered)) return label.withAlpha(0.08);
    return std::nullopt;
  };
  if (primary) {
    s.textStyle = emphasizedBody;
  } else {
    TextStyle medium = body;
    medium.fontWeight = 500;
    s.textStyle = medium;
  }
  s.padding = ButtonPadding::symmetric(16, 0);
  s.minimumSize = QSizeF(0, 48);
  s.visualDensity = VisualDensity{0, 0};
  s.tapTargetSize = TapTargetSize::shrinkWrap;
  s.pressLook = PressLook::none;
  s.ringStandsOff = primary;
  return s;
}

namespace {

// A child that wants another size has the dialog around it place its card
// again; the card would keep its old size otherwise.
void relayoutDialogAbove(QWidget* child) {
  for (QWidget* w = child->parentWidget(); w; w = w->parentWidget()) {
    if (auto* dialog = dynamic_cast<AlertDialog*>(w)) {
      dialog->relayout();
      return;
    }
  }
}

// The slot's button theme, styled again when the slot stands under another
// theme.
class AlertActionTheme : public MergedButtonTheme {
 public:
  using MergedButtonTheme::MergedButtonTheme;
  void restyle(ButtonThemeData data) { setGiven(std::move(data)); }
};

// One action under its button theme; it is the action's size. The style is
// read from the theme the slot stands under (a dependency): actions made
// before they are placed (a sheet's foot row) or kept across a theme switch
// take the colours of where they are shown.
class AlertActionSlot : public View {
 public:
  AlertActionSlot(QWidget* parent, QWidget* action, AlertActionRole role, std::optional<Color> fill)
      : View(parent), action_(action), role_(role), fill_(fill) {
    theme_ = new AlertActionTheme(this, styleHere());
    if (action_) {
      // In Qt, setParent hides the widget, so show() has to follow it.
      action_->setParent(this);
      // An action fills the width it is given.
      action_->setSizePolicy(QSizePolicy::Expanding, action_->sizePolicy().verticalPolicy());
      action_->show();
    }
  }
  QSizeF measure(const BoxConstraints& c) const override {
    return action_ ? measureWidget(action_, c) : c.sane().smallest();
  }
  qreal maxIntrinsicWidth(qreal h) const override {
    // An action that is not a View has no intrinsic width to ask for, so its measured width is
    // used. A null action takes the same path, since the cast yields null.
    const auto* v = dynamic_cast<const View*>(action_);
    return v ? v->maxIntrinsicWidth(h) : measure(BoxConstraints{}).width();
  }
  qreal minIntrinsicWidth(qreal h) const override {
    const auto* v = dynamic_cast<const View*>(action_);
    return v ? v->minIntrinsicWidth(h) : measure(BoxConstraints{}).width();
  }
  qreal maxIntrinsicHeight(qreal w) const override {
    return measure(BoxConstraints{w, w, 0, BoxConstraints::kInfinity}).height();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (action_) action_->setGeometry(rect());
  }
  // An action that wants another size (a new label) has the dialog place
  // its card again; it would keep its old width otherwise.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) relayoutDialogAbove(this);
    return View::event(e);
  }
  void dependenciesChanged() override {
    theme_->restyle(styleHere());
    View::dependenciesChanged();
  }

 private:
  ButtonThemeData styleHere() {
    const ThemePtr theme = Theme::of(this);
    const ColorScheme& scheme = *theme->colorScheme();
    // A fill given by the owner wins, as on glass. Otherwise the base follows the surface and the
    // theme at this slot, which is why a theme change runs this again.
    const Color base = fill_ ? *fill_ : colorOf(raisedSurfaceLevel(this), scheme);
    ButtonThemeData data;
    data.text = std::make_shared<const ButtonStyle>(alertActionStyle(
        scheme, role_, base, textStyleOf(*theme, AppTextStyle::body), textStyleOf(*theme, AppTextStyle::body, true)));
    return data;
  }
  QWidget* action_;
  AlertActionRole role_;
  std::optional<Color> fill_;
  AlertActionTheme* theme_ = nullptr;
};

}  // namespace

AlertActions::AlertActions(std::vector<QWidget*> actions, std::optional<Color> fill, bool destructive, QWidget* parent)
    : View(parent), actions_(std::move(actions)) {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    AlertActionRole role = AlertActionRole::plain;
    // The last action gets this role even when it is the sole one. A slot is made for null entries
    // too, so slots_ and actions_ match index for index.
    if (i + 1 == actions_.size()) role = destructive ? AlertActionRole::destructive : AlertActionRole::primary;
    slots_.push_back(new AlertActionSlot(this, actions_[i], role, fill));
  }
}

// Collects the slots' natural widths to choose row or stack, then lets alertActionsLayout ask for
// heights at the width it settled on. It moves nothing, so measuring, intrinsic heights and
// layoutChildren can share it.
AlertActionsLayout AlertActions::layoutAt(double maxWidth) const {
  std::vector<double> widths;
  for (QWidget* s : slots_) widths.push_back(static_cast<View*>(s)->maxIntrinsicWidth(BoxConstraints::kInfinity));
  return alertActionsLayout(
      maxWidth, widths,
      [this](std::size_t i, double w) {
        return measureWidget(slots_[i], BoxConstraints{w, w, 0, BoxConstraints::kInfinity}).height();
      },
      layoutDirection() == Qt::RightToLeft);
}

QSizeF AlertActions::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  return c.constrain(layoutAt(c.hasBoundedWidth() ? c.maxWidth : std::numeric_limits<double>::infinity()).size);
}

// Stacked actions take a line each, so the widest minimum is enough and the widths are not added
// up.
qreal AlertActions::minIntrinsicWidth(qreal height) const {
  double w = 0;
  for (QWidget* s : slots_) w = std::max(w, static_cast<View*>(s)->minIntrinsicWidth(height));
  return w;
}

// Reports the widest action, not room for two in a row: 80 and 100 give 100. In a dialog, the
// card's minimum of 280 leaves 248, or 120 for each, so that pair still sits side by side.
qreal AlertActions::maxIntrinsicWidth(qreal height) const {
  double w = 0;
  for (QWidget* s : slots_) w = std::max(w, static_cast<View*>(s)->maxIntrinsicWidth(height));
  return w;
}

qreal AlertActions::minIntrinsicHeight(qreal width) const { return maxIntrinsicHeight(width); }

qreal AlertActions::maxIntrinsicHeight(qreal width) const { return layoutAt(width).size.height(); }

void AlertActions::layoutChildren() {
  const AlertActionsLayout l = layoutAt(width());
  for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i]->setGeometry(l.rects[i].toAlignedRect());
}

// ---- dialog parts ----

TextStyle alertContentTextStyle(const ThemeData& theme) {
  const ColorScheme& scheme = *theme.colorScheme();
  TextStyle style = textStyleOf(theme, AppTextStyle::subheadline);
  style.color = scheme.onSurfaceVariant.withAlpha(scheme.isDark() ? 1.0 : 0.85);
  return style;
}

namespace {

// The content area: its child at full width, scrolled by the wheel when
// the card leaves it less room than it needs.
class AlertContentScroll : public View {
 public:
  AlertContentScroll(QWidget* parent, QWidget* child) : View(parent), child_(child) {
    if (child_) {
      child_->setParent(this);
      child_->show();
    }
  }
  QWidget* child() const { return child_; }
  double naturalHeight(double width) const {
    return child_ ? measureWidget(child_, BoxConstraints{width, width, 0, BoxConstraints::kInfinity}).height() : 0;
  }
  void place() {
    if (!child_) return;
    // Measured at the current width, since wrapping changes the height. Content of 500 in a box of
    // 300 can scroll by 200; once it fits, the limit is 0 and the offset returns to the top.
    const double h = naturalHeight(width());
    offset_ = std::clamp(offset_, 0.0, std::max(0.0, h - height()));
    child_->setGeometry(QRectF(0, -offset_, width(), std::max<double>(h, height())).toAlignedRect());
  }
  double offset() const { return offset_; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void wheelEvent(QWheelEvent* e) override {
    const double before = offset_;
    // One notch of a common wheel reports 120 and so moves 48 pixels, before place() clamps the
    // offset.
    offset_ -= e->angleDelta().y() / 120.0 * 48.0;
    place();
    // At either end nothing moves, so the event is ignored and Qt offers it to the parent widget.
    e->setAccepted(offset_ != before);
  }

 private:
  QWidget* child_;
  double offset_ = 0;
};

// Holds the content: content that wants another size (a line that grows)
// has the dialog place its card again.
class AlertContentHost : public View {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) relayoutDialogAbove(this);
    return View::event(e);
  }
};

}  // namespace

// The column of title, content and actions, and the card around it.
class AlertFrame : public View {
 public:
  AlertFrame(QWidget* parent, const AlertDialogArgs& args, std::optional<Color> fill, Color frameColor,
             QMarginsF contentPadding, double contentMaxWidth)
      : View(parent), formLayout_(args.formLayout), padding_(contentPadding), contentMax_(contentMaxWidth) {
    card_ = new Surface(this);
    card_->setColor(frameColor);
    card_->setShape(RoundedSuperellipseBorder{AppRadius::all(kAlertRadius)});
    card_->setClipBehavior(Clip::none);
    card_->setElevation(0);
    card_->setAbsorbsHits(true);
    column_ = new View(card_);
    card_->setChild(column_);
    const ThemePtr theme = Theme::peek(this);
    const ColorScheme& scheme = *theme->colorScheme();
    TextStyle titleStyle = textStyleOf(*theme, formLayout_ ? AppTextStyle::body : AppTextStyle::headline);
    titleStyle.color = scheme.onSurface;
    title_ = new StyledText(args.title, titleStyle, std::nullopt, column_);
    title_->setAccessibleName(args.title);
    // A centred title is centred line by line, not only as a box.
    if (formLayout_) title_->setTextAlignment(Qt::AlignHCenter);
    // Made without a parent; AlertContentScroll adopts it below and so owns it. The text style and
    // the form's input theme are attached before the content moves in.
    auto* contentHost = new AlertContentHost();
    new DefaultTextStyle(contentHost, alertContentTextStyle(*theme));
    if (formLayout_) {
      new FilledInputTheme(contentHost, {.borderRadius = AppRadius::all(24),
                                         .contentPadding = QMarginsF(10, 12, 10, 12),
                                         .fillColor = fill});
    }
    content_ = args.content;
    // Made even when there is no content, so place() can use the scroll area and its host
    // unchecked. layoutCard hides it in that case.
    scroll_ = new AlertContentScroll(column_, contentHost);
    contentHost_ = contentHost;
    if (content_) {
      content_->setParent(contentHost);
      content_->show();
    }
    if (!args.actions.empty()) actions_ = new AlertActions(args.actions, fill, args.destructive, column_);
  }

  Surface* card() const { return card_; }
  StyledText* title() const { return title_; }
  AlertActions* actions() const { return actions_; }
  void relayout() { place(); }

  // The width the card would like, side margins included: 30 each for the title and 16 each for
  // the actions. Content counts with its maximum width, not its own, so a plain dialog with
  // content and default insets asks for at least 288 + 60 = 348.
  double intrinsicWidth() const {
    double w = title_->maxIntrinsicWidth(BoxConstraints::kInfinity) + 60;
    if (content_) w = std::max(w, contentMax_ + padding_.left() + padding_.right());
    if (actions_) w = std::max(w, actions_->maxIntrinsicWidth(BoxConstraints::kInfinity) + 32);
    return w;
  }
  // The card's size within `avail` and, when placing, the column's parts.
  QSizeF layoutCard(QSizeF avail, bool place) {
    const double w = std::min(std::max(intrinsicWidth(), 280.0), std::max(0.0, avail.width()));
    const double titleWidth = std::max(0.0, w - 60);
    const QSizeF t = measureWidget(title_, BoxConstraints{0, titleWidth, 0, BoxConstraints::kInfinity});
    const double titleH = 21 + t.height();
    const double contentW = std::max(0.0, std::min(contentMax_, w - padding_.left() - padding_.right()));
    const double contentNatural = content_ ? contentHeightAt(contentW) : 0;
    double actionsH = 0;
    AlertActionsLayout actionLayout;
    if (actions_) {
      actionLayout = actions_->layoutAt(std::max(0.0, w - 32));
      actionsH = actionLayout.size.height() + 16;
    }
    const double contentBox = padding_.top() + contentNatural + padding_.bottom();
    // Title and actions stay; the content gives up what does not fit.
    const double contentRoom = std::max(0.0, std::min(contentBox, avail.height() - titleH - actionsH));
    const double h = titleH + contentRoom + actionsH;
    if (place) {
      const double tx = formLayout_ ? (w - t.width()) / 2 : 30;
      title_->setGeometry(QRectF(tx, 21, t.width(), t.height()).toAlignedRect());
      const double innerRoom = std::max(0.0, contentRoom - padding_.top() - padding_.bottom());
      scroll_->setGeometry(QRectF(padding_.left(), titleH + padding_.top(), contentW, innerRoom).toAlignedRect());
      scroll_->setVisible(content_ != nullptr);
      if (actions_) {
        const double aw = actionLayout.size.width();
        actions_->setGeometry(QRectF(w - 16 - aw, titleH + contentRoom, aw, actionLayout.size.height()).toAlignedRect());
      }
    }
    return QSizeF(w, h);
  }
  double contentHeightAt(double width) const {
    return content_ ? measureWidget(content_, BoxConstraints{width, width, 0, BoxConstraints::kInfinity}).height() : 0;
  }
  QMarginsF outerInsets() {
    const QMarginsF insets = mediaDataOf(this).viewInsets;
    return insets + QMarginsF(40, 24, 40, 24);
  }
  QRectF cardRectIn(QSizeF size) {
    // Centring in what the insets leave moves the card clear of a keyboard. In a height of 800
    // with a bottom inset of 300, the free range is 24 to 476, so the centre goes from 400 to 250.
    const QRectF avail = QRectF(QPointF(0, 0), size).marginsRemoved(outerInsets());
    const QSizeF card = layoutCard(avail.size(), false);
    return QRectF(avail.center().x() - card.width() / 2, avail.center().y() - card.height() / 2, card.width(),
                  card.height());
  }
  QSizeF measure(const BoxConstraints& constraints) const override {
    const BoxConstraints c = constraints.sane();
    // The cast is needed because outerInsets and layoutCard are not const; with `false` as its
    // last argument layoutCard moves nothing.
    auto* self = const_cast<AlertFrame*>(this);
    const QMarginsF m = self->outerInsets();
    const double maxW = c.hasBoundedWidth() ? c.maxWidth : 1e9;
    const double maxH = c.hasBoundedHeight() ? c.maxHeight : 1e9;
    const QSizeF card = self->layoutCard(QSizeF(maxW - m.left() - m.right(), maxH - m.top() - m.bottom()), false);
    return c.constrain(QSizeF(card.width() + m.left() + m.right(), card.height() + m.top() + m.bottom()));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  // A keyboard's insets move the card at once.
  void dependenciesChanged() override {
    place();
    update();
  }

 private:
  void place() {
    const QRectF r = cardRectIn(QSizeF(size()));
    card_->setGeometry(r.toAlignedRect());
    column_->setGeometry(card_->rect());
    // Laid out again within the card's whole-pixel size, so the parts fit the rectangle the card
    // really got.
    layoutCard(QSizeF(card_->width(), card_->height()), true);
    if (content_) content_->setGeometry(0, 0, scroll_->width(), static_cast<int>(std::ceil(contentHeightAt(scroll_->width()))));
    contentHost_->resize(scroll_->width(), std::max(scroll_->height(), content_ ? content_->height() : 0));
    // Called outright because a scroll area that keeps its size gets no resize event, even when
    // its content grew or shrank. It also clamps an offset that has become too large.
    static_cast<AlertContentScroll*>(scroll_)->place();
  }

  bool formLayout_;
  QMarginsF padding_;
  double contentMax_;
  Surface* card_ = nullptr;
  View* column_ = nullptr;
  StyledText* title_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* contentHost_ = nullptr;
  QWidget* scroll_ = nullptr;
  AlertActions* actions_ = nullptr;
};

// ---- dialog ----

AlertDialog::AlertDialog(AlertDialogArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("alertDialog"));
  installNodeAccessibility();
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& scheme = *theme->colorScheme();
  const bool glassOn = LiquidGlassScope::of(this);
  const std::optional<Color> fill = glassOn ? std::optional<Color>(glassFillOf(scheme)) : std::nullopt;
  // On glass the card stays transparent, since AlertGlass paints the pane beneath it.
  const Color frameColor =
      glassOn ? kTransparent : colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
  press_ = new ElasticPress(nullptr, this);
  press_->setPressEnabled(true);
  press_->setPullFromEdges(true);
  press_->setReach(4);
  press_->setStretchLimit(3.0);
  // The press widget covers the dialog with its margins, so the card's rectangle is given as the
  // bounds for its effect.
  press_->setBoundsOf([](const QWidget* self) { return surfaceRectIn(self); });
  QWidget* holder = press_;
  if (glassOn) {
    glass_ = new AlertGlass(LiquidGlassStyle::alert(scheme), LiquidGlassRim::alert(scheme.isDark()),
                            menuShadows(scheme), press_);
    holder = glass_;
  }
  frame_ = new AlertFrame(holder, args_, fill, frameColor, contentPadding(), contentMaxWidth());
  if (glass_) glass_->setChild(frame_);
  else press_->setChild(frame_);
  if (glass_) press_->setChild(glass_);
  card_ = frame_->card();
  title_ = frame_->title();
  actions_ = frame_->actions();
}

// The caller's insets replace the defaults as a whole. Otherwise a form has 16, 16, 16, 20 and a
// plain dialog 30, 6, 30, 20.
QMarginsF AlertDialog::contentPadding() const {
  if (args_.contentInsets) return *args_.contentInsets;
  const double h = args_.formLayout ? 16 : 30;
  return QMarginsF(h, args_.formLayout ? 16 : 6, h, 20);
}

// With default insets, content and sides add up to 348 either way: 316 + 32 for a form, 288 + 60
// otherwise. With the caller's insets the content is capped at 300 and the sides come on top.
double AlertDialog::contentMaxWidth() const {
  if (args_.contentInsets) return 300;
  return 348 - 2 * (args_.formLayout ? 16 : 30);
}

QRectF AlertDialog::cardRect() const {
  if (!card_) return {};
  return QRectF(QPointF(card_->mapTo(this, QPoint(0, 0))), QSizeF(card_->size()));
}

QSizeF AlertDialog::measure(const BoxConstraints& constraints) const { return measureWidget(frame_, constraints); }

void AlertDialog::layoutChildren() { press_->setGeometry(rect()); }

void AlertDialog::relayout() {
  // Goes straight to the frame: the dialog's size has not changed, so no resize event would bring
  // it there.
  if (frame_) frame_->relayout();
}

}  // namespace quorvex::ui
