#include "app/common/common_print.h"

#include "app/common/scheduler.h"
#include "app/common/common_log.h"
#include "app/common/number_format.h"
#include "app/models/enums.h"
#include "app/models/model_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>
#include <memory>
#include <mutex>

namespace quorvex {

namespace {

std::mutex consoleMutex;

void writeConsole(std::string_view line) {
  std::lock_guard lock(consoleMutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool onLoopThread() {
  auto* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

std::string localDateTime(std::int64_t msSinceEpoch) {
  return showFull(QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime());
}

}  // namespace

CommonPrint::CommonPrint() {
  setCommonLogSink([this](const std::string& text, CommonLogLevel level) {
    switch (level) {
      case CommonLogLevel::debug: log(text, LogLevel::debug); break;
      case CommonLogLevel::info: log(text, LogLevel::info); break;
      case CommonLogLevel::warning: log(text, LogLevel::warning); break;
      case CommonLogLevel::error: log(text, LogLevel::error); break;
    }
  });
  setModelWarningSink([this](const std::string& text) { log(text, LogLevel::warning); });
}

CommonPrint& commonPrint() {
  static CommonPrint instance;
  return instance;
}

void printToConsole(std::string_view line) { writeConsole(line); }

void CommonPrint::log(std::string_view text) { log(text, LogLevel::info); }

void logWarning(std::string_view text) { commonPrint().log(text, LogLevel::warning); }

void CommonPrint::log(std::string_view text, LogLevel level) {
  std::string line;
  line.reserve(prefix.size() + text.size());
  line.append(prefix).append(text);
  writeConsole(line);
  if (!onLoopThread()) {
    // The sink belongs to the loop; it decides there whether to buffer.
    auto held = std::make_shared<LogLine>(LogLine{level, std::move(line), localDateTime(scheduler().wallTimeMs())});
    scheduler().postFromAnyThread([this, held] {
      if (sink_) sink_(*held);
    });
    return;
  }
  if (!sink_) return;
  sink_(LogLine{level, std::move(line), localDateTime(scheduler().wallTimeMs())});
}

void CommonPrint::setBufferSink(BufferSink sink) { sink_ = std::move(sink); }

bool CommonPrint::isBuffering() const { return static_cast<bool>(sink_); }

std::string compactError(const std::exception& error) {
  if (const auto* http = dynamic_cast<const HttpClientErrorInfo*>(&error)) {
    std::string text = http->errorTypeName() + "(" + http->failureKindName();
    if (auto code = http->responseStatusCode()) text += ", HTTP " + std::to_string(*code);
    return text + ")";
  }
  return error.what();
}

std::string whatOf(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string compactError(const std::exception_ptr& error) {
  if (!error) return "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return compactError(e);
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace quorvex
