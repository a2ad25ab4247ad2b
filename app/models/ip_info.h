// Which public address traffic leaves from, and one service's verdict on an
// address.
#pragma once

#include "app/models/date_time.h"
#include "app/models/enums.h"
#include "app/models/record.h"

namespace quorvex {

#define QV_IP_INFO_FIELDS(F)                                     \
  F(std::string, ip, "ip", "", record::Required)                 \
  F(std::string, countryCode, "countryCode", "", record::Required)

struct IpInfo {
  QV_RECORD(IpInfo, QV_IP_INFO_FIELDS)
  // Each throws FormatException("invalid json") unless the keys it reads
  // hold texts.
  static IpInfo fromIpCcJson(const Json& reply);
  static IpInfo fromLocationJson(const Json& reply);
  static IpInfo fromCountryJson(const Json& reply);
  static IpInfo fromCountryCodeJson(const Json& reply);
  // "key=value" lines with "ip" and "loc"; else FormatException("invalid trace").
  static IpInfo fromTraceText(const std::string& reply);
};

#define QV_IP_QUALITY_FIELDS(F)                                                       \
  F(std::string, ip, "ip", "", record::Required)                                      \
  F(IpQualitySource, source, "source", IpQualitySource::identMe, record::Required)     \
  F(IpType, type, "type", IpType::residential, record::Required)                      \
  F(std::optional<std::string>, organization, "organization", std::nullopt, record::Std) \
  F(std::optional<Int>, asn, "asn", std::nullopt, record::Std)                        \
  F(bool, isProxy, "isProxy", false, record::Std)                                     \
  F(bool, isVpn, "isVpn", false, record::Std)                                         \
  F(bool, isTor, "isTor", false, record::Std)                                         \
  F(bool, isAbuser, "isAbuser", false, record::Std)

struct IpQuality {
  QV_RECORD(IpQuality, QV_IP_QUALITY_FIELDS)
};

}  // namespace quorvex
