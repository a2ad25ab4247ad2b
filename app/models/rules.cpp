/*
 * Converts routing rules between comma-separated text and the Rule record, and checks payloads
 * that must be numbers or a network name. In parse, the type in the first field decides which
 * member each later field fills; rawValue reads the same members back in the same order, so the
 * two must change together. The type predicates steer this and answer false for a type they don't
 * list, so a new type has to be considered in each one. Judging the payload is a separate step:
 * parse accepts what it gets, and payloadError reports on it afterwards.
 */
#include "app/models/rules.h"

#include "app/models/record_ids.h"

#include <QString>

#include <charconv>

namespace quorvex {

// Rule::fromJson is written by hand below, because the type's name has to be translated before the
// record decoder can read it.
QV_RECORD_IMPL_NO_DECODE(Rule)

namespace {

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  // Text that is empty or all blanks has no first character to keep, and b must not reach substr
  // as npos.
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n\f\v");
  return std::string(s.substr(b, e - b + 1));
}

// Goes through QString so that UTF-8 text is upper-cased by character, not by byte.
std::string upper(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUpper().toStdString();
}

// Keeps a missing field as nullopt, so the optional text members that parse fills never hold an
// empty string.
OptText nonEmpty(std::string s) { return s.empty() ? OptText() : OptText(std::move(s)); }

// Returns a reference to avoid a copy. The static empty string keeps that reference valid when t
// is unset; otherwise it lives only as long as t does.
const std::string& textOr(const OptText& t) {
  static const std::string empty;
  return t ? *t : empty;
}

}  // namespace

bool hasParams(RuleAction a) {
  switch (a) {
    case RuleAction::IP_CIDR: case RuleAction::IP_CIDR6: case RuleAction::IP_SUFFIX: case RuleAction::IP_ASN:
    case RuleAction::GEOIP: case RuleAction::RULE_SET:
      return true;
    default:
      return false;
  }
}

// For these types parse cannot take the second field as the whole payload: a regex may hold
// "{1,3}" and a logical rule holds whole rules with commas of their own.
bool hasCommaPayload(RuleAction a) {
  switch (a) {
    case RuleAction::DOMAIN_REGEX: case RuleAction::PROCESS_PATH_REGEX: case RuleAction::PROCESS_NAME_REGEX:
    case RuleAction::AND: case RuleAction::OR: case RuleAction::NOT: case RuleAction::SUB_RULE:
      return true;
    default:
      return false;
  }
}

bool nestsRules(RuleAction a) {
  return a == RuleAction::AND || a == RuleAction::OR || a == RuleAction::NOT || a == RuleAction::SUB_RULE;
}

std::vector<RuleAction> addedRuleActions() {
  std::vector<RuleAction> out;
  for (auto a : enumValues<RuleAction>())
    if (a != RuleAction::MATCH && a != RuleAction::RULE_SET && a != RuleAction::SUB_RULE) out.push_back(a);
  return out;
}

// The texts are found by position, so they must stand in the order of QV_RULE_ACTION_VALUES. The
// static_assert compares only the counts: swapping two entries still compiles and describes the
// wrong types.
std::string_view ruleActionDescription(RuleAction a) {
  static constexpr std::string_view texts[] = {
      "Match the full domain",
      "Match a domain suffix",
      "Match a domain keyword",
      "Match a domain regex",
      "Wildcard match; only * and ? are supported",
      "Match domains in Geosite",
      "Match an IP address range",
      "Match an IP address range; IP-CIDR6 is just an alias",
      "Match an IP suffix range",
      "Match the IP's ASN",
      "Match the IP's country code",
      "Match the source IP's country code",
      "Match the source IP's ASN",
      "Match a source IP address range",
      "Match a source IP suffix range",
      "Match the destination port range",
      "Match the source port range",
      "Match the inbound port",
      "Match the inbound type",
      "Match the inbound username; separate multiple usernames with /",
      "Match the inbound name",
      "Match the rematch name; separate multiple names with /",
      "Match by the full process path",
      "Match by process path regex",
      "Match by process path wildcard; only * and ? are supported",
      "Match by process name; matches the package name on Android",
      "Match by process name regex; matches the package name on Android",
      "Match by process name wildcard; only * and ? are supported",
      "Match the Linux user ID",
      "Match TCP or UDP",
      "Match the DSCP mark (tproxy UDP inbound only)",
      "Reference a rule set; requires rule-providers",
      "Logical rule AND",
      "Logical rule OR",
      "Logical rule NOT",
      "Match into a sub-rule; mind the parentheses",
      "Match all requests, no conditions needed",
  };
  static_assert(std::size(texts) == std::size(EnumTraits<RuleAction>::entries));
  return texts[enumIndex(a)];
}

