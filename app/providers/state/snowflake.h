// Record ids and unique texts. An id holds the milliseconds since
// 2024-01-01 (bits 22 and up), the worker number 1 (bits 12-21) and a
// sequence within the millisecond (bits 0-11); ids of one run increase
// strictly. Ids are never kept between runs, so the start-up raises the
// generator past the newest id in the store: a clock set back between runs
// cannot repeat an id (every put is an upsert and would overwrite silently).
#pragma once

#include "app/common/task.h"
#include "app/models/enums.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvex::db {
class Database;
}

namespace quorvex::state {

class Snowflake {
 public:
  static constexpr std::int64_t kEpoch = 1704067200000;
  using Clock = std::function<std::int64_t()>;  // Unix milliseconds

  explicit Snowflake(Clock clock = nullptr);

  // Fails (std::invalid_argument) when the clock went back during the run.
  Int id();
  Int buildId(std::optional<Int> id) { return id ? *id : this->id(); }
  // Later ids sort after `stored`, even when the clock is behind it.
  void raisePast(Int stored);

  static std::int64_t timeOf(Int id) { return (id >> 22) + kEpoch; }

 private:
  Clock clock_;
  std::int64_t lastTime_ = -1;   // time part of the last id (or of the stored floor)
  std::int64_t lastClock_ = -1;  // the clock reading of the last id
  std::int64_t floor_ = -1;      // newest stored time
  std::int64_t sequence_ = 0;
};

Snowflake& snowflake();

// Raises `generator` past the largest id of every table whose ids it makes.
Task<void> raiseSnowflakeFromStore(db::Database& database, Snowflake& generator);

// Microseconds since the Unix epoch followed by 8 letters a-z.
std::string uniqueId();

}  // namespace quorvex::state
