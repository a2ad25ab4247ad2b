/*
 * Turns a surface level into a name, a scheme colour or the next level, each by a switch without a
 * default label; the return after it answers for values outside the four enumerators.
 */
#include "app/ui_toolkit/surface_level.h"

namespace quorvex::ui {

std::string toString(SurfaceLevel level) {
  switch (level) {
    case SurfaceLevel::page: return "SurfaceLevel.page";
    case SurfaceLevel::card: return "SurfaceLevel.card";
    case SurfaceLevel::block: return "SurfaceLevel.block";
    case SurfaceLevel::inset: return "SurfaceLevel.inset";
  }
  return "SurfaceLevel.page";
}

Color colorOf(SurfaceLevel level, const ColorScheme& s) {
  const bool dark = s.isDark();
  switch (level) {
    case SurfaceLevel::page: return dark ? s.surface : s.surfaceContainer;
    case SurfaceLevel::card: return dark ? s.surfaceContainer : s.surfaceBright;
    // In a light scheme this is the page's colour again, so a block is set off by the brighter
    // card around it.
    case SurfaceLevel::block: return dark ? s.surfaceContainerHigh : s.surfaceContainer;
    case SurfaceLevel::inset: return s.surfaceContainerHighest;
  }
  return s.surface;
}

SurfaceLevel raised(SurfaceLevel level) {
  switch (level) {
    case SurfaceLevel::page: return SurfaceLevel::card;
    case SurfaceLevel::card: return SurfaceLevel::block;
    case SurfaceLevel::block:
    // The deepest level maps to itself, so repeated raising settles here.
    case SurfaceLevel::inset: return SurfaceLevel::inset;
  }
  return SurfaceLevel::inset;
}

}  // namespace quorvex::ui
