// The proxies page's cards against the stand-in core: a tap on a Selector
// member selects it in the core, and a group's delay test reaches the core
// once per member while each card shows queued, running, then the value.
// The core is a real process, so waits are on its answers (bounded), not
// on fixed times.
#include "app/pages/proxies/proxies_tab_view.h"
#include "app/pages/proxies/proxy_card.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/proxy_core/loopback_servers.h"
#include "tests/support/find_view.h"
#include "tests/support/real_core.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "tests/support/pump_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;

template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds limit) {
  return testing_support::pumpUntil(std::move(condition), limit);
}

// Passes every call on and keeps the method and arguments of each.
struct CountingCore : testing::RecordingCore {
  // Calls are grouped by their "proxy-name" argument, so two tests of p0 and one of p1 give {p0:
  // 2, p1: 1}. A call without that argument is counted under an empty key, which makes a
  // comparison of the whole map catch stray calls as well as repeated ones.
  std::map<std::string, int> delayTestsByProxy() const {
    std::map<std::string, int> out;
    for (const auto& [m, a] : calls)
      if (m == CoreMethod::proxyTestDelay) ++out[a.value("proxy-name", "")];
    return out;
  }
};

std::vector<ProxyCard*> cardsOf(QWidget* root) { return testing_support::findViews<ProxyCard>(root); }

// Three socks5 proxies through one local upstream (answering after
// `upstreamDelayMs`) to a local test URL, in the Selector group S.
class ProxiesCoreRig {
 public:
  // `members` socks5 proxies p0, p1, ... in the group S.
  ProxiesCoreRig(int upstreamDelayMs, int members = 3) : upstream_("", "", upstreamDelayMs) {
    if (!home_.isValid()) throw std::runtime_error("no temporary folder");
    QDir().mkpath(home_.path() + "/profiles");
    const std::string h = home_.path().toStdString();
    testing::RealCoreParts parts = testing::makeRealCore(h, testing::checkFileIn(h));
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    // The app side talks to `core`, which records and passes on. The rig's own calls use service_
    // directly, so setup and polling leave no trace in core.calls.
    core.inner = service_.get();
    testing::startRealCore(*service_, *controller_);

    testUrl = "http://127.0.0.1:" + std::to_string(target_.port()) + "/generate_204";
    const std::string path = h + "/profiles/1.yaml";
    std::string yaml = "proxies:\n";
    std::string names;
    // With three members, `names` becomes "p0, p1, p2". The entries differ only in name; they
    // share the port of the one upstream, so its delay applies to whichever member is tested.
    for (int i = 0; i < members; ++i) {
      const std::string name = "p" + std::to_string(i);
      yaml += "  - {name: " + name + ", type: socks5, server: 127.0.0.1, port: " + std::to_string(upstream_.port()) + "}\n";
      names += (i ? ", " : "") + name;
    }
    yaml += "proxy-groups:\n  - {name: S, type: select, url: \"" + testUrl + "\", proxies: [" + names + "]}\n";
    yaml += "rules:\n  - MATCH,S\n";
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the profile");
    f.write(yaml.data(), qint64(yaml.size()));
    // Closing flushes QFile's buffer. The core is another process that is given just the path, so
    // the text must be on disk before setupConfig.
    f.close();
    SetupParams params;
    params.base = SetupBase{};
    params.base->path = path;
    // Waiting here matters: the group list fetched at the end of the constructor comes from this
    // profile.
    waitFor(service_->setupConfig(params), 30s);

    state::AppState seed;
    seed.coreStatus = CoreStatus::connected;
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(seed);
    CoreHandlerInterface* handler = &core;
    overrides.push_back({&state::coreHandlerProvider, [handler] { return std::any(handler); }});
    // The closure looks at proxies_ when it runs, not now, because the action needs the container
    // and is created after it. Reading this provider before proxies_ is set would hand out a null
    // pointer.
    overrides.push_back({&state::proxiesActionProvider, [this] { return std::any(proxies_.get()); }});
    cells = std::make_unique<state::Container>(std::move(overrides));
    context_ = std::make_unique<ActionContext>(*cells);

    Profile p = Profile::normal("Sub", "http://example.com/sub");
    p.id = 1;
    // The saved choice names the group's first member, which is also the selection the tap test
    // expects the core to start with.
    p.selectedMap.set("S", "p0");
    profile_ = p;
    cells->notifier(state::profilesProvider).setValue(std::make_shared<const std::vector<Profile>>(1, p));
    cells->notifier(state::currentProfileIdProvider).setValue(p.id);
    ProxiesEnvironment env = ProxiesEnvironment::defaults(*cells);
    env.currentProfile = [this] { return std::optional<Profile>(profile_); };
    // A saved profile goes to both profile_ and the provider. currentProfile reads the first and
    // watchers of the list see the second, so updating one alone would let them disagree.
    env.putProfile = [this](const Profile& next) {
      profile_ = next;
      cells->notifier(state::profilesProvider).setValue(std::make_shared<const std::vector<Profile>>(1, next));
    };
    proxies_ = std::make_unique<ProxiesAction>(*context_, std::move(env));
    // The groups come from the running core and not from a hand-made list, so the page shows the
    // members the core really loaded from the YAML.
    auto groups = waitFor(controller_->getProxiesGroups(testUrl, {}, {}, ProxiesSortType::none), 30s);
    cells->notifier(state::groupsProvider).setValue(std::make_shared<const std::vector<Group>>(groups));
  }
  // The app objects go first, users before what they use: the action, its context, then the
  // container. Left to member order, `cells` would outlive service_, because it is declared before
  // it.
  ~ProxiesCoreRig() {
    proxies_.reset();
    context_.reset();
    cells.reset();
    // A failed or late close is swallowed, since an exception leaving a destructor would end the
    // whole test program.
    try {
      waitFor(service_->close(), 30s);
    } catch (...) {
    }
  }
  // What the core itself reports as the group's selection.
  std::string coreSelection(const std::string& group) {
    // Asks service_ directly and blocks for the answer, so the result is the core's state and not
    // what the page believes. An unknown group, or one without "now", gives an empty string.
    const ProxiesData data = waitFor(service_->getProxies(), 10s);
    for (const auto& [name, value] : data.proxies)
      if (name == group) return value.value("now", "");
    return {};
  }

