// The seam between actions and the screens that tell the user: banners,
// alerts, message dialogs, inputs and the failure summary. The UI installs
// one; until it does, the calls are skipped and only the log keeps the
// failure.
#pragma once

#include "app/common/task.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex {

// One failed item of a batch: its label and the user-facing text.
struct FailedItem {
  QString label;
  QString message;
  bool operator==(const FailedItem&) const = default;
};

struct MessageOptions {
  std::optional<QString> title = std::nullopt;
  std::optional<QString> confirmText = std::nullopt;
  bool destructive = false;
};

struct AlertOptions {
  std::optional<QString> title = std::nullopt;
  std::optional<bool> dismissible = std::nullopt;
};

class DialogService {
 public:
  enum class Level { info, success, warning, error };
  virtual ~DialogService() = default;

  // Bodies, titles and labels are shown as plain text.
  // True for confirm, false for cancel, absent when dismissed.
  virtual Task<std::optional<bool>> showMessage(const QString& body, MessageOptions options = {}) = 0;
  // A message with the confirm button only.
  virtual Task<std::optional<bool>> showAlert(const QString& body, AlertOptions options = {}) = 0;
  virtual Task<std::optional<bool>> showSaveChanges(std::optional<QString> title = std::nullopt) = 0;
  // Asks before opening the core's source page in the browser.
  virtual Task<void> openUrl() = 0;
  // An empty text shows nothing.
  virtual void showBanner(const QString& text, Level level, std::function<void()> onTap) = 0;
  void showBanner(const QString& text, Level level = Level::info) { showBanner(text, level, {}); }
  // Nothing for none, a banner for one, a banner opening the details for several.
  virtual void showFailures(const std::vector<FailedItem>& failures) = 0;
  // The failures grouped by message in a sheet; completes when it closes.
  virtual Task<void> showFailureDetails(const std::vector<FailedItem>& failures) = 0;
  virtual Task<void> showQrCode(const QString& text, const QString& tip, const QString& title) = 0;
  // The typed text, or absent for a cancel.
  virtual Task<std::optional<QString>> showAgeSecretKeyInput() = 0;
  // `accepts` may decide whether a text is taken (absent: it must be a URL).
  using Accepts = std::function<std::optional<bool>(const QString&)>;
  virtual Task<std::optional<QString>> showUrlInput(const QString& title, const QString& value = {},
                                                    Accepts accepts = nullptr) = 0;
};

void setDialogService(std::shared_ptr<DialogService> service);
// nullptr while no UI installed one.
DialogService* dialogService();

}  // namespace quorvex
