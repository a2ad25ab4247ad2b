#include "app/mitm/module_parser.h"
#include "app/mitm/reject_types.h"

#include <QRegularExpression>

#include <arpa/inet.h>

#include <charconv>

namespace quorvex::mitm {

namespace {

const QRegularExpression& domainPattern() {
  thread_local const QRegularExpression re(QStringLiteral("^[^\\s,()]+\\z"));
  return re;
}

const QRegularExpression& portsPattern() {
  thread_local const QRegularExpression re(QStringLiteral("^\\d{1,5}(-\\d{1,5})?(/\\d{1,5}(-\\d{1,5})?)*\\z"));
  return re;
}

enum class ValueCheck { domain, address, ports, plain };

struct RuleType {
  const char* written;
  const char* core;
  ValueCheck check;
};

constexpr RuleType kRuleTypes[] = {
    {"DOMAIN", "DOMAIN", ValueCheck::domain},
    {"DOMAIN-SUFFIX", "DOMAIN-SUFFIX", ValueCheck::domain},
    {"DOMAIN-KEYWORD", "DOMAIN-KEYWORD", ValueCheck::domain},
    {"DOMAIN-WILDCARD", "DOMAIN-WILDCARD", ValueCheck::domain},
    {"IP-CIDR", "IP-CIDR", ValueCheck::address},
    {"IP-CIDR6", "IP-CIDR6", ValueCheck::address},
    {"SRC-IP", "SRC-IP-CIDR", ValueCheck::address},
    {"SRC-IP-CIDR", "SRC-IP-CIDR", ValueCheck::address},
    {"DEST-PORT", "DST-PORT", ValueCheck::ports},
    {"DST-PORT", "DST-PORT", ValueCheck::ports},
    {"SRC-PORT", "SRC-PORT", ValueCheck::ports},
    {"IN-PORT", "IN-PORT", ValueCheck::ports},
    {"PROCESS-NAME", "PROCESS-NAME", ValueCheck::plain},
};

bool isLogicType(std::string_view t) { return t == "AND" || t == "OR" || t == "NOT"; }

std::optional<int> smallNumber(std::string_view text, int max) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  int v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  if (v > max) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string> rejectRewriteType(std::string_view policy) {
  for (const auto& [name, type] : kRejectPolicies)
    if (policy == name) return std::string(type);
  return std::nullopt;
}

bool isRejectRewrite(std::string_view type) {
  for (const char* t : {"reject", "reject-img", "reject-dict", "reject-array", "reject-200"})
    if (type == t) return true;
  return false;
}

std::optional<std::string> cidr(std::string_view text) {
  if (text.find('%') != std::string_view::npos) return std::nullopt;
  const std::size_t slash = text.find('/');
  const std::string address(text.substr(0, slash));
  unsigned char bytes[16];
  char written[INET6_ADDRSTRLEN];
  int family = AF_INET;
  if (inet_pton(AF_INET, address.c_str(), bytes) != 1) {
    family = AF_INET6;
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return std::nullopt;
  }
  const int max = family == AF_INET ? 32 : 128;
  int prefix = max;
  if (slash != std::string_view::npos) {
    const auto p = smallNumber(text.substr(slash + 1), max);
    if (!p) return std::nullopt;
    prefix = *p;
  }
  if (!inet_ntop(family, bytes, written, sizeof written)) return std::nullopt;
  return std::string(written) + "/" + std::to_string(prefix);
}

bool validPorts(std::string_view text) {
  if (!matches(portsPattern(), text)) return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '-') {
      if (!smallNumber(text.substr(start, i - start), 65535)) return false;
      start = i + 1;
    }
  }
  return true;
}

