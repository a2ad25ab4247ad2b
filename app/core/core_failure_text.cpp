#include "app/core/core_failure_text.h"

#include "app/core/core_method.h"
#include "app/core/desktop/desktop_core_lifecycle.h"

namespace quorvex {

std::optional<QString> coreFailureText(const std::exception_ptr& error, const AppLocalizations& texts) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const CoreMethodException& e) {
    if (e.code() == kCoreNotRunningCode) return texts.memoryCoreNotRunning();
  } catch (const DesktopCoreFailure&) {
    return texts.memoryCoreNotRunning();
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace quorvex
