// The IP-quality lookup over six fake services and the per-address cell over
// a fake store, both on virtual time.
#include "app/common/task_wait.h"
#include "app/net/ip_quality_lookup.h"
#include "app/providers/state/ip_quality.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;
using namespace std::chrono_literals;

namespace {

constexpr const char* kIp = "203.0.113.9";

// The reverse of serviceHost(). It throws on a host outside the six, so a wrongly built URL shows
// up at the request itself.
IpQualitySource sourceOfHost(const QString& host) {
  for (auto s : {IpQualitySource::identMe, IpQualitySource::ipApiCom, IpQualitySource::ipQuery,
                 IpQualitySource::ipLocate, IpQualitySource::proxyCheck, IpQualitySource::ipApiIs}) {
    if (host.toStdString() == serviceHost(s)) return s;
  }
  throw std::runtime_error("unknown host " + host.toStdString());
}

// Every request is held until the test answers it.
struct FakeServices {
  // Held by shared_ptr in `sent`, so a pointer from of() stays good when later requests make the
  // vector grow. `at` is virtual time, which lets tests check when a wave began.
  struct Sent {
    IpQualitySource source;
    HttpRequest request;
    Completer<HttpResponse> reply;
    Duration at;
  };
  std::vector<std::shared_ptr<Sent>> sent;

  // The returned function keeps a pointer to this object, so FakeServices must outlive the lookup
  // that uses it.
  IpQualityFetch fetch() {
    return [this](HttpRequest r) {
      auto s = std::make_shared<Sent>(Sent{sourceOfHost(r.url.host()), r, {}, scheduler().now()});
      sent.push_back(s);
      return s->reply.task();
    };
  }
  // Gives the first request sent to a source, or null if it has not been asked yet.
  Sent* of(IpQualitySource source) {
    for (auto& s : sent) {
      if (s->source == source) return s.get();
    }
    return nullptr;
  }
  bool asked(IpQualitySource source) { return of(source) != nullptr; }
  void answer(IpQualitySource source, int status, const std::string& body) {
    HttpResponse r;
    r.statusCode = status;
    r.body = QByteArray::fromStdString(body);
    // The assertion leaves this function when the source was not asked, before the null pointer
    // below would be used.
    ASSERT_TRUE(of(source)) << enumName(source);
    of(source)->reply.complete(r);
  }
  void fail(IpQualitySource source, HttpFailureKind kind = HttpFailureKind::connectionError) {
    ASSERT_TRUE(of(source)) << enumName(source);
    of(source)->reply.completeError(std::make_exception_ptr(HttpFailure(kind, "test")));
  }
};

const std::string kDefiniteIpLocate =
    R"({"company": {"type": "hosting", "name": "Cloud Co"}, "asn": {"asn": "AS64500"}, "privacy": {"is_vpn": true}})";
// Neither this answer nor the next has a type or a flag that settles one, so both lead to an
// inferred residential. Their ISP names differ, which shows whose answer was used.
const std::string kInferredIpApiCom = R"({"status": "success", "isp": "Home ISP", "as": "AS64501 Home"})";
const std::string kInferredIpQuery = R"({"isp": {"isp": "Other ISP", "asn": "AS64502"}, "risk": {}})";

class IpQualityLookup : public ::testing::Test {
 protected:
  Task<IpQuality> start() { return lookupIpQuality(services.fetch(), kIp, token); }
  // Rethrows the task's error through result() and unpacks it. A lookup that succeeded is reported
  // as a test failure and gives an empty list.
  static std::vector<IpQualitySourceFailure> failuresOf(const Task<IpQuality>& t) {
    try {
      t.result();
    } catch (const IpQualityLookupException& e) {
      return e.failures();
    }
    ADD_FAILURE() << "no lookup failure";
    return {};
  }

