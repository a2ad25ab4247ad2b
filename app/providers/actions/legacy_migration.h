// The conversion of an old single-map settings layout (settings under older
// key names, scripts with their code, global rules and profiles, all keyed
// by texts) into the current settings map, rows with 64-bit ids and the
// script and profile files. Used at start-up for a store at data version 0
// and when a backup of that age is restored.
#pragma once

#include "app/common/task.h"
#include "app/database/database.h"
#include "app/models/json.h"

#include <functional>
#include <string>
#include <string_view>

namespace quorvex {

struct LegacyMigration {
  Json configMap;             // the input map, its keys renamed for the current reader
  db::RestoreRecords records;  // rules, scripts, profiles and disabled rules only
};

// A legacy profile id names a file only when it is one plain name: letters,
// digits and "._-", not starting with a dot (so never "." or ".."), and no
// reserved device name. Old archives are outside input.
bool isPlainNameToken(std::string_view text);

// Converts `map` (changed in place and returned as the result's map): script
// files go to <target>/scripts/<new id>.js, profile files are copied from
// <source>/profiles/<legacy id>.yaml to <target>/profiles/<new id>.yaml. A
// value of the wrong kind fails it all; files written before stay.
LegacyMigration migrateLegacyConfig(Json map, const std::string& source, const std::string& target,
                                    const std::function<std::int64_t()>& newId);

// The same in a background worker, with ids that follow the app's own.
Task<LegacyMigration> migrateLegacyConfigTask(Json map, std::string source, std::string target);

// The start-up's conversion: the data folder is both source and target.
Task<LegacyMigration> oldToNowTask(Json map);

}  // namespace quorvex
