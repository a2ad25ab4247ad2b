/*
 * Follows names of rule sets, proxies and groups through the places that refer to them: rules,
 * policy keys, DNS addresses, overrides, groups and a profile's picks. Each place has a reader
 * that lists the names and a renamer that swaps them through a map, and the two must agree on the
 * syntax. Renamers return a changed copy and leave the text around a name as it was.
 */
#include "app/models/name_refs.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(NameRefs, RuleSetsInRules) {
  Rule nested = Rule::parse("AND,x,Proxy", 1);
  // The nested conditions mix upper and lower case and pad one name with spaces; the reader trims
  // it, while the renamer keeps the padding.
  nested.content = "((RULE-SET, a ,DIRECT),(rule-set,b))";
  EXPECT_EQ(ruleSetsOf(nested), (TextList{"a", "b"}));
  const Rule r = renamedRuleSets(nested, {{"a", "x y"}});
  EXPECT_EQ(r.content, "((RULE-SET, x y ,DIRECT),(rule-set,b))");
  EXPECT_EQ(ruleSetsOf(Rule::parse("RULE-SET,ads,REJECT", 1)), (TextList{"ads"}));
  EXPECT_EQ(renamedRuleSets(Rule::parse("RULE-SET,ads,REJECT", 1), {{"ads", "ad2"}}).ruleProvider, "ad2");
  // The content of a DOMAIN rule is plain text, so something that looks like a nested RULE-SET
  // there does not count.
  EXPECT_TRUE(ruleSetsOf(Rule::parse("DOMAIN,(RULE-SET,a,x),DIRECT", 1)).empty());
}

TEST(NameRefs, RuleSetKeys) {
  struct Case {
    const char* text;
    bool policy;
    TextList names;
  };
  // The flag changes how a colon is read. As a policy key, "a:b" is one name, but in a comma list
  // the colon ends the name, so "a,b:x" gives a and b. Otherwise "a:b" gives just a.
  for (const auto& c : {Case{"rule-set:a,b", true, {"a", "b"}}, Case{"rule-set:a,b:x", true, {"a", "b"}},
                        Case{"RULE-SET:a:b", true, {"a:b"}}, Case{"rule-set:a:b", false, {"a"}},
                        Case{"rule-set:", false, {""}}, Case{"geosite:cn", false, {}}}) {
    EXPECT_EQ(ruleSetKeyNames(c.text, c.policy), c.names) << c.text;
  }
  // The spelling of the prefix and the ":x" tail survive the renaming.
  EXPECT_EQ(renamedRuleSetKey("RULE-SET:a,b:x", {{"b", "c"}}, true), "RULE-SET:a,c:x");
  EXPECT_EQ(renamedRuleSetKey("+.a.com", {{"a", "c"}}, false), "+.a.com");
}

TEST(NameRefs, DnsServerAddresses) {
  struct Case {
    const char* address;
    TextList proxies;
  };
  // The part after # is split at &. Pieces with an equals sign are options, and of several plain
  // pieces the last one wins, so "a&b" gives b. A ts address also names a node as its host, listed
  // first. A broken escape such as %zz is kept as written.
  for (const auto& c : {Case{"https://dns.example/dns-query#Proxy%20A&h3=true", {"Proxy A"}},
                        Case{"tls://1.1.1.1#a&b", {"b"}}, Case{"ts://node%201/x#P", {"node 1", "P"}},
                        Case{"tailscale://", {}}, Case{"8.8.8.8", {}}, Case{"ts://h#bad%zz", {"h", "bad%zz"}}}) {
    EXPECT_EQ(dnsServerProxies(c.address), c.proxies) << c.address;
  }
  const Renames r = {{"a", "new, name"}, {"b", "B"}, {"node 1", "n 2"}};
  // Both plain pieces are renamed, though the reader reports just the last. The new name is
  // escaped, so its comma becomes %2C.
  EXPECT_EQ(renamedDnsServer("tls://1.1.1.1#a&b&x=1", r), "tls://1.1.1.1#new%2C%20name&B&x=1");
  EXPECT_EQ(renamedDnsServer("ts://node%201/x?q", r), "ts://n 2/x?q");
  // A list in which nothing changes keeps its separators exactly; one with a change is joined
  // again with a comma and a space.
  EXPECT_EQ(renamedDnsServerList("1.1.1.1;  8.8.8.8", r), "1.1.1.1;  8.8.8.8");
  EXPECT_EQ(renamedDnsServerList("1.1.1.1;  tls://x#b", r), "1.1.1.1, tls://x#B");
}