  // `scope` makes `vs` the current scheduler, so it is declared after `vs` and before the
  // services, whose requests read scheduler().now().
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  FakeServices services;
  CancelToken token;
};

TEST_F(IpQualityLookup, WavesStartOneSecondApartOrAtOnceWhenAllEnded) {
  Task<IpQuality> t = start();
  vs.runUntilIdle();
  // Wave 1 asks three services at once, without any time passing. The other three follow in waves
  // of one: ipLocate, ipApiIs, proxyCheck.
  ASSERT_EQ(services.sent.size(), 3u);
  EXPECT_EQ(services.sent[0]->source, IpQualitySource::identMe);
  EXPECT_EQ(services.sent[0]->request.url.toString().toStdString(), "https://ident.me/json");
  EXPECT_EQ(services.sent[1]->request.url.scheme(), "http");
  EXPECT_TRUE(services.sent[1]->request.acceptAnyStatus);

  // All of wave 1 fails at 400 ms: wave 2 starts then, not at 1 s.
  vs.advance(400ms);
  services.answer(IpQualitySource::identMe, 200, R"({"ip": "198.51.100.1", "type": "isp"})");  // another address
  // The three answers fail in different ways: a wrong address, an error status, and valid JSON
  // that is not an object. Each counts as an end, so nothing of wave 1 is left to wait for.
  services.answer(IpQualitySource::ipApiCom, 503, "");
  services.answer(IpQualitySource::ipQuery, 200, "[1, 2]");
  vs.runUntilIdle();
  ASSERT_TRUE(services.asked(IpQualitySource::ipLocate));
  EXPECT_EQ(services.of(IpQualitySource::ipLocate)->at, 400ms);
  EXPECT_FALSE(services.asked(IpQualitySource::ipApiIs));

  // Wave 3 follows 1 s after wave 2 while wave 2 is still out.
  vs.advance(999ms);
  // Wave 2 began at 400 ms, so wave 3 is due at 1400 ms; this is 1399 ms.
  EXPECT_FALSE(services.asked(IpQualitySource::ipApiIs));
  vs.advance(1ms);
  EXPECT_TRUE(services.asked(IpQualitySource::ipApiIs));

  // A definite type ends the lookup although ipApiIs is still out.
  services.answer(IpQualitySource::ipLocate, 200, kDefiniteIpLocate);
  vs.runUntilIdle();
  ASSERT_TRUE(t.isDone());
  const IpQuality q = t.result();
  EXPECT_EQ(q.source, IpQualitySource::ipLocate);
  EXPECT_EQ(q.type, IpType::hosting);
  EXPECT_EQ(q.asn, 64500);
  EXPECT_EQ(q.organization, "Cloud Co");
  EXPECT_TRUE(q.isVpn);
  // The lookup cancels the token itself once it has its answer, which is how requests still out
  // are told to stop.
  EXPECT_TRUE(token.isCancelled());
  // The last wave never starts; late failures change nothing.
  vs.advance(5s);
  EXPECT_FALSE(services.asked(IpQualitySource::proxyCheck));
  services.fail(IpQualitySource::ipApiIs, HttpFailureKind::cancel);
  vs.runUntilIdle();
  EXPECT_EQ(t.result(), q);
}

TEST_F(IpQualityLookup, DefiniteAnswerInWaveOneSavesTheLaterServices) {
  Task<IpQuality> t = start();
  vs.advance(300ms);
  // ident.me's answer is accepted because it repeats the address asked about; the type "business"
  // is definite.
  services.answer(IpQualitySource::identMe, 200, std::string(R"({"ip": ")") + kIp + R"(", "type": "business", "aso": "Corp", "asn": 64510})");
  // Ten seconds is past each wave's start time and the 8 s limit of the two unanswered requests,
  // so a service asked late would show up in the count.
  vs.advance(10s);
  ASSERT_TRUE(t.isDone());
  EXPECT_EQ(t.result().type, IpType::business);
  EXPECT_EQ(t.result().asn, 64510);
  EXPECT_EQ(services.sent.size(), 3u);
}

TEST_F(IpQualityLookup, InferredAnswerIsAFallbackAndTheFirstOneWins) {
  Task<IpQuality> t = start();
  vs.runUntilIdle();
  // ipQuery answers before ipApiCom although it comes later in the source order, so the result
  // tells order of arrival from order of listing.
  services.answer(IpQualitySource::ipQuery, 200, kInferredIpQuery);
  services.answer(IpQualitySource::ipApiCom, 200, kInferredIpApiCom);
  services.fail(IpQualitySource::identMe);
  vs.runUntilIdle();
  // Nothing definite yet, so the later waves are asked.
  ASSERT_TRUE(services.asked(IpQualitySource::ipLocate));
  // Each of these three answers gives no type and ends its wave, so the next service is asked at
  // once, with the clock still at zero.
  services.answer(IpQualitySource::ipLocate, 429, "");
  vs.runUntilIdle();
  services.answer(IpQualitySource::ipApiIs, 200, R"({"company": {"type": "unknown"}})");
  vs.runUntilIdle();
  services.answer(IpQualitySource::proxyCheck, 200, R"({"status": "denied"})");
  vs.runUntilIdle();
  ASSERT_TRUE(t.isDone());
  // The inferred answer is used only now that the six services have ended without a definite one.
  const IpQuality q = t.result();
  EXPECT_EQ(q.source, IpQualitySource::ipQuery);
  EXPECT_EQ(q.type, IpType::residential);
  EXPECT_EQ(q.organization, "Other ISP");
}

TEST_F(IpQualityLookup, AllSixFailedListsThemInSourceOrder) {
  Task<IpQuality> t = start();
  vs.runUntilIdle();
  services.answer(IpQualitySource::ipQuery, 200, "<html>busy</html>");
  // This answer has a wrong address and no type as well; the address decides, so it is listed as
  // ipMismatch.
  services.answer(IpQualitySource::identMe, 200, R"({"ip": "198.51.100.1"})");
  // ipApiCom never answers: its 8 s end comes later.
  vs.advance(1s);
  // A proxy flag says nothing about the kind of network, so this is noType and not an answer.
  services.answer(IpQualitySource::ipLocate, 200, R"({"privacy": {"is_proxy": true}})");
  vs.advance(1s);
  // A receive timeout reported by the request gets the same status as the lookup's own 8 s limit.
  services.fail(IpQualitySource::ipApiIs, HttpFailureKind::receiveTimeout);
  vs.advance(1s);
  services.answer(IpQualitySource::proxyCheck, 200, R"({"status": "denied"})");
  vs.runUntilIdle();
  // Five services have ended by 3 s, but ipApiCom, asked at zero, still holds the lookup open. The
  // 5 s below bring it to its limit at 8 s.
  EXPECT_FALSE(t.isDone());
  vs.advance(5s);
  ASSERT_TRUE(t.isDone());
  using S = IpQualitySourceStatus;
  using Q = IpQualitySource;
  // ipApiIs is last here although it was asked before proxyCheck: the list follows the source
  // order, not the wave order.
  EXPECT_EQ(failuresOf(t), (std::vector<IpQualitySourceFailure>{{Q::identMe, S::ipMismatch},
                                                                 {Q::ipApiCom, S::timeout},
                                                                 {Q::ipQuery, S::failed},
                                                                 {Q::ipLocate, S::noType},
                                                                 {Q::proxyCheck, S::rateLimited},
                                                                 {Q::ipApiIs, S::timeout}}));
  // The 33 characters end just after the first letter of "timeout", enough to show the host,
  // status and separator format.
  EXPECT_EQ(IpQualityLookupException(failuresOf(t)).describe().substr(0, 33), "ident.me ipMismatch, ip-api.com t");
}

TEST_F(IpQualityLookup, CancelledByTheCallerEndsWithTheException) {
  Task<IpQuality> t = start();
  vs.runUntilIdle();
  token.cancel();
  // The fake does not react to the token, so the test ends the held requests itself, as a
  // cancelled fetch would.
  for (auto& s : services.sent) s->reply.completeError(std::make_exception_ptr(HttpFailure(HttpFailureKind::cancel, "x")));
  vs.runUntilIdle();
  // The later waves start and fail as they are asked.
  for (int i = 0; i < 3 && !t.isDone(); ++i) {
    for (auto& s : services.sent) {
      if (!s->reply.isCompleted()) s->reply.completeError(std::make_exception_ptr(HttpFailure(HttpFailureKind::cancel, "x")));
    }
    vs.runUntilIdle();
  }
  ASSERT_TRUE(t.isDone());
  EXPECT_EQ(failuresOf(t).size(), 6u);
}

TEST(IpQualityParse, ReadersTable) {
  using Q = IpQualitySource;
  struct Case {
    Q source;
    std::string body;
    std::optional<IpType> type;  // none: the source failed with `failure`
    IpQualitySourceStatus failure = IpQualitySourceStatus::noType;
    bool inferred = false;
  };
  const std::string ip = kIp;
  // Several rows fix which field wins: is_mobile beats a business company, and is_datacenter beats
  // an isp one. Others show that the text "true" is not a true flag, that a field of the wrong
  // kind is passed over, and that a proxyCheck entry counts only under the address asked about.
  const std::vector<Case> cases = {
      {Q::ipApiIs, R"({"is_mobile": true, "company": {"type": "business"}})", IpType::mobile},
      {Q::ipApiIs, R"({"is_datacenter": true, "company": {"type": "isp"}})", IpType::hosting},
      {Q::ipApiIs, R"({"asn": {"type": "education"}})", IpType::business},
      {Q::ipLocate, R"({"privacy": {"is_tor": true}})", std::nullopt},
      {Q::ipLocate, R"({"privacy": {"is_hosting": true}})", IpType::hosting},
      {Q::ipLocate, R"({"company": "not an object", "asn": {"type": "isp"}})", IpType::residential},
      {Q::ipApiCom, R"({"status": "fail"})", std::nullopt, IpQualitySourceStatus::failed},
      {Q::ipApiCom, R"({"status": "success", "mobile": "true"})", IpType::residential, {}, true},
      {Q::ipApiCom, R"({"status": "success", "mobile": true})", IpType::mobile},
      {Q::ipQuery, R"({"risk": {"is_datacenter": true}})", IpType::hosting},
      {Q::proxyCheck, R"({"status": "ok", "203.0.113.9": {"network": {"type": "Wireless"}}})", IpType::mobile},
      {Q::proxyCheck, R"({"status": "warning", "203.0.113.9": {"network": {"type": "Residential"}, "detections": {"hosting": true}}})", IpType::hosting},
      {Q::proxyCheck, R"({"status": "ok", "198.51.100.1": {"network": {"type": "Business"}}})", std::nullopt},
      {Q::proxyCheck, R"({"status": "error"})", std::nullopt, IpQualitySourceStatus::failed},
      {Q::identMe, R"({"ip": "203.0.113.9", "type": "banking"})", IpType::business},
      {Q::identMe, R"({"type": "isp"})", std::nullopt, IpQualitySourceStatus::ipMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(enumName(c.source)) + " " + c.body);
    const IpQualityParse p = parseIpQualityAnswer(c.source, ip, Json::parse(c.body));
    if (!c.type) {
      EXPECT_FALSE(p.quality);
      EXPECT_EQ(p.failure, c.failure);
      // A row without a type ends here, since there is no quality to look into.
      continue;
    }
    ASSERT_TRUE(p.quality);
    EXPECT_EQ(p.quality->type, *c.type);
    EXPECT_EQ(p.inferred, c.inferred);
  }

  // Texts, numbers and the fall-back keys.
  const auto q = parseIpQualityAnswer(
      Q::ipApiCom, ip, Json::parse(R"({"status": "success", "org": "", "isp": "Home", "as": "AS15169 Google", "proxy": "true"})"));
  ASSERT_TRUE(q.quality);
  // An empty "org" counts as absent, so "isp" supplies the name. The AS number is read from the
  // start of a longer text, and "proxy" given as text does not set the flag.
  EXPECT_EQ(q.quality->organization, "Home");
  EXPECT_EQ(q.quality->asn, 15169);
  EXPECT_FALSE(q.quality->isProxy);
  EXPECT_EQ(ipQualityLevel(*q.quality), IpQualityLevel::good);
  // One copy is worsened step by step: residential without flags is good, hosting alone makes it
  // normal, and the abuser flag on top makes it risky.
  IpQuality risky = *q.quality;
  risky.type = IpType::hosting;
  EXPECT_EQ(ipQualityLevel(risky), IpQualityLevel::normal);
  risky.isAbuser = true;
  EXPECT_EQ(ipQualityLevel(risky), IpQualityLevel::risky);
  EXPECT_EQ(IpQuality::fromJson(risky.toJson()), risky);
}

TEST(IpQualityUrls, AddressCannotChangeThePathOrQuery) {
  EXPECT_EQ(ipQualityUrl(IpQualitySource::ipApiIs, "2001:db8::1").toString().toStdString(),
            "https://api.ipapi.is/?q=2001:db8::1");
  const QUrl odd = ipQualityUrl(IpQualitySource::ipQuery, "1.2.3.4/../admin?x=1#f");
  // QUrl::path() returns the decoded text, so finding the whole input here means that its "?" and
  // "#" were encoded as data and did not start a query or a fragment.
  EXPECT_EQ(odd.path().toStdString(), "/1.2.3.4/../admin?x=1#f");
  EXPECT_EQ(odd.query().toStdString(), "format=json");
  EXPECT_FALSE(odd.hasFragment());
}

// ---- the cell ------------------------------------------------------------------

class IpQualityCell : public ::testing::Test {
 protected:
  void SetUp() override {
    IpQualityStore store;
    // Stands in for the store's age check. Reads are counted before the failure switch, so a
    // failed read counts too.
    store.fresh = [this](std::string ip, std::chrono::seconds maxAge) {
      ++reads;
      if (failReads) {
        return Task<std::optional<db::IpQualityRecord>>::fromError(std::make_exception_ptr(std::runtime_error("disk")));
      }
      auto it = stored.find(ip);
      const std::int64_t now = scheduler().wallTimeMs() / 1000;
      // Times are whole seconds of virtual wall time. The comparison is strict: a record exactly
      // maxAge old is still returned, one a second older is not.
      if (it == stored.end() || it->second.checkedAt.time_since_epoch().count() < now - maxAge.count()) {
        return Task<std::optional<db::IpQualityRecord>>::fromValue(std::nullopt);
      }
      return Task<std::optional<db::IpQualityRecord>>::fromValue(it->second);
    };
    // Attempts are counted even when they fail, and a failed write leaves `stored` as it was.
    store.put = [this](db::IpQualityRecord r, std::chrono::seconds) {
      ++writes;
      if (failWrites) return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("disk")));
      stored[r.ip] = r;
      return Task<void>::done();
    };
    // Keeps a copy of the cancel token and an open reply for each lookup, so a test decides when
    // it ends and can see whether the cell gave it up.
    IpQualityLookupFn lookup = [this](std::string ip, CancelToken cancel) {
      lookups.push_back({ip, cancel, {}});
      return lookups.back().reply.task();
    };
    container = std::make_unique<Container>(std::vector<Container::Override>{
        {&ipQualityStoreProvider, [store] { return std::any(std::make_shared<const IpQualityStore>(store)); }},
        {&ipQualityLookupProvider, [lookup] { return std::any(std::make_shared<const IpQualityLookupFn>(lookup)); }},
    });
  }
  // The listener goes before its container, and the scheduler then runs what the two left behind
  // while the maps and counters used by the closures above still exist.
  void TearDown() override {
    watch.reset();
    container.reset();
    vs.runUntilIdle();
  }

