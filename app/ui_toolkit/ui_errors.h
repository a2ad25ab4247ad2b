// What a view does with an exception that reaches a place where nothing
// above can take it (a notification sent from a destructor, a handler the
// event loop called): it is reported and the program goes on.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace quorvex::ui {

// Reports the exception in flight (call it inside a catch block); `where`
// says what was running. Goes to the reporter set below, else to Qt's log.
void reportUiException(const char* where);
// The text of an exception, for reports: its message, or a fixed text for
// one that is not a std::exception.
std::string uiExceptionText(const std::exception_ptr& e);

// Where reports go (none: Qt's log at critical level). For the app's log
// and for tests that plant a failure.
using UiExceptionReporter = std::function<void(const std::string& where, const std::string& what)>;
void setUiExceptionReporter(UiExceptionReporter reporter);

}  // namespace quorvex::ui
