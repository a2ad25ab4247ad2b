// An app-level DNS entry added through the DNS page's binding reaches the
// configuration that the stand-in core is set up with (and accepts).
#include "app/pages/settings/dns_view.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/real_core.h"
#include "tests/support/setup_environment.h"

#include <QTemporaryDir>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

TEST(DnsApply, AnAppLevelNameserverEntryReachesTheAppliedConfig) {
  freshHome(testHome());
  QTemporaryDir tmp;
  RealCoreParts parts = makeRealCore(testHome(), checkFileIn(tmp.path().toStdString()));
  startRealCore(*parts.service, *parts.controller);
  {
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    RecordingCore recording;
    recording.inner = parts.service.get();
    CoreHandlerInterface* handler = &recording;
    overrides.push_back({&state::coreHandlerProvider, [handler] { return std::any(handler); }});
    state::Container cells(std::move(overrides));
    cells.notifier(state::initProvider).setValue(true);
    ActionContext ctx(cells);
    testing_support::ScopedDialogs dialogs;

    Profile url = Profile::normal("Sub", "http://example.com/sub");
    url.id = 102;
    url.type = ProfileType::url;
    cells.notifier(state::currentProfileIdProvider).setValue(url.id);
    QFile f(QString::fromStdString(testHome() + "/profiles/102.yaml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("proxies:\n  - {name: a, type: http, server: 127.0.0.1, port: 80}\nrules:\n  - MATCH,DIRECT\n");
    f.close();

    // What the user does on the page: add "Nameserver", then set one server.
    auto binding = pages::appDnsBinding(cells);
    const auto nameserver = overrides::TypedOverrideBinding<DnsOverrideKey, Dns>::idOf(DnsOverrideKey::nameserver);
    binding->add(nameserver);
    binding->commit(nameserver, TextList{"https://dns.example.test/dns-query"}, false);

    SetupAction setup(ctx, testing_support::oneProfileSetupEnvironment(cells, url));
    SetupAction::ApplyOptions o;
    o.force = true;
    ASSERT_TRUE(waitFor(setup.applyProfile(o), std::chrono::seconds(30)));

    // The profile's own file is the base; the core is set up with it and
    // the patch built over it, which carries the entry.
    ASSERT_EQ(recording.setups.size(), 1u);
    const std::string sent = recording.setups[0].dump();
    EXPECT_NE(sent.find("https://dns.example.test/dns-query"), std::string::npos) << sent;
  }
  waitFor(parts.service->close(), std::chrono::seconds(30));
}

}  // namespace
