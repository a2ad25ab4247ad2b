// The seam between actions and the screens that tell the user: banners,
// alerts, message dialogs and the failure summary. The UI installs one; until
// it does, the calls are skipped and only the log keeps the failure.
#pragma once

#include "app/common/task.h"

#include <QString>

#include <memory>
#include <vector>

namespace quorvex {

// One failed item of a batch: its label and the user-facing text.
struct FailedItem {
  QString label;
  QString message;
  bool operator==(const FailedItem&) const = default;
};

class DialogService {
 public:
  enum class Level { info, success, warning, error };
  virtual ~DialogService() = default;
  virtual void showBanner(const QString& text, Level level) = 0;
  // Not awaited by the runners.
  virtual void showAlert(const QString& title, const QString& text) = 0;
  // Nothing for none, a banner for one, a banner opening the details for several.
  virtual void showFailures(const std::vector<FailedItem>& failures) = 0;
  // True when the user confirmed.
  virtual Task<bool> showMessage(const QString& title, const QString& body) = 0;
};

void setDialogService(std::shared_ptr<DialogService> service);
// nullptr while no UI installed one.
DialogService* dialogService();

}  // namespace quorvex
