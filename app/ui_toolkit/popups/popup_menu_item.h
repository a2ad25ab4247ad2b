// A menu entry and the small value notifier the edit menu is fed through.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/glyphs/glyph.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::ui {

// Starts a new section of a menu: a divider above it (except at the top)
// and the title, when there is one.
struct PopupMenuSection {
  std::optional<QString> title = std::nullopt;
  bool operator==(const PopupMenuSection&) const = default;
};

struct PopupMenuItem {
  QString label = {};
  GlyphPtr glyph = nullptr;
  std::function<void()> action = nullptr;
  bool destructive = false;
  // None counts as unchecked.
  std::optional<bool> checked = std::nullopt;
  // Activating toggles the check and keeps the menu open.
  bool toggle = false;
  std::vector<PopupMenuItem> subItems = {};
  // A note under the label, shown whole.
  std::optional<QString> subtitle = std::nullopt;
  std::optional<PopupMenuSection> section = std::nullopt;
  // Neither an action nor sub-items: shown, never picked.
  bool enabled() const { return action != nullptr || !subItems.empty(); }
  // Items compare by what they show.
  bool operator==(const PopupMenuItem& o) const {
    return label == o.label && glyph == o.glyph && destructive == o.destructive && checked == o.checked &&
           toggle == o.toggle && subItems == o.subItems && subtitle == o.subtitle && section == o.section;
  }
};

}  // namespace quorvex::ui
