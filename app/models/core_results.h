// What the core reports: connections, log lines, DNS queries, traffic,
// memory use, delay results and its events. Strict decoders: a failure
// reaches the caller.
#pragma once

#include "app/models/date_time.h"
#include "app/models/enums.h"
#include "app/models/lazy_cache.h"
#include "app/models/record.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvex {

namespace record {
// An enumeration whose unknown wire name reads as null.
struct LenientOptionalEnum : Std {
  template <class E>
  static void decode(const Json& object, std::string_view key, std::optional<E>& out) {
    if (const Json* v = json::find(object, key)) {
      out = v->is_string() ? enumFromWire<E>(v->get_ref<const std::string&>()) : std::nullopt;
    }
  }
};
// A JSON number kept as read (integer or floating); 0 when missing.
struct NumberAsRead : Std {
  static void decode(const Json& object, std::string_view key, Json& out) {
    if (const Json* v = json::find(object, key)) {
      if (!v->is_number()) json::typeError("a number", *v);
      out = *v;
    }
  }
};
}  // namespace record

#define QV_METADATA_FIELDS(F)                                                      \
  F(Int, uid, "uid", 0, record::Std)                                               \
  F(std::string, network, "network", "", record::Std)                              \
  F(std::string, sourceIP, "sourceIP", "", record::Std)                            \
  F(std::string, sourcePort, "sourcePort", "", record::Std)                        \
  F(std::string, destinationIP, "destinationIP", "", record::Std)                  \
  F(std::string, destinationPort, "destinationPort", "", record::Std)              \
  F(std::string, host, "host", "", record::Std)                                    \
  F(std::optional<DnsMode>, dnsMode, "dnsMode", std::nullopt, record::Std)         \
  F(std::string, process, "process", "", record::Std)                              \
  F(std::string, processPath, "processPath", "", record::Std)                      \
  F(std::string, remoteDestination, "remoteDestination", "", record::Std)          \
  F(TextList, sourceGeoIP, "sourceGeoIP", {}, record::Std)                         \
  F(TextList, destinationGeoIP, "destinationGeoIP", {}, record::Std)               \
  F(std::string, destinationIPASN, "destinationIPASN", "", record::Std)            \
  F(std::string, sourceIPASN, "sourceIPASN", "", record::Std)                      \
  F(std::string, specialRules, "specialRules", "", record::Std)                    \
  F(std::string, specialProxy, "specialProxy", "", record::Std)                    \
  F(bool, mitm, "mitm", false, record::Std)                                        \
  F(bool, mitmRefused, "mitmRefused", false, record::Std)

struct Metadata {
  QV_RECORD(Metadata, QV_METADATA_FIELDS)
};

#define QV_TRACKER_INFO_FIELDS(F)                                                       \
  F(std::string, id, "id", "", record::Required)                                        \
  F(Int, upload, "upload", 0, record::Std)                                              \
  F(Int, download, "download", 0, record::Std)                                          \
  F(DateTime, start, "start", {}, record::Required)                                     \
  F(Metadata, metadata, "metadata", {}, record::Required)                               \
  F(TextList, chains, "chains", {}, record::Required)                                   \
  F(std::string, rule, "rule", "", record::Required)                                    \
  F(std::string, rulePayload, "rulePayload", "", record::Required)                      \
  F(std::optional<Int>, downloadSpeed, "downloadSpeed", std::nullopt, record::Std)      \
  F(std::optional<Int>, uploadSpeed, "uploadSpeed", std::nullopt, record::Std)

struct TrackerInfo {
  QV_RECORD(TrackerInfo, QV_TRACKER_INFO_FIELDS)

  // "rule(payload)", or the rule alone for an empty payload.
  std::string ruleText() const;
  // "process(uid)" trimmed; the uid only when it is not 0.
  std::string progressText() const;
  // The texts a connection search looks in, empty ones included; computed
  // once per record.
  const TextList& searchFields() const;
  // The search fields lower-cased and joined by '\n', for one substring scan.
  const std::string& searchText() const;

 private:
  struct Search {
    TextList fields;
    std::string text;
  };
  const Search& search() const;
  LazyCache<Search> searchCache_;
};

// The "connections" of a "connection.list" reply; entries that are not
// objects are skipped, any other value gives the empty list. A connection
// that fails to decode fails the whole result.
std::vector<TrackerInfo> trackerInfosOf(const Json& value);

