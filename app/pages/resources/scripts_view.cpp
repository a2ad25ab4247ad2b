/*
 * Lists the stored scripts and lets the user write, import, update, reorder and delete them. A
 * script is a record in the store plus a file in the scripts directory; text from the editor or an
 * import is written to the file first and recorded second, so a failed write leaves no record of
 * it. The page changes the store and never its own scripts_, which the binding refills. Both
 * imports end in handleImport(), and both ways of saving in the editor end in
 * saveScriptFromEditor().
 */
#include "app/pages/resources/scripts_view.h"

#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/common/file_helpers.h"
#include "app/common/text_helpers.h"
#include "app/editor/code_forge_document.h"
#include "app/features/resources/resources_model.h"
#include "app/l10n/app_localizations.h"
#include "app/net/request.h"
#include "app/views/focus_return.h"
#include "app/views/forms/editor_entry.h"
#include "app/pages/resources/resources_parts.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/scripts_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/resource_lists.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/subscription_views.h"

#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

#include <filesystem>

namespace quorvex::pages {

namespace {

ui::GlyphPtr trashGlyph() { return views::FormPageGlyphs::trash(); }

// Stateless makes a sequence cut off at the end an error too: the bytes 61 C3 are an "a" and half
// a character, and they throw instead of giving a replacement character.
QString strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The assignment to QString is what runs the decoding, so hasError() means something only after
  // it.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw FormatException("The file is not UTF-8 text");
  return text;
}

// Not awaited: the caller goes on while the message is open. Without a dialog service nothing is
// shown.
void alert(const views::AppServices& services, const QString& body) {
  if (DialogService* d = services.dialogs()) {
    AlertOptions o;
    o.title = currentAppLocalizations().tip();
    detach(d->showAlert(body, o));
  }
}

}  // namespace

// Returns true when the script was stored, and closes the page itself in that case. On false the
// page stays open with its text. No `edited` means a new script.
Task<bool> saveScriptFromEditor(views::AppServices services, QWidget* page, QString title,
                                std::optional<Script> edited, QString text) {
  // The page can be closed while the name is asked for or the file is written, so it is followed
  // by a pointer that turns null.
  QPointer<QWidget> guard(page);
  const AppLocalizations& t = currentAppLocalizations();
  const std::vector<Script> scripts = services.cells.notifier(state::scriptsProvider).value();
  // A script may keep its own name: saving script 5, "A", as "A" again passes, while another
  // script with that name would be refused.
  const std::optional<Int> except = edited ? std::optional<Int>(edited->id) : std::nullopt;
  QString label = title.trimmed();
  // A blank title isn't an error; the name is asked for now, and a cancel ends the save.
  if (label.isEmpty()) {
    DialogService* dialogs = services.dialogs();
    if (!dialogs) co_return false;
    auto asking = dialogs->showTextInput(
        {.title = t.save(),
         .hint = t.pleaseEnterScriptName(),
         .validator = [scripts, except](const QString& s) { return resources::validateScriptName(s, scripts, except); },
         .maxLength = static_cast<int>(kMaxLabelLength)},
        page);
    const std::optional<QString> answer = co_await asking;
    if (!answer || answer->trimmed().isEmpty()) co_return false;
    label = answer->trimmed();
  }
  // Checked for both ways, since a title typed in the editor hasn't been through the dialog's
  // validator.
  if (hasScriptLabel(scripts, label.toStdString(), except)) {
    alert(services, t.existsTip(t.name()));
    co_return false;
  }
  // An edited script keeps the other fields of its record, such as its id and URL; the label is
  // then replaced.
  Script record = edited ? *edited : Script::create(label.toStdString());
  record.label = label.toStdString();
  Script saved;
  try {
    const std::string dir = co_await appPath().scriptsDirPath();
    auto writing = runInWorker([record, dir, text] { return record.save(dir, text.toStdString()); });
    saved = co_await std::move(writing);
  } catch (...) {
    // The editor keeps the text; nothing is stored.
    alert(services, QString::fromStdString(userFacingErrorMessage(std::current_exception())));
    co_return false;
  }
  // What save() returned is recorded, not the record that went in, and not before the file is
  // written.
  services.action(state::scriptsActionProvider).putScript(saved);
  if (guard) closeOwnRoute(guard);
  co_return true;
}

