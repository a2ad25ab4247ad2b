// Gallery pages show their widgets twice, in a light and a dark half: side
// by side from `wideFrom` up, stacked below it. A half is any widget with
// heightFor(width).
#pragma once

#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/view.h"

#include <QPainter>
#include <QString>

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

// A one-line caption over a demo, in the half's own colours.
class GalleryCaption : public ui::View {
 public:
  GalleryCaption(QWidget* parent, QString text) : ui::View(parent), text_(std::move(text)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(ui::textStyleOf(this, ui::AppTextStyle::footnote).toQFont());
    p.setPen(ui::colorScheme(this)->onSurfaceVariant.toQColor());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
  }

 private:
  QString text_;
};

// A page of the two halves, each made as Half(page, brightness).
template <class Half>
class ThemePairPage : public ui::View {
 public:
  ThemePairPage(double fallbackWidth, double wideFrom)
      : light_(new Half(this, ui::Brightness::light)),
        dark_(new Half(this, ui::Brightness::dark)),
        fallbackWidth_(fallbackWidth),
        wideFrom_(wideFrom) {}
  Half& light() const { return *light_; }
  Half& dark() const { return *dark_; }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return pairSize(c, fallbackWidth_, wideFrom_, *light_, *dark_);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    placePair(*this, wideFrom_, *light_, *dark_);
  }

 private:
  Half* light_;
  Half* dark_;
  double fallbackWidth_;
  double wideFrom_;
};

// A pair page whose halves are named "light" and "dark" for the dump.
template <class Half>
ThemePairPage<Half>* namedPairPage(double fallbackWidth, double wideFrom) {
  auto* page = new ThemePairPage<Half>(fallbackWidth, wideFrom);
  page->light().setObjectName("light");
  page->dark().setObjectName("dark");
  return page;
}

}  // namespace quorvex::gallery
