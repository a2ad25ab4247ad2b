#include "platform/desktop_text_scale.h"

#include "platform/registry.h"

namespace quorvex::platform {

std::optional<DesktopTextScale> systemTextScale() {
  auto percent = systemRegistry().dwordValue(RegistryHive::currentUser, kAccessibilityKey, "TextScaleFactor");
  if (!percent) return std::nullopt;
  if (auto scale = textScaleFromPercent(*percent)) return DesktopTextScale{*scale, false};
  return std::nullopt;
}

}  // namespace quorvex::platform
