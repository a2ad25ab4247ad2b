// The app's one logger: every diagnostic line goes to standard output with
// the "[APP] " prefix and, once the global state is ready, into the in-app
// log buffer through the sink it installs.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

enum class LogLevel;  // app/models/enums.h

// One buffered line: `payload` is the whole line, prefix included;
// `dateTime` is local time "YYYY-MM-DD HH:MM:SS".
struct LogLine {
  LogLevel level;
  std::string payload;
  std::string dateTime;
};

class CommonPrint {
 public:
  // Routes the lines of the lower layers' log hooks here.
  CommonPrint();

  using BufferSink = std::function<void(const LogLine&)>;

  // Prints "[APP] " + text; buffers it too once a sink is installed. Every
  // level is printed and buffered alike: filtering belongs to the log view.
  void log(std::string_view text, LogLevel level);
  void log(std::string_view text);  // at info

  // Installed by the global state when it turns ready; an empty sink turns
  // buffering off. The sink runs on the event loop only: lines logged on a
  // worker thread are handed to the loop first.
  void setBufferSink(BufferSink sink);
  bool isBuffering() const;

  static constexpr std::string_view prefix = "[APP] ";

 private:
  BufferSink sink_;
};

CommonPrint& commonPrint();

// Writes the line to standard output alone, as it stands (no prefix, never
// buffered), in turn with the logger's own lines.
void printToConsole(std::string_view line);

// commonPrint().log(text, LogLevel::warning), for callers without the enum.
void logWarning(std::string_view text);

// Implemented by the HTTP client's error type so that log lines show it as
// "Type(kind, HTTP 404)".
class HttpClientErrorInfo {
 public:
  virtual ~HttpClientErrorInfo() = default;
  virtual std::string errorTypeName() const = 0;
  virtual std::string failureKindName() const = 0;
  // The response's status code, absent without a response or a code.
  virtual std::optional<int> responseStatusCode() const = 0;
};

// The short text of an error inside log lines and messages.
std::string compactError(const std::exception& error);
std::string compactError(const std::exception_ptr& error);
// The failure's what() as it stands: "unknown error" for one that is not a
// std::exception, empty for none.
std::string whatOf(const std::exception_ptr& error);

}  // namespace quorvex
