/*
 * Encodes a text once at construction and then shows one of two things for the view's whole life:
 * the painted code, or a text child when encoding gave no matrix. Whether matrix_ or fallback_ is
 * set decides the branch in measuring, resizing and painting, and exactly one of them is.
 */
#include "app/dialogs/qr_code.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/forms/selectable_text.h"

#include <QAccessible>
#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace quorvex {

namespace {
constexpr double kBoxRadius = 16;
}  // namespace

// Runs a full encoding and drops the result, so it agrees with what the constructor will do.
bool QrCodeView::fits(const QString& text) { return QrMatrix::encode(text).has_value(); }

QrCodeView::QrCodeView(const QString& text, double maxSide, QWidget* parent)
    : View(parent), matrix_(QrMatrix::encode(text)), maxSide_(maxSide) {
  setObjectName(QStringLiteral("qrCode"));
  if (!matrix_) {
    fallback_ = new ui::SelectableText({.data = text, .textAlign = ui::InputTextAlign::center}, this);
  } else {
    // Read out as a picture of the text.
    setAccessibleName(text);
    setAccessibleDescription(QStringLiteral("image"));
  }
}

QSizeF QrCodeView::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  if (fallback_) return ui::measureWidget(fallback_, c);
  // An unbounded width falls back to maxSide_; a bound of 200 with a maxSide_ of 240 gives a
  // square of 200.
  const double side = std::min(maxSide_, std::isfinite(c.maxWidth) ? c.maxWidth : maxSide_);
  return c.constrain(QSizeF(side, side));
}

void QrCodeView::resizeEvent(QResizeEvent*) {
  if (fallback_) fallback_->setGeometry(rect());
}

void QrCodeView::paintEvent(QPaintEvent*) {
  if (!matrix_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The view may end up not square, so the box is the largest centred square.
  const double extent = std::min(width(), height());
  const QRectF box((width() - extent) / 2, (height() - extent) / 2, extent, extent);
  const ui::RoundedSuperellipseBorder shape{ui::AppRadius::all(kBoxRadius)};
  p.fillPath(shape.outerPath(box), Qt::white);
  const int side = matrix_->side();
  // For an extent of 232 and 21 modules a side this is 232 / 29 = 8, and the first module starts
  // 32 px into the box.
  const double m = moduleSize(extent, side);
  QPainterPath dark;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      if (matrix_->dark(r, c)) dark.addRect(QRectF(box.left() + (c + 4) * m, box.top() + (r + 4) * m, m, m));
  // Neighbouring squares must not show seams: one path, filled without
  // antialiasing between them.
  dark.setFillRule(Qt::WindingFill);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillPath(dark, Qt::black);
}

}  // namespace quorvex
