// "Apply now" on the extend page against the stand-in core: a failed apply
// keeps the button, a good one keeps the busy line at least 600 ms and only
// then says "Applied", and the rows' checks then see the profile's groups.
#include "app/pages/profiles/extend_page.h"

#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_inputs.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/forms/rule_form.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/real_core.h"
#include "tests/support/pump_until.h"
#include "tests/support/setup_environment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// The app's folders are resolved once a process, by whichever test here
// reads them first: the tests' home is the data folder from the start, so
// that the files the app names are the ones the core may open.
[[maybe_unused]] const bool homeFirst = (static_cast<void>(testHome()), true);

void writeProfile(const std::string& path, const char* text) {
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

template <class Pred>
bool pumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return testing_support::pumpUntil(std::move(done), limit);
}

TEST(ExtendApplyRealCore, ApplyNowKeepsTheBusyLineThenSaysAppliedAndAFailureKeepsTheButton) {
  freshHome(testHome());
  QTemporaryDir tmp;
  RealCoreParts parts = makeRealCore(testHome(), checkFileIn(tmp.path().toStdString()));
  startRealCore(*parts.service, *parts.controller);
  auto database = std::make_unique<db::Database>(tmp.filePath("database.sqlite").toStdString());
  {
    testing_support::ScopedDialogs dialogs;
    std::vector<std::string> banners;
    dialogs->onBanner = [&](const std::string& text, BannerLevel) { banners.push_back(text); };
    std::unique_ptr<SetupAction> setup;
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    CoreHandlerInterface* handler = parts.service.get();
    db::Database* d = database.get();
    overrides.push_back({&state::coreHandlerProvider, [handler] { return std::any(handler); }});
    overrides.push_back({&state::databaseProvider, [d]() -> std::any { return d; }});
    overrides.push_back({&state::setupActionProvider, [&setup]() -> std::any { return setup.get(); }});
    state::Container cells(std::move(overrides));
    cells.notifier(state::initProvider).setValue(true);
    ActionContext ctx(cells);

    Profile profile = Profile::normal("Local", "");
    profile.id = 7;
    const std::string file = testHome() + "/profiles/7.yaml";
    writeProfile(file, "proxies: [\n");  // the core cannot read this
    auto keep = cells.listen(state::profilesProvider, [](auto*, auto&) {});
    waitFor(cells.notifier(state::profilesProvider).ready());
    waitFor(cells.notifier(state::profilesProvider).put(profile));
    cells.notifier(state::currentProfileIdProvider).setValue(profile.id);

    setup = std::make_unique<SetupAction>(ctx, testing_support::oneProfileSetupEnvironment(cells, profile));

    QWidget host;
    new ui::Theme(&host, ui::ThemeData::make());
    new ui::Scope<ui::UiLocalizations>(&host, std::shared_ptr<const ui::UiLocalizations>(
                                                  &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    auto* view = new pages::ExtendView(views::AppServices{cells}, profile.id, &host);
    ASSERT_TRUE(pumpUntil([&] { return view->readInputs().has_value(); }));
    // Never applied: offered at once.
    ASSERT_TRUE(pumpUntil([&] { return view->applyOffered(); }));

    view->applyNow();
    EXPECT_TRUE(view->applying());
    ASSERT_TRUE(pumpUntil([&] { return !view->applying(); }));
    EXPECT_TRUE(view->applyOffered()) << "a failed apply keeps the button";
    const QString applied = currentAppLocalizations().applied();
    EXPECT_EQ(std::count(banners.begin(), banners.end(), applied.toStdString()), 0);

    writeProfile(file,
                 "proxies:\n  - {name: a, type: http, server: 127.0.0.1, port: 80}\n"
                 "proxy-groups:\n  - {name: Proxy, type: select, proxies: [a]}\n"
                 "rules:\n  - MATCH,DIRECT\n");
    // A rule for the profile's group: flagged while the profile could not
    // be read back, valid once the apply has had the core read it again.
    Rule toGroup = Rule::parse("DOMAIN,a.com,Proxy");
    toGroup.profileId = profile.id;
    waitFor(cells.notifier(state::profileRulesProvider(profile.id)).put(toGroup));
    host.resize(520, 900);
    view->setGeometry(host.rect());
    host.show();
    const auto groupRow = [&]() -> views::RuleItem* {
      for (QWidget* w : view->findChildren<QWidget*>())
        if (auto* r = dynamic_cast<views::RuleItem*>(w); r && r->args().rule.rawValue() == "DOMAIN,a.com,Proxy") return r;
      return nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return groupRow() != nullptr; }));
    EXPECT_TRUE(groupRow()->look().invalid);
    banners.clear();
    QElapsedTimer busy;
    busy.start();
    view->applyNow();
    ASSERT_TRUE(pumpUntil([&] { return !view->applying(); }));
    EXPECT_GE(busy.elapsed(), 600);
    EXPECT_EQ(banners, std::vector<std::string>{applied.toStdString()}) << "Applied only after both";
    EXPECT_FALSE(view->applyOffered());
    ASSERT_TRUE(pumpUntil([&] { return groupRow() && !groupRow()->look().invalid; }))
        << "the group \"Proxy\" is the profile's own";
    delete view;
    setup.reset();
  }
  waitFor(database->closeAndWait());
  waitFor(parts.service->close(), std::chrono::seconds(30));
}

}  // namespace
