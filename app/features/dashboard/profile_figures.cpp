/*
 * Derives the figures shown for a profile: subscription usage and expiry, the progress line's
 * geometry, and counts of groups, proxies and rules. Counting streams parser events through
 * CountingHandler instead of building a node tree. countConfigFile limits the size and reads the
 * file, then hands the text to countConfigText. cachedCounts chooses between counts already known
 * and answers none when neither source applies.
 */
#include "app/features/dashboard/profile_figures.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace quorvex::dashboard {

std::optional<Usage> usageOf(const SubscriptionInfo& info) {
  // Without a positive total there is no fraction to show, and the division below needs a nonzero
  // divisor.
  if (info.total <= 0) return std::nullopt;
  const std::int64_t up = std::max<std::int64_t>(info.upload, 0);
  const std::int64_t down = std::max<std::int64_t>(info.download, 0);
  // Saturates at the largest value instead of overflowing. Both parts are at least 0 by now, so
  // the subtraction in the test cannot overflow either.
  const std::int64_t used =
      up > std::numeric_limits<std::int64_t>::max() - down ? std::numeric_limits<std::int64_t>::max() : up + down;
  const double fraction = std::clamp(static_cast<double>(used) / static_cast<double>(info.total), 0.0, 1.0);
  return Usage{fraction, used, info.total};
}

std::optional<std::int64_t> expiryMsOf(const SubscriptionInfo& info) {
  // 9999-12-31T23:59:59Z: a later figure is no date a server meant.
  constexpr std::int64_t kLatest = 253402300799LL;
  if (info.expire < 1 || info.expire > kLatest) return std::nullopt;
  return info.expire * 1000;
}

std::int64_t daysLeft(std::int64_t expiryMs, std::int64_t nowMs) {
  // Whole days only: 36 hours left gives 1, and under a day or already past gives 0.
  return std::max<std::int64_t>(0, (expiryMs - nowMs) / 86'400'000);
}

QString percentOf(double fraction) {
  return QString::number(static_cast<long long>(std::round(fraction * 100))) + QLatin1Char('%');
}

WavyGeometry wavyGeometry(double fraction, double width, double height) {
  WavyGeometry g;
  // A NaN would pass through clamp unchanged, so non-finite input becomes 0 first.
  const double f = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
  const double y0 = height / 2;
  // Width 200 at fraction 0.5 puts the wave's end at 100, the track from 110 to 188 and the dot at
  // 196. At 0.95 the track would start past 188, so it is left out.
  const double c = (width - 4) * f + 2;
  if (f > 0) {
    for (double x = 2; x <= c; x += 1)
      g.wave.emplace_back(x, y0 + 3 * std::sin((x - 2) / 12 * 2 * std::numbers::pi));
  }
  const double s = f > 0 ? c + 10 : 2;
  // Only a line running forwards: none in the last 12 pixels.
  if (s < width - 12) g.track = std::pair{s, width - 12};
  if (f < 1) g.stopDot = QPointF(width - 4, y0);
  return g;
}

// ---- configuration counts -----------------------------------------------------------

namespace {

// The top-level map's keys and values start while one level is open; the
// items of a counted list are the nodes that start directly inside it.
class CountingHandler final : public YAML::EventHandler {
 public:
  ConfigCounts counts;

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override { begin(nullptr, false, false); }
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override { begin(nullptr, false, false); }
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string& value) override {
    begin(&value, false, false);
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    begin(nullptr, true, true);
  }
  void OnSequenceEnd() override { end(); }
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    begin(nullptr, true, false);
  }
  void OnMapEnd() override { end(); }

 private:
  // Each node start must come through here exactly once: at the top level expectKey_ flips per
  // node, and a missed one would swap keys and values from then on. levels_ still describes the
  // parent at this point, so a list or map item is counted as it opens. For `proxies: [{name: a},
  // {name: b}]` the two maps start at depth 2 and count, while their names at depth 3 do not.
  void begin(const std::string* scalar, bool opens, bool sequence) {
    if (levels_.size() == 1 && !levels_[0]) {
      if (expectKey_) {
        // A key that is not a scalar becomes empty and so matches none of the counted names.
        key_ = scalar ? *scalar : std::string();
      } else {
        counting_ = nullptr;
        if (sequence) {
          if (key_ == "proxy-groups") counting_ = &counts.groups;
          else if (key_ == "proxies") counting_ = &counts.proxies;
          else if (key_ == "rules") counting_ = &counts.rules;
          // A repeated key: the last one stands.
          if (counting_) *counting_ = 0;
        }
      }
      expectKey_ = !expectKey_;
    } else if (levels_.size() == 2 && levels_[1] && counting_) {
      ++*counting_;
    }
    // Pushed last, since the checks above need the depth outside this node.
    if (opens) levels_.push_back(sequence);
  }
  void end() {
    if (levels_.empty()) return;
    levels_.pop_back();
    // Back at the top-level map the list is finished, so later nodes cannot add to it.
    if (levels_.size() == 1) counting_ = nullptr;
  }
  // Per open level: whether it is a sequence.
  std::vector<bool> levels_;
  std::string key_;
  bool expectKey_ = true;
  // Points into this object's own `counts`, so a copy made during parsing would still count into
  // the original.
  Int* counting_ = nullptr;
};

}  // namespace

ConfigCounts countConfigText(const std::string& yaml) {
  std::istringstream in(yaml);
  YAML::Parser parser(in);
  CountingHandler handler;
  // Only the first document, as a node load would read it.
  parser.HandleNextDocument(handler);
  return handler.counts;
}

std::optional<ConfigCounts> countConfigFile(const std::string& path) {
  // Throws when the size cannot be read, for example for a missing file, so an empty result means
  // only that the file is too large.
  const std::uintmax_t size = std::filesystem::file_size(path);
  if (size > static_cast<std::uintmax_t>(kMaxCountedConfigBytes)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::string text(static_cast<std::size_t>(size), '\0');
  file.read(text.data(), static_cast<std::streamsize>(size));
  // Drops the unread zero bytes if the file shrank after its size was taken.
  text.resize(static_cast<std::size_t>(file.gcount()));
  return countConfigText(text);
}

std::optional<ConfigCounts> cachedCounts(const std::optional<ConfigCounts>& recorded,
                                         const std::optional<std::string>& appliedMd5,
                                         const std::optional<CountsCache>& cache) {
  // Recorded counts win without a hash comparison; cached ones need an applied hash equal to their
  // own.
  if (recorded) return recorded;
  if (cache && appliedMd5 && cache->md5 == *appliedMd5) return cache->counts;
  return std::nullopt;
}

}  // namespace quorvex::dashboard
