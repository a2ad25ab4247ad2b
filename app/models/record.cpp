#include "app/models/record.h"

#include <charconv>

namespace quorvex::record {

void appendDouble(std::string& out, double v) {
  if (std::isnan(v)) { out += "NaN"; return; }
  if (std::isinf(v)) { out += v > 0 ? "Infinity" : "-Infinity"; return; }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  out += s;
}

namespace {

// "scheme://user:pass@host/p?token=x" -> "scheme://user:***@host/p?token=***"
std::string maskUrl(const std::string& v) {
  const auto scheme = v.find("://");
  if (scheme == std::string::npos) return v;
  std::string out = v;
  const std::size_t authStart = scheme + 3;
  std::size_t authEnd = out.find_first_of("/?#", authStart);
  if (authEnd == std::string::npos) authEnd = out.size();
  const std::size_t at = out.rfind('@', authEnd == 0 ? 0 : authEnd - 1);
  if (at != std::string::npos && at >= authStart && at < authEnd) {
    const std::size_t colon = out.find(':', authStart);
    const std::size_t userEnd = (colon != std::string::npos && colon < at) ? colon : at;
    out.replace(userEnd, at - userEnd, ":***");
  }
  const auto q = out.find('?');
  if (q != std::string::npos) {
    std::size_t end = out.find('#', q);
    if (end == std::string::npos) end = out.size();
    std::string masked;
    std::size_t pos = q + 1;
    while (pos <= end) {
      std::size_t amp = out.find('&', pos);
      if (amp == std::string::npos || amp > end) amp = end;
      const std::string item = out.substr(pos, amp - pos);
      if (!masked.empty()) masked += '&';
      const auto eq = item.find('=');
      masked += eq == std::string::npos ? item : item.substr(0, eq) + "=***";
      pos = amp + 1;
    }
    out.replace(q + 1, end - q - 1, masked);
  }
  return out;
}

}  // namespace

void appendDebugText(std::string& out, const std::string& v) {
  if (v.find("://") != std::string::npos) {
    out += maskUrl(v);
  } else {
    out += v;
  }
}

}  // namespace quorvex::record
