/*
 * Checks that one ordered member list can be stored in the separate fields of a group or provider
 * and read back in the same order. withMembers() splits the list into a field per kind and adds
 * memberLayout and usePosition just where the order differs from the default; membersOf() merges
 * them again. The tests go through exact stored values, emptying, damaged input, adding picked
 * names and random round trips.
 */
#include "app/features/custom_groups/group_members.h"

#include <gtest/gtest.h>

#include <random>

namespace quorvex::groups {

// GoogleTest finds this through argument-dependent lookup, so it stands outside the unnamed
// namespace.
void PrintTo(const Member& m, std::ostream* os) { *os << kindName(m.kind) << ":" << m.name; }

namespace {

using K = MemberKind;

TEST(GroupMemberLayout, WorkedExample) {
  const MemberList list{{K::provider, "A"}, {K::proxy, "x"},    {K::filter, "f1"},
                        {K::proxy, "y"},    {K::provider, "B"}, {K::allProxies, "*"}};
  const ProxyGroup g = GroupMembers::withMembers({}, list);
  EXPECT_EQ(g.proxies, (TextList{"x", "y"}));
  EXPECT_EQ(g.use, (TextList{"A", "B"}));
  EXPECT_EQ(g.includeAllProxies, true);
  EXPECT_EQ(g.filter, std::optional<std::string>("f1"));
  ASSERT_TRUE(g.usePosition);
  // A position is the number of proxies before the provider. A has 0; B comes after both proxies,
  // which is the default place, so it is not stored.
  EXPECT_EQ(*g.usePosition, (IntMap{{"A", 0}}));
  // Each "proxy" entry takes the next item of the run A, x, y, B, providers included: two entries
  // give A and x, then comes f1. What is left, y, B and *, is already in default order and needs
  // no entries.
  EXPECT_EQ(g.memberLayout, (TextList{"proxy", "proxy", "filter"}));
  EXPECT_EQ(GroupMembers::runOf(g, K::proxy),
            (MemberList{{K::provider, "A"}, {K::proxy, "x"}, {K::proxy, "y"}, {K::provider, "B"}}));
  EXPECT_EQ(GroupMembers::membersOf(g), list);
}

TEST(GroupMemberLayout, EmptyingAndRunOrder) {
  ProxyGroup g = GroupMembers::withMembers({}, {{K::provider, "P"}, {K::filter, "a"}, {K::proxy, "x"}});
  // These two are not in the written list, so the empty write below has to clear fields beyond
  // those the first write filled.
  g.excludeFilter = "e";
  g.includeAllProviders = true;
  // Makes sure there is something to clear: P stands before x and the filter splits the run, so
  // both fields are set.
  ASSERT_TRUE(g.memberLayout && g.usePosition);
  const ProxyGroup empty = GroupMembers::withMembers(g, {});
  EXPECT_TRUE(GroupMembers::membersOf(empty).empty());
  EXPECT_EQ(empty.proxies, std::nullopt);
  EXPECT_EQ(empty.use, std::nullopt);
  EXPECT_EQ(empty.filter, std::nullopt);
  EXPECT_EQ(empty.excludeFilter, std::nullopt);
  EXPECT_EQ(empty.includeAllProviders, std::nullopt);
  EXPECT_EQ(empty.memberLayout, std::nullopt);
  EXPECT_EQ(empty.usePosition, std::nullopt);

  // In run order: no layout; a filter moved to the top: exactly one entry.
  const MemberList ordered{{K::proxy, "x"}, {K::allProxies, "*"}, {K::filter, "f"}};
  EXPECT_EQ(GroupMembers::withMembers({}, ordered).memberLayout, std::nullopt);
  const MemberList moved{{K::filter, "f"}, {K::proxy, "x"}, {K::allProxies, "*"}};
  EXPECT_EQ(GroupMembers::withMembers({}, moved).memberLayout, (TextList{"filter"}));

  // An unchanged empty list stays stored as empty, not absent.
  ProxyGroup stored;
  stored.proxies = TextList{};
  EXPECT_EQ(GroupMembers::withMembers(stored, {{K::filter, "f"}}).proxies, TextList{});
}

TEST(GroupMemberLayout, ReadsImperfectStoredValues) {
  ProxyGroup g;
  g.proxies = TextList{"a", "b"};
  g.use = TextList{"P", "Q", "R", "S"};
  // Not in use, negative, beyond the proxies, shared: as documented.
  g.usePosition = IntMap{{"Z", 0}, {"P", -3}, {"Q", 2}, {"R", 1}, {"S", 1}};
  g.filter = "`f1``f2`";
  g.includeAllProxies = false;
  // "provider" and "bogus" place nothing, since providers are placed through "proxy". The first
  // two "filter" entries take f1 and f2; the third and "excludeFilter" find nothing left to take.
  g.memberLayout = TextList{"provider", "bogus", "filter", "filter", "filter", "excludeFilter"};
  const MemberList read = GroupMembers::membersOf(g);
  EXPECT_EQ(read, (MemberList{{K::filter, "f1"},
                              {K::filter, "f2"},
                              {K::provider, "P"},
                              {K::proxy, "a"},
                              {K::provider, "R"},
                              {K::provider, "S"},
                              {K::proxy, "b"},
                              {K::provider, "Q"}}));
  // The next write puts in positions computed from the list; false stays.
  const ProxyGroup back = GroupMembers::withMembers(g, read);
  // P is stored as 0 instead of -3, Q is left out because it stands after the last proxy, and Z is
  // gone.
  EXPECT_EQ(*back.usePosition, (IntMap{{"P", 0}, {"R", 1}, {"S", 1}}));
  EXPECT_EQ(back.includeAllProxies, false);
  EXPECT_EQ(back.filter, g.filter);  // parts unchanged: kept as stored
  EXPECT_EQ(GroupMembers::membersOf(back), read);

  // A proxy added to the stored list lands before trailing providers.
  ProxyGroup tail;
  tail.proxies = TextList{"a"};
  tail.use = TextList{"P"};
  tail.proxies->push_back("b");
  // P has no stored position and is therefore read after the last proxy, however many there are.
  EXPECT_EQ(GroupMembers::membersOf(tail), (MemberList{{K::proxy, "a"}, {K::proxy, "b"}, {K::provider, "P"}}));
}

TEST(GroupMemberLayout, ProviderFiltersKeepOnlyTheirFields) {
  ProxyProviderOptions o;
  o.healthCheck.interval = 60;
  o.filter = "a`b";
  o.excludeFilter = "c";
  const MemberList m = ProviderFilters::membersOf(o);
  EXPECT_EQ(m, (MemberList{{K::filter, "a"}, {K::filter, "b"}, {K::excludeFilter, "c"}}));
  const MemberList moved{{K::excludeFilter, "c"}, {K::filter, "a"}};
  // The list leaves out b, so the filter shrinks to "a", while the health check interval, which is
  // not a member, is carried over.
  const ProxyProviderOptions w = ProviderFilters::withMembers(o, moved);
  EXPECT_EQ(w.memberLayout, (TextList{"excludeFilter"}));
  EXPECT_EQ(w.filter, std::optional<std::string>("a"));
  EXPECT_EQ(w.healthCheck.interval, 60);
  EXPECT_EQ(ProviderFilters::membersOf(w), moved);
}

TEST(GroupMemberLayout, PickedNamesAppendOnceFromOrigin) {
  ProxyGroup origin;
  origin.proxies = TextList{"a"};
  origin.filter = "x";
  // The picked filter is compared part by part: x is already there, so just y is added. The proxy
  // a is skipped the same way.
  const ProxyGroup v = withPicked<GroupMembers>(
      origin, {{K::proxy, "b"}, {K::filter, "x`y"}, {K::proxy, "a"}, {K::allProxies, "*"}});
  EXPECT_EQ(v.proxies, (TextList{"a", "b"}));
  EXPECT_EQ(v.filter, std::optional<std::string>("x`y"));
  EXPECT_EQ(v.includeAllProxies, true);
  EXPECT_EQ(withPicked<GroupMembers>(origin, {}), origin);
}

// Lists that read back unchanged: no provider twice, switches named "*",
// filter parts non-empty and without a backquote.
template <class Host>
MemberList randomList(std::mt19937& rng) {
  const auto& kinds = Host::kinds();
  // Both bounds are inclusive, hence size() - 1; name picks one of six letters, a to f.
  std::uniform_int_distribution<std::size_t> len(0, 12), pick(0, kinds.size() - 1), name(0, 5);
  MemberList out;
  bool allProxies = false, allProviders = false;
  std::size_t providers = 0;
  const std::size_t n = len(rng);
  for (std::size_t i = 0; i < n; ++i) {
    const K k = kinds[pick(rng)];
    if (k == K::allProxies) {
      // A switch is a single flag in storage, so a second one could not be read back. Skipping it
      // can leave the list shorter than n.
      if (allProxies) continue;
      allProxies = true;
      out.push_back({k, "*"});
    } else if (k == K::allProviders) {
      if (allProviders) continue;
      allProviders = true;
      out.push_back({k, "*"});
    } else if (k == K::provider) {
      // Positions are keyed by provider name, so a name used twice could not keep two places. The
      // counter makes each name new.
      out.push_back({k, "P" + std::to_string(providers++)});
    } else {
      out.push_back({k, std::string(1, static_cast<char>('a' + name(rng)))});
    }
  }
  return out;
}

TEST(GroupMemberLayout, RandomListsReadBackUnchanged) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(20261229);
  for (int i = 0; i < 2000; ++i) {
    const MemberList m = randomList<GroupMembers>(rng);
    ProxyGroup start;
    start.name = "G";
    // Old proxies and a position for an unknown provider are present from the start, so the write
    // must replace them and not add to them.
    start.proxies = TextList{"old"};
    start.usePosition = IntMap{{"stale", 4}};
    const ProxyGroup g = GroupMembers::withMembers(start, m);
    ASSERT_EQ(GroupMembers::membersOf(g), m) << "round " << i;
    // Writing the same list again changes nothing.
    ASSERT_EQ(GroupMembers::withMembers(g, m), g);
    const MemberList f = randomList<ProviderFilters>(rng);
    ASSERT_EQ(ProviderFilters::membersOf(ProviderFilters::withMembers({}, f)), f) << "round " << i;
  }
}

}  // namespace
}  // namespace quorvex::groups
