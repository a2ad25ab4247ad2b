// A larger record edited in a sheet that opens further pages inside itself.
// The record lives in a state scope of the sheet's own, seeded by the
// caller; the sheet remembers it as it was at opening and, when the user
// closes the sheet with changes, asks whether to save them and runs the
// save action that the page inside bound.
#pragma once

#include "app/common/task.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {
class NestedPagedSheet;
}

namespace quorvex::views {

// The id of the profile being edited, for the pages of a profile editor.
struct ProfileId {
  std::int64_t id = 0;
};
class ProfileIdProvider {
 public:
  // Places the id on `host`; dependants hear of it only when it differs.
  static void place(QWidget* host, std::int64_t id);
  // The nearest id, making `context` a dependant; none without one.
  static std::optional<std::int64_t> of(QWidget* context);
  static std::optional<std::int64_t> maybeOf(const QWidget* context);
};

using NestedSaveAction = std::function<Task<void>()>;
using NestedPageBuilder = std::function<QWidget*(const AppServices& services)>;

class NestedFormSheet : public ui::View {
 public:
  // `changed` compares the record now with the one read at opening.
  NestedFormSheet(AppServices services, std::unique_ptr<state::Container> scope, std::function<bool()> changed,
                  NestedPageBuilder builder, std::optional<std::int64_t> profileId, QWidget* parent = nullptr);
  ~NestedFormSheet() override;

  // Sets the save action of the nearest sheet around `context`; nothing
  // without one.
  static void bindSave(QWidget* context, NestedSaveAction save);
  static NestedFormSheet* of(const QWidget* context);
  // After a save or delete that went through: the whole sheet closes and
  // asks nothing, since nothing is left unsaved. Outside such a sheet the
  // context's sheet or route closes (ui::safeNestedPop).
  static void closeSaved(QWidget* context);

  // A close attempt: Back on the first page (no question) or a dismissal
  // from outside (the exit question when pages are open and nothing changed).
  Task<void> handleDismiss(bool confirm);
  bool changed() const { return changed_ && changed_(); }
  bool busy() const { return busy_; }
  bool hasSave() const { return static_cast<bool>(save_); }
  state::Container& cells() const { return *scope_; }
  ui::NestedPagedSheet* sheet() const { return sheet_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  TaskScope& taskScope() { return tasks_; }

 protected:
  void layoutChildren() override;

 private:
  Task<void> handleExit();
  DialogService* dialogs() const { return dialogService_ ? dialogService_ : dialogService(); }

  // Goes last of the members but the scope: the pages below hold cells of it.
  std::unique_ptr<state::Container> scope_;
  DialogService* dialogService_ = nullptr;
  std::function<bool()> changed_;
  NestedSaveAction save_;
  bool busy_ = false;
  ui::NestedPagedSheet* sheet_ = nullptr;
  TaskScope tasks_;
};

// Opens the record's form sheet (stops at 0.5625 and 0.9 of the height).
// `select` reads the record from the sheet's scope, where `overrides` seed
// it; completes when the sheet closes.
Task<void> openNestedFormSheet(QWidget* context, const AppServices& services,
                               std::function<std::function<bool()>(state::Container& scope)> changedTest,
                               NestedPageBuilder builder, std::vector<state::Container::Override> overrides,
                               std::optional<std::int64_t> profileId);

template <class T>
Task<void> showNestedFormSheet(QWidget* context, const AppServices& services,
                               std::function<T(state::Container& scope)> select, NestedPageBuilder builder,
                               std::vector<state::Container::Override> overrides,
                               std::optional<std::int64_t> profileId = std::nullopt) {
  auto changedTest = [select](state::Container& scope) -> std::function<bool()> {
    // Read once, when the sheet opens; compared by value afterwards.
    auto origin = std::make_shared<const T>(select(scope));
    state::Container* cells = &scope;
    return [select, origin, cells] { return !(select(*cells) == *origin); };
  };
  return openNestedFormSheet(context, services, std::move(changedTest), std::move(builder), std::move(overrides),
                             profileId);
}

}  // namespace quorvex::views
