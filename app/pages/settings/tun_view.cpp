/*
 * Maps the TUN override keys to labels, descriptions and editors, and connects the resulting spec
 * to stored records. The same spec class serves two places: a target over the app's patch config
 * and a target over one profile's overrides. A target reads the record into a pair of key set and
 * model, and writes an edited pair back through the matching setter. The binding functions stack
 * these layers as store, target, spec and binding, and tunView puts the profile binding on a page.
 */
#include "app/pages/settings/tun_view.h"

#include "app/features/overrides/override_stores.h"
#include "app/pages/settings/override_view.h"
#include "app/views/forms/config_items.h"
#include "app/views/null_status_illustration.h"

namespace quorvex::pages {

using TK = TunOverrideKey;
using namespace overrides;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a key is added. MTU and GSO are literals and read the same in every language.
QString tunKeyLabel(TK key, const AppLocalizations& t) {
  switch (key) {
    case TK::mtu: return QStringLiteral("MTU");
    case TK::congestionController: return t.congestionController();
    case TK::strictRoute: return t.strictRoute();
    case TK::routeAddress: return t.routeAddress();
    case TK::routeExcludeAddress: return t.routeExcludeAddress();
    case TK::dnsHijack: return t.dnsHijacking();
    case TK::udpTimeout: return t.udpTimeout();
    case TK::disableIcmpForwarding: return t.disableIcmpForwarding();
    case TK::gso: return QStringLiteral("GSO");
    case TK::includeInterface: return t.includeInterface();
    case TK::excludeInterface: return t.excludeInterface();
    case TK::includeUid: return t.includeUid();
    case TK::excludeUid: return t.excludeUid();
    case TK::excludeSrcPort: return t.excludeSrcPort();
    case TK::excludeDstPort: return t.excludeDstPort();
  }
  // Reached only by a value that matches no enumerator; the label is then a null QString.
  return {};
}

// Returns a builder instead of finished text, so the wording is looked up with the localizations
// passed at call time. Keys without an explanation, such as mtu or gso, give nullopt.
std::optional<TextBuilder> tunKeyDescription(TK key) {
  switch (key) {
    case TK::congestionController: return [](const AppLocalizations& t) { return t.congestionControllerDesc(); };
    case TK::strictRoute: return [](const AppLocalizations& t) { return t.strictRouteDesc(); };
    case TK::dnsHijack: return [](const AppLocalizations& t) { return t.dnsHijackDesc(); };
    case TK::udpTimeout: return [](const AppLocalizations& t) { return t.udpTimeoutDesc(); };
    case TK::disableIcmpForwarding: return [](const AppLocalizations& t) { return t.disableIcmpForwardingDesc(); };
    case TK::includeInterface: return [](const AppLocalizations& t) { return t.includeInterfaceDesc(); };
    default: return std::nullopt;
  }
}

// The default branch keeps a newly added key off the pages until it is listed here. fieldOf does
// not consult this function, so a key that is not offered still gets its editor.
bool isOfferedTunKey(TK key) {
  switch (key) {
    case TK::mtu:
    case TK::strictRoute:
    case TK::routeAddress:
    case TK::routeExcludeAddress:
    case TK::dnsHijack:
    case TK::udpTimeout:
    case TK::disableIcmpForwarding: return true;
    default: return false;
  }
}

// The order comes from enumValues, so rearranging the cases in isOfferedTunKey does not move rows.
// TunOverrideSpec::values returns this list.
std::vector<TK> offeredTunKeys() {
  std::vector<TK> out;
  for (TK k : enumValues<TK>())
    if (isOfferedTunKey(k)) out.push_back(k);
  return out;
}

// The model holds integers while the list editor works on texts, so the getter and setter convert
// between the two and the validator checks one text at a time. The lambdas take copies of the
// label builder, the bounds and the lens functions, because the field outlives this call.
OverrideField<ProfileTun> tunNumbersField(Lens<ProfileTun, IntList> l, TextBuilder label, Int minValue, Int maxValue) {
  OverrideField<ProfileTun> f;
  f.kind = FieldKind::list;
  // The digit count of the upper bound limits the typing: 65535 allows 5 characters and 4294967295
  // allows 10. Length alone does not keep the range, since 70000 also has 5 digits, so the
  // validator compares the value as well.
  f.itemMaxLength = static_cast<int>(QString::number(maxValue).size());
  f.itemValidator = [label, minValue, maxValue](const QString& text, const AppLocalizations& t) -> std::optional<QString> {
    const QString s = text.trimmed();
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    // Empty text, letters and fractions such as 1.5 fail to parse and get the number message. A
    // parsed number outside the bounds gets the range message instead: with bounds 1 to 65535, 0
    // is refused and " 80 " passes because it was trimmed.
    if (!ok) return t.numberTip(label(t));
    if (n < minValue || n > maxValue)
      return t.numberRangeTip(label(t), QString::number(minValue), QString::number(maxValue));
    return std::nullopt;
  };
  f.getter = [get = l.get](const ProfileTun& m) -> FieldValue {
    TextList out;
    for (Int n : get(m)) out.push_back(std::to_string(n));
    return out;
  };
  // Takes the model by value and returns the changed copy, so the caller's model stays as it was.
  f.setter = [set = l.set](ProfileTun m, const FieldValue& v) -> ProfileTun {
    const auto* list = std::get_if<TextList>(&v);
    // A field value of another kind leaves the model unchanged.
    if (!list) return m;
    IntList out;
    for (const auto& item : *list) {
      bool ok = false;
      const qlonglong n = QString::fromStdString(item).trimmed().toLongLong(&ok);
      // Entries that do not parse are left out of the stored list, and the remaining ones keep
      // their order. Range checking belongs to itemValidator and is not repeated here.
      if (ok) out.push_back(n);
    }
    return set(std::move(m), std::move(out));
  };
  return f;
}

namespace {

TextValidator tunCidrCheck() {
  return [](const QString& s, const AppLocalizations& t) { return views::validateCidr(s, t); };
}

// Captures the key by value and resolves the label when a message is built, so the validator's
// text names the field in the language in use at that moment.
TextBuilder tunLabelOf(TK key) {
  return [key](const AppLocalizations& t) { return tunKeyLabel(key, t); };
}

}  // namespace

// Picks the editor for a key: a bounded number, a choice, a switch, a text list or a number list.
// The lens ties the editor to one member of ProfileTun, so a wrong member here would show and
// change another setting. Both route lists check their items as CIDR, while the DNS and interface
// lists get no item check from here.
OverrideField<ProfileTun> TunOverrideSpec::fieldOf(TK key) const {
  using P = ProfileTun;
  // The largest unsigned 32-bit value, 2^32 - 1. It does not fit a signed 32-bit integer, hence
  // the LL suffix.
  constexpr Int kUidMax = 4294967295LL;
  switch (key) {
    case TK::mtu: return numberOverrideField(lens(&P::mtu), 1280, 65535, 10);
    case TK::congestionController:
      return optionsOverrideField(lens(&P::congestionController),
                                  std::vector<std::string>{"cubic", "reno", "bbr", "bbr3"},
                                  std::function<QString(const std::string&)>(
                                      [](const std::string& s) { return QString::fromStdString(s); }));
    case TK::strictRoute: return toggleOverrideField(lens(&P::strictRoute));
    case TK::routeAddress: return listOverrideField(lens(&P::routeAddress), 64, tunCidrCheck());
    case TK::routeExcludeAddress: return listOverrideField(lens(&P::routeExcludeAddress), 64, tunCidrCheck());
    case TK::dnsHijack: return listOverrideField(lens(&P::dnsHijack), 255);
    case TK::udpTimeout: return numberOverrideField(lens(&P::udpTimeout), 1, 2147483647, 10);
    case TK::disableIcmpForwarding: return toggleOverrideField(lens(&P::disableIcmpForwarding));
    case TK::gso: return toggleOverrideField(lens(&P::gso));
    case TK::includeInterface: return listOverrideField(lens(&P::includeInterface), 64);
    case TK::excludeInterface: return listOverrideField(lens(&P::excludeInterface), 64);
    case TK::includeUid: return tunNumbersField(lens(&P::includeUid), tunLabelOf(key), 0, kUidMax);
    case TK::excludeUid: return tunNumbersField(lens(&P::excludeUid), tunLabelOf(key), 0, kUidMax);
    case TK::excludeSrcPort: return tunNumbersField(lens(&P::excludeSrcPort), tunLabelOf(key), 1, 65535);
    case TK::excludeDstPort: return tunNumbersField(lens(&P::excludeDstPort), tunLabelOf(key), 1, 65535);
  }
  // Satisfies the return type for a value outside the enumeration; every named key has returned
  // above.
  return toggleOverrideField(lens(&P::strictRoute));
}

// The key set says which settings are overridden and the model holds their values, so the two are
// read together and written together. The braces fill the state in the order keys, model.
TunState patchTun(const PatchDirarConfig& config) { return {config.tunOverrideKeys, config.tunOverride}; }
PatchDirarConfig setPatchTun(PatchDirarConfig config, const TunState& state) {
  config.tunOverrideKeys = state.keys;
  config.tunOverride = state.model;
  return config;
}
TunState profileTun(const ProfileOverrides& overrides) { return {overrides.tunOverrideKeys, overrides.tun}; }
ProfileOverrides setProfileTun(ProfileOverrides overrides, const TunState& state) {
  overrides.tun = state.model;
  overrides.tunOverrideKeys = state.keys;
  return overrides;
}

// Gives the generic store target its access to this record type: read extracts the pair and write
// returns a record with the pair replaced and the other fields kept.
std::shared_ptr<TunTarget> patchTunTarget(std::shared_ptr<RecordStore<PatchDirarConfig>> store) {
  StoreOverrideTarget<PatchDirarConfig, TK, ProfileTun>::Args a;
  a.store = std::move(store);
  a.read = patchTun;
  a.write = setPatchTun;
  a.description = [](const AppLocalizations& t) { return t.tunOverrideDesc(); };
  return std::make_shared<StoreOverrideTarget<PatchDirarConfig, TK, ProfileTun>>(std::move(a));
}

std::shared_ptr<TunTarget> profileTunTarget(std::shared_ptr<RecordStore<ProfileOverrides>> store) {
  StoreOverrideTarget<ProfileOverrides, TK, ProfileTun>::Args a;
  a.store = std::move(store);
  a.read = profileTun;
  a.write = setProfileTun;
  // Marks the target as belonging to a profile; patchTunTarget leaves this flag at its default.
  a.profile = true;
  a.description = [](const AppLocalizations& t) { return t.profileTunSettingsDesc(); };
  return std::make_shared<StoreOverrideTarget<ProfileOverrides, TK, ProfileTun>>(std::move(a));
}

std::shared_ptr<const TunOverrideSpec> appTunOverrideSpec(state::Container& cells) {
  return std::make_shared<const TunOverrideSpec>(patchTunTarget(patchConfigStore(cells)));
}

std::shared_ptr<OverrideBinding> appTunBinding(state::Container& cells) {
  return std::make_shared<TypedOverrideBinding<TK, ProfileTun>>(appTunOverrideSpec(cells));
}

// Unlike the app binding, this one depends on profileId, which selects the store that is read and
// written.
std::shared_ptr<OverrideBinding> profileTunBinding(state::Container& cells, Int profileId) {
  auto spec = std::make_shared<const TunOverrideSpec>(profileTunTarget(profileOverridesStore(cells, profileId)));
  return std::make_shared<TypedOverrideBinding<TK, ProfileTun>>(spec);
}

// The view is created without a parent, so the caller has to place it in a widget tree or delete
// it.
QWidget* tunView(const views::AppServices& services, Int profileId) {
  return new OverrideView(services, profileTunBinding(services.cells, profileId), views::NullStatusIllustration::tun);
}

}  // namespace quorvex::pages
