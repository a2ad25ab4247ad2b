/*
 * Describes a profile's sniffer override to the shared override page and adds a page for each
 * sniffed protocol. SnifferOverrideSpec maps keys to editable fields and YAML, and its target
 * reads and writes the sniffer part of the profile's overrides in a record store. Plain options
 * are edited in their rows; a protocol's row only opens sniffProtocolView(), whose edits go
 * through sniffField() to writeSniff(). The rows learn of changes through the binding's watch and
 * read the value from the target again.
 */
#include "app/pages/settings/sniffer_view.h"

#include "app/features/overrides/override_stores.h"
#include "app/pages/settings/settings_list.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/text.h"
#include "app/views/forms/config_items.h"
#include "app/views/list_item.h"
#include "app/views/null_status_illustration.h"
#include "app/views/scaffold.h"

#include <QPointer>

#include <iterator>
#include <QResizeEvent>

namespace quorvex::pages {

using SK = SnifferOverrideKey;
using namespace overrides;

// The protocols are the keys that have a parent key; the sections are split on this alone.
bool isSniffProtocol(SK key) { return parent(key).has_value(); }

QString snifferKeyLabel(SK key, const AppLocalizations& t) {
  switch (key) {
    case SK::enable: return t.status();
    case SK::overrideDest: return t.overrideDestination();
    case SK::forceDnsMapping: return t.forceDnsMapping();
    case SK::parsePureIp: return t.parsePureIp();
    case SK::forceDomain: return t.forceDomain();
    case SK::skipDomain: return t.skipDomain();
    case SK::skipSrcAddress: return t.skipSrcAddress();
    case SK::skipDstAddress: return t.skipDstAddress();
    case SK::sniffHttp:
    case SK::sniffTls:
    case SK::sniffQuic: {
      const auto f = field(key);
      // A protocol is labelled with its field name, the same in every language. The length is
      // passed along, so the text needs no closing null.
      return QString::fromUtf8(f.data(), static_cast<int>(f.size()));
    }
  }
  return {};
}

QString snifferKeySection(SK key, const AppLocalizations& t) {
  return isSniffProtocol(key) ? t.sniffProtocols() : t.options();
}

// inherit is the absent flag, not false: a protocol without its own choice must stay apart from
// one that is switched off.
std::optional<bool> sniffDestinationValue(SniffDestination d) {
  switch (d) {
    case SniffDestination::inherit: return std::nullopt;
    case SniffDestination::enabled: return true;
    case SniffDestination::disabled: return false;
  }
  return std::nullopt;
}

SniffDestination sniffDestinationOf(const std::optional<bool>& flag) {
  // Searches with sniffDestinationValue() so the two directions cannot drift apart: a flag of
  // false finds disabled, an empty one finds inherit.
  for (SniffDestination d : kSniffDestinations)
    if (sniffDestinationValue(d) == flag) return d;
  return SniffDestination::inherit;
}

QString sniffDestinationText(SniffDestination d, const AppLocalizations& t) {
  switch (d) {
    case SniffDestination::inherit: return t.defaultText();
    case SniffDestination::enabled: return t.enabled();
    case SniffDestination::disabled: return t.disabled();
  }
  return {};
}

QString sniffPortsText(const TextList& ports, const AppLocalizations& t) {
  // An empty list stands for the default ports, so it is not shown as a count of 0; two entries
  // give the count text for 2.
  if (ports.empty()) return t.defaultText();
  return t.itemsCount(static_cast<Int>(ports.size()));
}

namespace {

TextValidator sniffMatcherCheck() {
  return [](const QString& s, const AppLocalizations& t) { return views::validateIpMatcher(s, t); };
}

OverrideField<Sniffer> sniffProtocolField(SK key) {
  OverrideField<Sniffer> f;
  f.kind = FieldKind::custom;
  f.getter = [key](const Sniffer& s) -> FieldValue { return sniffOf(s, key).ports; };
  // Edited on the protocol's page only.
  f.setter = [](Sniffer s, const FieldValue&) { return s; };
  // Puts back the whole configuration, ports and destination alike, not just the ports the getter
  // shows.
  f.resetter = [key](const Sniffer& s, const Sniffer& defaults) { return withSniff(s, key, sniffOf(defaults, key)); };
  return f;
}

}  // namespace

OverrideField<Sniffer> SnifferOverrideSpec::fieldOf(SK key) const {
  using S = Sniffer;
  switch (key) {
    case SK::enable: return toggleOverrideField(lens(&S::enable));
    case SK::overrideDest: return toggleOverrideField(lens(&S::overrideDest));
    case SK::forceDnsMapping: return toggleOverrideField(lens(&S::forceDnsMapping));
    case SK::parsePureIp: return toggleOverrideField(lens(&S::parsePureIp));
    case SK::forceDomain: return listOverrideField(lens(&S::forceDomain), 512);
    case SK::skipDomain: return listOverrideField(lens(&S::skipDomain), 512);
    // The address lists carry the IP matcher check; the domain lists above are given no validator.
    case SK::skipSrcAddress: return listOverrideField(lens(&S::skipSrcAddress), 64, sniffMatcherCheck());
    case SK::skipDstAddress: return listOverrideField(lens(&S::skipDstAddress), 64, sniffMatcherCheck());
    case SK::sniffHttp:
    case SK::sniffTls:
    case SK::sniffQuic: return sniffProtocolField(key);
  }
  return toggleOverrideField(lens(&S::enable));
}

std::optional<TextBuilder> SnifferOverrideSpec::description(SK key) const {
  switch (key) {
    case SK::forceDnsMapping: return [](const AppLocalizations& t) { return t.forceDnsMappingDesc(); };
    case SK::forceDomain: return [](const AppLocalizations& t) { return t.forceDomainDesc(); };
    default: return std::nullopt;
  }
}

std::string SnifferOverrideSpec::overrideYaml(const Sniffer& model, const OrderedSet<SK>& keys) const {
  // The qualifier is needed: the bare name would find this method and call it without end.
  return quorvex::overrideYaml(model, keys);
}

SnifferState SnifferOverrideSpec::applyOverrideYaml(const Sniffer& model, const std::string& text) const {
  SnifferOverrideResult r = quorvex::applyOverrideYaml(model, text);
  return {std::move(r.keys), std::move(r.sniffer)};
}

void SnifferOverrideSpec::writeSniff(SK key, const SnifferConfig& config) const {
  // Only the model changes; the keys pass through, so editing a protocol never adds or removes an
  // override. key and config are captured by value.
  target().update([key, config](const SnifferState& s) -> SnifferState { return {s.keys, withSniff(s.model, key, config)}; });
}

SnifferState profileSniffer(const ProfileOverrides& overrides) {
  return {overrides.snifferOverrideKeys, overrides.sniffer};
}
// The inverse of profileSniffer(): what one takes out, the other puts back, and the profile's
// remaining overrides stay as they came in. Both must cover the model and the keys, or an edit
// would lose one of them.
ProfileOverrides setProfileSniffer(ProfileOverrides overrides, const SnifferState& state) {
  overrides.sniffer = state.model;
  overrides.snifferOverrideKeys = state.keys;
  return overrides;
}

std::shared_ptr<SnifferTarget> profileSnifferTarget(std::shared_ptr<RecordStore<ProfileOverrides>> store) {
  StoreOverrideTarget<ProfileOverrides, SK, Sniffer>::Args a;
  a.store = std::move(store);
  a.read = profileSniffer;
  a.write = setProfileSniffer;
  a.profile = true;
  return std::make_shared<StoreOverrideTarget<ProfileOverrides, SK, Sniffer>>(std::move(a));
}

namespace {

// A field of a protocol's configuration, written back through the spec.
template <class Get, class Set>
auto sniffField(std::shared_ptr<const SnifferBinding> binding, SK key, Get get, Set set) {
  using T = std::decay_t<std::invoke_result_t<Get&, const SnifferConfig&>>;
  // Reads from the target on every call and returns a copy, so no reference into the model
  // outlives the read.
  auto now = [binding, key, get] { return T(get(sniffOf(binding->snifferSpec().target().read().model, key))); };
  views::FieldSource<T> f;
  f.read = now;
  f.watch = [binding, now](std::function<void(const T&)> changed) {
    // Shared, because fire is copied into the watch and all copies must agree on the last value
    // sent.
    auto last = std::make_shared<std::optional<T>>();
    auto fire = [now, changed, last] {
      T v = now();
      // The binding's watch is not tied to this one field: a new destination choice may call fire
      // for the ports too, and equal ports stop here.
      if (*last && **last == v) return;
      *last = v;
      changed(v);
    };
    // Sends the first value before the watch begins, so the row starts filled even if nothing
    // changes.
    fire();
    return binding->watch(fire);
  };
  f.write = [binding, key, set](const T& v) {
    const SnifferOverrideSpec& spec = binding->snifferSpec();
    // Starts from the current configuration and replaces one part: writing ports keeps the
    // destination choice.
    spec.writeSniff(key, set(sniffOf(spec.target().read().model, key), v));
  };
  return f;
}

TextList sniffPorts(const SnifferConfig& c) { return c.ports; }
SnifferConfig withSniffPorts(SnifferConfig c, const TextList& ports) {
  c.ports = ports;
  return c;
}
SniffDestination sniffDestination(const SnifferConfig& c) { return sniffDestinationOf(c.overrideDest); }
SnifferConfig withSniffDestination(SnifferConfig c, SniffDestination d) {
  c.overrideDest = sniffDestinationValue(d);
  return c;
}

}  // namespace

QWidget* SnifferBinding::buildEntry(const views::AppServices& services, KeyId key,
                                    std::function<QWidget*()> removeButton) const {
  // The protocol's label, its ports in brief and the remove button; it
  // opens the protocol's page.
  const SK k = keyOf(key);
  // The row's closures and the page it opens hold this pointer, so the binding lives as long as
  // they do. This requires a binding owned by a shared_ptr, as profileSnifferBinding() makes it.
  std::shared_ptr<const SnifferBinding> binding = shared_from_this();
  return views::linkRow({.label = [k](const AppLocalizations& t) { return snifferKeyLabel(k, t); },
                         .subtitle = views::subtitleOf(sniffField(binding, k, sniffPorts, withSniffPorts).watch,
                                                       [](const TextList& ports, const AppLocalizations& t) {
                                                         return sniffPortsText(ports, t);
                                                       }),
                         .page = [services, binding, k]() -> QWidget* { return sniffProtocolView(services, binding, k); },
                         .leading = std::move(removeButton)});
}

std::shared_ptr<SnifferBinding> profileSnifferBinding(state::Container& cells, Int profileId) {
  auto spec = std::make_shared<const SnifferOverrideSpec>(profileSnifferTarget(profileOverridesStore(cells, profileId)));
  return std::make_shared<SnifferBinding>(spec);
}

QWidget* sniffProtocolView(const views::AppServices& services, std::shared_ptr<const SnifferBinding> binding, SK key) {
  const AppLocalizations& t = currentAppLocalizations();

  auto* portsRow = views::listRow(
      services, sniffField(binding, key, sniffPorts, withSniffPorts),
      [](const AppLocalizations& tt) { return tt.ports(); },
      {.itemMaxLength = 11,
       .itemValidator = [](const QString& s, const AppLocalizations& tt) { return views::validatePortRange(s, tt); },
       .subtitle = [binding, key](const AppLocalizations& tt) {
         // Read when the text is asked for, so the count follows the latest ports.
         return sniffPortsText(sniffOf(binding->snifferSpec().target().read().model, key).ports, tt);
       }});
  std::vector<QString> names;
  // The names must follow the order of the options, since they are matched by place. They are read
  // in the current language once, when the page is built.
  for (SniffDestination d : kSniffDestinations) names.push_back(sniffDestinationText(d, t));
  auto* destRow = views::bindOptions(sniffField(binding, key, sniffDestination, withSniffDestination),
                                     {std::begin(kSniffDestinations), std::end(kSniffDestinations)}, std::move(names),
                                     nullptr, [](const AppLocalizations& tt) { return tt.overrideDestination(); });

  auto* body = new SettingsListBody({ui::generateSection({portsRow, destRow})});
  return new views::BaseScaffold(snifferKeyLabel(key, t), body);
}

QWidget* snifferView(const views::AppServices& services, Int profileId) {
  return new OverrideView(services, profileSnifferBinding(services.cells, profileId),
                          views::NullStatusIllustration::sniffer);
}

}  // namespace quorvex::pages
