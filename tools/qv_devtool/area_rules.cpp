// qv-devtool rules / rulelist: the rule text form and the rule-list codec.
//   rules parse               one rule text a line on stdin; each rule's JSON a line out
//   rules raw                 one rule text a line on stdin; each rule's text form a line out
//   rules decode|encode <Record>
//                             as "model decode|encode" for the records listed below
//   rulelist decode [<previous rules JSON>]
//                             the edited text on stdin; [{"line":n,"rule":{...}}, ...] out
//   rulelist encode           a JSON list of rule texts or rule objects on stdin; the text out
#include "tools/qv_devtool/devtool.h"
#include "tools/qv_devtool/model_records_more.h"

#include "app/models/core_results.h"
#include "app/models/dirar_config.h"
#include "app/models/custom_proxy.h"
#include "app/models/group_results.h"
#include "app/models/ip_info.h"
#include "app/models/mitm_capture.h"
#include "app/models/resources.h"
#include "app/models/profile.h"
#include "app/models/rule_list_codec.h"
#include "app/models/rules.h"
#include "app/models/subscription_info.h"

#include <functional>
#include <istream>
#include <map>

namespace quorvex::devtool {
namespace {

struct MoreRecord {
  std::function<Json(const Json&)> decode;
  std::function<Json(const Json&)> encode;
};

template <class R>
MoreRecord more(R (*stored)(const Json&) = &R::fromJson) {
  return MoreRecord{[stored](const Json& j) { return stored(j).toJson(); },
                    [](const Json& j) { return R::fromJson(j).toJson(); }};
}

const std::map<std::string, MoreRecord>& moreRecords() {
  static const std::map<std::string, MoreRecord> table = {
      {"Rule", more<Rule>()},
      {"Proxy", more<Proxy>()},
      {"ProxyGroup", more<ProxyGroup>()},
      {"DirarConfig", more<DirarConfig>()},
      {"Profile", more<Profile>()},
      {"CustomProxy", more<CustomProxy>()},
      {"Script", more<Script>()},
      {"DirarProvider", more<DirarProvider>()},
      {"IconSet", more<IconSet>()},
      {"IconSetIcon", more<IconSetIcon>()},
      {"FileInfo", more<FileInfo>()},
      {"MitmModule", more<MitmModule>()},
      {"MitmExchangeList", more<MitmExchangeList>()},
      {"MitmExchangeSummary", more<MitmExchangeSummary>()},
      {"MitmExchange", more<MitmExchange>()},
      {"MitmAction", more<MitmAction>()},
      {"MitmBody", more<MitmBody>()},
      {"IpInfo", more<IpInfo>()},
      {"IpQuality", more<IpQuality>()},
      {"SubscriptionInfo", more<SubscriptionInfo>()},
      {"Metadata", more<Metadata>()},
      {"TrackerInfo", more<TrackerInfo>()},
      {"Log", more<Log>()},
      {"DnsQuery", more<DnsQuery>()},
      {"Traffic", more<Traffic>()},
      {"CoreMemoryStats", more<CoreMemoryStats>()},
      {"Delay", more<Delay>()},
      {"CoreEvent", more<CoreEvent>()},
      {"ProxiesData", more<ProxiesData>()},
      {"Group", more<Group>()},
      {"ExternalProvider", more<ExternalProvider>()},
      {"ProfileBase", more<ProfileBase>()},
      {"RouteSnapshot", more<RouteSnapshot>()},
      {"RouteCheck", more<RouteCheck>()},
      {"ServiceCheckItem", more<ServiceCheckItem>()},
      {"ChangeProxyResult", more<ChangeProxyResult>()},
      {"OutboundIpResult", more<OutboundIpResult>()},
  };
  return table;
}

std::vector<std::string> inputLines(const Invocation& inv) {
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(inv.in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<Rule> rulesOf(const Json& list) {
  if (!list.is_array()) throw DevtoolError("expected a JSON list of rule texts or rule objects");
  std::vector<Rule> rules;
  for (const auto& item : list) {
    if (item.is_string()) {
      rules.push_back(Rule::parse(item.get<std::string>()));
    } else {
      rules.push_back(Rule::fromJson(item));
    }
  }
  return rules;
}

void runRules(const Invocation& inv) {
  if (inv.command == "parse" || inv.command == "raw") {
    inv.expectArgs(0, 0, "rules parse|raw");
    for (const auto& line : inputLines(inv)) {
      const Rule rule = Rule::parse(line);
      if (inv.command == "parse") {
        inv.writeJson(rule.toJson());
      } else {
        inv.out << rule.rawValue() << '\n';
      }
    }
    return;
  }
  if (inv.command == "decode" || inv.command == "encode") {
    Invocation model{inv.command, inv.args, inv.in, inv.out};
    if (!runMoreModelRecords(model)) throw DevtoolError("unknown record: " + (inv.args.empty() ? "" : inv.args[0]));
    return;
  }
  throw DevtoolError("usage: qv-devtool rules parse|raw | rules decode|encode <Record>");
}

void runRuleList(const Invocation& inv) {
  if (inv.command == "decode") {
    inv.expectArgs(0, 1, "rulelist decode [<previous rules JSON>]");
    std::vector<Rule> previous;
    if (inv.args.size() == 1) {
      try {
        previous = rulesOf(Json::parse(inv.args[0]));
      } catch (const Json::parse_error& e) {
        throw DevtoolError(std::string("previous rules are not JSON: ") + e.what());
      }
    }
    Json out = Json::array();
    try {
      for (const auto& [line, rule] : decodeRuleList(inv.readAll(), previous))
        out.push_back(Json{{"line", line}, {"rule", rule.toJson()}});
    } catch (const RuleLineException& e) {
      throw DevtoolError(e.what());
    }
    inv.writeJson(out);
    return;
  }
  if (inv.command == "encode") {
    inv.expectArgs(0, 0, "rulelist encode");
    inv.out << encodeRuleList(rulesOf(inv.readJson()));
    return;
  }
  throw DevtoolError("usage: qv-devtool rulelist decode [<previous rules JSON>] | rulelist encode");
}

const Area rulesArea("rules", "rules parse|raw (rule texts on stdin) | rules decode|encode <Record>", runRules);
const Area ruleListArea("rulelist", "rulelist decode [<previous rules JSON>] | rulelist encode", runRuleList);

}  // namespace

bool runMoreModelRecords(const Invocation& inv) {
  if ((inv.command != "decode" && inv.command != "encode") || inv.args.size() != 1) return false;
  const auto it = moreRecords().find(inv.args[0]);
  if (it == moreRecords().end()) return false;
  const Json input = inv.readJson();
  inv.writeJson(inv.command == "decode" ? it->second.decode(input) : it->second.encode(input));
  return true;
}

}  // namespace quorvex::devtool
