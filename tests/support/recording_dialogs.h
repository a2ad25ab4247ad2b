// A dialog service for tests: records what the actions show, answers what
// they ask with values the test sets, and is installed for the life of the
// object (the previous service comes back after it).
#pragma once

#include "app/common/dialog_service.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::testing_support {

class RecordingDialogs final : public DialogService {
 public:
  struct Message {
    QString body;
    MessageOptions options;
  };

  // Called as the actions show banners, alerts and failure lists.
  std::function<void(const std::string& text, BannerLevel level)> onBanner;
  // `confirm` is the confirm button's own text, empty for the usual one.
  std::function<void(const std::string& title, const std::string& text, const std::string& confirm)> onAlert;
  std::function<void(const std::vector<FailedItem>&)> onFailures;

  // Answers; absent answers "dismissed".
  std::optional<bool> messageAnswer;
  // The questions' answers in turn (messages, alerts, save-changes), before
  // messageAnswer; held open instead while holdAnswers is set.
  std::deque<std::optional<bool>> answers;
  bool holdAnswers = false;
  std::vector<Completer<std::optional<bool>>> held;
  std::optional<QString> ageSecretKey;
  // Wins over ageSecretKey when set.
  std::function<std::optional<QString>()> ageKeyAnswer;
  std::optional<QString> pickedFile;
  // What the URL input answers.
  std::optional<QString> urlAnswer;
  std::optional<std::vector<QString>> qrTexts;
  // What the text input answers, and the path the save dialog "chooses"
  // (nothing is written there).
  std::optional<QString> textAnswer;
  std::optional<QString> savePath;
  // Opens a screen's own dialog content (an entry dialog, the share-link
  // dialog) for real; unset: such a dialog is dismissed.
  std::function<Task<QVariant>(DialogBuilder, QWidget*, bool)> commonDialogs;

  std::vector<Message> messages;
  std::vector<QString> banners;
  int saveQuestions = 0;
  std::vector<std::vector<FailedItem>> failures;
  std::vector<std::function<void()>> bannerTaps;
  std::vector<TextInputOptions> textInputs;
  std::vector<SaveFileOptions> saves;
  int ageKeyAsks = 0;
  int firstRouteReturns = 0;

  Task<std::optional<bool>> showMessage(const QString& body, MessageOptions options) override {
    messages.push_back({body, options});
    return answer();
  }
  Task<std::optional<bool>> showAlert(const QString& body, AlertOptions options) override {
    if (onAlert)
      onAlert(options.title.value_or(QString()).toStdString(), body.toStdString(),
              options.confirmText.value_or(QString()).toStdString());
    return answer();
  }
  Task<std::optional<bool>> showSaveChanges(std::optional<QString>) override {
    ++saveQuestions;
    return answer();
  }
  Task<void> openUrl() override { return Task<void>::done(); }
  void showBanner(const QString& text, Level level, std::function<void()> onTap) override {
    if (text.isEmpty()) return;
    banners.push_back(text);
    if (onTap) bannerTaps.push_back(std::move(onTap));
    if (onBanner) onBanner(text.toStdString(), level);
  }
  void showFailures(const std::vector<FailedItem>& f) override {
    failures.push_back(f);
    if (onFailures) onFailures(f);
  }
  Task<void> showFailureDetails(const std::vector<FailedItem>&) override { return Task<void>::done(); }
  Task<void> showQrCode(const QString&, const QString&, const QString&) override { return Task<void>::done(); }
  Task<std::optional<QString>> showAgeSecretKeyInput() override {
    ++ageKeyAsks;
    return Task<std::optional<QString>>::fromValue(ageKeyAnswer ? ageKeyAnswer() : ageSecretKey);
  }
  Task<std::optional<QString>> showUrlInput(const QString&, const QString&, Accepts) override {
    return Task<std::optional<QString>>::fromValue(urlAnswer);
  }
  Task<std::optional<QString>> showTextInput(TextInputOptions options, QWidget*) override {
    textInputs.push_back(std::move(options));
    return Task<std::optional<QString>>::fromValue(textAnswer);
  }
  Task<std::optional<QString>> saveFile(SaveFileOptions options) override {
    saves.push_back(std::move(options));
    return Task<std::optional<QString>>::fromValue(savePath);
  }
  Task<std::optional<QString>> pickFile(PickFileOptions) override {
    return Task<std::optional<QString>>::fromValue(pickedFile);
  }
  Task<std::optional<std::vector<QString>>> scanQrCodes() override {
    return Task<std::optional<std::vector<QString>>>::fromValue(qrTexts);
  }
  void popToFirstRoute() override { ++firstRouteReturns; }
  Task<QVariant> showCommonDialogValue(DialogBuilder builder, QWidget* context, bool dismissible) override {
    if (commonDialogs) return commonDialogs(std::move(builder), context, dismissible);
    return Task<QVariant>::fromValue(QVariant());
  }

 private:
  Task<std::optional<bool>> answer() {
    if (holdAnswers) {
      held.emplace_back();
      return held.back().task();
    }
    if (answers.empty()) return Task<std::optional<bool>>::fromValue(messageAnswer);
    std::optional<bool> a = answers.front();
    answers.pop_front();
    return Task<std::optional<bool>>::fromValue(a);
  }
};

// Installs a RecordingDialogs while it lives.
class ScopedDialogs {
 public:
  ScopedDialogs() : dialogs_(std::make_shared<RecordingDialogs>()) { setDialogService(dialogs_); }
  ~ScopedDialogs() { setDialogService(nullptr); }
  ScopedDialogs(const ScopedDialogs&) = delete;
  ScopedDialogs& operator=(const ScopedDialogs&) = delete;
  RecordingDialogs* operator->() const { return dialogs_.get(); }
  RecordingDialogs& operator*() const { return *dialogs_; }

 private:
  std::shared_ptr<RecordingDialogs> dialogs_;
};

}  // namespace quorvex::testing_support
