/*
 * Builds three kinds of chip from nested views, where an outer view sizes itself by measuring the
 * one inside and gives it a rectangle at layout. Chip puts its row in a Card, TonalChip wraps a
 * cap-centred label in padding and adds a press surface only when there is something to press, and
 * MetaChip pads and paints around its own label. Chip and MetaChip read their theme colours again
 * in dependenciesChanged, while TonalChip keeps the two colours it was given.
 */
#include "app/ui_toolkit/tonal/chip.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QPainter>

#include <algorithm>

namespace quorvex::ui {
namespace {

// Insets around one child.
class ChipPadding : public View {
 public:
  // The child must not be null; it is reparented here, so callers can build it without a parent.
  // Mouse events pass through to whatever surface holds the padding.
  ChipPadding(QMarginsF insets, QWidget* child, QWidget* parent) : View(parent), insets_(insets), child_(child) {
    child_->setParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSizeF measure(const BoxConstraints& c) const override {
    // The child is measured in what the insets leave, with its minimum loosened so that it reports
    // its natural size; the outer constraints apply only after the insets are added back.
    return c.constrain(measureWidget(child_, c.deflate(insets_).loosen()).grownBy(insets_));
  }
  std::optional<qreal> baseline() const override {
    const auto b = baselineOf(child_);
    // The child sits lower by the top inset, so its baseline does too: 10 inside the child with an
    // inset of 2 reads as 12 here.
    return b ? std::optional<qreal>(*b + insets_.top()) : std::nullopt;
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    child_->setGeometry(QRectF(QPointF(0, 0), QSizeF(size())).marginsRemoved(insets_).toRect());
  }

 private:
  QMarginsF insets_;
  QWidget* child_;
};

// The chip's content row: label (which gives way) and the cross, 6 apart.
class ChipRow : public View {
 public:
  ChipRow(StyledText* label, GlyphIcon* cross, QWidget* parent) : View(parent), label_(label), cross_(cross) {
    label_->setParent(this);
    if (cross_) cross_->setParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSizeF measure(const BoxConstraints& c) const override {
    const double crossW = cross_ ? kCrossSize + kChipGap : 0;
    // The cross and its gap are taken off first, so in a tight row only the label shrinks, down to
    // 0 at the least.
    const QSizeF l = measureWidget(
        label_, BoxConstraints{0, std::max(0.0, c.maxWidth - crossW), 0, BoxConstraints::kInfinity});
    return c.constrain(QSizeF(l.width() + crossW, std::max(l.height(), cross_ ? kCrossSize : 0.0)));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const double crossW = cross_ ? kCrossSize + kChipGap : 0;
    const double labelW = std::max(0.0, width() - crossW);
    const QSizeF l = measureWidget(label_, BoxConstraints{0, labelW, 0, BoxConstraints::kInfinity});
    // The label gets all the width left beside the cross, even when its text is narrower, and both
    // are centred vertically. Right to left, the two swap edges: the cross moves to x = 0 and the
    // label ends at the right edge.
    QRectF labelRect(0, (height() - l.height()) / 2, labelW, l.height());
    QRectF crossRect(width() - kCrossSize, (height() - kCrossSize) / 2, kCrossSize, kCrossSize);
    if (layoutDirection() == Qt::RightToLeft) {
      labelRect.moveRight(width());
      crossRect.moveLeft(0);
    }
    label_->setGeometry(labelRect.toRect());
    if (cross_) cross_->setGeometry(crossRect.toRect());
  }

 private:
  StyledText* label_;
  GlyphIcon* cross_;
};

// Opens a painter on the widget itself, so it may only be called from that widget's paintEvent.
void fillChipShape(QWidget* w, Color color, double radius) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(AppShape::all(radius).outerPath(QRectF(w->rect())), color.toQColor());
}

}  // namespace

Chip::Chip(QString label, std::function<void()> onDeleted, std::function<void()> onPressed, bool selected,
           QWidget* parent)
    : View(parent), look_(chipLookOf(bool(onDeleted), bool(onPressed), selected)) {
  // Label and cross start without a parent; ChipRow adopts them below. Both must exist before
  // restyle(), which colours them.
  label_ = new StyledText(std::move(label), std::nullopt, 1);
  if (look_.deletable) {
    cross_ = new GlyphIcon(Glyphs::close());
    cross_->setIconSize(kCrossSize);
  }
  restyle();
  // A chip has a single tap action. When it is deletable, the tap removes it and onPressed is not
  // used.
  std::function<void()> tap = look_.deletable ? std::move(onDeleted) : std::move(onPressed);
  auto* row = new ChipRow(label_, cross_, nullptr);
  card_ = new Card(row,
                   CardArgs{.inert = look_.isStatic,
                            .enterActionOnRight = false,
                            .selected = look_.selectedLook,
                            .fillWhenSelected = true,
                            .error = false,
                            .onPressed = std::move(tap),
                            .padding = QMarginsF(look_.leftPadding, 0, look_.rightPadding, 0),
                            .shape = AppShape::all(1000)},
                   this);
}

QSizeF Chip::measure(const BoxConstraints& c) const {
  // The card is measured at exactly the section height, so only its width varies with the content;
  // the caller's constraints can still override both.
  const double h = sideOf(TonalButtonSize::section);
  const QSizeF s = measureWidget(card_, BoxConstraints{0, c.maxWidth, h, h});
  return c.constrain(QSizeF(s.width(), h));
}

void Chip::layoutChildren() { card_->setGeometry(rect()); }

// Chips are often made before they are placed: the colours are read again
// under the theme they end up in.
void Chip::restyle() {
  const ColorScheme& scheme = *Theme::of(this)->colorScheme();
  TextStyle style = textStyleOf(this, AppTextStyle::subheadline, true);
  style.color = look_.selectedLook ? scheme.onPrimary : scheme.onSurface;
  // The constructor's call creates the style scope around the label; later calls update that same
  // scope, so theme changes do not pile up new ones.
  if (!labelStyle_) labelStyle_ = new DefaultTextStyle(label_, style);
  else labelStyle_->setStyle(style);
  if (cross_) cross_->setColor(scheme.onSurfaceVariant);
}

void Chip::dependenciesChanged() {
  restyle();
  View::dependenciesChanged();
}

// The cap height depends on the text scale as well as the font size, which is why it is worked out
// again in dependenciesChanged.
CapCentered::CapCentered(double fontSize, QWidget* child, QWidget* parent)
    : View(parent), fontSize_(fontSize), capHeight_(capHeightOf(fontSize, mediaSettingsOf(this).textScale)),
      child_(child) {
  child_->setParent(this);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CapCentered::setFontSize(double fontSize) {
  fontSize_ = fontSize;
  setCapHeight(capHeightOf(fontSize_, mediaSettingsOf(this).textScale));
}

void CapCentered::dependenciesChanged() { setCapHeight(capHeightOf(fontSize_, mediaSettingsOf(this).textScale)); }

void CapCentered::setCapHeight(double capHeight) {
  // Only a new value lays the child out again.
  if (capHeight == capHeight_) return;
  capHeight_ = capHeight;
  // The box may keep its size when the cap height changes, and then no resize event would move the
  // child, so it is placed here directly.
  place();
  updateGeometry();
}

QSizeF CapCentered::measure(const BoxConstraints& c) const { return measureWidget(child_, c); }

// A child without a baseline is treated as if its baseline were its bottom edge. For a child 20
// high in a box of that height, with a cap height of 10 and a baseline at 16, the band runs from 6
// to 16; centring it at 10 takes a top of -1.
double CapCentered::childTop() const {
  const double h = measureWidget(child_, BoxConstraints::loose(QSizeF(width(), BoxConstraints::kInfinity))).height();
  const double base = baselineOf(child_).value_or(h);
  return capCenteredTop(h, capHeight_, base);
}

std::optional<qreal> CapCentered::baseline() const {
  const auto b = baselineOf(child_);
  if (!b) return std::nullopt;
  return *b + childTop();
}

void CapCentered::place() {
  ++layouts_;
  // The child is given the box's full height and only shifted, so a negative top moves it up
  // without making it smaller.
  child_->setGeometry(QRectF(0, childTop(), width(), height()).toRect());
}

void CapCentered::resizeEvent(QResizeEvent*) { place(); }

double chipLabelWidth(QWidget* context, const QString& label) {
  // Uses the same text style arguments as the TonalChip constructor. The two must change together,
  // or the width reserved through widthOf no longer fits the chip that is built.
  return MeasureScope::of(context).computeTextSize(label, textStyleOf(context, AppTextStyle::caption1, true)).width();
}

double TonalChip::widthOf(QWidget* context, const QString& label) {
  return tonalChipWidthFor(chipLabelWidth(context, label));
}

TonalChip::TonalChip(QString label, Color backgroundColor, Color foregroundColor, std::function<void()> onPressed,
                     QWidget* parent)
    : View(parent), background_(backgroundColor) {
  TextStyle style = textStyleOf(this, AppTextStyle::caption1, true);
  style.color = foregroundColor;
  text_ = new StyledText(std::move(label), style, 1);
  // The nesting runs from the inside out: text, cap centring, padding. 12 stands in when the style
  // carries no font size.
  cap_ = new CapCentered(style.fontSize.value_or(12), text_, nullptr);
  padded_ = new ChipPadding(QMarginsF(kTonalChipPadX, kTonalChipPadY, kTonalChipPadX, kTonalChipPadY), cap_, nullptr);
  if (onPressed) {
    surface_ = new PressSurface(this);
    surface_->setColor(backgroundColor);
    surface_->setShape(AppShape::all(kTonalChipRadius));
    surface_->setLook(PressLook::ink);
    surface_->setSide(BorderSide::none());
    surface_->setInkColor(foregroundColor);
    surface_->setPadding(QMarginsF());
    // The empty minimum, tap target and padding keep the surface from adding size of its own, so a
    // pressable chip takes the same space as a plain one.
    surface_->setMinimum(BoxConstraints{});
    surface_->setTapTarget(QSizeF());
    surface_->setOnPressed(std::move(onPressed));
    surface_->setReportsHover(false);
    surface_->setHoverTint(true);
    surface_->setChildFills(true);
    surface_->setChild(padded_);
  } else {
    // No input at all: hover, focus and taps go to what lies below.
    padded_->setParent(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
}

const QString& TonalChip::label() const { return text_->text(); }

void TonalChip::setLabel(QString label) {
  if (label == text_->text()) return;
  // The label fills the chip less its padding: a new width reaches it
  // through the chip's own resize.
  text_->setText(std::move(label));
  updateGeometry();
}

// Measures the padded label whether or not a surface surrounds it, which keeps both forms the same
// size.
QSizeF TonalChip::measure(const BoxConstraints& c) const { return measureWidget(padded_, c); }

void TonalChip::layoutChildren() {
  // With a surface, padded_ is its child and is placed by it; setting its geometry here as well
  // would compete with that.
  if (surface_) surface_->setGeometry(rect());
  else padded_->setGeometry(rect());
}

void TonalChip::paintEvent(QPaintEvent*) {
  // The press surface has its own colour and shape, so the chip paints a background only when
  // there is none.
  if (!surface_) fillChipShape(this, background_, kTonalChipRadius);
}

MetaChip::MetaChip(QString label, QWidget* parent) : View(parent) {
  // The label's colour comes from a scope restyled with the fill: a chip
  // made before it is placed learns both from the theme it is shown under.
  labelStyle_ = new DefaultTextStyle(this, labelStyleHere());
  label_ = new StyledText(std::move(label), std::nullopt, 1, this);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  fill_ = colorOf(raisedSurfaceLevel(this), *Theme::of(this)->colorScheme());
}

TextStyle MetaChip::labelStyleHere() {
  TextStyle style = textStyleOf(this, AppTextStyle::caption2, true);
  style.color = Theme::of(this)->colorScheme()->onSurfaceVariant;
  return style;
}

void MetaChip::dependenciesChanged() {
  // The fill and the label colour are refreshed together so that they come from the same theme.
  // The fill is only a stored value, hence the explicit update() to repaint it.
  fill_ = colorOf(raisedSurfaceLevel(this), *Theme::of(this)->colorScheme());
  labelStyle_->setStyle(labelStyleHere());
  update();
}

QSizeF MetaChip::measure(const BoxConstraints& c) const {
  // These margins must match those in layoutChildren, or the label gets a different room from the
  // one it was measured for.
  const QMarginsF m(kMetaChipPadX, kMetaChipPadY, kMetaChipPadX, kMetaChipPadY);
  return c.constrain(measureWidget(label_, c.deflate(m).loosen()).grownBy(m));
}

void MetaChip::layoutChildren() {
  label_->setGeometry(QRectF(QPointF(0, 0), QSizeF(size()))
                          .marginsRemoved(QMarginsF(kMetaChipPadX, kMetaChipPadY, kMetaChipPadX, kMetaChipPadY))
                          .toRect());
}

void MetaChip::paintEvent(QPaintEvent*) { fillChipShape(this, fill_, 8); }

}  // namespace quorvex::ui
