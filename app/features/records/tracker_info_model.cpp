/*
 * Derives what a connection table shows: facets, grouping keys, titles, durations and an order by
 * speed. The ranker is the stateful part: a rank() call turns the growth of the byte counters
 * since the last sample into speeds, folds them into a smoothed score, sorts by that score's band,
 * and keeps samples, positions and objects for the next call. Successive calls must therefore take
 * `now` from one clock.
 */
#include "app/features/records/tracker_info_model.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvex {

namespace {

std::string upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

}  // namespace

std::vector<RecordFacet<TrackerInfoPtr>> trackerInfoFacets() {
  using F = RecordFacet<TrackerInfoPtr>;
  std::vector<F> out;
  // The preferred order is matched against the raw value, hence lower case; labelOf alters only
  // the text shown.
  F network{RecordFacetKind::network, [](const TrackerInfoPtr& t) { return TextList{t->metadata.network}; }, true,
            {"tcp", "udp"}};
  network.labelOf = [](const std::string& v) { return upper(v); };
  out.push_back(std::move(network));
  out.push_back(F{RecordFacetKind::rule, [](const TrackerInfoPtr& t) { return TextList{t->rule}; }, true, {}});
  out.push_back(F{RecordFacetKind::mitm,
                  [](const TrackerInfoPtr& t) { return t->metadata.mitm ? TextList{"MITM"} : TextList{}; }, true, {}});
  // With keywords off, the strip offers no values here, but an active filter of this kind still
  // appears at its end as a removable chip.
  out.push_back(F{RecordFacetKind::app, [](const TrackerInfoPtr& t) { return TextList{t->metadata.process}; }, false, {}});
  out.push_back(F{RecordFacetKind::proxy, [](const TrackerInfoPtr& t) { return t->chains; }, false, {}});
  return out;
}

std::vector<RecordGrouper<TrackerInfoPtr>> trackerInfoGroupers() {
  return {
      {RecordGrouping::app, [](const TrackerInfoPtr& t) { return t->metadata.process; }},
      {RecordGrouping::host, [](const TrackerInfoPtr& t) { return trackerTitle(*t); }},
      {RecordGrouping::rule, [](const TrackerInfoPtr& t) { return t->ruleText(); }},
      {RecordGrouping::exit, [](const TrackerInfoPtr& t) { return t->chains.empty() ? std::string() : t->chains.front(); }},
  };
}

std::unique_ptr<TrackerInfoFilters> trackerInfoFilterController(std::optional<RecordGrouping> saved,
                                                                TrackerInfoFilters::GroupingChanged save) {
  TrackerInfoFilters::Options o;
  o.groupers = trackerInfoGroupers();
  o.grouping = saved;
  o.onGroupingChanged = std::move(save);
  return std::make_unique<TrackerInfoFilters>(trackerInfoFacets(), std::move(o));
}

std::string trackerTitle(const TrackerInfo& info) {
  return info.metadata.host.empty() ? info.metadata.destinationIP : info.metadata.host;
}

std::string endpointText(const std::string& address, const std::string& port) {
  if (address.empty()) return {};
  if (port.empty()) return address;
  return address + ":" + port;
}

// Negative input gives "0 s", 59999 gives "59 s", 90000 gives "1.5 min", 754000 gives "13 min" and
// 5400000 gives "1.5 h".
std::string trackerDurationText(std::int64_t milliseconds) {
  const std::int64_t n = milliseconds / 1000;  // truncated toward zero
  if (n < 60) return std::to_string(std::max<std::int64_t>(n, 0)) + " s";
  const double m = double(n) / 60.0;
  char buf[32];
  if (m >= 60) {
    std::snprintf(buf, sizeof buf, "%.1f h", m / 60.0);
  } else if (m >= 10) {
    std::snprintf(buf, sizeof buf, "%.0f min", std::round(m));
  } else {
    std::snprintf(buf, sizeof buf, "%.1f min", m);
  }
  return buf;
}

