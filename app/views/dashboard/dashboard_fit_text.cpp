#include "app/views/dashboard/dashboard_kit.h"

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_kit_util.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::views {

using kit::snapped;
using kit::textScaleAt;

// ---- fit text ------------------------------------------------------------------------------------

DashboardFitText::DashboardFitText(QString text, ui::TextStyle style, QWidget* parent)
    : ui::View(parent), text_(std::move(text)), style_(std::move(style)) {}

void DashboardFitText::setText(QString text) {
  if (text == text_) return;
  text_ = std::move(text);
  updateGeometry();
  resizeEvent(nullptr);
  update();
}

void DashboardFitText::setStyle(ui::TextStyle style) {
  if (style == style_) return;
  style_ = std::move(style);
  updateGeometry();
  resizeEvent(nullptr);
  update();
}

double dashboardFitScale(QWidget* context, const QString& text, const ui::TextStyle& style, double available) {
  const double natural = ui::EmojiText::widthOf(context, text, style);
  const DashboardFitText::Fit fit = DashboardFitText::fitFor(std::ceil(natural), available);
  if (fit.cut) return 0.75;
  double scale = fit.scale;
  // Type does not narrow exactly in proportion to its size: measure the
  // shrunk text and shrink a little more while it still would be cut.
  for (int step = 0; step < 4 && scale < 1 && style.fontSize; ++step) {
    ui::TextStyle shrunk = style;
    shrunk.fontSize = *style.fontSize * scale;
    const double w = std::ceil(ui::EmojiText::widthOf(context, text, shrunk));
    if (w <= available) break;
    scale = std::max(0.75, scale * available / w - 0.005);
  }
  return scale;
}

double dashboardTwoLineScale(QWidget* context, const QString& text, const ui::TextStyle& style, double available) {
  // The split whose longer line is shortest.
  QString longer;
  double best = -1;
  for (qsizetype i = text.indexOf(u' '); i >= 0; i = text.indexOf(u' ', i + 1)) {
    const QString a = text.left(i), b = text.mid(i + 1);
    const double wa = ui::EmojiText::widthOf(context, a, style), wb = ui::EmojiText::widthOf(context, b, style);
    if (best < 0 || std::max(wa, wb) < best) {
      best = std::max(wa, wb);
      longer = wa >= wb ? a : b;
    }
  }
  if (best < 0) return 0;
  const double scale = dashboardFitScale(context, longer, style, available);
  ui::TextStyle shrunk = style;
  if (style.fontSize) shrunk.fontSize = *style.fontSize * scale;
  return std::ceil(ui::EmojiText::widthOf(context, longer, shrunk)) <= available ? scale : 0;
}

DashboardFitText::Fit DashboardFitText::fitFor(double natural, double available) {
  if (natural <= available || natural <= 0) return {1, false};
  if (0.75 * natural > available) return {1, true};
  return {available / natural, false};
}

const ui::TextPainter& DashboardFitText::natural() const {
  return natural_.laid({ui::TextRun{text_, style_}}, 1, textScaleAt(const_cast<DashboardFitText*>(this)));
}

double DashboardFitText::naturalWidth() const { return natural().maxIntrinsicWidth(); }

DashboardFitText::Fit DashboardFitText::fit() const { return fitFor(naturalWidth(), width()); }

QSizeF DashboardFitText::measure(const ui::BoxConstraints& c) const {
  const ui::TextPainter& t = natural();
  return c.constrain(QSizeF(std::ceil(t.maxIntrinsicWidth()), std::ceil(t.size().height())));
}

void DashboardFitText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double scale = textScaleAt(this);
  const Fit f = fit();
  const ui::TextPainter* laid = &natural();
  if (f.cut) {
    const double w = width();
    if (!elided_ || elided_->text != text_ || !(elided_->style == style_) || elided_->scale != scale ||
        elided_->width != w) {
      bool cut = false;
      elided_ = Elided{text_, style_, scale, w, ui::elideToLines(text_, style_, 1, w, scale, &cut)};
    }
    laid = &cut_.laid({ui::TextRun{elided_->shown, style_}}, 1, scale);
  }
  const ui::TextPainter& t = *laid;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.translate(rtl ? width() : 0, height() / 2.0);
  p.scale(f.scale, f.scale);
  const double x = rtl ? -t.size().width() : 0;
  t.paint(&p, QPointF(x, -t.size().height() / 2));
}

