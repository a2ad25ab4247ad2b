// The DNS settings page: the override page bound to the DNS spec, at the
// app level (eleven keys on the patch over every URL and file profile) or
// for one profile (all keys, with quick edit and the profile's DNS issues).
#pragma once

#include "app/features/overrides/override_binding.h"
#include "app/models/dns.h"
#include "app/models/patch_config.h"
#include "app/models/profile_overrides.h"
#include "app/views/app_services.h"

#include <memory>

class QWidget;

namespace quorvex::pages {

using DnsState = overrides::OverrideState<DnsOverrideKey, Dns>;
using DnsTarget = overrides::OverrideTarget<DnsOverrideKey, Dns>;

QString dnsKeyLabel(DnsOverrideKey key, const AppLocalizations& t);
QString dnsKeySection(DnsOverrideKey key, const AppLocalizations& t);
std::optional<overrides::TextBuilder> dnsKeyDescription(DnsOverrideKey key);
// The core's own text of a DNS mode ("fake-ip").
QString enhancedModeValue(DnsMode mode);

class DnsOverrideSpec : public overrides::OverrideSpec<DnsOverrideKey, Dns> {
 public:
  // No offered set: every key.
  DnsOverrideSpec(std::shared_ptr<DnsTarget> target, std::optional<std::vector<DnsOverrideKey>> offered);
  DnsTarget& target() const override { return *target_; }
  QString title(const AppLocalizations& t) const override;
  std::vector<DnsOverrideKey> values() const override;
  Dns defaults() const override { return Dns{}; }
  overrides::OverrideField<Dns> fieldOf(DnsOverrideKey key) const override;
  QString label(DnsOverrideKey key, const AppLocalizations& t) const override { return dnsKeyLabel(key, t); }
  std::optional<overrides::TextBuilder> description(DnsOverrideKey key) const override {
    return dnsKeyDescription(key);
  }
  QString sectionOf(DnsOverrideKey key, const AppLocalizations& t) const override { return dnsKeySection(key, t); }

 private:
  std::shared_ptr<DnsTarget> target_;
  std::optional<std::vector<DnsOverrideKey>> offered_;
};

class ProfileDnsOverrideSpec : public DnsOverrideSpec, public overrides::OverrideQuickEdit<DnsOverrideKey, Dns> {
 public:
  explicit ProfileDnsOverrideSpec(std::shared_ptr<DnsTarget> target) : DnsOverrideSpec(std::move(target), {}) {}
  const overrides::OverrideQuickEdit<DnsOverrideKey, Dns>* quickEdit() const override { return this; }
  EditorSchema schema() const override { return EditorSchema::dns; }
  std::string overrideYaml(const Dns& model, const OrderedSet<DnsOverrideKey>& keys) const override;
  DnsState applyOverrideYaml(const Dns& model, const std::string& text) const override;
};

// The eleven keys of the app-level page, in order.
const std::vector<DnsOverrideKey>& appDnsKeys();

// The targets' read and write halves.
DnsState patchDns(const PatchDirarConfig& config);
PatchDirarConfig setPatchDns(PatchDirarConfig config, const DnsState& state);
DnsState profileDns(const ProfileOverrides& overrides);
ProfileOverrides setProfileDns(ProfileOverrides overrides, const DnsState& state);

std::shared_ptr<DnsTarget> patchDnsTarget(std::shared_ptr<overrides::RecordStore<PatchDirarConfig>> store);
std::shared_ptr<DnsTarget> profileDnsTarget(std::shared_ptr<overrides::RecordStore<ProfileOverrides>> store);

// The bindings the two pages show.
std::shared_ptr<overrides::OverrideBinding> appDnsBinding(state::Container& cells);
std::shared_ptr<overrides::OverrideBinding> profileDnsBinding(state::Container& cells, Int profileId);

// The pages.
QWidget* dnsView(const views::AppServices& services);
QWidget* profileDnsView(const views::AppServices& services, Int profileId);

}  // namespace quorvex::pages
