/*
 * Shows the backup page and runs its jobs: a remote section for the WebDAV account, a local
 * section and the restore options. A tapped row leads to a method of the page that gathers what
 * the job needs (a client, a restore option, a file) and then passes a deliver or fetch step to
 * startBackup or startRestore. Those detach runBackupJob, which runs without the page and raises
 * the shared loading flag. The page watches that flag, the stored account and the restore
 * strategy, and rebuilds its rows or its scaffold from them. The connection controller is shared
 * with the indicator in the remote section and supplies the client for remote jobs.
 */
#include "app/common/app_path.h"
#include "app/features/tools/webdav_account.h"
#include "app/models/app_settings.h"
#include "app/net/dav_client.h"
#include "app/pages/tools/tools_glyphs.h"
#include "app/pages/tools/tools_pages.h"
#include "app/pages/tools/tools_parts.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/providers/actions/backup_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/views/forms/config_items.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/list_item.h"
#include "app/views/page_host.h"
#include "app/views/scaffold.h"

#include <QPainter>
#include <QResizeEvent>

namespace quorvex::pages {

namespace {

// ---- the jobs: free coroutines, so that a job outlives the screen ----

Task<bool> saveArchiveLocally(DialogService* dialogs, std::string archivePath) {
  // Without a dialog service nothing can be saved, and false makes runBackupJob end without the
  // success alert. A save dialog that yields no path ends the same way.
  if (!dialogs) co_return false;
  auto saving = dialogs->saveFile(
      {.suggestedName = QString::fromStdString(getBackupFileName()), .preparedFile = QString::fromStdString(archivePath)});
  const std::optional<QString> saved = co_await saving;
  co_return saved.has_value();
}

// The client is taken as a shared pointer by value, so the coroutine's frame keeps it alive for
// the whole transfer. True is returned only if the await comes back normally.
Task<bool> uploadArchive(std::shared_ptr<DAVClient> client, std::string archivePath) {
  auto uploading = client->upload(QString::fromStdString(archivePath));
  co_await uploading;
  co_return true;
}

// Gives an already chosen path the shape of a fetch step. As a free coroutine with a by-value
// parameter it keeps its own copy of the path, whereas a capturing lambda that was itself a
// coroutine would depend on the lambda object staying alive.
Task<std::optional<std::string>> pickedArchive(std::string picked) { co_return picked; }

// Returns the same target path it was given, once the client has finished the download to it.
Task<std::optional<std::string>> downloadArchive(std::shared_ptr<DAVClient> client, std::string target) {
  auto downloading = client->download(QString::fromStdString(target));
  co_await downloading;
  co_return target;
}

// Runs `job` under the backup loading flag; a failure is logged and shown
// as an alert titled `title`, a result of true as the success alert. A job
// started while another one runs gets the backup gate's refusal here.
Task<void> runBackupJob(views::AppServices services, std::function<Task<bool>()> job, QString title, QString success) {
  auto running = services.loadingRun(std::move(job), LoadingTag::backup_restore, false, title.toStdString());
  const std::optional<bool> done = co_await running;
  // An empty result and a false one both end here; only true goes on to the success alert.
  if (!done || !*done) co_return;
  // The dialog service is asked for after the job, so no pointer to it is held across a wait that
  // may be long.
  DialogService* d = services.dialogs();
  if (!d) co_return;
  auto telling = d->showAlert(success, {.title = title});
  co_await telling;
}

void startBackup(views::AppServices services, BackupAction::Deliver deliver) {
  const AppLocalizations& t = currentAppLocalizations();
  // The job keeps only a pointer to the action, so the action has to stay alive until the detached
  // job ends.
  BackupAction* backup = &services.action(state::backupActionProvider);
  detach(runBackupJob(services, [backup, deliver] { return backup->backup(deliver); }, t.backup(), t.backupSuccess()));
}

void startRestore(views::AppServices services, RestoreOption option, BackupAction::Fetch fetch) {
  const AppLocalizations& t = currentAppLocalizations();
  BackupAction* backup = &services.action(state::backupActionProvider);
  // The lambda is a plain function that returns the action's task. It captures its values by copy,
  // since startRestore returns while the job is still running, and takes nothing from the page.
  detach(runBackupJob(services, [backup, option, fetch] { return backup->restore(option, fetch); }, t.restore(),
                      t.restoreSuccess()));
}

QWidget* plainRow(const QString& title, std::function<void()> tap) {
  return new views::ListItem({.title = toolsText(title)}, std::move(tap));
}

// "Connectivity: " and the indicator on one line.
class ConnectivityLine : public ui::View {
 public:
  ConnectivityLine(QWidget* text, QWidget* indicator) : text_(text), indicator_(indicator) {
    text_->setParent(this);
    indicator_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints{});
    // The 16 added to the text's width is a gap of 2 and the indicator's 14, so a text 90 wide
    // measures 106 and the indicator is placed from 92 to 106. resizeEvent relies on the same sum.
    return c.constrain(QSizeF(t.width() + 16, std::max(t.height(), 16.0)));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints{});
    text_->setGeometry(QRectF(0, (height() - t.height()) / 2, t.width(), t.height()).toRect());
    indicator_->setGeometry(QRectF(t.width() + 2, (height() - 14) / 2, 14, 14).toRect());
  }

