// Dialogs: the app's dialog service on the toolkit. It finds where a
// dialog opens (the sheet that holds the focus, else the root navigator),
// builds the message, input and QR dialogs on the alert dialog, posts
// banners (their text redacted in the log) and shows batch failures.
#pragma once

#include "app/common/dialog_service.h"
#include "app/dialogs/text_input_bridge.h"
#include "app/ui_toolkit/dialogs/alert_route.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quorvex {

namespace ui {
class Navigator;
class Route;
class ThemeData;
struct InputDialogArgs;
struct TextSpan;
}  // namespace ui

// The navigator a dialog opens in, starting from `focus`: climbing route by
// route, the navigator of the first route that hosts alerts (a sheet);
// `root` when there is no focus or no such route.
ui::Navigator* dialogNavigatorFor(QWidget* focus, ui::Navigator* root);
// Whether dialogs asked for inside `route` open over it.
bool hostsAlerts(const ui::Route* route);

// The banner host's hand: true when a host took the banner.
using BannerPoster = std::function<bool(QWidget* rootElement, const QString& text, DialogService::Level level,
                                        std::function<void()> onTap)>;
// The default: the BannerHost above `rootElement`, none without one.
bool postToBannerHost(QWidget* rootElement, const QString& text, DialogService::Level level,
                      std::function<void()> onTap);

// A message body as styled runs: `emphasis` (where it first occurs) in the
// primary colour and underlined; the whole body plain without one.
ui::TextSpan messageSpan(const QString& body, const std::optional<QString>& emphasis, const ui::ThemeData& theme);

class Dialogs : public DialogService {
 public:
  Dialogs();
  ~Dialogs() override;

  // The navigator dialogs open in now (focus, then root).
  ui::Navigator* dialogNavigator() const;

  Task<QVariant> showCommonDialogValue(ui::DialogBuilder builder, QWidget* context = nullptr,
                                       bool dismissible = true) override;
  Task<std::optional<bool>> showMessage(const QString& body, MessageOptions options = {}) override;
  Task<std::optional<bool>> showAlert(const QString& body, AlertOptions options = {}) override;
  Task<std::optional<bool>> showSaveChanges(std::optional<QString> title = std::nullopt) override;
  Task<void> openUrl() override;
  using DialogService::showBanner;
  void showBanner(const QString& text, Level level, std::function<void()> onTap) override;
  void showFailures(const std::vector<FailedItem>& failures) override;
  Task<void> showFailureDetails(const std::vector<FailedItem>& failures) override;
  Task<void> showQrCode(const QString& text, const QString& tip, const QString& title) override;
  Task<std::optional<QString>> showAgeSecretKeyInput() override;
  Task<std::optional<QString>> showUrlInput(const QString& title, const QString& value = {},
                                            Accepts accepts = nullptr) override;
  Task<std::optional<QString>> showTextInput(TextInputOptions options, QWidget* context = nullptr) override;
  Task<std::optional<QString>> saveFile(SaveFileOptions options) override;
  Task<std::optional<QString>> pickFile(PickFileOptions options = {}) override;
  Task<std::optional<std::vector<QString>>> scanQrCodes() override;
  void popToFirstRoute() override;

  // Seams: where banners go (the banner host above the root navigator by
  // default; without one they are dropped after the log line) and how an
  // address opens in the browser.
  void setBannerPoster(BannerPoster poster) { poster_ = std::move(poster); }
  void setUrlOpener(std::function<void(const QUrl&)> opener) { openExternal_ = std::move(opener); }

  // The validators of the two input dialogs.
  static std::optional<QString> validateSecretKey(const QString& text);
  static std::optional<QString> validateUrl(const QString& text, const Accepts& accepts);
  static constexpr int kUrlInputLimit = 2048;

 private:
  struct Message {
    std::optional<QString> title;
    QString body;
    std::optional<QString> emphasis;
    std::optional<QString> confirmText;
    bool destructive = false;
    bool cancel = true;
    bool dismissible = true;
  };
  Task<std::optional<bool>> showMessageDialog(Message message);
  Task<std::optional<QString>> showInput(ui::InputDialogArgs args, QWidget* at);
  BannerPoster poster_;
  std::function<void(const QUrl&)> openExternal_;
};

// The one instance (made on first use).
Dialogs& dialogs();
// Installs it as the app's dialog service.
void installDialogs();

}  // namespace quorvex
