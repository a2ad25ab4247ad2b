// The "Connection stats" card: the three feeds' counts, each opening its
// feed's full page.
#pragma once

#include "app/pages/dashboard/connections_polling.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"

#include <memory>
#include <vector>

namespace quorvex::pages {

class ConnectionStatsCard : public ui::View {
 public:
  explicit ConnectionStatsCard(views::AppServices services, QWidget* parent = nullptr);
  ~ConnectionStatsCard() override;
  ConnectionsPolling& connections() { return *connections_; }
  // The three press surfaces, in feed order.
  const std::vector<QWidget*>& stats() const { return stats_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  views::AppServices services_;
  std::unique_ptr<ConnectionsPolling> connections_;
  QWidget* card_ = nullptr;
  std::vector<QWidget*> stats_;
};

}  // namespace quorvex::pages
