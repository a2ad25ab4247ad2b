/*
 * Decodes captured exchanges, their summaries, lists and bodies from JSON, first with almost every
 * optional key left out and then with malformed values. Missing keys become defaults, but a key
 * that is present with the wrong type is an error.
 */
#include "app/models/mitm_capture.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(MitmCapture, DefaultsAndFailures) {
  // A fractional duration is cut, not rounded: 12.9 becomes 12.
  const auto s = MitmExchangeSummary::fromJson({{"id", 7}, {"start", "2024-05-01T10:00:00Z"}, {"duration", 12.9}});
  EXPECT_FALSE(s.pending);
  EXPECT_EQ(s.duration, 12);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.method, "");
  EXPECT_EQ(MitmExchangeSummary::fromJson(s.toJson()), s);

  const auto e = MitmExchange::fromJson({{"id", 1}, {"start", "2024-05-01T10:00:00Z"}});
  EXPECT_TRUE(e.requestHeader.empty());
  EXPECT_TRUE(e.actions.empty());
  const auto withHeaders = MitmExchange::fromJson(Json::parse(
      R"({"id":1,"start":"2024-05-01T10:00:00Z","request-header":{"Accept":["a","b"]},"actions":[{"kind":"script"}]})"));
  EXPECT_EQ(withHeaders.requestHeader.find("Accept")->size(), 2u);
  EXPECT_EQ(withHeaders.actions[0].kind, "script");

  // Even an empty object is a valid list: not capturing, no start time, no exchanges.
  const auto list = MitmExchangeList::fromJson(Json::object());
  EXPECT_FALSE(list.capturing);
  EXPECT_FALSE(list.since);
  EXPECT_TRUE(list.exchanges.empty());
  EXPECT_FALSE(MitmBody::fromJson({{"data", "AA=="}}).truncated);

  // In turn: an id given as text, no start, an unreadable start, a header value that is not a
  // list, and an action without a kind.
  for (const char* bad : {R"({"id":"7","start":"2024-05-01T10:00:00Z"})", R"({"id":7})", R"({"id":7,"start":"x"})",
                          R"({"id":7,"start":"2024-05-01T10:00:00Z","request-header":{"A":"b"}})",
                          R"({"id":7,"start":"2024-05-01T10:00:00Z","actions":[{"phase":"request"}]})"}) {
    EXPECT_THROW(MitmExchange::fromJson(Json::parse(bad)), DecodeError) << bad;
  }
  EXPECT_THROW(MitmExchangeList::fromJson({{"since", "never"}}), DecodeError);
}

}  // namespace
}  // namespace quorvex