  CountingCore core;
  std::string testUrl;
  std::unique_ptr<state::Container> cells;

 private:
  // The folders and servers are declared before service_ and so are destroyed after it. The core
  // keeps its home folder and its upstream for as long as the service exists.
  testing::RuntimeFolder runtime_;
  QTemporaryDir home_;
  test::TinyHttpServer target_;
  test::Socks5Upstream upstream_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
  std::unique_ptr<ActionContext> context_;
  std::unique_ptr<ProxiesAction> proxies_;
  Profile profile_;
};

// Member order counts here: the virtual clock is in place before the host and the page are built,
// and `window` is taken from `host`, which must already exist. The container passed in must
// outlive this object.
struct PageWindow {
  explicit PageWindow(state::Container& cells, QSize size = QSize(1000, 700))
      : host({.size = size,
              .navigator = false,
              .theme = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}),
              .show = false}) {
    dialogs.onBanner = [this](const std::string& text, BannerLevel) { banners.push_back(text); };
    // The view size is published before the tab view is built, so its first layout already sees
    // the size its geometry gets.
    cells.notifier(state::viewSizeProvider).setValue(state::ViewSize{double(size.width()), double(size.height())});
    tabs = new ProxiesTabView(views::AppServices{cells, &dialogs}, &window);
    tabs->setGeometry(QRect(QPoint(0, 0), size));
    window.show();
    QApplication::processEvents();
    clock->pumpFor(50ms);
  }
  // Searches the widget tree afresh on each call and returns null when no card of that name is
  // built at the moment, as can happen to members scrolled out of the list.
  ProxyCard* card(const std::string& name) {
    for (ProxyCard* c : cardsOf(&window))
      if (c->input().member.name == name) return c;
    return nullptr;
  }
  ui::ScopedVirtualClock clock;
  testing_support::RecordingDialogs dialogs;
  std::vector<std::string> banners;
  testing_support::ScreenHost host;
  QWidget& window = *host.get();
  ProxiesTabView* tabs = nullptr;
};

