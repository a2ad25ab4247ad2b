/*
 * Turns the core's proxy list into groups and tells which member a group uses. buildGroups
 * replaces member names by the proxies' own objects before decoding, so a Group carries whole
 * proxies instead of names. getCurrentSelectedName and GroupList::getGroup then work on those
 * decoded groups, without going back to the raw list.
 */
#include "app/models/group_results.h"

namespace quorvex {

QV_RECORD_IMPL(ProxiesData)
QV_RECORD_IMPL(Group)
QV_RECORD_IMPL(ExternalProvider)
QV_RECORD_IMPL(ProfileBase)
QV_RECORD_IMPL(RouteSnapshot)
QV_RECORD_IMPL(RouteCheck)
QV_RECORD_IMPL(ServiceCheckItem)
QV_RECORD_IMPL(ChangeProxyResult)
QV_RECORD_IMPL(OutboundIpResult)

bool Group::isMember(const std::string& name) const {
  if (all.empty()) return true;
  for (const auto& p : all)
    if (p.name == name) return true;
  return false;
}

std::string Group::getCurrentSelectedName(const std::string& selection) const {
  // For computed types the core's own choice wins; the user's selection only fills in while now is
  // missing or empty.
  if (isComputedSelected(type)) {
    if (now && !now->empty()) return *now;
    return selection;
  }
  // A selection that names no member falls back to now: members A and B, selection "C" and now "A"
  // give "A".
  if (!selection.empty() && isMember(selection)) return selection;
  return now.value_or("");
}

std::vector<Group> buildGroups(const ProxiesData& data) {
  std::unordered_map<std::string, const Json*> byName;
  byName.reserve(data.proxies.size());
  for (const auto& [k, v] : data.proxies) byName[k] = &v;
  std::vector<Group> out;
  for (const auto& name : data.all) {
    const auto it = byName.find(name);
    if (it == byName.end() || !it->second->is_object()) continue;
    const Json& object = *it->second;
    const Json* type = json::find(object, "type");
    // Checked before decoding, since LenientGroupType throws on a missing type and one such entry
    // would end the whole build.
    if (!type || !type->is_string() || !groupTypeOfName(type->get_ref<const std::string&>())) continue;
    Json copy = object;
    Json members = Json::array();
    if (const Json* all = json::find(object, "all"); all && all->is_array()) {
      for (const auto& member : *all) {
        if (!member.is_string()) continue;
        const auto m = byName.find(member.get<std::string>());
        if (m != byName.end()) members.push_back(*m->second);
      }
    }
    copy["all"] = std::move(members);
    out.push_back(Group::fromJson(copy));
  }
  return out;
}

const Group* GroupList::getGroup(const std::string& name) const {
  const auto& index = index_.get([this] {
    std::unordered_map<std::string, std::size_t> map;
    map.reserve(groups_.size());
    // Assignment lets a later duplicate win: names A, B, A map A to 2. Positions, unlike pointers,
    // stay right when the list is moved together with its cache.
    for (std::size_t i = 0; i < groups_.size(); ++i) map[groups_[i].name] = i;
    return map;
  });
  const auto it = index.find(name);
  return it == index.end() ? nullptr : &groups_[it->second];
}

}  // namespace quorvex
