// The Wi-Fi permission cell and the capture cells, on virtual time.
#include "app/providers/state/location_permissions.h"
#include "app/providers/state/mitm_cells.h"
#include "app/providers/state/settings_cells.h"
#include "tests/app/probes/probe_fixture.h"
#include "tests/support/pipe_client/pipe_test_util.h"

using namespace quorvex;
using namespace quorvex::state;
using namespace quorvex::testing;
using namespace std::chrono_literals;

namespace {

// Each call is counted before a failure or a hold is looked at, so the counts cover calls that
// failed or still wait. By default a check says denied and a request says granted, so a value that
// turns granted without a changed checkAnswer came from a request.
struct FakeWifi : WifiPermissionPlugin {
  WifiSsidPermission checkAnswer = WifiSsidPermission::denied;
  WifiSsidPermission requestAnswer = WifiSsidPermission::granted;
  bool failCheck = false;
  bool failRequest = false;
  bool holdRequests = false;
  int checks = 0;
  int requests = 0;
  // Requests left open, oldest first. A test ends one by completing its entry, so an entry has to
  // stay here after requestPermission has returned its task.
  std::vector<Completer<WifiSsidPermission>> held;

  Task<WifiSsidPermission> checkPermission() override {
    ++checks;
    if (failCheck) return Task<WifiSsidPermission>::fromError(std::make_exception_ptr(PlatformException("no answer")));
    return Task<WifiSsidPermission>::fromValue(checkAnswer);
  }
  Task<WifiSsidPermission> requestPermission() override {
    ++requests;
    // Failing is looked at before holding: with both flags set a request fails at once and nothing
    // is added to held.
    if (failRequest)
      return Task<WifiSsidPermission>::fromError(std::make_exception_ptr(PlatformException("no answer")));
    if (holdRequests) {
      held.emplace_back();
      return held.back().task();
    }
    return Task<WifiSsidPermission>::fromValue(requestAnswer);
  }
};

class PermissionTest : public ProbeFixture {
 protected:
  // Replaces the base SetUp, so make() does not run and the core handler is not overridden here.
  // These tests need only the plugin and the safe mode flag.
  void SetUp() override { build(false); }
  // May be called again inside a test, as the safe mode test does after SetUp. The old container
  // goes before the new one is built, and the wifi counters carry over because the fake belongs to
  // the fixture.
  void build(bool safeMode) {
    container.reset();
    std::vector<Container::Override> overrides = buildAppStateOverrides(AppState{});
    // std::any keeps the exact type it is given, so the pointer is converted to the interface type
    // first; an any holding a FakeWifi* could not be cast to WifiPermissionPlugin*.
    WifiPermissionPlugin* plugin = &wifi;
    overrides.push_back({&wifiPermissionPluginProvider, [plugin] { return std::any(plugin); }});
    overrides.push_back({&safeModeProvider, [safeMode] { return std::any(safeMode); }});
    container = std::make_unique<Container>(std::move(overrides));
  }
  LocationPermissions& permissions() { return container->notifier(locationPermissionsProvider); }
  WifiSsidPermission value() { return container->read(locationPermissionsProvider); }
  // Waits for the whole refresh, including a permission request it may start, so the counters and
  // the value can be compared right after it. With holdRequests set and a network excluded it
  // would wait on a request nobody completes.
  void refresh() { waitFor(permissions().refresh()); }
  void exclude(TextList ssids) { container->notifier(excludeSSIDsProvider).setValue(std::move(ssids)); }

