// The edit page of a downloaded or file profile: its label, URL, age key,
// auto update and interval, and its configuration file (edited in the code
// editor or replaced by another file, validated before it is stored). Also
// the label check.
#pragma once

#include "app/common/task.h"
#include "app/features/profiles/extend_model.h"
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/page_host.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::ui {
class SingleChildView;
}

namespace quorvex::views {
class FormPage;
class FormRow;
}  // namespace quorvex::views

namespace quorvex::pages {

// "Please enter the profile name" for a null or empty text, else none.
std::optional<QString> validateProfileName(const AppLocalizations& t, const std::optional<QString>& text);
QString profileIssueMessage(const profiles::ProfileIssue& issue, const AppLocalizations& t);
// The interval field's: digits only, at most ten.
std::vector<ui::TextInputFormatterPtr> intervalFormatters();

class EditProfileView : public views::PageHost {
 public:
  EditProfileView(views::AppServices services, Profile profile, QWidget* parent = nullptr);
  ~EditProfileView() override;

  ui::TextEditingController& label() { return *label_; }
  ui::TextEditingController& url() { return *url_; }
  ui::TextEditingController& ageSecretKey() { return *age_; }
  ui::TextEditingController& interval() { return *interval_; }
  bool autoUpdate() const { return autoUpdate_; }
  void setAutoUpdate(bool on);
  profiles::ProfileEditFields fields() const;
  std::optional<profiles::ProfileIssue> issue() const;
  std::optional<QString> errorMessage() const;
  const std::optional<FileInfo>& fileInfo() const { return fileInfo_; }
  const std::optional<std::string>& pendingBytes() const { return pendingBytes_; }
  const std::optional<std::string>& editedBytes() const { return editedBytes_; }
  // New file content as an upload gives it (not validated here).
  void setUploadedBytes(std::string bytes);
  // New file content as the code editor hands it back.
  void setEditedBytes(std::string bytes);
  views::FormPage* page() const { return page_; }

  // Save; completes once the page has closed or stays open.
  Task<void> confirm();
  // Back with pending bytes.
  Task<bool> handleBack();
  void editFile();
  void uploadFile();
  // Runs when the page has to close (a test replaces it).
  std::function<void()> onClose;

  TaskScope& taskScope() { return tasks_; }

 private:
  void rebuild();
  void refresh();
  void rebuildFileRow();
  void close();
  Task<void> readFileInfo();
  Task<void> openEditor();
  Task<void> pickUpload();
  Task<void> saveEdit(QWidget* editor, QByteArray bytes);

  views::AppServices services_;
  Profile profile_;
  std::unique_ptr<ui::TextEditingController> label_, url_, age_, interval_;
  bool autoUpdate_ = false;
  bool showIssues_ = false;
  std::optional<FileInfo> fileInfo_;
  std::optional<std::string> editedBytes_;
  std::optional<std::string> pendingBytes_;
  std::string filePath_;
  views::FormPage* page_ = nullptr;
  views::FormRow* labelRow_ = nullptr;
  views::FormRow* urlRow_ = nullptr;
  views::FormRow* intervalRow_ = nullptr;
  ui::SingleChildView* fileSlot_ = nullptr;
  bool closing_ = false;
  TaskScope tasks_;
};

QWidget* editProfileView(const views::AppServices& services, const Profile& profile);

}  // namespace quorvex::pages
