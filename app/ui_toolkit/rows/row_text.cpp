/*
 * Measures, places and paints one string through a pair of layouts looked up by width. Measuring,
 * the baseline and painting share that lookup, so a width still held there costs no new layout.
 * The resolved style is kept apart from the layouts: new text drops just the layouts, while a new
 * style or a changed scope drops both.
 */
#include "app/ui_toolkit/rows/row_text.h"

#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"

#include <QPainter>

#include <cmath>

namespace quorvex::ui {

RowText::RowText(QString text, std::optional<int> maxLines, QWidget* parent)
    : View(parent), text_(std::move(text)), maxLines_(maxLines) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  forgetLayouts();
  updateGeometry();
  update();
}

void RowText::setStyle(std::optional<TextStyle> style) {
  style_ = std::move(style);
  resolved_.reset();
  forgetLayouts();
  update();
}

// Scopes that change (style, text scale, a new parent) come back here.
void RowText::dependenciesChanged() {
  resolved_.reset();
  forgetLayouts();
  View::dependenciesChanged();
}

void RowText::forgetLayouts() {
  // Emptying the pointers is enough: the lookup tests the pointer before the width, so a leftover
  // width can't match.
  for (Layout& l : layouts_) l.text.reset();
}

TextStyle RowText::resolvedStyle() const {
  if (!resolved_) {
    const TextStyle base = DefaultTextStyle::of(const_cast<RowText*>(this));
    resolved_ = style_ ? base.merge(*style_) : base;
  }
  return *resolved_;
}

namespace {
double rowTextScale(const RowText* self) { return mediaSettingsOf(const_cast<RowText*>(self)).textScale; }
}  // namespace

const TextPainter& RowText::laidOut(double width) const {
  const double key = std::isfinite(width) ? width : BoxConstraints::kInfinity;
  for (const Layout& l : layouts_)
    if (l.text && l.width == key) return *l.text;
  // The slots are overwritten in turn, so a returned reference survives one further miss, but not
  // a second one or forgetLayouts().
  Layout& slot = layouts_[nextLayout_];
  nextLayout_ = (nextLayout_ + 1) % layouts_.size();
  slot.width = key;
  slot.text = std::make_unique<TextPainter>(std::vector<TextRun>{{text_, resolvedStyle()}}, maxLines_, rowTextScale(this));
  slot.text->layout(key);
  return *slot.text;
}

QSizeF RowText::measure(const BoxConstraints& constraints) const {
  const TextPainter& tp = laidOut(constraints.maxWidth);
  // Rounded up so that a whole-pixel widget isn't narrower than its text: 40.2 gives 41.
  return constraints.constrain({std::ceil(tp.size().width()), tp.size().height()});
}

qreal RowText::minIntrinsicWidth(qreal height) const { return maxIntrinsicWidth(height); }

// Uses a painter of its own, so asking for the natural width pushes neither kept layout out.
qreal RowText::maxIntrinsicWidth(qreal) const {
  // One unbroken line, as wide as the first line's natural width.
  TextPainter tp({{text_, resolvedStyle()}}, 1, rowTextScale(this));
  tp.layout();
  return std::ceil(tp.size().width());
}

std::optional<qreal> RowText::baselineAt(qreal width) const { return laidOut(width).firstBaseline(); }

// Before the widget has a width, the baseline comes from the unbounded layout.
std::optional<qreal> RowText::baseline() const { return baselineAt(width() > 0 ? width() : BoxConstraints::kInfinity); }

void RowText::paintEvent(QPaintEvent*) {
  const TextPainter& tp = laidOut(width());
  QPainter p(this);
  double x = 0;
  if (alignment_ & Qt::AlignRight) x = width() - tp.size().width();
  if (alignment_ & Qt::AlignHCenter) x = (width() - tp.size().width()) / 2;
  double y = (alignment_ & Qt::AlignTop) ? 0 : (height() - tp.size().height()) / 2;
  tp.paint(&p, {x, y});
}

}  // namespace quorvex::ui
