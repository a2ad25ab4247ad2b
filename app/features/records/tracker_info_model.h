// What both connection feeds draw with, apart from views: the facets and
// groupings of the connection filter, the endpoint and duration texts, and
// the speed ranker of the live feed.
#pragma once

#include "app/common/scheduler.h"
#include "app/features/records/record_filter_state.h"
#include "app/features/records/record_list_controller.h"

#include <QDateTime>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex {

// network ("tcp", "udp" first, shown upper-cased), rule, MITM (offered);
// app and proxy only through the chips in the rows.
std::vector<RecordFacet<TrackerInfoPtr>> trackerInfoFacets();
// app, host, rule, exit (the proxy that carried it; empty without chains).
std::vector<RecordGrouper<TrackerInfoPtr>> trackerInfoGroupers();

// The connection filter of the requests page: seeded with the stored
// grouping, storing it again on every change (`save` null: kept in memory).
using TrackerInfoFilters = RecordFilters<TrackerInfoPtr>;
std::unique_ptr<TrackerInfoFilters> trackerInfoFilterController(std::optional<RecordGrouping> saved,
                                                                TrackerInfoFilters::GroupingChanged save);

// Host when there is one, else the destination address.
std::string trackerTitle(const TrackerInfo& info);
// "" without an address; "address:port", or the address alone without a port.
std::string endpointText(const std::string& address, const std::string& port);

// "59 s", "1.0 min", "10 min", "1.0 h"; a negative duration reads "0 s".
std::string trackerDurationText(std::int64_t milliseconds);
// The start as a local date-time, and how long ago it was at `now`.
QDateTime trackerStartTime(const TrackerInfo& info);
std::int64_t trackerAgeMs(const TrackerInfo& info, const QDateTime& now);
// Whether two states of a connection draw the same row but for the figures
// that move (traffic, speeds, age).
bool sameTrackerRow(const TrackerInfo& a, const TrackerInfo& b);

// Speeds and order of the live connections. Samples are taken on a
// monotonic clock (the scheduler's), so a wall-clock jump neither freezes
// nor inflates the rates.
class TrackerSpeedRanker {
 public:
  struct Sample {
    Int upload = 0, download = 0;
    Duration sampledAt{0};
    Int uploadSpeed = 0, downloadSpeed = 0;
    double score = 0;
    bool operator==(const Sample&) const = default;
  };
  static constexpr Duration kMinInterval = std::chrono::milliseconds(500);

  // The connections with their speeds, in display order. Connections that
  // did not change keep the object handed back last time.
  std::vector<TrackerInfoPtr> rank(const std::vector<TrackerInfoPtr>& connections, Duration now);
  std::shared_ptr<const std::vector<TrackerInfoPtr>> rankShared(const std::vector<TrackerInfoPtr>& connections,
                                                                Duration now) {
    return std::make_shared<const std::vector<TrackerInfoPtr>>(rank(connections, now));
  }

  const std::unordered_map<std::string, Sample>& samples() const { return samples_; }
  // 0 below a score of 1, else floor(log2(score)) + 1.
  static int band(double score);
  static Sample sample(const Sample* old, const TrackerInfo& info, Duration now);

 private:
  std::unordered_map<std::string, Sample> samples_;
  std::unordered_map<std::string, std::size_t> lastOrder_;
  std::unordered_map<std::string, TrackerInfoPtr> lastInfos_;
};

}  // namespace quorvex
