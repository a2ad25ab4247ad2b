// Profile deletion and the usage questions, over a real store and the
// profiles notifier, with a scripted core.
#include "app/database/database.h"
#include "tests/support/recording_dialogs.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/setup_environment.h"

#include "app/models/custom_proxy.h"
#include "app/models/secret_seal.h"
#include "app/providers/actions/profile_usage.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/profiles.h"

#include <QTemporaryDir>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// Keeps bytes as they are: the tests store no secrets.
struct PlainSeal : SecretSeal {
  std::optional<std::vector<std::uint8_t>> protect(const std::vector<std::uint8_t>& plain) const override { return plain; }
  std::optional<std::vector<std::uint8_t>> unprotect(const std::vector<std::uint8_t>& sealed) const override {
    return sealed;
  }
};

Profile urlProfile(Int id, const std::string& label) {
  Profile p = Profile::normal(label, "http://example.com/" + label);
  p.id = id;
  p.order = id;
  return p;
}

Profile customProfile(Int id, const std::string& label, ProfileOverrides overrides = {}) {
  Profile p = Profile::custom(label);
  p.id = id;
  p.order = id;
  p.overrides = std::move(overrides);
  return p;
}

ProxyGroup group(Int id, const std::string& name, TextList proxies = {}, std::optional<TextList> use = std::nullopt) {
  ProxyGroup g;
  g.id = id;
  g.name = name;
  if (!proxies.empty()) g.proxies = std::move(proxies);
  g.use = std::move(use);
  return g;
}

std::vector<Int> idsOf(const std::vector<Profile>& list) {
  std::vector<Int> out;
  for (const auto& p : list) out.push_back(p.id);
  return out;
}

struct UsageTest : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  ScriptedCore core;
  std::unique_ptr<state::Container> container;
  testing_support::ScopedDialogs recordedDialogs;
  std::unique_ptr<ActionContext> ctx;
  std::unique_ptr<SetupAction> setup;
  std::unique_ptr<ProfileUsage> usage;
  state::Subscription listening;

  // What the clear hook saw: the id and whether the row was already gone.
  std::vector<std::pair<Int, std::int64_t>> cleared;
  std::exception_ptr clearFailure;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setSecretSeal(std::make_shared<PlainSeal>());
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
  }
  void TearDown() override {
    usage.reset();
    setup.reset();
    ctx.reset();
    listening = {};
    container.reset();
    database.reset();
  }

  static Task<void> clearHook(UsageTest* self, Int id) {
    auto counting = self->database->handle().query("SELECT COUNT(*) FROM profiles WHERE id = ?", {id});
    const auto rows = co_await counting;
    self->cleared.emplace_back(id, std::get<std::int64_t>(rows.at(0).at(0)));
    if (self->clearFailure) std::rethrow_exception(self->clearFailure);
  }

  // Builds the state over what the store holds now.
  void start(std::optional<Int> current) {
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    overrides.push_back({&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(&core)); }});
    db::Database* d = database.get();
    overrides.push_back({&state::databaseProvider, [d]() -> std::any { return d; }});
    container = std::make_unique<state::Container>(std::move(overrides));
    container->notifier(state::initProvider).setValue(true);
    container->notifier(state::currentProfileIdProvider).setValue(current);
    ctx = std::make_unique<ActionContext>(*container);
    recordedDialogs->onBanner = [](const std::string&, BannerLevel) {};
    setup = std::make_unique<SetupAction>(*ctx, testing_support::quietSetupEnvironment(*container));
    usage = std::make_unique<ProfileUsage>(*ctx, *setup, [this](Int id) { return clearHook(this, id); });
    listening = container->listen(state::profilesProvider, [](auto*, auto&) {});
    waitFor(container->notifier(state::profilesProvider).ready());
  }

  void put(const Profile& p) { waitFor(database->profilesDao().put(p)); }
  void putGroups(Int profileId, std::vector<ProxyGroup> groups) {
    waitFor(database->batch([&](db::Batch& b) { database->proxyGroupsDao().setProfileGroupsWithBatch(profileId, b, groups); }));
  }
  void putRule(Int profileId, const std::string& text, Int id) {
    waitFor(database->rulesDao().putRule(Rule::parse(text, id), profileId));
  }
  void putDialer(Int profileId, Int proxyId, const std::string& target) {
    const Json def = {{"name", "px" + std::to_string(proxyId)}, {"type", "http"}, {"server", "10.0.0.1"}, {"port", 80}};
    waitFor(database->customProxiesDao().put(CustomProxy::fromDefinition(def, proxyId)));
    waitFor(database->proxyDialersDao().set(profileId, proxyId, target));
  }
  std::int64_t scalar(const std::string& q) {
    return std::get<std::int64_t>(waitFor(database->handle().query(q)).at(0).at(0));
  }
  std::optional<Int> current() const { return container->read(state::currentProfileIdProvider); }
  std::vector<Int> listedIds() const { return idsOf(container->notifier(state::profilesProvider).value()); }
};

