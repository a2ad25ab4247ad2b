#include "app/pages/tools/custom_proxies/custom_proxies_routes.h"

#include "app/pages/tools/custom_proxies/custom_proxies_view.h"
#include "app/pages/tools/custom_proxies/edit_custom_proxy_view.h"
#include "app/providers/state/custom_proxies.h"
#include "app/views/cell_bindings.h"
#include "app/views/route_table.h"

#include <QEvent>
#include <QTimer>

#include <memory>

namespace quorvex::pages {

namespace {

// Opens the editor once the list is shown and the stored proxies are in.
// A child of the page: it never outlives it, and its timers end with it.
class EditorOnShow : public QObject {
 public:
  EditorOnShow(CustomProxiesView* page, const views::AppServices& services, std::optional<Int> id)
      : QObject(page), page_(page), watched_(page), services_(services), id_(id),
        load_(std::make_unique<views::PendingLoad>()) {
    page->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Compared as a QObject: the filter also sees the events of the page's
    // teardown, when it is no longer a CustomProxiesView.
    if (watched == watched_ && event->type() == QEvent::Show && !started_) {
      started_ = true;
      watched_->removeEventFilter(this);
      bindings_.watch(state::customProxiesProvider, [this](const state::StoreValue<std::vector<CustomProxy>>& v) {
        if (v.data) QTimer::singleShot(0, this, [this] { open(); });
      });
    }
    return false;
  }

 private:
  void open() {
    if (opened_) return;
    const auto& v = services_.cells.read(state::customProxiesProvider);
    if (!v.data) return;
    opened_ = true;
    std::optional<CustomProxy> proxy;
    if (id_) {
      for (const auto& p : *v.data)
        if (p.id == *id_) proxy = p;
      if (!proxy) {
        load_.reset();
        views::refuseLoadedRoute("no such proxy: " + std::to_string(*id_));
        return;
      }
    }
    detach(openCustomProxyEditor(page_, services_, proxy));
    // The sheet's arrival is the page's to settle.
    QTimer::singleShot(0, this, [this] { load_.reset(); });
  }

  CustomProxiesView* const page_;
  QObject* const watched_;
  views::AppServices services_;
  std::optional<Int> id_;
  std::unique_ptr<views::PendingLoad> load_;
  views::CellBindings bindings_{services_.cells};
  bool started_ = false, opened_ = false;
};

}  // namespace

void registerCustomProxiesRoutes() {
  views::RouteEntry entry;
  entry.name = "tools/advanced/proxies";
  entry.takesSubPages = true;
  entry.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    if (args.subPages.size() > 1) throw views::RouteError("no such page");
    std::optional<Int> id;
    const bool editor = !args.subPages.empty();
    if (editor && args.subPages[0] != "new") {
      bool ok = false;
      id = QString::fromStdString(args.subPages[0]).toLongLong(&ok);
      if (!ok) throw views::RouteError("no such proxy");
    }
    auto* page = new CustomProxiesView(services);
    if (editor) new EditorOnShow(page, services, id);
    return page;
  };
  views::routeTable().add(std::move(entry));
}

}  // namespace quorvex::pages
