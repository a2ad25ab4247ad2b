/*
 * Shows the stored rule providers as a list page, with row menus, an editor, a read-only preview,
 * URL and file import, an options form and deletion. The page keeps a copy of the provider store's
 * list, refreshed by a watch, and a file time per provider id that is read asynchronously after
 * the list arrives. Single writes go through putDirarProvider, while the batch import, deletion
 * and reordering reach the action or the store directly. The list on screen then changes through
 * the watch, not through the code that wrote. ProviderForm only edits a copy of a record and hands
 * it to its callback, and runOptions stores it after the sheet has closed.
 */
#include "app/pages/resources/dirar_providers_view.h"

#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/common/file_helpers.h"
#include "app/common/text_helpers.h"
#include "app/editor/code_forge_document.h"
#include "app/features/resources/resources_model.h"
#include "app/l10n/app_localizations.h"
#include "app/views/forms/editor_entry.h"
#include "app/pages/resources/resources_parts.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/runtime_cells.h"
#include "app/core/core_handler.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/named_url_form.h"
#include "app/views/external_providers_sliver.h"
#include "app/views/subscription_views.h"

#include <QPointer>
#include <QResizeEvent>

#include <filesystem>

namespace quorvex::pages {

namespace {

// The length is passed along with the pointer, so the name need not end in a null character.
QString behaviorName(RuleProviderBehavior b) {
  const auto n = enumName(b);
  return QString::fromUtf8(n.data(), static_cast<int>(n.size()));
}

// Does nothing when there are no dialogs. The alert is detached, so the caller goes on without
// waiting for it to be dismissed.
void tipAlert(const views::AppServices& services, const QString& body) {
  if (DialogService* d = services.dialogs()) {
    AlertOptions o;
    o.title = currentAppLocalizations().tip();
    detach(d->showAlert(body, o));
  }
}

// The editor's save: a name when the title is blank, a taken name refused,
// then the content through the library action; the editor closes only when
// that stored it.
Task<void> saveProviderFromEditor(views::AppServices services, QWidget* page, QString title,
                                  std::optional<DirarProvider> edited, EditorContentPtr content) {
  // The page can go while the name dialog or the store operation is awaited; the guard turns null
  // then, and the close at the end is skipped.
  QPointer<QWidget> guard(page);
  const AppLocalizations& t = currentAppLocalizations();
  // The edited record's own id is left out, so saving under an unchanged name is not refused as
  // taken. A new provider has no id to leave out.
  const std::set<std::string> reserved = resources::reservedLabels(
      services.cells.notifier(state::dirarProvidersProvider).value(),
      edited ? std::optional<Int>(edited->id) : std::nullopt);
  // Trimmed before the comparison: with "ads" taken, a title of " ads " is refused as well.
  QString label = title.trimmed();
  if (label.isEmpty()) {
    DialogService* dialogs = services.dialogs();
    if (!dialogs) co_return;
    // The validator holds its own copy of the reserved names, and the trimmed answer still passes
    // the check below, as a typed title does. Cancelling the dialog ends the save with nothing
    // written and the editor left open.
    auto asking = dialogs->showTextInput(
        {.title = t.save(),
         .hint = t.name(),
         .validator = [reserved](const QString& s) { return resources::validateLabel(s, reserved); },
         .maxLength = static_cast<int>(kMaxLabelLength)},
        page);
    const std::optional<QString> answer = co_await asking;
    if (!answer || answer->trimmed().isEmpty()) co_return;
    label = answer->trimmed();
  }
  if (reserved.count(label.toStdString())) {
    tipAlert(services, t.existsTip(t.name()));
    co_return;
  }
  // An edit starts from the existing record, so the fields not set here carry over; otherwise a
  // fresh record is made. The label is set in both cases, which is what renames an edited one.
  DirarProvider record = edited ? *edited : DirarProvider::create(label.toStdString());
  record.label = label.toStdString();
  const QByteArray bytes = co_await content->readBytes();
  PutProviderOptions o;
  o.content = bytes;
  o.previous = edited;
  const bool stored = co_await putDirarProvider(services, record, o);
  // A failed store leaves the editor and its text in place, so the user can try again.
  if (stored && guard) closeOwnRoute(guard);
}

}  // namespace

// Remote providers and the mrs format are not edited. A tap on such a row opens the preview
// instead, where mrs is turned into text by the core; the editor loads the file as it is.
bool isEditableProvider(const DirarProvider& provider) {
  return !provider.isRemote() && provider.format != RuleProviderFormat::mrs;
}

// Stores the provider under the ruleProviders loading tag, which the page watches to show progress
// and to read file times again afterwards. The result is false when the run gave no stored record,
// and callers use it to decide whether to close or focus anything.
Task<bool> putDirarProvider(views::AppServices services, DirarProvider provider, PutProviderOptions options) {
  DirarProvidersAction* action = services.cells.read(state::dirarProvidersActionProvider);
  auto pending1 = services.loadingRun(
      [action, provider, options] { return action->putProvider(provider, options); }, LoadingTag::ruleProviders, false,
      provider.label);
  const std::optional<DirarProvider> stored = co_await std::move(pending1);
  co_return stored.has_value();
}

// ---- the page ----

DirarProvidersView::DirarProvidersView(const views::AppServices& services, QWidget* parent)
    : LibraryPage(services, resourceTexts(nullptr).ruleProviders(),
                  resourceTexts(nullptr).noRuleProvidersYet(),
                  views::NullStatusIllustration::rules, parent) {
  bindings_.watch(state::dirarProvidersProvider, [this](const state::StoreValue<std::vector<DirarProvider>>& v) {
    // A reload that still carries the previous value counts as loaded, so the list does not fall
    // back to the loading state while it refreshes.
    loaded_ = !v.loading || v.hasValue();
    // Without data the list becomes empty rather than keeping the old rows.
    providers_ = v.data ? *v.data : std::vector<DirarProvider>{};
    // Only new or changed records are read here; the end of an operation, below, reads them all.
    readTimes(false);
    refresh();
  });
  bindings_.watch(state::loadingProvider(LoadingTag::ruleProviders), [this](bool on) {
    // Compared before loading_ is overwritten: only the change from on to off counts, not a
    // repeated off.
    const bool ended = loading_ && !on;
    loading_ = on;
    setLoading(on);
    // An operation of this page ended: the files may have changed.
    if (ended) readTimes(true);
  });
}

// No value means the list is not known yet, while 0 means it is loaded and empty.
std::optional<std::size_t> DirarProvidersView::count() const {
  if (!loaded_) return std::nullopt;
  return providers_.size();
}

// Starts a file time read for the providers that need one. timed_ holds the record the latest read
// was started for, and times_ the result. With `all` false, a record equal to the one in timed_ is
// skipped, so a store change to one of ten providers starts one read. With `all` true the files
// are read again even though the records are equal, since a sync can change a file alone.
void DirarProvidersView::readTimes(bool all) {
  for (const DirarProvider& p : providers_) {
    auto it = timed_.find(p.id);
    if (!all && it != timed_.end() && it->second == p) continue;
    // Set before the read starts, because readTime compares against it when it finishes. The old
    // time is dropped at once, so the row shows no stale age in the meantime.
    timed_[p.id] = p;
    times_.erase(p.id);
    detach(readTime(this, p));
  }
}

// Reads the modification time of the provider's cache file and refreshes the page. The provider is
// taken by value, so the coroutine keeps the record it started with while providers_ may be
// replaced.
Task<void> DirarProvidersView::readTime(DirarProvidersView* self, DirarProvider provider) {
  std::optional<QDateTime> time;
  try {
    const std::string dir = co_await appPath().ruleProviderCacheDirPath();
    const std::optional<FileInfo> info = getFileInfo(provider.path(dir));
    if (info && info->lastModified) time = resourceTime(*info->lastModified);
  } catch (...) {
    // A failure to find the directory or the file counts as no time; the row is still shown.
    time.reset();
  }
  auto it = self->timed_.find(provider.id);
  // The record changed while the file was being looked up, so a newer read has been started for
  // this id. Writing this result would put the old file's time on the new record.
  if (it == self->timed_.end() || !(it->second == provider)) co_return;
  self->times_[provider.id] = time;
  self->refresh();
}

// An entry without a time and a missing entry look the same to the caller: the first was read and
// had none, the second is still being read.
std::optional<QDateTime> DirarProvidersView::timeOf(Int id) const {
  if (auto it = times_.find(id); it != times_.end()) return it->second;
  return std::nullopt;
}

std::vector<ui::PopupMenuItem> DirarProvidersView::addEntries() {
  const AppLocalizations& t = resourceTexts(this);
  return {
      {.label = t.startFromScratch(), .glyph = ResourcesGlyphs::edit(), .action = taskScope().guard([this] {
         openEditor(std::nullopt);
       })},
      {.label = t.importUrl(), .glyph = ResourcesGlyphs::copy(), .action = taskScope().guard([this] { importUrls(); })},
      {.label = t.importFile(), .glyph = ResourcesGlyphs::upload(), .action = taskScope().guard([this] {
         importFile();
       })}};
}

QWidget* DirarProvidersView::buildRow(std::size_t index) {
  const AppLocalizations& t = resourceTexts(this);
  // A copy, since the tap and menu actions outlive this call and providers_ is replaced with every
  // store change.
  const DirarProvider provider = providers_[index];
  ResourceRowArgs row;
  views::ChipTitleArgs ct;
  ct.title = QString::fromStdString(provider.label);
  ct.chipLabel = behaviorName(provider.behavior);
  ct.style = ui::AppTextStyle::body;
  row.title = new views::PlacedChipTitle(ct);
  row.subtitle = new ui::StyledText(provider.isRemote() ? t.remote() : t.local());
  row.trailing = new AgeText(timeOf(provider.id), true);
  // A row that cannot be edited still opens something: a remote text provider has no preview item
  // in its menu but is previewed by a tap.
  row.onTap = [this, provider] {
    if (isEditableProvider(provider)) openEditor(provider);
    else openPreview(provider);
  };
  row.menu = menuOf(provider);
  QWidget* w = resourceRow(std::move(row));
  w->setObjectName(QString::number(provider.id));
  return w;
}

// The items depend on origin and format. A local text provider gets edit, options and delete; a
// local mrs one gets preview, options and delete; a remote text one gets sync, options and delete;
// a remote mrs one gets preview, sync, options and delete.
std::vector<ui::PopupMenuItem> DirarProvidersView::menuOf(const DirarProvider& provider) {
  const AppLocalizations& t = resourceTexts(this);
  const views::AppServices services = services_;
  std::vector<ui::PopupMenuItem> items;
  if (isEditableProvider(provider))
    items.push_back({.label = t.edit(), .glyph = ResourcesGlyphs::edit(), .action = taskScope().guard([this, provider] {
                       openEditor(provider);
                     })});
  if (provider.format == RuleProviderFormat::mrs)
    items.push_back({.label = t.preview(),
                     .glyph = ResourcesGlyphs::preview(),
                     .action = taskScope().guard([this, provider] { openPreview(provider); })});
  // The action captures the services and the record but not the page, so unlike its neighbours it
  // does not go through the task scope's guard.
  if (provider.isRemote())
    items.push_back({.label = t.sync(), .glyph = ResourcesGlyphs::refresh(), .action = [services, provider] {
                       // No content is set: refresh asks the action to fetch the provider again,
                       // with the same record as both the new and the previous state.
                       PutProviderOptions o;
                       o.previous = provider;
                       o.refresh = true;
                       detach(putDirarProvider(services, provider, o));
                     }});
  items.push_back({.label = t.options(),
                   .glyph = ResourcesGlyphs::options(),
                   .action = taskScope().guard([this, provider] { showOptions(provider); })});
  items.push_back({.label = t.delete_(),
                   .glyph = views::FormPageGlyphs::trash(),
                   .action = taskScope().guard([this, provider] {
                     detach(services_.run([this, provider] { return runDelete(this, provider); }));
                   }),
                   .destructive = true});
  return items;
}

// providers_ is not touched here; the new order comes back through the watch on the store.
void DirarProvidersView::reorder(std::size_t from, std::size_t to) {
  detach(services_.cells.notifier(state::dirarProvidersProvider).order(from, to));
}

// Opens the editor on an existing provider, or on an empty document when there is none. The
// callbacks capture the services and the record by value and never the page, because the editor is
// a route of its own.
void DirarProvidersView::openEditor(std::optional<DirarProvider> provider) {
  const views::AppServices services = services_;
  EditorPageArgs a;
  a.title = provider ? QString::fromStdString(provider->label) : QString();
  a.titleEditable = true;
  a.language = Language::yaml;
  a.schema = EditorSchema::provider;
  if (provider) {
    const DirarProvider p = *provider;
    a.loadDocument = [p]() -> Task<std::optional<CodeForgeDocument>> {
      // The inner coroutine takes the record as a parameter, which is copied into its frame.
      // Captures of a lambda live in the lambda object, so reading them after a co_await would
      // depend on that object still existing.
      return [](DirarProvider pr) -> Task<std::optional<CodeForgeDocument>> {
        const std::string dir = co_await appPath().ruleProviderCacheDirPath();
        auto awaited = co_await openEditorFile(QString::fromStdString(pr.path(dir)));
        co_return std::move(awaited);
      }(p);
    };
  } else {
    a.content = QString();
  }
  a.onSave = [services, provider](QWidget* page, const QString& title, EditorContentPtr content) -> std::optional<Task<void>> {
    return saveProviderFromEditor(services, page, title, provider, content);
  };
  // Read now and copied, so that the question on leaving does not need this page for its text.
  const QString tip = resourceTexts(this).tip();
  // The result tells whether the editor may close by itself: true lets it go, false keeps it.
  a.onPop = [services, provider, tip](QWidget* page, const QString& title, EditorContentPtr content) -> Task<bool> {
    return [](views::AppServices sv, QWidget* p, QString ti, std::optional<DirarProvider> ed, EditorContentPtr c,
              QString tipTitle) -> Task<bool> {
      DialogService* d = sv.dialogs();
      if (!d) co_return true;
      // Three outcomes: no answer stays in the editor, "no" leaves without saving, "yes" saves.
      const std::optional<bool> answer = co_await d->showSaveChanges(tipTitle);
      if (!answer) co_return false;
      if (!*answer) co_return true;
      co_await saveProviderFromEditor(sv, p, ti, ed, c);
      // False even after a successful save, since saveProviderFromEditor closes the route itself.
      // When the save was refused, for example over a taken name, the editor has to stay open.
      co_return false;
    }(services, page, title, provider, content, tip);
  };
  detach(ui::pushPage(this, [services, a]() -> QWidget* { return views::buildEditorPage(services, a); }));
}

// Opens the provider read-only. Without onSave and onPop there is no title to edit and no question
// about changes.
void DirarProvidersView::openPreview(const DirarProvider& provider) {
  const views::AppServices services = services_;
  EditorPageArgs a;
  a.title = QString::fromStdString(provider.label);
  a.language = Language::yaml;
  a.schema = EditorSchema::provider;
  a.readOnly = true;
  CoreQueriesAction& core = services.action(state::coreQueriesActionProvider);
  const DirarProvider p = provider;
  // `core` is a reference, but capturing it by value copies the action object; both copies are
  // then passed as parameters, to be held in the coroutine's frame.
  a.loadDocument = [p, core]() -> Task<std::optional<CodeForgeDocument>> {
    return [](DirarProvider pr, CoreQueriesAction c) -> Task<std::optional<CodeForgeDocument>> {
      const std::string dir = co_await appPath().ruleProviderCacheDirPath();
      // An mrs file is not opened as text: the core dumps its rules and the document is made from
      // that string. Other formats are opened straight from the cache file.
      if (pr.format == RuleProviderFormat::mrs) {
        auto dumping = c.dumpRuleSet(pr.path(dir));
        const std::string text = co_await dumping;
        auto awaited = co_await CodeForgeDocument::fromText(QString::fromStdString(text));
        co_return std::move(awaited);
      }
      auto awaited = co_await openEditorFile(QString::fromStdString(pr.path(dir)));
      co_return std::move(awaited);
    }(p, core);
  };
  detach(ui::pushPage(this, [services, a]() -> QWidget* { return views::buildEditorPage(services, a); }));
}

void DirarProvidersView::importUrls() { detach(services_.run([this] { return runImportUrls(this); })); }
void DirarProvidersView::importFile() { detach(services_.run([this] { return runImportFile(this); })); }

// Asks for one or more URLs and adds a provider for each. A single entry keeps the name typed for
// it and gets the keyboard focus once shown; several go through a batch run with generated names.
Task<void> DirarProvidersView::runImportUrls(DirarProvidersView* self) {
  const AppLocalizations& t = resourceTexts(self);
  const std::vector<DirarProvider> current = self->providers_;
  std::set<std::string> reserved = resources::reservedLabels(current);
  views::NamedUrlsFormArgs args;
  args.title = t.importUrl();
  // Local providers have no URL and are left out, so an empty string never counts as an existing
  // one.
  for (const DirarProvider& p : current)
    if (!p.url.empty()) args.existing.insert(p.url);
  args.urlValidator = [](const QString& s) { return resources::validateProviderUrl(s); };
  args.labelValidator = [reserved](const QString& s) { return resources::validateLabel(s, reserved, true); };
  const std::optional<std::vector<views::NamedUrl>> entries = co_await views::showNamedUrlsForm(self, std::move(args));
  // A cancelled form and a form without entries both end here with nothing added.
  if (!entries || entries->empty()) co_return;
  const views::AppServices services = self->services_;
  if (entries->size() == 1) {
    const views::NamedUrl e = entries->front();
    const std::string url = e.url.trimmed().toStdString();
    std::string label = e.label.trimmed().toStdString();
    // A blank name is replaced by one based on the URL and made unique against the names reserved
    // when the form was opened.
    if (label.empty()) label = resources::uniqueLabel(resources::urlLabelBase(url), reserved);
    // Storing can outlast the page, so the pointer is checked after the await and again inside the
    // predicate, which runs later still.
    QPointer<DirarProvidersView> page(self);
    auto putting = putDirarProvider(services, DirarProvider::create(label, url), PutProviderOptions());
    const bool stored = co_await putting;
    // The keys that added it go to its row, not back to the rows' start.
    if (stored && page)
      page->focusRowWhenShown([page, label](std::size_t i) {
        // The row is found by its label because its index is not known here: it appears when the
        // store's change reaches providers_. The bounds check covers a list that shrank in
        // between.
        return page && i < page->providers_.size() && page->providers_[i].label == label;
      });
    co_return;
  }
  std::vector<std::string> urls;
  for (const views::NamedUrl& e : *entries) urls.push_back(e.url.trimmed().toStdString());
  // The labels are made for the whole batch at once and match the URLs by index, so labels[2]
  // belongs to urls[2].
  const std::vector<std::string> labels = resources::batchLabels(urls, reserved);
  std::vector<DirarProvider> records;
  for (std::size_t i = 0; i < urls.size(); ++i) records.push_back(DirarProvider::create(labels[i], urls[i]));
  DirarProvidersAction* action = services.cells.read(state::dirarProvidersActionProvider);
  const std::shared_ptr<ActionContext> context = services.cells.read(state::actionContextProvider);
  auto pending2 = context->batchRun<DirarProvider>(
      std::move(records),
      [action](const DirarProvider& p) -> Task<void> {
        // As with the editor's loader, the action and the record are parameters of the inner
        // coroutine, so they live in its frame and not in the lambda.
        return [](DirarProvidersAction* a, DirarProvider pr) -> Task<void> { co_await a->putProvider(pr); }(action, p);
      },
      [](const DirarProvider& p) { return p.url; }, LoadingTag::ruleProviders);
  co_await std::move(pending2);
}

// Adds a local provider from a picked file: the bytes become its content and the file name its
// label. No URL is given to the record.
Task<void> DirarProvidersView::runImportFile(DirarProvidersView* self) {
  DialogService* d = self->services_.dialogs();
  if (!d) co_return;
  const views::AppServices services = self->services_;
  auto pending3 = services.run([d] { return d->pickFile(); });
  const std::optional<std::optional<QString>> picked = co_await std::move(pending3);
  // Two levels of optional: the outer is empty when the run itself gave no result, the inner when
  // no file was chosen.
  if (!picked || !*picked) co_return;
  const QString path = **picked;
  auto pending4 = services.run([path] { return readBytes(path); });
  const std::optional<QByteArray> bytes = co_await std::move(pending4);
  if (!bytes) co_return;
  const std::string name = std::filesystem::path(path.toStdString()).filename().string();
  // Names are reserved from the list as it is after picking and reading, not as it was when the
  // dialog opened.
  const std::string label = resources::uniqueLabel(fileStem(name), resources::reservedLabels(self->providers_));
  PutProviderOptions o;
  o.content = *bytes;
  co_await putDirarProvider(services, DirarProvider::create(label), o);
}

void DirarProvidersView::showOptions(const DirarProvider& provider) {
  detach(services_.run([this, provider] { return runOptions(this, provider); }));
}

Task<void> DirarProvidersView::runOptions(DirarProvidersView* self, DirarProvider provider) {
  // The provider's own label is excluded, so the form accepts an unchanged name.
  const std::set<std::string> others = resources::reservedLabels(self->providers_, provider.id);
  // Shared between this coroutine and the form's callback. It stays empty unless the form was
  // submitted with valid values, which is how a dismissed sheet is told apart.
  auto result = std::make_shared<std::optional<DirarProvider>>();
  auto shown = ui::showFormSheet(
      self,
      [provider, others, result]() -> QWidget* {
        auto* form = new ProviderForm(provider, others, nullptr);
        // The callback is set after construction because it needs a pointer to the form it closes.
        // The guard keeps it from holding on to a form that is gone.
        QPointer<ProviderForm> guard(form);
        form->setOnDone([guard, result](DirarProvider p) {
          *result = p;
          if (guard) views::closeRouteWith(guard, QVariant(true));
        });
        return form;
      },
      ui::SheetProps{});
  co_await shown;
  // The decision rests on the stored record, not on the value the route was closed with.
  if (!*result) co_return;
  PutProviderOptions o;
  o.previous = provider;
  co_await putDirarProvider(self->services_, **result, o);
}

// Asks before deleting, and names the profiles that use the provider when there are some. Deletion
// remains possible in that case; only the question differs.
Task<void> DirarProvidersView::runDelete(DirarProvidersView* self, DirarProvider provider) {
  DialogService* d = self->services_.dialogs();
  if (!d) co_return;
  DirarProvidersAction* action = self->services_.cells.read(state::dirarProvidersActionProvider);
  const AppLocalizations& t = resourceTexts(self);
  std::vector<Profile> users;
  try {
    users = co_await action->profilesUsing(provider);
  } catch (...) {
    // When the lookup fails the plain question is asked, so a failure here does not block the
    // deletion.
    users.clear();
  }
  QString body;
  const QString label = QString::fromStdString(provider.label);
  if (users.empty()) {
    body = t.deleteTip(label);
  } else {
    QStringList names;
    for (const Profile& p : users) names << QString::fromStdString(p.realLabel());
    body = t.providerInUse(label, names.join(QString::fromLatin1(", ")));
  }
  MessageOptions o;
  o.title = t.tip();
  o.destructive = true;
  o.confirmText = t.delete_();
  const std::optional<bool> answer = co_await d->showMessage(body, o);
  // Dismissing the dialog gives no value, which differs from true just as a refusal does; only an
  // explicit confirmation deletes.
  if (answer != true) co_return;
  auto pending5 = self->services_.run([action, provider] { return action->delProvider(provider); });
  co_await std::move(pending5);
}

// ---- the options form ----

ProviderForm::ProviderForm(DirarProvider provider, std::set<std::string> otherLabels,
                           std::function<void(DirarProvider)> onDone, QWidget* parent)
    : PageHost(parent),
      provider_(std::move(provider)),
      others_(std::move(otherLabels)),
      onDone_(std::move(onDone)),
      name_(std::make_unique<ui::TextEditingController>(QString::fromStdString(provider_.label))),
      url_(std::make_unique<ui::TextEditingController>(QString::fromStdString(provider_.url))) {
  const AppLocalizations& t = resourceTexts(nullptr);
  const bool remote = provider_.isRemote();
  // Typing checks nothing until a submit has failed. From then on every change updates the
  // message, so it disappears as soon as the input is right.
  auto changed = [this](const QString&) {
    if (showIssues_) refresh();
  };
  // For a remote provider the name field leads on to the URL field, and the last field submits.
  // For a local one the name is the only field, so it submits itself.
  auto* nameField = new views::FormRowTextField(
      {.controller = name_.get(),
       .hintText = t.required(),
       .inputAction = remote ? ui::TextInputAction::next : ui::TextInputAction::done,
       .inputFormatters = ui::limitedFormatters({}, static_cast<int>(kMaxLabelLength)),
       .onChanged = changed,
       .onSubmitted = [this, remote] {
         if (!remote) submit();
       }});
  nameRow_ = new views::FormRow({.title = t.name(), .trailing = nameField});
  std::vector<QWidget*> rows{nameRow_};
  if (remote) {
    auto* urlField = new views::FormRowTextField({.controller = url_.get(),
                                                  .hintText = t.required(),
                                                  .keyboardType = ui::KeyboardType::url,
                                                  .inputAction = ui::TextInputAction::done,
                                                  .autocorrect = false,
                                                  .onChanged = changed,
                                                  .onSubmitted = [this] { submit(); }});
    // Made only for a remote provider; for a local one urlRow_ stays null, which refresh relies
    // on.
    urlRow_ = new views::FormRow({.title = t.url(), .trailing = urlField});
    rows.push_back(urlRow_);
  }
  views::FormPageArgs pa;
  pa.title = t.options();
  pa.saveAction = [this] { submit(); };
  pa.children = {ui::generateSection(rows)};
  page_ = new views::FormPage(std::move(pa), this);
  hostPage(page_);
  setFocusProxy(page_);
}

// Members are destroyed before the QWidget base deletes its children, so leaving the page to the
// base would free name_ and url_ while the fields still use them.
ProviderForm::~ProviderForm() {
  // The fields go before the controllers they listen to.
  delete page_;
  page_ = nullptr;
}

// Gives the first problem only, in the order empty name, taken name, bad URL. With an empty name
// and a bad URL, the name is reported and the URL comes up once the name is right. The flag in
// Issue says which row to mark.
std::optional<ProviderForm::Issue> ProviderForm::issue() const {
  const AppLocalizations& t = currentAppLocalizations();
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) return Issue{false, t.emptyTip(t.name())};
  if (others_.count(name.toStdString())) return Issue{false, t.existsTip(t.name())};
  // The URL is checked for remote providers only; a local one has an empty URL that would
  // otherwise be put to the validator.
  if (provider_.isRemote())
    if (auto m = resources::validateProviderUrl(url_->text())) return Issue{true, *m};
  return std::nullopt;
}