// ---- deleteProfile -------------------------------------------------------------

TEST_F(UsageTest, DeletingTheOnlyProfileLeavesNoCurrentAndStopsTheProxy) {
  put(customProfile(1, "Only"));
  putGroups(1, {group(10, "G", {"DIRECT"})});
  putRule(1, "MATCH,G", 11);
  start(1);
  waitFor(usage->deleteProfile(1));

  EXPECT_TRUE(listedIds().empty());
  EXPECT_EQ(current(), std::nullopt);
  EXPECT_EQ(core.count(CoreMethod::listenerStop), 1);
  EXPECT_FALSE(container->read(state::runTimeProvider));
  // The hook ran once the row was gone, and the cascade took the children.
  EXPECT_EQ(cleared, (std::vector<std::pair<Int, std::int64_t>>{{1, 0}}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM proxy_groups"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM rules"), 0);
}

TEST_F(UsageTest, CurrentMovesToTheFirstRemainingOnlyWhenTheCurrentIsDeleted) {
  for (Int id : {1, 2, 3}) put(urlProfile(id, "P" + std::to_string(id)));
  start(2);
  waitFor(usage->deleteProfile(3));
  EXPECT_EQ(current(), 2) << "a profile that is not current leaves the current one alone";
  waitFor(usage->deleteProfile(2));
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(listedIds(), std::vector<Int>{1});
  EXPECT_EQ(core.count(CoreMethod::listenerStop), 0) << "profiles remain: the proxy keeps running";
  EXPECT_EQ(cleared.size(), 2u);
}

