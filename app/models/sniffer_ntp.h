// The "sniffer" and "ntp" sections that a profile may override.
#pragma once

#include "app/models/enums.h"
#include "app/models/override_keys.h"
#include "app/models/record.h"

namespace quorvex {

namespace record {
// Ports are texts; any element is kept in its text form (80 -> "80").
struct PortTexts : Std {
  // Hides only the decoding of Std; encoding is inherited from it.
  static void decode(const Json& object, std::string_view key, TextList& out);
};
}  // namespace record

// nullopt keeps a protocol that says nothing about the destination apart from one that says false.
#define QV_SNIFFER_CONFIG_FIELDS(F)                       \
  F(TextList, ports, "ports", {}, record::PortTexts)      \
  F(std::optional<bool>, overrideDest, "override-destination", std::nullopt, record::OmitNull)

struct SnifferConfig {
  QV_RECORD(SnifferConfig, QV_SNIFFER_CONFIG_FIELDS)
};

using SnifferConfigMap = OrderedMap<std::string, SnifferConfig>;

// The JSON keys are hyphenated while the members are not, so both spellings must be kept in step
// with the profile format. The sniff map is keyed by the text of a SnifferOverrideKey, as sniffOf
// and withSniff look it up.
#define QV_SNIFFER_FIELDS(F)                                                  \
  F(bool, enable, "enable", false, record::Std)                               \
  F(bool, overrideDest, "override-destination", true, record::Std)            \
  F(bool, forceDnsMapping, "force-dns-mapping", true, record::Std)            \
  F(bool, parsePureIp, "parse-pure-ip", true, record::Std)                    \
  F(TextList, forceDomain, "force-domain", {}, record::Std)                   \
  F(TextList, skipDomain, "skip-domain", {}, record::Std)                     \
  F(TextList, skipSrcAddress, "skip-src-address", {}, record::Std)            \
  F(TextList, skipDstAddress, "skip-dst-address", {}, record::Std)            \
  F(SnifferConfigMap, sniff, "sniff", {}, record::Std)

// fromJson is strict and throws on damaged data; the safe variant salvages what it can, but still
// throws when the JSON is no object.
struct Sniffer {
  QV_RECORD(Sniffer, QV_SNIFFER_FIELDS)
  static Sniffer safeSnifferFromJson(const Json& json);
};

// Port 123 is the standard NTP port.
#define QV_NTP_FIELDS(F)                                           \
  F(bool, enable, "enable", false, record::Std)                    \
  F(std::string, server, "server", "time.windows.com", record::Std) \
  F(Int, port, "port", 123, record::Std)                           \
  F(Int, interval, "interval", 30, record::Std)                    \
  F(std::string, dialerProxy, "dialer-proxy", "", record::Std)     \
  F(bool, writeToSystem, "write-to-system", false, record::Std)

struct Ntp {
  QV_RECORD(Ntp, QV_NTP_FIELDS)
  static Ntp safeNtpFromJson(const Json& json);
};

using SnifferOverrideKeys = OrderedSet<SnifferOverrideKey>;
using NtpOverrideKeys = OrderedSet<NtpOverrideKey>;

// Empty keys mean the text set nothing, and then sniffer equals the one passed in. Otherwise it
// holds the edited settings, and keys names those the override covers.
struct SnifferOverrideResult {
  SnifferOverrideKeys keys;
  Sniffer sniffer;
};
// The same contract as for the sniffer, with the NTP record.
struct NtpOverrideResult {
  NtpOverrideKeys keys;
  Ntp ntp;
};

SnifferConfig sniffOf(const Sniffer& sniffer, SnifferOverrideKey key);
// Returns a changed copy; the sniffer passed in is not touched, so the result has to be used.
Sniffer withSniff(const Sniffer& sniffer, SnifferOverrideKey key, const SnifferConfig& config);
// The full section before any choice of keys, and the common starting point for writing an
// override and for applying one.
Json snifferSectionJson(const Sniffer& sniffer);
Json overrideJson(const Sniffer& sniffer, const SnifferOverrideKeys& keys);
std::string overrideYaml(const Sniffer& sniffer, const SnifferOverrideKeys& keys);
// Parses and applies in one go, but stores nothing: the caller decides what to do with the
// returned record and keys.
SnifferOverrideResult applyOverrideYaml(const Sniffer& sniffer, const std::string& text);

// These overloads mirror the sniffer's, but start from the record's plain JSON, as NTP has no
// nested protocol map to fill in.
Json overrideJson(const Ntp& ntp, const NtpOverrideKeys& keys);
std::string overrideYaml(const Ntp& ntp, const NtpOverrideKeys& keys);
NtpOverrideResult applyOverrideYaml(const Ntp& ntp, const std::string& text);

// The protocol map of a profile's "sniffer" map, also from the older
// "sniffing" list form.
Json rawSniff(const Json& sniffer);
// Returns a new object. A base that is no object counts as empty, and protocols from its older
// list form are carried into the merged "sniff" map when the override has such a map.
Json mergeSnifferOverride(const Json& base, const Json& override);

}  // namespace quorvex
