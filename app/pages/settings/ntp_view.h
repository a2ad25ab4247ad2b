// One profile's NTP overrides, with the profile's NTP issues above them.
#pragma once

#include "app/features/overrides/override_binding.h"
#include "app/models/profile_overrides.h"
#include "app/views/app_services.h"

#include <memory>

class QWidget;

namespace quorvex::pages {

using NtpState = overrides::OverrideState<NtpOverrideKey, Ntp>;
using NtpTarget = overrides::OverrideTarget<NtpOverrideKey, Ntp>;

QString ntpKeyLabel(NtpOverrideKey key, const AppLocalizations& t);

class NtpOverrideSpec : public overrides::OverrideSpec<NtpOverrideKey, Ntp>,
                        public overrides::OverrideQuickEdit<NtpOverrideKey, Ntp> {
 public:
  explicit NtpOverrideSpec(std::shared_ptr<NtpTarget> target) : target_(std::move(target)) {}
  NtpTarget& target() const override { return *target_; }
  QString title(const AppLocalizations&) const override { return QStringLiteral("NTP"); }
  std::vector<NtpOverrideKey> values() const override { return enumValues<NtpOverrideKey>(); }
  Ntp defaults() const override { return Ntp{}; }
  overrides::OverrideField<Ntp> fieldOf(NtpOverrideKey key) const override;
  QString label(NtpOverrideKey key, const AppLocalizations& t) const override { return ntpKeyLabel(key, t); }
  std::optional<overrides::TextBuilder> description(NtpOverrideKey key) const override;
  const overrides::OverrideQuickEdit<NtpOverrideKey, Ntp>* quickEdit() const override { return this; }
  EditorSchema schema() const override { return EditorSchema::ntp; }
  std::string overrideYaml(const Ntp& model, const OrderedSet<NtpOverrideKey>& keys) const override;
  NtpState applyOverrideYaml(const Ntp& model, const std::string& text) const override;

 private:
  std::shared_ptr<NtpTarget> target_;
};

NtpState profileNtp(const ProfileOverrides& overrides);
ProfileOverrides setProfileNtp(ProfileOverrides overrides, const NtpState& state);
std::shared_ptr<NtpTarget> profileNtpTarget(std::shared_ptr<overrides::RecordStore<ProfileOverrides>> store);

std::shared_ptr<overrides::OverrideBinding> profileNtpBinding(state::Container& cells, Int profileId);

QWidget* ntpView(const views::AppServices& services, Int profileId);

}  // namespace quorvex::pages