// Silent until the first failed submit, even when the input is already invalid.
std::optional<QString> ProviderForm::issueText() const {
  if (!showIssues_) return std::nullopt;
  if (auto i = issue()) return i->message;
  return std::nullopt;
}

// Brings the page's message and the row marks in line with the current input. At most one row is
// marked, and without an issue the message and the marks are cleared.
void ProviderForm::refresh() {
  const std::optional<Issue> i = showIssues_ ? issue() : std::nullopt;
  page_->setErrorMessage(i ? std::optional<QString>(i->message) : std::nullopt);
  nameRow_->setInvalid(i && !i->onUrl);
  if (urlRow_) urlRow_->setInvalid(i && i->onUrl);
}

void ProviderForm::submit() {
  // A failed submit switches the messages on for the rest of the form's life and reports nothing
  // to the owner.
  if (issue()) {
    showIssues_ = true;
    refresh();
    return;
  }
  // The edits go into a copy, so fields the form does not show are passed on unchanged and
  // provider_ keeps the record the form was opened with.
  DirarProvider next = provider_;
  next.label = name_->text().trimmed().toStdString();
  if (provider_.isRemote()) next.url = url_->text().trimmed().toStdString();
  // Comes last because the callback may close the route this form is on.
  if (onDone_) onDone_(next);
}

}  // namespace quorvex::pages
