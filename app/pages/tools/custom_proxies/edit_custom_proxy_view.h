// The editor of one custom proxy, shown in a nested form sheet whose scope
// holds the record under edit: the fields its type takes, its optional
// settings, the problems the name and the core find (checked by the core
// 400 ms after the last change), and save, delete and the single-link
// quick edit. Nothing is stored before Save.
#pragma once

#include "app/common/task.h"
#include "app/features/custom_proxies/proxy_options.h"
#include "app/models/custom_proxy.h"
#include "app/providers/actions/custom_proxies_action.h"
#include "app/providers/state/cell.h"
#include "app/providers/state/custom_proxy_editor.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QPointer>
#include <QString>

#include <cstdint>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>


namespace quorvex::ui {
class TextEditingController;
}

namespace quorvex::views {
class FormPage;
class FormRow;
class SliverCustomIssuesBanner;
}  // namespace quorvex::views

namespace quorvex::pages {

class EditCustomProxyView : public ui::View {
 public:
  // `services.cells` is the sheet's scope, where the record is seeded.
  explicit EditCustomProxyView(const views::AppServices& services, QWidget* parent = nullptr);
  ~EditCustomProxyView() override;

  const CustomProxy& record() const;
  bool isNew() const { return isNew_; }
  bool refused() const { return status().refused; }
  const std::optional<std::string>& coreMessage() const { return status().coreMessage; }
  const ProxyOptionRows& rows() const { return rows_; }
  IssueList shownIssues() const { return viewState().issues; }
  TaskScope& taskScope() { return tasks_; }
  views::FormPage* page() const { return page_; }
  // Validation runs started so far (only the newest may publish).
  int validations() const { return validations_; }
  const std::set<std::string>& revealed() const { return revealed_; }

  // What the rows do.
  void update(const std::string& key, const Json& value);
  void updateField(ProxyField field, const Json& value);
  void updateOption(ProxyField field, const Json& value);
  void selectType(const std::string& type);
  void addOption(ProxyField field);
  void removeOption(ProxyField field);
  void fillFromLink(const Json& definition);
  Task<void> handleSave();
  Task<void> handleDelete();
  Task<void> handleQuickEdit();

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void showEvent(QShowEvent* event) override;

 private:
  CustomProxiesAction& action() const { return services_.action(state::customProxiesActionProvider); }
  void setRecord(CustomProxy record);
  const state::CustomProxyEditorStatus& status() const;
  void setStatus(std::function<state::CustomProxyEditorStatus(state::CustomProxyEditorStatus)> change);
  const state::CustomProxyEditorViewState& viewState() const;
  // Shows the issues, the name row's mark and the saving state; follows a
  // new record with the rows and the core's check. Idempotent.
  void apply(const state::CustomProxyEditorViewState& state);
  void scheduleValidate();
  Task<void> validate();
  Task<bool> saveChecked(std::function<void(std::string)> onCoreError);
  void rebuild();
  QWidget* buildField(const CustomProxy& r, ProxyField field, QWidget* leading);
  QWidget* buildFieldRow(const CustomProxy& r, ProxyField field, QWidget* leading);
  // `row`, noted as the row of `key` when the type requires the key.
  QWidget* keyedRow(const std::string& key, const CustomProxy& r, QWidget* row);
  QWidget* textRow(const QString& title, const std::string& key, const QString& text, std::optional<QString> hint,
                   int maxLength, int kind, std::function<void(const QString&)> write, QWidget* leading);
  QWidget* pickerRow(const QString& title, const QString& value, std::function<void()> onTap, QWidget* leading);
  QWidget* switchRow(const QString& title, bool on, std::function<void(bool)> write, QWidget* leading);
  Task<void> pickChoice(ProxyField field);
  Task<void> pickType();
  Task<void> pickOptions();
  // A values or entries page over the editor; the editor rebuilds when it closes.
  void openSubPage(std::function<QWidget*()> build);
  Task<void> showSubPage(std::function<QWidget*()> build);
  std::set<std::string> groupNames() const;
  std::vector<CustomProxy> proxyList() const;

  views::AppServices services_;
  bool isNew_ = false;
  ProxyOptionRows rows_;
  // The record the rows and the core's check last followed.
  std::optional<CustomProxy> applied_;
  std::set<std::string> revealed_;
  int revision_ = 0;
  bool focusName_ = true;
  int validations_ = 0;
  std::optional<std::uint64_t> validateTimer_;
  bool saveBound_ = false;
  // Secret rows' controllers: those of the old rows, then the live ones.
  std::vector<std::unique_ptr<ui::TextEditingController>> controllers_;
  std::size_t liveControllers_ = 0;
  views::FormPage* page_ = nullptr;
  views::SliverCustomIssuesBanner* banner_ = nullptr;
  QPointer<views::FormRow> nameRow_;
  // The rows of the required keys, marked while they are empty.
  std::vector<std::pair<std::string, QPointer<views::FormRow>>> requiredRows_;
  std::string lastType_;
  // The editor's own cells (its status and view state) over services_.cells.
  std::unique_ptr<state::Container> scope_;
  // Over scope_, made with it.
  std::optional<views::CellBindings> bindings_;
  TaskScope tasks_;
};

// Opens the editor sheet over `context`; `proxy` none: a new proxy.
Task<void> openCustomProxyEditor(QWidget* context, const views::AppServices& services, std::optional<CustomProxy> proxy);

// The record a new proxy starts as.
CustomProxy newCustomProxy();

}  // namespace quorvex::pages