// The parts of a core routing line ("<source>(<process>) --> <destination>
// match <rule> using <proxy>") or dial failure ("dial <proxy> (match <rule>)
// <source> --> <destination> error: <error>"). The source is an address
// with a port (IPv6 in square brackets) or the word "dirarcore".
struct LogRoute {
  std::string source;
  std::string process;
  std::string destination;
  std::string rule;
  std::string proxy;
  std::string error;
  bool operator==(const LogRoute&) const = default;
  // None when the text is neither form; the patterns are compiled once.
  static std::optional<LogRoute> parse(const std::string& text);
};

struct LogPayload {
  std::string tag;
  std::string text;
  // Only a tagged payload is looked at for a route.
  std::optional<LogRoute> route;
  bool operator==(const LogPayload&) const = default;
  // "[tag] text" splits at the first "] "; anything else has no tag.
  static LogPayload parse(const std::string& payload);
};

#define QV_LOG_FIELDS(F)                                                 \
  F(LogLevel, logLevel, "LogLevel", LogLevel::info, record::Std)         \
  F(std::string, payload, "Payload", "", record::Std)                    \
  F(std::string, dateTime, "dateTime", "", record::Std)

struct Log {
  QV_RECORD(Log, QV_LOG_FIELDS)
  // An app log line: level info, stamped now.
  static Log app(std::string payload);
  // Tag and text of the payload, parsed once per record.
  const LogPayload& parsed() const;
  // Payload and level name, lower-cased and joined by '\n'; computed once.
  const std::string& searchText() const;

 private:
  LazyCache<LogPayload> parsedCache_;
  LazyCache<std::string> searchCache_;
};

// "YYYY-MM-DD HH:MM:SS" of the local time now.
std::string logDateTime();

#define QV_DNS_QUERY_FIELDS(F)                                                                  \
  F(std::string, domain, "domain", "", record::Required)                                        \
  F(std::string, type, "type", "", record::Required)                                            \
  F(std::optional<DnsQueryInitiator>, initiator, "initiator", std::nullopt, record::LenientOptionalEnum) \
  F(std::string, upstream, "upstream", "", record::Std)                                         \
  F(bool, cached, "cached", false, record::Std)                                                 \
  F(TextList, answers, "answers", {}, record::Std)                                              \
  F(std::string, rcode, "rcode", "", record::Std)                                               \
  F(std::string, error, "error", "", record::Std)                                               \
  F(Int, delay, "delay", 0, record::Std)                                                        \
  F(DateTime, time, "time", {}, record::Required)

struct DnsQuery {
  QV_RECORD(DnsQuery, QV_DNS_QUERY_FIELDS)
  bool hasFailureRcode() const { return !rcode.empty() && rcode != "NOERROR"; }
  bool isFailed() const { return !error.empty() || hasFailureRcode(); }
  // The error, or the answers joined with ", ".
  std::string summary() const;
};

#define QV_TRAFFIC_FIELDS(F)                              \
  F(Json, up, "up", 0, record::NumberAsRead)              \
  F(Json, down, "down", 0, record::NumberAsRead)

struct Traffic {
  QV_RECORD(Traffic, QV_TRAFFIC_FIELDS)
  double upValue() const { return up.get<double>(); }
  double downValue() const { return down.get<double>(); }
};

#define QV_CORE_MEMORY_STATS_FIELDS(F)                      \
  F(Int, rss, "rss", 0, record::Std)                        \
  F(Int, heapInuse, "heap-inuse", 0, record::Std)           \
  F(Int, heapIdle, "heap-idle", 0, record::Std)             \
  F(Int, stackInuse, "stack-inuse", 0, record::Std)         \
  F(Int, runtimeOther, "runtime-other", 0, record::Std)

struct CoreMemoryStats {
  QV_RECORD(CoreMemoryStats, QV_CORE_MEMORY_STATS_FIELDS)
};

// value below 1 is a failure, -1 a time-out.
#define QV_DELAY_FIELDS(F)                                              \
  F(std::string, name, "name", "", record::Required)                    \
  F(std::string, url, "url", "", record::Required)                      \
  F(std::optional<Int>, value, "value", std::nullopt, record::Std)

struct Delay {
  QV_RECORD(Delay, QV_DELAY_FIELDS)
};

#define QV_CORE_EVENT_FIELDS(F)                                            \
  F(CoreEventType, type, "type", CoreEventType::log, record::Required)     \
  F(Json, data, "data", nullptr, record::Std)

struct CoreEvent {
  QV_RECORD(CoreEvent, QV_CORE_EVENT_FIELDS)
};

}  // namespace quorvex
