#include "helper/service/hub/helper_log.h"
#include "helper/service/hub/replies.h"
#include "helper/service/windows/helper_error.h"

#include <gtest/gtest.h>

namespace quorvex::helper {
namespace {

TEST(HelperReplies, JsonShapesAreByteExact) {
  EXPECT_EQ(serialise(HelperErrorBody{"invalidRequest", "Helper endpoint does not accept this method", std::nullopt}),
            R"({"code":"invalidRequest","message":"Helper endpoint does not accept this method"})");
  EXPECT_EQ(serialise(HelperErrorBody{"processLaunchFailed", "x", HelperErrorDetails{-2147024891}}),
            R"({"code":"processLaunchFailed","message":"x","details":{"osError":-2147024891}})");
  EXPECT_EQ(serialise(StartReply{"s", 4294967295u}), R"({"sessionId":"s","pid":4294967295})");
  EXPECT_EQ(serialise(StopReply{"s", true, std::nullopt}), R"({"sessionId":"s","stopped":true})");
  EXPECT_EQ(serialise(StopReply{"s", false, "notRunning"}), R"({"sessionId":"s","stopped":false,"reason":"notRunning"})");
}

TEST(HelperReplies, StringsEscapeOnlyWhatJsonNeeds) {
  EXPECT_EQ(jsonString("q\"b\\n\nc\x01t\tr\rf\fb\b"), R"("q\"b\\n\nc\u0001t\tr\rf\fb\b")");
  EXPECT_EQ(jsonString("\x1f/é"), "\"\\u001f/é\"");
}

TEST(HelperReplies, TextRepliesCarryTheProtocolHeader) {
  const auto ok = textResponse("C:\\helper.exe");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.header("x-quorvex-helper-protocol"), "8");
  EXPECT_EQ(ok.header("content-type"), "text/plain; charset=utf-8");
  const auto failed = textResponse("", true);
  EXPECT_EQ(failed.status, 409);
  EXPECT_EQ(failed.body, "");
  EXPECT_EQ(failed.header("x-quorvex-helper-protocol"), "8");
}

TEST(HelperLogBuffer, KeepsTheNewestHundredLines) {
  HelperLog log;
  EXPECT_TRUE(log.read().empty());
  log.append("");
  for (int i = 2; i <= 101; ++i) log.append(std::to_string(i));
  const auto lines = log.read();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines.front(), "2");
  EXPECT_EQ(lines.back(), "101");
  HelperLog small;
  small.append("");
  EXPECT_EQ(small.read(), std::vector<std::string>{""});
}

TEST(HelperErrorReport, PrintsTheCauseChain) {
  EXPECT_EQ(HelperError("plain").report(), "Error: plain\n");
  const auto one = HelperError("install takes").wrap("outer");
  EXPECT_EQ(one.report(), "Error: outer\n\nCaused by:\n    install takes\n");
  const auto denied = HelperError::winapi(platform::SystemError{5, "Access is denied."}).wrap("open Windows service manager");
  EXPECT_EQ(denied.report(),
            "Error: open Windows service manager\n\nCaused by:\n    0: IO error in winapi call\n"
            "    1: Access is denied. (os error 5)\n");
  EXPECT_EQ(denied.osError(), 5u);
}

}  // namespace
}  // namespace quorvex::helper
