// A live row of the requests page, kept by its connection's key.
#pragma once

#include "app/features/records/record_list_controller.h"
#include "app/ui_toolkit/single_child_view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace quorvex::pages {

// A live row, kept by its connection's key: a new state of the connection
// updates the row in place where it can, else builds it again. A row the
// list let go may be taken for another connection (`rebind`).
class TrackerSlot : public ui::SingleChildView {
 public:
  using Build = std::function<QWidget*(TrackerSlot& slot, const TrackerInfoPtr& info)>;
  // Shows the new state in the row built for the old one; false: build.
  using Update = std::function<bool(TrackerSlot& slot, QWidget* built, const TrackerInfoPtr& was, const TrackerInfoPtr& now)>;
  // Styles the built row again for its place (its stripe).
  using Restyle = std::function<void(TrackerSlot& slot, QWidget* built)>;
  // Shows another connection in the row built for this one; false: build.
  using Rebind = std::function<bool(TrackerSlot& slot, QWidget* built, const TrackerInfoPtr& now)>;
  struct Ways {
    Build build;
    Update update;
    Restyle restyle;
    Rebind rebind;
  };
  TrackerSlot(QString key, TrackerInfoPtr info, std::shared_ptr<const Ways> ways) : key_(std::move(key)), ways_(std::move(ways)) {
    set(std::move(info));
  }
  const QString& key() const { return key_; }
  void restyle() {
    if (child() && ways_->restyle) ways_->restyle(*this, child());
  }
  void set(TrackerInfoPtr info) {
    if (!info || info == info_) return;
    if (child() && ways_->update && ways_->update(*this, child(), info_, info)) {
      info_ = std::move(info);
      return;
    }
    info_ = std::move(info);
    setChild(ways_->build(*this, info_));
  }
  // Takes the row over for the connection of `key`.
  void rebind(QString key, TrackerInfoPtr info) {
    key_ = std::move(key);
    if (child() && info && ways_->rebind && ways_->rebind(*this, child(), info)) {
      info_ = std::move(info);
      return;
    }
    info_ = nullptr;
    set(std::move(info));
  }
  const TrackerInfoPtr& info() const { return info_; }
  // What a tap on the row opens: the connection it shows then.
  std::function<TrackerInfoPtr()> latest() {
    return [self = QPointer<TrackerSlot>(this)]() -> TrackerInfoPtr { return self ? self->info() : nullptr; };
  }

 private:
  QString key_;
  std::shared_ptr<const Ways> ways_;
  TrackerInfoPtr info_;
};

}  // namespace quorvex::pages
