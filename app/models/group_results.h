// What the core reports about its configuration and routing: proxies and
// groups, providers, a profile's base, route stamps and probe answers.
#pragma once

#include "app/models/core_params.h"
#include "app/models/date_time.h"
#include "app/models/dirar_config.h"
#include "app/models/lazy_cache.h"
#include "app/models/record.h"
#include "app/models/subscription_info.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex {

using JsonMap = OrderedMap<std::string, Json>;

namespace record {
// Group kinds as the proxy list names them or as core texts, any case.
struct LenientGroupType : Required {
  static void decode(const Json& object, std::string_view key, GroupType& out) {
    const Json* v = json::find(object, key);
    if (!v) throw DecodeError("required");
    out = parseGroupType(json::readText(*v));
  }
};
// Read from the core's capitalised keys, written in the record's own form.
struct CoreSubscriptionInfo : Std {
  static void decode(const Json& object, std::string_view key, std::optional<SubscriptionInfo>& out) {
    if (const Json* v = json::find(object, key)) out = subscriptionInfoFormCore(*v);
  }
};
}  // namespace record

#define QV_PROXIES_DATA_FIELDS(F)                                   \
  F(JsonMap, proxies, "proxies", {}, record::Required)              \
  F(TextList, all, "all", {}, record::Required)

struct ProxiesData {
  QV_RECORD(ProxiesData, QV_PROXIES_DATA_FIELDS)
};

#define QV_GROUP_FIELDS(F)                                                      \
  F(GroupType, type, "type", GroupType::Selector, record::LenientGroupType)     \
  F(std::vector<Proxy>, all, "all", {}, record::Std)                            \
  F(std::optional<std::string>, now, "now", std::nullopt, record::Std)          \
  F(std::optional<bool>, hidden, "hidden", std::nullopt, record::Std)           \
  F(std::optional<std::string>, testUrl, "testUrl", std::nullopt, record::Std)  \
  F(std::string, icon, "icon", "", record::Std)                                 \
  F(std::string, name, "name", "", record::Required)

struct Group {
  QV_RECORD(Group, QV_GROUP_FIELDS)
  // The member the group uses, given the user's selection (may be empty).
  std::string getCurrentSelectedName(const std::string& selection) const;
  // Every name counts as a member of a group without members.
  bool isMember(const std::string& name) const;
};

// The groups of the proxy list: for each name of all whose object has one
// of the five group kinds, its members replaced by their own objects
// (names without an object dropped).
std::vector<Group> buildGroups(const ProxiesData& data);

// A list of groups that is never changed in place; lookups by name build
// their map once, inside the list.
class GroupList {
 public:
  GroupList() = default;
  explicit GroupList(std::vector<Group> groups) : groups_(std::move(groups)) {}
  const std::vector<Group>& items() const { return groups_; }
  // The last group of that name, or nullptr.
  const Group* getGroup(const std::string& name) const;
  bool operator==(const GroupList& o) const { return groups_ == o.groups_; }

 private:
  std::vector<Group> groups_;
  LazyCache<std::unordered_map<std::string, std::size_t>> index_;
};

#define QV_EXTERNAL_PROVIDER_FIELDS(F)                                                                     \
  F(std::string, name, "name", "", record::Required)                                                       \
  F(std::string, type, "type", "", record::Required)                                                       \
  F(std::optional<std::string>, path, "path", std::nullopt, record::Std)                                   \
  F(Int, count, "count", 0, record::Required)                                                              \
  F(std::optional<SubscriptionInfo>, subscriptionInfo, "subscription-info", std::nullopt, record::CoreSubscriptionInfo) \
  F(std::string, vehicleType, "vehicle-type", "", record::Required)                                        \
  F(DateTime, updateAt, "update-at", {}, record::Required)

struct ExternalProvider {
  QV_RECORD(ExternalProvider, QV_EXTERNAL_PROVIDER_FIELDS)
  std::string updatingKey() const { return "provider_" + name; }
};

