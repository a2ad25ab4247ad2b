// The "HTTP requests" tab of an intercepted connection: the exchanges the
// core captured on it, polled while the list is open, each row opening the
// exchange's page and carrying the exchange menu.
#pragma once

#include "app/models/core_results.h"
#include "app/models/mitm_capture.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace quorvex::pages {

class MitmStatusBody;

// What the list shows, from the list cell and the connection.
struct MitmExchangesShown {
  std::vector<MitmExchangeSummary> rows;
  bool loading = false;
  bool missingEarlier = false;
  // Used when there are no rows.
  QString emptyText;
};
MitmExchangesShown mitmExchangesShown(const state::AsyncValue<MitmExchangeList>& value, const TrackerInfo& info);

class MitmExchangesView : public ui::View {
 public:
  MitmExchangesView(const views::AppServices& services, TrackerInfo info, QWidget* parent = nullptr);
  ~MitmExchangesView() override;
  MitmStatusBody* body() const { return body_; }
  const MitmExchangesShown& shown() const { return shown_; }

 protected:
  void layoutChildren() override;

 private:
  void apply(bool modulesChanged);
  views::AppServices services_;
  TrackerInfo info_;
  views::CellBindings bindings_;
  state::AsyncValue<MitmExchangeList> value_;
  std::vector<MitmModule> local_;
  MitmExchangesShown shown_;
  MitmStatusBody* body_;
};

}  // namespace quorvex::pages
