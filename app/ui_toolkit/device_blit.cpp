/*
 * Decides whether a kept picture may be blitted through a painter, and moves that painter onto the
 * whole device pixel found; devicePlaceFor has to accept first, as shiftToDevicePixels inverts
 * transforms without checking them.
 */
#include "app/ui_toolkit/device_blit.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace quorvex::ui {

std::optional<DevicePlace> devicePlaceFor(const QPainter& painter, QPointF at) {
  if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster) return std::nullopt;
  if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) return std::nullopt;
  const QTransform device = painter.deviceTransform();
  if (device.type() > QTransform::TxScale || device.m11() != device.m22() || !(device.m11() > 0)) return std::nullopt;
  DevicePlace place;
  place.scale = device.m11();
  const QPointF onDevice(device.dx() + place.scale * at.x(), device.dy() + place.scale * at.y());
  // Floor, not truncation, keeps the fraction in [0, 1) for negative positions too: -0.25 gives
  // pixel -1 and fraction 0.75.
  place.pixel = QPointF(std::floor(onDevice.x()), std::floor(onDevice.y()));
  if (!std::isfinite(place.scale) || !std::isfinite(place.pixel.x()) || !std::isfinite(place.pixel.y()))
    return std::nullopt;
  place.fraction = onDevice - place.pixel;
  return place;
}

void shiftToDevicePixels(QPainter& painter, const DevicePlace& place) {
  // The world transform that, after the device's own scale and offset, is
  // a plain shift.
  const QTransform toDevice = painter.worldTransform().inverted() * painter.deviceTransform();
  // Qt applies the left factor first, so the inverse cancels `toDevice` and only the shift
  // remains.
  painter.setWorldTransform(QTransform::fromTranslate(place.pixel.x(), place.pixel.y()) * toDevice.inverted());
}

}  // namespace quorvex::ui