  const AsyncProvider<IpQuality>& cell() { return ipQualityProvider(kIp); }
  // The subscription keeps the cell alive; its callback is empty because the tests read the value
  // directly. Resetting `watch` is how they stop watching.
  void watchIt() { watch = container->listen(cell(), [](const auto*, const auto&) {}); }
  const AsyncValue<IpQuality>& value() { return container->read(cell()); }
  static IpQuality verdict(IpType type) {
    IpQuality q;
    q.ip = kIp;
    q.source = IpQualitySource::ipLocate;
    q.type = type;
    return q;
  }
  void storeAged(std::chrono::seconds age, IpType type) {
    db::IpQualityRecord r;
    r.ip = kIp;
    r.quality = verdict(type);
    // Age is measured back from the scheduler's wall time, the same clock the fake store compares
    // with.
    r.checkedAt = db::DbTime(std::chrono::seconds(scheduler().wallTimeMs() / 1000) - age);
    stored[kIp] = r;
  }
  void failLookup(std::size_t i) {
    // at() throws if that lookup has not started, instead of reaching past the end of the vector.
    lookups.at(i).reply.completeError(std::make_exception_ptr(
        IpQualityLookupException({{IpQualitySource::identMe, IpQualitySourceStatus::timeout}})));
  }

  struct Lookup {
    std::string ip;
    CancelToken cancel;
    Completer<IpQuality> reply;
  };
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  std::map<std::string, db::IpQualityRecord> stored;
  int reads = 0, writes = 0;
  bool failReads = false, failWrites = false;
  std::vector<Lookup> lookups;
  std::unique_ptr<Container> container;
  Subscription watch;
};

