// The on-demand page: the location permission the Wi-Fi name needs, and the
// SSIDs on which the proxy steps aside (select, reorder, add, edit, delete
// without confirmation). The list is stored at once on every change.
#pragma once

#include "app/common/task.h"
#include "app/pages/settings/settings_parts.h"
#include "app/providers/state/location_permissions.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <QPointer>

#include <optional>
#include <set>
#include <string>

namespace quorvex::views {
class Scaffold;
}

namespace quorvex::pages {

// The authorise button: one filled button per state, the one of the state
// shown at the width of the wider, so the button keeps one width.
class AuthorizeButton : public ui::View {
 public:
  AuthorizeButton(bool granted, std::function<void()> onPressed, ui::ButtonStylePtr notGrantedStyle,
                  QWidget* parent = nullptr);
  bool granted() const { return granted_; }
  ui::FilledButton* shown() const { return granted_ ? on_ : off_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;

 protected:
  void layoutChildren() override;

 private:
  bool granted_;
  ui::FilledButton* on_;
  ui::FilledButton* off_;
};

class OnDemandView : public views::PageHost {
 public:
  explicit OnDemandView(const views::AppServices& services, QWidget* parent = nullptr);
  ~OnDemandView() override;
  TaskScope& taskScope() { return tasks_; }

  const std::string& selectionTag() const { return tag_; }
  TextList ssids() const;
  std::set<std::string> selection() const;
  bool granted() const;
  views::Scaffold* scaffold() const { return scaffold_; }
  ui::OrmellReorderableListView* list() const { return list_; }
  AuthorizeButton* authorizeButton() const { return authorize_; }
  // The header's actions now: "Add", or "Delete" and "Select all".
  std::vector<QString> headerActions() const;

  void setAsker(TextAsker asker) { asker_ = std::move(asker); }
  ui::InputDialogArgs inputArgs(const std::optional<std::string>& old) const;
  // Where the settings prompt sends the user (Windows only).
  void setSettingsOpener(std::function<void()> opener) { openSettings_ = std::move(opener); }

  Task<void> handleAddOrUpdate(std::optional<std::string> old);
  void handleDelete();
  void handleSelectAll();
  void handleReorder(std::size_t from, std::size_t to);
  void toggle(const std::string& name);
  // The row's tap: toggles while selecting, else edits.
  void tapRow(const std::string& name);
  Task<void> handleRequestLocationPermission();

 protected:
  void dependenciesChanged() override;

 private:
  Task<void> promptLocationSettings();
  void setSelection(std::set<std::string> names);
  void rebuild();
  QWidget* ssidRow(std::size_t index, std::size_t count);
  views::AppServices services_;
  std::string tag_;
  views::Scaffold* scaffold_ = nullptr;
  QPointer<ui::OrmellReorderableListView> list_;
  QPointer<AuthorizeButton> authorize_;
  TextAsker asker_;
  std::function<void()> openSettings_;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

QWidget* onDemandView(const views::AppServices& services);

}  // namespace quorvex::pages
