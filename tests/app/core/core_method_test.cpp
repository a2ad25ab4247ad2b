/*
 * Pins the wire format between the app and the core: method names, the JSON text of calls and
 * responses, and the errors for frames that cannot be read. The later tests cover how failures are
 * sorted by log level and by whether the core answered, and how a message call is split into
 * events. The tests share no state and need no scheduler.
 */
#include "app/core/core_method.h"

#include <gtest/gtest.h>

#include <set>

using namespace quorvex;

TEST(CoreMethod, WireNamesRoundTripAndValueNamesFollowTheRule) {
  std::set<std::string_view> seen;
  for (CoreMethod m : allCoreMethods()) {
    const auto wire = wireName(m);
    // insert reports false for a duplicate, so two methods sharing a wire name are caught here.
    EXPECT_TRUE(seen.insert(wire).second) << wire;
    EXPECT_EQ(coreMethodFromWireName(wire), m);
    // The value name is the wire name without the dot, second word capitalised.
    std::string expected(wire);
    // For log.start, erasing the dot at index 3 moves the s there, and raising it gives logStart.
    // A name without a dot, such as message, is compared as it is.
    if (auto dot = expected.find('.'); dot != std::string::npos) {
      expected.erase(dot, 1);
      expected[dot] = static_cast<char>(std::toupper(static_cast<unsigned char>(expected[dot])));
    }
    EXPECT_EQ(valueName(m), expected);
  }
  // Adding or removing a method means changing this count too.
  EXPECT_EQ(seen.size(), 57u);
  EXPECT_EQ(toString(CoreMethod::connectionCloseAll), "CoreMethod.connectionCloseAll");
  try {
    coreMethodFromWireName("proxy.List");
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.name(), "name");
    EXPECT_STREQ(e.what(), "Unknown Core method");
  }
}

TEST(CoreMethod, MessagesWriteTheirMembersInOrder) {
  const CoreMethodCall call{std::nullopt, CoreMethod::logStart, Json()};
  EXPECT_EQ(call.toJson().dump(), R"({"method":"log.start","arguments":null})");
  // The order of members is part of the expected text, and the null details are written out, not
  // left out.
  const CoreMethodResponse r{"4", Json(), CoreMethodError{"c", "m", Json()}, "/x"};
  EXPECT_EQ(r.toJson().dump(), R"({"id":"4","result":null,"error":{"code":"c","message":"m","details":null},"file":"/x"})");
  EXPECT_EQ(CoreMethodResponse::fromJson(r.toJson()), r);
}

TEST(CoreMethod, UnreadableFramesAreFormatErrors) {
  // These cover text that is no JSON, a frame that is no object, a method of the wrong type or
  // unknown, and an id, error code or file that is not a string.
  for (const char* bad : {"not json", "[1]", R"({"method":5})", R"({"method":"nope"})", R"({"id":3,"result":1})",
                          R"({"error":{"code":1,"message":"m"}})", R"({"file":false})"}) {
    EXPECT_THROW(readCoreFrame(bad), FormatException) << bad;
  }
  auto call = std::get<CoreMethodCall>(readCoreFrame(R"({"id":"9","method":"message","arguments":[]})"));
  EXPECT_EQ(call.method, CoreMethod::message);
}

TEST(CoreMethod, FailureClassification) {
  auto ex = [](const char* code) { return std::make_exception_ptr(CoreMethodException(code, "m")); };
  EXPECT_EQ(coreFailureLogLevel(ex("transport_error")), CoreFailureLogLevel::debug);
  EXPECT_EQ(coreFailureLogLevel(ex("config_rejected")), CoreFailureLogLevel::warning);
  EXPECT_EQ(coreFailureLogLevel(std::make_exception_ptr(TimeoutException("t"))), CoreFailureLogLevel::debug);
  EXPECT_EQ(coreFailureLogLevel(std::make_exception_ptr(std::runtime_error("x"))), CoreFailureLogLevel::warning);
  EXPECT_TRUE(isUnansweredCoreError(ex("no_response")));
  EXPECT_TRUE(isUnansweredCoreError(ex("core_unavailable")));
  EXPECT_TRUE(isUnansweredCoreError(std::make_exception_ptr(TimeoutException("t"))));
  // A lost connection is not counted as unanswered, unlike a timeout or no_response.
  EXPECT_FALSE(isUnansweredCoreError(ex("transport_disconnected")));
  EXPECT_TRUE(CoreMethodException("core_unavailable", "m").isCoreUnavailable());
  EXPECT_FALSE(CoreMethodException("no_response", "m").isCoreUnavailable());
}

TEST(CoreMethod, EventsOfAMessageCall) {
  auto one = readCoreEvents(Json::parse(R"({"type":"dialerLoop","data":"p"})"));
  ASSERT_EQ(one.events.size(), 1u);
  EXPECT_EQ(one.events[0].type, CoreEventType::dialerLoop);
  // Of the two unusable entries one is reported as an error and the other is passed over. Neither
  // stops the log event behind them.
  auto mixed = readCoreEvents(Json::parse(R"([3,{"type":"unknown","data":1},{"type":"log","data":{}}])"));
  EXPECT_EQ(mixed.events.size(), 1u);
  EXPECT_EQ(mixed.errors.size(), 1u);
  EXPECT_EQ(coreEventTypeName(CoreEventType::requestTraffic), "requestTraffic");
}