void DashboardFitText::resizeEvent(QResizeEvent* event) {
  if (event) ui::View::resizeEvent(event);
  setToolTip(fit().cut ? text_ : QString());
}

// ---- fade out -------------------------------------------------------------------------------------

namespace {

constexpr int kFadeExtent = 44;

QLinearGradient fadeGradient(double height) {
  QLinearGradient g(0, 0, 0, height);
  g.setColorAt(0, Qt::black);
  g.setColorAt(DashboardFadeOut::fadeStop(height), Qt::black);
  g.setColorAt(1, Qt::transparent);
  return g;
}

// What of `all` the painter's pass repaints, in its logical coordinates:
// the system clip the window's repaint set (device pixels), or all of it.
QRegion paintedPart(QPainter* p, const QRect& all) {
  const QRegion device = p->paintEngine() ? p->paintEngine()->systemClip() : QRegion();
  bool invertible = false;
  const QTransform toLogical = p->deviceTransform().inverted(&invertible);
  if (device.isEmpty() || !invertible) return all;
  QRegion out;
  // A pixel more on each side: a fractional scale must not lose a row.
  for (const QRect& r : device) out += toLogical.mapRect(QRectF(r)).toAlignedRect().adjusted(-1, -1, 1, 1);
  return out & all;
}

}  // namespace

// The list's own effect: everything above the strip is the list painted as
// it is; the strip is rendered into a pixmap, masked by the gradient and
// drawn over what lies below the list. Input does not see the effect.
class DashboardFadeOut::StripEffect final : public QGraphicsEffect {
 public:
  explicit StripEffect(QWidget* list) : QGraphicsEffect(list), list_(list) {}
  int renders = 0;

 protected:
  void draw(QPainter* p) override {
    const QRect all = list_->rect();
    const QRect strip = fadeStrip(all.size());
    const QRegion dirty = paintedPart(p, all);
    // Rendered, not drawSource(): inside another widget's render() that
    // would place the list twice offset.
    const QRegion above = dirty - strip;
    if (!above.isEmpty()) list_->render(p, above.boundingRect().topLeft(), above, QWidget::DrawChildren);
    if (!dirty.intersects(strip)) return;
    // The whole strip, small as it is: the mask's rounding then never
    // depends on which part was dirty.
    const qreal dpr = p->device() ? p->device()->devicePixelRatio() : 1.0;
    QPixmap pixmap((QSizeF(strip.size()) * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    list_->render(&pixmap, QPoint(), QRegion(strip), QWidget::DrawChildren);
    {
      QPainter mask(&pixmap);
      mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      mask.translate(-strip.topLeft());
      mask.fillRect(strip, QBrush(fadeGradient(all.height())));
    }
    ++renders;
    p->drawPixmap(strip.topLeft(), pixmap);
  }

 private:
  QWidget* list_;
};

DashboardFadeOut::DashboardFadeOut(QWidget* list, QWidget* parent) : ui::View(parent), list_(list) {
  list_->setParent(this);
  effect_ = new StripEffect(list_);
  list_->setGraphicsEffect(effect_);
}

double DashboardFadeOut::fadeStop(double height) {
  if (height <= 0) return 1;
  return std::clamp((height - kFadeExtent) / height, 0.0, 1.0);
}

QRect DashboardFadeOut::fadeStrip(QSize size) {
  const int h = size.height();
  if (h <= 0 || size.width() <= 0) return {};
  // The gradient is drawn from a table of 1024 steps over the whole height:
  // a row within a step of the stop may already fade by one.
  const int margin = 1 + (h + 1023) / 1024;
  const int top = std::max(0, h - kFadeExtent - margin);
  return QRect(0, top, size.width(), h - top);
}

int DashboardFadeOut::stripRenders() const { return effect_->renders; }

QSizeF DashboardFadeOut::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(list_, c); }

void DashboardFadeOut::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  list_->setGeometry(rect());
  effect_->update();
}

}  // namespace quorvex::views
