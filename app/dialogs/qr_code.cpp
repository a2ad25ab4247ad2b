#include "app/dialogs/qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace quorvex {

std::optional<QrMatrix> encodeQr(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QByteArray bytes = text.toUtf8();
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                        QR_ECLEVEL_L),
      QRcode_free);
  // Too long for any version: the library answers null (ERANGE).
  if (!code || code->version < 1 || code->version > 40) return std::nullopt;
  QrMatrix m;
  m.version = code->version;
  m.size = code->width;
  m.modules.resize(static_cast<std::size_t>(m.size) * static_cast<std::size_t>(m.size));
  for (std::size_t i = 0; i < m.modules.size(); ++i) m.modules[i] = (code->data[i] & 1) != 0;
  return m;
}

bool qrFits(const QString& text) { return encodeQr(text).has_value(); }

QrCodeView::QrCodeView(const QString& text, double extent, QWidget* parent)
    : View(parent), matrix_(encodeQr(text)), extent_(extent) {
  setObjectName(QStringLiteral("qrCode"));
}

QSizeF QrCodeView::measure(const ui::BoxConstraints& constraints) const {
  return constraints.sane().constrain(QSizeF(extent_, extent_));
}

void QrCodeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF box(0, 0, width(), height());
  p.fillRect(box, Qt::white);
  if (!matrix_ || matrix_->size == 0) return;
  constexpr int kQuiet = 2;
  const double cell = std::min(box.width(), box.height()) / (matrix_->size + 2 * kQuiet);
  for (int y = 0; y < matrix_->size; ++y)
    for (int x = 0; x < matrix_->size; ++x)
      if (matrix_->dark(x, y)) p.fillRect(QRectF((x + kQuiet) * cell, (y + kQuiet) * cell, cell, cell), Qt::black);
}

}  // namespace quorvex
