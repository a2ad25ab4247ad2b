// The screens the tools list opens: about, developer mode, hot keys with
// their recorder, backup and restore with the WebDAV form.
#pragma once

#include "app/common/task.h"
#include "app/features/tools/developer_mode_detector.h"
#include "app/features/tools/hot_key_bindings.h"
#include "app/features/tools/webdav_account.h"
#include "app/views/desktop_face.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvex::ui {
class TextEditingController;
class FocusNode;
}  // namespace quorvex::ui

namespace quorvex::views {
class FormPage;
class FormRow;
class ListItem;
class Scaffold;
}  // namespace quorvex::views

namespace quorvex::pages {

class ToolsList;

// ---- about ----

// The app icon that counts taps toward developer mode.
class AboutHeroIcon : public ui::View {
 public:
  explicit AboutHeroIcon(std::function<void()> onDeveloperMode, QWidget* parent = nullptr);
  tools::DeveloperModeDetector& detector() { return detector_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  tools::DeveloperModeDetector detector_;
};

QWidget* aboutView(const views::AppServices& services);

// ---- developer ----

QWidget* developerView(const views::AppServices& services);

// ---- hot keys ----

// One key cap: large in the recorder, small in the rows.
class KeyCap : public ui::View {
 public:
  KeyCap(QString text, bool large, bool error, bool placeholder, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  bool error() const { return error_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  bool large_, error_, placeholder_;
};

// Caps in one centred, wrapping row.
class KeyCaps : public ui::View {
 public:
  KeyCaps(const std::vector<QString>& texts, bool large, bool error, bool placeholderLast = false,
          QWidget* parent = nullptr);
  std::vector<QString> texts() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSizeF layout(double width, bool place) const;
  std::vector<KeyCap*> caps_;
  double gap_;
};

std::vector<QString> capTexts(const KeyboardModifiers& modifiers, std::optional<Int> key);

// How many caps of these widths go on each line `width` wide (in order,
// `gap` between neighbours; a cap wider than the line has a line of its own).
std::vector<std::size_t> keyCapLines(const std::vector<double>& widths, double gap, double width);

QWidget* hotKeyView(const views::AppServices& services);

// The recorder dialog. While it is open, `hotKeyRecordingProvider` is true
// (from the first frame after it opens to the first frame after it closes)
// and every key event of the app reaches it first.
class HotKeyRecorder : public ui::View {
 public:
  HotKeyRecorder(views::AppServices services, HotKeyAction binding, QWidget* parent = nullptr);
  ~HotKeyRecorder() override;

  const tools::HotKeyCapture& capture() const { return capture_; }
  HotKeyAction draft() const { return capture_.draft(binding_.action); }
  bool saveEnabled() const { return capture_.valid(); }
  bool hasRemove() const { return binding_.key.has_value(); }
  // The status line's text, empty without one.
  QString statusText() const;
  bool captureInvalid() const { return capture_.invalid(); }
  // The keys held down now, by HID usage.
  const std::set<std::uint32_t>& pressed() const { return pressed_; }
  // The place of the status line below the capture area (its height moves
  // over 300 ms when the status comes, changes or goes).
  QWidget* statusSlot() const { return statusSlot_; }

  void handleSave();
  void handleRemove();
  void close();
  // One key event of a physical key (what the app-wide filter hands over).
  void handleKey(std::uint32_t usage, tools::HotKeyCapture::Phase phase);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void layoutChildren() override;

 private:
  void rebuild();
  views::AppServices services_;
  HotKeyAction binding_;
  tools::HotKeyCapture capture_;
  std::set<std::uint32_t> pressed_;
  QWidget* dialog_ = nullptr;
  QWidget* captureArea_ = nullptr;
  QWidget* status_ = nullptr;
  QPointer<QWidget> statusSlot_;
  ui::AnimationController statusMotion_{this, {.value = 1, .duration = std::chrono::milliseconds(300)}};
  QWidget* save_ = nullptr;
  bool closed_ = false;
  TaskScope tasks_;
};

// Opens the recorder for `binding` as a dismissible floating dialog.
Task<void> showHotKeyRecorder(QWidget* context, views::AppServices services, HotKeyAction binding);

// ---- backup ----

class BackupAndRestore : public views::PageHost {
 public:
  explicit BackupAndRestore(views::AppServices services, std::shared_ptr<tools::DAVConnectionController> controller = nullptr,
                            QWidget* parent = nullptr);
  ~BackupAndRestore() override;
  tools::DAVConnectionController& controller() { return *controller_; }
  views::Scaffold* scaffold() const { return scaffold_; }
  // The remote rows' titles now.
  std::vector<QString> remoteTitles() const { return remoteTitles_; }

  void handleChange(const std::optional<QString>& name);
  Task<void> backupOnLocal();
  Task<void> restoreOnLocal();
  Task<void> backupOnWebDAV();
  Task<void> restoreOnWebDAV();
  TaskScope& taskScope() { return tasks_; }

 private:
  QWidget* buildBlock(std::size_t index);
  QWidget* remoteSection();
  QWidget* localSection();
  QWidget* optionsSection();
  void updateDAVClient();
  void applyLoading();
  Task<void> showAddWebDAV(std::optional<DAVProps> account);
  Task<std::optional<RestoreOption>> pickRestoreOption();

  views::AppServices services_;
  std::shared_ptr<tools::DAVConnectionController> controller_;
  views::Scaffold* scaffold_ = nullptr;
  ToolsList* list_ = nullptr;
  std::vector<QString> remoteTitles_;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

QWidget* backupView(const views::AppServices& services);
// The account form: a form sheet, or a page of its own in a narrow window.
Task<QVariant> showWebDavForm(QWidget* context, views::AppServices services, std::optional<DAVProps> account);

// The connection dot: a spinner while checking, green or red after.
class DavConnectionIndicator : public ui::View {
 public:
  explicit DavConnectionIndicator(std::shared_ptr<tools::DAVConnectionController> controller, QWidget* parent = nullptr);
  ~DavConnectionIndicator() override;
  std::optional<bool> shown() const { return shown_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;

 private:
  void follow();
  std::shared_ptr<tools::DAVConnectionController> controller_;
  std::optional<bool> shown_;
  QWidget* spinner_ = nullptr;
  TaskScope tasks_;
};

class WebDAVForm : public views::PageHost {
 public:
  WebDAVForm(views::AppServices services, std::optional<DAVProps> account, QWidget* parent = nullptr);
  ~WebDAVForm() override;

  void submit();
  void remove();
  ui::TextEditingController& uriText() { return *uri_; }
  ui::TextEditingController& userText() { return *user_; }
  ui::TextEditingController& passwordText() { return *password_; }
  views::FormPage* page() const { return page_; }
  std::optional<QString> errorMessage() const;
  bool hasDelete() const { return account_.has_value(); }
  // Called with true after a save or delete (the sheet closes).
  std::function<void()> onDone;

 private:
  void rebuildPage();
  void refresh();
  std::optional<tools::DavProblem> problem() const;

  views::AppServices services_;
  std::optional<DAVProps> account_;
  std::unique_ptr<ui::TextEditingController> uri_, user_, password_;
  std::unique_ptr<ui::FocusNode> userFocus_, passwordFocus_;
  bool showProblems_ = false;
  views::FormPage* page_ = nullptr;
  views::FormRow* uriRow_ = nullptr;
  views::FormRow* userRow_ = nullptr;
  views::FormRow* passwordRow_ = nullptr;
  QWidget* note_ = nullptr;
};

}  // namespace quorvex::pages
