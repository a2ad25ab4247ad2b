// The stand-in core set up with N socks5 proxies that lead, through local
// upstreams, to a local test URL; and DelayTests driving it through a
// wrapper that counts the delay tests in flight. Shared by the end-to-end
// tests and the bench.
#pragma once

#include "app/common/task_wait.h"
#include "app/core/core_controller.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/pipe_name.h"
#include "app/native/native_lib.h"
#include "app/providers/actions/delay_tests.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "tests/proxy_core/loopback_servers.h"
#include "tests/support/pipe_client/pipe_test_util.h"
#include "tests/support/real_core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::testing {

// Passes every call on and counts the delay tests, at once and in all.
struct CountingCore : CoreHandlerInterface {
  CoreHandlerInterface* inner = nullptr;
  int testCalls = 0;
  int inFlight = 0;
  int maxInFlight = 0;
  std::vector<std::string> failures;

  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration> timeout) override {
    if (method != CoreMethod::proxyTestDelay) return inner->call(method, std::move(arguments), timeout);
    ++testCalls;
    maxInFlight = std::max(maxInFlight, ++inFlight);
    Task<CoreResult> running = inner->call(method, std::move(arguments), timeout);
    running.then([this](const Task<CoreResult>& t) {
      --inFlight;
      if (t.hasError()) {
        try {
          std::rethrow_exception(t.error());
        } catch (const CoreMethodException& e) {
          failures.push_back(e.code());
        } catch (...) {
          failures.push_back("other");
        }
      }
    });
    return running;
  }
};

class DelayCoreRig {
 public:
  // `upstreamDelayMs`: how long each upstream waits before it connects.
  DelayCoreRig(int proxies, int upstreamDelayMs) : upstream_("", "", upstreamDelayMs) {
    if (!home_.isValid()) throw std::runtime_error("no temporary folder");
    QDir().mkpath(home_.path() + "/profiles");
    const std::string h = home();
    RealCoreParts parts = makeRealCore(h, checkFileIn(h));
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    counting.inner = service_.get();
    startRealCore(*service_, *controller_);

    testUrl = "http://127.0.0.1:" + std::to_string(target_.port()) + "/generate_204";
    const std::string path = home() + "/profiles/1.yaml";
    writeProfile(path, proxies);
    SetupParams params;
    params.base = SetupBase{};
    params.base->path = path;
    waitFor(service_->setupConfig(params), std::chrono::seconds(30));

    state::AppState seed;
    seed.coreStatus = CoreStatus::connected;
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(seed);
    CoreHandlerInterface* handler = &counting;
    overrides.push_back({&state::coreHandlerProvider, [handler] { return std::any(handler); }});
    container = std::make_unique<state::Container>(std::move(overrides));
    auto groups = waitFor(controller_->getProxiesGroups(testUrl, {}, {}, ProxiesSortType::none),
                          std::chrono::seconds(30));
    container->notifier(state::groupsProvider).setValue(std::make_shared<const std::vector<Group>>(groups));

    DelayTestsEnvironment env;
    env.selectedMap = [] { return TextMap{}; };
    env.core = [handler] { return handler; };
    delays = std::make_unique<DelayTests>(*container, std::move(env));
  }

  ~DelayCoreRig() {
    delays.reset();
    container.reset();
    try {
      waitFor(service_->close(), std::chrono::seconds(30));
    } catch (...) {
      // A core killed on purpose may close with a failure.
    }
  }

  std::string home() const { return home_.path().toStdString(); }
  const Group& group() const {
    const auto& groups = *container->read(state::groupsProvider);
    for (const auto& g : groups)
      if (g.name == "G") return g;
    throw std::runtime_error("the core lists no group G");
  }
  std::int64_t corePid() const {
    const auto& s = service_->lifecycle().state();
    if (!s.session) throw std::runtime_error("the core does not run");
    return s.session->pid();
  }

  CountingCore counting;
  std::string testUrl;
  std::unique_ptr<state::Container> container;
  std::unique_ptr<DelayTests> delays;

 private:
  void writeProfile(const std::string& path, int proxies) const {
    std::string yaml = "proxies:\n";
    std::string members;
    for (int i = 0; i < proxies; ++i) {
      const std::string name = "p" + std::to_string(i);
      yaml += "  - {name: " + name + ", type: socks5, server: 127.0.0.1, port: " + std::to_string(upstream_.port()) +
              "}\n";
      members += (i ? ", " : "") + name;
    }
    yaml += "proxy-groups:\n  - {name: G, type: select, url: \"" + testUrl + "\", proxies: [" + members + "]}\n";
    yaml += "rules:\n  - MATCH,DIRECT\n";
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the profile");
    f.write(yaml.data(), static_cast<qint64>(yaml.size()));
  }

  RuntimeFolder runtime_;
  QTemporaryDir home_;
  test::TinyHttpServer target_;
  test::Socks5Upstream upstream_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
};

}  // namespace quorvex::testing
