// ListRow: the toolkit's one- or two-line list row with leading, title,
// subtitle and trailing rects. One sizing routine (listRowLayout) serves the
// real layout, the dry layout and the baseline; the row hits only inside its
// content rectangle, so touches on the padding band fall through.
#pragma once

#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/view.h"

#include <QMarginsF>
#include <QPointF>
#include <QRectF>

#include <array>
#include <functional>
#include <optional>

namespace quorvex::ui {

enum class ListRowAlignment { center, top };
enum class ListRowSlot { leading, title, subtitle, trailing };

struct ListRowParams {
  QMarginsF padding;
  double densityH = 0, densityV = 0;
  bool rtl = false;
  double horizontalTitleGap = 16;
  double minVerticalPadding = 0;
  double minHeight = 0;
  ListRowAlignment alignment = ListRowAlignment::center;
  bool operator==(const ListRowParams&) const = default;
};

// How the routine asks about children: a size under constraints (none when
// the slot is empty) and an alphabetic baseline under constraints.
struct ListRowChildren {
  std::function<std::optional<QSizeF>(ListRowSlot, const BoxConstraints&)> size;
  std::function<std::optional<double>(ListRowSlot, const BoxConstraints&)> baseline;
};

struct ListRowGeometry {
  QSizeF size;
  // Offsets of the slot children, in slot order (none for empty rects).
  std::array<std::optional<QRectF>, 4> rects;
  BoxConstraints titleConstraints;
  double titleY = 0;  // within the padding box
  const std::optional<QRectF>& slot(ListRowSlot s) const { return rects[static_cast<std::size_t>(s)]; }
};

ListRowGeometry listRowLayout(const ListRowParams& params, const BoxConstraints& constraints,
                              const ListRowChildren& children);
// The title's baseline from the row's top, under the same rule.
std::optional<double> listRowBaseline(const ListRowParams& params, const BoxConstraints& constraints,
                                      const ListRowChildren& children);

// Intrinsic sizes: `width` asks for the min or max intrinsic width of a slot
// at a height (none when empty); `height` for the min intrinsic height at a width.
struct ListRowIntrinsics {
  std::function<std::optional<double>(ListRowSlot, double height, bool max)> width;
  std::function<std::optional<double>(ListRowSlot, double width)> height;
};
double listRowIntrinsicWidth(const ListRowParams& params, double height, bool max, const ListRowIntrinsics& c);
double listRowIntrinsicHeight(const ListRowParams& params, double width, const ListRowIntrinsics& c);

// The row padding widened so the content keeps out of the safe-area insets
// at the sides; the safe area never changes the vertical padding.
QMarginsF listRowEffectivePadding(const QMarginsF& rowPadding, const QMarginsF& safeArea);

class ListRow : public View {
 public:
  struct Args {
    QWidget* leading = nullptr;
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    QWidget* trailing = nullptr;
    QMarginsF padding;
    std::optional<double> horizontalGap;
    double minVerticalPadding = 0;
    double minHeight = 0;
    ListRowAlignment alignment = ListRowAlignment::center;
  };
  explicit ListRow(Args args, QWidget* parent = nullptr);

  QWidget* child(ListRowSlot slot) const { return slots_[static_cast<std::size_t>(slot)]; }
  ListRowParams params() const;
  QSizeF measure(const BoxConstraints& constraints) const override;
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;
  qreal minIntrinsicHeight(qreal width) const override;
  qreal maxIntrinsicHeight(qreal width) const override;
  std::optional<qreal> baseline() const override;
  // Own bounds less the padding, as of the last layout.
  QRectF contentRect() const { return content_; }
  // Whether a press at `local` hits the row (a child, or its content rectangle).
  bool hitTest(QPointF local) const { return content_.contains(local); }

 protected:
  // After a resize and when a slot asks (its text, and so its width, changed).
  void layoutChildren() override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dependenciesChanged() override;

 private:
  ListRowChildren childrenFns() const;
  ListRowIntrinsics intrinsicFns() const;
  void place();
  void styleChildren();
  Args args_;
  std::array<QWidget*, 4> slots_{};
  QRectF content_;
};

}  // namespace quorvex::ui
