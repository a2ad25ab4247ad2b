// What the card kit's source files share: device-pixel snapping of a
// child's rectangle and the text scale in force.
#pragma once

#include "app/ui_toolkit/theme.h"

#include <QRect>
#include <QRectF>
#include <QWidget>

#include <cmath>

namespace quorvex::views::kit {

inline QRect snapped(const QRectF& r) {
  return QRect(static_cast<int>(std::round(r.x())), static_cast<int>(std::round(r.y())),
               static_cast<int>(std::round(r.width())), static_cast<int>(std::round(r.height())));
}

inline double textScaleAt(QWidget* w) { return ui::mediaSettingsOf(w).textScale; }

}  // namespace quorvex::views::kit
