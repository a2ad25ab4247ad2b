// The screen a failed start-up shows in place of the app: the error and its
// stack trace, Copy (the details to the clipboard), Clear data (after a
// confirmation: the stored data goes, then the app exits) and Exit. It
// needs nothing the failed start-up may have left half-built: no state
// container, no stored settings, no core.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex {

namespace ui {
class AnimationController;
struct ColorScheme;
class LabelButton;
class OrmellApp;
}  // namespace ui

class LocalizationScope;

struct InitErrorActions {
  // Clears the stored data; throws when a delete fails.
  std::function<Task<void>()> clearData;
  // Ends the process.
  std::function<void()> exit;
};

// What failed, as far as the screen explains it: a damaged database, a data
// folder the app may not write and a settings file that is a folder each get
// their own sentence first (the raw text stays in the details and in Copy).
// Clearing the data cannot mend the last two and would only delete the
// profiles, so their screen does not offer it.
enum class InitFailureKind { general, databaseUnreadable, dataFolderReadOnly, settingsNotAFile };

// Why a start-up failed, as the data folder shows it after the failure:
// the settings file at `preferencesPath` is a folder, or nothing can be
// written in `homePath`. `general` when neither holds.
struct InitFailureCause {
  InitFailureKind kind = InitFailureKind::general;
  QString path;  // the file or folder the sentence names
};
InitFailureCause dataFolderCause(const QString& homePath, const QString& preferencesPath);

// "=== ERROR ===\n" + error + "\n\n=== STACK TRACE ===\n" + stack.
QString initErrorDetails(const QString& error, const QString& stack);

class InitErrorScreen : public ui::View {
 public:
  static constexpr Duration kNoticeShown = std::chrono::seconds(4);
  static constexpr Duration kNoticeFade = std::chrono::milliseconds(200);

  InitErrorScreen(QString error, QString stack, InitErrorActions actions, QWidget* parent = nullptr,
                  InitFailureKind kind = InitFailureKind::general, QString path = {});
  ~InitErrorScreen() override;

  struct Notice {
    QString text;
    bool visible = false;
    bool operator==(const Notice&) const = default;
  };
  const std::optional<Notice>& notice() const { return notice_; }
  // The notice's fade, 0 (hidden) to 1.
  double noticeOpacity() const;
  bool busy() const { return busy_; }

  // The three actions, as their buttons run them.
  void copyDetails();
  void clearData();
  void exit();

  ui::LabelButton* clearButton() const { return clear_; }
  ui::LabelButton* copyButton() const { return copy_; }
  ui::LabelButton* exitButton() const { return exit_; }
  QWidget* errorText() const { return errorText_; }
  QWidget* stackText() const { return stackText_; }
  // The explanation under the headline.
  QString tipText() const;
  // Whether Clear data is offered (it helps a damaged store, not a folder
  // the app may not write).
  bool offersClearData() const;

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  // The texts, blocks and buttons in the theme's colours, made again when
  // the system turns light or dark.
  void buildLooks();
  Task<void> runClear();
  void showNotice(const QString& text);
  void setBusy(bool busy);
  double layoutAt(double width, bool place);

  QString error_;
  QString stack_;
  InitFailureKind kind_;
  QString path_;
  InitErrorActions actions_;
  std::optional<Notice> notice_;
  int noticeTimer_ = 0;
  bool busy_ = false;
  std::unique_ptr<ui::AnimationController> fade_;
  QWidget* body_ = nullptr;
  QWidget* badge_ = nullptr;
  QWidget* headline_ = nullptr;
  QWidget* tip_ = nullptr;
  QWidget* errorTitle_ = nullptr;
  QWidget* errorText_ = nullptr;
  QWidget* stackTitle_ = nullptr;
  QWidget* stackText_ = nullptr;
  QWidget* noticeView_ = nullptr;
  QWidget* bar_ = nullptr;
  ui::LabelButton* clear_ = nullptr;
  ui::LabelButton* copy_ = nullptr;
  ui::LabelButton* exit_ = nullptr;
  double offset_ = 0;
  std::shared_ptr<const ui::ColorScheme> builtFor_;
  bool rebuildPending_ = false;
  TaskScope tasks_;
};

// The failed start-up's own application root in `host`: the toolkit root
// with themes seeded from 0xFF007AFF following the system, the app's texts
// in the system's language, and a navigator (the root one, where the
// confirmation opens) holding the screen. The system's brightness is read
// from the application palette unless given, and followed when the
// palette changes.
ui::OrmellApp* showInitErrorApp(QWidget* host, const QString& error, const QString& stack, InitErrorActions actions,
                                std::optional<bool> systemDark = std::nullopt,
                                InitFailureKind kind = InitFailureKind::general, QString path = {});

}  // namespace quorvex
