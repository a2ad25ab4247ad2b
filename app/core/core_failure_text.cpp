#include "app/core/core_failure_text.h"

#include "app/core/core_controller.h"
#include "app/core/core_method.h"
#include "app/core/desktop/desktop_core_lifecycle.h"

namespace quorvex {

std::optional<QString> coreFailureText(const std::exception_ptr& error, const AppLocalizations& texts) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const CoreMethodException& e) {
    if (e.code() == kCoreNotRunningCode) return texts.memoryCoreNotRunning();
    if (e.code() == "listener_error") {
      // The core's own text names the system error in English; the user
      // gets the port.
      if (e.details() && e.details()->is_object()) {
        const auto port = e.details()->find("port");
        if (port != e.details()->end() && port->is_number_integer())
          return texts.portInUseTip(QString::number(port->get<long long>()));
      }
    }
  } catch (const DesktopCoreFailure&) {
    return texts.memoryCoreNotRunning();
  } catch (const ParallelWaitException& e) {
    // A set-up with the listener start beside it: the failure that has a
    // sentence of its own speaks for both.
    for (const auto& inner : {e.companionError(), e.setupError()}) {
      if (auto text = coreFailureText(inner, texts)) return text;
    }
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace quorvex
