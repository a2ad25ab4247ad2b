/*
 * Builds the developer page: a section with the developer mode switch and a section of test and
 * maintenance rows. The list makes both through one index callback, so the switch state and the
 * choice of rows are read from the services at build time, and a listener on the setting refreshes
 * the list when it changes. Row taps act at once or start work as a detached task; clearing the
 * data asks for confirmation first.
 */
#include "app/features/tools/tools_choices.h"
#include "app/models/app_settings.h"
#include "app/pages/tools/tools_pages.h"
#include "app/pages/tools/tools_parts.h"
#include "app/providers/actions/common_action.h"
#include "app/providers/actions/core_action.h"
#include "app/providers/actions/store_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/views/cell_bindings.h"
#include "app/views/list_item.h"
#include "app/views/page_host.h"
#include "app/views/scaffold.h"

#include <QResizeEvent>

namespace quorvex::pages {

namespace {

// The developer page offers no crash of the core in this build.
constexpr bool kCanCrashCore = false;

class DeveloperPage : public views::PageHost {
 public:
  explicit DeveloperPage(views::AppServices services) : services_(services) {
    // Index 0 gives the switch section and the other index the options, so the count of 2 and this
    // choice have to change together.
    list_ = new ToolsList([] { return std::size_t(2); }, [this](std::size_t i) { return i == 0 ? toggleSection() : options(); });
    scaffold_ = new views::BaseScaffold(currentAppLocalizations().developerMode(), list_, this);
    setFillsOnly();
    hostPage(scaffold_);
    // The switch takes its state when its section is built, so a change made elsewhere reaches it
    // only through this refresh.
    bindings_.onFieldChange(state::appSettingProvider, &AppSettingProps::developerMode,
                            [this](bool) { list_->refresh(); });
  }
  // The listener captures this page, so it is dropped before the members go.
  ~DeveloperPage() override { bindings_.clear(); }
  TaskScope& taskScope() { return tasks_; }

 private:
  QWidget* toggleSection() {
    const AppLocalizations& t = currentAppLocalizations();
    // The toggle callback keeps its own copy of the services and does not capture the page.
    const views::AppServices services = services_;
    const bool on = services_.cells.read(state::appSettingProvider).developerMode;
    return ui::generateSection({views::ListItem::toggle(
        [services](bool value) { tools::setDeveloperMode(services.cells, value); }, toolsText(t.developerMode()), on)});
  }

  QWidget* options() {
    const AppLocalizations& t = currentAppLocalizations();
    auto row = [](const QString& title, std::function<void()> tap) {
      return new views::ListItem({.title = toolsText(title)}, std::move(tap));
    };
    std::vector<QWidget*> rows{
        row(t.messageTest(), [this] { messageTest(); }),
        row(t.logsTest(), [this] { tools::runLogsTest(services_.cells); }),
    };
    if (kCanCrashCore)
      rows.push_back(row(t.crashTest(), [this] { detach(services_.run([this] { return crashTest(); })); }));
    if (services_.action(state::commonActionProvider).selfUpdateSuffix())
      rows.push_back(row(t.updateDownloadTest(), [this] { updateDownloadTest(); }));
    rows.push_back(row(t.clearData(), [this] { detach(services_.run([this] { return clearData(); })); }));
    rows.push_back(row(t.pruneCache(), [this] {
      // The task captures the address of the action instead of the page, so its body reads nothing
      // of this object.
      StoreAction* store = &services_.action(state::storeActionProvider);
      detach(services_.run([store] { return store->shakingStore(); }));
    }));
    return ui::generateSection(std::move(rows), t.options());
  }

  void messageTest() {
    DialogService* d = services_.dialogs();
    if (!d) return;
    for (const auto& [level, text] : tools::messageTestBanners(currentAppLocalizations())) d->showBanner(text, level);
  }

  void updateDownloadTest() {
    // While an update check holds its loading flag, the tap is dropped, not queued for later.
    if (services_.cells.read(state::loadingProvider(LoadingTag::checkUpdate))) return;
    CommonAction* common = &services_.action(state::commonActionProvider);
    // Started, not awaited: it reports through its own banners.
    detach(services_.run([common] { return common->testUpdateDownload(); }));
  }

  Task<void> crashTest() {
    DialogService* d = services_.dialogs();
    if (!d) co_return;
    auto asking = d->showMessage(currentAppLocalizations().confirmForceCrashCore(), {.destructive = true});
    const std::optional<bool> sure = co_await asking;
    if (!sure.value_or(false)) co_return;
    CoreAction* core = &services_.action(state::coreActionProvider);
    detach(services_.run([core] { return core->crash(); }));
  }

  // Waits for the clearing to end, so the detached task that runs this lasts as long as the work
  // it started.
  Task<void> clearData() {
    DialogService* d = services_.dialogs();
    if (!d) co_return;
    const AppLocalizations& t = currentAppLocalizations();
    auto asking = d->showMessage(t.confirmClearAllData(), {.confirmText = t.clearData(), .destructive = true});
    const std::optional<bool> sure = co_await asking;
    // A dialog that ends without an answer yields no value, which counts as a refusal; only an
    // explicit true goes on.
    if (!sure.value_or(false)) co_return;
    StoreAction* store = &services_.action(state::storeActionProvider);
    auto clearing = services_.run([store] { return store->handleClear(); });
    co_await clearing;
  }

  views::AppServices services_;
  ToolsList* list_ = nullptr;
  views::Scaffold* scaffold_ = nullptr;
  // Initialised from services_.cells, so it has to stay declared after services_.
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

}  // namespace

QWidget* developerView(const views::AppServices& services) { return new DeveloperPage(services); }

}  // namespace quorvex::pages
