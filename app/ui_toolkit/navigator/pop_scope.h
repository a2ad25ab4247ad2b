// What Back does before it leaves a page: a pop guard asks the page (a form
// with unsaved changes) and can clean up after it has gone; a back layer (an
// open search, an edit mode) is closed by Back first, and closes itself when
// its page stops being the one shown.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/navigator/navigator.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quorvex::ui {

class PopGuard : public QObject, public PopEntry {
 public:
  using LeaveCheck = std::function<Task<bool>(QWidget* context)>;
  using AfterPop = std::function<Task<void>()>;
  // Guards the route of `page` (found once the page is in one).
  PopGuard(QWidget* page, LeaveCheck leaveCheck = nullptr, AfterPop afterPop = nullptr);
  ~PopGuard() override;

  bool canPop() const override;
  void onPopInvoked(bool didPop, const QVariant& result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  Route* route() const { return route_; }

 private:
  void attach();
  QPointer<QWidget> page_;
  QPointer<Route> route_;
  LeaveCheck leaveCheck_;
  AfterPop afterPop_;
};

class BackLayerScope : public QObject {
 public:
  BackLayerScope(QWidget* owner, std::function<void()> onClose);
  ~BackLayerScope() override;
  // Re-reads the route and the page activity (also on moves and shows).
  void refresh();
  bool registered() const { return entry_ != nullptr; }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void detachEntry();
  void handleRemove();
  QPointer<QWidget> owner_;
  std::function<void()> onClose_;
  QPointer<Route> route_;
  bool seen_ = false;
  bool active_ = true;
  bool removing_ = false;
  int generation_ = 0;
  std::unique_ptr<LocalHistoryEntry> entry_;
};

}  // namespace quorvex::ui
