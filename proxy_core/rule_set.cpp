#include "proxy_core/rule_set.h"

#include "proxy_core/config_model.h"
#include "proxy_core/core_error.h"
#include "proxy_core/text_codec.h"
#include "proxy_core/yaml_json.h"

#include <arpa/inet.h>

#include <cstdint>
#include <sstream>

namespace quorvex::core {

namespace {

constexpr char kMagic[] = {'Q', 'V', 'R', 'S'};
const std::vector<std::string> kBehaviors = {"domain", "ipcidr", "classical"};

bool isCidr(const std::string& s) {
  std::string addr = s;
  if (auto slash = s.find('/'); slash != std::string::npos) {
    addr = s.substr(0, slash);
    const std::string bits = s.substr(slash + 1);
    if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos) return false;
    int n = std::stoi(bits);
    if (n > (addr.find(':') != std::string::npos ? 128 : 32)) return false;
  }
  unsigned char buf[16];
  return inet_pton(AF_INET, addr.c_str(), buf) == 1 || inet_pton(AF_INET6, addr.c_str(), buf) == 1;
}

bool isDomain(const std::string& s) {
  if (s.empty() || s.size() > 253) return false;
  for (unsigned char c : s) {
    if (!(std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*' || c == '+' || c >= 0x80)) return false;
  }
  return true;
}

std::string readU32(const std::string& data, size_t& pos, uint32_t& out) {
  if (data.size() - pos < 4) return "truncated";
  out = 0;
  for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(static_cast<unsigned char>(data[pos + i])) << (8 * i);
  pos += 4;
  return "";
}

void writeU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

RuleSet decodeBinary(const std::string& data) {
  RuleSet set;
  set.format = "mrs";
  if (data.size() < 10 || data[4] != 1) throw CoreError("rule_set_invalid", "Unsupported rule-set file version");
  const auto b = static_cast<unsigned char>(data[5]);
  if (b >= kBehaviors.size()) throw CoreError("rule_set_invalid", "Unknown rule-set behaviour");
  set.behavior = kBehaviors[b];
  size_t pos = 6;
  uint32_t count = 0;
  if (!readU32(data, pos, count).empty()) throw CoreError("rule_set_invalid", "Truncated rule-set file");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t len = 0;
    if (!readU32(data, pos, len).empty() || data.size() - pos < len) {
      throw CoreError("rule_set_invalid", "Truncated rule-set file");
    }
    set.entries.push_back(data.substr(pos, len));
    pos += len;
  }
  if (pos != data.size()) throw CoreError("rule_set_invalid", "Trailing data in rule-set file");
  return set;
}

}  // namespace

bool isRuleSetBinary(const std::string& content) {
  return content.size() >= 4 && content.compare(0, 4, kMagic, 4) == 0;
}

RuleSet readRuleSet(const std::string& content) {
  if (isRuleSetBinary(content)) return decodeBinary(content);
  RuleSet set;
  std::vector<std::string> raw;
  bool yaml = false;
  try {
    Json doc = yamlToJson(content);
    if (doc.is_object() && doc.contains("payload")) {
      if (!doc["payload"].is_array()) throw CoreError("rule_set_invalid", "\"payload\" must be a list");
      for (const auto& e : doc["payload"]) {
        if (!e.is_string()) throw CoreError("rule_set_invalid", "Every payload entry must be a text");
        raw.push_back(e.get<std::string>());
      }
      yaml = true;
    }
  } catch (const CoreError& e) {
    if (e.code() == "rule_set_invalid") throw;
  }
  if (!yaml) {
    std::stringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
      line = trim(line);
      if (line.empty() || line[0] == '#' || line.rfind("//", 0) == 0) continue;
      raw.push_back(line);
    }
  }
  set.format = yaml ? "yaml" : "text";
  if (raw.empty()) throw CoreError("rule_set_empty", "The rule set has no entries");
  int domains = 0, cidrs = 0, rules = 0;
  for (const auto& e : raw) {
    std::string entry = trim(e);
    if (entry.size() >= 2 && (entry.front() == '\'' || entry.front() == '"') && entry.back() == entry.front()) {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (entry.find(',') != std::string::npos) {
      auto f = splitRule(entry);
      if (f.size() < 2 || f[0].empty() || f[0].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0-") != std::string::npos) {
        throw CoreError("rule_set_invalid", "Not a rule: " + entry);
      }
      ++rules;
    } else if (isCidr(entry)) {
      ++cidrs;
    } else if (isDomain(entry)) {
      ++domains;
    } else {
      throw CoreError("rule_set_invalid", "Not a domain, address range or rule: " + entry);
    }
    set.entries.push_back(entry);
  }
  if (rules > 0 && (domains > 0 || cidrs > 0)) {
    throw CoreError("rule_set_mixed", "The rule set mixes rule lines with bare entries");
  }
  if (domains > 0 && cidrs > 0) throw CoreError("rule_set_mixed", "The rule set mixes domains and address ranges");
  set.behavior = rules > 0 ? "classical" : (cidrs > 0 ? "ipcidr" : "domain");
  return set;
}

std::string encodeRuleSetBinary(const RuleSet& set) {
  std::string out(kMagic, 4);
  out.push_back(1);
  size_t b = 0;
  while (b < kBehaviors.size() && kBehaviors[b] != set.behavior) ++b;
  out.push_back(static_cast<char>(b));
  writeU32(out, static_cast<uint32_t>(set.entries.size()));
  for (const auto& e : set.entries) {
    writeU32(out, static_cast<uint32_t>(e.size()));
    out += e;
  }
  return out;
}

}  // namespace quorvex::core
