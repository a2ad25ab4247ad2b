// The view that draws a QR code of a text (the encoder is
// app/features/qr): a white superellipse box with a quiet zone of four
// modules, so the code scans in both themes; a text too long for a code is
// shown as selectable text instead.
#pragma once

#include "app/features/qr/qr_matrix.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <optional>

namespace quorvex::ui {
class SelectableText;
}

namespace quorvex {

class QrCodeView : public ui::View {
 public:
  QrCodeView(const QString& text, double maxSide, QWidget* parent = nullptr);
  // Whether the text has a code at all.
  static bool fits(const QString& text);

  const std::optional<QrMatrix>& matrix() const { return matrix_; }
  // The text shown instead of a code; null when the code is drawn.
  ui::SelectableText* fallbackText() const { return fallback_; }
  // Side of one module for a box of `extent`: the quiet zone takes 4 on
  // each side.
  static double moduleSize(double extent, int side) { return extent / (side + 8); }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::optional<QrMatrix> matrix_;
  double maxSide_;
  ui::SelectableText* fallback_ = nullptr;
};

}  // namespace quorvex
