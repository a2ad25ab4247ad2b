#include "app/views/forms/nested_form_sheet.h"

#include "app/common/common_print.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"

#include <QResizeEvent>

namespace quorvex::views {

// ---- ProfileIdProvider ----

void ProfileIdProvider::place(QWidget* host, std::int64_t id) {
  using S = ui::Scope<ProfileId>;
  for (QObject* child : host->children()) {
    if (auto* s = dynamic_cast<S*>(child)) {
      if (s->value() && s->value()->id != id) s->setValue(std::make_shared<const ProfileId>(ProfileId{id}));
      return;
    }
  }
  new S(host, std::make_shared<const ProfileId>(ProfileId{id}));
}

std::optional<std::int64_t> ProfileIdProvider::of(QWidget* context) {
  auto v = ui::Scope<ProfileId>::of(context);
  if (!v) return std::nullopt;
  return v->id;
}

std::optional<std::int64_t> ProfileIdProvider::maybeOf(const QWidget* context) {
  auto v = ui::Scope<ProfileId>::maybeOf(context);
  if (!v) return std::nullopt;
  return v->id;
}

// ---- NestedFormSheet ----

namespace {

// Clears the busy mark however the close attempt ends.
struct BusyRelease {
  bool& busy;
  ~BusyRelease() { busy = false; }
};

}  // namespace

NestedFormSheet::NestedFormSheet(AppServices services, std::unique_ptr<state::Container> scope,
                                 std::function<bool()> changed, NestedPageBuilder builder,
                                 std::optional<std::int64_t> profileId, QWidget* parent)
    : View(parent),
      scope_(std::move(scope)),
      dialogService_(services.dialogService),
      changed_(std::move(changed)) {
  if (profileId) ProfileIdProvider::place(this, *profileId);
  AppServices inner{*scope_, services.dialogService};
  sheet_ = new ui::NestedPagedSheet(
      [builder, inner]() -> QWidget* { return builder ? builder(inner) : new QWidget(); },
      [this] { detach(handleDismiss(false)); },
      [this](bool hasPushedPages) { detach(handleDismiss(hasPushedPages)); }, this);
}

NestedFormSheet::~NestedFormSheet() {
  // The pages hold cells of the scope: they go before it.
  tasks_.cancel();
  delete sheet_;
  sheet_ = nullptr;
}

NestedFormSheet* NestedFormSheet::of(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* s = dynamic_cast<const NestedFormSheet*>(w)) return const_cast<NestedFormSheet*>(s);
  }
  return nullptr;
}

void NestedFormSheet::bindSave(QWidget* context, NestedSaveAction save) {
  if (NestedFormSheet* sheet = of(context)) sheet->save_ = std::move(save);
}

void NestedFormSheet::closeSaved(QWidget* context) {
  if (NestedFormSheet* sheet = of(context); sheet && sheet->sheet_) {
    sheet->sheet_->close();
    return;
  }
  ui::safeNestedPop(context);
}

Task<void> NestedFormSheet::handleDismiss(bool confirm) {
  // A second attempt while a question is open is ignored.
  if (busy_) co_return;
  busy_ = true;
  BusyRelease release{busy_};
  DialogService* d = dialogs();
  // With changes the save question below is asked instead.
  if (confirm && !changed()) {
    if (!d) co_return;
    auto asked = d->showMessage(currentAppLocalizations().confirmExitWindow());
    const std::optional<bool> answer = co_await asked;
    if (answer != true) co_return;
  }
  co_await handleExit();
}

Task<void> NestedFormSheet::handleExit() {
  if (changed()) {
    DialogService* d = dialogs();
    if (!d) co_return;
    auto asked = d->showSaveChanges();
    const std::optional<bool> answer = co_await asked;
    if (!answer) co_return;
    if (*answer) {
      // The save closes the sheet when it succeeds; without one the sheet stays.
      if (!save_) co_return;
      NestedSaveAction save = save_;
      std::exception_ptr failed;
      try {
        co_await save();
      } catch (const TaskCancelled&) {
        throw;
      } catch (...) {
        failed = std::current_exception();
      }
      // A save that throws leaves the sheet open with the edits as they are,
      // and says why.
      if (failed) d->showBanner(QString::fromStdString(compactError(failed)), BannerLevel::error);
      co_return;
    }
  }
  if (sheet_) sheet_->close();
}

QSizeF NestedFormSheet::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(sheet_, constraints);
}

void NestedFormSheet::layoutChildren() {
  if (sheet_) sheet_->setGeometry(rect());
}

Task<void> openNestedFormSheet(QWidget* context, const AppServices& services,
                               std::function<std::function<bool()>(state::Container& scope)> changedTest,
                               NestedPageBuilder builder, std::vector<state::Container::Override> overrides,
                               std::optional<std::int64_t> profileId) {
  AppServices outer = services;
  ui::SheetBuilder make = [outer, changedTest, builder, overrides, profileId]() -> QWidget* {
    auto scope = std::make_unique<state::Container>(outer.cells, overrides);
    std::function<bool()> changed = changedTest ? changedTest(*scope) : std::function<bool()>();
    return new NestedFormSheet(outer, std::move(scope), std::move(changed), builder, profileId);
  };
  ui::SheetProps props;
  props.backgroundColor = QColor(Qt::transparent);
  props.detents = {0.5625, 0.9};
  auto shown = ui::showFormSheet(context, std::move(make), props);
  co_await shown;
}

}  // namespace quorvex::views
