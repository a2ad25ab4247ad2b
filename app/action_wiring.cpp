#include "app/action_wiring.h"

#include "app/common/common_print.h"
#include "app/core/core_event_manager.h"
#include "app/dialog_service.h"
#include "app/global_state.h"
#include "app/manager/window_controller.h"
#include "app/models/enums.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/core_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/record_buffers.h"
#include "app/providers/runtime_cells.h"

#include <QCoreApplication>

#include <memory>

namespace quorvex {
namespace {

// The core's record events into the state's bounded buffers.
class RecordFeed final : public CoreEventListener {
 public:
  explicit RecordFeed(state::Container& c) : c_(c) {}
  void onLog(const Log& log) override { c_.notifier(state::logsProvider).add(log); }
  void onRequest(const TrackerInfo& info) override { c_.notifier(state::requestsProvider).addRequest(info); }
  void onRequestTraffic(const RequestTraffic& traffic) override {
    std::unordered_map<std::string, std::pair<Int, Int>> counts(traffic.begin(), traffic.end());
    c_.notifier(state::requestsProvider).updateTraffic(counts);
  }
  void onDns(const DnsQuery& query) override { c_.notifier(state::dnsQueriesProvider).addDnsQuery(query); }

 private:
  state::Container& c_;
};

struct Wired {
  explicit Wired(state::Container& c)
      : context(c), setup(context, SetupEnvironment::defaults(c)), core(context, setup, CoreActionEnvironment::defaults()),
        feed(c) {
    context.bannerSink = [](const std::string& text, BannerLevel) {
      if (DialogService* d = dialogService())
        d->showBanner(QString::fromStdString(text), DialogService::Level::info);
    };
    context.alertSink = [](const std::string& text, const std::string& title) {
      if (DialogService* d = dialogService()) d->showAlert(QString::fromStdString(title), QString::fromStdString(text));
    };
    coreEventManager().addListener(&feed);
    // The records buffers live as long as the feed writes into them.
    keep.push_back(c.listen(state::logsProvider, [](const auto&, const auto&) {}));
    keep.push_back(c.listen(state::requestsProvider, [](const auto&, const auto&) {}));
    keep.push_back(c.listen(state::dnsQueriesProvider, [](const auto&, const auto&) {}));
  }
  ~Wired() { coreEventManager().removeListener(&feed); }

  ActionContext context;
  SetupAction setup;
  CoreAction core;
  RecordFeed feed;
  std::vector<state::Subscription> keep;
};

std::unique_ptr<Wired>& wiredRef() {
  static std::unique_ptr<Wired> w;
  return w;
}

template <class T>
void detach(Task<T> t) {
  t.then([](const Task<T>& done) {
    if (done.hasError()) commonPrint().log("action failed: " + compactError(done.error()), LogLevel::warning);
  });
}

}  // namespace

bool actionsWired() { return wiredRef() != nullptr; }

void wireActions(state::Container& container, BootstrapHooks& hooks) {
  if (!wiredRef()) wiredRef() = std::make_unique<Wired>(container);
  hooks.startCore = []() -> Task<void> {
    Wired& w = *wiredRef();
    auto starting = w.core.startCore();
    co_await starting;
    const bool up = w.context.container.read(state::coreStatusProvider) == CoreStatus::connected;
    commonPrint().log(up ? "core started" : "core not started", up ? LogLevel::info : LogLevel::warning);
  };
  hooks.initStatus = [] { return wiredRef()->setup.initStatus(); };
}

void wireApplication(ApplicationHooks& hooks) {
  if (!wiredRef()) return;
  hooks.reportNetworkChange = [] { return wiredRef()->core.reportNetworkChange(); };
}

TrayActions wiredTrayActions() {
  TrayActions a;
  a.showWindow = [] {
    if (Window* w = window()) {
      auto showing = w->show();
      showing.then([](const Task<void>&) {});
    }
  };
  a.handleExit = [] { QCoreApplication::exit(0); };
  if (!wiredRef()) return a;
  a.toggleRunning = [] {
    Wired& w = *wiredRef();
    const bool running = w.context.container.read(state::runTimeProvider).has_value();
    detach(w.context.safeRun([&w, running] { return w.setup.setRunning(!running); }));
  };
  a.changeMode = [](Mode mode) { wiredRef()->setup.changeMode(mode); };
  return a;
}

}  // namespace quorvex
