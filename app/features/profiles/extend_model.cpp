/*
 * Holds the window-free logic for editing rules and profiles: form checks, preset rules, row
 * appearance, target choices and the decision to offer an apply. The checks return the first issue
 * found, or none, so the order of their tests decides what the user sees. Preset lines and form
 * input both go through Rule::parse, and the interval check and the saved profile share
 * intervalMicros, so they agree on what is usable. Only ExtendApplyState keeps state between
 * calls.
 */
#include "app/features/profiles/extend_model.h"

#include "app/common/text_helpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace quorvex::profiles {

namespace {

std::string upperText(std::string s) {
  // The cast to unsigned char is required: std::toupper is undefined for negative values, which
  // bytes above 127 become where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool isLogic(RuleAction a) { return a == RuleAction::AND || a == RuleAction::OR || a == RuleAction::NOT; }

// A comma outside every parenthesis, or parentheses that do not balance.
bool logicSplits(std::string_view payload) {
  int depth = 0;
  for (char c : payload) {
    if (c == '(') ++depth;
    else if (c == ')' && --depth < 0) return true;
    else if (c == ',' && depth == 0) return true;
  }
  return depth != 0;
}

constexpr Int kMicrosPerMinute = 60LL * 1000000LL;

}  // namespace

// Content problems come before a missing target, so an empty target is reported only once the
// content passes. The read-back test needs a target and is skipped without one.
std::optional<RuleIssue> ruleFormIssue(RuleAction action, const std::string& content, const std::string& target) {
  const std::string trimmed = trimText(content);
  if (trimmed.empty()) return RuleIssue{RuleField::content, RuleIssueKind::emptyContent};
  Rule probe = Rule::init();
  probe.ruleAction = action;
  probe.content = content;
  if (auto e = probe.payloadError()) return RuleIssue{RuleField::content, RuleIssueKind::payload, *e};
  if (!target.empty()) {
    // The text the core is given must read back as the rule the form shows.
    probe.ruleTarget = target;
    const Rule back = Rule::parse(probe.rawValue(), probe.id);
    // Content and target are compared in trimmed form, so surrounding spaces alone are not
    // reported as an extra field.
    const bool same = back.ruleAction == action && back.content.value_or("") == trimmed &&
                      back.ruleTarget.value_or("") == trimText(target);
    if (!same || (isLogic(action) && logicSplits(trimmed)))
      return RuleIssue{RuleField::content, RuleIssueKind::extraField};
  }
  if (target.empty()) return RuleIssue{RuleField::target, RuleIssueKind::emptyTarget};
  return std::nullopt;
}

std::vector<std::string> ruleTargetOptions(const std::string& current) {
  std::vector<std::string> out;
  const auto& names = ruleTargetNames();
  // "MATCH" is excluded because it is appended below and would otherwise be listed twice.
  if (!current.empty() && current != "MATCH" && std::find(names.begin(), names.end(), current) == names.end())
    out.push_back(current);
  out.insert(out.end(), names.begin(), names.end());
  out.emplace_back("MATCH");
  return out;
}

const std::vector<RulePreset>& rulePresets() {
  static const std::vector<RulePreset> all{RulePreset::blockQuic,     RulePreset::blockStun,
                                           RulePreset::blockDot,      RulePreset::blockLoopback,
                                           RulePreset::lanDirect,     RulePreset::systemServicesDirect,
                                           RulePreset::bittorrentDirect};
  return all;
}

// The returned references point to function-level statics, so they stay valid after the call and
// the lines are built once.
const std::vector<std::string>& presetLines(RulePreset preset) {
  static const std::vector<std::string> quic{"AND,((NETWORK,UDP),(DST-PORT,443)),REJECT-DROP"};
  static const std::vector<std::string> stun{"AND,((NETWORK,UDP),(DST-PORT,3478/19302)),REJECT-DROP"};
  static const std::vector<std::string> dot{"DST-PORT,853,REJECT"};
  static const std::vector<std::string> loopback{
      "IP-CIDR,127.0.0.0/8,REJECT,no-resolve", "IP-CIDR,0.0.0.0/32,REJECT,no-resolve",
      "IP-CIDR6,::1/128,REJECT,no-resolve", "IP-CIDR6,::/128,REJECT,no-resolve",
      "AND,((IN-TYPE,TUN),(DST-PORT,853)),REJECT"};
  static const std::vector<std::string> lan{"GEOSITE,private,DIRECT", "GEOIP,LAN,DIRECT,no-resolve"};
  static const std::vector<std::string> services{"GEOSITE,apple,DIRECT", "GEOSITE,microsoft,DIRECT"};
  static const std::vector<std::string> bittorrent{
      "GEOSITE,category-public-tracker,DIRECT", "GEOSITE,category-pt,DIRECT",
      "PROCESS-NAME-REGEX,(?i)^(qbittorrent|transmission.*|deluge.*|aria2c|motrix|utorrent|bitcomet)(\\.exe)?$,DIRECT"};
  switch (preset) {
    case RulePreset::blockQuic: return quic;
    case RulePreset::blockStun: return stun;
    case RulePreset::blockDot: return dot;
    case RulePreset::blockLoopback: return loopback;
    case RulePreset::lanDirect: return lan;
    case RulePreset::systemServicesDirect: return services;
    case RulePreset::bittorrentDirect: return bittorrent;
  }
  return quic;
}

std::vector<Rule> presetRules(const std::set<RulePreset>& chosen) {
  std::vector<Rule> out;
  // Walks the fixed list, not the set, so rulePresets() alone sets the order. A preset left out of
  // that list would produce no rules even when chosen.
  for (RulePreset p : rulePresets()) {
    if (!chosen.count(p)) continue;
    for (const std::string& line : presetLines(p)) out.push_back(Rule::parse(line));
  }
  return out;
}

// A checker message overrides the colour of a built-in name. For other targets, a checker that
// reports nothing gives a valid tertiary look, while having no checker at all gives an error.
RuleLook ruleLook(const Rule& rule, bool matchAllowed, const std::optional<std::optional<std::string>>& checkerMessage) {
  const bool hasChecker = checkerMessage.has_value();
  const bool hasMessage = hasChecker && checkerMessage->has_value();
  // A sub-rule's destination is in subRule, not ruleTarget, so the name colours don't apply to it.
  if (!hasMessage && rule.ruleAction != RuleAction::SUB_RULE) {
    const std::string t = upperText(rule.ruleTarget.value_or(""));
    if (t == "DIRECT" || t == "COMPATIBLE") return {RuleTone::success, false};
    if (t == "REJECT" || t == "REJECT-DROP") return {RuleTone::warning, false};
    if (t == "PASS" || t == "PASS-RULE" || t == "GLOBAL" || (matchAllowed && t == "MATCH"))
      return {RuleTone::tertiary, false};
  }
  const bool invalid = !hasChecker || hasMessage;
  return {invalid ? RuleTone::error : RuleTone::tertiary, invalid};
}

std::string ruleTargetText(const Rule& rule, bool matchAllowed, const std::string& matchTargetLabel) {
  if (rule.ruleAction == RuleAction::SUB_RULE) return rule.subRule.value_or("");
  const std::string t = rule.ruleTarget.value_or("");
  if (matchAllowed && upperText(t) == "MATCH") return matchTargetLabel;
  return t;
}

double ruleTitleRightWidth(double width, double typeNameWidth) {
  // With width 400 and a type name of 120, the free space is 264, capped at 200. A type name of
  // 250 leaves 134, used as is; a longer one never pushes the result below 120. Width must not be
  // negative, or the bounds would cross.
  return std::clamp(width - 16 - typeNameWidth, 0.3 * width, 0.5 * width);
}

bool ruleTargetKnown(const Rule& rule, bool matchAllowed, const DirarConfig& config) {
  if (rule.ruleAction == RuleAction::SUB_RULE) {
    const std::string name = rule.subRule.value_or("");
    return std::find(config.subRules.begin(), config.subRules.end(), name) != config.subRules.end();
  }
  const std::string t = rule.ruleTarget.value_or("");
  const std::string upper = upperText(t);
  // Built-in names are matched in upper case, whereas groups and proxies below need the exact
  // spelling: "auto" does not find a group named "Auto".
  if (isRuleTarget(upper) || upper == "COMPATIBLE" || (matchAllowed && upper == "MATCH")) return true;
  for (const ProxyGroup& g : config.proxyGroups)
    if (g.name == t) return true;
  for (const Proxy& p : config.proxies)
    if (p.name == t) return true;
  return false;
}

bool matchTargetInvalid(const std::optional<std::string>& target, const DirarConfig* config) {
  // With no configuration there is nothing to compare against, so the target is not flagged.
  if (!target || target->empty() || !config) return false;
  if (isRuleTarget(*target)) return false;
  for (const ProxyGroup& g : config->proxyGroups)
    if (g.name == *target) return false;
  for (const Proxy& p : config->proxies)
    if (p.name == *target) return false;
  return true;
}

MatchTargetChoices matchTargetChoices(const DirarConfig* config) {
  MatchTargetChoices out;
  std::set<std::string> groupNames;
  if (config) {
    for (const ProxyGroup& g : config->proxyGroups) {
      // Names are collected so that a group sharing a rule target's name appears only under
      // groups, not again in the basic list.
      groupNames.insert(g.name);
      out.groups.push_back({g.name, std::string(enumName(g.type))});
    }
    for (const Proxy& p : config->proxies) out.proxies.push_back({p.name, p.type});
  }
  for (const std::string& n : ruleTargetNames())
    if (!groupNames.count(n)) out.basic.push_back(n);
  return out;
}

bool profileNameMissing(const std::optional<std::string>& text) { return !text || text->empty(); }

std::optional<Int> intervalMicros(const std::string& text) {
  Int minutes = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, minutes);
  // The whole text must be consumed, so "15m" fails although 15 was parsed. from_chars also
  // refuses leading spaces and a plus sign.
  if (text.empty() || ec != std::errc() || p != end || minutes < 1) return std::nullopt;
  // Tested before multiplying, because signed overflow is undefined. "15" passes and becomes
  // 900000000.
  if (minutes > std::numeric_limits<Int>::max() / kMicrosPerMinute) return std::nullopt;
  return minutes * kMicrosPerMinute;
}

