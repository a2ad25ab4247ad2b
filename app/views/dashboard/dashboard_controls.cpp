/*
 * Builds the dashboard's switch row and connected buttons from toolkit widgets, driving both by an
 * animation value that runs between 0 and 1. In the row, fade_ crossfades two stacked badges
 * through restyle(), while fitTitle() picks the title's scale and line count from the current
 * width and restyles when the scale changes. In a connected button, the input handlers set flags
 * and update a face widget, which calls back into paintFace() to draw from the button's state. The
 * group splits its width evenly and filters its buttons' events to raise the one pressed.
 */
#include "app/views/dashboard/dashboard_controls.h"

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/switch.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvex::views {

using namespace std::chrono_literals;
using ui::shapes::MaterialShapes;

namespace {

// Position and size are rounded separately, so the far edge may land a pixel off its own rounding:
// x 0.4 with width 10.4 gives 0 and 10, though the edge lies at 10.8.
QRect roundedRect(const QRectF& r) {
  return QRect(static_cast<int>(std::round(r.x())), static_cast<int>(std::round(r.y())),
               static_cast<int>(std::round(r.width())), static_cast<int>(std::round(r.height())));
}

// What a connected button's press swells: its face, painted by the button.
class ConnectedButtonFace : public ui::View {
 public:
  // The pointer is borrowed: the button creates the face and hands it to its ElasticPress.
  explicit ConnectedButtonFace(const DashboardConnectedButton* button) : button_(button) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    button_->paintFace(p, QRectF(rect()));
  }

 private:
  const DashboardConnectedButton* button_;
};

}  // namespace

// ---- switch --------------------------------------------------------------------------------

DashboardSwitch::DashboardSwitch(bool value, std::function<void(bool)> onChanged, QString semanticLabel, QWidget* parent)
    : ui::View(parent), switch_(new ui::Switch(value, this)) {
  switch_->setOnChanged(std::move(onChanged));
  switch_->setSemanticLabel(semanticLabel);
}

void DashboardSwitch::setValue(bool value) { switch_->setValue(value); }

// The box is fixed before the constraints apply; the toolkit switch's own size plays no part in
// it.
QSizeF DashboardSwitch::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(52, 32)); }

void DashboardSwitch::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  // Measured against loose bounds instead of this box, so the switch keeps its own size and is
  // centred: one of 48 x 28 in a 52 x 32 box lands at (2, 2).
  const QSizeF s = ui::measureWidget(switch_, ui::BoxConstraints::loose(QSizeF(200, 200)));
  switch_->setGeometry(roundedRect(QRectF((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height())));
}

// ---- switch row ------------------------------------------------------------------------------

DashboardSwitchRow::DashboardSwitchRow(DashboardSwitchRowArgs args, QWidget* parent)
    : ui::View(parent), args_(std::move(args)), fade_(this, {.value = args_.value ? 1.0 : 0.0, .duration = 300ms}) {
  row_ = new DashboardFlex(FlexAxis::row, 12, FlexCross::center);
  const double b = args_.badgeSize;
  // A transparent holder without a shape; the on and off badges lie on top of each other inside
  // it, so hiding it hides both.
  badgeBox_ = new ShapeBadge(nullptr, ui::kTransparent, b);
  // The colour argument is ignored: restyle() colours the glyphs, since their alpha follows fade_.
  auto glyphIn = [&](ui::Color) {
    auto* g = new ui::GlyphIcon(args_.glyph);
    g->setIconSize(b / 2);
    g->setFixedSize(static_cast<int>(b / 2), static_cast<int>(b / 2));
    return g;
  };
  on_ = new ShapeBadge(&MaterialShapes::cookie6Sided(), ui::kTransparent, b, glyphIn({}), badgeBox_);
  off_ = new ShapeBadge(&MaterialShapes::circle(), ui::kTransparent, b, glyphIn({}), badgeBox_);
  on_->setGeometry(0, 0, static_cast<int>(b), static_cast<int>(b));
  off_->setGeometry(0, 0, static_cast<int>(b), static_cast<int>(b));
  row_->add(badgeBox_, 0, b);
  auto* texts = new DashboardFlex(FlexAxis::column, 0, FlexCross::start);
  title_ = new ui::StyledText(args_.title, std::nullopt, 1);
  // Made even without a subtitle, so that setState() can show one later without rebuilding the
  // row.
  subtitle_ = new ui::StyledText(args_.subtitle.value_or(QString()), std::nullopt, 1);
  texts->add(title_);
  texts->add(subtitle_);
  subtitle_->setVisible(args_.subtitle.has_value());
  row_->add(texts, 1);
  switch_ = new DashboardSwitch(args_.value, args_.onChanged, args_.title);
  // This 52 must agree with DashboardSwitch::measure() and with the 52 subtracted in fitTitle()
  // and iconFitsWidths().
  row_->add(switch_, 0, 52.0);
  block_ = new DashboardBlock(row_, {.radius = args_.radius,
                                     .color = args_.color,
                                     .padding = args_.padding,
                                     .onTap = args_.onTap,
                                     .semanticLabel = args_.title},
                              this);
  badgeBox_->setVisible(args_.showBadge);
  fade_.addListener([this] { restyle(); }, this);
  // Has to follow the creation of badges and labels, all of which restyle() dereferences. fade_
  // already starts at the row's value, so nothing animates at first.
  restyle();
}

