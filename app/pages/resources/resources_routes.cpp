/*
 * Adds the resource pages to the route table and builds the editor for a provider's file. Each
 * route's builder makes a new page from the services and, where needed, from the route's payload
 * or sub-pages; arguments that don't fit raise a RouteError. The editor gets its text from the
 * file or from the core, and in edit mode both saving and leaving go through saveProviderText,
 * which closes the page itself. Registration only stores the builders, so no page exists until a
 * route is opened.
 */
#include "app/pages/resources/resources_routes.h"

#include "app/pages/resources/icon_sets_view.h"

#include "app/common/app_exception.h"
#include "app/core/core_handler.h"
#include "app/editor/code_forge_document.h"
#include "app/l10n/app_localizations.h"
#include "app/views/forms/editor_entry.h"
#include "app/pages/resources/dirar_providers_view.h"
#include "app/pages/resources/resources_parts.h"
#include "app/pages/resources/resources_view.h"
#include "app/pages/resources/scripts_view.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/lists/sliver.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/views/external_providers_sliver.h"
#include "app/views/page_host.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

#include <QPointer>
#include <QResizeEvent>

namespace quorvex::pages {

namespace {

// Turns a FormatException into a message the user can read; other exceptions pass through
// unchanged. The path is taken by value because the coroutine may resume after the caller's string
// is gone.
Task<std::optional<CodeForgeDocument>> openProviderText(QString path) {
  try {
    auto awaited = co_await openEditorFile(path);
    co_return std::move(awaited);
  } catch (const FormatException&) {
    throw MessageException(currentAppLocalizations().nonTextProviderFile().toStdString());
  }
}

Task<void> saveProviderText(views::AppServices services, QWidget* page, ExternalProvider provider,
                            EditorContentPtr content) {
  // The page can be destroyed while the save is awaited, so it is checked through this guard
  // before it is closed.
  QPointer<QWidget> guard(page);
  SafeRunOptions o;
  o.silence = false;
  o.title = currentAppLocalizations().tip().toStdString();
  auto pending1 = services.run(
      [services, provider, content]() -> Task<void> {
        const QByteArray bytes = co_await content->readBytes();
        co_await views::sideLoadProvider(services, provider, bytes);
      },
      std::move(o));
  const bool ok = co_await std::move(pending1);
  // A failed save ends here: the groups are not updated and the page stays open with the user's
  // text.
  if (!ok) co_return;
  services.action(state::proxiesActionProvider).updateGroupsDebounce();
  if (guard) closeOwnRoute(guard);
}

QWidget* providerEditorPage(const views::AppServices& services, const views::ProviderFileRequest& request) {
  const ExternalProvider& provider = request.provider;
  const std::string& path = request.path;
  const views::ProviderFileKind kind = request.kind;
  const bool edit = request.edit;
  EditorPageArgs a;
  a.title = QString::fromStdString(provider.name);
  a.language = Language::yaml;
  a.schema = EditorSchema::provider;
  const QString file = QString::fromStdString(path);
  // A rule set opened for viewing is shown as the text the core dumps for it; editing, and the
  // other kinds of provider, read the file itself.
  if (!edit && kind == views::ProviderFileKind::ruleSet) {
    CoreQueriesAction& core = services.action(state::coreQueriesActionProvider);
    const std::string p = path;
    a.loadDocument = [core, p]() -> Task<std::optional<CodeForgeDocument>> {
      // The coroutine is an inner lambda without captures that takes its values as parameters.
      // Parameters are copied into the coroutine's frame, whereas captures live in the lambda
      // object and would dangle if the loader were destroyed while the dump is awaited.
      return [](CoreQueriesAction c, std::string at) -> Task<std::optional<CodeForgeDocument>> {
        auto dumping = c.dumpRuleSet(at);
        const std::string text = co_await dumping;
        auto awaited = co_await CodeForgeDocument::fromText(QString::fromStdString(text));
        co_return std::move(awaited);
      }(core, p);
    };
  } else {
    a.loadDocument = [file] { return openProviderText(file); };
  }
  if (edit) {
    // A plain function, not a coroutine: the captures are copied into the parameters of
    // saveProviderText before it first suspends.
    a.onSave = [services, provider](QWidget* page, const QString&, EditorContentPtr content) -> std::optional<Task<void>> {
      return saveProviderText(services, page, provider, content);
    };
    // True lets the page go, false keeps it. Without a dialog service nobody can be asked, so it
    // goes; a dismissed question keeps it, and a "no" leaves without saving.
    a.onPop = [services, provider](QWidget* page, const QString&, EditorContentPtr content) -> Task<bool> {
      return [](views::AppServices sv, QWidget* pg, ExternalProvider pr, EditorContentPtr c) -> Task<bool> {
        DialogService* d = sv.dialogs();
        if (!d) co_return true;
        const std::optional<bool> answer = co_await d->showSaveChanges(QString::fromStdString(pr.name));
        if (!answer) co_return false;
        if (!*answer) co_return true;
        co_await saveProviderText(sv, pg, pr, c);
        // False after a save as well: on success saveProviderText has already closed the route,
        // and a second close must not follow; on failure the page has to stay.
        co_return false;
      }(services, page, provider, content);
    };
  } else {
    a.readOnly = true;
  }
  return views::buildEditorPage(services, std::move(a));
}

// The section alone on a scrolling page.
class ExternalProvidersPage : public views::PageHost {
 public:
  explicit ExternalProvidersPage(const views::AppServices& services) {
    scroll_ = new ui::ScrollView();
    section_ = new views::ExternalProvidersSliver(services);
    views::ScaffoldArgs a;
    a.title = resourceTexts(this).providers();
    a.body = scroll_;
    scaffold_ = new views::Scaffold(std::move(a), this);
    setFillsOnly();
    hostPage(scaffold_);
    // The slivers are made after hostPage(), so a layout can run before they exist. The scroll
    // view is given a bare pointer to the padding, which in turn points to the section's sliver;
    // the page owns both.
    sliver_ = std::make_unique<ui::WidgetSliver>(section_, scroll_);
    padded_ = std::make_unique<ui::SliverPadding>(ui::EdgeInsets{16, 0, 16, 24}, sliver_.get());
    scroll_->setSlivers({padded_.get()});
  }
  // Members are destroyed before the child widgets, so the scroll view has to let go of the
  // slivers first or it would be left pointing at freed ones.
  ~ExternalProvidersPage() override { scroll_->setSlivers({}); }

