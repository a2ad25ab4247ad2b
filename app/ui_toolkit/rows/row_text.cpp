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
  updateGeometry();
  update();
}

void RowText::setStyle(std::optional<TextStyle> style) {
  style_ = std::move(style);
  update();
}

TextStyle RowText::resolvedStyle() const {
  TextStyle base = DefaultTextStyle::of(const_cast<RowText*>(this));
  return style_ ? base.merge(*style_) : base;
}

namespace {
double rowTextScale(const RowText* self) { return mediaSettingsOf(const_cast<RowText*>(self)).textScale; }
}  // namespace

QSizeF RowText::measure(const BoxConstraints& constraints) const {
  TextPainter tp({{text_, resolvedStyle()}}, maxLines_, rowTextScale(this));
  tp.layout(constraints.maxWidth);
  return constraints.constrain({std::ceil(tp.size().width()), tp.size().height()});
}

qreal RowText::minIntrinsicWidth(qreal height) const { return maxIntrinsicWidth(height); }

qreal RowText::maxIntrinsicWidth(qreal) const {
  TextPainter tp({{text_, resolvedStyle()}}, maxLines_, rowTextScale(this));
  tp.layout();
  return std::ceil(tp.maxIntrinsicWidth());
}

std::optional<qreal> RowText::baselineAt(qreal width) const {
  TextPainter tp({{text_, resolvedStyle()}}, maxLines_, rowTextScale(this));
  tp.layout(width);
  return tp.firstBaseline();
}

std::optional<qreal> RowText::baseline() const { return baselineAt(width() > 0 ? width() : BoxConstraints::kInfinity); }

void RowText::paintEvent(QPaintEvent*) {
  TextPainter tp({{text_, resolvedStyle()}}, maxLines_, rowTextScale(this));
  tp.layout(width());
  QPainter p(this);
  double x = 0;
  if (alignment_ & Qt::AlignRight) x = width() - tp.size().width();
  if (alignment_ & Qt::AlignHCenter) x = (width() - tp.size().width()) / 2;
  double y = (alignment_ & Qt::AlignTop) ? 0 : (height() - tp.size().height()) / 2;
  tp.paint(&p, {x, y});
}

}  // namespace quorvex::ui
