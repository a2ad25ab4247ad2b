/*
 * Exceptions are turned into text and handed to one process-wide reporter, with Qt's critical log
 * as the fallback when none is set or the reporter itself throws.
 */
#include "app/ui_toolkit/ui_errors.h"

#include <QtGlobal>

namespace quorvex::ui {

namespace {
UiExceptionReporter& reporter() {
  static UiExceptionReporter r;
  return r;
}
}  // namespace

// An exception_ptr can't be inspected directly, so it is rethrown and caught by type here; a null
// one is answered first.
std::string uiExceptionText(const std::exception_ptr& e) {
  if (!e) return "no exception";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

void reportUiException(const char* where) {
  const std::string what = uiExceptionText(std::current_exception());
  const std::string at = where ? where : "";
  // A reporter that throws in turn must not end the program either.
  try {
    if (const UiExceptionReporter& r = reporter()) {
      r(at, what);
      return;
    }
  } catch (...) {
  }
  qCritical("%s: uncaught exception: %s", at.c_str(), what.c_str());
}

void setUiExceptionReporter(UiExceptionReporter r) { reporter() = std::move(r); }

}  // namespace quorvex::ui
