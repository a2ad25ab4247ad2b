/*
 * Looks up host names by sending DNS questions over UDP to the nameservers it is given, and
 * remembers the answers for a while. The resolve coroutine goes through the servers in order,
 * builds each question with buildQuery, reads the datagrams with parseReply and stops at the first
 * reply that carries an address. A mutex guards the cache that lookups share, and it is held only
 * in short scopes with no co_await inside. Cache hits and finished questions go out through the
 * report callback.
 */
#include "proxy_core/dns_client.h"
#include "proxy_core/proxy_engine.h"

#include <openssl/rand.h>

#include <ctime>
#include <stdexcept>

namespace quorvex::core {

namespace {

using udp = asio::ip::udp;

// UTC time with milliseconds: 1500 ms after the epoch splits into second 1 and rest 500, giving
// 1970-01-01T00:00:01.500Z.
std::string nowIso() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

// Codes outside 0 to 5 share the one name RCODE, so the number itself is lost in reports.
const char* rcodeName(int rcode) {
  switch (rcode) {
    case 0: return "NOERROR";
    case 1: return "FORMERR";
    case 2: return "SERVFAIL";
    case 3: return "NXDOMAIN";
    case 4: return "NOTIMP";
    case 5: return "REFUSED";
    default: return "RCODE";
  }
}

// Reads two bytes in network order, so 0x01 0x2c gives 300. The casts keep bytes above 0x7f from
// turning negative. The parser leans on this bounds check: an offset that ran past the end is
// caught at the next read.
uint16_t u16(const std::string& s, size_t at) {
  if (at + 2 > s.size()) throw std::runtime_error("truncated DNS reply");
  return static_cast<uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
}

// Skips a (possibly compressed) name.
size_t skipName(const std::string& s, size_t at) {
  // The bound ends the walk after 128 labels.
  for (int guard = 0; guard < 128; ++guard) {
    if (at >= s.size()) throw std::runtime_error("truncated DNS name");
    const unsigned char len = static_cast<unsigned char>(s[at]);
    if (len == 0) return at + 1;
    // Two set top bits mark a compression pointer. It takes two bytes and ends the name; it is not
    // followed, so pointers that form a loop cannot trap the parser.
    if ((len & 0xc0) == 0xc0) return at + 2;
    at += 1 + len;
  }
  throw std::runtime_error("DNS name too long");
}

// Splits a server entry into host and port without checking that either is valid; callers do that.
// The port stays 53 unless the text names one.
bool serverOf(const std::string& text, std::string& host, std::string& port) {
  std::string t = text;
  if (t.rfind("udp://", 0) == 0) t = t.substr(6);
  else if (t.find("://") != std::string::npos) return false;  // tls, https, tcp: not spoken here
  port = "53";
  if (!t.empty() && t[0] == '[') {
    const auto close = t.find(']');
    if (close == std::string::npos) return false;
    host = t.substr(1, close - 1);
    if (close + 2 < t.size() && t[close + 1] == ':') port = t.substr(close + 2);
    return true;
  }
  const auto colon = t.find(':');
  // Just one colon separates host and port. With two or more, as in ::1, the whole text is a bare
  // IPv6 address; giving that a port takes the bracketed form.
  if (colon != std::string::npos && t.find(':', colon + 1) == std::string::npos) {
    host = t.substr(0, colon);
    port = t.substr(colon + 1);
  } else {
    host = t;
  }
  return !host.empty();
}

}  // namespace

// Accepts only literal addresses with a port from 1 to 65535. A nameserver given by host name
// fails, since resolving it would itself need a nameserver. The catch covers ports that std::stoi
// cannot read or hold.
bool usableNameserver(const std::string& server) {
  std::string host, port;
  if (!serverOf(server, host, port)) return false;
  asio::error_code ec;
  asio::ip::make_address(host, ec);
  if (ec) return false;
  try {
    const int n = std::stoi(port);
    return n > 0 && n < 65536;
  } catch (...) {
    return false;
  }
}

std::string DnsClient::buildQuery(uint16_t id, const std::string& name, uint16_t type) {
  std::string q;
  q.push_back(static_cast<char>(id >> 8));
  q.push_back(static_cast<char>(id & 0xff));
  // The length is passed because the literal holds zero bytes, at which a plain C string would
  // end.
  q.append(std::string("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));  // RD, one question
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find('.', start);
    if (end == std::string::npos) end = name.size();
    const size_t len = end - start;
    // Each label goes out as a length byte and its text: a.bc becomes 1, a, 2, b, c and a closing
    // 0. Lengths stop at 63 because the top two bits mark pointers. An empty label, as in a..b,
    // would read as the end of the name.
    if (len == 0 || len > 63) throw std::runtime_error("bad DNS name " + name);
    q.push_back(static_cast<char>(len));
    q.append(name, start, len);
    start = end + 1;
  }
  q.push_back(0);
  q.push_back(static_cast<char>(type >> 8));
  q.push_back(static_cast<char>(type & 0xff));
  q.append(std::string("\x00\x01", 2));
  return q;
}

DnsClient::Answer DnsClient::parseReply(const std::string& r, uint16_t id) {
  // The 12 byte header must be there, the id must match the question, and the top bit of the third
  // byte must mark a reply.
  if (r.size() < 12 || u16(r, 0) != id || (static_cast<unsigned char>(r[2]) & 0x80) == 0) {
    throw std::runtime_error("not a reply to our query");
  }
  Answer a;
  a.rcode = static_cast<unsigned char>(r[3]) & 0x0f;
  const uint16_t questions = u16(r, 4);
  const uint16_t answers = u16(r, 6);
  size_t at = 12;
  // The 4 bytes after each question's name are its type and class.
  for (int i = 0; i < questions; ++i) at = skipName(r, at) + 4;
  // Starts at the maximum so that the first address record sets it. Records of 300 and 60 seconds
  // give 60, the time for which all the addresses hold.
  a.ttl = 0xffffffff;
  for (int i = 0; i < answers; ++i) {
    at = skipName(r, at);
    const uint16_t type = u16(r, at);
    const uint32_t ttl = (static_cast<uint32_t>(u16(r, at + 4)) << 16) | u16(r, at + 6);
    const uint16_t len = u16(r, at + 8);
    at += 10;
    // Checked before the data is copied or stepped over. Other record types, such as CNAME, fall
    // through both branches and are skipped by their length.
    if (at + len > r.size()) throw std::runtime_error("truncated DNS record");
    if (type == 1 && len == 4) {
      asio::ip::address_v4::bytes_type b;
      std::copy(r.begin() + static_cast<long>(at), r.begin() + static_cast<long>(at + 4), reinterpret_cast<char*>(b.data()));
      a.addresses.emplace_back(asio::ip::address_v4(b));
      a.ttl = std::min(a.ttl, ttl);
    } else if (type == 28 && len == 16) {
      asio::ip::address_v6::bytes_type b;
      std::copy(r.begin() + static_cast<long>(at), r.begin() + static_cast<long>(at + 16), reinterpret_cast<char*>(b.data()));
      a.addresses.emplace_back(asio::ip::address_v6(b));
      a.ttl = std::min(a.ttl, ttl);
    }
    at += len;
  }
  if (a.addresses.empty()) a.ttl = 0;
  return a;
}

void DnsClient::clear() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

// Outside lookups are logged as type A whatever the family of the addresses, and an empty list is
// logged as NXDOMAIN.
void DnsClient::report(const std::string& name, const std::vector<asio::ip::address>& answers,
                       const std::string& upstream) {
  Json list = Json::array();
  for (const auto& a : answers) list.push_back(a.to_string());
  report_(Json{{"domain", name},       {"type", "A"},         {"initiator", nullptr}, {"upstream", upstream},
               {"cached", false},      {"answers", list},     {"rcode", answers.empty() ? "NXDOMAIN" : "NOERROR"},
               {"error", ""},          {"delay", 0},          {"time", nowIso()}});
}

asio::awaitable<std::vector<asio::ip::address>> DnsClient::resolve(const std::string& rawName,
                                                                   const std::vector<std::string>& servers) {
  // Lower case and no final dot make one cache key for all spellings of a name.
  std::string name = rawName;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!name.empty() && name.back() == '.') name.pop_back();
  {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(name);
    if (it != cache_.end() && it->second.until > std::chrono::steady_clock::now()) {
      Json list = Json::array();
      for (const auto& a : it->second.addresses) list.push_back(a.to_string());
      // The callback runs here with mutex_ held, so it must not call clear() on this client: the
      // mutex is not recursive.
      report_(Json{{"domain", name}, {"type", "A"}, {"initiator", nullptr}, {"upstream", "cache"},
                   {"cached", true}, {"answers", list}, {"rcode", "NOERROR"}, {"error", ""}, {"delay", 0},
                   {"time", nowIso()}});
      co_return it->second.addresses;
    }
  }
  auto ex = co_await asio::this_coro::executor;
  std::string lastError = "no usable nameserver";
  for (const auto& server : servers) {
    std::string host, port;
    if (!serverOf(server, host, port)) continue;
    asio::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) {
      lastError = "nameserver " + server + " is not an address";
      continue;
    }
    udp::endpoint endpoint;
    try {
      endpoint = udp::endpoint(address, static_cast<uint16_t>(std::stoi(port)));
    } catch (...) {
      continue;
    }
    static const uint16_t kTypes[] = {1, 28};  // A, then AAAA
    // AAAA is asked only when A brought no address, so a silent server can cost two waits of 3
    // seconds before the next one is tried.
    for (const uint16_t type : kTypes) {
      const auto started = std::chrono::steady_clock::now();
      uint16_t id = 0;
      RAND_bytes(reinterpret_cast<unsigned char*>(&id), sizeof id);
      std::string error;
      Answer answer;
      bool got = false;
      udp::socket socket(ex);
      socket.open(endpoint.protocol(), ec);
      if (!ec) {
        asio::steady_timer timer(ex);
        timer.expires_after(std::chrono::seconds(3));
        // Closing the socket is what ends a pending receive when time runs out. A cancelled wait
        // arrives with an error and leaves the socket alone.
        timer.async_wait([&socket](const asio::error_code& e) {
          if (!e) {
            asio::error_code ignored;
            socket.close(ignored);
          }
        });
        try {
          const std::string query = buildQuery(id, name, type);
          co_await socket.async_send_to(asio::buffer(query), endpoint, asio::use_awaitable);
          // A datagram from elsewhere, or one that parseReply refuses, uses up one of 8 tries but
          // does not end the wait. The single 3 second timer spans all of them.
          for (int tries = 0; tries < 8 && !got; ++tries) {
            std::string reply(1500, '\0');
            udp::endpoint from;
            const size_t n = co_await socket.async_receive_from(asio::buffer(reply), from, asio::use_awaitable);
            if (from != endpoint) continue;  // only the server we asked may answer
            reply.resize(n);
            try {
              answer = parseReply(reply, id);
              got = true;
            } catch (const std::exception&) {
            }
          }
        } catch (const std::system_error& e) {
          // Both codes can follow from the timer closing the socket: one for an operation under
          // way, the other for one begun afterwards.
          error = e.code() == asio::error::operation_aborted || e.code() == asio::error::bad_descriptor
                      ? "timeout"
                      : e.code().message();
        }
        timer.cancel();
      } else {
        error = ec.message();
      }
      if (!got && error.empty()) error = "no reply";
      Json list = Json::array();
      for (const auto& a : answer.addresses) list.push_back(a.to_string());
      const auto delay =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
      report_(Json{{"domain", name}, {"type", type == 1 ? "A" : "AAAA"}, {"initiator", nullptr}, {"upstream", server},
                   {"cached", false}, {"answers", list}, {"rcode", got ? rcodeName(answer.rcode) : ""},
                   {"error", error}, {"delay", delay}, {"time", nowIso()}});
      if (got && !answer.addresses.empty()) {
        std::lock_guard lock(mutex_);
        // A TTL of 0 is kept for one second. Replies without addresses are not cached, so a failed
        // name is asked again next time.
        cache_[name] = Cached{answer.addresses,
                              std::chrono::steady_clock::now() + std::chrono::seconds(std::max<uint32_t>(1, answer.ttl))};
        co_return answer.addresses;
      }
      // Only the last failure reaches the exception; earlier ones are seen in the reports alone.
      if (got) lastError = std::string(rcodeName(answer.rcode)) + " for " + name;
      else lastError = error;
    }
  }
  throw std::runtime_error("DNS lookup of " + name + " failed: " + lastError);
}

}  // namespace quorvex::core
