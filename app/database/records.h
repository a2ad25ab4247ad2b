// The two link records the store speaks that the model folder lacks: a
// rule switched off for a profile, and a custom proxy's dialer in a profile.
#pragma once

#include "app/models/record.h"

namespace quorvex {

#define QV_DISABLED_RULE_FIELDS(F)                   \
  F(Int, profileId, "profileId", 0, record::Std)     \
  F(Int, ruleId, "ruleId", 0, record::Std)

struct DisabledRule {
  QV_RECORD(DisabledRule, QV_DISABLED_RULE_FIELDS)
};

#define QV_PROXY_DIALER_FIELDS(F)                    \
  F(Int, profileId, "profileId", 0, record::Std)     \
  F(Int, proxyId, "proxyId", 0, record::Std)         \
  F(std::string, target, "target", "", record::Std)

struct ProxyDialer {
  QV_RECORD(ProxyDialer, QV_PROXY_DIALER_FIELDS)
};

}  // namespace quorvex
