#include "app/pages/mitm/mitm_routes.h"

#include "app/common/mitm_feature.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/mitm/mitm_exchange_view.h"
#include "app/pages/mitm/mitm_exchanges_view.h"
#include "app/pages/mitm/mitm_module_editor.h"
#include "app/pages/mitm/mitm_samples.h"
#include "app/pages/mitm/mitm_status_body.h"
#include "app/providers/state/mitm_cells.h"
#include "app/providers/state/mitm_modules.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/views/cell_bindings.h"
#include "app/views/http_requests_tab.h"
#include "app/views/route_table.h"
#include <algorithm>
#include "app/views/scaffold.h"

#include <QResizeEvent>

#include <charconv>
#include <memory>

namespace quorvex::pages {

namespace {

QString routeQ(const std::string& s) { return QString::fromStdString(s); }

std::optional<Int> numberOf(const std::string& text) {
  Int n = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, n);
  if (ec != std::errc() || p != end || n < 0) return std::nullopt;
  return n;
}

// A page filling itself with one child, made later or at once.
class FillPage : public ui::SingleChildView {
 public:
  explicit FillPage(QWidget* child = nullptr) { setChild(child); }
  ~FillPage() override {
    // The child goes before whatever the subclass keeps for it.
    delete child();
  }
};

// The sample pages' own scope: the capture cells read the sample core.
class SampleScope : public FillPage {
 public:
  explicit SampleScope(const views::AppServices& outer)
      : core_(std::make_unique<MitmSampleCore>(outer.cells.read(state::coreHandlerProvider))) {
    std::vector<state::Container::Override> overrides;
    CoreHandlerInterface* core = core_.get();
    overrides.push_back({&state::coreHandlerProvider, [core]() -> std::any { return core; }});
    // The sample pages' exchanges and bodies are asked of the sample core.
    overrides.push_back({&state::coreQueriesActionProvider, nullptr});
    overrides.push_back({&state::mitmExchangesProvider(kMitmSampleConnection), nullptr});
    for (Int id : mitmSampleIds()) overrides.push_back({&state::mitmExchangeProvider(id), nullptr});
    for (const auto& b : mitmSampleBodies())
      overrides.push_back({&state::mitmBodyProvider(state::MitmBodyKey{b.id, b.contentType, b.response}), nullptr});
    cells_ = std::make_unique<state::Container>(outer.cells, std::move(overrides));
    services_ = std::make_unique<views::AppServices>(views::AppServices{*cells_, outer.dialogService});
  }
  ~SampleScope() override { setChild(nullptr); }
  const views::AppServices& services() const { return *services_; }

 private:
  std::unique_ptr<MitmSampleCore> core_;
  std::unique_ptr<state::Container> cells_;
  std::unique_ptr<views::AppServices> services_;
};

// The hex page of one side, once the exchange and its body are read.
class HexLoader : public FillPage {
 public:
  HexLoader(const views::AppServices& services, Int id, bool response)
      : services_(services), id_(id), response_(response), bindings_(services.cells) {
    status_ = new MitmStatusBody();
    setChild(status_);
    status_->showLoading();
    bindings_.watch(state::mitmExchangeProvider(id_), [this](const state::AsyncValue<std::optional<MitmExchange>>& v) {
      if (bodyWatched_ || v.loading) return;
      if (!v.data || !*v.data) {
        status_->showEmpty(currentAppLocalizations().httpRequestCleared());
        return;
      }
      const MitmExchange& e = **v.data;
      bodyWatched_ = true;
      const HeaderMap& headers = response_ ? e.responseHeader : e.requestHeader;
      bodies_.watch(state::mitmBodyProvider(state::MitmBodyKey{id_, mitmHeaderValue(headers, "Content-Type"), response_}),
                    [this](const state::AsyncValue<std::optional<MitmBodyContent>>& b) {
                      if (b.loading || shown_) return;
                      if (!b.data || !*b.data) {
                        status_->showEmpty(currentAppLocalizations().httpBodyNotKept());
                        return;
                      }
                      shown_ = true;
                      const AppLocalizations& t = currentAppLocalizations();
                      auto* hex = new MitmHexView(services_, response_ ? t.responseBody() : t.requestBody(), **b.data);
                      QMetaObject::invokeMethod(this, [this, hex] { setChild(hex); }, Qt::QueuedConnection);
                    });
    });
  }
  ~HexLoader() override { setChild(nullptr); }

