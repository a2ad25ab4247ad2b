// Bounded buffers of the core's record streams (logs, requests, DNS
// queries, traffic samples) and their counters. Each append publishes a new
// FixedList value over the same underlying list, so watchers hear of every
// record without a copy of the buffer.
#pragma once

#include "app/providers/state/runtime_cells.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace quorvex::state {

template <class R>
class RecordBuffer : public Notifier<FixedList<R>> {
 public:
  explicit RecordBuffer(std::size_t capacity) : capacity_(capacity) {}
  FixedList<R> build() override { return FixedList<R>(capacity_); }

 protected:
  void append(R record) {
    FixedList<R> current = this->state();  // shares the buffer
    this->setValue(current.append(std::move(record)));
  }
  std::size_t capacity_;
};

// Offers a written file to the user under a suggested name (the save
// dialog reads and then deletes the file); answers the chosen location, or
// none when the user cancelled.
using SaveFileWithPath = std::function<Task<std::optional<std::string>>(std::string fileName, std::string path)>;

struct Logs : RecordBuffer<Log> {
  Logs() : RecordBuffer<Log>(kLogsCapacity) {}
  void add(Log log) { append(std::move(log)); }
  // Writes the entries as text to a temporary file and offers it through
  // `save`; true when the user saved it. Failures reach the caller.
  Task<bool> exportLogs(SaveFileWithPath save);
};

struct Requests : RecordBuffer<TrackerInfo> {
  Requests() : RecordBuffer<TrackerInfo>(kRequestsCapacity) {}
  void addRequest(TrackerInfo info) { append(std::move(info)); }
  // Sets the byte counts (download, upload) of the newest record of each id;
  // publishes once, and only when some id matched.
  void updateTraffic(const std::unordered_map<std::string, std::pair<Int, Int>>& counts);
};

struct DnsQueries : RecordBuffer<DnsQuery> {
  DnsQueries() : RecordBuffer<DnsQuery>(kDnsQueriesCapacity) {}
  void addDnsQuery(DnsQuery query) { append(std::move(query)); }
};

// The core's totals at a reading, to measure the next one against.
struct TrafficMark {
  Traffic total;
  bool onlyProxy = false;
  Duration at{};
};

// The rate of a reading taken at `at`: what the totals grew by since
// `previous`, per second. The core's own rate covers one of its ticks,
// which a reader on another one-second clock now and then steps over (a
// burst inside that tick was never read); the totals miss nothing. The
// core's rate (`current`) stands when there is nothing to measure against:
// no previous reading, another statistics mode, totals that went back (a
// reset, a new core), or a gap of more than 3 s.
Traffic trafficReadingOf(const Traffic& current, const Traffic& total, bool onlyProxy, Duration at,
                         const std::optional<TrafficMark>& previous);

struct Traffics : RecordBuffer<Traffic> {
  Traffics() : RecordBuffer<Traffic>(kTrafficsCapacity) {}
  void addTraffic(Traffic traffic) { append(std::move(traffic)); }
  // Appends the reading of one poll (trafficReadingOf) and keeps its totals
  // for the next.
  void addReading(const Traffic& current, const Traffic& total, bool onlyProxy, Duration at);
  // A new empty buffer; values published before keep their samples.
  void clear() {
    mark_.reset();
    setValue(FixedList<Traffic>(kTrafficsCapacity));
  }

 private:
  std::optional<TrafficMark> mark_;
};

extern const NotifierProvider<Logs> logsProvider;
extern const NotifierProvider<Requests> requestsProvider;
extern const NotifierProvider<DnsQueries> dnsQueriesProvider;
extern const NotifierProvider<Traffics> trafficsProvider;
extern const Cell<Traffic> totalTrafficProvider;
extern const Cell<Int> requestCountProvider;
extern const Cell<Int> dnsQueryCountProvider;

// The payload with the secrets it may carry masked as "***": the user info
// of URLs, the values of "secret" and "password" keys, bearer tokens.
std::string redactLogSecrets(const std::string& payload);
// One line per entry, oldest first, joined by "\n"; secrets masked.
std::string logsExportText(const std::vector<Log>& logs);

}  // namespace quorvex::state