TEST(ProxiesCore, TappingASelectorMemberSelectsItInTheCore) {
  ProxiesCoreRig rig(0);
  PageWindow page(*rig.cells);
  // Starting from p0 makes the tap on p1 a real change; otherwise the waits below could pass
  // without it.
  ASSERT_EQ(rig.coreSelection("S"), "p0");
  ProxyCard* p1 = page.card("p1");
  ASSERT_NE(p1, nullptr);
  EXPECT_FALSE(p1->isSelected());
  p1->tap();
  // The core is polled first and the cards after it, which shows that the selection reached the
  // process and was not just drawn.
  ASSERT_TRUE(pumpUntil([&] { return rig.coreSelection("S") == "p1"; }, 10s));
  EXPECT_TRUE(pumpUntil([&] { return p1->isSelected() && !page.card("p0")->isSelected(); }, 5s));
  std::vector<std::string> sent;
  for (const auto& [m, a] : rig.core.calls)
    if (m == CoreMethod::proxySelect) sent.push_back(a.value("group-name", "") + ":" + a.value("proxy-name", ""));
  // The exact list also rules out a second select call for the same tap.
  EXPECT_EQ(sent, std::vector<std::string>{"S:p1"});
  EXPECT_TRUE(page.banners.empty()) << page.banners.front();
}

TEST(ProxiesCore, AGroupTestCallsEachMemberOnceAndTheCardsGoQueuedRunningThenValue) {
  // 34 members and 32 test slots: the last two wait queued while the
  // upstream holds the first ones running. The page is scrolled to its end,
  // where their cards are.
  constexpr int kMembers = 34;
  // The 400 ms answer time keeps tests in the running state long enough for the polling below to
  // see it.
  ProxiesCoreRig rig(400, kMembers);
  PageWindow page(*rig.cells);
  ASSERT_EQ(page.tabs->pages().size(), 1u);
  ui::OrmellListView* list = page.tabs->pages()[0]->list();
  list->jumpTo(list->position().maxScrollExtent());
  QApplication::processEvents();
  // Just the cards built at this scroll position can be watched, so the looks are checked for
  // these names while the call count further down covers all 34.
  std::vector<std::string> names;
  for (int i = 0; i < kMembers; ++i)
    if (page.card("p" + std::to_string(i))) names.push_back("p" + std::to_string(i));
  ASSERT_NE(std::find(names.begin(), names.end(), "p33"), names.end());
  ASSERT_NE(std::find(names.begin(), names.end(), "p32"), names.end());
  ASSERT_GE(names.size(), 4u);
  std::map<std::string, std::vector<DelayText::Look>> seen;
  // Adds a look only when it differs from the last one noted. Samples of untested, queued, queued,
  // running therefore become three entries, however often the loop polls.
  auto note = [&] {
    for (const auto& n : names) {
      auto& looks = seen[n];
      const DelayText::Look l = page.card(n)->delayText()->look();
      if (looks.empty() || looks.back() != l) looks.push_back(l);
    }
  };
  auto allShowValues = [&] {
    for (const auto& n : names)
      if (page.card(n)->delayText()->look() != DelayText::Look::value) return false;
    return true;
  };
  // Noted before the test starts, so that untested is the first entry of each history.
  note();
  page.tabs->delayTestCurrentGroup();
  ASSERT_TRUE(pumpUntil(
      [&] {
        // Sampling inside the wait condition is what catches the short-lived looks; a check after
        // the wait would see values alone.
        note();
        return rig.cells->read(state::pendingDelayTestsProvider)->empty() && allShowValues();
      },
      30s));
  note();
  std::map<std::string, int> once;
  for (int i = 0; i < kMembers; ++i) once["p" + std::to_string(i)] = 1;
  EXPECT_EQ(rig.core.delayTestsByProxy(), once);
  using L = DelayText::Look;
  int queuedFirst = 0;
  for (const auto& n : names) {
    const auto& looks = seen[n];
    // Three looks are the minimum, not four: a member that gets a slot at once may pass through
    // queued between two samples.
    ASSERT_GE(looks.size(), 3u) << n;
    EXPECT_EQ(looks.front(), L::untested) << n;
    EXPECT_EQ(looks[looks.size() - 2], L::running) << n;
    EXPECT_EQ(looks.back(), L::value) << n;
    if (looks == std::vector<L>{L::untested, L::queued, L::running, L::value}) ++queuedFirst;
    const DelayText* d = page.card(n)->delayText();
    ASSERT_TRUE(d->delay().has_value()) << n;
    EXPECT_GT(*d->delay(), 0) << n;
    EXPECT_TRUE(d->valueText().endsWith(" ms")) << d->valueText().toStdString();
  }
  EXPECT_EQ(seen["p33"], (std::vector<L>{L::untested, L::queued, L::running, L::value}));
  EXPECT_EQ(seen["p32"], (std::vector<L>{L::untested, L::queued, L::running, L::value}));
  EXPECT_GE(queuedFirst, 2);
}

}  // namespace
}  // namespace quorvex::pages
