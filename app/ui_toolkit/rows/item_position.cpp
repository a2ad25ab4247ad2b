/*
 * Turns a row's index into its place in the group, and that place into corner radii and a last-row
 * test. The place reaches views below through a scope on the host widget, which they read with of
 * or maybeOf.
 */
#include "app/ui_toolkit/rows/item_position.h"

#include "app/ui_toolkit/layout/context.h"

namespace quorvex::ui {

ItemPosition itemPositionOf(std::size_t index, std::size_t count) {
  if (count <= 1) return ItemPosition::startAndEnd;
  // Tested before the start, so an index past the end also counts as end. With three rows, 0 is
  // start, 1 middle and 2 end.
  if (index + 1 >= count) return ItemPosition::end;
  if (index == 0) return ItemPosition::start;
  return ItemPosition::middle;
}

ItemRadii listItemRadiusOf(std::optional<ItemPosition> position) {
  if (!position) return {};
  const bool top = *position == ItemPosition::start || *position == ItemPosition::startAndEnd;
  const bool bottom = *position == ItemPosition::end || *position == ItemPosition::startAndEnd;
  const double t = top ? kListItemRadius : 0, b = bottom ? kListItemRadius : 0;
  return {t, t, b, b};
}

bool isLastInGroup(std::optional<ItemPosition> position) {
  return position && (*position == ItemPosition::end || *position == ItemPosition::startAndEnd);
}

namespace {
using PositionScope = ValueScope<ItemPosition>;
}  // namespace

void ItemPositionProvider::place(QWidget* host, ItemPosition position) {
  auto* existing = static_cast<PositionScope*>(Scope<ItemPosition>::nearest(host));
  // The nearest scope may sit on a widget further out. Only one on this very host is updated;
  // otherwise the host gets its own.
  if (existing && existing->host() == host) {
    existing->set(position);
    return;
  }
  new PositionScope(host, position);
  // Views already below read the position further out (or none).
  ScopeBase::announce(host, typeid(ItemPosition));
}

std::optional<ItemPosition> ItemPositionProvider::of(QWidget* context) {
  const auto p = Scope<ItemPosition>::of(context);
  if (!p) return std::nullopt;
  return *p;
}

std::optional<ItemPosition> ItemPositionProvider::maybeOf(const QWidget* context) {
  const auto p = Scope<ItemPosition>::maybeOf(context);
  if (!p) return std::nullopt;
  return *p;
}

}  // namespace quorvex::ui
