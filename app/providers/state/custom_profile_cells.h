// One consistent view of a custom profile for its editors and checks, the
// answers of its forms' name checks, the providers it refers to, and the
// cells that hold the item under edit in a form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

struct CustomProfileData;
struct ProxyGroup;
struct CustomProxy;
struct Rule;
struct ProxyProviderOptions;
enum class ProviderKind;
template <class T>
class OrderedSet;

using Int = std::int64_t;
using TextList = std::vector<std::string>;

namespace state {

template <class T>
class Provider;
template <class N>
class NotifierProvider;
template <class Arg, class P>
class Family;
template <class T>
class EditNotifier;

// The names one custom profile refers to as proxy and rule providers, each
// once, in first-seen order.
struct ReferencedProviders {
  TextList proxy;
  TextList rule;
  bool operator==(const ReferencedProviders&) const = default;
};

// (profile id, the name a form field holds)
using ProfileName = std::pair<Int, std::optional<std::string>>;

// None until the groups, the custom proxies, the dialers and the provider
// library have each produced a value.
extern const Family<Int, Provider<std::optional<CustomProfileData>>> customProfileDataProvider;
// True while the data is unknown, so a form shows no error too early.
extern const Family<ProfileName, Provider<bool>> customProfileTargetIsValidProvider;
extern const Family<ProfileName, Provider<bool>> customProfileProxyProviderIsValidProvider;
extern const Family<ProfileName, Provider<bool>> customProfileRuleProviderIsValidProvider;
extern const Family<ProviderKind, Provider<OrderedSet<std::string>>> appProviderNamesProvider;
extern const Family<Int, Provider<ReferencedProviders>> customReferencedProvidersProvider;

// Must be overridden by the form that edits the item.
extern const NotifierProvider<EditNotifier<ProxyGroup>> proxyGroupProvider;
extern const NotifierProvider<EditNotifier<CustomProxy>> customProxyProvider;
extern const NotifierProvider<EditNotifier<Rule>> ruleProvider;
extern const NotifierProvider<EditNotifier<ProxyProviderOptions>> proxyProviderOptionsProvider;

}  // namespace state
}  // namespace quorvex