std::string_view payloadErrorMessage(RulePayloadError e) {
  switch (e) {
    case RulePayloadError::network: return "Only tcp or udp is supported";
    case RulePayloadError::numberRange: return "Enter numbers or ranges such as 80 or 8000-9000, separated by /";
    case RulePayloadError::dscpRange: return "A DSCP mark cannot exceed 63";
  }
  // Reached only by a value outside the enumeration. With no default case, a compiler can warn
  // when a new error has no message.
  return {};
}

// Built on the first call from the enumeration's own table, so a target added there appears here
// too. The reference stays valid for the rest of the program.
const std::vector<std::string>& baseTargetNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& e : EnumTraits<RuleTarget>::entries) out.emplace_back(e.wire);
    return out;
  }();
  return names;
}

const std::vector<std::string>& ruleTargetNames() {
  static const std::vector<std::string> names = [] {
    // Works on a copy, so "GLOBAL" comes last here and stays out of the base list that
    // isBaseTarget searches.
    auto out = baseTargetNames();
    out.emplace_back("GLOBAL");
    return out;
  }();
  return names;
}

bool isBaseTarget(std::string_view name) {
  for (const auto& n : baseTargetNames())
    if (n == name) return true;
  return false;
}

bool isRuleTarget(std::string_view name) { return isBaseTarget(name) || name == "GLOBAL"; }

Rule Rule::init() {
  Rule r;
  r.ruleTarget = "DIRECT";
  return r;
}

Rule Rule::fromJson(const Json& json) {
  // The encoded form names the type with underscores.
  Json copy = json;
  // A missing type is left to the record decoder; only a type that is present but unknown is
  // refused here.
  if (const Json* a = json::find(json, "ruleAction")) {
    const auto action = enumFromName<RuleAction>(json::readText(*a));
    if (!action) throw DecodeError("ruleAction: Invalid RuleAction value: " + a->get<std::string>());
    // Only the encoding of this field is overridden, so decoding expects the core text:
    // "DOMAIN_SUFFIX" becomes "DOMAIN-SUFFIX" in the copy, and the caller's object stays as it
    // was.
    copy["ruleAction"] = std::string(enumWire(*action));
  }
  return record::decode<Rule>(copy);
}

Rule Rule::parse(std::string_view text, std::optional<Int> id) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    // The last piece is pushed before the loop ends, so even an empty text gives one piece and
    // pieces[0] below is valid.
    pieces.push_back(trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  Rule r = init();
  r.id = id ? *id : newRecordId();
  // A blank text yields the form's blank rule, still aimed at DIRECT, but with a real id.
  if (pieces[0].empty()) return r;
  // The type is matched in upper case, so "domain-suffix" works too. An unknown type quietly
  // becomes DOMAIN, so a caller that must refuse such lines has to test the first field itself.
  r.ruleAction = enumFromWire<RuleAction>(upper(pieces[0])).value_or(RuleAction::DOMAIN);
  // Drops the DIRECT that init() set. A SUB_RULE fills subRule further down and would otherwise
  // keep DIRECT as a target too.
  r.ruleTarget.reset();
  const std::vector<std::string> fields(pieces.begin() + 1, pieces.end());
  std::string payload, target;
  if (r.ruleAction == RuleAction::MATCH) {
    if (!fields.empty()) target = fields[0];
  } else if (hasCommaPayload(r.ruleAction)) {
    if (!fields.empty()) {
      target = fields.back();
      // Joins all fields but the last again. "DOMAIN-REGEX,^a{1,3}$,DIRECT" was split into "^a{1",
      // "3}$" and "DIRECT", which gives the payload "^a{1,3}$" and the target DIRECT. A lone field
      // counts as the target and leaves the payload empty.
      for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        if (i) payload += ',';
        payload += fields[i];
      }
    }
  } else {
    if (!fields.empty()) payload = fields[0];
    if (fields.size() > 1) target = fields[1];
    // Options are recognised in any order from the fourth piece on; other words there are ignored.
    for (std::size_t i = 2; i < fields.size(); ++i) {
      if (fields[i] == "src") r.src = true;
      if (fields[i] == "no-resolve") r.noResolve = true;
    }
  }
  if (r.ruleAction == RuleAction::RULE_SET) {
    r.ruleProvider = nonEmpty(payload);
  } else {
    r.content = nonEmpty(payload);
  }
  if (r.ruleAction == RuleAction::SUB_RULE) {
    r.subRule = nonEmpty(target);
  } else {
    r.ruleTarget = nonEmpty(target);
  }
  return r;
}

