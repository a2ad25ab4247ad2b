// One profile's sniffer overrides: the options and, per sniffed protocol,
// an entry that opens the protocol's page (ports and override destination).
#pragma once

#include "app/features/overrides/override_binding.h"
#include "app/models/profile_overrides.h"
#include "app/pages/settings/override_view.h"
#include "app/views/app_services.h"

#include <memory>

class QWidget;

namespace quorvex::pages {

using SnifferState = overrides::OverrideState<SnifferOverrideKey, Sniffer>;
using SnifferTarget = overrides::OverrideTarget<SnifferOverrideKey, Sniffer>;

QString snifferKeyLabel(SnifferOverrideKey key, const AppLocalizations& t);
QString snifferKeySection(SnifferOverrideKey key, const AppLocalizations& t);
bool isSniffProtocol(SnifferOverrideKey key);

// A protocol's override destination: inherited (no flag), on or off.
enum class SniffDestination { inherit, enabled, disabled };
inline constexpr SniffDestination kSniffDestinations[] = {SniffDestination::inherit, SniffDestination::enabled,
                                                          SniffDestination::disabled};
std::optional<bool> sniffDestinationValue(SniffDestination d);
SniffDestination sniffDestinationOf(const std::optional<bool>& flag);
QString sniffDestinationText(SniffDestination d, const AppLocalizations& t);
// "Default" for no ports, else the count.
QString sniffPortsText(const TextList& ports, const AppLocalizations& t);

class SnifferOverrideSpec : public overrides::OverrideSpec<SnifferOverrideKey, Sniffer>,
                            public overrides::OverrideQuickEdit<SnifferOverrideKey, Sniffer> {
 public:
  explicit SnifferOverrideSpec(std::shared_ptr<SnifferTarget> target) : target_(std::move(target)) {}
  SnifferTarget& target() const override { return *target_; }
  QString title(const AppLocalizations& t) const override { return t.sniffer(); }
  std::vector<SnifferOverrideKey> values() const override { return enumValues<SnifferOverrideKey>(); }
  Sniffer defaults() const override { return Sniffer{}; }
  overrides::OverrideField<Sniffer> fieldOf(SnifferOverrideKey key) const override;
  QString label(SnifferOverrideKey key, const AppLocalizations& t) const override { return snifferKeyLabel(key, t); }
  std::optional<overrides::TextBuilder> description(SnifferOverrideKey key) const override;
  QString sectionOf(SnifferOverrideKey key, const AppLocalizations& t) const override {
    return snifferKeySection(key, t);
  }
  const overrides::OverrideQuickEdit<SnifferOverrideKey, Sniffer>* quickEdit() const override { return this; }
  EditorSchema schema() const override { return EditorSchema::sniffer; }
  std::string overrideYaml(const Sniffer& model, const OrderedSet<SnifferOverrideKey>& keys) const override;
  SnifferState applyOverrideYaml(const Sniffer& model, const std::string& text) const override;

  // The protocol's configuration replaced in one update (the key stays
  // added even when the configuration is emptied).
  void writeSniff(SnifferOverrideKey key, const SnifferConfig& config) const;

 private:
  std::shared_ptr<SnifferTarget> target_;
};

SnifferState profileSniffer(const ProfileOverrides& overrides);
ProfileOverrides setProfileSniffer(ProfileOverrides overrides, const SnifferState& state);
std::shared_ptr<SnifferTarget> profileSnifferTarget(std::shared_ptr<overrides::RecordStore<ProfileOverrides>> store);

// The binding of the page: the protocol keys build their own entries.
class SnifferBinding : public overrides::TypedOverrideBinding<SnifferOverrideKey, Sniffer>,
                       public CustomOverrideEntries,
                       public std::enable_shared_from_this<SnifferBinding> {
 public:
  explicit SnifferBinding(std::shared_ptr<const SnifferOverrideSpec> spec)
      : TypedOverrideBinding(spec), sniffer_(std::move(spec)) {}
  const SnifferOverrideSpec& snifferSpec() const { return *sniffer_; }
  QWidget* buildEntry(const views::AppServices& services, overrides::KeyId key,
                      std::function<QWidget*()> removeButton) const override;

 private:
  std::shared_ptr<const SnifferOverrideSpec> sniffer_;
};

std::shared_ptr<SnifferBinding> profileSnifferBinding(state::Container& cells, Int profileId);

// The page of one protocol: its ports and its override destination.
QWidget* sniffProtocolView(const views::AppServices& services, std::shared_ptr<const SnifferBinding> binding,
                           SnifferOverrideKey key);

// One profile's sniffer page.
QWidget* snifferView(const views::AppServices& services, Int profileId);

}  // namespace quorvex::pages
