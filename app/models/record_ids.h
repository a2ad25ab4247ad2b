// Ids of new records. The app points this at its Snowflake source at
// start-up; until then ids come from the clock (milliseconds shifted past a
// 12-bit counter), unique within the process.
#pragma once

#include "app/models/json.h"

#include <functional>

namespace quorvex {

using RecordIdSource = std::function<Int()>;

void setRecordIdSource(RecordIdSource source);
Int newRecordId();

}  // namespace quorvex
