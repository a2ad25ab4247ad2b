// The seam between the actions and the screens that tell or ask the user:
// banners, alerts, message dialogs, inputs, the failure summary, the file
// picker, the QR scan of a picture and the return to the first route. The
// UI installs one; until it does, the calls are skipped (a question answers
// "dismissed") and only the log keeps what happened.
#pragma once

#include "app/common/input_parsing.h"
#include "app/common/task.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex {

// How a banner reads: its colour and icon.
enum class BannerLevel { info, success, warning, error };

// One failed item of a batch: its label and the user-facing text.
struct FailedItem {
  std::string label;
  std::string message;
  bool operator==(const FailedItem&) const = default;
};

struct MessageOptions {
  std::optional<QString> title = std::nullopt;
  std::optional<QString> confirmText = std::nullopt;
  bool destructive = false;
  // A part of the body shown underlined in the primary colour (the first
  // place it occurs); none or absent: the body is plain.
  std::optional<QString> emphasis = std::nullopt;
};

struct AlertOptions {
  std::optional<QString> title = std::nullopt;
  std::optional<bool> dismissible = std::nullopt;
  std::optional<QString> confirmText = std::nullopt;
};

struct PickFileOptions {
  // The folder the dialog opens in; empty: the downloads folder.
  QString startFolder;
  // Name filters such as "Images (*.png *.jpg)"; empty: every file.
  QString filter;
};

// The keyboard a text input asks for.
enum class TextInputKeyboard { text, multiline, number, phone, datetime, emailAddress, url, visiblePassword, name };

// One short text asked for in a dialog (a name, an address, a number).
struct TextInputOptions {
  QString title = {};
  // The text the field opens with.
  QString value = {};
  // Shown in the empty field when there is no hint.
  std::optional<QString> label = std::nullopt;
  std::optional<QString> hint = std::nullopt;
  std::optional<QString> suffix = std::nullopt;
  // Offers a Reset button that answers this text.
  std::optional<QString> resetValue = std::nullopt;
  // Why a text cannot be taken (checked as the user types); none: it can.
  std::function<std::optional<QString>(const QString&)> validator = nullptr;
  std::optional<int> maxLength = std::nullopt;
  // Applied to every edit, in order.
  std::vector<InputFilter> filters = {};
  // Unset: the URL keyboard.
  std::optional<TextInputKeyboard> keyboard = std::nullopt;
  // A password field with its show/hide button.
  bool secret = false;
  // The whole initial text selected on open.
  bool selectAll = false;
};

struct SaveFileOptions {
  // The name the dialog suggests.
  QString suggestedName = {};
  // What the chosen file gets: these bytes, or the content of `preparedFile`
  // when set (an empty file when it is missing), which is removed
  // afterwards, also when the dialog is closed.
  std::string bytes = {};
  std::optional<QString> preparedFile = std::nullopt;
};

class DialogService {
 public:
  using Level = BannerLevel;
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

  // The text entered, the reset value, or absent for a cancel. Opens over
  // the root navigator (over `context` while there is none).
  virtual Task<std::optional<QString>> showTextInput(TextInputOptions options, QWidget* context = nullptr);
  // The platform's save dialog, the chosen file then written: its path,
  // absent when closed. Fails when the file cannot be written.
  virtual Task<std::optional<QString>> saveFile(SaveFileOptions options);
  // The platform's open dialog: the picked file's path, absent when closed.
  virtual Task<std::optional<QString>> pickFile(PickFileOptions options = {});
  // Lets the user pick a picture and reads the QR codes in it: their texts
  // (empty when it holds none), absent when no picture was picked. Fails
  // when the picture cannot be read.
  virtual Task<std::optional<std::vector<QString>>> scanQrCodes();
  // Returns the root navigator to its first route.
  virtual void popToFirstRoute() {}

  // Makes a dialog's content under the parent it is given.
  using DialogBuilder = std::function<QWidget*(QWidget* parent)>;
  // Opens `builder`'s dialog over the dialog navigator (over `context`'s
  // when given): what it closes with, an invalid value when dismissed.
  virtual Task<QVariant> showCommonDialogValue(DialogBuilder builder, QWidget* context = nullptr,
                                               bool dismissible = true);
  // The value it closes with as a T; absent when dismissed or of another type.
  template <typename T>
  Task<std::optional<T>> showCommonDialog(DialogBuilder builder, QWidget* context = nullptr,
                                          bool dismissible = true) {
    auto shown = showCommonDialogValue(std::move(builder), context, dismissible);
    const QVariant v = co_await shown;
    if (!v.isValid() || !v.canConvert<T>()) co_return std::nullopt;
    co_return v.value<T>();
  }
};

void setDialogService(std::shared_ptr<DialogService> service);
// nullptr while no UI installed one.
DialogService* dialogService();

}  // namespace quorvex
