#include "app/pages/mitm/mitm_module_editor.h"

#include "app/common/app_path.h"
#include "app/editor/code_forge_document.h"
#include "app/l10n/app_localizations.h"
#include "app/mitm/mitm_consent.h"
#include "app/views/forms/editor_entry.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/mitm_modules_action.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"

#include <QPointer>
#include <QStringList>

namespace quorvex::pages {

namespace {

QString editorQ(const std::string& s) { return QString::fromStdString(s); }

// Closes the editor after a successful save, without asking again.
void closePage(QWidget* page) {
  ui::Route* own = page ? ui::Route::of(page) : nullptr;
  if (!own || !own->navigator()) return;
  ui::Navigator* nav = own->navigator();
  if (nav->currentRoute() == own) nav->pop();
  else nav->removeRoute(own);
}

// The save steps after reading the text; closes the page on success and
// then offers the scripts.
Task<void> saveAndClose(views::AppServices services, std::optional<MitmModule> module,
                        MitmAttachmentList attachments, QPointer<QWidget> page, EditorContentPtr content) {
  auto reading = content->readText();
  const std::string text = (co_await reading).toStdString();
  auto saving = saveMitmModule(services, module, text, attachments);
  const std::optional<MitmModule> saved = co_await saving;
  if (!saved) co_return;
  if (page) closePage(page);
  auto offering = offerMitmScripts(services, saved, text);
  co_await offering;
}

}  // namespace

QString mitmModuleTemplate(const QString& name) {
  return QStringLiteral("#!name=") + name +
         QStringLiteral("\n#!desc=\n\n[URL Rewrite]\n\n[MITM]\nhostname = %APPEND%\n");
}

Task<std::optional<MitmModule>> saveMitmModule(views::AppServices services, std::optional<MitmModule> module,
                                               std::string text, MitmAttachmentList attachments) {
  MitmModulesAction* action = services.cells.read(state::mitmModulesActionProvider);
  auto running = services.loadingRun(
      [action, module, text, attachments]() -> Task<MitmModule> {
        return [](MitmModulesAction* a, std::optional<MitmModule> m, std::string t,
                  MitmAttachmentList files) -> Task<MitmModule> {
          MitmModule saved;
          if (m) {
            auto editing = a->edit(*m, t);
            saved = co_await editing;
          } else {
            auto creating = a->create(t);
            saved = co_await creating;
          }
          for (const auto& [name, bytes] : files) {
            auto attaching = a->attach(saved, name, bytes);
            co_await attaching;
          }
          co_return saved;
        }(action, module, text, attachments);
      },
      LoadingTag::mitm);
  co_return co_await running;
}

QWidget* mitmModuleEditorPage(const views::AppServices& services, MitmModuleEditorArgs args) {
  const AppLocalizations& t = currentAppLocalizations();
  EditorPageArgs e;
  e.title = args.module ? editorQ(args.module->name) : t.mitmNewModule();
  e.titleEditable = false;
  e.language = Language::ini;
  e.schema = EditorSchema::config;
  e.edit = args.edit;
  if (args.module) {
    const std::string fileName = args.module->fileName();
    e.loadDocument = [fileName]() -> Task<std::optional<CodeForgeDocument>> {
      return [](std::string name) -> Task<std::optional<CodeForgeDocument>> {
        auto locating = appPath().mitmModulesDirPath();
        const std::string dir = co_await locating;
        auto opening = openEditorFile(editorQ(dir + "/" + name));
        co_return co_await opening;
      }(fileName);
    };
  } else {
    e.content = mitmModuleTemplate(t.mitmModule());
  }
  const std::optional<MitmModule> module = args.module;
  const MitmAttachmentList attachments = args.attachments;
  e.onSave = [services, module, attachments](QWidget* page, const QString&,
                                             EditorContentPtr content) -> std::optional<Task<void>> {
    return saveAndClose(services, module, attachments, QPointer<QWidget>(page), std::move(content));
  };
  e.onPop = [services, module, attachments](QWidget* page, const QString&, EditorContentPtr content) -> Task<bool> {
    return [](views::AppServices s, std::optional<MitmModule> m, MitmAttachmentList files, QPointer<QWidget> p,
              EditorContentPtr c) -> Task<bool> {
      DialogService* dialogs = s.dialogs();
      if (!dialogs) co_return false;
      auto asking = dialogs->showSaveChanges();
      const std::optional<bool> answer = co_await asking;
      if (!answer) co_return false;   // dismissed: stay
      if (!*answer) co_return true;   // Cancel: leave without saving
      // Confirm: save; the save closes the page when it succeeds.
      detach(saveAndClose(s, m, files, p, c));
      co_return false;
    }(services, module, attachments, QPointer<QWidget>(page), std::move(content));
  };
  return views::buildEditorPage(services, std::move(e));
}

Task<void> openMitmModuleEditor(QWidget* context, views::AppServices services, MitmModuleEditorArgs args) {
  QPointer<QWidget> at(context);
  if (!at) co_return;
  auto pushing = ui::pushPage(at, [services, args]() -> QWidget* { return mitmModuleEditorPage(services, args); });
  co_await pushing;
}

Task<void> offerMitmScripts(views::AppServices services, std::optional<MitmModule> module, std::string text) {
  if (!module || module->enabled) co_return;
  std::vector<std::string> plainHttp;
  if (!text.empty()) {
    const TextMap values = module->arguments;
    auto finding = runInWorker([text, values] { return mitmPlainHttpScriptUrls(text, values); });
    plainHttp = co_await finding;
  }
  auto asking = acceptMitmScripts(services, plainHttp);
  if (!co_await asking) co_return;
  MitmModule on = *module;
  on.enabled = true;
  MitmModulesAction* action = services.cells.read(state::mitmModulesActionProvider);
  auto putting = services.run([action, on]() -> Task<void> { return action->putModule(on); });
  co_await putting;
}

Task<bool> acceptMitmScripts(views::AppServices services, std::vector<std::string> plainHttp) {
  DialogService* dialogs = services.dialogs();
  if (!dialogs) co_return false;
  const AppLocalizations& t = currentAppLocalizations();
  QString body = t.mitmScriptRisk();
  if (!plainHttp.empty()) {
    QStringList urls;
    for (const auto& u : plainHttp) urls << editorQ(u);
    body += QStringLiteral("\n\n") + t.mitmScriptPlainHttp(urls.join(QStringLiteral(", ")));
  }
  MessageOptions options;
  options.title = t.mitmScriptRiskTitle();
  options.confirmText = t.turnOn();
  auto asking = dialogs->showMessage(body, options);
  const std::optional<bool> answer = co_await asking;
  co_return answer.value_or(false);
}

}  // namespace quorvex::pages
