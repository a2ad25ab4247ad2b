/*
 * Probes services and the outbound address through the core and turns the raw answers into typed
 * results. checkServices sends the ids of the targets and builds ServiceCheck records from the
 * items that come back. The address lookup takes two steps: lookupOutboundIp sends the URLs of the
 * current sources, and parseOutboundIp picks the parser by the URL in the result. Both depend on
 * installedSources, so the same set must be in force for both steps.
 */
#include "app/net/service_probes.h"

#include "app/common/app_exception.h"
#include "app/core/core_handler.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <array>
#include <set>

namespace quorvex {

namespace {

struct TargetInfo {
  std::string_view label;
  std::string_view icon;
};

// In the order of the enumeration.
constexpr std::array<TargetInfo, 13> kTargets{{
    {"Google", "google"},
    {"GitHub", "github"},
    {"YouTube", "youtube"},
    {"ChatGPT", "chatgpt"},
    {"Claude", "claude"},
    {"Gemini", "gemini"},
    {"Netflix", "netflix"},
    {"Disney+", "disney-plus"},
    {"Prime Video", "prime-video"},
    {"Spotify", "spotify"},
    {"TikTok", "tiktok"},
    {"Discord", "discord"},
    {"Bilibili", "bilibili"},
}};
// Catches a missing or extra row, not a wrong order: labels and icons are found by enumeration
// index, so the rows must be kept in step by hand.
static_assert(kTargets.size() == std::size(EnumTraits<ServiceTarget>::entries));

// The JSON sources decode the body first and need an object.
IpInfoParser jsonSource(IpInfo (*parse)(const Json&)) {
  return [parse](const std::string& body) {
    // With exceptions off, bad input gives a discarded value; it becomes the FormatException that
    // parseOutboundIp turns into no result.
    Json value = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object()) throw FormatException("invalid json");
    return parse(value);
  };
}

IpInfoSources makeDefaultSources() {
  IpInfoSources s;
  // Each host answers with the body format its parser reads.
  s.set("https://www.cloudflare.com/cdn-cgi/trace",
        [](const std::string& body) { return IpInfo::fromTraceText(body); });
  s.set("https://api.ip.sb/geoip", jsonSource(&IpInfo::fromCountryCodeJson));
  s.set("https://ipinfo.io/json", jsonSource(&IpInfo::fromCountryJson));
  s.set("https://ipwho.is", jsonSource(&IpInfo::fromCountryCodeJson));
  s.set("https://get.geojs.io/v1/ip/geo.json", jsonSource(&IpInfo::fromCountryCodeJson));
  s.set("https://api.country.is", jsonSource(&IpInfo::fromCountryJson));
  s.set("https://api.ipquery.io/?format=json", jsonSource(&IpInfo::fromLocationJson));
  s.set("https://ident.me/json", jsonSource(&IpInfo::fromIpCcJson));
  return s;
}

// Null stands for the default sources. Otherwise it points into a living ScopedIpInfoSources and
// owns nothing.
const IpInfoSources* installedSources = nullptr;

std::string optionalText(const std::optional<std::string>& v) { return v ? *v : "null"; }

}  // namespace

std::string_view serviceTargetLabel(ServiceTarget t) { return kTargets[enumIndex(t)].label; }
std::string_view serviceTargetIcon(ServiceTarget t) { return kTargets[enumIndex(t)].icon; }
std::optional<ServiceTarget> serviceTargetById(std::string_view id) { return enumFromWire<ServiceTarget>(id); }

ServiceProbeStatus serviceProbeStatusById(std::string_view id) {
  // An id that matches no status counts as failed.
  return enumFromWire<ServiceProbeStatus>(id).value_or(ServiceProbeStatus::failed);
}

// Equal checks must hash alike, so a field belongs here only if equality compares it too.
std::size_t ServiceCheck::hash() const {
  using record::Codec;
  using record::mix;
  std::size_t h = Codec<ServiceProbeStatus>::hash(status);
  h = mix(h, Codec<std::optional<Int>>::hash(delay));
  h = mix(h, Codec<std::vector<std::string>>::hash(chains));
  h = mix(h, Codec<std::optional<std::string>>::hash(region));
  h = mix(h, Codec<std::optional<DateTime>>::hash(checkedAt));
  h = mix(h, Codec<Int>::hash(coreEpoch));
  h = mix(h, Codec<Int>::hash(routeVersion));
  return mix(h, Codec<std::vector<RouteHit>>::hash(hits));
}

std::optional<std::string> ServiceCheck::node() const {
  if (chains.empty()) return std::nullopt;
  return chains.front();
}

