// Gallery pages show their widgets twice, in a light and a dark half: side
// by side from `wideFrom` up, stacked below it. A half is any widget with
// heightFor(width).
#pragma once

#include "app/ui_toolkit/box_constraints.h"

#include <QSizeF>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quorvex::gallery {

template <class Half>
QSizeF pairSize(const ui::BoxConstraints& c, double fallbackWidth, double wideFrom, Half& light,
                Half& dark) {
  const double w = c.hasBoundedWidth() ? c.maxWidth : fallbackWidth;
  const bool wide = w >= wideFrom;
  const double half = wide ? w / 2 : w;
  const double h = wide ? std::max(light.heightFor(half), dark.heightFor(half))
                        : light.heightFor(half) + dark.heightFor(half);
  return c.constrain(QSizeF(w, h));
}

template <class Half>
void placePair(const QWidget& page, double wideFrom, Half& light, Half& dark) {
  const int width = page.width();
  const int height = page.height();
  if (width >= wideFrom) {
    const int half = width / 2;
    light.setGeometry(0, 0, half, height);
    dark.setGeometry(half, 0, width - half, height);
  } else {
    const int lh = static_cast<int>(std::ceil(light.heightFor(width)));
    light.setGeometry(0, 0, width, lh);
    dark.setGeometry(0, lh, width, std::max(0, height - lh));
  }
}

}  // namespace quorvex::gallery