ScriptsView::ScriptsView(const views::AppServices& services, QWidget* parent)
    : LibraryPage(services, resourceTexts(nullptr).script(),
                  resourceTexts(nullptr).noScriptsYet(), views::NullStatusIllustration::scripts,
                  parent) {
  bindings_.watch(state::scriptsProvider, [this](const state::StoreValue<std::vector<Script>>& v) {
    // A list that is loading again but still has its earlier value counts as loaded, so the count
    // doesn't vanish during a reload.
    loaded_ = !v.loading || v.hasValue();
    scripts_ = v.data ? *v.data : std::vector<Script>{};
    refresh();
  });
  bindings_.watch(state::loadingProvider(LoadingTag::scripts), [this](bool on) { setLoading(on); });
  // The set covers other resources as well, so it is cut down to the listed scripts. If that part
  // is the same as before, the rows are left alone.
  bindings_.watch(state::updatingKeysProvider, [this](const state::KeySet& keys) {
    std::set<std::string> mine;
    if (keys)
      for (const Script& s : scripts_)
        if (keys->count(s.updatingKey())) mine.insert(s.updatingKey());
    if (mine == updating_) return;
    updating_ = std::move(mine);
    refresh();
  });
}

// No value means "not known yet", which is different from an empty library with a count of 0.
std::optional<std::size_t> ScriptsView::count() const {
  if (!loaded_) return std::nullopt;
  return scripts_.size();
}

std::vector<ui::PopupMenuItem> ScriptsView::addEntries() {
  const AppLocalizations& t = resourceTexts(this);
  return {
      {.label = t.startFromScratch(), .glyph = ResourcesGlyphs::edit(), .action = taskScope().guard([this] {
         openEditor(std::nullopt);
       })},
      {.label = t.importUrl(), .glyph = ResourcesGlyphs::copy(), .action = taskScope().guard([this] { importUrl(); })},
      {.label = t.importFile(), .glyph = ResourcesGlyphs::upload(), .action = taskScope().guard([this] {
         importFile();
       })}};
}

QWidget* ScriptsView::buildRow(std::size_t index) {
  const AppLocalizations& t = resourceTexts(this);
  // A copy, because the tap and menu actions outlive this call and scripts_ is replaced on each
  // change of the store.
  const Script script = scripts_[index];
  const bool updating = updating_.count(script.updatingKey()) != 0;
  ResourceRowArgs row;
  row.title = new ui::StyledText(QString::fromStdString(script.label), std::nullopt, 1);
  row.subtitle = new ui::StyledText(script.url ? t.remote() : t.local());
  row.trailing = updating ? updatingIndicator()
                          : static_cast<QWidget*>(new AgeText(resourceTime(script.lastUpdateTime), true));
  row.onTap = [this, script] { openEditor(script); };
  // During an update the row has no menu, so the script can't be synced or deleted from it; a tap
  // still opens the editor.
  if (!updating) row.menu = menuOf(script);
  QWidget* w = resourceRow(std::move(row));
  w->setObjectName(QString::number(script.id));
  return w;
}

// A script without a URL is local and gets edit and delete alone, as there is nothing to download
// it from.
std::vector<ui::PopupMenuItem> ScriptsView::menuOf(const Script& script) {
  const AppLocalizations& t = resourceTexts(this);
  std::vector<ui::PopupMenuItem> items;
  items.push_back({.label = t.edit(), .glyph = ResourcesGlyphs::edit(), .action = taskScope().guard([this, script] {
                     openEditor(script);
                   })});
  if (script.url) {
    items.push_back({.label = t.url(), .glyph = ResourcesGlyphs::copy(), .action = taskScope().guard([this, script] {
                       detach(services_.run([this, script] { return runEditUrl(this, script); }));
                     })});
    items.push_back({.label = t.sync(),
                     .glyph = ResourcesGlyphs::refresh(),
                     .action = taskScope().guard([this, script] { sync(script); })});
  }
  items.push_back({.label = t.delete_(),
                   .glyph = trashGlyph(),
                   .action = taskScope().guard(
                       [this, script] { detach(services_.run([this, script] { return runDelete(this, script); })); }),
                   .destructive = true});
  return items;
}

