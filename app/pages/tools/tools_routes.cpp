/*
 * Fills the shared route table with builders for the tools pages, keyed by slash-separated names.
 * Most builders only create a view from the app services. Two of them create the page below and
 * attach a one-time helper to it, which opens a recorder or a form over that page after it is
 * first shown. Registration has to come before the first lookup of these names.
 */
#include "app/pages/tools/tools_routes.h"

#include "app/models/enum_table.h"
#include "app/pages/tools/tools_pages.h"
#include "app/pages/tools/tools_view.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/route_table.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace quorvex::pages {

namespace {

// Runs `open` once the page is first shown, after its route is placed.
class OpenWhenShown : public QObject {
 public:
  // The page is the parent, so the helper is deleted with it and callers can drop the pointer that
  // new returns.
  OpenWhenShown(QWidget* page, std::function<void(QWidget*)> open) : QObject(page), page_(page), open_(std::move(open)) {
    page->installEventFilter(this);
  }
  // Runs open_ for the first Show only, since the function is moved out before the timer starts.
  // The zero timer lets the current event finish first, and the QPointer guards against a page
  // deleted in between. Returning false lets the page handle the event as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == page_ && event->type() == QEvent::Show && open_) {
      auto open = std::move(open_);
      open_ = nullptr;
      QPointer<QWidget> page(page_);
      QTimer::singleShot(0, this, [page, open] {
        if (page) open(page);
      });
    }
    return false;
  }

 private:
  QWidget* page_;
  std::function<void(QWidget*)> open_;
};

void add(std::string name, views::RouteBuilder builder) {
  views::RouteEntry entry;
  entry.name = std::move(name);
  entry.builder = std::move(builder);
  views::routeTable().add(std::move(entry));
}

}  // namespace

void registerToolsRoutes() {
  // Filled in by hand because add() sets only the name and the builder, and this entry also needs
  // isPage.
  views::RouteEntry tools;
  tools.name = "tools";
  tools.isPage = true;
  tools.builder = [](const views::AppServices& services, const views::RouteArgs&) -> QWidget* {
    return new ToolsView(services);
  };
  views::routeTable().add(std::move(tools));

  add("tools/advanced", [](const views::AppServices& s, const views::RouteArgs&) { return advancedConfigView(s); });
  add("tools/hotkeys", [](const views::AppServices& s, const views::RouteArgs&) { return hotKeyView(s); });
  add("tools/hotkeys/record", [](const views::AppServices& s, const views::RouteArgs& args) -> QWidget* {
    // A missing argument and a name that is no HotAction both leave action empty and end in the
    // same RouteError, before any widget has been created.
    const std::optional<std::string> name = args.value("action");
    const std::optional<HotAction> action = name ? enumFromName<HotAction>(*name) : std::nullopt;
    if (!action) throw views::RouteError("bad route argument action");
    QWidget* page = hotKeyView(s);
    const views::AppServices services = s;
    const HotAction a = *action;
    // The captures are copies because the function runs after this builder has returned. The
    // binding is read only then, so the recorder starts from the value in the cell at that time.
    new OpenWhenShown(page, [services, a](QWidget* at) {
      detach(showHotKeyRecorder(at, services, tools::bindingOf(services.cells.read(state::hotKeyActionsProvider), a)));
    });
    return page;
  });
  add("tools/backup", [](const views::AppServices& s, const views::RouteArgs&) { return backupView(s); });
  add("tools/backup/webdav", [](const views::AppServices& s, const views::RouteArgs&) -> QWidget* {
    QWidget* page = backupView(s);
    const views::AppServices services = s;
    // The account is likewise read when the form opens, not when the page is built.
    new OpenWhenShown(page, [services](QWidget* at) {
      detach(showWebDavForm(at, services, services.cells.read(state::davSettingProvider)));
    });
    return page;
  });
  add("tools/about", [](const views::AppServices& s, const views::RouteArgs&) { return aboutView(s); });
  add("tools/developer", [](const views::AppServices& s, const views::RouteArgs&) { return developerView(s); });
}

}  // namespace quorvex::pages