std::string Rule::rawValue() const {
  std::string out(enumWire(ruleAction));
  auto append = [&](const std::string& piece) {
    if (piece.empty()) return;
    out += ',';
    out += piece;
  };
  if (ruleAction != RuleAction::MATCH) append(textOr(ruleAction == RuleAction::RULE_SET ? ruleProvider : content));
  append(textOr(ruleAction == RuleAction::SUB_RULE ? subRule : ruleTarget));
  // The flags may be set on a rule of any type, but they are written only for types that take
  // them.
  if (hasParams(ruleAction)) {
    if (src) append("src");
    if (noResolve) append("no-resolve");
  }
  return out;
}

std::optional<std::vector<std::uint64_t>> parseRuleRanges(std::string_view text) {
  if (text == "*") return std::nullopt;
  std::string t(text);
  // Both separators are made one first: "80/443,8000-9000" splits into three pieces and returns
  // 80, 443, 8000, 9000. The result is flat, so it no longer tells a range from two single
  // numbers.
  for (auto& c : t)
    if (c == ',') c = '/';
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto slash = t.find('/', start);
    pieces.push_back(t.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Empty pieces count towards this limit, since they are skipped only later.
  if (pieces.size() > 28) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto& raw : pieces) {
    const std::string piece = trim(raw);
    if (piece.empty()) continue;
    std::vector<std::string> parts;
    std::size_t s = 0;
    while (true) {
      const auto dash = piece.find('-', s);
      parts.push_back(piece.substr(s, dash == std::string::npos ? std::string::npos : dash - s));
      if (dash == std::string::npos) break;
      s = dash + 1;
    }
    // "1-2-3" has three parts and is refused here; "-80" has an empty first part and is refused
    // below.
    if (parts.size() > 2) return std::nullopt;
    for (const auto& part : parts) {
      std::string digits;
      for (char c : part)
        if (c != '[' && c != ']' && c != ' ') digits += c;
      std::uint64_t v = 0;
      // from_chars stops at the first character that is no digit, so the end pointer must be
      // checked too, or "80a" would pass as 80.
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      // A number past 64 bits is no number: from_chars reports it, nothing is cast.
      if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
      numbers.push_back(v);
    }
  }
  // A text of separators alone, such as "/", has only empty pieces and is no list.
  if (numbers.empty()) return std::nullopt;
  return numbers;
}

std::optional<RulePayloadError> Rule::payloadError() const {
  if (ruleAction == RuleAction::MATCH) return std::nullopt;
  const std::string payload = trim(textOr(ruleAction == RuleAction::RULE_SET ? ruleProvider : content));
  // An empty payload is not reported as an error, so a caller that needs a payload has to check
  // for one itself.
  if (payload.empty()) return std::nullopt;
  switch (ruleAction) {
    case RuleAction::DST_PORT: case RuleAction::SRC_PORT: case RuleAction::IN_PORT: case RuleAction::UID:
      if (!parseRuleRanges(payload)) return RulePayloadError::numberRange;
      return std::nullopt;
    case RuleAction::NETWORK: {
      const std::string lower = QString::fromStdString(payload).toLower().toStdString();
      if (lower != "tcp" && lower != "udp") return RulePayloadError::network;
      return std::nullopt;
    }
    case RuleAction::DSCP: {
      const auto numbers = parseRuleRanges(payload);
      if (!numbers) return RulePayloadError::numberRange;
      // Both ends of a range are in the list, so "10-64" is refused because of its 64.
      for (auto n : *numbers)
        if (n > 63) return RulePayloadError::dscpRange;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// A rule that already has a key keeps it; an empty key counts as none. Without first, both bounds
// are open, as for an empty list. The upper bound is a view into first, valid only during the
// call.
Rule Rule::autoOrder(const std::optional<std::string>& first, const KeyBetween& keyBetween) const {
  if (order && !order->empty()) return *this;
  Rule copy = *this;
  copy.order = keyBetween(std::nullopt, first ? std::optional<std::string_view>(*first) : std::nullopt);
  return copy;
}

}  // namespace quorvex
