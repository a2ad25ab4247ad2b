// Traffic and expiry that a subscription server reports.
#pragma once

#include "app/models/record.h"

#include <optional>

namespace quorvex {

#define QV_SUBSCRIPTION_INFO_FIELDS(F)             \
  F(Int, upload, "upload", 0, record::Std)         \
  F(Int, download, "download", 0, record::Std)     \
  F(Int, total, "total", 0, record::Std)           \
  F(Int, expire, "expire", 0, record::Std)

struct SubscriptionInfo {
  QV_RECORD(SubscriptionInfo, QV_SUBSCRIPTION_INFO_FIELDS)

  // The "subscription-userinfo" header value; pieces that do not parse, and
  // numbers beyond 64 bits, are skipped.
  static SubscriptionInfo formHString(const std::optional<std::string>& header);
  // (upload + download) / total clamped to 0..1; null when total is below 1.
  std::optional<double> usage() const;
  // Seconds since the epoch, or null when expire is below 1.
  std::optional<Int> expireSeconds() const { return expire < 1 ? std::nullopt : std::optional<Int>(expire); }
};

// The core's provider report: capitalised keys "Upload", "Download",
// "Total", "Expire"; null gives null.
std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json& value);

}  // namespace quorvex
