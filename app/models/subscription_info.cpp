/*
 * Gathers a subscription's traffic and expiry numbers from two sources, the semicolon-separated
 * text of a header and a JSON object with capitalised keys. Both paths start from a default record
 * of zeros and overwrite only the fields they find, so an absent value stays 0. usage() later
 * turns the stored counters into a fraction.
 */
#include "app/models/subscription_info.h"

#include <QString>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quorvex {

QV_RECORD_IMPL(SubscriptionInfo)

namespace {

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// An integer (sign, 0x hex too), else a finite real truncated; a value
// that does not fit 64 bits is no value.
std::optional<Int> readHeaderNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  bool ok = false;
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  // The base is chosen here, so "010" reads as 10 and not as octal. The sign is set aside first,
  // so "-0x10" is still seen as hex and gives -16.
  const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  const qlonglong i = QString::fromStdString(text).toLongLong(&ok, hex ? 16 : 10);
  if (ok) return static_cast<Int>(i);
  // Takes "10.5" as 10 and "1e3" as 1000. Integers too long for 64 bits also arrive here and are
  // turned away by the range check below.
  const double d = QString::fromStdString(text).toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  const double t = std::trunc(d);
  // 2^63 is exact as a double but the largest Int is not, hence >= at the top and < at the bottom.
  // Casting a double outside the range would be undefined.
  if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return std::nullopt;
  return static_cast<Int>(t);
}

}  // namespace

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<std::string>& header) {
  SubscriptionInfo info;
  if (!header) return info;
  std::string_view rest = *header;
  while (true) {
    const auto semi = rest.find(';');
    const std::string_view piece = rest.substr(0, semi);
    const auto eq = piece.find('=');
    // A piece without "=" is skipped. Keys match in any letter case, and a repeated key takes the
    // later readable value: "total=5; Total=9" gives 9.
    if (eq != std::string_view::npos) {
      const std::string key = QString::fromStdString(trim(piece.substr(0, eq))).toLower().toStdString();
      if (const auto v = readHeaderNumber(trim(piece.substr(eq + 1)))) {
        if (key == "upload") info.upload = *v;
        else if (key == "download") info.download = *v;
        else if (key == "total") info.total = *v;
        else if (key == "expire") info.expire = *v;
      }
    }
    if (semi == std::string_view::npos) break;
    rest = rest.substr(semi + 1);
  }
  return info;
}

std::optional<double> SubscriptionInfo::usage() const {
  if (total < 1) return std::nullopt;
  // Summed as doubles, so two huge counters cannot overflow Int. Upload 30 and download 20 of a
  // total of 200 give 0.25.
  const double used = static_cast<double>(upload) + static_cast<double>(download);
  const double u = used / static_cast<double>(total);
  return u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
}

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const Json& object = json::readObject(value);
  SubscriptionInfo info;
  auto read = [&](const char* key, Int& out) {
    if (const Json* v = json::find(object, key)) out = json::readInt(*v);
  };
  read("Upload", info.upload);
  read("Download", info.download);
  read("Total", info.total);
  read("Expire", info.expire);
  return info;
}

}  // namespace quorvex