  FakeWifi wifi;
};

TEST_F(PermissionTest, InSafeModeARefreshAsksNothing) {
  build(/*safeMode=*/true);
  // A network is excluded so that a refresh outside safe mode would have a reason to ask. The zero
  // checks then come from safe mode and not from an empty list.
  exclude({"Cafe"});
  refresh();
  EXPECT_EQ(wifi.checks, 0);
  EXPECT_EQ(value(), WifiSsidPermission::denied);
}

TEST_F(PermissionTest, APermanentDenialIsLeftOnlyForAGrant) {
  wifi.checkAnswer = WifiSsidPermission::permanentlyDenied;
  refresh();
  EXPECT_EQ(value(), WifiSsidPermission::permanentlyDenied);
  // A plain denial after a permanent one is dropped, while the grant further down replaces it. No
  // network is excluded in this test, so the values come from checks alone.
  wifi.checkAnswer = WifiSsidPermission::denied;
  refresh();
  EXPECT_EQ(value(), WifiSsidPermission::permanentlyDenied);
  wifi.checkAnswer = WifiSsidPermission::granted;
  refresh();
  EXPECT_EQ(value(), WifiSsidPermission::granted);
}

TEST_F(PermissionTest, ItAsksOnceWhileNetworksAreExcludedAndForgetsWhenTheListEmpties) {
  refresh();
  EXPECT_EQ(wifi.requests, 0) << "no excluded networks: never asks";
  exclude({"Cafe"});
  // The request is denied so that the state stays denied: the next refresh then holds back because
  // it has asked already, not because it has the permission.
  wifi.requestAnswer = WifiSsidPermission::denied;
  refresh();
  EXPECT_EQ(wifi.requests, 1);
  refresh();
  EXPECT_EQ(wifi.requests, 1) << "asked already";
  // The refresh below runs while the list is empty, and this is when the memory of having asked is
  // seen to go. Filling the list again then leads to a second request, which takes the count from
  // 1 to 2.
  exclude({});
  refresh();
  exclude({"Cafe"});
  refresh();
  EXPECT_EQ(wifi.requests, 2) << "forgot that it asked";
}

TEST_F(PermissionTest, FailuresAreLoggedAndKeepTheState) {
  exclude({"Cafe"});
  wifi.failCheck = true;
  refresh();
  EXPECT_EQ(value(), WifiSsidPermission::denied);
  // With a network excluded a refresh would go on to ask, but a check that gives no answer ends it
  // before the request.
  EXPECT_EQ(wifi.requests, 0);
  wifi.failCheck = false;
  wifi.failRequest = true;
  refresh();
  EXPECT_EQ(wifi.requests, 1);
  // The check still says denied, so the final granted can only come from this second request,
  // which uses the default requestAnswer.
  wifi.failRequest = false;
  refresh();
  EXPECT_EQ(wifi.requests, 2) << "a failed request does not count as asked";
  EXPECT_EQ(value(), WifiSsidPermission::granted);
}

TEST_F(PermissionTest, OneRequestAtATime) {
  wifi.holdRequests = true;
  // request() is called directly, so it needs no excluded network. The first call stays open on
  // held[0]; the second finds it in flight and ends with an empty optional without reaching the
  // plugin, which leaves the count at 1.
  Task<std::optional<WifiSsidPermission>> first = permissions().request();
  Task<std::optional<WifiSsidPermission>> second = permissions().request();
  settle();
  ASSERT_TRUE(second.isDone());
  EXPECT_FALSE(second.result()) << "another request was in flight";
  EXPECT_EQ(wifi.requests, 1);
  wifi.held[0].complete(WifiSsidPermission::granted);
  EXPECT_EQ(waitFor(first), WifiSsidPermission::granted);
  EXPECT_EQ(value(), WifiSsidPermission::granted);
  // Without this the third request would be held too and the wait below would not end. It shows
  // that the guard is lifted once the first request has completed.
  wifi.holdRequests = false;
  EXPECT_EQ(waitFor(permissions().request()), WifiSsidPermission::granted) << "free again";
}

TEST_F(PermissionTest, WithoutAPluginARefreshOnlyLogs) {
  container.reset();
  // Only the app state overrides are given, so the plugin provider has no fake behind it.
  // refresh() swallows the resulting error and keeps the state, while request() passes it on to
  // its caller.
  container = std::make_unique<Container>(buildAppStateOverrides(AppState{}));
  exclude({"Cafe"});
  refresh();
  EXPECT_EQ(value(), WifiSsidPermission::denied);
  EXPECT_THROW(waitFor(permissions().request()), PlatformException);
}

// ---- capture cells ------------------------------------------------------------------------

class MitmCellsTest : public ProbeFixture {
 protected:
  // One exchange as the core reports it. The list test wraps it in list(), and the single exchange
  // test uses it as the whole answer.
  static Json summary(Int id, bool pending) {
    return Json{{"id", id}, {"start", "2024-05-01T10:00:00Z"}, {"pending", pending}, {"method", "GET"}};
  }
  // capturing is always the opposite of closed here, so the tests cannot produce a list that
  // claims both.
  static Json list(bool closed, std::vector<Json> exchanges) {
    return Json{{"capturing", !closed}, {"exchanges", exchanges}, {"closed", closed}};
  }
  std::size_t reads(CoreMethod m) const { return core.callsOf(m).size(); }
};

TEST_F(MitmCellsTest, AnExchangeListIsReadAgainEvery2sUntilItIsClosedWithNothingPending) {
  // The subscription keeps the cell alive for the whole test. If it went early, the cell could be
  // disposed and its timer with it, and the later counts would prove nothing.
  auto keep = container->listen(mitmExchangesProvider("c1"), [](const auto*, const auto&) {});
  settle();
  ASSERT_EQ(reads(CoreMethod::mitmExchanges), 1u);
  EXPECT_EQ(core.calls[core.last(CoreMethod::mitmExchanges)].arguments, (Json{{"id", "c1"}}));
  core.answer(core.last(CoreMethod::mitmExchanges), list(true, {summary(1, true)}));
  settle();
  const auto& first = container->read(mitmExchangesProvider("c1"));
  ASSERT_TRUE(first.data);
  EXPECT_EQ(first.data->exchanges.size(), 1u);
  // The delay runs from the answer, which arrived at the current virtual time. One millisecond
  // short of it there is still one read, and the next millisecond brings the second.
  vs.advance(kMitmRereadDelay - 1ms);
  EXPECT_EQ(reads(CoreMethod::mitmExchanges), 1u);
  vs.advance(1ms);
  ASSERT_EQ(reads(CoreMethod::mitmExchanges), 2u) << "closed, but one exchange still pending";
  core.answer(core.last(CoreMethod::mitmExchanges), list(true, {summary(1, false)}));
  settle();
  // Several delays long, so a timer still armed would have produced a third read.
  vs.advance(10000ms);
  EXPECT_EQ(reads(CoreMethod::mitmExchanges), 2u) << "final";
  EXPECT_FALSE(container->read(mitmExchangesProvider("c1")).loading);
}

TEST_F(MitmCellsTest, AFailedReadIsTheCellsErrorAndArmsNoTimer) {
  auto keep = container->listen(mitmExchangesProvider("c2"), [](const auto*, const auto&) {});
  settle();
  core.fail(core.last(CoreMethod::mitmExchanges), "unsupported");
  settle();
  EXPECT_TRUE(container->read(mitmExchangesProvider("c2")).error);
  // The count stays at the one failed read: an error is not retried by time, unlike an answer with
  // something pending.
  vs.advance(10000ms);
  EXPECT_EQ(reads(CoreMethod::mitmExchanges), 1u);
}

TEST_F(MitmCellsTest, AnExchangeIsReadAgainOnlyWhilePendingAndNotAfterTheCellGoes) {
  auto keep = container->listen(mitmExchangeProvider(5), [](const auto*, const auto&) {});
  settle();
  core.answer(core.last(CoreMethod::mitmExchange), summary(5, true));
  settle();
  EXPECT_TRUE(container->read(mitmExchangeProvider(5)).data.value()->pending);
  vs.advance(kMitmRereadDelay);
  ASSERT_EQ(reads(CoreMethod::mitmExchange), 2u);
  core.answer(core.last(CoreMethod::mitmExchange), summary(5, false));
  settle();
  vs.advance(10000ms);
  EXPECT_EQ(reads(CoreMethod::mitmExchange), 2u);

  auto other = container->listen(mitmExchangeProvider(6), [](const auto*, const auto&) {});
  settle();
  core.answer(core.last(CoreMethod::mitmExchange), summary(6, true));
  settle();
  // Drops the cell's only listener while the pending answer has its timer armed, and the settle
  // below lets the disposal run. The final count of 3 is two reads of exchange 5 and one of
  // exchange 6.
  other.reset();
  settle();
  vs.advance(10000ms);
  EXPECT_EQ(reads(CoreMethod::mitmExchange), 3u) << "disposed: its timer went with it";
}

TEST_F(MitmCellsTest, TheExportWarningIsAcceptedForTheRun) {
  EXPECT_FALSE(container->read(mitmExportWarnedProvider));
  EXPECT_TRUE(container->notifier(mitmExportWarnedProvider).accept());
  EXPECT_TRUE(container->read(mitmExportWarnedProvider));
  // A new container over the same fixture plays the part of the next run: the flag starts false
  // again.
  make();
  EXPECT_FALSE(container->read(mitmExportWarnedProvider)) << "nothing stores it";
}

// The body cell decodes in workers, so it runs on the real loop.
class MitmBodyCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The transcoder is shared by the whole process and handed out by reference, so it is kept
    // here before a test replaces it.
    saved = mitmCharsetTranscoder();
    std::vector<Container::Override> overrides = buildAppStateOverrides(AppState{});
    CoreHandlerInterface* handler = &core;
    overrides.push_back({&coreHandlerProvider, [handler] { return std::any(handler); }});
    container = std::make_unique<Container>(std::move(overrides));
  }
  void TearDown() override {
    // The container goes first, while the transcoder its cells may call is still the test's own.
    // Then the saved one returns, because the test's lambda captures the fixture and must not
    // outlive it.
    container.reset();
    mitmCharsetTranscoder() = saved;
  }
  // Plays one read from start to end: open the cell, wait for its call, answer it, and wait until
  // decoding is over. The arguments of the call are compared too, and the content type in the key
  // is not among them. Each load in a test uses its own key.
  std::optional<MitmBodyContent> load(const MitmBodyKey& key, std::optional<QByteArray> bytes) {
    auto keep = container->listen(mitmBodyProvider(key), [](const auto*, const auto&) {});
    EXPECT_TRUE(pumpUntil([&] { return !core.callsOf(CoreMethod::mitmBody).empty(); }));
    const std::size_t call = core.last(CoreMethod::mitmBody);
    EXPECT_EQ(core.calls[call].arguments, (Json{{"id", key.id}, {"response", key.response}}));
    // The bytes travel as base64 because they need not be valid text: 63 61 66 e9 becomes
    // "Y2Fm6Q==". No bytes at all become a JSON null, which is how the core says that it has no
    // such body.
    core.answer(
        call, bytes ? Json{{"data", bytes->toBase64().toStdString()}, {"truncated", false}, {"encoding", ""}} : Json());
    EXPECT_TRUE(pumpUntil([&] { return !container->read(mitmBodyProvider(key)).loading; }));
    const auto& v = container->read(mitmBodyProvider(key));
    // A cell error becomes an exception in the test, so a failed load is not mistaken for an
    // absent body.
    if (v.error) std::rethrow_exception(v.error);
    return v.data.value();
  }

  RecordingCore core;
  std::unique_ptr<Container> container;
  MitmCharsetTranscoder saved;
  int conversions = 0;
};

