// The quality verdict on one public IP address: what kind of network holds
// it and whether it is known as a proxy, VPN, Tor exit or abuse source. Six
// public services are asked in four waves 1 s apart; the first definite
// answer wins and aborts the rest, an answer that only guesses the network
// kind is kept as a fallback.
#pragma once

#include "app/common/task.h"
#include "app/models/ip_info.h"
#include "app/net/http_client.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex {

// good, normal or risky; the proxy and VPN flags do not change it.
IpQualityLevel ipQualityLevel(const IpQuality& quality);

// The public name of a service (its domain), as the sheet and the log show it.
inline std::string_view ipQualitySourceName(IpQualitySource source) { return serviceHost(source); }

struct IpQualitySourceFailure {
  IpQualitySource source;
  IpQualitySourceStatus status;
  bool operator==(const IpQualitySourceFailure&) const = default;
};

// Every source failed; `failures` holds all six in source order.
class IpQualityLookupException : public std::runtime_error {
 public:
  explicit IpQualityLookupException(std::vector<IpQualitySourceFailure> failures);
  const std::vector<IpQualitySourceFailure>& failures() const { return failures_; }
  // "<host> <status>, <host> <status>, ..."
  std::string describe() const;

 private:
  std::vector<IpQualitySourceFailure> failures_;
};

// How one request reaches the network; the HTTP client's send by default.
using IpQualityFetch = std::function<Task<HttpResponse>(HttpRequest request)>;

inline constexpr Duration kIpQualityRequestTimeout{8000};
inline constexpr Duration kIpQualityWaveSpacing{1000};

// The address each source is asked at (the address is percent-encoded, so
// text that is no address cannot change the request's path or query).
QUrl ipQualityUrl(IpQualitySource source, const std::string& ip);

// Completes with the verdict or fails with IpQualityLookupException, never
// otherwise. `cancel` is the caller's and is cancelled here too once a
// definite answer arrived.
Task<IpQuality> lookupIpQuality(IpQualityFetch fetch, std::string ip, CancelToken cancel);
Task<IpQuality> lookupIpQuality(HttpClient& client, std::string ip, CancelToken cancel);

// One source's answer body read into a verdict; exposed for the tests of the
// six readers. Throws nothing: a source failure comes back as a status.
struct IpQualityParse {
  std::optional<IpQuality> quality;
  bool inferred = false;
  std::optional<IpQualitySourceStatus> failure;
};
IpQualityParse parseIpQualityAnswer(IpQualitySource source, const std::string& ip, const Json& object);

}  // namespace quorvex