 private:
  QWidget* text_;
  QWidget* indicator_;
};

// The two rows of the restore-option dialog.
QWidget* restoreOptionsDialog(QWidget* parent) {
  const AppLocalizations& t = currentAppLocalizations();
  // The rows close the dialog through this parent, and the guarded pointer turns a tap that comes
  // after its deletion into nothing.
  QPointer<QWidget> at(parent);
  auto row = [at](const QString& title, RestoreOption option) {
    auto* item = new views::ListItem({.title = toolsText(title)}, [at, option] {
      // The option travels as an int inside the variant; pickRestoreOption turns it back into the
      // enum, so both ends must change together.
      if (at) ui::closeDialog(at, QVariant(static_cast<int>(option)));
    });
    // The name's data is passed with its explicit length, so nothing here relies on a terminating
    // zero.
    item->setObjectName(QStringLiteral("restoreOption_") +
                        QString::fromLatin1(enumName(option).data(), int(enumName(option).size())));
    return item;
  };
  auto* rows = ui::generateGroup({row(t.restoreOnlyConfig(), RestoreOption::onlyProfiles),
                                  row(t.restoreAllData(), RestoreOption::all)});
  return new ui::AlertDialog({.title = t.restore(), .content = rows}, parent);
}

}  // namespace

// ---- the indicator ----

DavConnectionIndicator::DavConnectionIndicator(std::shared_ptr<tools::DAVConnectionController> controller, QWidget* parent)
    : View(parent), controller_(std::move(controller)) {
  // The controller is the page's and outlives a rebuilt indicator.
  controller_->setListener(tasks_.guard([this] { follow(); }));
  // Takes over the controller's present value at once; until follow has run there is neither a dot
  // nor a spinner to see.
  follow();
}

DavConnectionIndicator::~DavConnectionIndicator() = default;

void DavConnectionIndicator::follow() {
  // The value has three states: empty shows the spinner, true a dot in the success colour, false a
  // dot in the error colour.
  shown_ = controller_->value();
  // The check of spinner_ keeps a second empty value in a row from stacking another spinner on the
  // first.
  if (!shown_ && !spinner_) {
    spinner_ = new ui::ActivityIndicator(false, this);
    spinner_->setGeometry(rect());
    spinner_->show();
  } else if (shown_ && spinner_) {
    delete spinner_;
    // Cleared so that a later empty value creates a new spinner and layoutChildren does not touch
    // the deleted one.
    spinner_ = nullptr;
  }
  update();
}

QSizeF DavConnectionIndicator::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(12, 12)); }

void DavConnectionIndicator::layoutChildren() {
  if (spinner_) spinner_->setGeometry(rect());
}

