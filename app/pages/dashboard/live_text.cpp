#include "app/pages/dashboard/live_text.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/record_views.h"

#include <QPainter>

#include <algorithm>

namespace quorvex::pages {

QWidget* liveTextLine(const QString& text, LiveStyle style, Qt::Alignment align) {
  return new views::RecordLineText(text, std::move(style), align);
}

QWidget* liveTextLine(std::function<QString()> text, LiveStyle style, Qt::Alignment align) {
  return new views::RecordLineText(std::move(text), std::move(style), align);
}

LiveSpans::LiveSpans(std::vector<Span> spans, QWidget* parent) : ui::View(parent), spans_(std::move(spans)) {}

void LiveSpans::setSpans(std::vector<Span> spans) {
  spans_ = std::move(spans);
  updateGeometry();
  update();
}

void LiveSpans::setSource(std::function<std::vector<Span>()> source) {
  source_ = std::move(source);
  if (source_) setSpans(source_());
}

void LiveSpans::dependenciesChanged() {
  if (source_) spans_ = source_();
  updateGeometry();
  ui::View::dependenciesChanged();
}

QString LiveSpans::text() const {
  QString out;
  for (const Span& s : spans_) out += s.text;
  return out;
}

namespace {
std::vector<ui::TextRun> runsOf(const std::vector<LiveSpans::Span>& spans, QWidget* context) {
  std::vector<ui::TextRun> runs;
  for (const auto& s : spans) {
    ui::TextStyle st = s.style(context);
    if (!st.color) st.color = ui::colorScheme(context)->onSurface;
    runs.push_back(ui::TextRun{s.text, st});
  }
  return runs;
}
}  // namespace

QSizeF LiveSpans::measure(const ui::BoxConstraints& c) const {
  auto* self = const_cast<LiveSpans*>(this);
  ui::TextPainter p(runsOf(spans_, self), 1, ui::mediaSettingsOf(self).textScale);
  p.layout();
  return c.constrain(p.size());
}

void LiveSpans::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setClipRect(rect());
  ui::TextPainter p(runsOf(spans_, this), 1, ui::mediaSettingsOf(this).textScale);
  p.layout();
  const double x = (alignment_ & Qt::AlignRight) ? std::max(0.0, width() - p.size().width()) : 0.0;
  p.paint(&painter, QPointF(x, (height() - p.size().height()) / 2));
}

}  // namespace quorvex::pages