TEST_F(UsageTest, FailedRowRemovalReachesTheCallerAndClearsNothing) {
  put(urlProfile(1, "A"));
  put(urlProfile(2, "B"));
  waitFor(database->handle().execute(
      "CREATE TRIGGER keep BEFORE DELETE ON profiles BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  start(1);
  EXPECT_ANY_THROW(waitFor(usage->deleteProfile(1)));
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(listedIds(), (std::vector<Int>{1, 2})) << "the optimistic removal is rolled back";
}

TEST_F(UsageTest, FailedClearStillMovesTheCurrentProfileAndReachesTheCaller) {
  put(urlProfile(1, "A"));
  put(urlProfile(2, "B"));
  start(1);
  clearFailure = std::make_exception_ptr(AppException("cannot remove the file"));
  EXPECT_THROW(waitFor(usage->deleteProfile(1)), AppException);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM profiles WHERE id = 1"), 0);
  EXPECT_EQ(current(), 2) << "the current id never points at a removed row";
}

// ---- providerUsers -------------------------------------------------------------

TEST_F(UsageTest, ProviderUsersAreTheOtherProfilesWhoseGroupsUseTheLabel) {
  put(urlProfile(1, "Sub"));
  put(urlProfile(2, "Other"));
  put(customProfile(3, "C1"));
  put(customProfile(4, "C2"));
  put(customProfile(5, "C3"));
  putGroups(3, {group(30, "G", {}, TextList{"Sub"})});
  putGroups(4, {group(40, "A", {"DIRECT"}), group(41, "B", {}, TextList{"Other", "Sub"})});
  putGroups(5, {group(50, "G", {"Sub"})});  // a member named like the label is no provider use
  start(1);

  EXPECT_EQ(idsOf(waitFor(usage->providerUsers(urlProfile(1, "Sub")))), (std::vector<Int>{3, 4}));
  EXPECT_EQ(idsOf(waitFor(usage->providerUsers(urlProfile(2, "Other")))), std::vector<Int>{4});
  EXPECT_TRUE(waitFor(usage->providerUsers(customProfile(3, "Sub"))).empty()) << "a custom profile is no provider";
  // The asked profile is never among its own users.
  EXPECT_EQ(idsOf(waitFor(usage->profilesReferencingProxy("Sub"))), (std::vector<Int>{3, 4}));
  Profile self = customProfile(4, "x");
  self.type = ProfileType::url;
  self.label = "Sub";
  EXPECT_EQ(idsOf(waitFor(usage->providerUsers(self))), std::vector<Int>{3});
}

// ---- proxyUsers ---------------------------------------------------------------

TEST_F(UsageTest, ProxyUsersLookAtGroupsRulesDialersAndOverrides) {
  ProfileOverrides o;
  o.dns.nameserver = {"https://1.1.1.1/dns-query#sg"};
  o.dns.fallback = {"tls://8.8.8.8#off"};  // fallback is not overridden: does not count
  o.dnsOverrideKeys.insert(DnsOverrideKey::nameserver);
  put(customProfile(1, "A", o));
  putGroups(1, {group(10, "Auto", {"hk", "DIRECT"})});
  putRule(1, "DOMAIN,a.com,us", 11);
  putDialer(1, 12, "jp");
  // B has a group of its own called "hk": there the name means that group.
  put(customProfile(2, "B"));
  putGroups(2, {group(20, "hk", {"x"}), group(21, "Sel", {"hk"})});
  // A subscription's added rule never makes it a user.
  put(urlProfile(3, "Sub"));
  putRule(3, "DOMAIN,b.com,hk", 31);
  start(1);

  const std::vector<std::pair<std::set<std::string>, std::vector<Int>>> cases = {
      {{"hk"}, {1}},        {{"us"}, {1}},   {{"jp"}, {1}},       {{"sg"}, {1}},
      {{"off"}, {}},        {{"nowhere"}, {}}, {{"x"}, {2}},      {{"hk", "x"}, {1, 2}},
      {{"Auto"}, {}},       {{}, {}},
  };
  for (const auto& [names, expected] : cases) {
    std::string shown;
    for (const auto& n : names) shown += n + " ";
    EXPECT_EQ(idsOf(waitFor(usage->proxyUsers(names))), expected) << shown;
  }
}

// ---- groupsInUse --------------------------------------------------------------

TEST_F(UsageTest, GroupsInUseReportsOnlyGroupsThatStayReferenced) {
  ProfileOverrides o;
  o.dns.nameserver = {"https://1.1.1.1/dns-query#Dns"};
  o.dns.fallback = {"tls://8.8.8.8#Off"};
  o.dnsOverrideKeys.insert(DnsOverrideKey::nameserver);
  put(customProfile(1, "C", o));
  ProxyGroup top = group(15, "Top", {"Mem"});
  top.defaultSelected = "Dft";
  putGroups(1, {group(10, "Rt", {"DIRECT"}), group(11, "Mem", {"DIRECT"}), group(12, "Dns", {"DIRECT"}),
                group(13, "Off", {"DIRECT"}), group(14, "Inner", {"DIRECT"}), top, group(16, "Outer", {"Inner"}),
                group(17, "Self", {"Self"}), group(18, "Dial", {"DIRECT"}), group(19, "Dft", {"DIRECT"})});
  putRule(1, "DOMAIN,a.com,Rt", 100);
  putDialer(1, 101, "Dial");
  // Another profile's rule naming "Top" is not this profile's use.
  put(customProfile(2, "D"));
  putRule(2, "MATCH,Top", 200);
  start(1);

  const std::vector<std::pair<std::set<Int>, NameSet>> cases = {
      {{10}, {"Rt"}},
      {{11}, {"Mem"}},
      {{12}, {"Dns"}},
      {{13}, {}},
      {{18}, {"Dial"}},
      {{19}, {"Dft"}},
      {{14}, {"Inner"}},     // Outer stays and lists it
      {{14, 16}, {}},        // only the deleted Outer referred to it
      {{17}, {}},            // only itself
      {{11, 15, 19}, {}},    // Top goes with the names it held
      {{15}, {}},
      {{10, 12, 14}, {"Rt", "Dns", "Inner"}},
      {{999}, {}},
  };
  for (const auto& [ids, expected] : cases) {
    std::string shown;
    for (Int id : ids) shown += std::to_string(id) + " ";
    EXPECT_EQ(waitFor(usage->groupsInUse(1, ids)), expected) << shown;
  }
  // Ids are looked up among this profile's groups only.
  EXPECT_TRUE(waitFor(usage->groupsInUse(2, {10})).empty());
}

}  // namespace