std::optional<std::vector<std::string>> operands(std::string_view value) {
  const std::string v = trim(value);
  if (v.size() < 2 || v.front() != '(' || v.back() != ')') return std::nullopt;
  std::vector<std::string> out;
  for (const std::string& f : splitRule(std::string_view(v).substr(1, v.size() - 2), true)) {
    if (f.size() < 2 || f.front() != '(' || f.back() != ')') return std::nullopt;
    out.push_back(f.substr(1, f.size() - 2));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::pair<std::string, bool>> translateRule(std::string_view type, std::string_view value,
                                                          const std::vector<std::string>& extras, bool nested,
                                                          int depth) {
  const std::string t = upper(trim(type));
  if (isLogicType(t)) {
    // Each level re-splits its operands; deep nesting from a hostile module
    // would cost stack and quadratic time.
    if (depth >= kMaxLogicDepth) return std::nullopt;
    const auto ops = operands(value);
    if (!ops || (t == "NOT" && ops->size() != 1)) return std::nullopt;
    std::string out = t + ",(";
    for (std::size_t i = 0; i < ops->size(); ++i) {
      const std::string& op = (*ops)[i];
      const std::string head = upper(trim(std::string_view(op).substr(0, op.find(','))));
      const std::vector<std::string> f = splitRule(op, isLogicType(head));
      const auto inner = translateRule(f[0], f.size() > 1 ? f[1] : std::string(), {}, true, depth + 1);
      if (!inner) return std::nullopt;
      if (i) out += ',';
      out += "(" + inner->first + ")";
    }
    out += ")";
    return std::pair{out, false};
  }
  if (t == "PROTOCOL") {
    if (!nested) return std::nullopt;
    const std::string p = upper(trim(value));
    if (p == "TCP") return std::pair{std::string("NETWORK,TCP"), false};
    if (p == "UDP" || p == "QUIC") return std::pair{std::string("NETWORK,UDP"), false};
    return std::nullopt;
  }
  for (const RuleType& rt : kRuleTypes) {
    if (t != rt.written) continue;
    std::string v = unquote(trim(value));
    switch (rt.check) {
      case ValueCheck::domain:
        if (!matches(domainPattern(), v)) return std::nullopt;
        break;
      case ValueCheck::address: {
        auto c = cidr(v);
        if (!c) return std::nullopt;
        v = std::move(*c);
        break;
      }
      case ValueCheck::ports:
        if (!validPorts(v)) return std::nullopt;
        break;
      case ValueCheck::plain:
        if (v.empty() || v.find(',') != std::string::npos) return std::nullopt;
        break;
    }
    bool noResolve = false;
    if (t == "IP-CIDR" || t == "IP-CIDR6")
      for (const std::string& e : extras)
        if (lower(e) == "no-resolve") noResolve = true;
    return std::pair{std::string(rt.core) + "," + v, noResolve};
  }
  return std::nullopt;
}

void ModuleParser::readRule(const std::string& section, const std::string& line, const std::string* shown) {
  const std::vector<std::string> parts = ruleParts(line);
  const std::string type = upper(parts[0]);
  const std::optional<std::string> policy = parts.size() >= 3 ? std::optional(upper(parts[2])) : std::nullopt;
  const std::string& entry = shown ? *shown : line;
  const std::optional<std::string> rewrite = policy ? rejectRewriteType(*policy) : std::nullopt;
  if (type == "URL-REGEX") {
    if (rewrite) urlRewrite_.push_back(field(unquote(parts[1])) + " " + *rewrite);
    else skip(section, entry, Reason::policy);
    return;
  }
  std::string core;
  if (policy && *policy == "DIRECT") core = "DIRECT";
  else if (policy && *policy == "REJECT-DROP") core = "REJECT-DROP";
  else if (rewrite) core = "REJECT";
  if (core.empty()) {
    skip(section, entry, Reason::policy);
    return;
  }
  const std::vector<std::string> extras(parts.begin() + 3, parts.end());
  const auto rule = translateRule(parts[0], parts[1], extras);
  if (!rule) {
    skip(section, entry, Reason::rule);
    return;
  }
  rules_.push_back(rule->first + "," + core + (rule->second ? ",no-resolve" : ""));
}

void ModuleParser::readMitm(const std::string& section, const std::string& line) {
  const std::size_t eq = line.find('=');
  const std::string key = eq == std::string::npos ? std::string() : lower(trim(std::string_view(line).substr(0, eq)));
  if (key != "hostname") {
    skip(section, line, Reason::setting);
    return;
  }
  std::string value = trim(std::string_view(line).substr(eq + 1));
  TextList* into = &appendedHostnames_;
  if (value.starts_with("%INSERT%")) {
    value.erase(0, 8);
    into = &insertedHostnames_;
  } else if (value.starts_with("%APPEND%")) {
    value.erase(0, 8);
  }
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    std::string piece = trim(std::string_view(value).substr(start, comma - start));
    if (!piece.empty()) into->push_back(std::move(piece));
    start = comma + 1;
  }
}

}  // namespace quorvex::mitm