QDateTime trackerStartTime(const TrackerInfo& info) {
  const qint64 ms = info.start.micros / 1000;
  if (info.start.utc) return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
  // Without the utc flag the count holds a wall-clock reading: taking its date and time in UTC and
  // relabelling them as local keeps the digits, where toLocalTime() would shift them by the zone
  // offset.
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

std::int64_t trackerAgeMs(const TrackerInfo& info, const QDateTime& now) {
  return trackerStartTime(info).msecsTo(now);
}

// Traffic and speeds are left out, so a connection that only moved bytes still counts as the same
// row.
bool sameTrackerRow(const TrackerInfo& a, const TrackerInfo& b) {
  return a.id == b.id && a.start == b.start && a.metadata == b.metadata && a.chains == b.chains && a.rule == b.rule &&
         a.rulePayload == b.rulePayload;
}

// --- ranker ----------------------------------------------------------------------

int TrackerSpeedRanker::band(double score) {
  // Written negated so that NaN lands in band 0 too. Above it each band spans a doubling: 600 and
  // 900 both give 10, 1500 gives 11.
  if (!(score >= 1)) return 0;
  return int(std::floor(std::log(score) / std::log(2.0))) + 1;
}

TrackerSpeedRanker::Sample TrackerSpeedRanker::sample(const Sample* old, const TrackerInfo& info, Duration now) {
  if (!old) return Sample{info.upload, info.download, now, 0, 0, 0};
  const auto elapsed = now - old->sampledAt;
  // The old sample keeps its time and counters, so calls in quick succession add up until the
  // interval is reached, instead of dividing by a tiny or zero time.
  if (elapsed < kMinInterval) return *old;
  const double s = double(elapsed.count()) / 1000.0;
  // A counter lower than before counts as no traffic, not as a negative speed.
  const double up = double(std::max<Int>(info.upload - old->upload, 0)) / s;
  const double down = double(std::max<Int>(info.download - old->download, 0)) / s;
  // Moves halfway to the current rate: a steady 800 from score 0 gives 400, 600, 700. Once traffic
  // stops the score halves per sample, and the cut below 1 ends that tail at exactly 0.
  double score = old->score + (up + down - old->score) * 0.5;
  if (score < 1) score = 0;
  return Sample{info.upload, info.download, now, Int(std::llround(up)), Int(std::llround(down)), score};
}

std::vector<TrackerInfoPtr> TrackerSpeedRanker::rank(const std::vector<TrackerInfoPtr>& connections, Duration now) {
  std::unordered_map<std::string, Sample> next;
  next.reserve(connections.size());
  struct Entry {
    TrackerInfoPtr info;
    int band;
    std::size_t last;
    Int total;
  };
  std::vector<Entry> entries;
  entries.reserve(connections.size());
  const std::size_t unknown = connections.size();
  for (const auto& c : connections) {
    if (!c) continue;
    const auto it = samples_.find(c->id);
    const Sample s = sample(it == samples_.end() ? nullptr : &it->second, *c, now);
    next[c->id] = s;
    TrackerInfoPtr shown;
    const auto was = lastInfos_.find(c->id);
    // Unchanged: the object handed out last time, so its row stays.
    if (was != lastInfos_.end() && was->second->uploadSpeed == s.uploadSpeed &&
        was->second->downloadSpeed == s.downloadSpeed) {
      // The incoming object carries its own speed fields, so the ranker's are put in before
      // comparing; otherwise they alone could make an unchanged connection look new.
      TrackerInfo probe = *c;
      probe.uploadSpeed = s.uploadSpeed;
      probe.downloadSpeed = s.downloadSpeed;
      if (probe == *was->second) shown = was->second;
    }
    if (!shown) {
      auto copy = std::make_shared<TrackerInfo>(*c);
      copy->uploadSpeed = s.uploadSpeed;
      copy->downloadSpeed = s.downloadSpeed;
      shown = std::move(copy);
    }
    const auto pos = lastOrder_.find(c->id);
    entries.push_back(Entry{std::move(shown), band(s.score), pos == lastOrder_.end() ? unknown : pos->second,
                            c->upload + c->download});
  }
  // Within a nonzero band the previous order wins, so rows don't swap over small speed changes.
  // Idle rows skip that and go by total traffic, then newest start. The id settles what is left,
  // since std::sort does not keep equal entries in place.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.band != b.band) return a.band > b.band;
    if (a.band > 0 && a.last != b.last) return a.last < b.last;
    if (a.total != b.total) return a.total > b.total;
    const Int as = a.info->start.micros, bs = b.info->start.micros;
    if (as != bs) return as > bs;
    return a.info->id < b.info->id;
  });
  // Replaced, not merged: ids missing from this call lose their sample, and one that returns
  // starts again at speed 0.
  samples_ = std::move(next);
  lastOrder_.clear();
  lastInfos_.clear();
  std::vector<TrackerInfoPtr> out;
  out.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The id and the pointer are stored before the move below empties the entry.
    lastOrder_[entries[i].info->id] = i;
    lastInfos_[entries[i].info->id] = entries[i].info;
    out.push_back(std::move(entries[i].info));
  }
  return out;
}

}  // namespace quorvex
