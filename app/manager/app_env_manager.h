// Marks the whole window with a "SAFE MODE" ribbon across its top-right
// corner while the app runs in safe mode; nothing otherwise.
#pragma once

#include "app/providers/state/cell.h"

#include <QPointer>
#include <QWidget>

namespace quorvex {

class SafeModeRibbon : public QWidget {
 public:
  explicit SafeModeRibbon(QWidget* window);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
};

class AppEnvManager {
 public:
  AppEnvManager(state::Container& container, QWidget* window);
  bool ribbonShown() const { return ribbon_ && ribbon_->isVisible(); }

 private:
  void apply(bool safeMode);

  QPointer<QWidget> window_;
  QPointer<SafeModeRibbon> ribbon_;
  state::Subscription subscription_;
};

}  // namespace quorvex