void DavConnectionIndicator::paintEvent(QPaintEvent*) {
  // With no value yet, the spinner child is drawn in place of the dot.
  if (!shown_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const auto scheme = ui::colorScheme(this);
  p.setBrush((*shown_ ? scheme->success() : scheme->error).toQColor());
  const double d = 12;
  p.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
}

// ---- the screen ----

BackupAndRestore::BackupAndRestore(views::AppServices services,
                                   std::shared_ptr<tools::DAVConnectionController> controller, QWidget* parent)
    : PageHost(parent),
      services_(services),
      controller_(controller ? std::move(controller) : std::make_shared<tools::DAVConnectionController>()) {
  list_ = new ToolsList([] { return std::size_t(3); }, [this](std::size_t i) { return buildBlock(i); });
  views::ScaffoldArgs args;
  args.title = currentAppLocalizations().backupAndRestore();
  args.body = list_;
  scaffold_ = new views::Scaffold(std::move(args), this);
  setFillsOnly();
  hostPage(scaffold_);
  // A change of account needs both steps: the controller gets the new account to work with, and
  // the list rebuilds the remote section, whose rows differ with and without an account.
  bindings_.watch(state::davSettingProvider, [this](const std::optional<DAVProps>&) {
    updateDAVClient();
    list_->refresh();
  });
  bindings_.watch(state::loadingProvider(LoadingTag::backup_restore), [this](bool) {
    // Set by a press of a button of this page: the scaffold changes
    // once that press is over.
    ui::FrameScheduler::instance().scheduleMicrotask([this] { applyLoading(); }, this);
  });
  bindings_.onFieldChange(state::appSettingProvider, &AppSettingProps::restoreStrategy,
                          [this](const auto&) { list_->refresh(); });
}

BackupAndRestore::~BackupAndRestore() {
  // The bindings go first, so that no cell change calls into a page that is being torn down. The
  // controller is disposed even when it was passed in, so a caller must not expect to use it after
  // the page. Indicators still hold it by shared pointer until they are deleted as children.
  bindings_.clear();
  controller_->dispose();
}

void BackupAndRestore::updateDAVClient() {
  // The task captures the controller and the account but not the page, and runs in the
  // controller's own scope. The shared pointer keeps the controller alive while the update is
  // under way.
  auto controller = controller_;
  const std::optional<DAVProps> account = services_.cells.read(state::davSettingProvider);
  detach(controller->taskScope().start([controller, account] { return controller->update(account); }));
}

void BackupAndRestore::applyLoading() {
  const bool loading = services_.cells.read(state::loadingProvider(LoadingTag::backup_restore));
  if (scaffold_->args().isLoading == loading) return;
  // The arguments are built afresh, so a field that is not copied here falls back to its default.
  // Any further argument set in the constructor has to be carried over here too.
  views::ScaffoldArgs next;
  next.title = scaffold_->args().title;
  next.body = scaffold_->args().body;
  next.isLoading = loading;
  scaffold_->setArgs(std::move(next));
}

QWidget* BackupAndRestore::buildBlock(std::size_t index) {
  // The indexes match the count of three given to the list in the constructor.
  switch (index) {
    case 0: return remoteSection();
    case 1: return localSection();
    default: return optionsSection();
  }
}

QWidget* BackupAndRestore::remoteSection() {
  const AppLocalizations& t = currentAppLocalizations();
  const std::optional<DAVProps> account = services_.cells.read(state::davSettingProvider);
  std::vector<QWidget*> rows;
  if (!account) {
    auto* bind = new ui::TonalButton(ui::TonalButtonSize::compact, nullptr, t.bind(), [this] {
      detach(services_.run([this] { return showAddWebDAV(std::nullopt); }));
    });
    bind->setObjectName(QStringLiteral("bindWebDAV"));
    rows.push_back(new views::ListItem(
        {.title = toolsText(t.noInfo()), .subtitle = toolsText(t.pleaseBindWebDAV()), .trailing = bind}));
    remoteTitles_ = {t.noInfo()};
  } else {
    const QString user = QString::fromStdString(account->user);
    // The form opens with the account as it was when this row was built; the watch on the account
    // rebuilds the row after each change.
    auto* edit = new ui::TonalButton(ui::TonalButtonSize::compact, nullptr, t.edit(), [this, account] {
      detach(services_.run([this, account] { return showAddWebDAV(account); }));
    });
    edit->setObjectName(QStringLiteral("editWebDAV"));
    auto* indicator = new DavConnectionIndicator(controller_);
    indicator->setObjectName(QStringLiteral("davIndicator"));
    rows.push_back(new views::ListItem({.title = new ui::TooltipLabel(user, std::nullopt, 1),
                                        .leading = toolsIcon(ToolsGlyphs::account()),
                                        .subtitle = new ConnectivityLine(toolsText(t.connectivity()), indicator),
                                        .trailing = edit}));
    const QString fileName = QString::fromStdString(account->fileName);
    views::ListItemInputArgs input;
    input.maxLength = tools::kBackupNameLimit;
    input.resetValue = QStringLiteral("backup.zip");
    // The same check guards handleChange, so the dialog and the store agree on which names are
    // acceptable.
    input.validator = [](const QString& text) { return tools::backupNameIssue(text, currentAppLocalizations()); };
    rows.push_back(views::ListItem::input(
        t.file(),
        [this](std::optional<QString> text) { handleChange(text); },
        toolsText(fileName), toolsText(t.file()), fileName, std::move(input)));
    rows.push_back(plainRow(t.backup(), [this] { detach(services_.run([this] { return backupOnWebDAV(); })); }));
    rows.push_back(plainRow(t.restore(), [this] { detach(services_.run([this] { return restoreOnWebDAV(); })); }));
    remoteTitles_ = {user, t.file(), t.backup(), t.restore()};
  }
  return ui::generateSection(std::move(rows), t.remote());
}

QWidget* BackupAndRestore::localSection() {
  const AppLocalizations& t = currentAppLocalizations();
  return ui::generateSection(
      {plainRow(t.backup(), [this] { detach(services_.run([this] { return backupOnLocal(); })); }),
       plainRow(t.restore(), [this] { detach(services_.run([this] { return restoreOnLocal(); })); })},
      t.local());
}

QWidget* BackupAndRestore::optionsSection() {
  const AppLocalizations& t = currentAppLocalizations();
  // The field is bound straight to the settings cell, so a choice is written there and comes back
  // through the constructor's watch on restoreStrategy.
  auto* strategy = views::bindOptions(
      views::cellField(services_.cells, state::appSettingProvider, &AppSettingProps::restoreStrategy),
      {RestoreStrategy::compatible, RestoreStrategy::override}, restoreStrategyLabel,
      [](const AppLocalizations& l) { return l.restoreStrategy(); });
  return ui::generateSection({strategy}, t.options());
}

void BackupAndRestore::handleChange(const std::optional<QString>& name) {
  // No name means there is nothing to store, and the account stays as it is.
  if (!name) return;
  // The dialog's check ran; a name that still fails it is not stored.
  if (tools::backupNameIssue(*name, currentAppLocalizations())) return;
  auto& notifier = services_.cells.notifier(state::davSettingProvider);
  // The name is put into the account as stored now, not into the copy the row was built from.
  // Setting it triggers the account watch, which updates the client and rebuilds the rows.
  notifier.setValue(tools::withBackupName(notifier.state(), *name));
}

Task<void> BackupAndRestore::showAddWebDAV(std::optional<DAVProps> account) {
  auto shown = showWebDavForm(this, services_, std::move(account));
  // The form's result is not used; the page learns of a changed account through its watch.
  co_await shown;
}

Task<std::optional<RestoreOption>> BackupAndRestore::pickRestoreOption() {
  auto shown = ui::showFloatingDialogValue(this, [](QWidget* parent) { return restoreOptionsDialog(parent); }, true);
  const QVariant v = co_await shown;
  // This has to come before the conversion: an invalid variant converts to 0, which the cast would
  // turn into an option nobody picked.
  if (!v.isValid()) co_return std::nullopt;
  co_return static_cast<RestoreOption>(v.toInt());
}

Task<void> BackupAndRestore::backupOnLocal() {
  DialogService* dialogs = services_.dialogs();
  // Captures the dialog service and not the page, so the save step still works after the page is
  // gone. The pointer may be null, which saveArchiveLocally checks.
  startBackup(services_, [dialogs](std::string path) { return saveArchiveLocally(dialogs, std::move(path)); });
  // Nothing is awaited here, so this statement is what makes the function a coroutine.
  co_return;
}

Task<void> BackupAndRestore::restoreOnLocal() {
  // The option is asked for first and the file second. Leaving either dialog without a choice
  // returns before startRestore, so the loading flag is never raised for it.
  auto asking = pickRestoreOption();
  const std::optional<RestoreOption> option = co_await asking;
  if (!option) co_return;
  DialogService* d = services_.dialogs();
  if (!d) co_return;
  auto picking = d->pickFile();
  const std::optional<QString> picked = co_await picking;
  if (!picked) co_return;
  const std::string path = picked->toStdString();
  // The target path offered by the action is ignored, and the picked file's own path is returned
  // in its place.
  startRestore(services_, *option, [path](std::string) { return pickedArchive(path); });
}

Task<void> BackupAndRestore::backupOnWebDAV() {
  std::shared_ptr<DAVClient> client = controller_->client();
  // Without a client the tap has no effect: no job starts and no alert appears.
  if (!client) co_return;
  startBackup(services_, [client](std::string path) { return uploadArchive(client, std::move(path)); });
}

Task<void> BackupAndRestore::restoreOnWebDAV() {
  // The client is taken before the dialog opens, so a restore uses the connection that was current
  // at the tap even if the account changes while the dialog is up.
  std::shared_ptr<DAVClient> client = controller_->client();
  if (!client) co_return;
  auto asking = pickRestoreOption();
  const std::optional<RestoreOption> option = co_await asking;
  if (!option) co_return;
  startRestore(services_, *option, [client](std::string target) { return downloadArchive(client, std::move(target)); });
}

QWidget* backupView(const views::AppServices& services) { return new BackupAndRestore(services); }

Task<QVariant> showWebDavForm(QWidget* context, views::AppServices services, std::optional<DAVProps> account) {
  // Both routes take the builder by move and may run it after this function returns, hence the
  // captures by value. The caller awaits the returned task, which yields true when the form
  // reports that it is done.
  auto build = [services, account]() -> QWidget* {
    auto* form = new WebDAVForm(services, account);
    form->setObjectName(QStringLiteral("webDAVForm"));
    // Called by the form itself.
    form->onDone = [form] { views::closeRouteWith(form, QVariant(true)); };
    return form;
  };
  // A narrow window shows the form as a page of its own.
  if (ui::isMobileView(context)) return ui::showExtend(context, std::move(build), ui::ExtendProps{.forcePage = true});
  return ui::showFormSheet(context, std::move(build), ui::SheetProps{});
}

}  // namespace quorvex::pages
