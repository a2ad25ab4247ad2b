// The general settings page: start-up and background, the app's own
// requests, the core's inbound side (ports, LAN, controller, proxy
// authentication), connections, the core section (hosts, system DNS and the
// app-level general overrides) and logging. Every row reads one value from
// a settings cell and writes it back through that cell.
#pragma once

#include "app/features/overrides/override_binding.h"
#include "app/models/network_settings.h"
#include "app/models/patch_config.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/page_host.h"

#include <QPointer>

#include <array>
#include <map>
#include <memory>

namespace quorvex::pages {

class SettingsListBody;

using GeneralState = overrides::OverrideState<GeneralOverrideKey, PatchDirarConfig>;
using GeneralTarget = overrides::OverrideTarget<GeneralOverrideKey, PatchDirarConfig>;

QString generalKeyLabel(GeneralOverrideKey key, const AppLocalizations& t);
// The test URL entry's check: a web URL, else "<Test URL> must be a URL".
std::optional<QString> validateTestUrl(const QString& text, const AppLocalizations& t);

// The general core options over every profile; the record is the whole patch.
class GeneralOverrideSpec : public overrides::OverrideSpec<GeneralOverrideKey, PatchDirarConfig> {
 public:
  explicit GeneralOverrideSpec(std::shared_ptr<GeneralTarget> target) : target_(std::move(target)) {}
  GeneralTarget& target() const override { return *target_; }
  QString title(const AppLocalizations& t) const override { return t.core(); }
  std::vector<GeneralOverrideKey> values() const override { return enumValues<GeneralOverrideKey>(); }
  PatchDirarConfig defaults() const override { return PatchDirarConfig{}; }
  overrides::OverrideField<PatchDirarConfig> fieldOf(GeneralOverrideKey key) const override;
  QString label(GeneralOverrideKey key, const AppLocalizations& t) const override { return generalKeyLabel(key, t); }
  std::optional<overrides::TextBuilder> description(GeneralOverrideKey key) const override;

 private:
  std::shared_ptr<GeneralTarget> target_;
};

GeneralState generalOverrides(const PatchDirarConfig& config);
// The state's model with its key set; the stored patch is not consulted.
PatchDirarConfig setGeneralOverrides(const PatchDirarConfig& stored, const GeneralState& state);
std::shared_ptr<GeneralTarget> generalOverrideTarget(std::shared_ptr<overrides::RecordStore<PatchDirarConfig>> store);
std::shared_ptr<overrides::OverrideBinding> appGeneralBinding(state::Container& cells);

// ---- the page's rules ----

inline constexpr int kAccountLength = 8;
inline constexpr int kPasswordLength = 16;

// The controller opened (with a new secret when it has none) or closed
// (its secret cleared), in one record.
PatchDirarConfig withExternalController(const PatchDirarConfig& patch, bool open);
// Authentication switched; switched on with no account, a new account and
// password come with it.
NetworkProps withAuthentication(const NetworkProps& network, bool on);
// Trimmed, every ":" removed.
QString normalizedAccount(const QString& text);

inline constexpr std::array<Int, 5> kDelayTestTimeouts{500, 1000, 2000, 5000, 8000};
QString delayTimeoutText(Int ms);
// The names of the log levels, debug to silent.
std::vector<QString> logLevelNames();

// The page.
class GeneralView : public views::PageHost {
 public:
  explicit GeneralView(const views::AppServices& services, QWidget* parent = nullptr);
  ~GeneralView() override;
  QWidget* scaffold() const { return scaffold_; }
  // The inbound section's row titles as shown.
  int inboundRowCount() const { return inboundRows_; }
  QWidget* rowOf(const QString& name) const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct InboundShape;
  class InboundSection;
  void buildSections();
  void relabel();
  QWidget* inboundSection(const InboundShape& shape);
  void setRows();
  views::AppServices services_;
  QWidget* scaffold_ = nullptr;
  SettingsListBody* body_ = nullptr;
  std::vector<QPointer<QWidget>> sections_;
  InboundSection* inbound_ = nullptr;
  int inboundRows_ = 0;
  bool relabelPending_ = false;
  std::map<QString, QPointer<QWidget>> named_;
};

QWidget* generalView(const views::AppServices& services);

}  // namespace quorvex::pages