// Division drops the remainder: 90000000 gives "1". Anything under a minute gives "0", which
// intervalMicros would refuse if entered again.
std::string intervalText(Int micros) { return std::to_string(micros / kMicrosPerMinute); }

std::optional<ProfileIssue> profileEditIssue(ProfileType type, const ProfileEditFields& f) {
  if (profileNameMissing(f.label)) return ProfileIssue{ProfileField::label, ProfileIssueKind::nameEmpty};
  // Other profile types need only a name; the URL and interval are not looked at.
  if (type != ProfileType::url) return std::nullopt;
  if (f.url.empty()) return ProfileIssue{ProfileField::url, ProfileIssueKind::urlEmpty};
  if (!isUrl(f.url)) return ProfileIssue{ProfileField::url, ProfileIssueKind::urlInvalid};
  // The interval is checked only while auto-update is on, so unusable text can pass when it is
  // off; editedProfile then keeps the stored duration.
  if (f.autoUpdate) {
    if (f.interval.empty()) return ProfileIssue{ProfileField::autoUpdateInterval, ProfileIssueKind::intervalEmpty};
    if (!intervalMicros(f.interval))
      return ProfileIssue{ProfileField::autoUpdateInterval, ProfileIssueKind::intervalInvalid};
  }
  return std::nullopt;
}

