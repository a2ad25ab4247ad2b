// Conversions between the stored rows and the app's records.
#pragma once

#include "app/database/rows.h"
#include "app/models/custom_proxy.h"
#include "app/models/dirar_config.h"
#include "app/models/profile.h"
#include "app/models/rules.h"

#include <optional>
#include <string>

namespace quorvex::db {

// A missing overrides column reads as the default overrides; damaged
// overrides keep the entries that still decode.
Profile toProfile(const RawProfile& raw);
// `order`, when given, replaces the profile's own.
RawProfile toRawProfile(const Profile& profile, std::optional<std::int64_t> order = std::nullopt);

// Fails (RowError) on an action name the app does not know.
Rule toRule(const RawRule& raw);
// `profileId`, when given, replaces the rule's own.
RawRule toRawRule(const Rule& rule, std::optional<std::int64_t> profileId = std::nullopt);

// Damaged options are dropped; the columns always survive.
ProxyGroup toProxyGroup(const RawProxyGroup& raw);
// The group's own profile wins over `profileId`; `order` wins over the
// group's own key. Throws RowError when no profile is known.
RawProxyGroup toRawProxyGroup(const ProxyGroup& group, std::optional<std::int64_t> profileId = std::nullopt,
                              std::optional<std::string> order = std::nullopt);

// Option names the app no longer knows are dropped.
CustomProxy toCustomProxy(const RawCustomProxy& raw);
// `order`, when given, replaces the proxy's own.
RawCustomProxy toRawCustomProxy(const CustomProxy& proxy, std::optional<std::string> order = std::nullopt);

}  // namespace quorvex::db
