// A row's place in its visual group, the scope that hands it to the row,
// and the corner rule: large corners only at the ends of a group.
#pragma once

#include <cstddef>
#include <optional>

class QWidget;

namespace quorvex::ui {

enum class ItemPosition { start, middle, end, startAndEnd };

// The one rule every list uses: a run of one is startAndEnd; else the last
// is end, the first start, the rest middle.
ItemPosition itemPositionOf(std::size_t index, std::size_t count);

struct ItemRadii {
  double topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
  bool operator==(const ItemRadii&) const = default;
};
inline constexpr double kListItemRadius = 24;
ItemRadii listItemRadiusOf(std::optional<ItemPosition> position);

bool isLastInGroup(std::optional<ItemPosition> position);

// The scope on (or above) a row. Dependants hear only of real changes.
struct ItemPositionProvider {
  // Places or updates the position on `host`.
  static void place(QWidget* host, ItemPosition position);
  // The nearest position, making `context` a dependant; none without one.
  static std::optional<ItemPosition> of(QWidget* context);
  static std::optional<ItemPosition> maybeOf(const QWidget* context);
};

}  // namespace quorvex::ui
