/*
 * Accepts or refuses the text of a network block by string checks that come before any number is
 * converted, and hands route subtraction to a worker, resuming the caller's coroutine with the
 * result.
 */
#include "app/net/cidr_check.h"

#include "app/models/cidr.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace quorvex {

namespace {
// 0, or one to three digits without a leading zero.
bool isDecimal(const std::string& s) {
  if (s.empty() || s.size() > 3) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // "0" passes and "08" does not; the limit of three digits keeps std::stoi in the caller from
  // overflowing.
  return s == "0" || s.front() != '0';
}
}  // namespace

bool isCidr(const std::string& text) {
  const auto slash = text.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string address = text.substr(0, slash);
  const std::string prefix = text.substr(slash + 1);
  if (!isDecimal(prefix)) return false;
  if (address.find('%') != std::string::npos) return false;
  int bits = 32;
  if (address.find(':') != std::string::npos) {
    unsigned char buf[16];
    if (address.find_first_of(" \t\r\n") != std::string::npos) return false;
    if (inet_pton(AF_INET6, address.c_str(), buf) != 1) return false;
    bits = 128;
  } else {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : address) {
      if (c == '.') {
        parts.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(c);
      }
    }
    // The last part has no dot after it, so it is added here; "1.2.3." gives an empty fourth part,
    // which isDecimal refuses.
    parts.push_back(cur);
    if (parts.size() != 4) return false;
    for (const auto& p : parts)
      if (!isDecimal(p) || std::stoi(p) > 255) return false;
  }
  // Both ends are included: "/0" passes for either family, "/33" only for IPv6.
  return std::stoi(prefix) <= bits;
}

Task<std::vector<std::string>> subtractCidrsTask(std::vector<std::string> routes, std::vector<std::string> excluded) {
  auto work = [routes = std::move(routes), excluded = std::move(excluded)] { return subtractCidrs(routes, excluded); };
  auto computing = runInWorker(std::move(work));
  auto blocks = co_await computing;
  co_return blocks;
}

}  // namespace quorvex