 private:
  views::AppServices services_;
  Int id_;
  bool response_;
  views::CellBindings bindings_;
  views::CellBindings bodies_{services_.cells};
  MitmStatusBody* status_;
  bool bodyWatched_ = false;
  bool shown_ = false;
};

QWidget* exchangesPage(const views::AppServices& services, TrackerInfo info) {
  views::ScaffoldArgs a;
  a.title = currentAppLocalizations().httpRequests();
  a.body = new MitmExchangesView(services, std::move(info));
  return new views::Scaffold(std::move(a));
}

// The pages under a connection: [], [<exchange>] or [<exchange>, "hex"].
QWidget* capturePage(const views::AppServices& services, const std::string& connection,
                     const std::vector<std::string>& rest, const views::RouteArgs& args) {
  if (rest.empty()) {
    TrackerInfo info;
    info.id = connection;
    info.start = localNow();
    return exchangesPage(services, std::move(info));
  }
  const auto id = numberOf(rest[0]);
  if (!id) throw views::RouteError("not an exchange id: " + rest[0]);
  if (rest.size() == 1) {
    // "?tab=request|response" opens on that side.
    const std::string tab = args.value("tab").value_or("overview");
    const int index = tab == "request" ? 1 : tab == "response" ? 2 : 0;
    return new MitmExchangeView(services, *id, index);
  }
  if (rest.size() == 2 && rest[1] == "hex") {
    const std::string side = args.value("side").value_or("response");
    if (side != "response" && side != "request") throw views::RouteError("no side " + side);
    return new HexLoader(services, *id, side == "response");
  }
  throw views::RouteError("no such MITM page");
}

void requireFeature() {
  if (!mitmFeatureOn()) throw views::RouteError("the MITM screens are off (QV_MITM_FEATURE=1 turns them on)");
}

// The module editor once the stored modules are read.
class ModuleEditorLoader : public FillPage {
 public:
  ModuleEditorLoader(const views::AppServices& services, Int id) : services_(services), bindings_(services.cells) {
    status_ = new MitmStatusBody();
    setChild(status_);
    status_->showLoading();
    bindings_.watch(state::mitmModulesProvider, [this, id](const state::StoreValue<std::vector<MitmModule>>& v) {
      if (done_ || !v.data) return;
      done_ = true;
      for (const auto& m : *v.data)
        if (m.id == id) {
          MitmModuleEditorArgs args;
          args.module = m;
          QWidget* page = mitmModuleEditorPage(services_, std::move(args));
          QMetaObject::invokeMethod(this, [this, page] { setChild(page); }, Qt::QueuedConnection);
          return;
        }
      status_->showEmpty(routeQ("no MITM module " + std::to_string(id)));
      views::refuseLoadedRoute("no MITM module " + std::to_string(id));
    });
  }
  ~ModuleEditorLoader() override { setChild(nullptr); }

 private:
  views::AppServices services_;
  views::CellBindings bindings_;
  MitmStatusBody* status_;
  bool done_ = false;
};

}  // namespace

void registerMitmRoutes() {
  if (mitmFeatureOn())
    views::httpRequestsTab() = [](const TrackerInfo& info, state::Container& cells) -> QWidget* {
      return new MitmExchangesView(views::AppServices{cells}, info);
    };

  // The connection's capture hangs under the requests destination, which
  // keeps its own page for everything else.
  views::RouteEntry requests;
  if (const views::RouteEntry* existing = views::routeTable().find("requests")) requests = *existing;
  requests.name = "requests";
  requests.takesSubPages = true;
  requests.builder = [base = requests.builder](const views::AppServices& services,
                                               const views::RouteArgs& args) -> QWidget* {
    if (args.subPages.size() >= 2 && args.subPages[1] == "mitm") {
      requireFeature();
      const std::vector<std::string> rest(args.subPages.begin() + 2, args.subPages.end());
      return capturePage(services, args.subPages[0], rest, args);
    }
    if (!args.subPages.empty()) throw views::RouteError("no such requests page");
    if (!base) throw views::RouteError("no requests page");
    return base(services, args);
  };
  views::routeTable().add(std::move(requests));

  views::RouteEntry samples;
  samples.name = "tools/debug/mitm/requests";
  samples.takesSubPages = true;
  samples.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    // The samples are a fixed set: an exchange id not among them is refused.
    if (!args.subPages.empty()) {
      const auto id = numberOf(args.subPages[0]);
      if (!id) throw views::RouteError("not an exchange id: " + args.subPages[0]);
      const std::vector<Int> ids = mitmSampleIds();
      if (std::find(ids.begin(), ids.end(), *id) == ids.end())
        throw views::RouteError("no such sample exchange: " + args.subPages[0]);
    }
    auto* scope = new SampleScope(services);
    TrackerInfo info;
    info.id = kMitmSampleConnection;
    info.start = localNow();
    try {
      scope->setChild(args.subPages.empty() ? exchangesPage(scope->services(), info)
                                       : capturePage(scope->services(), kMitmSampleConnection, args.subPages, args));
    } catch (...) {
      delete scope;
      throw;
    }
    return scope;
  };
  views::routeTable().add(std::move(samples));

  views::RouteEntry editor;
  editor.name = "tools/debug/mitm-module";
  editor.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    if (const auto id = args.value("id")) {
      const auto n = numberOf(*id);
      if (!n) throw views::RouteError("not a module id: " + *id);
      return new ModuleEditorLoader(services, *n);
    }
    return mitmModuleEditorPage(services, {});
  };
  views::routeTable().add(std::move(editor));
}

}  // namespace quorvex::pages