 protected:
  void layoutChildren() override {
    PageHost::layoutChildren();
    if (!padded_) return;  // the frame is taken before the list is made
    // Below the bar, which floats over the page.
    padded_->setPadding(ui::EdgeInsets{16, ui::contentTopPadding(this), 16, 24});
    scroll_->relayout();
  }

 private:
  views::Scaffold* scaffold_ = nullptr;
  ui::ScrollView* scroll_ = nullptr;
  views::ExternalProvidersSliver* section_ = nullptr;
  // Declared in this order so that the padding, which points at the sliver, is destroyed before
  // it.
  std::unique_ptr<ui::WidgetSliver> sliver_;
  std::unique_ptr<ui::SliverPadding> padded_;
};

}  // namespace

QWidget* externalProvidersPage(const views::AppServices& services) { return new ExternalProvidersPage(services); }

void registerResourcesRoutes() {
  views::RouteEntry file;
  file.name = views::kProviderFileRoute;
  file.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    // The pointer form of any_cast gives null for an empty payload or another type, which becomes
    // a RouteError here instead of a bad_any_cast.
    const auto* request = std::any_cast<views::ProviderFileRequest>(&args.payload);
    if (!request) throw views::RouteError("a provider file opens from its section");
    return providerEditorPage(services, *request);
  };
  views::routeTable().add(std::move(file));
  views::RouteEntry page;
  page.name = "resources";
  page.isPage = true;
  page.builder = [](const views::AppServices& services, const views::RouteArgs&) -> QWidget* {
    return new ResourcesView(services);
  };
  views::routeTable().add(std::move(page));
  views::routeTable().add({"tools/advanced/rule-providers", [](const views::AppServices& services, const views::RouteArgs&) {
                             return static_cast<QWidget*>(new DirarProvidersView(services));
                           }});
  views::routeTable().add({"tools/advanced/scripts", [](const views::AppServices& services, const views::RouteArgs&) {
                             return static_cast<QWidget*>(new ScriptsView(services));
                           }});
  views::RouteEntry iconSets;
  iconSets.name = "tools/advanced/icon-sets";
  iconSets.takesSubPages = true;
  // `/<id>`: the preview of that set.
  iconSets.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    // No sub-page means the list. Otherwise there must be exactly one and it must be a number:
    // "42" opens set 42, while "abc" or "42" followed by another part is an error. Whether such a
    // set exists is not asked here.
    if (args.subPages.empty()) return new IconSetsView(services);
    bool ok = false;
    const Int id = QString::fromStdString(args.subPages[0]).toLongLong(&ok);
    if (!ok || args.subPages.size() != 1) throw views::RouteError("not an icon set id: " + args.subPages[0]);
    return new IconSetPreviewView(services, id);
  };
  views::routeTable().add(std::move(iconSets));
  views::routeTable().add({"tools/debug/external-providers", [](const views::AppServices& services, const views::RouteArgs&) {
                             return externalProvidersPage(services);
                           }});
}

}  // namespace quorvex::pages