TEST_F(IpQualityCell, StoredVerdictHoldsUntilItsAgeRunsOut) {
  storeAged(48h, IpType::mobile);
  watchIt();
  vs.runUntilIdle();
  ASSERT_TRUE(value().data);
  EXPECT_EQ(value().data->type, IpType::mobile);
  EXPECT_TRUE(lookups.empty());

  // A verdict holds for 72 h from its check, not from when it was read: 48 h had passed already,
  // so 24 h are left. This stops one second short.
  vs.advance(24h - 1s);
  EXPECT_TRUE(lookups.empty());
  vs.advance(1s);
  vs.runUntilIdle();
  // Expired: the services are asked, not the store.
  ASSERT_EQ(lookups.size(), 1u);
  // Still the single read from the start.
  EXPECT_EQ(reads, 1);
  lookups[0].reply.complete(verdict(IpType::hosting));
  vs.runUntilIdle();
  EXPECT_EQ(value().data->type, IpType::hosting);
  EXPECT_EQ(writes, 1);
}

TEST_F(IpQualityCell, TooOldRecordOrCheckAgainAsksTheServices) {
  // One second past the 72 h limit, so the store returns nothing and the cell turns to the
  // services.
  storeAged(72h + 1s, IpType::mobile);
  watchIt();
  vs.runUntilIdle();
  ASSERT_EQ(lookups.size(), 1u);
  lookups[0].reply.complete(verdict(IpType::business));
  vs.runUntilIdle();
  EXPECT_EQ(value().data->type, IpType::business);
  EXPECT_EQ(stored.at(kIp).quality.type, IpType::business);

  // "Check again" skips the fresh record just written.
  container->invalidate(cell());
  vs.runUntilIdle();
  ASSERT_EQ(lookups.size(), 2u);
  // No second read took place: an invalidated cell goes straight to the services, or it would get
  // back the verdict the user wants checked again.
  EXPECT_EQ(reads, 1);
}

