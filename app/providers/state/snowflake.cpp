/*
 * Makes increasing ids from a clock and a 12-bit sequence, and unique texts from the time plus
 * random letters. raiseSnowflakeFromStore feeds the largest id of each listed table to raisePast,
 * which lifts the time that id() may not go below, so it has to finish before the first new id is
 * made. snowflake() gives the one instance the process shares.
 */
#include "app/providers/state/snowflake.h"

#include "app/database/database.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>

namespace quorvex::state {

namespace {

std::int64_t wallMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

constexpr std::int64_t kWorkerBits = 1 << 12;  // worker number 1
constexpr std::int64_t kSequenceMask = 0xFFF;

}  // namespace

Snowflake::Snowflake(Clock clock) : clock_(clock ? std::move(clock) : Clock(wallMillis)) {}

Int Snowflake::id() {
  std::int64_t now = clock_();
  // An equal reading passes; a smaller one throws before any member has changed.
  if (now < lastClock_) {
    throw std::invalid_argument("Clock moved backwards. Refusing to generate id for " + std::to_string(lastClock_ - now) +
                                " milliseconds");
  }
  lastClock_ = now;
  std::int64_t time = std::max(now, floor_);
  if (time == lastTime_) {
    sequence_ = (sequence_ + 1) & kSequenceMask;
    // Zero means that all 4096 numbers of this millisecond are used. With the clock at 4000 and
    // floor_ at 5000, waiting would take a second, so floor_ becomes 5001 instead.
    if (sequence_ == 0) {
      if (now > floor_ || now == lastTime_) {
        // Busy wait for the next millisecond of the clock.
        while (now <= lastTime_) now = clock_();
        lastClock_ = now;
        time = now;
      } else {
        // The clock is behind the stored ids: move on by one millisecond.
        floor_ = lastTime_ + 1;
        time = floor_;
      }
    }
  } else if (time > lastTime_) {
    sequence_ = 0;
  }
  lastTime_ = time;
  return ((time - kEpoch) << 22) | kWorkerBits | sequence_;
}

void Snowflake::raisePast(Int stored) {
  const std::int64_t time = timeOf(stored);
  const std::int64_t sequence = stored & kSequenceMask;
  if (time > lastTime_) {
    lastTime_ = time;
    sequence_ = sequence;
  } else if (time == lastTime_) {
    // Within the same millisecond the larger sequence wins, so the next id continues after both.
    sequence_ = std::max(sequence_, sequence);
  }
  floor_ = std::max(floor_, time);
}

Snowflake& snowflake() {
  static Snowflake instance;
  return instance;
}

Task<void> raiseSnowflakeFromStore(db::Database& database, Snowflake& generator) {
  static const char* const kTables[] = {"profiles", "scripts",        "rules",      "proxy_groups",
                                        "dirar_providers", "custom_proxies", "icon_sets", "mitm_modules"};
  for (const char* table : kTables) {
    auto reading = database.handle().query(std::string("SELECT MAX(\"id\") AS m FROM \"") + table + "\"");
    const std::vector<db::SqlRow> rows = co_await reading;
    if (rows.empty()) continue;
    const db::SqlValue& v = rows.front().at("m");
    // MAX over an empty table gives one row holding NULL, which is no integer and leaves the
    // generator as it was.
    if (const auto* id = std::get_if<std::int64_t>(&v)) generator.raisePast(*id);
  }
}

std::string uniqueId() {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> letter(0, 25);
  std::string out = std::to_string(micros);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>('a' + letter(random)));
  return out;
}

}  // namespace quorvex::state
