// The slot of the installed dialog service (app/dialog_service.h), kept
// with the service so that its screens reach it without the app's root.
#include "app/dialog_service.h"

namespace quorvex {
namespace {

std::shared_ptr<DialogService>& dialogRef() {
  static std::shared_ptr<DialogService> service;
  return service;
}

}  // namespace

void setDialogService(std::shared_ptr<DialogService> service) { dialogRef() = std::move(service); }
DialogService* dialogService() { return dialogRef().get(); }

}  // namespace quorvex
