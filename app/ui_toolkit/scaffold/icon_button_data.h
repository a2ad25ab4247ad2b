// The description of an icon action button (app bars, list headers).
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorvex::ui {

struct IconButtonData {
  GlyphPtr glyph;
  std::function<void()> onPressed;  // none: disabled
  std::optional<QString> tooltip;
  bool isLoading = false;
  bool isSelected = false;
};

}  // namespace quorvex::ui
