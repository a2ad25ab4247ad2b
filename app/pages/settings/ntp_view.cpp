#include "app/pages/settings/ntp_view.h"

#include "app/features/overrides/override_stores.h"
#include "app/pages/settings/override_view.h"
#include "app/providers/state/custom_profile_issues.h"
#include "app/providers/state/custom_profile_issues_state.h"
#include "app/views/cell_field.h"
#include "app/views/forms/config_items.h"
#include "app/views/null_status_illustration.h"

namespace quorvex::pages {

using NK = NtpOverrideKey;
using namespace overrides;

QString ntpKeyLabel(NK key, const AppLocalizations& t) {
  switch (key) {
    case NK::enable: return t.status();
    case NK::server: return t.server();
    case NK::port: return t.port();
    case NK::interval: return t.ntpInterval();
    case NK::dialerProxy: return t.dialerProxy();
    case NK::writeToSystem: return t.writeToSystem();
  }
  return {};
}

OverrideField<Ntp> NtpOverrideSpec::fieldOf(NK key) const {
  switch (key) {
    case NK::enable: return toggleOverrideField(lens(&Ntp::enable));
    case NK::server:
      return textOverrideField(
          lens(&Ntp::server), 512, [](const QString& s, const AppLocalizations& t) { return views::validateHost(s, t); },
          true);
    case NK::port: return numberOverrideField(lens(&Ntp::port), 1, 65535, 5);
    case NK::interval: return numberOverrideField(lens(&Ntp::interval), 1, 2147483647, 10);
    case NK::dialerProxy: return textOverrideField(lens(&Ntp::dialerProxy), 64, nullptr, true);
    case NK::writeToSystem: return toggleOverrideField(lens(&Ntp::writeToSystem));
  }
  return toggleOverrideField(lens(&Ntp::enable));
}

std::optional<TextBuilder> NtpOverrideSpec::description(NK key) const {
  if (key == NK::writeToSystem) return [](const AppLocalizations& t) { return t.writeToSystemDesc(); };
  return std::nullopt;
}

std::string NtpOverrideSpec::overrideYaml(const Ntp& model, const OrderedSet<NK>& keys) const {
  return quorvex::overrideYaml(model, keys);
}

NtpState NtpOverrideSpec::applyOverrideYaml(const Ntp& model, const std::string& text) const {
  NtpOverrideResult r = quorvex::applyOverrideYaml(model, text);
  return {std::move(r.keys), std::move(r.ntp)};
}

NtpState profileNtp(const ProfileOverrides& overrides) { return {overrides.ntpOverrideKeys, overrides.ntp}; }
ProfileOverrides setProfileNtp(ProfileOverrides overrides, const NtpState& state) {
  overrides.ntp = state.model;
  overrides.ntpOverrideKeys = state.keys;
  return overrides;
}

std::shared_ptr<NtpTarget> profileNtpTarget(std::shared_ptr<RecordStore<ProfileOverrides>> store) {
  StoreOverrideTarget<ProfileOverrides, NK, Ntp>::Args a;
  a.store = std::move(store);
  a.read = profileNtp;
  a.write = setProfileNtp;
  a.profile = true;
  return std::make_shared<StoreOverrideTarget<ProfileOverrides, NK, Ntp>>(std::move(a));
}

std::shared_ptr<OverrideBinding> profileNtpBinding(state::Container& cells, Int profileId) {
  auto spec = std::make_shared<const NtpOverrideSpec>(profileNtpTarget(profileOverridesStore(cells, profileId)));
  IssuesWatch issues =
      views::cellField(cells, state::customProfileIssuesProvider(profileId), &CustomProfileIssues::ntp).watch;
  return std::make_shared<TypedOverrideBinding<NK, Ntp>>(spec, std::move(issues));
}

QWidget* ntpView(const views::AppServices& services, Int profileId) {
  return new OverrideView(services, profileNtpBinding(services.cells, profileId), views::NullStatusIllustration::ntp);
}

}  // namespace quorvex::pages
