#include "app/models/cidr.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>
#include <cstring>
#include <optional>

namespace quorvex {

namespace {

__extension__ typedef unsigned __int128 U128;

struct Range {
  U128 lo;
  U128 hi;  // inclusive
};

struct Parsed {
  bool v6;
  Range range;
};

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

U128 hostMask(int hostBits) {
  if (hostBits >= 128) return ~U128(0);
  return (U128(1) << hostBits) - 1;
}

std::optional<Parsed> parse(const std::string& text) {
  const auto slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string addr = trim(text.substr(0, slash));
  const std::string prefixText = trim(text.substr(slash + 1));
  if (prefixText.empty() || prefixText.size() > 3) return std::nullopt;
  int prefix = 0;
  for (char c : prefixText) {
    if (c < '0' || c > '9') return std::nullopt;
    prefix = prefix * 10 + (c - '0');
  }
  U128 value = 0;
  int bits = 0;
  unsigned char buf[16];
  if (inet_pton(AF_INET, addr.c_str(), buf) == 1) {
    bits = 32;
    for (int i = 0; i < 4; ++i) value = (value << 8) | buf[i];
  } else if (inet_pton(AF_INET6, addr.c_str(), buf) == 1) {
    bits = 128;
    for (int i = 0; i < 16; ++i) value = (value << 8) | buf[i];
  } else {
    return std::nullopt;
  }
  if (prefix > bits) return std::nullopt;
  const U128 mask = hostMask(bits - prefix);
  const U128 lo = value & ~mask;
  return Parsed{bits == 128, Range{lo, lo | mask}};
}

std::vector<Range> merge(std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.lo < b.lo; });
  std::vector<Range> out;
  for (const auto& r : ranges) {
    if (!out.empty() && (out.back().hi == ~U128(0) || r.lo <= out.back().hi + 1)) {
      out.back().hi = std::max(out.back().hi, r.hi);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<Range> subtract(const std::vector<Range>& routes, const std::vector<Range>& cuts) {
  std::vector<Range> out;
  for (Range r : routes) {
    bool gone = false;
    for (const auto& c : cuts) {
      if (c.hi < r.lo || c.lo > r.hi) continue;
      if (c.lo > r.lo) out.push_back(Range{r.lo, c.lo - 1});
      if (c.hi >= r.hi) {
        gone = true;
        break;
      }
      r.lo = c.hi + 1;
    }
    if (!gone) out.push_back(r);
  }
  return out;
}

std::string format(U128 value, int prefix, bool v6) {
  char text[INET6_ADDRSTRLEN];
  unsigned char buf[16];
  if (v6) {
    for (int i = 15; i >= 0; --i) {
      buf[i] = static_cast<unsigned char>(value & 0xff);
      value >>= 8;
    }
    inet_ntop(AF_INET6, buf, text, sizeof text);
  } else {
    for (int i = 3; i >= 0; --i) {
      buf[i] = static_cast<unsigned char>(value & 0xff);
      value >>= 8;
    }
    inet_ntop(AF_INET, buf, text, sizeof text);
  }
  return std::string(text) + "/" + std::to_string(prefix);
}

void emitBlocks(const Range& r, bool v6, std::vector<std::string>& out) {
  const int bits = v6 ? 128 : 32;
  const U128 top = hostMask(bits);
  U128 lo = r.lo;
  while (true) {
    int prefix = 0;
    for (; prefix <= bits; ++prefix) {
      const U128 mask = hostMask(bits - prefix);
      if ((lo & mask) == 0 && (lo | mask) <= r.hi) break;
    }
    const U128 last = lo | hostMask(bits - prefix);
    out.push_back(format(lo, prefix, v6));
    if (last >= r.hi || last == top) break;
    lo = last + 1;
  }
}

}  // namespace

std::vector<std::string> subtractCidrs(const std::vector<std::string>& routes,
                                       const std::vector<std::string>& excluded) {
  std::vector<Range> routeRanges[2];
  std::vector<Range> cutRanges[2];
  for (const auto& t : routes)
    if (auto p = parse(t)) routeRanges[p->v6].push_back(p->range);
  for (const auto& t : excluded)
    if (auto p = parse(t)) cutRanges[p->v6].push_back(p->range);
  std::vector<std::string> out;
  for (int family = 0; family < 2; ++family) {
    const bool v6 = family == 1;
    auto& rr = routeRanges[family];
    if (rr.empty()) rr.push_back(Range{0, hostMask(v6 ? 128 : 32)});
    for (const auto& r : subtract(merge(rr), merge(cutRanges[family]))) emitBlocks(r, v6, out);
  }
  return out;
}

}  // namespace quorvex
