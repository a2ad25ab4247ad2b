/*
 * Text views for values that change often, which keep their computed fonts, cuts and layouts from
 * one paint to the next. The single line checks its kept values on each paint and renews only
 * those whose inputs changed. LiveSpans joins pieces of differently styled text and takes both its
 * size and its painting from one kept layout.
 */
#include "app/pages/dashboard/live_text.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/elided_line.h"
#include "app/views/record_views.h"

#include <QPainter>

#include <algorithm>
#include <optional>

namespace quorvex::pages {

namespace {

// A line that keeps its font and its cut text while its text, width and
// looks stay: a live table repaints the cells of every row that moved on
// each poll, and cutting the text measures it once more than drawing it.
// It paints as RecordLineText does, through the same kept line.
class LiveLineText : public views::RecordLineText {
 public:
  LiveLineText(QString text, LiveStyle style, Qt::Alignment align)
      : views::RecordLineText(std::move(text), std::move(style), align), align_(align) {}
  LiveLineText(std::function<QString()> text, LiveStyle style, Qt::Alignment align)
      : views::RecordLineText(std::move(text), std::move(style), align), align_(align) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::TextStyle style = this->style();
    // The looks come first because the cut depends on the font: new looks drop the cut, and the
    // next step makes it again.
    if (!looks_ || !(looks_->style == style)) {
      const double scale = ui::mediaSettingsOf(this).textScale;
      looks_ = Looks{style, style.toQFont(scale), style.color.value_or(ui::colorScheme(this)->onSurface).toQColor()};
      shown_.reset();
    }
    // Text and width are compared on each paint, so a change is noticed without any call that
    // clears the cut.
    if (!shown_ || shown_->text != text() || shown_->width != width()) {
      shown_ = Shown{text(), width(), ui::withoutBidiControls(views::elidedLine(looks_->font, text(), width()))};
    }
    QPainter p(this);
    p.setFont(looks_->font);
    p.setPen(looks_->color);
    kept_.draw(p, QRectF(rect()), int(align_ | Qt::AlignVCenter), shown_->cut);
  }
  // The text scale and the fallback colour are not part of the style comparison in paintEvent, so
  // dropping the looks here is what renews them.
  void dependenciesChanged() override {
    looks_.reset();
    shown_.reset();
    views::RecordLineText::dependenciesChanged();
  }

 private:
  struct Looks {
    ui::TextStyle style;
    QFont font;
    QColor color;
  };
  struct Shown {
    QString text;
    int width = 0;
    QString cut;
  };
  Qt::Alignment align_;
  std::optional<Looks> looks_;
  std::optional<Shown> shown_;
};

}  // namespace

QWidget* liveTextLine(const QString& text, LiveStyle style, Qt::Alignment align) {
  return new LiveLineText(text, std::move(style), align);
}

QWidget* liveTextLine(std::function<QString()> text, LiveStyle style, Qt::Alignment align) {
  return new LiveLineText(std::move(text), std::move(style), align);
}

LiveSpans::LiveSpans(std::vector<Span> spans, QWidget* parent)
    : ui::View(parent), spans_(std::move(spans)), kept_(std::make_unique<views::DashboardKeptText>()) {}

// Defined here, where DashboardKeptText is a complete type, as unique_ptr needs to delete it.
LiveSpans::~LiveSpans() = default;

int LiveSpans::layouts() const { return kept_->layouts(); }

// Leaves a source in place, and the next dependenciesChanged() then replaces these spans with the
// source's.
void LiveSpans::setSpans(std::vector<Span> spans) {
  spans_ = std::move(spans);
  updateGeometry();
  update();
}

// An empty source stops later refreshes and keeps the current spans.
void LiveSpans::setSource(std::function<std::vector<Span>()> source) {
  source_ = std::move(source);
  if (source_) setSpans(source_());
}

void LiveSpans::dependenciesChanged() {
  // The spans are renewed before updateGeometry(), since measuring reads them.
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

// The const_cast only serves the style lookups, which take a non-const widget. The result belongs
// to kept_, so use it before the next call.
const ui::TextPainter& LiveSpans::laid() const {
  auto* self = const_cast<LiveSpans*>(this);
  return kept_->laid(runsOf(spans_, self), 1, ui::mediaSettingsOf(self).textScale);
}

QSizeF LiveSpans::measure(const ui::BoxConstraints& c) const { return c.constrain(laid().size()); }

void LiveSpans::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setClipRect(rect());
  const ui::TextPainter& p = laid();
  // Right-aligned text 60 wide in a view of 80 starts at 20. Text wider than the view starts at 0,
  // so its beginning stays visible and the clip cuts the end.
  const double x = (alignment_ & Qt::AlignRight) ? std::max(0.0, width() - p.size().width()) : 0.0;
  p.paint(&painter, QPointF(x, (height() - p.size().height()) / 2));
}

}  // namespace quorvex::pages