Profile editedProfile(const Profile& base, const ProfileEditFields& f) {
  Profile p = base;
  p.label = f.label;
  if (base.type == ProfileType::url) p.url = f.url;
  // The key is stored trimmed, and sourceChanged compares this stored form, so spaces typed around
  // an already trimmed key don't count as a new source.
  p.ageSecretKey = trimText(f.ageSecretKey);
  if (auto micros = intervalMicros(f.interval)) p.autoUpdateDuration = *micros;
  p.autoUpdate = f.autoUpdate;
  return p;
}

bool sourceChanged(const Profile& base, const Profile& edited) {
  return edited.url != base.url || edited.ageSecretKey != base.ageSecretKey;
}

void ExtendApplyState::observe(const std::optional<ExtendInputs>& inputs) {
  inputs_ = inputs;
  // Only the first present inputs become the baseline. Later ones update inputs_ alone, and that
  // difference is what makes an apply available.
  if (!applied_ && inputs) applied_ = inputs;
}

bool ExtendApplyState::offered(bool isCurrent) const {
  if (!isCurrent || !inputs_) return false;
  // The flag offers an apply even when the inputs equal the baseline, and it lasts until applied()
  // clears it.
  return unappliedOnOpen_ || !(applied_ && *applied_ == *inputs_);
}

void ExtendApplyState::applied(ExtendInputs inputs) {
  // The baseline is the set passed in, not inputs_. If the inputs changed while that set was being
  // applied, the two still differ and the apply stays on offer.
  applied_ = std::move(inputs);
  unappliedOnOpen_ = false;
}

}  // namespace quorvex::profiles