std::string ServiceCheck::toString() const {
  return "ServiceCheck(" + std::string(serviceProbeStatusId(status)) +
         ", delay: " + (delay ? std::to_string(*delay) : std::string("null")) + ", node: " + optionalText(node()) +
         ", region: " + optionalText(region) + ")";
}

ServiceCheck ServiceCheck::of(const ServiceCheckItem& item) {
  ServiceCheck c;
  c.status = serviceProbeStatusById(item.status);
  // A delay of zero or less stays unset, so toString shows it as null.
  if (item.delay >= 1) c.delay = item.delay;
  c.chains = item.chains;
  if (!item.region.empty()) c.region = item.region;
  if (item.checkedAt >= 1) {
    // The instant as the local wall clock shows it.
    QDateTime wall = QDateTime::fromMSecsSinceEpoch(item.checkedAt).toLocalTime();
    // Relabels the local clock reading as UTC without shifting it, so the stored number is not the
    // true instant. At one hour ahead of UTC, 1000 ms becomes 3601000 ms and is stored as
    // 3601000000 microseconds.
    wall.setTimeSpec(Qt::UTC);
    c.checkedAt = DateTime{wall.toMSecsSinceEpoch() * 1000, false};
  }
  c.coreEpoch = item.coreEpoch;
  c.routeVersion = item.routeVersion;
  c.hits = item.hits;
  return c;
}

std::vector<ServiceTarget> orderServiceTargets(const std::vector<std::string>& savedIds) {
  std::vector<ServiceTarget> out;
  // Saved ids come first, without unknown ones and repeats; the second loop adds the rest in
  // enumeration order. Saved B, unknown, B, A gives B, A and then the others, each target once.
  std::set<ServiceTarget> taken;
  for (const auto& id : savedIds) {
    const auto t = serviceTargetById(id);
    if (t && taken.insert(*t).second) out.push_back(*t);
  }
  for (ServiceTarget t : enumValues<ServiceTarget>()) {
    if (taken.insert(t).second) out.push_back(t);
  }
  return out;
}

Task<std::map<ServiceTarget, ServiceCheck>> checkServices(CoreHandlerInterface* core, std::string proxyName,
                                                          std::vector<ServiceTarget> targets) {
  ServiceCheckParams params;
  params.proxyName = std::move(proxyName);
  for (ServiceTarget t : targets) params.names.emplace_back(serviceTargetId(t));
  params.timeout = 10000;
  auto asking = core->serviceCheck(params);
  const std::vector<ServiceCheckItem> items = co_await asking;
  std::map<ServiceTarget, ServiceCheck> out;
  for (const auto& item : items) {
    // Unknown names are dropped, a later item for a target replaces the earlier one, and a target
    // without an item has no entry.
    if (const auto t = serviceTargetById(item.name)) out.insert_or_assign(*t, ServiceCheck::of(item));
  }
  co_return out;
}

// ---- outbound IP ----------------------------------------------------------------------

const IpInfoSources& defaultIpInfoSources() {
  static const IpInfoSources sources = makeDefaultSources();
  return sources;
}

const IpInfoSources& ipInfoSources() { return installedSources ? *installedSources : defaultIpInfoSources(); }

ScopedIpInfoSources::ScopedIpInfoSources(IpInfoSources sources)
    : sources_(std::move(sources)), previous_(installedSources) {
  // The pointer leads to this object's own member, so the object must stay where it is while
  // installed. previous_ was read before this line, which lets scopes nest as long as they end in
  // reverse order.
  installedSources = &sources_;
}

ScopedIpInfoSources::~ScopedIpInfoSources() { installedSources = previous_; }

Task<OutboundIpResult> lookupOutboundIp(CoreHandlerInterface* core, std::string proxyName) {
  OutboundIpParams params;
  params.proxyName = std::move(proxyName);
  for (const auto& [url, parser] : ipInfoSources()) params.urls.push_back(url);
  params.timeout = 6000;
  return core->outboundIp(params);
}

std::optional<IpInfo> parseOutboundIp(const OutboundIpResult& result) {
  if (result.error || result.body.empty()) return std::nullopt;
  const IpInfoParser* parser = ipInfoSources().find(result.url);
  // A URL that is not among the current sources gives no result.
  if (!parser) return std::nullopt;
  try {
    return (*parser)(result.body);
  } catch (const FormatException&) {
    return std::nullopt;
  } catch (const Json::exception&) {
    // A field of another type than the parser reads.
    return std::nullopt;
  }
}

}  // namespace quorvex
