#pragma once

#include "proxy_core/yaml_json.h"

#include <asio.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorvex::core {

// Asks configured nameservers over UDP (A, then AAAA), caches answers for
// their TTL and reports every query as a "dns" event.
class DnsClient {
 public:
  using Report = std::function<void(const Json& query)>;
  DnsClient(asio::io_context& io, Report report) : io_(io), report_(std::move(report)) {}

  // Servers are "udp://host:port", "host:port" or "host" (port 53).
  // Throws std::runtime_error when no server answered with an address.
  asio::awaitable<std::vector<asio::ip::address>> resolve(const std::string& name,
                                                          const std::vector<std::string>& servers);
  // A lookup done elsewhere (the system resolver), reported the same way.
  void report(const std::string& name, const std::vector<asio::ip::address>& answers, const std::string& upstream);
  void clear();

  // The wire form of one question (exposed for tests).
  static std::string buildQuery(uint16_t id, const std::string& name, uint16_t type);
  struct Answer {
    int rcode = 0;
    std::vector<asio::ip::address> addresses;
    uint32_t ttl = 0;
  };
  // Reads a reply to `id`; throws std::runtime_error on malformed data.
  static Answer parseReply(const std::string& reply, uint16_t id);

 private:
  struct Cached {
    std::vector<asio::ip::address> addresses;
    std::chrono::steady_clock::time_point until;
  };
  [[maybe_unused]] asio::io_context& io_;
  Report report_;
  std::mutex mutex_;
  std::map<std::string, Cached> cache_;
};

}  // namespace quorvex::core
