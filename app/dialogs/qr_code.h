// QR codes of a text (its UTF-8 bytes, low error correction, version 1 to
// 40) and the view that draws one.
#pragma once

#include "app/ui_toolkit/view.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvex {

struct QrMatrix {
  int version = 0;
  int size = 0;                // modules per side
  std::vector<bool> modules;   // row by row, true is dark
  bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y * size + x)]; }
};

// None when the text is empty or needs more than version 40.
std::optional<QrMatrix> encodeQr(const QString& text);
bool qrFits(const QString& text);

// The code drawn square at `extent` logical pixels, on white with a quiet
// zone, so it scans in both themes.
class QrCodeView : public ui::View {
 public:
  QrCodeView(const QString& text, double extent, QWidget* parent = nullptr);
  const std::optional<QrMatrix>& matrix() const { return matrix_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QrMatrix> matrix_;
  double extent_;
};

}  // namespace quorvex