TEST_F(IpQualityCell, FailureIsRememberedForTheCooldownEvenUnwatched) {
  watchIt();
  vs.runUntilIdle();
  ASSERT_EQ(lookups.size(), 1u);
  failLookup(0);
  vs.runUntilIdle();
  EXPECT_TRUE(value().error);

  watch.reset();
  vs.advance(299s);
  // A failed cell stays alive without a listener, so that coming back to it within the cooldown
  // shows the error and does not start another lookup.
  EXPECT_TRUE(container->exists(cell()));
  watchIt();
  vs.runUntilIdle();
  EXPECT_TRUE(value().error);
  EXPECT_EQ(lookups.size(), 1u);

  watch.reset();
  // This makes 301 s since the failure, past the 300 s cooldown, and with nobody watching the cell
  // is dropped.
  vs.advance(2s);
  vs.runUntilIdle();
  EXPECT_FALSE(container->exists(cell()));
  watchIt();
  vs.runUntilIdle();
  EXPECT_EQ(lookups.size(), 2u);
  // The new cell begins from nothing, so it reads the store again before it asks the services.
  EXPECT_EQ(reads, 2);
}

TEST_F(IpQualityCell, StoreFailuresNeverHideTheAnswer) {
  failReads = true;
  failWrites = true;
  watchIt();
  vs.runUntilIdle();
  // A read that fails is treated like a missing record and leads to a lookup.
  ASSERT_EQ(lookups.size(), 1u);
  lookups[0].reply.complete(verdict(IpType::residential));
  vs.runUntilIdle();
  ASSERT_TRUE(value().data);
  EXPECT_FALSE(value().error);
  // The write was tried and failed, yet the value above carries no error.
  EXPECT_EQ(writes, 1);
}

TEST_F(IpQualityCell, DroppedMemberAbortsItsLookup) {
  watchIt();
  vs.runUntilIdle();
  ASSERT_EQ(lookups.size(), 1u);
  watch.reset();
  vs.runUntilIdle();
  // Unlike a failed cell, one whose lookup is still out is dropped as soon as its listener goes,
  // and dropping it cancels the token given to that lookup.
  EXPECT_FALSE(container->exists(cell()));
  EXPECT_TRUE(lookups[0].cancel.isCancelled());
}

}  // namespace
