#pragma once

#include "proxy_core/yaml_json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::core {

// What a rule looks at for one connection.
struct RouteMetadata {
  std::string network = "tcp";
  std::string sourceIP;
  uint16_t sourcePort = 0;
  std::string host;           // domain name, empty for an address target
  std::string destinationIP;  // literal or resolved address, may be empty
  uint16_t destinationPort = 0;
};

// An address range; matches v4 and v6 addresses of its own family.
struct Cidr {
  unsigned char bytes[16] = {};
  bool v6 = false;
  int prefix = 0;
  static std::optional<Cidr> parse(const std::string& text);
  bool contains(const std::string& address) const;
};

struct RuleSetData {
  std::string behavior;  // "domain", "ipcidr", "classical"
  std::vector<std::string> entries;
};

class CompiledRule;

// The rules of a configuration, compiled once per set-up.
class RuleTable {
 public:
  RuleTable() = default;
  // Rule lines in configuration order; rule sets by provider name. Bad
  // lines are skipped (the configuration check has refused them already).
  RuleTable(const std::vector<std::string>& lines, const std::map<std::string, RuleSetData>& sets);

  struct Match {
    std::string target;
    std::string rule;     // the rule type, "Match" when nothing matched
    std::string payload;
    bool matched = true;  // false: no rule took it (DIRECT by default)
  };
  // The first rule that matches; rules aiming at PASS are stepped over,
  // and no match at all goes DIRECT.
  Match match(const RouteMetadata& m) const;
  size_t size() const { return rules_.size(); }

 private:
  // Compiled rule-set rules point into this map, so it is shared by copies.
  std::shared_ptr<const std::map<std::string, RuleSetData>> sets_;
  std::vector<std::shared_ptr<CompiledRule>> rules_;
};

bool domainMatchesSetEntry(const std::string& entry, const std::string& host);

}  // namespace quorvex::core