// Asks for the badge's own hidden flag, since isVisible() would also be false while the row or its
// window is not shown yet.
bool DashboardSwitchRow::badgeShown() const { return !badgeBox_->isHidden(); }

// Only a changed value starts the fade; subtitle, padding and badge flag are applied on each call.
// onChanged is not called from here.
void DashboardSwitchRow::setState(bool value, std::optional<QString> subtitle, bool showBadge, QMarginsF padding) {
  if (value != args_.value) {
    args_.value = value;
    switch_->setValue(value);
    // A zero duration means no motion: the fade then jumps straight to its end value.
    const ui::Duration d = ui::motionDuration(this, 300ms);
    if (d.count() == 0) {
      fade_.setValue(value ? 1 : 0);
    } else {
      fade_.animateTo(value ? 1 : 0, d);
    }
  }
  args_.subtitle = subtitle;
  subtitle_->setText(subtitle.value_or(QString()));
  // A wrapped title keeps the subtitle hidden, whatever text it now has.
  subtitle_->setVisible(subtitle.has_value() && !titleWraps_);
  if (padding != args_.padding) {
    args_.padding = padding;
    block_->setPadding(padding);
  }
  args_.showBadge = showBadge;
  badgeBox_->setVisible(showBadge);
  row_->updateGeometry();
  // Must come after the new padding and badge flag are stored, because the width left for the
  // title depends on both.
  fitTitle();
  restyle();
}

// The two badges carry complementary alphas: at a fade of 0.25 the on badge has a quarter of its
// colour's alpha and the off badge three quarters.
void DashboardSwitchRow::restyle() {
  const auto scheme = ui::colorScheme(this);
  const DashboardColors colors = DashboardColors::of(*scheme);
  on_->setColor(scheme->primary.withAlpha(scheme->primary.alpha * fade_.value()));
  off_->setColor(colors.card.withAlpha(colors.card.alpha * (1 - fade_.value())));
  if (auto* g = dynamic_cast<ui::GlyphIcon*>(on_->child())) g->setColor(scheme->onPrimary.withAlpha(fade_.value()));
  if (auto* g = dynamic_cast<ui::GlyphIcon*>(off_->child()))
    g->setColor(scheme->onSurfaceVariant.withAlpha(1 - fade_.value()));
  // Reuses the style scope directly under the label, so repeated restyles, one per animation step,
  // do not add a new scope each time.
  auto setStyle = [](ui::StyledText* t, ui::TextStyle s) {
    auto* scope = t->findChild<ui::DefaultTextStyle*>(QString(), Qt::FindDirectChildrenOnly);
    if (scope) {
      scope->setStyle(s);
    } else {
      new ui::DefaultTextStyle(t, s);
    }
  };
  ui::TextStyle title = DashboardText::mobileCardTitle(this);
  if (titleScale_ < 1 && title.fontSize) title.fontSize = *title.fontSize * titleScale_;
  setStyle(title_, title);
  setStyle(subtitle_, DashboardText::label(this));
}

