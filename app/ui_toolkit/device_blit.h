// Pictures kept at device resolution and drawn again instead of painting
// again: where such a blit lands exactly as the painting would, and the
// transform that places it on whole device pixels.
#pragma once

#include <QPointF>

#include <optional>

class QPainter;

namespace quorvex::ui {

struct DevicePlace {
  // Device pixels per logical pixel.
  double scale = 1;
  // The whole device pixel a logical point falls in, and where inside it
  // (each part in [0, 1)).
  QPointF pixel;
  QPointF fraction;
};

// Where `at` (logical) lands on the device, when a blit composites there as
// painting does: a raster device, opaque, source-over, scaled alike on both
// axes with no turn, shear or mirroring. None otherwise.
std::optional<DevicePlace> devicePlaceFor(const QPainter& painter, QPointF at = {});

// Makes the painter's world transform the plain shift to `place.pixel` in
// device pixels (the caller saves and restores the painter around it).
void shiftToDevicePixels(QPainter& painter, const DevicePlace& place);

}  // namespace quorvex::ui
