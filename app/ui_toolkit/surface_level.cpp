#include "app/ui_toolkit/surface_level.h"

namespace quorvex::ui {

Color colorOf(SurfaceLevel level, const ColorScheme& s) {
  const bool dark = s.isDark();
  switch (level) {
    case SurfaceLevel::page: return dark ? s.surface : s.surfaceContainer;
    case SurfaceLevel::card: return dark ? s.surfaceContainer : s.surfaceBright;
    case SurfaceLevel::block: return dark ? s.surfaceContainerHigh : s.surfaceContainer;
    case SurfaceLevel::inset: return s.surfaceContainerHighest;
  }
  return s.surface;
}

}  // namespace quorvex::ui
