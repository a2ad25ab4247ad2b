/*
 * Describes the DNS override settings key by key and binds them to two stores: the app's patch
 * config and one profile's overrides. For each key the functions here give a label, a section, an
 * optional description and a field that edits one member of Dns through a lens. A spec gathers
 * these and says which keys are offered, and a target reads and writes a DnsState, which pairs the
 * model with the set of overridden keys. The binding functions join store, target and spec, and
 * the view functions at the end put a binding into the shared override page. A new key therefore
 * needs a case in both the label and the field switch, and possibly in the section, description
 * and hint ones.
 */
#include "app/pages/settings/dns_view.h"

#include "app/features/overrides/override_stores.h"
#include "app/pages/settings/override_view.h"
#include "app/providers/state/cell.h"
#include "app/providers/state/custom_profile_issues.h"
#include "app/providers/state/custom_profile_issues_state.h"
#include "app/views/cell_field.h"
#include "app/views/forms/config_items.h"
#include "app/views/null_status_illustration.h"

namespace quorvex::pages {

using K = DnsOverrideKey;
using namespace overrides;

// There is no default case, so a compiler with switch warnings on can point out a key without a
// label. Labels given as literals read the same in every language, while the others come from the
// localizations.
QString dnsKeyLabel(K key, const AppLocalizations& t) {
  switch (key) {
    case K::enable: return t.status();
    case K::listen: return t.listen();
    case K::listenRoutingMark: return t.listenRoutingMark();
    case K::useHosts: return t.useHosts();
    case K::useSystemHosts: return t.useSystemHosts();
    case K::ipv6: return QStringLiteral("IPv6");
    case K::ipv6Timeout: return t.ipv6Timeout();
    case K::respectRules: return t.respectRules();
    case K::preferH3: return QStringLiteral("Prefer H3");
    case K::cacheAlgorithm: return t.cacheAlgorithm();
    case K::cacheMaxSize: return t.cacheMaxSize();
    case K::enhancedMode: return t.dnsMode();
    case K::fakeIpRange: return t.fakeipRange();
    case K::fakeIpRange6: return t.fakeipRange6();
    case K::fakeIpFilter: return t.fakeipFilter();
    case K::fakeIpFilterMode: return t.fakeipFilterMode();
    case K::fakeIpTtl: return t.fakeipTtl();
    case K::defaultNameserver: return QStringLiteral("Default Nameserver");
    case K::nameserverPolicy: return QStringLiteral("Nameserver Policy");
    case K::nameserver: return QStringLiteral("Nameserver");
    case K::fallback: return QStringLiteral("Fallback");
    case K::fallbackLazyQuery: return QStringLiteral("Fallback Lazy Query");
    case K::proxyServerNameserver: return QStringLiteral("Proxy Server Nameserver");
    case K::proxyServerNameserverPolicy: return QStringLiteral("Proxy Server Nameserver Policy");
    case K::directNameserver: return QStringLiteral("Direct Nameserver");
    case K::directNameserverFollowPolicy: return QStringLiteral("Direct Nameserver Follow Policy");
    case K::fallbackFilterGeoip: return QStringLiteral("GeoIP");
    case K::fallbackFilterGeoipCode: return QStringLiteral("GeoIP Code");
    case K::fallbackFilterGeosite: return QStringLiteral("GeoSite");
    case K::fallbackFilterIpcidr: return QStringLiteral("IP-CIDR");
    case K::fallbackFilterDomain: return t.domain();
  }
  // Reached only by a value that none of the cases names; the label is then empty.
  return {};
}

// Keys not listed fall into the general options section, so a new fake-IP, nameserver or fallback
// filter key has to be added here to be grouped with its kind. For example, enhancedMode lands in
// options although fakeIpRange has its own section.
QString dnsKeySection(K key, const AppLocalizations& t) {
  switch (key) {
    case K::fakeIpRange:
    case K::fakeIpRange6:
    case K::fakeIpFilter:
    case K::fakeIpFilterMode:
    case K::fakeIpTtl: return QStringLiteral("Fake-IP");
    case K::defaultNameserver:
    case K::nameserverPolicy:
    case K::nameserver:
    case K::fallback:
    case K::fallbackLazyQuery:
    case K::proxyServerNameserver:
    case K::proxyServerNameserverPolicy:
    case K::directNameserver:
    case K::directNameserverFollowPolicy: return QStringLiteral("Nameserver");
    case K::fallbackFilterGeoip:
    case K::fallbackFilterGeoipCode:
    case K::fallbackFilterGeosite:
    case K::fallbackFilterIpcidr:
    case K::fallbackFilterDomain: return t.fallbackFilter();
    default: return t.options();
  }
}

// Returns a function of the localizations instead of finished text, so the wording is looked up
// with whatever localizations the caller passes. Keys without a description give nullopt.
std::optional<TextBuilder> dnsKeyDescription(K key) {
  switch (key) {
    case K::enable: return [](const AppLocalizations& t) { return t.statusDesc(); };
    case K::listenRoutingMark: return [](const AppLocalizations& t) { return t.listenRoutingMarkDesc(); };
    case K::respectRules: return [](const AppLocalizations& t) { return t.respectRulesDesc(); };
    default: return std::nullopt;
  }
}

// Shows the mode by its wire name, not a translated one. The length is passed along with the data,
// so the conversion does not depend on a terminating zero.
QString enhancedModeValue(DnsMode mode) {
  const auto w = enumWire(mode);
  return QString::fromUtf8(w.data(), static_cast<int>(w.size()));
}

namespace {

// Hints for the list and policy fields built in fieldOf. A key without one yields an empty
// builder, not a builder of empty text, so test it before calling it.
TextBuilder hintOf(K key) {
  switch (key) {
    case K::fakeIpFilter: return [](const AppLocalizations& t) { return t.fakeipFilterDesc(); };
    case K::defaultNameserver: return [](const AppLocalizations& t) { return t.defaultNameserverDesc(); };
    case K::nameserverPolicy: return [](const AppLocalizations& t) { return t.nameserverPolicyDesc(); };
    case K::nameserver: return [](const AppLocalizations& t) { return t.nameserverDesc(); };
    case K::fallback: return [](const AppLocalizations& t) { return t.fallbackDesc(); };
    case K::proxyServerNameserver: return [](const AppLocalizations& t) { return t.proxyServerNameserverDesc(); };
    case K::proxyServerNameserverPolicy:
      return [](const AppLocalizations& t) { return t.proxyServerNameserverPolicyDesc(); };
    case K::directNameserver: return [](const AppLocalizations& t) { return t.directNameserverDesc(); };
    case K::fallbackFilterGeosite: return [](const AppLocalizations& t) { return t.fallbackFilterGeositeDesc(); };
    case K::fallbackFilterIpcidr: return [](const AppLocalizations& t) { return t.fallbackFilterIpcidrDesc(); };
    case K::fallbackFilterDomain: return [](const AppLocalizations& t) { return t.fallbackFilterDomainDesc(); };
    default: return nullptr;
  }
}

TextValidator listenCheck() {
  return [](const QString& s, const AppLocalizations& t) { return views::validateListenAddress(s, t); };
}
// Shared by the two fake-IP ranges, where it checks the whole text, and by the IP-CIDR fallback
// filter, where it is handed to a list field.
TextValidator cidrCheck() {
  return [](const QString& s, const AppLocalizations& t) { return views::validateCidr(s, t); };
}

// Shorthand for the list fields of fieldOf: the key serves only to find the hint, and the length
// limit is meant per item, not for the whole list. With no check given, an empty validator is
// passed on.
OverrideField<Dns> list(Lens<Dns, TextList> l, int itemMaxLength, K key, TextValidator check = {}) {
  return listOverrideField(std::move(l), itemMaxLength, std::move(check), hintOf(key));
}

}  // namespace

DnsOverrideSpec::DnsOverrideSpec(std::shared_ptr<DnsTarget> target, std::optional<std::vector<K>> offered)
    : target_(std::move(target)), offered_(std::move(offered)) {}

QString DnsOverrideSpec::title(const AppLocalizations&) const { return QStringLiteral("DNS"); }

// A given key list limits what is offered and sets its order; without one, all enumerators are
// offered. A given but empty list offers nothing, which is not the same as nullopt.
std::vector<K> DnsOverrideSpec::values() const {
  if (offered_) return *offered_;
  return enumValues<K>();
}

// The key picks both the member, through the lens, and the kind of editor. For
// K::fallbackFilterIpcidr that is a list on fallbackFilter.ipcidr with items of up to 64
// characters, cidrCheck as validator and the hint from hintOf. Lens and key have to name the same
// member: a mismatch of equal type still compiles and would edit another setting under this key's
// label.
OverrideField<Dns> DnsOverrideSpec::fieldOf(K key) const {
  using FF = FallbackFilter;
  switch (key) {
    case K::enable: return toggleOverrideField(lens(&Dns::enable));
    case K::listen: return textOverrideField(lens(&Dns::listen), 255, listenCheck(), true);
    case K::listenRoutingMark: return numberOverrideField(lens(&Dns::listenRoutingMark));
    case K::useHosts: return toggleOverrideField(lens(&Dns::useHosts));
    case K::useSystemHosts: return toggleOverrideField(lens(&Dns::useSystemHosts));
    case K::ipv6: return toggleOverrideField(lens(&Dns::ipv6));
    case K::ipv6Timeout: return numberOverrideField(lens(&Dns::ipv6Timeout));
    case K::respectRules: return toggleOverrideField(lens(&Dns::respectRules));
    case K::preferH3: return toggleOverrideField(lens(&Dns::preferH3));
    case K::cacheAlgorithm:
      return optionsOverrideField(lens(&Dns::cacheAlgorithm),
                                  std::vector<DnsCacheAlgorithm>{DnsCacheAlgorithm::lru, DnsCacheAlgorithm::arc});
    case K::cacheMaxSize: return numberOverrideField(lens(&Dns::cacheMaxSize));
    case K::enhancedMode:
      // Unlike the other two option fields, this one passes its own label function, so the choices
      // read as the wire names from enhancedModeValue.
      return optionsOverrideField(lens(&Dns::enhancedMode),
                                  std::vector<DnsMode>{DnsMode::normal, DnsMode::fakeIp, DnsMode::redirHost},
                                  std::function<QString(const DnsMode&)>(
                                      [](const DnsMode& m) { return enhancedModeValue(m); }));
    case K::fakeIpRange: return textOverrideField(lens(&Dns::fakeIpRange), 64, cidrCheck(), true);
    case K::fakeIpRange6: return textOverrideField(lens(&Dns::fakeIpRange6), 64, cidrCheck(), true);
    case K::fakeIpFilter: return list(lens(&Dns::fakeIpFilter), 512, key);
    case K::fakeIpFilterMode:
      return optionsOverrideField(lens(&Dns::fakeIpFilterMode),
                                  std::vector<FakeIpFilterMode>{FakeIpFilterMode::blacklist,
                                                                FakeIpFilterMode::whitelist, FakeIpFilterMode::rule});
    case K::fakeIpTtl: return numberOverrideField(lens(&Dns::fakeIpTtl));
    case K::defaultNameserver: return list(lens(&Dns::defaultNameserver), 2048, key);
    case K::nameserverPolicy: return policyOverrideField(lens(&Dns::nameserverPolicy), hintOf(key));
    case K::nameserver: return list(lens(&Dns::nameserver), 2048, key);
    case K::fallback: return list(lens(&Dns::fallback), 2048, key);
    case K::fallbackLazyQuery: return toggleOverrideField(lens(&Dns::fallbackLazyQuery));
    case K::proxyServerNameserver: return list(lens(&Dns::proxyServerNameserver), 2048, key);
    case K::proxyServerNameserverPolicy:
      return policyOverrideField(lens(&Dns::proxyServerNameserverPolicy), hintOf(key));
    case K::directNameserver: return list(lens(&Dns::directNameserver), 2048, key);
    case K::directNameserverFollowPolicy: return toggleOverrideField(lens(&Dns::directNameserverFollowPolicy));
    // The fallback filter is a record inside Dns, so these lenses take two steps, first to
    // fallbackFilter and then to its member.
    case K::fallbackFilterGeoip: return toggleOverrideField(lens(&Dns::fallbackFilter, &FF::geoip));
    case K::fallbackFilterGeoipCode:
      // No validator here; the length limit of 16 is the only restriction given.
      return textOverrideField(lens(&Dns::fallbackFilter, &FF::geoipCode), 16, nullptr, true);
    case K::fallbackFilterGeosite: return list(lens(&Dns::fallbackFilter, &FF::geosite), 128, key);
    // The only list field that passes a validator.
    case K::fallbackFilterIpcidr: return list(lens(&Dns::fallbackFilter, &FF::ipcidr), 64, key, cidrCheck());
    case K::fallbackFilterDomain: return list(lens(&Dns::fallbackFilter, &FF::domain), 512, key);
  }
  // Needed because the switch has no default: a value outside the cases still has to return some
  // field.
  return toggleOverrideField(lens(&Dns::enable));
}

// The namespace qualifier matters: the member hides the free function of the same name, so an
// unqualified call with these arguments would call this method again without end.
std::string ProfileDnsOverrideSpec::overrideYaml(const Dns& model, const OrderedSet<K>& keys) const {
  return quorvex::overrideYaml(model, keys);
}

// Qualified for the same reason as above. The result is repacked with the keys first and the model
// second, the order DnsState takes.
DnsState ProfileDnsOverrideSpec::applyOverrideYaml(const Dns& model, const std::string& text) const {
  DnsOverrideResult r = quorvex::applyOverrideYaml(model, text);
  return {std::move(r.keys), std::move(r.dns)};
}

// The keys offered on the app's page, in this order. The enable switch, the fake-IP ranges, the
// policies and the whole fallback filter are left out, so that page does not offer them. The
// static list is built on the first call and lives until the program ends, so the reference stays
// valid.
const std::vector<K>& appDnsKeys() {
  static const std::vector<K> keys{K::listen,       K::ipv6,     K::preferH3,
                                   K::enhancedMode, K::fakeIpFilter, K::fakeIpFilterMode,
                                   K::defaultNameserver, K::nameserver, K::fallback,
                                   K::proxyServerNameserver, K::directNameserver};
  return keys;
}

// This reader and the writer below have to mirror each other: both cover the model and the key
// set. Writing one without the other would leave keys marked as overridden that do not match the
// stored values.
DnsState patchDns(const PatchDirarConfig& config) { return {config.dnsOverrideKeys, config.dns}; }
// Takes the config by value, replaces its two DNS parts and returns it, so all other settings pass
// through unchanged.
PatchDirarConfig setPatchDns(PatchDirarConfig config, const DnsState& state) {
  config.dns = state.model;
  config.dnsOverrideKeys = state.keys;
  return config;
}
// The same pair of functions for a profile's overrides, with the same need to keep model and keys
// together.
DnsState profileDns(const ProfileOverrides& overrides) { return {overrides.dnsOverrideKeys, overrides.dns}; }
ProfileOverrides setProfileDns(ProfileOverrides overrides, const DnsState& state) {
  overrides.dns = state.model;
  overrides.dnsOverrideKeys = state.keys;
  return overrides;
}

// Binds the generic store target to the patch config: read takes the DnsState out of the record,
// and write puts a changed one back into it. The description is set only for this target.
std::shared_ptr<DnsTarget> patchDnsTarget(std::shared_ptr<RecordStore<PatchDirarConfig>> store) {
  StoreOverrideTarget<PatchDirarConfig, K, Dns>::Args a;
  a.store = std::move(store);
  a.read = patchDns;
  a.write = setPatchDns;
  a.description = [](const AppLocalizations& t) { return t.dnsOverrideDesc(); };
  return std::make_shared<StoreOverrideTarget<PatchDirarConfig, K, Dns>>(std::move(a));
}

std::shared_ptr<DnsTarget> profileDnsTarget(std::shared_ptr<RecordStore<ProfileOverrides>> store) {
  StoreOverrideTarget<ProfileOverrides, K, Dns>::Args a;
  a.store = std::move(store);
  a.read = profileDns;
  a.write = setProfileDns;
  // Marks the target as a profile's; the app's target leaves this at its default.
  a.profile = true;
  return std::make_shared<StoreOverrideTarget<ProfileOverrides, K, Dns>>(std::move(a));
}

// The key list is copied into the spec, which then offers just those keys. The binding holds the
// spec by shared pointer, and the spec in turn holds its target.
std::shared_ptr<OverrideBinding> appDnsBinding(state::Container& cells) {
  auto spec = std::make_shared<const DnsOverrideSpec>(patchDnsTarget(patchConfigStore(cells)), appDnsKeys());
  return std::make_shared<TypedOverrideBinding<K, Dns>>(spec);
}

// Passes no key list, unlike the app's binding, and also adds a watch for issues. The same
// profileId has to select both the store and the issues cell, or a profile would show the problems
// of another.
std::shared_ptr<OverrideBinding> profileDnsBinding(state::Container& cells, Int profileId) {
  auto spec =
      std::make_shared<const ProfileDnsOverrideSpec>(profileDnsTarget(profileOverridesStore(cells, profileId)));
  // Narrows the profile's issues to their dns member and keeps just the watch part of that field.
  IssuesWatch issues =
      views::cellField(cells, state::customProfileIssuesProvider(profileId), &CustomProfileIssues::dns).watch;
  return std::make_shared<TypedOverrideBinding<K, Dns>>(spec, std::move(issues));
}

// Both views use the same page class and illustration; the binding alone decides which record is
// edited and which keys appear.
QWidget* dnsView(const views::AppServices& services) {
  return new OverrideView(services, appDnsBinding(services.cells), views::NullStatusIllustration::dns);
}

QWidget* profileDnsView(const views::AppServices& services, Int profileId) {
  return new OverrideView(services, profileDnsBinding(services.cells, profileId), views::NullStatusIllustration::dns);
}

}  // namespace quorvex::pages
