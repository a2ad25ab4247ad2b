// Conversions between the stored rows and the app's records.
#pragma once

#include "app/database/records.h"
#include "app/database/rows.h"
#include "app/models/custom_proxy.h"
#include "app/models/dirar_config.h"
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/models/rules.h"

#include <optional>
#include <string>

namespace quorvex::db {

// Stored whole seconds as the local wall-clock time, and back (fractions of
// a second dropped).
DateTime fromDbTime(DbTime t);
DbTime toDbTime(const DateTime& d);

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

// `order`, when given, replaces the script's own.
Script toScript(const RawScript& raw);
RawScript toRawScript(const Script& script, std::optional<std::int64_t> order = std::nullopt);

DisabledRule toDisabledRule(const RawDisabledRule& raw);
RawDisabledRule toRawDisabledRule(const DisabledRule& disabled);

ProxyDialer toProxyDialer(const RawProxyDialer& raw);
RawProxyDialer toRawProxyDialer(const ProxyDialer& dialer);

// A missing behaviour reads as classical, a missing format as yaml; the kind
// is dropped. Written back always as a rule provider.
DirarProvider toDirarProvider(const RawDirarProvider& raw);
RawDirarProvider toRawDirarProvider(const DirarProvider& provider, std::optional<std::int64_t> order = std::nullopt);

MitmModule toMitmModule(const RawMitmModule& raw);
RawMitmModule toRawMitmModule(const MitmModule& module, std::optional<std::int64_t> order = std::nullopt);

// Fails (RowError) on an icon that the model's reader rejects.
IconSet toIconSet(const RawIconSet& raw);
RawIconSet toRawIconSet(const IconSet& set, std::optional<std::int64_t> order = std::nullopt);

}  // namespace quorvex::db
