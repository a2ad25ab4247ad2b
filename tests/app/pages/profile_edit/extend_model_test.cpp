// The logic under the profile edit, extend and added-rules screens: the rule
// form's check (with commas that would smuggle in another field), the
// presets, the rule rows' colours, the match target, the profile edit's
// validation and record, and when "Apply now" is offered.
#include "app/features/profiles/extend_model.h"

#include <gtest/gtest.h>

namespace quorvex::profiles {
namespace {

// Checks on plain values that call the model functions directly, with no widget, store or core.
// The rule tests go from the form's check through the presets to how a row looks and whether its
// target is known; the profile tests go from field validation to the edited record and on to
// whether its source changed. Where cases sit in a table, a trace or message names the failing
// one, because the loop carries on after a failed EXPECT. configWith builds the small
// configurations that the target tests use, and no state passes from one test to the next.
TEST(ExtendRuleForm, IssuesComeInOrderAndCommasCannotAddAField) {
  struct Case {
    RuleAction action;
    std::string content;
    std::string target;
    std::optional<RuleIssue> issue;
  };
  const RuleIssue empty{RuleField::content, RuleIssueKind::emptyContent};
  const RuleIssue extra{RuleField::content, RuleIssueKind::extraField};
  const std::vector<Case> cases{
      {RuleAction::DOMAIN, "", "DIRECT", empty},
      {RuleAction::DOMAIN, "   ", "DIRECT", empty},
      {RuleAction::DOMAIN, "a.com", "DIRECT", std::nullopt},
      {RuleAction::DOMAIN, "  a.com ", "DIRECT", std::nullopt},
      {RuleAction::DOMAIN, "a.com,DIRECT", "DIRECT", extra},
      {RuleAction::IP_CIDR, "10.0.0.0/8,no-resolve", "DIRECT", extra},
      {RuleAction::NETWORK, "icmp", "DIRECT",
       RuleIssue{RuleField::content, RuleIssueKind::payload, RulePayloadError::network}},
      {RuleAction::DST_PORT, "80/8000-9000", "DIRECT", std::nullopt},
      {RuleAction::DSCP, "64", "DIRECT",
       RuleIssue{RuleField::content, RuleIssueKind::payload, RulePayloadError::dscpRange}},
      {RuleAction::AND, "((NETWORK,UDP),(DST-PORT,443))", "REJECT", std::nullopt},
      {RuleAction::AND, "((NETWORK,UDP)),DIRECT", "REJECT", extra},
      {RuleAction::AND, "((NETWORK,UDP)", "REJECT", extra},
      {RuleAction::DOMAIN_REGEX, "^a{1,3}\\.com$", "DIRECT", std::nullopt},
      {RuleAction::DOMAIN, "a.com", "", RuleIssue{RuleField::target, RuleIssueKind::emptyTarget}},
  };
  for (const Case& c : cases) {
    // The brackets around the content make blank and padded cases readable in a failure message.
    SCOPED_TRACE(std::string(enumWire(c.action)) + " [" + c.content + "] " + c.target);
    EXPECT_EQ(ruleFormIssue(c.action, c.content, c.target), c.issue);
  }
}

TEST(ExtendRuleForm, AProxyGroupTargetIsOfferedFirst) {
  const auto groupFirst = ruleTargetOptions("Proxy");
  // The two extra entries are the group in front, which is not among the built-in names, and MATCH
  // at the end.
  ASSERT_EQ(groupFirst.size(), ruleTargetNames().size() + 2);
  EXPECT_EQ(groupFirst.front(), "Proxy");
  EXPECT_EQ(groupFirst.back(), "MATCH");
  EXPECT_EQ(ruleTargetOptions("DIRECT").front(), "DIRECT");
  // MATCH is already the closing entry, so asking for it adds one to the built-in names and not
  // two.
  EXPECT_EQ(ruleTargetOptions("MATCH").size(), ruleTargetNames().size() + 1);
}

TEST(ExtendPresets, ChosenPresetsComeInPresetOrder) {
  // The presets are passed in the opposite order to the one expected back. One preset can give
  // several rules: the three lines below come from two presets.
  const std::vector<Rule> rules = presetRules({RulePreset::lanDirect, RulePreset::blockStun});
  std::vector<std::string> raw;
  for (const Rule& r : rules) raw.push_back(r.rawValue());
  EXPECT_EQ(raw, (std::vector<std::string>{"AND,((NETWORK,UDP),(DST-PORT,3478/19302)),REJECT-DROP",
                                           "GEOSITE,private,DIRECT", "GEOIP,LAN,DIRECT,no-resolve"}));
  EXPECT_EQ(presetRules({RulePreset::blockLoopback}).size(), 5u);
  // Every preset line reads back as itself: nothing is lost in the parse.
  for (RulePreset p : rulePresets())
    for (const std::string& line : presetLines(p)) EXPECT_EQ(Rule::parse(line).rawValue(), line);
}

TEST(ExtendRuleRows, TargetsAreColouredAndFlaggedByWhoChecksThem) {
  auto rule = [](RuleAction a, std::optional<std::string> target) {
    Rule r = Rule::init();
    r.ruleAction = a;
    r.content = "x";
    r.ruleTarget = std::move(target);
    return r;
  };
  using Checker = std::optional<std::optional<std::string>>;
  // The nested optional has three states. Outer empty means no checker was given; outer set with
  // inner empty means a checker ran and had no complaint; inner set holds the complaint. The quiet
  // value needs its explicit inner optional, because a bare Checker{} would equal none.
  const Checker none;
  const Checker quiet{std::optional<std::string>()};
  const Checker loud{std::optional<std::string>("bad")};
  struct Case {
    Rule rule;
    bool matchAllowed;
    Checker checker;
    RuleLook look;
  };
  // A checker's complaint outranks the built-in reading: DIRECT is an error once the checker
  // objects, although "direct" without a checker is a success. MATCH depends on matchAllowed when
  // there is no checker, and a rule with no target at all is flagged.
  const std::vector<Case> cases{
      {rule(RuleAction::DOMAIN, "direct"), true, none, {RuleTone::success, false}},
      {rule(RuleAction::DOMAIN, "COMPATIBLE"), true, none, {RuleTone::success, false}},
      {rule(RuleAction::DOMAIN, "REJECT-DROP"), true, none, {RuleTone::warning, false}},
      {rule(RuleAction::DOMAIN, "GLOBAL"), true, none, {RuleTone::tertiary, false}},
      {rule(RuleAction::DOMAIN, "MATCH"), true, none, {RuleTone::tertiary, false}},
      {rule(RuleAction::DOMAIN, "MATCH"), false, none, {RuleTone::error, true}},
      // A group: flagged without a checker, valid when the checker is quiet.
      {rule(RuleAction::DOMAIN, "Proxy"), true, none, {RuleTone::error, true}},
      {rule(RuleAction::DOMAIN, "Proxy"), false, quiet, {RuleTone::tertiary, false}},
      {rule(RuleAction::DOMAIN, "DIRECT"), false, loud, {RuleTone::error, true}},
      {rule(RuleAction::DOMAIN, std::nullopt), true, none, {RuleTone::error, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule.rawValue());
    EXPECT_EQ(ruleLook(c.rule, c.matchAllowed, c.checker), c.look);
  }
  Rule m = rule(RuleAction::DOMAIN, "match");
  // The match target's text replaces the rule's own only while MATCH is allowed, and "match" in
  // lower case is recognised as well. Otherwise the rule's own spelling is shown unchanged.
  EXPECT_EQ(ruleTargetText(m, true, "MATCH-TARGET"), "MATCH-TARGET");
  EXPECT_EQ(ruleTargetText(m, false, "MATCH-TARGET"), "match");
}

TEST(ExtendRuleRows, TheTargetTakesBetweenAThirdAndHalfOfTheTitle) {
  EXPECT_DOUBLE_EQ(ruleTitleRightWidth(400, 100), 200);  // 284 capped at half
  EXPECT_DOUBLE_EQ(ruleTitleRightWidth(400, 300), 120);  // 84 raised to 0.3
  // The right side gets what is left after the second argument and a gap of 16: 400 - 220 - 16 =
  // 164. That lies between 0.3 of the title (120) and half of it (200), so neither limit applies.
  EXPECT_DOUBLE_EQ(ruleTitleRightWidth(400, 220), 164);
}

// Only names and types are filled in. Each proxy gets the type "ss", which the test of the match
// target choices expects to see beside the proxy's name.
DirarConfig configWith(std::vector<std::pair<std::string, GroupType>> groups, std::vector<std::string> proxies) {
  DirarConfig c;
  for (auto& [name, type] : groups) {
    ProxyGroup g;
    g.name = name;
    g.type = type;
    c.proxyGroups.push_back(g);
  }
  for (auto& name : proxies) {
    Proxy p;
    p.name = name;
    p.type = "ss";
    c.proxies.push_back(p);
  }
  return c;
}

TEST(ExtendMatchTarget, InvalidOnlyWhenLoadedAndNamingNothing) {
  const DirarConfig config = configWith({{"Proxy", GroupType::Selector}}, {"hk-1"});
  // A verdict needs both a target and a configuration, so a missing target or a null configuration
  // gives false. Given both, a built-in name, a group or a proxy is enough to make the target
  // valid.
  EXPECT_FALSE(matchTargetInvalid(std::nullopt, &config));
  EXPECT_FALSE(matchTargetInvalid(std::string("Gone"), nullptr)) << "not loaded yet";
  EXPECT_FALSE(matchTargetInvalid(std::string("REJECT"), &config));
  EXPECT_FALSE(matchTargetInvalid(std::string("Proxy"), &config));
  EXPECT_FALSE(matchTargetInvalid(std::string("hk-1"), &config));
  EXPECT_TRUE(matchTargetInvalid(std::string("Gone"), &config));
}

TEST(ExtendRuleRows, AnAddedRulesTargetIsKnownWhenTheProfileHasIt) {
  DirarConfig config = configWith({{"Proxy", GroupType::Selector}}, {"hk-1"});
  // A SUB-RULE line is looked up among these names and not among the groups, so "inner" is known
  // to it while the existing group "Proxy" is not.
  config.subRules = {"inner"};
  struct Case {
    const char* rule;
    bool matchAllowed;
    bool known;
  };
  // Names from the profile must match exactly, so "proxy" misses the group "Proxy", while built-in
  // names match in any case, so "direct" is known. MATCH counts as known only while it is allowed.
  const Case cases[] = {
      {"DOMAIN,a.com,Proxy", true, true},      {"DOMAIN,a.com,hk-1", true, true},
      {"DOMAIN,a.com,proxy", true, false},     {"DOMAIN,a.com,Gone", true, false},
      {"DOMAIN,a.com,direct", true, true},     {"DOMAIN,a.com,REJECT-DROP", true, true},
      {"DOMAIN,a.com,GLOBAL", true, true},     {"DOMAIN,a.com,MATCH", true, true},
      {"DOMAIN,a.com,match", false, false},           {"SUB-RULE,(NETWORK,tcp),inner", true, true},
      {"SUB-RULE,(NETWORK,tcp),Proxy", true, false},
  };
  for (const Case& c : cases) {
    const Rule r = Rule::parse(c.rule);
    EXPECT_EQ(ruleTargetKnown(r, c.matchAllowed, config), c.known) << c.rule << " match allowed " << c.matchAllowed;
  }
  EXPECT_FALSE(ruleTargetKnown(Rule::parse("DOMAIN,a.com,Proxy"), true, DirarConfig{})) << "a profile without it";
}

TEST(ExtendMatchTarget, AGroupNamedLikeATargetIsOnlyARuleTarget) {
  const DirarConfig config = configWith({{"DIRECT", GroupType::Fallback}, {"Proxy", GroupType::URLTest}}, {"a"});
  const MatchTargetChoices c = matchTargetChoices(&config);
  // The group takes the name over: DIRECT leaves the basic choices, making them one shorter, and
  // appears under the groups with its type, so it is not offered twice.
  EXPECT_EQ(std::count(c.basic.begin(), c.basic.end(), "DIRECT"), 0);
  EXPECT_EQ(c.basic.size(), ruleTargetNames().size() - 1);
  EXPECT_EQ(c.groups, (std::vector<NamedChoice>{{"DIRECT", "Fallback"}, {"Proxy", "URLTest"}}));
  EXPECT_EQ(c.proxies, (std::vector<NamedChoice>{{"a", "ss"}}));
  // A null configuration still gives the full built-in list, so there is something to choose
  // before the profile has loaded.
  const MatchTargetChoices unloaded = matchTargetChoices(nullptr);
  EXPECT_EQ(unloaded.basic, ruleTargetNames());
  EXPECT_TRUE(unloaded.groups.empty());
}

TEST(ExtendProfileEdit, ValidationFollowsTheFieldOrder) {
  using K = ProfileIssueKind;
  struct Case {
    ProfileType type;
    ProfileEditFields fields;
    std::optional<ProfileIssue> issue;
  };
  // The first failing field is the one reported, so an empty label hides the empty URL behind it.
  // A label of two spaces passes, and the URL is reported instead. The interval matters only while
  // auto update is on: "0" fails with true and passes with false. A file profile needs neither URL
  // nor interval.
  const std::vector<Case> cases{
      {ProfileType::url, {"", "", "", "", true}, ProfileIssue{ProfileField::label, K::nameEmpty}},
      {ProfileType::url, {"  ", "", "", "", true}, ProfileIssue{ProfileField::url, K::urlEmpty}},
      {ProfileType::url, {"a", "not a url", "", "", true}, ProfileIssue{ProfileField::url, K::urlInvalid}},
      {ProfileType::url, {"a", "https://s.example/x", "", "", true},
       ProfileIssue{ProfileField::autoUpdateInterval, K::intervalEmpty}},
      {ProfileType::url, {"a", "https://s.example/x", "", "0", true},
       ProfileIssue{ProfileField::autoUpdateInterval, K::intervalInvalid}},
      {ProfileType::url, {"a", "https://s.example/x", "", "0", false}, std::nullopt},
      {ProfileType::url, {"a", "https://s.example/x", "", "9999999999", true}, std::nullopt},
      {ProfileType::file, {"a", "", "", "", true}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.label + "|" + c.fields.url + "|" + c.fields.interval);
    EXPECT_EQ(profileEditIssue(c.type, c.fields), c.issue);
  }
}

TEST(ExtendProfileEdit, IntervalsNeverOverflowOrSilentlyUnset) {
  EXPECT_EQ(intervalMicros("1"), 60'000'000);
  // Minutes become microseconds in 64 bits: this product is about 6.0e17, below the signed limit
  // of about 9.2e18. The longer number on the next line would give about 6.0e21, so it has no
  // value instead of a wrapped one.
  EXPECT_EQ(intervalMicros("9999999999"), 9'999'999'999LL * 60'000'000LL);
  EXPECT_EQ(intervalMicros("99999999999999"), std::nullopt) << "past what a duration holds";
  EXPECT_EQ(intervalMicros("-5"), std::nullopt);
  EXPECT_EQ(intervalMicros("5m"), std::nullopt);
  // 90 seconds is one and a half minutes, and the text drops the half.
  EXPECT_EQ(intervalText(90'000'000), "1");
  // An interval that cannot be used keeps the stored one.
  Profile base = Profile::normal("Sub", "https://s.example/x");
  base.autoUpdateDuration = 120 * 60'000'000LL;
  // Only the unusable interval is ignored; switching auto update off in the same edit still takes
  // effect.
  const Profile kept = editedProfile(base, {"Sub", base.url, "", "99999999999999", false});
  EXPECT_EQ(kept.autoUpdateDuration, base.autoUpdateDuration);
  EXPECT_FALSE(kept.autoUpdate);
}

TEST(ExtendProfileEdit, OnlyANewUrlOrKeyIsANewSource) {
  Profile base = Profile::normal("Sub", "https://s.example/x");
  // The form has no field for this map, so an edited record built from the fields alone would lose
  // it.
  base.selectedMap = {{"Proxy", "hk"}};
  const Profile relabelled = editedProfile(base, {"Other", base.url, "", "60", true});
  EXPECT_FALSE(sourceChanged(base, relabelled));
  EXPECT_EQ(relabelled.selectedMap, base.selectedMap) << "fields the page does not edit come from the base";
  EXPECT_TRUE(sourceChanged(base, editedProfile(base, {"Sub", "https://s.example/y", "", "60", true})));
  // The key is stored trimmed, so the spaces typed around it do not become part of it.
  const Profile keyed = editedProfile(base, {"Sub", base.url, "  AGE-SECRET-KEY-1 ", "60", true});
  EXPECT_EQ(keyed.ageSecretKey, "AGE-SECRET-KEY-1");
  EXPECT_TRUE(sourceChanged(base, keyed));
  // A file profile keeps its URL whatever the field holds.
  const Profile file = Profile::normal("local");
  EXPECT_EQ(editedProfile(file, {"local", "https://x.example", "", "", false}).url, "");
}

TEST(ExtendApply, SwitchingModesAndBackWithdrawsApplyNow) {
  // The first inputs observed become the baseline and count as applied, so a freshly loaded page
  // offers nothing. Later inputs are compared with that baseline by value, which is why going to
  // script mode and back withdraws the offer.
  ExtendApplyState s;
  EXPECT_FALSE(s.offered(true)) << "nothing loaded";
  ExtendInputs standard;
  s.observe(standard);
  EXPECT_FALSE(s.offered(true));
  ExtendInputs script = standard;
  script.extendType = ExtendType::script;
  s.observe(script);
  EXPECT_TRUE(s.offered(true));
  EXPECT_FALSE(s.offered(false)) << "never for a profile that is not current";
  s.observe(standard);
  EXPECT_FALSE(s.offered(true));
  // Observing nothing hides the offer but leaves the baseline in place: the added rule below still
  // counts as a change.
  s.observe(std::nullopt);
  EXPECT_FALSE(s.offered(true)) << "no button while a list loads";
  ExtendInputs withRule = standard;
  withRule.rules.push_back(Rule::parse("DOMAIN,a.com,DIRECT", 7));
  s.observe(withRule);
  EXPECT_TRUE(s.offered(true));
  // Applying moves the baseline to these inputs, so the same inputs no longer count as a change.
  s.applied(withRule);
  EXPECT_FALSE(s.offered(true));
  // This overrides the comparison: the inputs still equal the applied ones, yet the offer comes
  // back.
  s.markUnappliedOnOpen();
  EXPECT_TRUE(s.offered(true)) << "inputs changed elsewhere and never applied";
}

}  // namespace
}  // namespace quorvex::profiles
