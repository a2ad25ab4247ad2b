/*
 * Finds out what kind of network an IP address belongs to by asking several information services
 * and turning their differing JSON into one IpQuality. A Lookup sends the queries in waves; the
 * next wave starts when a timer fires or when no query is open any more. Each reply passes through
 * readResponse() and parseIpQualityAnswer() to the reader of its service. The first answer whose
 * type was not inferred ends the lookup and cancels the rest, while an inferred one is kept as a
 * fallback. The lookup's state has no lock, so its callbacks must not run at the same time.
 */
#include "app/net/ip_quality_lookup.h"

#include "app/common/scheduler.h"
#include "app/models/enum_table.h"

#include <QString>

#include <array>
#include <memory>
#include <regex>

namespace quorvex {

// Tor and abuse flags outrank the type, so a residential address flagged as Tor is risky. The
// proxy and VPN flags do not change the level.
IpQualityLevel ipQualityLevel(const IpQuality& q) {
  if (q.isTor || q.isAbuser) return IpQualityLevel::risky;
  return q.type == IpType::hosting ? IpQualityLevel::normal : IpQualityLevel::good;
}

IpQualityLookupException::IpQualityLookupException(std::vector<IpQualitySourceFailure> failures)
    : std::runtime_error("no IP-information service answered"), failures_(std::move(failures)) {}

std::string IpQualityLookupException::describe() const {
  std::string out;
  for (const auto& f : failures_) {
    if (!out.empty()) out += ", ";
    out += std::string(ipQualitySourceName(f.source)) + " " + std::string(enumName(f.status));
  }
  return out;
}

QUrl ipQualityUrl(IpQualitySource source, const std::string& ip) {
  // Colons stay, so IPv6 addresses read as they are.
  const std::string enc = QUrl::toPercentEncoding(QString::fromStdString(ip), ":").toStdString();
  const std::string host(serviceHost(source));
  std::string url;
  switch (source) {
    // The address is not sent here, which is why fromIdentMe() must compare the one in the answer.
    case IpQualitySource::identMe: url = "https://" + host + "/json"; break;
    case IpQualitySource::ipApiCom:
      // Asks for just the fields fromIpApiCom() reads; a field newly read there must be added to
      // this list.
      url = "http://" + host + "/json/" + enc + "?fields=status,isp,org,as,mobile,proxy,hosting";
      break;
    case IpQualitySource::ipQuery: url = "https://" + host + "/" + enc + "?format=json"; break;
    case IpQualitySource::ipLocate: url = "https://" + host + "/api/lookup/" + enc; break;
    case IpQualitySource::proxyCheck: url = "https://" + host + "/v3/" + enc; break;
    case IpQualitySource::ipApiIs: url = "https://" + host + "/?q=" + enc; break;
  }
  // The text is already percent-encoded, so it is parsed as encoded; strict mode gives an invalid
  // URL instead of repairing a bad one.
  return QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
}

// ---- the six readers ---------------------------------------------------------

namespace {

// Static, so that at() can return a reference to it.
const Json& nullJson() {
  static const Json n;
  return n;
}

// A missing key or a parent that is no object reads as null, so the readers can chain lookups
// without checks. The result points into `o` and lives only as long as it does.
const Json& at(const Json& o, const std::string& key) {
  if (!o.is_object()) return nullJson();
  auto it = o.find(key);
  return it == o.end() ? nullJson() : *it;
}

// A nested object that is missing or no object reads as empty.
const Json& objectAt(const Json& o, const std::string& key) {
  static const Json empty = Json::object();
  const Json& v = at(o, key);
  return v.is_object() ? v : empty;
}

// Only a JSON true counts; 1 or "true" reads as false.
bool flagOf(const Json& v) { return v.is_boolean() && v.get<bool>(); }

std::optional<std::string> textOf(const Json& v) {
  if (v.is_string() && !v.get_ref<const std::string&>().empty()) return v.get<std::string>();
  return std::nullopt;
}

// Takes an integer as it is, or the first run of digits in a string: "AS64500 Example" gives
// 64500. Text without digits, or a number too large for long long, gives none.
std::optional<Int> asnOf(const Json& v) {
  if (v.is_number_integer()) return v.get<Int>();
  if (!v.is_string()) return std::nullopt;
  static const std::regex digits("\\d+");
  std::smatch m;
  const std::string& s = v.get_ref<const std::string&>();
  if (!std::regex_search(s, m, digits)) return std::nullopt;
  try {
    return static_cast<Int>(std::stoll(m.str()));
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

// Maps the words a service uses for the network's owner; an unknown word gives none, so that the
// caller can try another field or report noType.
std::optional<IpType> declaredTypeOf(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  if (s == "isp") return IpType::residential;
  if (s == "business" || s == "education" || s == "government" || s == "banking") return IpType::business;
  if (s == "hosting") return IpType::hosting;
  return std::nullopt;
}

struct Flags {
  bool proxy = false, vpn = false, tor = false, abuser = false;
};

// The flags a service gives under these keys of `o`; a flag it does not give
// (no key) stays false.
Flags flagsOf(const Json& o, const char* proxy, const char* vpn, const char* tor, const char* abuser) {
  // A null key stands for a flag the service does not give.
  const auto read = [&o](const char* key) { return key && flagOf(at(o, key)); };
  return {read(proxy), read(vpn), read(tor), read(abuser)};
}

// Builds the result shared by the six readers. Without a type the answer is a noType failure, even
// if the other fields were filled. `inferred` marks a residential type that was concluded only
// from missing hosting and mobile flags.
IpQualityParse qualityOf(const std::string& ip, IpQualitySource source, std::optional<IpType> type,
                         std::optional<Int> asn, std::optional<std::string> org, Flags flags, bool inferred = false) {
  IpQualityParse p;
  if (!type) {
    p.failure = IpQualitySourceStatus::noType;
    return p;
  }
  IpQuality q;
  q.ip = ip;
  q.source = source;
  q.type = *type;
  q.organization = std::move(org);
  q.asn = asn;
  q.isProxy = flags.proxy;
  q.isVpn = flags.vpn;
  q.isTor = flags.tor;
  q.isAbuser = flags.abuser;
  p.quality = std::move(q);
  p.inferred = inferred;
  return p;
}

IpQualityParse failWith(IpQualitySourceStatus s) {
  IpQualityParse p;
  p.failure = s;
  return p;
}

std::optional<std::string> firstText(const Json& a, const std::string& ka, const Json& b, const std::string& kb) {
  if (auto t = textOf(at(a, ka))) return t;
  return textOf(at(b, kb));
}

// The service reports an address of its own, so an answer about another one, for example when the
// request left by a different route, is refused. The comparison is by text.
IpQualityParse fromIdentMe(const std::string& ip, const Json& top) {
  const Json& answered = at(top, "ip");
  if (!answered.is_string() || answered.get_ref<const std::string&>() != ip) {
    return failWith(IpQualitySourceStatus::ipMismatch);
  }
  return qualityOf(ip, IpQualitySource::identMe, declaredTypeOf(at(top, "type")), asnOf(at(top, "asn")),
                   textOf(at(top, "aso")), {});
}

IpQualityParse fromIpApiCom(const std::string& ip, const Json& top) {
  const Json& status = at(top, "status");
  if (!status.is_string() || status.get_ref<const std::string&>() != "success") {
    return failWith(IpQualitySourceStatus::failed);
  }
  const bool hosting = flagOf(at(top, "hosting"));
  const bool mobile = flagOf(at(top, "mobile"));
  // Hosting wins over mobile. With neither flag the type is residential but inferred, so the
  // lookup goes on looking for a source that declares one.
  const IpType type = hosting ? IpType::hosting : mobile ? IpType::mobile : IpType::residential;
  const Flags f = flagsOf(top, "proxy", nullptr, nullptr, nullptr);
  return qualityOf(ip, IpQualitySource::ipApiCom, type, asnOf(at(top, "as")), firstText(top, "org", top, "isp"), f,
                   !hosting && !mobile);
}

IpQualityParse fromIpQuery(const std::string& ip, const Json& top) {
  const Json& risk = objectAt(top, "risk");
  const Json& isp = objectAt(top, "isp");
  const bool hosting = flagOf(at(risk, "is_datacenter"));
  const bool mobile = flagOf(at(risk, "is_mobile"));
  const IpType type = hosting ? IpType::hosting : mobile ? IpType::mobile : IpType::residential;
  const Flags f = flagsOf(risk, "is_proxy", "is_vpn", "is_tor", nullptr);
  return qualityOf(ip, IpQualitySource::ipQuery, type, asnOf(at(isp, "asn")), firstText(isp, "org", isp, "isp"), f,
                   !hosting && !mobile);
}

// The company using the address is asked first, the owner of the network number only when that
// gives no known type.
std::optional<IpType> companyOrAsnType(const Json& company, const Json& asn) {
  if (auto t = declaredTypeOf(at(company, "type"))) return t;
  return declaredTypeOf(at(asn, "type"));
}

IpQualityParse fromIpLocate(const std::string& ip, const Json& top) {
  const Json& company = objectAt(top, "company");
  const Json& asn = objectAt(top, "asn");
  const Json& privacy = objectAt(top, "privacy");
  std::optional<IpType> type = companyOrAsnType(company, asn);
  // The flag beats the declared word: a "business" company with is_hosting true becomes hosting.
  if (flagOf(at(privacy, "is_hosting")) || type == IpType::hosting) type = IpType::hosting;
  const Flags f = flagsOf(privacy, "is_proxy", "is_vpn", "is_tor", "is_abuser");
  return qualityOf(ip, IpQualitySource::ipLocate, type, asnOf(at(asn, "asn")), firstText(company, "name", asn, "name"),
                   f);
}

IpQualityParse fromIpApiIs(const std::string& ip, const Json& top) {
  const Json& company = objectAt(top, "company");
  const Json& asn = objectAt(top, "asn");
  const std::optional<IpType> declared = companyOrAsnType(company, asn);
  std::optional<IpType> type = declared;
  // Order matters: data centre first, then mobile, then the declared type. An "isp" with is_mobile
  // true becomes mobile; with no flag and no known word the answer ends as noType.
  if (flagOf(at(top, "is_datacenter")) || declared == IpType::hosting) {
    type = IpType::hosting;
  } else if (flagOf(at(top, "is_mobile"))) {
    type = IpType::mobile;
  }
  const Flags f = flagsOf(top, "is_proxy", "is_vpn", "is_tor", "is_abuser");
  return qualityOf(ip, IpQualitySource::ipApiIs, type, asnOf(at(asn, "asn")), firstText(company, "name", asn, "org"),
                   f);
}

IpQualityParse fromProxyCheck(const std::string& ip, const Json& top) {
  const Json& status = at(top, "status");
  const std::string s = status.is_string() ? status.get<std::string>() : std::string();
  if (s == "denied") return failWith(IpQualitySourceStatus::rateLimited);
  // A "warning" answer is read like an "ok" one.
  if (s != "ok" && s != "warning") return failWith(IpQualitySourceStatus::failed);
  // The details sit under a key that is the address itself. If it is missing, the empty object
  // leads to noType.
  const Json& entry = objectAt(top, ip);
  const Json& network = objectAt(entry, "network");
  const Json& detections = objectAt(entry, "detections");
  const Json& nt = at(network, "type");
  const std::string networkType = nt.is_string() ? nt.get<std::string>() : std::string();
  std::optional<IpType> type;
  if (networkType == "Residential") type = IpType::residential;
  if (networkType == "Business") type = IpType::business;
  // The hosting flag overrides the network type, so "Business" with the flag set becomes hosting.
  if (flagOf(at(detections, "hosting")) || networkType == "Hosting") {
    type = IpType::hosting;
  } else if (networkType == "Wireless") {
    type = IpType::mobile;
  }
  const Flags f = flagsOf(detections, "proxy", "vpn", "tor", nullptr);
  return qualityOf(ip, IpQualitySource::proxyCheck, type, asnOf(at(network, "asn")),
                   textOf(at(network, "organisation")), f);
}

}  // namespace

IpQualityParse parseIpQualityAnswer(IpQualitySource source, const std::string& ip, const Json& object) {
  if (!object.is_object()) return failWith(IpQualitySourceStatus::failed);
  // A value of an unexpected type deep inside counts as a failed source.
  try {
    switch (source) {
      case IpQualitySource::identMe: return fromIdentMe(ip, object);
      case IpQualitySource::ipApiCom: return fromIpApiCom(ip, object);
      case IpQualitySource::ipQuery: return fromIpQuery(ip, object);
      case IpQualitySource::ipLocate: return fromIpLocate(ip, object);
      case IpQualitySource::proxyCheck: return fromProxyCheck(ip, object);
      case IpQualitySource::ipApiIs: return fromIpApiIs(ip, object);
    }
  } catch (const std::exception&) {
  }
  return failWith(IpQualitySourceStatus::failed);
}

// ---- the lookup ----------------------------------------------------------------

namespace {

// An exception_ptr can be inspected only by rethrowing it. The three time-out kinds become one
// status, and everything else counts as failed.
IpQualitySourceStatus statusOfError(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const HttpFailure& f) {
    switch (f.kind()) {
      case HttpFailureKind::connectionTimeout:
      case HttpFailureKind::sendTimeout:
      case HttpFailureKind::receiveTimeout: return IpQualitySourceStatus::timeout;
      default: return IpQualitySourceStatus::failed;
    }
  } catch (...) {
    return IpQualitySourceStatus::failed;
  }
}

IpQualityParse readResponse(IpQualitySource source, const std::string& ip, const HttpResponse& r) {
  if (r.statusCode == 429) return failWith(IpQualitySourceStatus::rateLimited);
  if (r.statusCode != 200) return failWith(IpQualitySourceStatus::failed);
  const QByteArray body = r.body.value_or(QByteArray());
  // Text that is not JSON, including an empty body, gives a discarded value instead of an
  // exception.
  const Json decoded = Json::parse(body.constBegin(), body.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (decoded.is_discarded() || !decoded.is_object()) return failWith(IpQualitySourceStatus::failed);
  return parseIpQualityAnswer(source, ip, decoded);
}

// Runs one lookup and keeps itself alive through its open queries, whose callbacks hold a shared
// pointer, so it must be created by make_shared. inFlight_ counts the queries that have not ended
// yet, and each query lowers it exactly once.
class Lookup : public std::enable_shared_from_this<Lookup> {
 public:
  Lookup(IpQualityFetch fetch, std::string ip, CancelToken cancel)
      : fetch_(std::move(fetch)), ip_(std::move(ip)), cancel_(std::move(cancel)) {}

  Task<IpQuality> start() {
    // Taken before the launch, which may already complete the lookup if a query ends at once.
    Task<IpQuality> t = done_.task();
    launch();
    return t;
  }

 private:
  static constexpr std::size_t kWaves = 4;

  // The first wave asks three services together, the later ones a single service each, so the last
  // ones are reached only when the earlier ones gave no decisive answer in time.
  static const std::vector<IpQualitySource>& wave(std::size_t i) {
    static const std::array<std::vector<IpQualitySource>, kWaves> waves{{
        {IpQualitySource::identMe, IpQualitySource::ipApiCom, IpQualitySource::ipQuery},
        {IpQualitySource::ipLocate},
        {IpQualitySource::ipApiIs},
        {IpQualitySource::proxyCheck},
    }};
    return waves[i];
  }

  void cancelWaveTimer() {
    // Empties the member before cancelling, so that a handle is not cancelled twice.
    if (waveTimer_) scheduler().cancelTimer(*std::exchange(waveTimer_, std::nullopt));
  }

  void launch() {
    cancelWaveTimer();
    if (done_.isCompleted()) return;
    if (nextWave_ == kWaves) {
      settle();
      return;
    }
    const auto& sources = wave(nextWave_++);
    // The whole wave is counted before its first query. If queries were counted one by one, a
    // first query failing at once would bring the count to 0 and launch the next wave before its
    // two companions were asked.
    inFlight_ += static_cast<int>(sources.size());
    // Armed before the queries start: one that ends at once may launch the
    // next wave from inside, which then owns the timer.
    if (nextWave_ < kWaves) {
      // Weak, so that a pending wave timer alone does not keep the lookup alive.
      std::weak_ptr<Lookup> weak = shared_from_this();
      waveTimer_ = scheduler().startTimer(kIpQualityWaveSpacing, [weak] {
        if (auto self = weak.lock()) {
          // The timer has fired, so launch() must not find its handle and cancel it.
          self->waveTimer_.reset();
          self->launch();
        }
      });
    }
    for (IpQualitySource s : sources) query(s);
  }

  void query(IpQualitySource source) {
    HttpRequest request;
    request.url = ipQualityUrl(source, ip_);
    request.totalTimeout = kIpQualityRequestTimeout;
    // Lets a 429 reach readResponse() and become rateLimited; as a badResponse failure it would
    // only read as failed.
    request.acceptAnyStatus = true;
    request.maxBodyBytes = 1 << 20;
    // Read by the app's own reader: past the cap the connection ends at once,
    // where Qt's thread can go on reading a hostile source for a while.
    request.strictFraming = true;
    request.cancel = cancel_;
    // One end per request: the answer, a failure or the time-out, whichever comes first.
    auto ended = std::make_shared<bool>(false);
    auto self = shared_from_this();
    // Covers a fetch function that does not keep to the request's own time-out, so that a wave
    // cannot wait forever for it.
    const Scheduler::TimerId timeout = scheduler().startTimer(kIpQualityRequestTimeout, [self, ended, source] {
      // Whichever of timer and answer comes second finds the mark set and leaves, so an answer
      // after the time-out is dropped.
      if (std::exchange(*ended, true)) return;
      self->onError(source, IpQualitySourceStatus::timeout);
    });
    // Made in one go: a failed stand-in task dropped unobserved would be
    // logged as a failure nobody awaited.
    const Task<HttpResponse> t = [&] {
      try {
        return fetch_(std::move(request));
      } catch (...) {
        // A fetch that throws is handled like one that returns a failed task.
        return Task<HttpResponse>::fromError(std::current_exception());
      }
    }();
    t.then([self, ended, source, timeout](const Task<HttpResponse>& r) {
      if (std::exchange(*ended, true)) return;
      // Also releases the reference to the lookup that the timer's callback holds.
      scheduler().cancelTimer(timeout);
      if (r.hasError()) {
        self->onError(source, statusOfError(r.error()));
        return;
      }
      IpQualityParse p = readResponse(source, self->ip_, r.result());
      if (p.failure) {
        self->onError(source, *p.failure);
      } else {
        self->onAnswer(std::move(*p.quality), p.inferred);
      }
    });
  }

  void onAnswer(IpQuality quality, bool inferred) {
    --inFlight_;
    if (done_.isCompleted()) return;
    if (inferred) {
      // Only the first inferred answer is kept. The wave timer goes on, since a later source may
      // still declare a type.
      if (!fallback_) fallback_ = std::move(quality);
      advance();
      return;
    }
    cancelWaveTimer();
    // Completed before cancelling: the cancelled queries end through onError(), which then finds
    // the lookup completed and neither records them nor launches another wave.
    done_.complete(std::move(quality));
    cancel_.cancel();
  }

  void onError(IpQualitySource source, IpQualitySourceStatus status) {
    // Lowered before the completion check, so the count stays right for late ends too.
    --inFlight_;
    if (done_.isCompleted()) return;
    failures_.push_back({source, status});
    advance();
  }

  void advance() {
    // Starts the next wave early once nothing is open: if all three first queries fail quickly,
    // the next service is asked without waiting out the spacing. After the last wave launch()
    // settles instead.
    if (inFlight_ == 0) launch();
  }

  void settle() {
    if (inFlight_ > 0) return;
    // An inferred answer beats any number of failures, which are then not reported.
    if (fallback_) {
      done_.complete(*fallback_);
      return;
    }
    // Sorted by source, so that describe() reads the same whatever order the queries failed in.
    std::stable_sort(failures_.begin(), failures_.end(),
                     [](const auto& a, const auto& b) { return a.source < b.source; });
    done_.completeError(std::make_exception_ptr(IpQualityLookupException(failures_)));
  }

  IpQualityFetch fetch_;
  std::string ip_;
  // Shares its state with the caller's copy, so a decisive answer cancels that one too; a token
  // should serve one lookup only.
  CancelToken cancel_;
  Completer<IpQuality> done_;
  std::vector<IpQualitySourceFailure> failures_;
  std::optional<IpQuality> fallback_;
  std::size_t nextWave_ = 0;
  int inFlight_ = 0;
  // Set only while a wave timer is pending.
  std::optional<Scheduler::TimerId> waveTimer_;
};

}  // namespace

Task<IpQuality> lookupIpQuality(IpQualityFetch fetch, std::string ip, CancelToken cancel) {
  auto lookup = std::make_shared<Lookup>(std::move(fetch), std::move(ip), std::move(cancel));
  return lookup->start();
}

Task<IpQuality> lookupIpQuality(HttpClient& client, std::string ip, CancelToken cancel) {
  // The client is held by reference and later waves call it again, so it must outlive the lookup.
  return lookupIpQuality([&client](HttpRequest r) { return client.send(std::move(r)); }, std::move(ip),
                         std::move(cancel));
}

}  // namespace quorvex