TEST(NameRefs, OverridesReadOnlySelectedKeysButRenameAll) {
  ProfileOverrides o;
  o.dns.nameserverPolicy = TextMap{{"rule-set:cn", "tls://1.1.1.1#P1"}};
  o.dns.fakeIpFilter = {"RULE-SET,lan,DIRECT", "rule-set:ads"};
  o.dns.fakeIpFilterMode = FakeIpFilterMode::rule;
  o.dns.nameserver = {"https://d#P2"};
  o.sniffer.skipDomain = {"rule-set:skip"};
  o.ntp.dialerProxy = "P3";
  // No override key is selected yet, so the values set above are not in effect and no names are
  // reported.
  EXPECT_TRUE(overridesRuleSets(o).empty());
  EXPECT_TRUE(overridesDnsProxies(o).empty());
  EXPECT_FALSE(overridesNtpProxy(o));

  o.dnsOverrideKeys = {DnsOverrideKey::nameserverPolicy, DnsOverrideKey::fakeIpFilter, DnsOverrideKey::nameserver};
  EXPECT_EQ(overridesRuleSets(o).items(), (TextList{"cn", "ads"}));  // mode not overridden: key form only
  o.dnsOverrideKeys.insert(DnsOverrideKey::fakeIpFilterMode);
  o.snifferOverrideKeys = {SnifferOverrideKey::skipDomain};
  o.ntpOverrideKeys = {NtpOverrideKey::dialerProxy};
  // With the mode overridden to rule, the filter entries are read as rules: "RULE-SET,lan,DIRECT"
  // now gives lan, and "rule-set:ads" no longer gives ads.
  EXPECT_EQ(overridesRuleSets(o).items(), (TextList{"cn", "lan", "skip"}));
  EXPECT_EQ(overridesDnsProxies(o).items(), (TextList{"P2", "P1"}));
  EXPECT_EQ(overridesNtpProxy(o), "P3");

  ProfileOverrides plain;
  // No key is selected here, yet both spellings are renamed, so selecting the key later does not
  // bring back an old name.
  plain.dns.fakeIpFilter = {"RULE-SET,lan,DIRECT", "rule-set:lan"};
  const auto renamedSets = renamedOverridesRuleSets(plain, {{"lan", "home"}});
  EXPECT_EQ(renamedSets.dns.fakeIpFilter, (TextList{"RULE-SET,home,DIRECT", "rule-set:home"}));
  const auto renamedProxies = renamedOverridesProxies(o, {{"P1", "Q1"}, {"P3", "Q3"}});
  EXPECT_EQ(*renamedProxies.dns.nameserverPolicy.find("rule-set:cn"), "tls://1.1.1.1#Q1");
  EXPECT_EQ(renamedProxies.ntp.dialerProxy, "Q3");
}

TEST(NameRefs, GroupsPicksAndUse) {
  ProxyGroup g = ProxyGroup::fromJson(
      Json::parse(R"({"id":1,"name":"G","type":"select","proxies":["a","b"],"default-selected":"a","empty-fallback":"f"})"));
  // The map also holds the group's own name, which this call must leave alone.
  const auto rg = renamedGroupProxies(g, {{"a", "A"}, {"f", "F"}, {"G", "X"}});
  EXPECT_EQ(rg.proxies, (TextList{"A", "b"}));
  EXPECT_EQ(rg.defaultSelected, "A");
  EXPECT_EQ(rg.emptyFallback, "F");
  EXPECT_EQ(rg.name, "G");

  // The result keeps the order of the first list. Here a is a member of the group, and r and d
  // come from the two sets; z is named nowhere, and f is named only as the empty fallback, which
  // does not count.
  EXPECT_EQ(proxyNamesInUse({"a", "f", "r", "d", "z"}, NameSet{"d"}, {g}, ProfileOverrides{}, NameSet{"r"}),
            (TextList{"a", "r", "d"}));

  Profile p = Profile::normal();
  p.selectedMap = TextMap{{"G", "a"}, {"H", "a"}, {"K", "x"}};
  p.currentGroupName = "G";
  p.unfoldSet = {"G"};
  const OrderedMap<std::string, TextList> members = {{"G", {"a", "b"}}};
  // A pick changes only where the group is known to hold the proxy: H has no member list, so its
  // "a" may mean something else and stays.
  const auto picks = renamedPicks(p, {{"a", "A"}}, false, members);
  EXPECT_EQ(picks.selectedMap, (TextMap{{"G", "A"}, {"H", "a"}, {"K", "x"}}));
  const auto groups = renamedPicks(p, {{"G", "K"}}, true, members);
  EXPECT_EQ(groups.selectedMap, (TextMap{{"K", "x"}, {"H", "a"}}));  // first position, last value
  EXPECT_EQ(groups.currentGroupName, "K");
  EXPECT_EQ(groups.unfoldSet, (TextSet{"K"}));
}

}  // namespace
}  // namespace quorvex
