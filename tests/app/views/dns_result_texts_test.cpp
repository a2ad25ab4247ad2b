/*
 * Checks how a DNS query becomes chip words and how those same words work as filters and search
 * text. Queries are parsed from short JSON literals, then passed to the tag, facet and list
 * functions. The words come from the language currently loaded, which is shared state: the
 * language test ends by loading English again.
 */
#include "app/views/dns_result_texts.h"

#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Adds the time itself, so the literals can leave it out and hold just the fields a test is about.
DnsQuery query(const char* json) {
  Json j = Json::parse(json);
  j["time"] = "2024-05-01T10:00:00Z";
  return DnsQuery::fromJson(j);
}

TEST(DnsResultTexts, FacetsAndTags) {
  using K = RecordFacetKind;
  const std::vector<DnsQuery> queries = {
      query(R"({"domain":"a","type":"AAAA","initiator":"app"})"), query(R"({"domain":"b","type":"AAAA"})"),
      query(R"({"domain":"c","type":"A","initiator":"app","cached":true,"rcode":"NXDOMAIN"})")};
  // The two filters must both hold: AAAA alone matches a and b, App alone matches a and c, so a is
  // left.
  const auto both = whereFilters(queries, dnsQueryFacets(), {{K::type, "AAAA"}, {K::initiator, "App"}});
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].domain, "a");
  EXPECT_EQ(dnsQueryTags(queries[2]), (TextList{"A", "App", "Cache", "NXDOMAIN"}));
  // A NOERROR code and an initiator without a word of its own give no chip, leaving the type.
  EXPECT_EQ(dnsQueryTags(query(R"({"domain":"d","type":"A","rcode":"NOERROR","initiator":"x"})")), (TextList{"A"}));
}

// The initiator and cache chips are the words of the language in force, and
// filtering by a chip's word finds its queries.
TEST(DnsResultTexts, ChipsSpeakTheCurrentLanguage) {
  using K = RecordFacetKind;
  const DnsQuery proxied = query(R"({"domain":"a","type":"A","initiator":"proxy","cached":true})");
  AppLocalizations::load({QStringLiteral("ru"), {}, {}});
  EXPECT_EQ(dnsQueryTags(proxied), (TextList{"A", "Прокси", "Кэш"}));
  EXPECT_EQ(whereFilters(std::vector<DnsQuery>{proxied}, dnsQueryFacets(), {{K::initiator, "Прокси"}, {K::cache, "Кэш"}}).size(),
            1u);
  AppLocalizations::load({QStringLiteral("en"), {}, {}});
  EXPECT_EQ(dnsQueryTags(proxied), (TextList{"A", "Proxies", "Cache"}));
  const struct {
    const char* initiator;
    const char* label;
  } cases[] = {{"app", "App"}, {"rule", "Rule"}, {"direct", "Direct"}, {"proxy", "Proxies"}, {"other", "Other"}};
  for (const auto& c : cases)
    EXPECT_EQ(dnsQueryTags(query((std::string(R"({"domain":"d","type":"A","initiator":")") + c.initiator + "\"}").c_str())),
              (TextList{"A", c.label}))
        << c.initiator;
}

TEST(DnsResultTexts, SearchFindsAnswers) {
  DnsQueriesState dns;
  dns.dnsQueries = {query(R"({"domain":"a.com","type":"A","answers":["1.2.3.4"]})")};
  dns.query = "1.2.3";
  EXPECT_EQ(dns.list().size(), 1u);
  dns.query = "nomatch";
  EXPECT_TRUE(dns.list().empty());
}

}  // namespace
}  // namespace quorvex