// Subtracts two gaps of 12 and the switch's 52 besides padding and badge. Width 300 with 16 of
// padding on either side and a badge of 38 leaves 154, so a title of 155 makes the answer false.
// An empty list gives true.
bool DashboardSwitchRow::iconFitsWidths(QMarginsF padding, const std::vector<double>& titleWidths, double badgeSize,
                                        double width) {
  const double available = width - padding.left() - padding.right() - badgeSize - 24 - 52;
  for (double w : titleWidths)
    if (w > available) return false;
  return true;
}

// Titles are measured at full size, without the shrinking that fitTitle() may apply. The nearest
// MeasureScope does the measuring if there is one; otherwise each title is laid out here at the
// context's text scale.
bool DashboardSwitchRow::iconFits(QWidget* context, QMarginsF padding, const std::vector<QString>& titles,
                                  double badgeSize, double width) {
  std::vector<double> widths;
  const ui::TextStyle style = DashboardText::mobileCardTitle(context);
  ui::Measure* measure = nullptr;
  if (ui::MeasureScope::nearest(context)) measure = &ui::MeasureScope::of(context);
  for (const QString& t : titles) {
    if (measure) {
      widths.push_back(measure->computeTextSize(t, style).width());
    } else {
      ui::TextPainter p({ui::TextRun{t, style}}, 1, ui::mediaSettingsOf(context).textScale);
      p.layout();
      widths.push_back(p.maxIntrinsicWidth());
    }
  }
  return iconFitsWidths(padding, widths, badgeSize, width);
}

QSizeF DashboardSwitchRow::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(block_, c); }

void DashboardSwitchRow::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  // Comes before the block gets its geometry, so that the row is laid out with the type size and
  // line count chosen for this width.
  fitTitle();
  block_->setGeometry(rect());
}

// Starts from the unscaled style each time, so a title that shrank grows back when the row widens.
// At width 300, padding 16 on either side and badge 38, the title gets 154; with the badge hidden,
// it gets 204.
void DashboardSwitchRow::fitTitle() {
  const double badge = badgeShown() ? args_.badgeSize + 12 : 0;
  const double available = width() - args_.padding.left() - args_.padding.right() - badge - 12 - 52;
  const ui::TextStyle style = DashboardText::mobileCardTitle(this);
  double scale = dashboardFitScale(this, args_.title, style, available);
  bool wraps = false;
  // dashboardFitScale() never goes below 0.75, so a result there means the text is cut or only
  // just fits. The small tolerance absorbs floating-point error; a title without a space stays on
  // one line.
  if (scale <= 0.75 + 1e-9 && args_.title.contains(u' ')) {
    // Cut even at its smallest on one line: two lines broken at a space,
    // at the largest type that holds the longer of them.
    const double scaleOf2 = dashboardTwoLineScale(this, args_.title, style, available);
    // Zero means that no split fits even when shrunk; the title then stays on one line at 0.75.
    if (scaleOf2 > 0) {
      wraps = true;
      scale = scaleOf2;
    }
  }
  if (wraps != titleWraps_) {
    titleWraps_ = wraps;
    title_->setMaxLines(wraps ? 2 : 1);
    subtitle_->setVisible(args_.subtitle.has_value() && !titleWraps_);
  }
  // Differences up to 0.001 are ignored, so a resize that leaves the fit as it was does not
  // restyle the labels.
  if (std::abs(scale - titleScale_) > 1e-3) {
    titleScale_ = scale;
    restyle();
  }
}

void DashboardSwitchRow::dependenciesChanged() {
  fitTitle();
  // Called even if the fit did not change, since the colours may have.
  restyle();
  ui::View::dependenciesChanged();
}

// ---- connected button ----------------------------------------------------------------------------

DashboardConnectedButton::DashboardConnectedButton(DashboardConnectedButtonArgs args, QWidget* parent)
    : ui::View(parent), args_(std::move(args)), t_(this, {.value = args_.selected ? 1.0 : 0.0, .duration = 240ms}) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(args_.semanticLabel);
  press_ = new ui::ElasticPress(nullptr, this);
  press_->setPressEnabled(true);
  press_->setPullFromEdges(false);
  press_->setReach(ui::ElasticPress::kDefaultReach);
  face_ = new ConnectedButtonFace(this);
  press_->setChild(face_);
  t_.addListener([this] { repaintFace(); }, this);
  // Needs face_, which becomes the content's parent.
  rebuildContent();
}