#define QV_PROFILE_BASE_FIELDS(F)                                  \
  F(JsonMap, config, "config", {}, record::Required)               \
  F(std::string, digest, "digest", "", record::Required)           \
  F(TextList, matchRules, "match-rules", {}, record::Std)          \
  F(Int, proxies, "proxies", 0, record::Std)                       \
  F(Int, proxyGroups, "proxy-groups", 0, record::Std)              \
  F(Int, rules, "rules", 0, record::Std)

struct ProfileBase {
  QV_RECORD(ProfileBase, QV_PROFILE_BASE_FIELDS)
};

#define QV_ROUTE_SNAPSHOT_FIELDS(F)                                \
  F(Int, coreEpoch, "core-epoch", 0, record::Std)                  \
  F(Int, routeVersion, "route-version", 0, record::Std)

struct RouteSnapshot {
  QV_RECORD(RouteSnapshot, QV_ROUTE_SNAPSHOT_FIELDS)
};

using BoolList = std::vector<bool>;

#define QV_ROUTE_CHECK_FIELDS(F)                                   \
  F(Int, coreEpoch, "core-epoch", 0, record::Std)                  \
  F(Int, routeVersion, "route-version", 0, record::Std)            \
  F(BoolList, held, "held", {}, record::Std)

struct RouteCheck {
  QV_RECORD(RouteCheck, QV_ROUTE_CHECK_FIELDS)
  // A route past the end of the list counts as not held.
  bool holds(std::size_t route) const { return route < held.size() && held[route]; }
};

using RouteHitList = std::vector<RouteHit>;

#define QV_SERVICE_CHECK_ITEM_FIELDS(F)                            \
  F(std::string, name, "name", "", record::Std)                    \
  F(std::string, status, "status", "", record::Std)                \
  F(std::string, region, "region", "", record::Std)                \
  F(Int, delay, "delay", 0, record::Std)                           \
  F(TextList, chains, "chains", {}, record::Std)                   \
  F(Int, checkedAt, "checked-at", 0, record::Std)                  \
  F(Int, coreEpoch, "core-epoch", 0, record::Std)                  \
  F(Int, routeVersion, "route-version", 0, record::Std)            \
  F(RouteHitList, hits, "hits", {}, record::Std)

struct ServiceCheckItem {
  QV_RECORD(ServiceCheckItem, QV_SERVICE_CHECK_ITEM_FIELDS)
};

#define QV_CHANGE_PROXY_RESULT_FIELDS(F)                           \
  F(std::string, message, "message", "", record::Std)              \
  F(bool, changed, "changed", false, record::Std)

struct ChangeProxyResult {
  QV_RECORD(ChangeProxyResult, QV_CHANGE_PROXY_RESULT_FIELDS)
  // A message means the core refused the switch.
  bool refused() const { return !message.empty(); }
};

#define QV_OUTBOUND_IP_RESULT_FIELDS(F)                                       \
  F(std::string, url, "url", "", record::Std)                                 \
  F(std::string, body, "body", "", record::Std)                               \
  F(Int, delay, "delay", 0, record::Std)                                      \
  F(TextList, chains, "chains", {}, record::Std)                              \
  F(std::optional<std::string>, error, "error", std::nullopt, record::Std)    \
  F(Int, coreEpoch, "core-epoch", 0, record::Std)                             \
  F(Int, routeVersion, "route-version", 0, record::Std)                       \
  F(RouteHitList, hits, "hits", {}, record::Std)                              \
  F(RouteHitList, nodeHits, "node-hits", {}, record::Std)

struct OutboundIpResult {
  QV_RECORD(OutboundIpResult, QV_OUTBOUND_IP_RESULT_FIELDS)
  // Only a reply without error and with a body carries an address.
  bool hasAddress() const { return !error && !body.empty(); }
};

// List replies ("provider.list", "probe.services"): every entry an object.
template <class R>
std::vector<R> recordsOf(const Json& value) {
  std::vector<R> out;
  for (const auto& item : json::readList(value)) out.push_back(R::fromJson(json::readObject(item)));
  return out;
}

}  // namespace quorvex
