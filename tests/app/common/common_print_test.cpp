#include "app/common/common_log.h"
#include "app/common/common_print.h"
#include "app/common/scheduler.h"
#include "app/models/enums.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QThread>

#include <stdexcept>
#include <thread>
#include <vector>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

class HttpFailure : public std::runtime_error, public HttpClientErrorInfo {
 public:
  HttpFailure(std::string kind, std::optional<int> status)
      : std::runtime_error("raw text"), kind_(std::move(kind)), status_(status) {}
  std::string errorTypeName() const override { return "HttpClientException"; }
  std::string failureKindName() const override { return kind_; }
  std::optional<int> responseStatusCode() const override { return status_; }

 private:
  std::string kind_;
  std::optional<int> status_;
};

struct SinkScope {
  std::vector<LogLine> lines;
  SinkScope() {
    commonPrint().setBufferSink([this](const LogLine& l) { lines.push_back(l); });
  }
  ~SinkScope() { commonPrint().setBufferSink(nullptr); }
};

}  // namespace

TEST(CommonPrint, PrintsWithPrefixAndBuffersOnlyOnceASinkIsSet) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  ::testing::internal::CaptureStdout();
  commonPrint().log("before ready");
  std::vector<LogLine> lines;
  {
    SinkScope sink;
    commonPrint().log("", LogLevel::debug);
    commonPrint().log("it broke", LogLevel::error);
    lines = sink.lines;
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[APP] before ready\n[APP] \n[APP] it broke\n");
  ASSERT_EQ(lines.size(), 2u) << "the line before the sink reached the console only";
  EXPECT_EQ(lines[0].payload, "[APP] ");
  EXPECT_EQ(lines[0].level, LogLevel::debug);
  EXPECT_EQ(lines[1].payload, "[APP] it broke");
  EXPECT_EQ(lines[1].level, LogLevel::error);
  const auto expected = QDateTime::fromMSecsSinceEpoch(vs.wallTimeMs()).toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(lines[1].dateTime, expected.toStdString());
}

TEST(CommonPrint, LowerLayerLinesAndWorkerLinesReachTheSinkOnTheLoop) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  ::testing::internal::CaptureStdout();
  SinkScope sink;
  commonLog("from a helper", CommonLogLevel::warning);
  const auto* loop = QThread::currentThread();
  const QThread* sinkThread = nullptr;
  commonPrint().setBufferSink([&](const LogLine& l) {
    sinkThread = QThread::currentThread();
    sink.lines.push_back(l);
  });
  std::thread worker([] { commonPrint().log("from a worker"); });
  worker.join();
  EXPECT_EQ(sink.lines.size(), 1u) << "the worker's line waits for the loop";
  vs.runUntilIdle();
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0].payload, "[APP] from a helper");
  EXPECT_EQ(sink.lines[0].level, LogLevel::warning);
  EXPECT_EQ(sink.lines[1].payload, "[APP] from a worker");
  EXPECT_EQ(sinkThread, loop);
}

TEST(CommonPrint, CompactError) {
  EXPECT_EQ(compactError(HttpFailure("connectionTimeout", std::nullopt)), "HttpClientException(connectionTimeout)");
  EXPECT_EQ(compactError(HttpFailure("badResponse", 404)), "HttpClientException(badResponse, HTTP 404)");
  EXPECT_EQ(compactError(std::runtime_error("plain")), "plain");
  EXPECT_EQ(compactError(std::make_exception_ptr(HttpFailure("badResponse", 502))),
            "HttpClientException(badResponse, HTTP 502)");
  EXPECT_EQ(compactError(std::make_exception_ptr(42)), "unknown error");
}
