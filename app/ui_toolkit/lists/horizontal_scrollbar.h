// The horizontal form of the toolkit scrollbar: a thin pill along the
// bottom edge for a ScrollController's position (any scrollable that
// attaches one, a ScrollView or a two-axis viewport). The thumb shows while
// `alwaysShowThumb` is set (the embedder sets it while the pointer hovers)
// or while it is dragged; dragging it scrolls.
#pragma once

#include <QWidget>

#include <optional>

namespace quorvex::ui {

class ScrollController;

class HorizontalScrollbar : public QWidget {
 public:
  static constexpr int kHitHeight = 14;

  HorizontalScrollbar(ScrollController* controller, QWidget* parent = nullptr);
  ~HorizontalScrollbar() override;
  void setAlwaysShowThumb(bool show);
  bool alwaysShowThumb() const { return alwaysShow_; }
  // Whether a thumb is painted now (a range to scroll and a reason to show).
  bool thumbShown() const;
  // In the bar's coordinates; empty without a range.
  QRectF thumbRect() const;
  // Follows the host's bottom edge.
  void placeIn(const QRect& hostRect);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ScrollController* controller_;
  int listener_ = 0;
  bool alwaysShow_ = false;
  std::optional<double> grab_;
};

}  // namespace quorvex::ui
