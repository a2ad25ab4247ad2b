// The counts of groups, proxies and rules in a built configuration: what
// the actions remember of the configuration last handed to the core, apart
// from the build itself (whose header is much heavier).
#pragma once

#include "app/models/record.h"

namespace quorvex {

#define QV_CONFIG_COUNTS_FIELDS(F)              \
  F(Int, groups, "groups", 0, record::Std)      \
  F(Int, proxies, "proxies", 0, record::Std)    \
  F(Int, rules, "rules", 0, record::Std)

struct ConfigCounts {
  QV_RECORD(ConfigCounts, QV_CONFIG_COUNTS_FIELDS)
};

}  // namespace quorvex
