/*
 * Turns textual routing rules into matcher objects once, when a RuleTable is built, then answers
 * each lookup with the target of the first rule that fits the connection's metadata. compile and
 * compileLine call each other to build logical rules and classical sets as trees, and
 * CompiledRule::matches walks those trees at lookup time. The table keeps its own copy of the rule
 * sets because compiled rules hold raw pointers into it. Lines that fail to compile are dropped,
 * and a lookup that no rule fits ends in DIRECT.
 */
#include "proxy_core/route_rules.h"

#include "proxy_core/config_model.h"
#include "proxy_core/text_codec.h"

// Has to come before pcre2.h, which uses it to map the generic names to the 8-bit functions that
// take std::string bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <arpa/inet.h>
#include <pcre2.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace quorvex::core {

namespace {

std::string lower(std::string s) {
  // The unsigned char parameter matters: passing a negative char to tolower is undefined
  // behaviour.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The out buffer needs 16 bytes, though IPv4 fills just the first four. Brackets are stripped
// first, so "[::1]" parses as "::1".
bool parseAddress(const std::string& text, unsigned char* out, bool& v6) {
  std::string t = text;
  if (t.size() > 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  if (::inet_pton(AF_INET, t.c_str(), out) == 1) {
    v6 = false;
    return true;
  }
  if (::inet_pton(AF_INET6, t.c_str(), out) == 1) {
    v6 = true;
    return true;
  }
  return false;
}

// Both arguments must already share one case. The dot check keeps matches on label boundaries:
// "a.example.com" fits "example.com", "badexample.com" does not.
bool suffixMatch(const std::string& host, const std::string& suffix) {
  if (host == suffix) return true;
  return host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         host[host.size() - suffix.size() - 1] == '.';
}

bool portIn(const std::string& ports, uint16_t port) {
  // "80", "8000-9000", "80/443" all appear in rule lines.
  size_t start = 0;
  while (start <= ports.size()) {
    size_t end = ports.find_first_of("/,", start);
    if (end == std::string::npos) end = ports.size();
    const std::string part = trim(ports.substr(start, end - start));
    const auto dash = part.find('-');
    // stoul throws on text without a leading number and on overflow. Swallowing that skips the one
    // part, so "x/443" still matches 443. Ranges include both ends.
    try {
      if (dash == std::string::npos) {
        if (!part.empty() && std::stoul(part) == port) return true;
      } else if (std::stoul(part.substr(0, dash)) <= port && port <= std::stoul(part.substr(dash + 1))) {
        return true;
      }
    } catch (...) {
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

// A bare address gets the full prefix, /32 or /128. Host bits after the prefix stay in bytes,
// since contains masks both sides.
std::optional<Cidr> Cidr::parse(const std::string& text) {
  Cidr c;
  const auto slash = text.find('/');
  const std::string address = trim(text.substr(0, slash));
  if (!parseAddress(address, c.bytes, c.v6)) return std::nullopt;
  const int max = c.v6 ? 128 : 32;
  c.prefix = max;
  if (slash != std::string::npos) {
    try {
      size_t used = 0;
      const std::string p = trim(text.substr(slash + 1));
      c.prefix = std::stoi(p, &used);
      // Comparing used with the length rejects trailing text such as "8x"; an empty prefix makes
      // stoi throw and is refused below.
      if (used != p.size() || c.prefix < 0 || c.prefix > max) return std::nullopt;
    } catch (...) {
      return std::nullopt;
    }
  }
  return c;
}

bool Cidr::contains(const std::string& address) const {
  unsigned char a[16] = {};
  bool isV6 = false;
  if (!parseAddress(address, a, isV6)) return false;
  if (isV6 && !v6) {
    // v4-mapped v6 addresses count as v4.
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(a, mapped, 12) != 0) return false;
    std::memmove(a, a + 12, 4);
    isV6 = false;
  }
  if (isV6 != v6) return false;
  int bits = prefix;
  // Compares byte by byte until the prefix is used up. For /20 the masks are ff, ff and f0. A /0
  // never enters the loop, so it accepts every address of its family.
  for (int i = 0; bits > 0; ++i, bits -= 8) {
    const unsigned char mask = bits >= 8 ? 0xff : static_cast<unsigned char>(0xff << (8 - bits));
    if ((a[i] & mask) != (bytes[i] & mask)) return false;
  }
  return true;
}

// The host must arrive in lowercase, as only the entry is folded here. "+.example.com" covers the
// domain itself and subdomains at any depth.
bool domainMatchesSetEntry(const std::string& rawEntry, const std::string& host) {
  const std::string entry = lower(trim(rawEntry));
  if (entry.rfind("+.", 0) == 0) return suffixMatch(host, entry.substr(2));
  if (entry.rfind("*.", 0) == 0) {
    // One label in front of the rest, no more.
    const std::string rest = entry.substr(1);
    // The kept dot makes rest ".example.com". "a.example.com" leaves "a" and matches, while
    // "a.b.example.com" leaves "a.b", whose dot rules it out.
    if (host.size() <= rest.size() || host.compare(host.size() - rest.size(), rest.size(), rest) != 0) return false;
    return host.substr(0, host.size() - rest.size()).find('.') == std::string::npos;
  }
  // A leading dot takes subdomains at any depth but not the bare domain.
  if (entry.rfind(".", 0) == 0) return host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0;
  return host == entry;
}

class CompiledRule {
 public:
  std::string type;
  std::string payload;
  // Set by the RuleTable constructor on top-level rules; children and set members leave it empty.
  std::string target;
  std::vector<std::shared_ptr<CompiledRule>> children;
  std::optional<Cidr> cidr;
  std::shared_ptr<pcre2_code> regex;
  // Not owned: points into the map held by the RuleTable, which must outlive this rule.
  const RuleSetData* set = nullptr;
  std::vector<std::shared_ptr<CompiledRule>> setRules;  // classical sets
  std::vector<Cidr> setCidrs;

  bool matches(const RouteMetadata& m) const {
    const std::string host = lower(m.host);
    if (type == "MATCH") return true;
    if (type == "DOMAIN") return !host.empty() && host == lower(payload);
    if (type == "DOMAIN-SUFFIX") return !host.empty() && suffixMatch(host, lower(payload));
    if (type == "DOMAIN-KEYWORD") return !host.empty() && host.find(lower(payload)) != std::string::npos;
    if (type == "DOMAIN-REGEX") {
      if (host.empty() || !regex) return false;
      pcre2_match_data* md = pcre2_match_data_create_from_pattern(regex.get(), nullptr);
      const int rc = pcre2_match(regex.get(), reinterpret_cast<PCRE2_SPTR>(host.data()), host.size(), 0, 0, md, nullptr);
      pcre2_match_data_free(md);
      // Negative codes cover both no match and a matching error, so an error counts as no match.
      // The search is unanchored, so a pattern needs ^ and $ to cover the whole host.
      return rc >= 0;
    }
    if (type == "IP-CIDR" || type == "IP-CIDR6") return cidr && !m.destinationIP.empty() && cidr->contains(m.destinationIP);
    if (type == "SRC-IP-CIDR") return cidr && cidr->contains(m.sourceIP);
    if (type == "DST-PORT") return portIn(payload, m.destinationPort);
    if (type == "SRC-PORT") return portIn(payload, m.sourcePort);
    // Only the payload is folded, so m.network has to be lowercase already.
    if (type == "NETWORK") return lower(payload) == m.network;
    if (type == "AND") {
      for (const auto& c : children) {
        if (!c->matches(m)) return false;
      }
      // Without this check an AND with no children would match everything.
      return !children.empty();
    }
    if (type == "OR") {
      for (const auto& c : children) {
        if (c->matches(m)) return true;
      }
      return false;
    }
    if (type == "NOT") return children.size() == 1 && !children[0]->matches(m);
    if (type == "RULE-SET" && set != nullptr) {
      if (set->behavior == "domain") {
        if (host.empty()) return false;
        for (const auto& e : set->entries) {
          if (domainMatchesSetEntry(e, host)) return true;
        }
        return false;
      }
      if (set->behavior == "ipcidr") {
        if (m.destinationIP.empty()) return false;
        for (const auto& c : setCidrs) {
          if (c.contains(m.destinationIP)) return true;
        }
        return false;
      }
      for (const auto& r : setRules) {
        if (r->matches(m)) return true;
      }
      return false;
    }
    return false;  // kinds this core cannot see (process, geo) never match
  }
};

namespace {

// Declared early because compileLine and compile call each other.
std::shared_ptr<CompiledRule> compile(const std::string& type, const std::string& payload,
                                      const std::map<std::string, RuleSetData>& sets, int depth);

// "((DOMAIN,a.com),(NETWORK,tcp))" -> ["DOMAIN,a.com", "NETWORK,tcp"]
std::vector<std::string> logicalParts(std::string payload) {
  payload = trim(payload);
  if (payload.size() >= 2 && payload.front() == '(' && payload.back() == ')') payload = payload.substr(1, payload.size() - 2);
  std::vector<std::string> parts;
  int level = 0;
  std::string current;
  for (char c : payload) {
    if (c == '(') {
      // Only a part's outermost parentheses are dropped. Nested ones stay in the text, so an inner
      // "AND,((...),(...))" reaches compileLine whole.
      if (level++ == 0) {
        current.clear();
        continue;
      }
    } else if (c == ')') {
      if (--level == 0) {
        parts.push_back(trim(current));
        continue;
      }
    }
    if (level > 0) current.push_back(c);
  }
  return parts;
}

std::shared_ptr<CompiledRule> compileLine(const std::string& line, const std::map<std::string, RuleSetData>& sets,
                                          int depth) {
  // A sub-rule line has no target: "TYPE,payload".
  const auto comma = line.find(',');
  if (comma == std::string::npos) return nullptr;
  std::string type = trim(line.substr(0, comma));
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
  std::string payload = line.substr(comma + 1);
  if (type != "AND" && type != "OR" && type != "NOT") {
    // Trailing "no-resolve" or "src" parameters.
    for (const char* p : {",no-resolve", ",src"}) {
      const std::string suffix = p;
      if (payload.size() > suffix.size() && payload.compare(payload.size() - suffix.size(), suffix.size(), suffix) == 0) {
        payload.resize(payload.size() - suffix.size());
      }
    }
  }
  return compile(type, trim(payload), sets, depth);
}

std::shared_ptr<CompiledRule> compile(const std::string& type, const std::string& payload,
                                      const std::map<std::string, RuleSetData>& sets, int depth) {
  // Bounds the recursion, which a classical set that refers to itself would otherwise never end.
  if (depth > 32) return nullptr;
  auto r = std::make_shared<CompiledRule>();
  r->type = type;
  r->payload = payload;
  if (type == "IP-CIDR" || type == "IP-CIDR6" || type == "SRC-IP-CIDR") {
    r->cidr = Cidr::parse(payload);
    if (!r->cidr) return nullptr;
  } else if (type == "DOMAIN-REGEX") {
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(payload.data()), payload.size(), PCRE2_UTF | PCRE2_UCP,
                                   &code, &offset, nullptr);
    if (re == nullptr) return nullptr;
    r->regex.reset(re, pcre2_code_free);
  } else if (type == "AND" || type == "OR" || type == "NOT") {
    for (const auto& part : logicalParts(payload)) {
      auto child = compileLine(part, sets, depth + 1);
      // One bad part rejects the whole rule; leaving a condition out of an AND would make it match
      // more traffic.
      if (!child) return nullptr;
      r->children.push_back(child);
    }
  } else if (type == "RULE-SET") {
    auto it = sets.find(payload);
    if (it == sets.end()) return nullptr;
    r->set = &it->second;
    if (it->second.behavior == "ipcidr") {
      for (const auto& e : it->second.entries) {
        // Sets are more lenient than logical rules: an entry that fails to parse is skipped and
        // the rest still count.
        if (auto c = Cidr::parse(e)) r->setCidrs.push_back(*c);
      }
    } else if (it->second.behavior == "classical") {
      for (const auto& e : it->second.entries) {
        if (auto c = compileLine(e, sets, depth + 1)) r->setRules.push_back(c);
      }
    }
  }
  return r;
}

}  // namespace

RuleTable::RuleTable(const std::vector<std::string>& lines, const std::map<std::string, RuleSetData>& input)
    : sets_(std::make_shared<const std::map<std::string, RuleSetData>>(input)) {
  // Compile against the stored copy, not input, since RULE-SET rules keep pointers to its
  // elements.
  const auto& sets = *sets_;
  for (const auto& text : lines) {
    const RuleLine line = parseRuleLine(text);
    if (line.target.empty()) continue;
    auto rule = compile(line.type, line.payload, sets, 0);
    if (!rule) continue;
    rule->target = line.target;
    rules_.push_back(rule);
  }
}

RuleTable::Match RuleTable::match(const RouteMetadata& m) const {
  for (const auto& r : rules_) {
    // Passed over without being evaluated, so the search goes on to later rules.
    if (r->target == "PASS" || r->target == "PASS-RULE") continue;
    if (r->matches(m))
      return Match{r->target, r->type == "MATCH" ? "Match" : r->type, r->type == "MATCH" ? "" : r->payload, true};
  }
  // The final false tells this fallback apart from a MATCH rule that itself targets DIRECT.
  return Match{"DIRECT", "Match", "", false};
}

}  // namespace quorvex::core
