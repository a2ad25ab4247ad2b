// Shared by the indicator tests: a shown window with an indicator beside a
// plain sibling, and a record of which widgets painted which regions.
#pragma once

#include "tests/support/painting.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <map>

namespace quorvex::ui::testing {

// Counts paint events and the regions they cover, per widget.
class RepaintProbe : public QObject {
 public:
  void watch(QWidget* w) {
    w->installEventFilter(this);
    counts_[w] = 0;
  }
  void reset() {
    for (auto& [w, n] : counts_) n = 0;
    regions_.clear();
  }
  int paints(const QWidget* w) const {
    const auto it = counts_.find(w);
    return it == counts_.end() ? 0 : it->second;
  }
  // The union of what `w` repainted, in `w`'s coordinates.
  QRegion region(const QWidget* w) const {
    const auto it = regions_.find(w);
    return it == regions_.end() ? QRegion() : it->second;
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(o);
      ++counts_[w];
      regions_[w] += static_cast<QPaintEvent*>(e)->region();
    }
    return false;
  }

 private:
  std::map<const QWidget*, int> counts_;
  std::map<const QWidget*, QRegion> regions_;
};

// A plain widget that paints a solid colour.
class SolidWidget : public testing_support::SolidBlock {
 public:
  explicit SolidWidget(QWidget* parent) : SolidBlock(parent, Qt::darkGray) {}
};

// Lets queued paints reach the widgets.
inline void flushPaints() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace quorvex::ui::testing