TEST_F(MitmBodyCellTest, ADeclaredCharsetIsConvertedOnceAndTheSentBytesStay) {
  mitmCharsetTranscoder() = [this](const QByteArray& bytes, const std::string& charset, bool lossy) {
    ++conversions;
    // The label arrives in lower case although the content type spells it ISO-8859-1.
    EXPECT_EQ(charset, "iso-8859-1");
    EXPECT_FALSE(lossy);
    return Task<std::optional<QByteArray>>::fromValue(QString::fromLatin1(bytes).toUtf8());
  };
  const QByteArray latin1("caf\xe9", 4);
  // The single byte e9 is not valid UTF-8 by itself. The conversion turns it into c3 a9, so the
  // text is read from five bytes while bytes keeps the four that were sent.
  const auto c = load({1, "text/plain; charset=ISO-8859-1", true}, latin1);
  ASSERT_TRUE(c);
  EXPECT_EQ(conversions, 1);
  EXPECT_EQ(c->kind, MitmBodyKind::text);
  EXPECT_EQ(c->text, QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_EQ(c->bytes, latin1);
  // The charset is empty once the conversion has succeeded; the gbk case in the next test, where
  // it gave nothing, keeps its label.
  EXPECT_EQ(container->read(mitmBodyProvider({1, "text/plain; charset=ISO-8859-1", true})).data.value()->charset, "");
}

TEST_F(MitmBodyCellTest, WithoutACharsetOrAConversionTheFirstReadingStands) {
  mitmCharsetTranscoder() = [this](const QByteArray&, const std::string& charset, bool) {
    ++conversions;
    // There are two ways to have no conversion: an empty result for gbk and an error for the other
    // label. Neither becomes an error of the cell, since load() would rethrow it.
    if (charset == "gbk") return Task<std::optional<QByteArray>>::fromValue(std::nullopt);
    return Task<std::optional<QByteArray>>::fromError(std::make_exception_ptr(MessageException("unknown label")));
  };
  EXPECT_EQ(load({1, "text/plain", false}, QByteArray("plain"))->text, QString("plain"));
  EXPECT_EQ(conversions, 0) << "nothing declared: never converted";
  EXPECT_EQ(load({2, "text/plain; charset=gbk", false}, QByteArray("\xb0\xa1", 2))->charset, "gbk");
  // d0 opens a two-byte sequence in UTF-8, so alone it is not valid text. With the conversion
  // failed, the first reading as binary remains.
  EXPECT_EQ(load({3, "text/plain; charset=koi8-r", false}, QByteArray("\xd0", 1))->kind, MitmBodyKind::binary);
  EXPECT_EQ(conversions, 2);
  EXPECT_FALSE(load({4, "text/plain", true}, std::nullopt)) << "the core has no such body";
}

}  // namespace
