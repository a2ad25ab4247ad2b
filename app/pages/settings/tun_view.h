// The TUN overrides: one spec over the TUN device settings, on the app's
// patch (the network page's TUN section) or on one profile (TunView).
// Fifteen keys are known; seven are offered, the rest keep their editors
// for stored key sets that name them.
#pragma once

#include "app/features/overrides/override_binding.h"
#include "app/models/patch_config.h"
#include "app/models/profile_overrides.h"
#include "app/views/app_services.h"

#include <memory>

class QWidget;

namespace quorvex::pages {

using TunState = overrides::OverrideState<TunOverrideKey, ProfileTun>;
using TunTarget = overrides::OverrideTarget<TunOverrideKey, ProfileTun>;

QString tunKeyLabel(TunOverrideKey key, const AppLocalizations& t);
std::optional<overrides::TextBuilder> tunKeyDescription(TunOverrideKey key);
// Whether the pages offer the key.
bool isOfferedTunKey(TunOverrideKey key);
// The offered keys, in enumeration order.
std::vector<TunOverrideKey> offeredTunKeys();

// The editor of a list of whole numbers kept as texts: items of at most as
// many characters as `maxValue` has digits, each a number in range.
overrides::OverrideField<ProfileTun> tunNumbersField(overrides::Lens<ProfileTun, IntList> lens,
                                                     overrides::TextBuilder label, Int minValue, Int maxValue);

class TunOverrideSpec : public overrides::OverrideSpec<TunOverrideKey, ProfileTun> {
 public:
  explicit TunOverrideSpec(std::shared_ptr<TunTarget> target) : target_(std::move(target)) {}
  TunTarget& target() const override { return *target_; }
  QString title(const AppLocalizations& t) const override { return t.tun(); }
  std::vector<TunOverrideKey> values() const override { return offeredTunKeys(); }
  ProfileTun defaults() const override { return ProfileTun{}; }
  overrides::OverrideField<ProfileTun> fieldOf(TunOverrideKey key) const override;
  QString label(TunOverrideKey key, const AppLocalizations& t) const override { return tunKeyLabel(key, t); }
  std::optional<overrides::TextBuilder> description(TunOverrideKey key) const override {
    return tunKeyDescription(key);
  }

 private:
  std::shared_ptr<TunTarget> target_;
};

TunState patchTun(const PatchDirarConfig& config);
PatchDirarConfig setPatchTun(PatchDirarConfig config, const TunState& state);
TunState profileTun(const ProfileOverrides& overrides);
ProfileOverrides setProfileTun(ProfileOverrides overrides, const TunState& state);

std::shared_ptr<TunTarget> patchTunTarget(std::shared_ptr<overrides::RecordStore<PatchDirarConfig>> store);
std::shared_ptr<TunTarget> profileTunTarget(std::shared_ptr<overrides::RecordStore<ProfileOverrides>> store);

// The app-level spec for the network page's TUN section.
std::shared_ptr<const TunOverrideSpec> appTunOverrideSpec(state::Container& cells);
std::shared_ptr<overrides::OverrideBinding> appTunBinding(state::Container& cells);
std::shared_ptr<overrides::OverrideBinding> profileTunBinding(state::Container& cells, Int profileId);

// One profile's TUN page.
QWidget* tunView(const views::AppServices& services, Int profileId);

}  // namespace quorvex::pages
