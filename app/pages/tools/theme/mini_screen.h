// Painted miniatures of the app: a sketched page over a bottom bar in a
// given colour scheme, bar style and frozen page transition. One painter,
// filled shapes only; the widgets around it crop, split and tap it.
#pragma once

#include "app/features/theme/mini_geometry.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <optional>

class QPainter;

namespace quorvex::pages {

struct MiniScreenSpec {
  ui::ColorSchemePtr scheme;
  bool floating = true;
  bool glass = false;
  int page = 0;
  std::optional<int> previousPage;
  double progress = 1;
  TabAnimation tabAnimation = TabAnimation::slide;
};

// True when the two pictures differ (schemes by value).
bool miniScreenChanged(const MiniScreenSpec& a, const MiniScreenSpec& b);
// Paints the miniature over (0, 0, size) of `painter`.
void paintMiniScreen(QPainter& painter, QSizeF size, const MiniScreenSpec& spec);

// A miniature filling its box; with `onSelect` its four bar cells are
// tappable.
class MiniScreen : public ui::View {
 public:
  explicit MiniScreen(MiniScreenSpec spec, std::function<void(int)> onSelect = nullptr, QWidget* parent = nullptr);
  const MiniScreenSpec& spec() const { return spec_; }
  // Repaints only when the picture changes.
  void setSpec(MiniScreenSpec spec);
  void setOnSelect(std::function<void(int)> onSelect);
  int paints() const { return paints_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::optional<int> cellAt(QPointF point) const;
  MiniScreenSpec spec_;
  std::function<void(int)> onSelect_;
  std::optional<int> pressed_;
  int paints_ = 0;
};

// What a thumbnail shows: one miniature, or two split by a diagonal (the
// second right of it).
struct MiniPicture {
  MiniScreenSpec first;
  std::optional<MiniScreenSpec> second;
};
void paintMiniPicture(QPainter& painter, QSizeF size, const MiniPicture& picture);

// The lower 66 of a 96 x 128 picture, scaled to 30 high, rounded 8.
class MiniScreenThumb : public ui::View {
 public:
  explicit MiniScreenThumb(MiniPicture picture, QWidget* parent = nullptr);
  const MiniPicture& picture() const { return picture_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MiniPicture picture_;
};

// A picture laid out at `layout` and drawn scaled into the view, clipped
// to a rounded shape of `radius` (the custom-colour previews).
class MiniScreenBox : public ui::View {
 public:
  MiniScreenBox(MiniPicture picture, QSizeF layout, QSizeF shown, double radius, QWidget* parent = nullptr);
  const MiniPicture& picture() const { return picture_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MiniPicture picture_;
  QSizeF layout_, shown_;
  double radius_;
};

}  // namespace quorvex::pages