// Just the store is reordered; the rows follow when the binding reports the new order.
void ScriptsView::reorder(std::size_t from, std::size_t to) {
  detach(services_.cells.notifier(state::scriptsProvider).order(from, to));
}

void ScriptsView::openEditor(std::optional<Script> script) {
  const AppLocalizations& t = resourceTexts(this);
  const views::AppServices services = services_;
  EditorPageArgs a;
  a.title = script ? QString::fromStdString(script->label) : QString();
  a.titleEditable = true;
  a.language = Language::javaScript;
  a.schema = EditorSchema::config;
  // An existing script is read from its file when the editor asks for it; a new one starts from
  // the template.
  if (script) {
    const Script s = *script;
    a.loadDocument = [s]() -> Task<std::optional<CodeForgeDocument>> {
      // The inner lambda captures nothing and gets its values as parameters, which are copied into
      // the coroutine's frame. Captures would belong to the lambda object and could be gone after
      // the first suspension. onSave and onPop below do the same.
      return [](Script sc) -> Task<std::optional<CodeForgeDocument>> {
        const std::string dir = co_await appPath().scriptsDirPath();
        auto awaited = co_await openEditorFile(QString::fromStdString(sc.path(dir)), resources::scriptTemplate());
        co_return std::move(awaited);
      }(s);
    };
  } else {
    a.content = resources::scriptTemplate();
  }
  // The result isn't needed here: a successful save has closed the page, and a failed one has told
  // the user.
  a.onSave = [services, script](QWidget* page, const QString& title, EditorContentPtr content) -> std::optional<Task<void>> {
    return [](views::AppServices sv, QWidget* p, QString ti, std::optional<Script> ed, EditorContentPtr c) -> Task<void> {
      const QString text = co_await c->readText();
      co_await saveScriptFromEditor(sv, p, ti, ed, text);
    }(services, page, title, script, content);
  };
  const QString tipTitle = t.tip();
  // Answers whether the page may close. Cancel keeps it open and "don't save" lets it go. After a
  // save the answer is false as well, because saveScriptFromEditor() has closed the page itself,
  // or has to leave it open when the save failed.
  a.onPop = [services, script, tipTitle](QWidget* page, const QString& title, EditorContentPtr content) -> Task<bool> {
    return [](views::AppServices sv, QWidget* p, QString ti, std::optional<Script> ed, EditorContentPtr c,
              QString tip) -> Task<bool> {
      DialogService* d = sv.dialogs();
      // With nobody to ask, the page closes without saving.
      if (!d) co_return true;
      const std::optional<bool> answer = co_await d->showSaveChanges(tip);
      if (!answer) co_return false;
      if (!*answer) co_return true;
      const QString text = co_await c->readText();
      co_await saveScriptFromEditor(sv, p, ti, ed, text);
      co_return false;
    }(services, page, title, script, content, tipTitle);
  };
  detach(ui::pushPage(this, [services, a]() -> QWidget* { return views::buildEditorPage(services, a); }));
}

// Takes the record by value and downloads from the URL in it, so runEditUrl() can pass one with a
// URL that isn't stored yet.
void ScriptsView::sync(Script script) {
  const views::AppServices services = services_;
  SafeRunOptions o;
  o.title = script.label;
  views::detachReturningFocus([&] {
    return services.run([services, script] { return services.action(state::scriptsActionProvider).updateScript(script); },
                        std::move(o));
  });
}

Task<void> ScriptsView::runEditUrl(ScriptsView* self, Script script) {
  DialogService* d = self->services_.dialogs();
  if (!d) co_return;
  const std::optional<QString> url =
      co_await d->showUrlInput(resourceTexts(self).url(), QString::fromStdString(script.url.value_or("")));
  if (!url) co_return;
  const std::string next = url->trimmed().toStdString();
  // A blank or unchanged URL starts no download.
  if (next.empty() || next == script.url.value_or("")) co_return;
  // The download goes to the new URL; a failure keeps the old URL and text.
  Script changed = script;
  changed.url = next;
  self->sync(changed);
}

