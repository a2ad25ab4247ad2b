/*
 * Runs a small submit loop around one text field. confirm() either finishes at once or starts
 * run(), which awaits the submit step and then reports the map through onDone_ or shows the error
 * and lets the user try again. running_ blocks a second submit while one is under way, and done_
 * blocks everything after the dialog has finished. showShareLinkDialog() wraps this in a route and
 * turns the callback into an awaitable answer.
 */
#include "app/pages/tools/custom_proxies/share_link_dialog.h"

#include "app/common/common_print.h"
#include "app/common/dialog_service.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/text_input/text_editing.h"

#include <nlohmann/json.hpp>

#include <QPointer>
#include <QResizeEvent>

namespace quorvex::pages {

namespace {

// Builds the complete arguments each time, since refresh() replaces them all; the text survives
// because it lives in the controller.
ui::TextFormFieldArgs linkFieldArgs(ui::TextEditingController* controller, const std::optional<QString>& error,
                                    std::function<void()> onSubmit) {
  ui::InputDecoration d;
  d.hintText = QStringLiteral("vless://\u2026");
  d.errorText = error;
  d.errorMaxLines = 3;
  ui::TextFormFieldArgs a;
  a.controller = controller;
  a.decoration = d;
  a.keyboardType = ui::KeyboardType::url;
  a.autofocus = true;
  a.autocorrect = false;
  a.maxLines = std::nullopt;
  a.minLines = 3;
  // The submitted text is ignored: confirm() reads the controller, so the key and the button act
  // alike.
  a.onFieldSubmitted = [onSubmit](const QString&) { onSubmit(); };
  return a;
}

}  // namespace

ShareLinkDialog::ShareLinkDialog(QString initialLink, ShareLinkSubmit submit,
                                 std::function<void(std::optional<Json>)> onDone, QWidget* parent)
    : View(parent), initial_(std::move(initialLink)), submit_(std::move(submit)), onDone_(std::move(onDone)) {
  const AppLocalizations& t = currentAppLocalizations();
  controller_ = std::make_unique<ui::TextEditingController>(initial_);
  field_ = new ui::TextFormField(linkFieldArgs(controller_.get(), std::nullopt, [this] { confirm(); }));
  confirm_ = new ui::TextButton(new ui::StyledText(t.confirm()), nullptr, [this] { confirm(); });
  dialog_ = new ui::AlertDialog(
      {.title = t.quickEdit(), .content = field_, .actions = {confirm_}, .formLayout = true, .destructive = false}, this);
  setFocusProxy(field_);
}

ShareLinkDialog::~ShareLinkDialog() {
  done_ = true;
  tasks_.cancel();
  // Deleted here because the field inside uses controller_ by raw pointer, and members are
  // destroyed before QWidget deletes its children.
  delete dialog_;
  dialog_ = nullptr;
}

void ShareLinkDialog::confirm() {
  if (done_ || running_) return;
  const QString text = controller_->text().trimmed();
  // Both sides are trimmed, so blanks added around the initial link still count as unchanged.
  if (text == initial_.trimmed()) {
    done_ = true;
    if (onDone_) onDone_(std::nullopt);
    return;
  }
  // Set before refresh(), which reads it to disable the button, and cleared in run().
  running_ = true;
  error_.reset();
  refresh();
  detach(run(text.toStdString()));
}

Task<void> ShareLinkDialog::run(std::string text) {
  // Stays empty when the submit step throws, which is what separates failure from success below.
  std::optional<Json> answer;
  try {
    auto submitting = submit_(std::move(text));
    answer = co_await submitting;
  } catch (const std::exception& e) {
    error_ = QString::fromStdString(compactError(e));
  }
  // The dialog's task scope ends this coroutine when the dialog goes.
  running_ = false;
  if (answer) {
    done_ = true;
    // onDone_ may close the dialog, so no member is touched after it.
    if (onDone_) onDone_(answer);
    co_return;
  }
  refresh();
}

void ShareLinkDialog::refresh() {
  if (!field_) return;
  field_->setArgs(linkFieldArgs(controller_.get(), error_, [this] { confirm(); }));
  if (running_) confirm_->setOnPressed(nullptr);
  else confirm_->setOnPressed([this] { confirm(); });
}

QSizeF ShareLinkDialog::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(dialog_, constraints);
}

void ShareLinkDialog::layoutChildren() {
  if (dialog_) dialog_->setGeometry(rect());
}

Task<std::optional<Json>> showShareLinkDialog(QWidget* context, QString initialLink, ShareLinkSubmit submit) {
  // Without a dialog service the question is dismissed.
  DialogService* dialogs = dialogService();
  if (!dialogs) co_return std::nullopt;
  // Shared by this coroutine and the dialog's callback. It stays empty if the dialog closes
  // without calling back, which gives the answer none.
  auto result = std::make_shared<std::optional<Json>>();
  auto shown = dialogs->showCommonDialogValue(
      [initialLink, submit, result](QWidget* parent) -> QWidget* {
        // The parent may be gone by the time the callback runs, so it is held weakly and checked
        // before closing.
        QPointer<QWidget> at(parent);
        return new ShareLinkDialog(initialLink, submit, [at, result](std::optional<Json> map) {
          *result = std::move(map);
          if (at) ui::closeDialog(at, QVariant(result->has_value()));
        }, parent);
      },
      context);
  co_await shown;
  co_return *result;
}

}  // namespace quorvex::pages
