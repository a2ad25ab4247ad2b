/*
 * Reads an address and its country code from replies of several shapes into one IpInfo. The JSON
 * readers fetch each value through textAt, the trace reader splits lines itself, and all of them
 * finish in make. A reply lacking either key throws, so no half-filled record comes out.
 */
#include "app/models/ip_info.h"

#include "app/common/app_exception.h"

#include <map>

namespace quorvex {

QV_RECORD_IMPL(IpInfo)
QV_RECORD_IMPL(IpQuality)

namespace {

// An empty text passes; a missing key or a value of another type throws.
std::string textAt(const Json& object, const char* key) {
  if (!object.is_object()) throw FormatException("invalid json");
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) throw FormatException("invalid json");
  return it->get<std::string>();
}

IpInfo make(std::string ip, std::string cc) {
  IpInfo info;
  info.ip = std::move(ip);
  info.countryCode = std::move(cc);
  return info;
}

}  // namespace

IpInfo IpInfo::fromIpCcJson(const Json& r) { return make(textAt(r, "ip"), textAt(r, "cc")); }
IpInfo IpInfo::fromCountryJson(const Json& r) { return make(textAt(r, "ip"), textAt(r, "country")); }
IpInfo IpInfo::fromCountryCodeJson(const Json& r) { return make(textAt(r, "ip"), textAt(r, "country_code")); }

IpInfo IpInfo::fromLocationJson(const Json& r) {
  // Reading ip first also proves that r is an object before the lookup of location below.
  std::string ip = textAt(r, "ip");
  const auto loc = r.find("location");
  if (loc == r.end() || !loc->is_object()) throw FormatException("invalid json");
  return make(std::move(ip), textAt(*loc, "country_code"));
}

IpInfo IpInfo::fromTraceText(const std::string& reply) {
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start <= reply.size()) {
    auto end = reply.find_first_of("\r\n", start);
    if (end == std::string::npos) end = reply.size();
    const std::string line = reply.substr(start, end - start);
    const auto eq = line.find('=');
    // Splits at the first '=', so "a=b=c" stores "b=c" under "a". Lines without a key are skipped,
    // and a repeated key keeps its last value.
    if (eq != std::string::npos && eq > 0) values[line.substr(0, eq)] = line.substr(eq + 1);
    // Counts "\r\n" as one break: in "ip=1\r\nloc=X" end moves from 4 to 5 and the next line
    // starts at 6.
    if (end < reply.size() && reply[end] == '\r' && end + 1 < reply.size() && reply[end + 1] == '\n') ++end;
    start = end + 1;
  }
  const auto ip = values.find("ip");
  const auto loc = values.find("loc");
  if (ip == values.end() || loc == values.end()) throw FormatException("invalid trace");
  return make(ip->second, loc->second);
}

}  // namespace quorvex
