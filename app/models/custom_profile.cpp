#include "app/models/custom_profile.h"

namespace quorvex {

QV_RECORD_IMPL(CustomProfileData)
QV_RECORD_IMPL(CustomProfileIssues)

QV_RECORD_IMPL(EmptyNameIssue)
QV_RECORD_IMPL(ReservedNameIssue)
QV_RECORD_IMPL(DuplicateNameIssue)
QV_RECORD_IMPL(CoreRejectedIssue)
QV_RECORD_IMPL(MissingProxiesIssue)
QV_RECORD_IMPL(MissingProvidersIssue)
QV_RECORD_IMPL(NoProxySourceIssue)
QV_RECORD_IMPL(GroupLoopIssue)
QV_RECORD_IMPL(InvalidEmptyFallbackIssue)
QV_RECORD_IMPL(InvalidFilterIssue)
QV_RECORD_IMPL(InvalidPayloadIssue)
QV_RECORD_IMPL(MissingRuleSetIssue)
QV_RECORD_IMPL(MissingSubRuleIssue)
QV_RECORD_IMPL(MissingTargetIssue)
QV_RECORD_IMPL(MissingDialerIssue)
QV_RECORD_IMPL(DialerLoopIssue)
QV_RECORD_IMPL(EmptyFieldIssue)

CustomProfileData CustomProfileData::make(std::vector<ProxyGroup> groups, TextSet proxyProviders,
                                          TextSet ruleProviders, const std::vector<CustomProxy>& customProxies,
                                          const OrderedMap<Int, std::string>& dialerTargets) {
  CustomProfileData d;
  for (const auto& t : baseTargetNames()) d.ruleTargets.insert(t);
  for (const auto& g : groups) d.ruleTargets.insert(g.name);
  for (const auto& p : customProxies) d.proxies.insert(p.name());
  // In proxy order: of two proxies with one name, the later one's dialer wins.
  for (const auto& p : customProxies) {
    if (const std::string* target = dialerTargets.find(p.id)) d.dialers.set(p.name(), *target);
  }
  d.proxyGroups = std::move(groups);
  d.proxyProviders = std::move(proxyProviders);
  d.ruleProviders = std::move(ruleProviders);
  return d;
}

const TextSet& CustomProfileData::namedProxies() const {
  return namedProxiesCache_.get([this] {
    TextSet out;
    for (const auto& g : proxyGroups) {
      if (!g.proxies) continue;
      for (const auto& name : *g.proxies)
        if (proxies.contains(name)) out.insert(name);
    }
    return out;
  });
}

bool CustomProfileData::isRuleTarget(const std::string& name) const {
  return ruleTargets.contains(name) || name == "GLOBAL" || namedProxies().contains(name);
}

namespace {

template <class Case>
void appendCaseDebug(std::string& out, const Case& c) {
  out += "CustomIssue.";
  out += Case::caseName;
  out += '(';
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          if (!first) out += ", ";
          first = false;
          out += field.name;
          out += ": ";
          std::decay_t<decltype(field)>::Policy::debug(out, c.*field.member);
        };
        (one(f), ...);
        (void)one;  // records without fields
      },
      Case::fields());
  out += ')';
}

template <std::size_t I = 0>
CustomIssue issueOfCase(std::string_view name, const Json& json) {
  if constexpr (I == std::variant_size_v<CustomIssue::Value>) {
    throw DecodeError("unknown issue case: " + std::string(name));
  } else {
    using Case = std::variant_alternative_t<I, CustomIssue::Value>;
    if (name == Case::caseName) {
      Json fields = json;
      fields.erase("case");
      return CustomIssue(Case::fromJson(fields));
    }
    return issueOfCase<I + 1>(name, json);
  }
}

}  // namespace

std::string_view CustomIssue::caseName() const {
  return std::visit([](const auto& c) { return std::decay_t<decltype(c)>::caseName; }, value);
}

std::string CustomIssue::debugText() const {
  std::string out;
  std::visit([&](const auto& c) { appendCaseDebug(out, c); }, value);
  return out;
}

std::size_t CustomIssue::hash() const {
  return std::visit([](const auto& c) { return c.hash(); }, value);
}

Json CustomIssue::toJson() const {
  Json out = Json::object();
  out["case"] = std::string(caseName());
  const Json fields = std::visit([](const auto& c) { return c.toJson(); }, value);
  for (const auto& [k, v] : fields.items()) out[k] = v;
  return out;
}

CustomIssue CustomIssue::fromJson(const Json& json) {
  const Json* name = json::find(json, "case");
  if (!name) throw DecodeError("case: required");
  return issueOfCase(json::readText(*name), json);
}

}  // namespace quorvex