void DashboardConnectedButton::repaintFace() {
  if (face_) face_->update();
}

// Does not call onPressed. An unchanged value returns early and leaves a running animation alone.
void DashboardConnectedButton::setSelected(bool selected) {
  if (selected == args_.selected) return;
  args_.selected = selected;
  const ui::Duration d = ui::motionDuration(this, 240ms);
  if (d.count() == 0) {
    t_.setValue(selected ? 1 : 0);
  } else {
    t_.animateTo(selected ? 1 : 0, d, ui::Curves::easeOutCubic());
  }
  // The content switches to its new foreground at once, while fill and corners still follow t_.
  rebuildContent();
  repaintFace();
}

// Computed from t_ on each call, so a repaint during the animation gets the corners of that
// moment. The direction is passed along because right-to-left layout puts the first button at the
// right end.
ui::CornerRadii DashboardConnectedButton::radii() const {
  return connectedButtonRadii(args_.first, args_.last, args_.outerRadius, args_.innerRadius, t_.value(),
                              layoutDirection() == Qt::RightToLeft);
}

// Deletes the old content at once, so pointers to it must not be kept across a selection or theme
// change. The widget the factory returns is owned by face_ from then on.
void DashboardConnectedButton::rebuildContent() {
  delete content_;
  content_ = nullptr;
  if (!args_.content) return;
  const auto scheme = ui::colorScheme(this);
  content_ = args_.content(args_.selected ? scheme->onPrimary : scheme->onSurfaceVariant);
  content_->setParent(face_);
  // Mouse events pass through the content to what lies beneath; without this, a child widget could
  // take the press.
  content_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Qt hides a widget when its parent changes, so it has to be shown again.
  content_->show();
  content_->setGeometry(face_->rect());
}

QSizeF DashboardConnectedButton::measure(const ui::BoxConstraints& c) const {
  // Loosened constraints let the content report its own size; the minimum is applied to the result
  // afterwards.
  const QSizeF s = content_ ? ui::measureWidget(content_, c.loosen()) : QSizeF();
  return c.constrain(s);
}

// Paints in order: fill, state overlay, focus ring. The fill blends from the idle colour to
// primary by t_, but the overlay's colour follows the selected flag and switches at once.
void DashboardConnectedButton::paintFace(QPainter& p, const QRectF& r) const {
  p.setRenderHint(QPainter::Antialiasing);
  const auto scheme = ui::colorScheme(const_cast<DashboardConnectedButton*>(this));
  const QPainterPath path = ui::roundedSuperellipsePath(r, radii());
  const ui::Color idle = args_.idleColor.value_or(DashboardColors::of(*scheme).block);
  p.fillPath(path, ui::Color::lerp(idle, scheme->primary, t_.value()).toQColor());
  const ui::Color fg = args_.selected ? scheme->onPrimary : scheme->onSurface;
  // Overlays do not add up: the first state that holds wins, so a button both focused and hovered
  // gets 0.1, not 0.18.
  const double overlay = pressed_ ? 0.1 : focused_ ? 0.1 : hovered_ ? 0.08 : 0;
  if (overlay > 0) p.fillPath(path, fg.withAlpha(overlay).toQColor());
  if (focused_ && hasFocus()) {
    ui::AppShape::of(radii()).withSide(ui::focusRingSide(*scheme, args_.selected)).paint(p, r);
  }
}

void DashboardConnectedButton::layoutChildren() {
  press_->setGeometry(rect());
  face_->setGeometry(rect());
  if (content_) content_->setGeometry(face_->rect());
}

void DashboardConnectedButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  // The press follows this pointer wherever on the button it lands (the
  // toolkit's probe sees only presses aimed at the face).
  press_->press(event->globalPosition());
  repaintFace();
  event->accept();
}

void DashboardConnectedButton::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_) press_->drag(event->globalPosition());
  ui::View::mouseMoveEvent(event);
}

void DashboardConnectedButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  // The press is ended before onPressed runs, so a handler that calls setSelected() finds the
  // button at rest. Releasing outside the rectangle cancels the click.
  pressed_ = false;
  press_->release();
  repaintFace();
  if (rect().contains(event->position().toPoint()) && args_.onPressed) args_.onPressed();
}

void DashboardConnectedButton::enterEvent(QEnterEvent*) {
  if (!hovered_) press_->hover(true);
  hovered_ = true;
  repaintFace();
}

void DashboardConnectedButton::leaveEvent(QEvent*) {
  if (hovered_) press_->hover(false);
  // Leaving ends the press for good: with pressed_ cleared, a later release does not call
  // onPressed.
  if (pressed_) press_->release();
  hovered_ = false;
  pressed_ = false;
  repaintFace();
}

// Keys activate on the way down and skip the press effect. Without a handler they go on to the
// base class.
void DashboardConnectedButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      args_.onPressed) {
    args_.onPressed();
    return;
  }
  ui::View::keyPressEvent(event);
}

void DashboardConnectedButton::focusInEvent(QFocusEvent* event) {
  focused_ = true;
  repaintFace();
  ui::View::focusInEvent(event);
}

void DashboardConnectedButton::focusOutEvent(QFocusEvent* event) {
  focused_ = false;
  repaintFace();
  ui::View::focusOutEvent(event);
}

void DashboardConnectedButton::dependenciesChanged() {
  // The foreground colour was handed over when the content was made, so a new colour scheme needs
  // new content.
  rebuildContent();
  ui::View::dependenciesChanged();
}

// ---- connected group -----------------------------------------------------------------------------

DashboardConnectedGroup::DashboardConnectedGroup(QWidget* parent) : ui::View(parent) {}

void DashboardConnectedGroup::add(DashboardConnectedButton* button) {
  button->setParent(this);
  button->installEventFilter(this);
  button->show();
  buttons_.push_back(button);
  // One more button narrows all the others, so the whole row is placed again; null skips the base
  // class's handling.
  resizeEvent(nullptr);
}

// As tall as the tallest button. Without a bounded width it asks for 0, which the constraints
// raise to their minimum.
QSizeF DashboardConnectedGroup::measure(const ui::BoxConstraints& c) const {
  double h = 0;
  for (auto* b : buttons_) h = std::max(h, ui::measureWidget(b, c.loosen()).height());
  const double w = c.hasBoundedWidth() ? c.maxWidth : 0;
  return c.constrain(QSizeF(w, h));
}

qreal DashboardConnectedGroup::maxIntrinsicWidth(qreal) const {
  // Also keeps the unsigned size() - 1 below from wrapping around. Three buttons, the widest 80,
  // give 3 * 80 + 2 * 3 = 246.
  if (buttons_.empty()) return 0;
  double widest = 0;
  const ui::BoxConstraints loose{0, ui::BoxConstraints::kInfinity, 0, ui::BoxConstraints::kInfinity};
  for (auto* b : buttons_) widest = std::max(widest, ui::measureWidget(b, loose).width());
  return widest * static_cast<double>(buttons_.size()) + 3 * static_cast<double>(buttons_.size() - 1);
}

void DashboardConnectedGroup::resizeEvent(QResizeEvent* event) {
  if (event) ui::View::resizeEvent(event);
  const std::size_t n = buttons_.size();
  if (n == 0) return;
  const double gap = 3;
  // Width 306 with three buttons gives 100 each, at x 0, 103 and 206; right-to-left mirrors this,
  // putting the first at 206. A group narrower than its gaps gives widths of 0, not negative ones.
  const double each = std::max(0.0, (width() - gap * static_cast<double>(n - 1)) / static_cast<double>(n));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (std::size_t i = 0; i < n; ++i) {
    const double h = height();
    double x = static_cast<double>(i) * (each + gap);
    if (rtl) x = width() - x - each;
    buttons_[i]->setGeometry(roundedRect(QRectF(x, (height() - h) / 2, each, h)));
  }
}

// Only changes the stacking order; the event still goes on to the button. raised_ turns null by
// itself if that widget is deleted.
bool DashboardConnectedGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w != raised_) {
      raised_ = w;
      w->raise();
    }
  }
  return ui::View::eventFilter(watched, event);
}

}  // namespace quorvex::views
