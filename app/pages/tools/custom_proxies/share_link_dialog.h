// The dialog that edits one proxy as one share link: confirming an
// unchanged text closes it with nothing; another text goes to the submit
// step, whose failure stays under the field until the user tries again.
#pragma once

#include "app/common/task.h"
#include "app/models/json.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvex::ui {
class AlertDialog;
class TextButton;
class TextEditingController;
class TextFormField;
}  // namespace quorvex::ui

namespace quorvex::pages {

// Takes the trimmed text; answers the proxy map, or fails with the reason.
using ShareLinkSubmit = std::function<Task<Json>(std::string text)>;

class ShareLinkDialog : public ui::View {
 public:
  ShareLinkDialog(QString initialLink, ShareLinkSubmit submit, std::function<void(std::optional<Json>)> onDone,
                  QWidget* parent = nullptr);
  ~ShareLinkDialog() override;

  void confirm();
  bool running() const { return running_; }
  const std::optional<QString>& error() const { return error_; }
  ui::TextEditingController& controller() const { return *controller_; }
  ui::TextButton* confirmButton() const { return confirm_; }
  TaskScope& taskScope() { return tasks_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  Task<void> run(std::string text);
  void refresh();

  QString initial_;
  ShareLinkSubmit submit_;
  std::function<void(std::optional<Json>)> onDone_;
  std::unique_ptr<ui::TextEditingController> controller_;
  ui::TextFormField* field_ = nullptr;
  ui::TextButton* confirm_ = nullptr;
  ui::AlertDialog* dialog_ = nullptr;
  bool running_ = false;
  bool done_ = false;
  std::optional<QString> error_;
  TaskScope tasks_;
};

// Answers the submit step's map, or none (unchanged, cancelled).
Task<std::optional<Json>> showShareLinkDialog(QWidget* context, QString initialLink, ShareLinkSubmit submit);

}  // namespace quorvex::pages
