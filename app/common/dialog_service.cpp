/*
 * Holds the one process-wide dialog service and the answers its optional dialogs give when a
 * subclass doesn't override them: tasks already completed with an absent or invalid value. The
 * slot starts empty and setDialogService() fills it.
 */
#include "app/common/dialog_service.h"

namespace quorvex {
namespace {

std::shared_ptr<DialogService>& dialogRef() {
  static std::shared_ptr<DialogService> service;
  return service;
}

}  // namespace

// A service without these asks nothing: the user closed the dialog.
Task<std::optional<QString>> DialogService::pickFile(PickFileOptions) {
  return Task<std::optional<QString>>::fromValue(std::nullopt);
}

Task<std::optional<QString>> DialogService::showTextInput(TextInputOptions, QWidget*) {
  return Task<std::optional<QString>>::fromValue(std::nullopt);
}

Task<std::optional<QString>> DialogService::saveFile(SaveFileOptions) {
  return Task<std::optional<QString>>::fromValue(std::nullopt);
}

Task<std::optional<std::vector<QString>>> DialogService::scanQrCodes() {
  return Task<std::optional<std::vector<QString>>>::fromValue(std::nullopt);
}

Task<QVariant> DialogService::showCommonDialogValue(DialogBuilder, QWidget*, bool) {
  return Task<QVariant>::fromValue(QVariant());
}

// Drops the slot's share of the previous service, so a pointer got earlier from dialogService()
// may dangle. Passing nullptr empties the slot.
void setDialogService(std::shared_ptr<DialogService> service) { dialogRef() = std::move(service); }
DialogService* dialogService() { return dialogRef().get(); }

}  // namespace quorvex