Task<void> ScriptsView::runDelete(ScriptsView* self, Script script) {
  DialogService* d = self->services_.dialogs();
  if (!d) co_return;
  const AppLocalizations& t = resourceTexts(self);
  MessageOptions o;
  o.title = t.tip();
  o.destructive = true;
  o.confirmText = t.delete_();
  const std::optional<bool> answer = co_await d->showMessage(t.deleteTip(t.script()), o);
  // Covers both a "no" and a dialog closed without an answer, since an empty optional isn't equal
  // to true.
  if (answer != true) co_return;
  // The record goes first and isn't waited for; the file follows.
  auto removing = self->services_.cells.notifier(state::scriptsProvider).del(script.id);
  detach(std::move(removing));
  const std::string dir = co_await appPath().scriptsDirPath();
  std::error_code ec;
  // The error_code form doesn't throw, so a file that can't be removed doesn't turn the deletion
  // into an error.
  std::filesystem::remove(script.path(dir), ec);  // a missing file is no error
}

void ScriptsView::importUrl() { detach(services_.run([this] { return runImportUrl(this); })); }
void ScriptsView::importFile() { detach(services_.run([this] { return runImportFile(this); })); }

Task<void> ScriptsView::runImportUrl(ScriptsView* self) {
  DialogService* d = self->services_.dialogs();
  if (!d) co_return;
  const AppLocalizations& t = resourceTexts(self);
  const std::optional<QString> url = co_await d->showUrlInput(t.importUrl());
  if (!url || url->trimmed().isEmpty()) co_return;
  const std::string link = url->trimmed().toStdString();
  auto pending1 = self->services_.loadingRun(
      [link] { return request().getTextResponseForUrl(link); }, LoadingTag::scripts, false, t.importUrl().toStdString());
  const std::optional<HttpResponse> response = co_await std::move(pending1);
  // No response ends the import before any script is made.
  if (!response) co_return;
  QString text;
  if (response->body) {
    try {
      text = strictUtf8(*response->body);
    } catch (...) {
      // The decoding runs outside loadingRun(), so its error has to be reported here.
      self->services_.cells.read(state::actionContextProvider)->reportFailure(std::current_exception(), {});
      co_return;
    }
  }
  // A link without a file name gives an empty name, which uniqueScriptLabel() then has to deal
  // with.
  const QString name = QString::fromStdString(urlFileName(link).value_or(std::string()));
  co_await handleImport(self, text, name, link);
}

Task<void> ScriptsView::runImportFile(ScriptsView* self) {
  DialogService* d = self->services_.dialogs();
  if (!d) co_return;
  auto pending2 = self->services_.run([d] { return d->pickFile(); });
  // Two layers: the outer one is empty when the run gave no result, the inner one when no file was
  // picked.
  const std::optional<std::optional<QString>> picked = co_await std::move(pending2);
  if (!picked || !*picked) co_return;
  const QString path = **picked;
  // Reading and decoding share one run, so a file that isn't UTF-8 ends like one that can't be
  // read: without a text.
  auto pending3 = self->services_.run([path]() -> Task<QString> {
    const QByteArray bytes = co_await readBytes(path);
    co_return strictUtf8(bytes);
  });
  const std::optional<QString> text = co_await std::move(pending3);
  if (!text) co_return;
  const QString name = QString::fromStdString(std::filesystem::path(path.toStdString()).filename().string());
  // Without a URL the script is local, so its row offers no sync.
  co_await handleImport(self, *text, name, std::nullopt);
}

// The label is made to differ from the listed ones, so an import needs no question about the name.
Task<void> ScriptsView::handleImport(ScriptsView* self, QString text, QString fileName, std::optional<std::string> url) {
  const std::string label = resources::uniqueScriptLabel(fileName.toStdString(), self->scripts_);
  const Script record = Script::create(label, url);
  const views::AppServices services = self->services_;
  // Works on copies of the services, record and text, so the import doesn't depend on the page
  // once it has started.
  auto pending4 = services.run([services, record, text]() -> Task<void> {
    const std::string dir = co_await appPath().scriptsDirPath();
    auto writing = runInWorker([record, dir, text] { return record.save(dir, text.toStdString()); });
    const Script saved = co_await std::move(writing);
    services.action(state::scriptsActionProvider).putScript(saved);
  });
  co_await std::move(pending4);
}

}  // namespace quorvex::pages
