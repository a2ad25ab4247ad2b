// A proxy group keeps its members in separate fields (named proxies,
// providers, two include switches, two filters) because the core reads them
// so; the editor shows them as one freely ordered list. This is that list:
// read out of a stored value and written back into it, with the order the
// fields cannot hold kept in "use-position" (where providers stand among
// the proxies) and "memberLayout" (how the runs interleave at the head).
// A proxy provider's options hold the two filters the same way. All pure.
#pragma once

#include "app/models/dirar_config.h"
#include "app/models/provider_options.h"

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::groups {

// The order is stored (by name, in memberLayout) and used by the reading.
enum class MemberKind { proxy, provider, allProxies, allProviders, filter, excludeFilter };
inline constexpr const char* kAllMembers = "*";

struct Member {
  MemberKind kind = MemberKind::proxy;
  std::string name;
  bool operator==(const Member&) const = default;
  auto operator<=>(const Member&) const = default;
};
using MemberList = std::vector<Member>;

// "proxy", "provider", "allProxies", ...
std::string_view kindName(MemberKind kind);
// The run a kind's members come from: providers share the proxies' run.
MemberKind runKindOf(MemberKind kind);

// The members of a ProxyGroup.
struct GroupMembers {
  using Value = ProxyGroup;
  static const std::vector<MemberKind>& kinds();
  static const std::vector<MemberKind>& runs();
  static TextList namesOf(const ProxyGroup& value, MemberKind kind);
  static ProxyGroup withNames(ProxyGroup value, MemberKind kind, const TextList& names);
  static MemberList runOf(const ProxyGroup& value, MemberKind kind);
  static MemberList membersOf(const ProxyGroup& value);
  static ProxyGroup withMembers(ProxyGroup value, const MemberList& members);
  static TextList takenIn(const ProxyGroup& value, MemberKind kind);
  static std::optional<TextList> layoutOf(const MemberList& members);
};

// The include and exclude filters of a proxy provider's options.
struct ProviderFilters {
  using Value = ProxyProviderOptions;
  static const std::vector<MemberKind>& kinds();
  static const std::vector<MemberKind>& runs();
  static TextList namesOf(const ProxyProviderOptions& value, MemberKind kind);
  static ProxyProviderOptions withNames(ProxyProviderOptions value, MemberKind kind, const TextList& names);
  static MemberList runOf(const ProxyProviderOptions& value, MemberKind kind);
  static MemberList membersOf(const ProxyProviderOptions& value);
  static ProxyProviderOptions withMembers(ProxyProviderOptions value, const MemberList& members);
  static TextList takenIn(const ProxyProviderOptions& value, MemberKind kind);
  static std::optional<TextList> layoutOf(const MemberList& members);
};

// The list after the picker's ticks: for every kind, the names `origin`
// holds followed by those picked (filter entries split into their parts),
// each name once. Layout and positions stay as `origin` has them.
template <class Host>
typename Host::Value withPicked(const typename Host::Value& origin, const MemberList& picked) {
  typename Host::Value value = origin;
  for (MemberKind kind : Host::kinds()) {
    TextList add;
    for (const Member& m : picked) {
      if (m.kind != kind) continue;
      if (kind == MemberKind::filter || kind == MemberKind::excludeFilter) {
        for (auto& part : filterParts(m.name)) add.push_back(std::move(part));
      } else {
        add.push_back(m.name);
      }
    }
    if (add.empty()) continue;
    TextList names;
    auto keep = [&names](const std::string& n) {
      for (const auto& have : names)
        if (have == n) return;
      names.push_back(n);
    };
    for (const auto& n : Host::namesOf(origin, kind)) keep(n);
    for (const auto& n : add) keep(n);
    value = Host::withNames(std::move(value), kind, names);
  }
  return value;
}

}  // namespace quorvex::groups
