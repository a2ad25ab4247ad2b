// The profile card's figures: subscription use and expiry that never
// overflow, the wavy bar's geometry, and the counts of the running
// configuration read from its file by parser events.
#pragma once

#include "app/common/config_build.h"
#include "app/models/subscription_info.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::dashboard {

struct Usage {
  double fraction = 0;
  std::int64_t used = 0;
  std::int64_t total = 0;
};
// None unless total > 0; used = upload + download, saturating.
std::optional<Usage> usageOf(const SubscriptionInfo& info);
// The expiry in ms since the epoch; none for expire < 1 or a time outside
// the years 1970 to 9999.
std::optional<std::int64_t> expiryMsOf(const SubscriptionInfo& info);
// Whole days from `nowMs` to the expiry, truncated, at least 0.
std::int64_t daysLeft(std::int64_t expiryMs, std::int64_t nowMs);
inline bool daysLeftWarn(std::int64_t days) { return days <= 7; }
// The fraction as a whole percentage (halves away from zero) and "%".
QString percentOf(double fraction);

struct WavyGeometry {
  // The wave's points (empty when the fraction is 0).
  std::vector<QPointF> wave;
  // The straight rest of the track, when there is one.
  std::optional<std::pair<double, double>> track;
  // The stop dot's centre, when the bar is not full.
  std::optional<QPointF> stopDot;
};
WavyGeometry wavyGeometry(double fraction, double width, double height);

// ---- configuration counts -----------------------------------------------------------

inline constexpr std::int64_t kMaxCountedConfigBytes = 8 * 1024 * 1024;
// Counts by walking the parser's events (no node tree): the entries of the
// top-level "proxy-groups", "proxies" and "rules" sequences. Throws on YAML
// that does not parse; a document that is not a map counts 0 everywhere.
ConfigCounts countConfigText(const std::string& yaml);
// None for a file above the limit; throws when it cannot be read or parsed.
std::optional<ConfigCounts> countConfigFile(const std::string& path);

// The process-wide cache of counts read from the file, per applied MD5.
struct CountsCache {
  ConfigCounts counts;
  std::string md5;
};
// Recorded counts first, then the cache when it belongs to the applied MD5.
std::optional<ConfigCounts> cachedCounts(const std::optional<ConfigCounts>& recorded,
                                         const std::optional<std::string>& appliedMd5,
                                         const std::optional<CountsCache>& cache);

}  // namespace quorvex::dashboard
