/*
 * Feeds small JSON and text replies to the address lookup parsers and to the quality record. The
 * lookups have to yield both an address and a country code or throw FormatException, while the
 * quality record reports bad input as DecodeError.
 */
#include "app/models/ip_info.h"

#include "app/common/app_exception.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(IpInfoTest, ParsersAndQuality) {
  EXPECT_EQ(IpInfo::fromIpCcJson({{"ip", "203.0.113.7"}, {"cc", "NL"}}).countryCode, "NL");
  EXPECT_THROW(IpInfo::fromIpCcJson({{"ip", "203.0.113.7"}, {"cc", nullptr}}), FormatException);
  EXPECT_THROW(IpInfo::fromLocationJson({{"ip", "x"}, {"location", "NL"}}), FormatException);
  EXPECT_EQ(IpInfo::fromLocationJson(Json::parse(R"({"ip":"x","location":{"country_code":"SE"}})")).countryCode, "SE");
  EXPECT_EQ(IpInfo::fromCountryJson({{"ip", "x"}, {"country", "US"}}).countryCode, "US");
  // CRLF, a lone CR and a lone LF each end a line, and the line with an empty key is passed over.
  const auto trace = IpInfo::fromTraceText("fl=1\r\nip=198.51.100.2\rloc=DE\n=skip\n");
  EXPECT_EQ(trace.ip, "198.51.100.2");
  EXPECT_EQ(trace.countryCode, "DE");
  // Only the first equals sign splits a line, so the value is "a=b".
  EXPECT_EQ(IpInfo::fromTraceText("ip=a=b\nloc=X").ip, "a=b");
  EXPECT_THROW(IpInfo::fromTraceText("ip=1"), FormatException);

  const auto q = IpQuality::fromJson({{"ip", "1.2.3.4"}, {"source", "ipLocate"}, {"type", "hosting"}, {"asn", 64500.0}});
  EXPECT_EQ(q.asn, 64500);
  // Absent optional fields stay empty instead of failing.
  EXPECT_FALSE(q.organization);
  EXPECT_FALSE(q.isTor);
  EXPECT_EQ(IpQuality::fromJson(q.toJson()), q);
  EXPECT_THROW(IpQuality::fromJson({{"ip", "1.2.3.4"}, {"source", "ipLocate"}}), DecodeError);
  EXPECT_THROW(IpQuality::fromJson({{"ip", "1.2.3.4"}, {"source", "nope"}, {"type", "hosting"}}), DecodeError);
}

}  // namespace
}  // namespace quorvex
