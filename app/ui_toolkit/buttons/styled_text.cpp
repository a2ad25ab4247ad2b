#include "app/ui_toolkit/buttons/styled_text.h"

#include "app/ui_toolkit/bounded_caches.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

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

struct StyledText::Laid {
  TextStyle style;
  double scale = 1.0;
  // By the width it was measured at: a box measures at a few (its own, an
  // unbounded one), and never keeps more than these.
  static constexpr std::size_t kWidthsKept = 4;
  std::vector<std::pair<double, QSizeF>> measured;
  std::optional<std::optional<double>> baseline;
  std::optional<int> paintWidth;
  bool cut = false;
  std::unique_ptr<TextPainter> painter;
};

StyledText::StyledText(QString text, std::optional<TextStyle> style, std::optional<int> maxLines, QWidget* parent)
    : View(parent), text_(std::move(text)), style_(std::move(style)), maxLines_(maxLines) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

StyledText::~StyledText() = default;

void StyledText::setText(QString text) {
  // A row rebound to another item sets its labels again, mostly as they were.
  if (text == text_) return;
  text_ = std::move(text);
  laid_.reset();
  updateGeometry();
  update();
}

TextStyle StyledText::styleNow() const {
  TextStyle s = DefaultTextStyle::of(const_cast<StyledText*>(this));
  return style_ ? s.merge(*style_) : s;
}

namespace {

// A text's laid-out size is a function of the text, its style, its line
// limit, the width and the scale (and the application font the style falls
// back on). Layouts measure the same texts at the same widths again and
// again (a dashboard's flex tries widths, a window being resized comes back
// to the same ones), and laying text out dominated those passes: sizes are
// kept here, for every text view alike.
struct MeasuredText {
  QString text;
  TextStyle style;
  std::optional<int> maxLines;
  double width;
  double scale;
  QFont appFont;
  QSizeF size;
};

struct MeasuredTextHash {
  std::size_t operator()(const MeasuredText& k) const {
    return qHashMulti(0, k.text, k.width, k.scale, k.maxLines.value_or(-1));
  }
};

struct SameMeasuredText {
  bool operator()(const MeasuredText& a, const MeasuredText& b) const {
    return a.width == b.width && a.scale == b.scale && a.maxLines == b.maxLines && a.text == b.text &&
           a.style == b.style && a.appFont == b.appFont;
  }
};

using MeasureCache = ForgetfulTable<MeasuredText, MeasuredTextHash, SameMeasuredText>;

MeasureCache& measureCache() {
  static MeasureCache cache(4096);
  return cache;
}

}  // namespace

StyledText::Laid& StyledText::laid(const TextStyle& style, double scale) const {
  if (!laid_ || !(laid_->style == style) || laid_->scale != scale) {
    laid_ = std::make_unique<Laid>();
    laid_->style = style;
    laid_->scale = scale;
  }
  return *laid_;
}

// This view's own sizes first, then the sizes every text view shares.
QSizeF StyledText::measure(const BoxConstraints& c) const {
  const double scale = mediaSettingsOf(const_cast<StyledText*>(this)).textScale;
  const TextStyle style = styleNow();
  Laid& l = laid(style, scale);
  for (const auto& [w, size] : l.measured)
    if (w == c.maxWidth) return c.constrain(size);
  MeasuredText key{text_, style, maxLines_, c.maxWidth, scale, QGuiApplication::font(), QSizeF()};
  QSizeF size;
  if (const MeasuredText* known = measureCache().find(key)) {
    size = known->size;
  } else {
    bool cut = false;
    const QString shown = maxLines_ ? elideToLines(text_, style, *maxLines_, c.maxWidth, scale, &cut) : text_;
    TextPainter t({TextRun{shown, style}}, maxLines_, scale);
    t.layout(c.maxWidth);
    ++layouts_;
    size = QSizeF(std::ceil(t.size().width()), std::ceil(t.size().height()));
    key.size = size;
    measureCache().insert(std::move(key));
  }
  if (l.measured.size() >= Laid::kWidthsKept) l.measured.erase(l.measured.begin());
  l.measured.emplace_back(c.maxWidth, size);
  return c.constrain(size);
}

std::optional<qreal> StyledText::baseline() const {
  const double scale = mediaSettingsOf(const_cast<StyledText*>(this)).textScale;
  const TextStyle style = styleNow();
  Laid& l = laid(style, scale);
  if (!l.baseline) {
    TextPainter t({TextRun{text_, style}}, 1, scale);
    t.layout();
    ++layouts_;
    l.baseline = t.firstBaseline();
  }
  return *l.baseline;
}

void StyledText::paintEvent(QPaintEvent*) {
  const double scale = mediaSettingsOf(this).textScale;
  const TextStyle style = styleNow();
  Laid& l = laid(style, scale);
  if (!l.painter || l.paintWidth != width()) {
    bool cut = false;
    const QString shown = maxLines_ ? elideToLines(text_, style, *maxLines_, width(), scale, &cut) : text_;
    auto t = std::make_unique<TextPainter>(std::vector<TextRun>{TextRun{shown, style}}, maxLines_, scale);
    t->setAlignment(alignment_);
    t->layout(width());
    ++layouts_;
    l.painter = std::move(t);
    l.paintWidth = width();
    l.cut = cut;
  }
  cut_ = l.cut;
  {
    QPainter p(this);
    const TextPainter& t = *l.painter;
    t.paint(&p, QPointF(0, std::max(0.0, (height() - t.size().height()) / 2)));
  }
  if (onPainted) onPainted();
}

void StyledText::setMaxLines(std::optional<int> maxLines) {
  if (maxLines == maxLines_) return;
  maxLines_ = maxLines;
  laid_.reset();
  updateGeometry();
  update();
}

void StyledText::setTextAlignment(Qt::Alignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  laid_.reset();
  update();
}

void StyledText::dependenciesChanged() {
  laid_.reset();
  updateGeometry();
  update();
}

}  // namespace quorvex::ui
