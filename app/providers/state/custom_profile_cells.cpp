/*
 * Derives live views of one custom profile from lower-level providers by watching them. The
 * central cell joins groups, proxies, dialers and provider names into one CustomProfileData, or
 * nothing while a part is missing. The three name checks read that joined value and reduce it to a
 * bool. The referenced-provider list goes straight to groups, rules and overrides instead, so it
 * can be partial. The edit cells at the end stand apart and just create a notifier for one item.
 */
#include "app/providers/state/custom_profile_cells.h"

#include "app/models/custom_profile.h"
#include "app/models/name_refs.h"
#include "app/models/provider_options.h"
#include "app/models/setup_state.h"
#include "app/models/view_states.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/group_issues.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/setup_values.h"

#include <unordered_set>

namespace quorvex::state {

namespace {

// Text for the pair argument of the name-check families: (7, auto) for a held name, (7, null) when
// there is none.
std::string profileNameText(const ProfileName& arg) {
  return "(" + std::to_string(arg.first) + ", " + (arg.second ? *arg.second : "null") + ")";
}

template <class T>
std::optional<T> latestOf(const StoreValue<T>& v) {
  return v.data ? std::optional<T>(*v.data) : std::nullopt;
}

// Recomputed only when the answer itself changes.
template <class Answer>
std::unique_ptr<Provider<bool>> validityCell(std::string name, ProfileName arg, Answer answer) {
  return std::make_unique<Provider<bool>>(
      std::move(name),
      [arg, answer](Ref& ref) {
        // The test for missing data comes first, so answer is always handed a real
        // CustomProfileData and needs no case for unknown data.
        return ref.watchSelect(customProfileDataProvider(arg.first), [arg, answer](const std::optional<CustomProfileData>& d) {
          return !d || answer(*d, arg.second);
        });
      },
      false);
}

// insert reports true only for a new name, so a, b, a leaves a, b in out. Each output list needs
// its own seen set, since one name may occur as both a proxy and a rule provider.
void appendOnce(TextList& out, std::unordered_set<std::string>& seen, const std::string& name) {
  if (seen.insert(name).second) out.push_back(name);
}

}  // namespace

// Every source is watched before the first return, so a run that ends with nothing still depends
// on all of them and can rerun when the missing part arrives.
const Family<Int, Provider<std::optional<CustomProfileData>>> customProfileDataProvider(
    "customProfileDataProvider", [](std::string name, const Int& id) {
      return std::make_unique<Provider<std::optional<CustomProfileData>>>(
          std::move(name),
          [id](Ref& ref) -> std::optional<CustomProfileData> {
            const auto groups = ref.watchSelect(proxyGroupsProvider(id), [](const auto& v) {
              return v.data ? std::optional(SelectValue<std::vector<ProxyGroup>>{*v.data}) : std::nullopt;
            });
            const auto proxies = latestOf(ref.watch(customProxiesProvider));
            const auto dialers = latestOf(ref.watch(proxyDialersProvider(id)));
            // The rule names are an empty set both for an empty library and for one without a
            // value yet; this flag tells the two apart. It selects just a bool because label
            // changes already arrive through ruleNames.
            const bool hasProviders =
                ref.watchSelect(dirarProvidersProvider, [](const auto& v) { return v.hasValue(); });
            const TextSet& proxyNames = ref.watch(appProviderNamesProvider(ProviderKind::proxy));
            const TextSet& ruleNames = ref.watch(appProviderNamesProvider(ProviderKind::rule));
            if (!groups || !proxies || !dialers || !hasProviders) return std::nullopt;
            return CustomProfileData::make(groups->value, proxyNames, ruleNames, *proxies, *dialers);
          },
          false);
    });

// A null name is passed on to isRuleLineTarget to decide, unlike in the two provider checks below.
const Family<ProfileName, Provider<bool>> customProfileTargetIsValidProvider(
    "customProfileTargetIsValidProvider",
    [](std::string name, const ProfileName& arg) {
      return validityCell(std::move(name), arg, [](const CustomProfileData& d, const std::optional<std::string>& t) {
        return isRuleLineTarget(d, t);
      });
    },
    profileNameText);

const Family<ProfileName, Provider<bool>> customProfileProxyProviderIsValidProvider(
    "customProfileProxyProviderIsValidProvider",
    [](std::string name, const ProfileName& arg) {
      return validityCell(std::move(name), arg, [](const CustomProfileData& d, const std::optional<std::string>& n) {
        // n must be tested before it is dereferenced. Once the data is known, a null name is
        // therefore not valid.
        return n && d.proxyProviders.contains(*n);
      });
    },
    profileNameText);

const Family<ProfileName, Provider<bool>> customProfileRuleProviderIsValidProvider(
    "customProfileRuleProviderIsValidProvider",
    [](std::string name, const ProfileName& arg) {
      return validityCell(std::move(name), arg, [](const CustomProfileData& d, const std::optional<std::string>& n) {
        return n && d.ruleProviders.contains(*n);
      });
    },
    profileNameText);

const Family<ProviderKind, Provider<TextSet>> appProviderNamesProvider(
    "appProviderNamesProvider",
    [](std::string name, const ProviderKind& kind) {
      return std::make_unique<Provider<TextSet>>(
          std::move(name),
          [kind](Ref& ref) {
            // Rule names are the labels found in the provider library; proxy names are the keys of
            // the profile providers map, with the ids dropped.
            if (kind == ProviderKind::rule) {
              return ref
                  .watchSelect(dirarProvidersProvider,
                               [](const auto& v) {
                                 SelectValue<TextSet> labels;
                                 if (v.data)
                                   for (const auto& p : *v.data) labels.value.insert(p.label);
                                 return labels;
                               })
                  .value;
            }
            return ref.watchSelect(profileProvidersProvider, [](const ProfileProviders& m) {
              TextSet keys;
              for (const auto& [label, id] : m) keys.insert(label);
              return keys;
            });
          },
          false);
    },
    [](const ProviderKind& k) { return std::string(enumName(k)); });

const Family<Int, Provider<ReferencedProviders>> customReferencedProvidersProvider(
    "customReferencedProvidersProvider", [](std::string name, const Int& id) {
      return std::make_unique<Provider<ReferencedProviders>>(
          std::move(name),
          [id](Ref& ref) {
            const auto& groups = ref.watch(proxyGroupsProvider(id));
            const auto& rules = ref.watch(profileRulesProvider(id));
            const auto overrideSets = ref.watchSelect(profileProvider(id), [](const std::optional<Profile>& p) {
              return p ? SelectValue<NameSet>{overridesRuleSets(p->overrides)} : SelectValue<NameSet>{};
            });
            ReferencedProviders out;
            std::unordered_set<std::string> seenProxy, seenRule;
            // Groups or rules without data are skipped, not waited for, so the lists may grow on a
            // later run.
            if (groups.data) {
              for (const auto& g : *groups.data)
                if (g.use)
                  for (const auto& n : *g.use) appendOnce(out.proxy, seenProxy, n);
            }
            if (rules.data) {
              for (const auto& r : *rules.data)
                for (const auto& n : ruleSetsOf(r)) appendOnce(out.rule, seenRule, n);
            }
            // Override sets come last and add just what the rules did not name: rules using ads
            // and cn with overrides naming cn and geo give ads, cn, geo.
            for (const auto& n : overrideSets.value) appendOnce(out.rule, seenRule, n);
            return out;
          },
          false);
    });

// #cell makes the identifier's text the name of both the provider and its notifier. The extern
// declarations in the header give these const objects external linkage, so a cell added here needs
// one there to be usable from other sources.
#define QV_EDIT_CELL(Type, cell) \
  const NotifierProvider<EditNotifier<Type>> cell(#cell, false, [] { return std::make_unique<EditNotifier<Type>>(#cell); });
QV_EDIT_CELL(ProxyGroup, proxyGroupProvider)
QV_EDIT_CELL(CustomProxy, customProxyProvider)
QV_EDIT_CELL(Rule, ruleProvider)
QV_EDIT_CELL(ProxyProviderOptions, proxyProviderOptionsProvider)
#undef QV_EDIT_CELL

}  // namespace quorvex::state
