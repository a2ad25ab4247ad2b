// The fixture of the custom proxies store tests: the stand-in core, a real
// store and the state cells over both, and the list page on demand.
#pragma once

#include "app/common/app_exception.h"
#include "app/database/database.h"
#include "app/features/custom_proxies/share_link_edit.h"
#include "app/pages/tools/custom_proxies/custom_proxies_view.h"
#include "app/pages/tools/custom_proxies/edit_custom_proxy_view.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/views/list_editor_page.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/forms/quick_edit.h"
#include "tests/app/features/share_links/link_core.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/real_core.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/pump_until.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace custom_proxies_store_fixture {

using namespace quorvex;
using namespace quorvex::testing;


// Puts a real store and a started core under one state container, and drives coroutine tasks to
// their end from plain test code. SetUp opens the database in a temporary directory and hands the
// core to useCore, which builds the container; a test may call useCore again to swap the handler
// while the stored rows stay. A test seeds three rows, opens the page or a host of its own, and
// reads results from the database, not from the cells. Widgets, subscriptions and container are
// released in that order, before the database and the core close.
template <class Pred>
bool pumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return testing_support::pumpUntil(std::move(done), limit);
}

template <class T>
T run(Task<T> task) {
  std::optional<T> out;
  std::exception_ptr error;
  bool done = false;
  // The lambda captures nothing and takes its state as parameters, because parameters live in the
  // coroutine frame while captures would go with the temporary closure at the first suspension.
  detach([](Task<T> t, std::optional<T>& o, std::exception_ptr& e, bool& d) -> Task<void> {
    try {
      o = co_await t;
    } catch (...) {
      e = std::current_exception();
    }
    d = true;
  }(std::move(task), out, error, done));
  EXPECT_TRUE(pumpUntil([&] { return done; }));
  // Rethrown on the caller's stack with its own type, so EXPECT_THROW and catch work around run.
  if (error) std::rethrow_exception(error);
  return *out;
}

inline void run(Task<void> task) {
  // An optional cannot hold void, so the task is wrapped in one that yields true and goes through
  // the template above.
  run([](Task<void> t) -> Task<bool> {
    co_await t;
    co_return true;
  }(std::move(task)));
}

inline CustomProxy trojan(Int id, const std::string& name, const std::string& server) {
  // The password follows the name, "a" giving "pw-a", so a mix-up of two rows shows in their
  // definitions.
  return CustomProxy::fromDefinition(
      Json{{"name", name}, {"type", "trojan"}, {"server", server}, {"port", 443}, {"password", "pw-" + name}}, id);
}

inline ProxyGroup group(Int id, const std::string& name, TextList members) {
  ProxyGroup g;
  g.id = id;
  g.name = name;
  g.proxies = std::move(members);
  return g;
}

class CustomProxiesStore : public ::testing::Test {
 protected:
  void SetUp() override {
    freshHome(testHome());
    RealCoreParts parts = makeRealCore(testHome(), checkFileIn(tmp.path().toStdString()));
    service = std::move(parts.service);
    controller = std::move(parts.controller);
    startRealCore(*service, *controller);
    database = std::make_unique<db::Database>(tmp.filePath("database.sqlite").toStdString());
    // Questions are answered yes by default; a test that declines sets this to false.
    dialogs->messageAnswer = true;
    dialogs->onAlert = [this](const std::string&, const std::string& text, const std::string&) {
      alerts.push_back(text);
    };
    useCore(service.get());
  }
  void TearDown() override {
    host.reset();
    keep.clear();
    cells.reset();
    waitFor(database->closeAndWait());
    waitFor(service->close(), std::chrono::seconds(30));
  }
  void useCore(CoreHandlerInterface* handler) {
    // Whatever was built over the old container goes before it, the widgets first and then the
    // subscriptions.
    host.reset();
    keep.clear();
    cells.reset();
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    db::Database* d = database.get();
    overrides.push_back({&state::coreHandlerProvider, [handler] { return std::any(handler); }});
    overrides.push_back({&state::databaseProvider, [d]() -> std::any { return d; }});
    cells = std::make_unique<state::Container>(std::move(overrides));
    cells->notifier(state::initProvider).setValue(true);
    keep.push_back(cells->listen(state::customProxiesProvider, [](auto*, auto&) {}));
    keep.push_back(cells->listen(state::profilesProvider, [](auto*, auto&) {}));
    // The test goes on only once the list cell is ready, so it does not start against a list still
    // loading.
    run(cells->notifier(state::customProxiesProvider).ready());
  }
  std::vector<CustomProxy> rows() { return waitFor(database->customProxiesDao().query().get()); }
  std::vector<std::pair<Int, std::string>> stored() {
    std::vector<std::pair<Int, std::string>> out;
    for (const auto& p : rows()) out.emplace_back(p.id, p.name());
    return out;
  }
  void seed(std::vector<CustomProxy> list) {
    run(cells->notifier(state::customProxiesProvider).putAll(std::move(list)));
    // The wait is for exactly three stored rows, so this helper suits only lists of three on an
    // empty store.
    ASSERT_TRUE(pumpUntil([&] { return rows().size() == 3; }));
  }
  pages::CustomProxiesView* page() {
    host = std::make_unique<QWidget>();
    new ui::Theme(host.get(), ui::ThemeData::make());
    // The deleter does nothing because english() returns a reference to an object this pointer
    // does not own.
    new ui::Scope<ui::UiLocalizations>(host.get(), std::shared_ptr<const ui::UiLocalizations>(
                                                       &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    return new pages::CustomProxiesView(views::AppServices{*cells, &*dialogs}, host.get());
  }

  // Declared first and so destroyed last, after the database whose file lies in this directory.
  QTemporaryDir tmp;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<CoreController> controller;
  std::unique_ptr<db::Database> database;
  testing_support::ScopedDialogs dialogs;
  std::vector<std::string> alerts;
  std::unique_ptr<state::Container> cells;
  std::vector<state::Subscription> keep;
  std::unique_ptr<QWidget> host;
};

}  // namespace custom_proxies_store_fixture
