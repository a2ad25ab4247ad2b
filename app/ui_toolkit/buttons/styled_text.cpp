#include "app/ui_toolkit/buttons/styled_text.h"

#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace quorvex::ui {

QString elideToLines(const QString& text, const TextStyle& style, int maxLines, double width, double textScale,
                     bool* cut) {
  *cut = false;
  if (maxLines < 1 || !std::isfinite(width)) return text;
  QTextLayout layout(text, style.toQFont(textScale));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lastStart = 0, lines = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(0.0, width));
    if (lines == maxLines) {
      *cut = true;
      break;
    }
    lastStart = line.textStart();
    ++lines;
  }
  layout.endLayout();
  if (!*cut) return text;
  const QFontMetricsF metrics(style.toQFont(textScale));
  // The last line is laid out alone and loses its tail to the ellipsis.
  const QString tail = metrics.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, std::max(0.0, width) - 1);
  return text.left(lastStart) + tail;
}

StyledText::StyledText(QString text, std::optional<TextStyle> style, std::optional<int> maxLines, QWidget* parent)
    : View(parent), text_(std::move(text)), style_(std::move(style)), maxLines_(maxLines) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StyledText::setText(QString text) {
  text_ = std::move(text);
  updateGeometry();
  update();
}

TextStyle StyledText::styleNow() const {
  TextStyle s = DefaultTextStyle::of(const_cast<StyledText*>(this));
  return style_ ? s.merge(*style_) : s;
}

QSizeF StyledText::measure(const BoxConstraints& c) const {
  const double scale = mediaSettingsOf(const_cast<StyledText*>(this)).textScale;
  bool cut = false;
  const QString shown = maxLines_ ? elideToLines(text_, styleNow(), *maxLines_, c.maxWidth, scale, &cut) : text_;
  TextPainter t({TextRun{shown, styleNow()}}, maxLines_, scale);
  t.layout(c.maxWidth);
  return c.constrain(QSizeF(std::ceil(t.size().width()), std::ceil(t.size().height())));
}

std::optional<qreal> StyledText::baseline() const {
  TextPainter t({TextRun{text_, styleNow()}}, 1, mediaSettingsOf(const_cast<StyledText*>(this)).textScale);
  t.layout();
  return t.firstBaseline();
}

void StyledText::paintEvent(QPaintEvent*) {
  const double scale = mediaSettingsOf(this).textScale;
  const TextStyle style = styleNow();
  bool cut = false;
  const QString shown = maxLines_ ? elideToLines(text_, style, *maxLines_, width(), scale, &cut) : text_;
  cut_ = cut;
  {
    QPainter p(this);
    TextPainter t({TextRun{shown, style}}, maxLines_, scale);
    t.setAlignment(alignment_);
    t.layout(width());
    t.paint(&p, QPointF(0, std::max(0.0, (height() - t.size().height()) / 2)));
  }
  if (onPainted) onPainted();
}

void StyledText::setMaxLines(std::optional<int> maxLines) {
  if (maxLines == maxLines_) return;
  maxLines_ = maxLines;
  updateGeometry();
  update();
}

void StyledText::setTextAlignment(Qt::Alignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  update();
}

void StyledText::dependenciesChanged() {
  updateGeometry();
  update();
}

}  // namespace quorvex::ui
