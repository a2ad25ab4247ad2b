/*
 * Finds the names of rule sets and proxies inside rules, DNS addresses, policy keys, groups and
 * profiles, and builds copies with those names replaced. The functions that collect names and
 * those that rewrite them take const input and share helpers such as nestedPattern, ruleSetRange,
 * hostRange and percentDecoded, so both sides agree on where a name begins and ends. A new place
 * for a name has to be added on both sides, or it is reported as used and then missed by a rename.
 * The text around a name is copied through unchanged wherever possible. proxyNamesInUse joins the
 * collected proxy names with those of groups, rules and dialers.
 */
#include "app/models/name_refs.h"

#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>

namespace quorvex {
namespace {

// Group 2 is the name, group 1 all that leads up to it, and group 3 the blanks and the "," or ")"
// behind it. The name is matched lazily, so "( RULE-SET , ads )" gives "ads" without the trailing
// blank.
const QRegularExpression& nestedPattern() {
  static const QRegularExpression re(QStringLiteral("(\\(\\s*RULE-SET\\s*,\\s*)([^,()]+?)(\\s*[,)])"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Same three groups, for text that itself starts with RULE-SET. Here the name may also end with
// the text: "RULE-SET,ads" and "RULE-SET,ads,x" both give "ads".
const QRegularExpression& leadingPattern() {
  static const QRegularExpression re(QStringLiteral("^(\\s*RULE-SET\\s*,\\s*)([^,]+?)(\\s*(?:,|$))"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Each name is looked up once and the result is not looked up again, so a swap of a and b in one
// map works.
std::string renamed(const std::string& name, const Renames& renames) {
  const std::string* to = renames.find(name);
  return to ? *to : name;
}

// Replaces group 2 of every match (or only the first).
std::string renameMatches(const std::string& text, const QRegularExpression& re, const Renames& renames, bool all) {
  // Match offsets count UTF-16 units, so the slicing below has to work on the QString and not on
  // the bytes of text.
  const QString q = QString::fromStdString(text);
  QString out;
  qsizetype last = 0;
  auto it = re.globalMatch(q);
  while (it.hasNext()) {
    const auto m = it.next();
    // Copies from the end of the previous name to the start of this one. With a -> x,
    // "((RULE-SET,a),(RULE-SET,b))" keeps "((RULE-SET,", writes "x" and goes on from
    // "),(RULE-SET,".
    out += q.mid(last, m.capturedStart(2) - last);
    out += QString::fromStdString(renamed(m.captured(2).toStdString(), renames));
    last = m.capturedEnd(2);
    if (!all) break;
  }
  // With no match, last is still 0 and the whole text is returned.
  out += q.mid(last);
  return out.toStdString();
}

// Byte offsets into the text searched; end is one past the last byte of the range.
struct Range {
  std::size_t begin = 0, end = 0;
};

// Range of the name list behind the nine characters of "rule-set:", whose case does not matter.
// "rule-set:a,b:x" gives 9 to 12, which is "a,b", in either form. "rule-set:a:b" gives "a:b" in
// the policy form, since no comma follows, and "a" otherwise.
std::optional<Range> ruleSetRange(const std::string& text, bool policyForm) {
  if (text.size() < 9 || QString::fromStdString(text.substr(0, 9)).toLower() != "rule-set:") return std::nullopt;
  if (policyForm && text.find(',', 9) == std::string::npos) return Range{9, text.size()};
  const auto colon = text.find(':', 9);
  return Range{9, colon == std::string::npos ? text.size() : colon};
}

// Keeps empty parts, so joining the result with sep restores the text: "a,,b" gives "a", "" and
// "b". Empty text gives one empty part, never an empty list.
TextList splitOn(const std::string& text, char sep) {
  TextList out;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

// Returns -1 for a character that is not a hex digit; percentDecoded relies on that to spot a
// broken escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Invalid escapes or bytes that are not UTF-8 leave the text as it was.
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A "%" needs two characters behind it. If they are missing, as in "a%20b%2", the whole input
    // is returned, without the escapes already decoded.
    if (i + 2 >= text.size()) return text;
    const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return text;
    // For "%2C" this is 2 * 16 + 12 = 44, a comma. The two digits are then skipped here and the
    // "%" by the loop's own step.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  (void)decoder.decode(QByteArray::fromStdString(out));
  return decoder.hasError() ? text : out;
}

// Escapes the separators of policyAddresses, so that a name such as "HK 1" does not split a policy
// value, and "%" itself, so that percentDecoded gives the same name back. "HK 1" becomes "HK%201".
std::string escapedFragmentName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '%') out += "%25";
    else if (c == ' ') out += "%20";
    else if (c == ',') out += "%2C";
    else if (c == ';') out += "%3B";
    else out += c;
  }
  return out;
}

std::optional<Range> hostRange(const std::string& address) {
  const auto sep = address.find("://");
  if (sep == std::string::npos || sep == 0) return std::nullopt;
  const std::string scheme = QString::fromStdString(address.substr(0, sep)).toLower().toStdString();
  if (scheme != "ts" && scheme != "tailscale" && scheme != "et" && scheme != "easytier") return std::nullopt;
  const std::size_t begin = sep + 3;
  const auto end = address.find_first_of("/?", begin);
  return Range{begin, end == std::string::npos ? address.size() : end};
}

// Runs of ",", ";" and spaces; fewer than two parts means one address.
TextList policyAddresses(const std::string& value) {
  TextList parts;
  std::string cur;
  for (char c : value) {
    if (c == ',' || c == ';' || c == ' ') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  // A single address is returned as the original text, including separators around it.
  if (parts.size() < 2) return {value};
  return parts;
}

// Two keys that end up equal are merged by set(): the first keeps its place and the later value
// wins. Renaming a to b in {a: 1, b: 2} leaves {b: 2}.
TextMap renamedKeys(const TextMap& map, const std::function<std::string(const std::string&)>& rename) {
  TextMap out;
  for (const auto& [k, v] : map) out.set(rename(k), v);
  return out;
}

// Order and length stay the same; entries that become equal are not merged.
TextList renamedEach(const TextList& list, const std::function<std::string(const std::string&)>& rename) {
  TextList out;
  for (const auto& item : list) out.push_back(rename(item));
  return out;
}

void addAll(NameSet& set, const TextList& names) {
  for (const auto& n : names) set.insert(n);
}

}  // namespace

// A RULE-SET rule names its set in ruleProvider, while rules that nest others hold the names
// inside content. Other actions give an empty list. A set named twice in content is listed twice.
TextList ruleSetsOf(const Rule& rule) {
  if (rule.ruleAction == RuleAction::RULE_SET) return rule.ruleProvider ? TextList{*rule.ruleProvider} : TextList{};
  if (!nestsRules(rule.ruleAction)) return {};
  TextList out;
  auto it = nestedPattern().globalMatch(QString::fromStdString(rule.content.value_or("")));
  while (it.hasNext()) out.push_back(it.next().captured(2).toStdString());
  return out;
}

// Follows the same split by action as ruleSetsOf; a missing ruleProvider or content stays missing.
Rule renamedRuleSets(const Rule& rule, const Renames& renames) {
  Rule copy = rule;
  if (rule.ruleAction == RuleAction::RULE_SET) {
    if (rule.ruleProvider) copy.ruleProvider = renamed(*rule.ruleProvider, renames);
  } else if (nestsRules(rule.ruleAction) && rule.content) {
    copy.content = renameMatches(*rule.content, nestedPattern(), renames, true);
  }
  return copy;
}

TextList ruleSetKeyNames(const std::string& text, bool policyForm) {
  const auto r = ruleSetRange(text, policyForm);
  if (!r) return {};
  return splitOn(text.substr(r->begin, r->end - r->begin), ',');
}

// Only the name list is rebuilt, so the prefix keeps its case and the tail stays. With ads ->
// block, "RULE-SET:ads,cn:x" becomes "RULE-SET:block,cn:x".
std::string renamedRuleSetKey(const std::string& text, const Renames& renames, bool policyForm) {
  const auto r = ruleSetRange(text, policyForm);
  if (!r) return text;
  std::string joined;
  bool first = true;
  for (const auto& part : splitOn(text.substr(r->begin, r->end - r->begin), ',')) {
    // A flag is used because joined can still be empty after an empty first part, and the comma is
    // needed then too.
    if (!first) joined += ',';
    first = false;
    joined += renamed(part, renames);
  }
  return text.substr(0, r->begin) + joined + text.substr(r->end);
}

TextList dnsServerProxies(const std::string& text) {
  const auto hash = text.find('#');
  const std::string address = text.substr(0, hash);
  TextList out;
  if (const auto h = hostRange(address); h && h->end > h->begin) {
    out.push_back(percentDecoded(address.substr(h->begin, h->end - h->begin)));
  }
  if (hash != std::string::npos) {
    std::string proxy;
    for (const auto& part : splitOn(percentDecoded(text.substr(hash + 1)), '&'))
      if (part.find('=') == std::string::npos) proxy = part;
    if (!proxy.empty()) out.push_back(proxy);
  }
  return out;
}

// Names are compared in decoded form, but a part that is not renamed is written back as it was
// spelled. renamedDnsServerList needs this, since it detects a rename by comparing texts.
std::string renamedDnsServer(const std::string& text, const Renames& renames) {
  const auto hash = text.find('#');
  std::string address = text.substr(0, hash);
  if (const auto h = hostRange(address)) {
    const std::string host = percentDecoded(address.substr(h->begin, h->end - h->begin));
    if (const std::string* to = renames.find(host)) address = address.substr(0, h->begin) + *to + address.substr(h->end);
  }
  if (hash == std::string::npos) return address;
  std::string fragment;
  bool first = true;
  for (const auto& part : splitOn(text.substr(hash + 1), '&')) {
    if (!first) fragment += '&';
    first = false;
    // A part with "=" is an option and is copied even if its text equals an old name.
    const std::string* to = part.find('=') == std::string::npos ? renames.find(percentDecoded(part)) : nullptr;
    fragment += to ? escapedFragmentName(*to) : part;
  }
  return address + "#" + fragment;
}

std::string renamedDnsServerList(const std::string& value, const Renames& renames) {
  const TextList addresses = policyAddresses(value);
  bool changed = false;
  TextList out;
  for (const auto& a : addresses) {
    out.push_back(renamedDnsServer(a, renames));
    changed = changed || out.back() != a;
  }
  // Joining turns the separators into ", ", so an untouched value is returned before that. With X
  // -> Y, "a;b#X" becomes "a, b#Y".
  if (!changed) return value;
  std::string joined;
  for (const auto& a : out) {
    if (!joined.empty()) joined += ", ";
    joined += a;
  }
  return joined;
}

// Counts a field only when its override key is set, so names left in a switched-off field are not
// reported. Keys of the two policy maps use the policy form; the filter and sniffer lists use the
// plain one.
NameSet overridesRuleSets(const ProfileOverrides& o) {
  NameSet out;
  const auto& keys = o.dnsOverrideKeys;
  if (keys.contains(DnsOverrideKey::nameserverPolicy))
    for (const auto& [k, _] : o.dns.nameserverPolicy) addAll(out, ruleSetKeyNames(k, true));
  if (keys.contains(DnsOverrideKey::proxyServerNameserverPolicy))
    for (const auto& [k, _] : o.dns.proxyServerNameserverPolicy) addAll(out, ruleSetKeyNames(k, true));
  if (keys.contains(DnsOverrideKey::fakeIpFilter)) {
    // Entries are read as full rules only if the mode is overridden too and set to rule; otherwise
    // they are read as "rule-set:" keys.
    const bool ruleForm = keys.contains(DnsOverrideKey::fakeIpFilterMode) && o.dns.fakeIpFilterMode == FakeIpFilterMode::rule;
    for (const auto& entry : o.dns.fakeIpFilter)
      addAll(out, ruleForm ? ruleSetsOf(Rule::parse(entry, 0)) : ruleSetKeyNames(entry, false));
  }
  const std::pair<SnifferOverrideKey, const TextList*> lists[] = {
      {SnifferOverrideKey::forceDomain, &o.sniffer.forceDomain},
      {SnifferOverrideKey::skipDomain, &o.sniffer.skipDomain},
      {SnifferOverrideKey::skipSrcAddress, &o.sniffer.skipSrcAddress},
      {SnifferOverrideKey::skipDstAddress, &o.sniffer.skipDstAddress}};
  for (const auto& [key, list] : lists)
    if (o.snifferOverrideKeys.contains(key))
      for (const auto& entry : *list) addAll(out, ruleSetKeyNames(entry, false));
  return out;
}

// Plain lists hold one address per entry, while a policy value may hold several and goes through
// policyAddresses first. As above, only fields with their override key set are read.
NameSet overridesDnsProxies(const ProfileOverrides& o) {
  NameSet out;
  const std::pair<DnsOverrideKey, const TextList*> lists[] = {
      {DnsOverrideKey::defaultNameserver, &o.dns.defaultNameserver},
      {DnsOverrideKey::nameserver, &o.dns.nameserver},
      {DnsOverrideKey::fallback, &o.dns.fallback},
      {DnsOverrideKey::proxyServerNameserver, &o.dns.proxyServerNameserver},
      {DnsOverrideKey::directNameserver, &o.dns.directNameserver}};
  for (const auto& [key, list] : lists)
    if (o.dnsOverrideKeys.contains(key))
      for (const auto& a : *list) addAll(out, dnsServerProxies(a));
  const std::pair<DnsOverrideKey, const TextMap*> maps[] = {
      {DnsOverrideKey::nameserverPolicy, &o.dns.nameserverPolicy},
      {DnsOverrideKey::proxyServerNameserverPolicy, &o.dns.proxyServerNameserverPolicy}};
  for (const auto& [key, map] : maps)
    if (o.dnsOverrideKeys.contains(key))
      for (const auto& [_, v] : *map)
        for (const auto& a : policyAddresses(v)) addAll(out, dnsServerProxies(a));
  return out;
}

// An empty dialer proxy counts as none, even when its key is set.
std::optional<std::string> overridesNtpProxy(const ProfileOverrides& o) {
  if (o.ntpOverrideKeys.contains(NtpOverrideKey::dialerProxy) && !o.ntp.dialerProxy.empty()) return o.ntp.dialerProxy;
  return std::nullopt;
}

// Unlike overridesRuleSets, this ignores the override keys, so a switched-off field has the new
// names when it is switched on again.
ProfileOverrides renamedOverridesRuleSets(const ProfileOverrides& o, const Renames& renames) {
  ProfileOverrides copy = o;
  auto policyKey = [&](const std::string& k) { return renamedRuleSetKey(k, renames, true); };
  auto plainKey = [&](const std::string& k) { return renamedRuleSetKey(k, renames, false); };
  copy.dns.nameserverPolicy = renamedKeys(o.dns.nameserverPolicy, policyKey);
  copy.dns.proxyServerNameserverPolicy = renamedKeys(o.dns.proxyServerNameserverPolicy, policyKey);
  // The mode is not consulted; all three spellings are tried. "rule-set:ads" is handled by
  // plainKey, "RULE-SET,ads,x" by the leading pattern and "AND,((RULE-SET,ads),...)" by the nested
  // one. The first two cannot both match, as one needs ":" and the other "," after the word.
  copy.dns.fakeIpFilter = renamedEach(o.dns.fakeIpFilter, [&](const std::string& entry) {
    std::string e = plainKey(entry);
    e = renameMatches(e, leadingPattern(), renames, false);
    return renameMatches(e, nestedPattern(), renames, true);
  });
  copy.sniffer.forceDomain = renamedEach(o.sniffer.forceDomain, plainKey);
  copy.sniffer.skipDomain = renamedEach(o.sniffer.skipDomain, plainKey);
  copy.sniffer.skipSrcAddress = renamedEach(o.sniffer.skipSrcAddress, plainKey);
  copy.sniffer.skipDstAddress = renamedEach(o.sniffer.skipDstAddress, plainKey);
  return copy;
}

// Also rewrites fields whose override key is not set. Policy keys hold rule sets or domains rather
// than proxies, so only the values change.
ProfileOverrides renamedOverridesProxies(const ProfileOverrides& o, const Renames& renames) {
  ProfileOverrides copy = o;
  auto server = [&](const std::string& a) { return renamedDnsServer(a, renames); };
  copy.dns.defaultNameserver = renamedEach(o.dns.defaultNameserver, server);
  copy.dns.nameserver = renamedEach(o.dns.nameserver, server);
  copy.dns.fallback = renamedEach(o.dns.fallback, server);
  copy.dns.proxyServerNameserver = renamedEach(o.dns.proxyServerNameserver, server);
  copy.dns.directNameserver = renamedEach(o.dns.directNameserver, server);
  for (TextMap* map : {&copy.dns.nameserverPolicy, &copy.dns.proxyServerNameserverPolicy}) {
    TextMap out;
    // The keys are taken over from an existing map and not altered, so appendNew can skip the
    // search for duplicates.
    for (const auto& [k, v] : *map) out.appendNew(k, renamedDnsServerList(v, renames));
    *map = std::move(out);
  }
  copy.ntp.dialerProxy = renamed(o.ntp.dialerProxy, renames);
  return copy;
}

ProfileOverrides renamedProxyProviders(const ProfileOverrides& o, const Renames& renames) {
  ProfileOverrides copy = o;
  // Emptied first, or the old keys would remain next to the renamed ones.
  copy.proxyProviders = {};
  for (const auto& [k, v] : o.proxyProviders) copy.proxyProviders.set(renamed(k, renames), v);
  return copy;
}

// Renames what the group refers to, not the group itself; optional fields that are unset stay
// unset.
ProxyGroup renamedGroupProxies(const ProxyGroup& group, const Renames& renames) {
  ProxyGroup copy = group;
  if (group.proxies) copy.proxies = renamedEach(*group.proxies, [&](const std::string& n) { return renamed(n, renames); });
  if (group.defaultSelected) copy.defaultSelected = renamed(*group.defaultSelected, renames);
  if (group.emptyFallback) copy.emptyFallback = renamed(*group.emptyFallback, renames);
  return copy;
}

// A pick is renamed only if it was a member of its group, so an equal name that the group got from
// elsewhere is kept. With A -> B, a pick of A in a group listing A becomes B; in a group without
// A, or one absent from members, it stays A.
Profile renamedPicks(const Profile& profile, const Renames& renames, bool groupsRenamed,
                     const OrderedMap<std::string, TextList>& members) {
  Profile copy = profile;
  TextMap selected;
  for (const auto& [group, pick] : profile.selectedMap) {
    std::string value = pick;
    // Looks up the old group name, so this has to come before the group is renamed.
    if (const TextList* m = members.find(group); m && std::find(m->begin(), m->end(), pick) != m->end())
      value = renamed(pick, renames);
    selected.set(groupsRenamed ? renamed(group, renames) : group, value);
  }
  copy.selectedMap = std::move(selected);
  // The current group and the unfolded set hold group names only, so they change only when groups
  // were renamed.
  if (groupsRenamed) {
    if (profile.currentGroupName) copy.currentGroupName = renamed(*profile.currentGroupName, renames);
    TextSet unfold;
    for (const auto& g : profile.unfoldSet) unfold.insert(renamed(g, renames));
    copy.unfoldSet = std::move(unfold);
  }
  return copy;
}

// Collects the names in one set and then filters the candidates, so the result keeps their order
// and leaves out used names that are not candidates, such as those of other groups.
TextList proxyNamesInUse(const TextList& candidates, const NameSet& dialerTargets,
                         const std::vector<ProxyGroup>& groups, const ProfileOverrides& overrides,
                         const NameSet& ruleTargets) {
  NameSet used;
  for (const auto& g : groups) {
    if (g.proxies) addAll(used, *g.proxies);
    if (g.defaultSelected) used.insert(*g.defaultSelected);
  }
  for (const auto& n : ruleTargets) used.insert(n);
  for (const auto& n : dialerTargets) used.insert(n);
  for (const auto& n : overridesDnsProxies(overrides)) used.insert(n);
  if (auto ntp = overridesNtpProxy(overrides)) used.insert(*ntp);
  TextList out;
  for (const auto& c : candidates)
    if (used.contains(c)) out.push_back(c);
  return out;
}

}  // namespace quorvex
