// "External resources" of a custom profile: every proxy provider its
// groups use and every rule set its rules and overrides name, whether each
// resolves and when it was last refreshed; and the per-profile options of
// one proxy provider, edited in a sheet of their own.
#pragma once

#include "app/common/task.h"
#include "app/features/custom_profiles/provider_options_rules.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::ui {
class SingleChildView;
class Switch;
class StyledText;
}  // namespace quorvex::ui

namespace quorvex::views {
class FormRow;
class MembersSection;
class Scaffold;
}  // namespace quorvex::views

namespace quorvex::pages {

class CustomProvidersView : public views::PageHost {
 public:
  CustomProvidersView(views::AppServices services, Int profileId, QWidget* parent = nullptr);
  ~CustomProvidersView() override;
  // The listed rows: (name, invalid), proxies then rules.
  std::vector<std::pair<std::string, bool>> proxyRows() const;
  std::vector<std::pair<std::string, bool>> ruleRows() const;
  bool showsEmpty() const;
  // Whether the profile's data is read.
  bool loaded() const;
  // Opens the options of the proxy provider `name`.
  void editOptions(const std::string& name);
  views::Scaffold* scaffold() const { return scaffold_; }

 private:
  void refresh();
  void lookUpTimes();

  views::AppServices services_;
  Int profileId_;
  views::CellBindings bindings_;
  views::Scaffold* scaffold_ = nullptr;
  ui::SingleChildView* body_ = nullptr;
  // A rule set's file time by its library entry, looked up once per entry.
  std::map<std::string, std::optional<QDateTime>> ruleTimes_;
  std::map<std::string, std::string> ruleTimeKeys_;
  TaskScope tasks_;
};

// Writes `options` for provider `name` into the custom profile.
Task<void> saveProviderOptions(state::Container& cells, Int profileId, std::string name, ProxyProviderOptions options);

// The options page of one proxy provider, inside its form sheet.
class ProxyProviderOptionsView : public views::PageHost {
 public:
  ProxyProviderOptionsView(views::AppServices services, Int profileId, std::string name, QWidget* parent = nullptr);
  ~ProxyProviderOptionsView() override;
  TaskScope& taskScope() { return tasks_; }
  const std::set<custom_profiles::ProviderOption>& shownOptions() const { return shown_; }
  ProxyProviderOptions options() const;
  void addOption(custom_profiles::ProviderOption option);
  void removeOption(custom_profiles::ProviderOption option);
  void setText(custom_profiles::ProviderOption option, const QString& text);
  void toggle(custom_profiles::ProviderOption option);
  void setIpVersion(IpVersion version);
  void openAddSheet();
  Task<void> save();
  // The shown row of an option; none while it is not shown.
  views::FormRow* rowOf(custom_profiles::ProviderOption option) const;
  views::Scaffold* scaffold() const { return scaffold_; }

 private:
  void update(const std::function<ProxyProviderOptions(ProxyProviderOptions)>& change);
  void rebuildRows();
  void syncValues();
  QWidget* optionRow(custom_profiles::ProviderOption option);
  Task<void> pickIpVersion();

  views::AppServices services_;
  Int profileId_;
  std::string name_;
  views::CellBindings bindings_;
  std::set<custom_profiles::ProviderOption> shown_;
  views::Scaffold* scaffold_ = nullptr;
  std::map<custom_profiles::ProviderOption, ui::Switch*> switches_;
  std::map<custom_profiles::ProviderOption, views::FormRow*> rows_;
  ui::StyledText* ipText_ = nullptr;
  std::unique_ptr<views::MembersSection> filters_;
  ui::SingleChildView* optionsSlot_ = nullptr;
  TaskScope tasks_;
};

QWidget* customProvidersView(const views::AppServices& services, Int profileId);
// Opens the options of `name` over the page once it is shown.
void openProviderOptionsLater(QWidget* providersPage, const std::string& name);

}  // namespace quorvex::pages
