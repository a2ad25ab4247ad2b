/*
 * Rebuilds a damaged JSON value from the parts a caller's test still accepts, and sends warnings
 * to a replaceable sink. rebuildAt adds one entry at a time to what it has kept, and keepOrRebuild
 * descends into an entry that is refused as a whole. Each level wraps the test of the level above,
 * so every trial is judged as part of the complete value. A per-thread depth counter silences
 * reports while a salvage runs.
 */
#include "app/models/salvage.h"

#include "app/models/model_log.h"

#include <iostream>

namespace quorvex {

namespace {

ModelWarningSink& sinkRef() {
  static ModelWarningSink sink;
  return sink;
}

// A counter, not a flag, so that leaving an inner scope does not end the silence of an outer one.
thread_local int quietDepth = 0;

}  // namespace

void setModelWarningSink(ModelWarningSink sink) { sinkRef() = std::move(sink); }

void modelWarning(const std::string& message) {
  if (sinkRef()) {
    sinkRef()(message);
  } else {
    std::cerr << "[APP] " << message << '\n';
  }
}

namespace salvage {

QuietScope::QuietScope() { ++quietDepth; }
QuietScope::~QuietScope() { --quietDepth; }
bool QuietScope::active() { return quietDepth > 0; }

namespace {

// Declared early because it and keepOrRebuild call each other.
Json rebuildAt(const Json& value, const Accepts& accepts, const std::string& path, std::vector<std::string>& dropped);

template <class Trial>
void keepOrRebuild(const Json& item, const std::string& itemPath, const Trial& trial, Json& keptValue,
                   bool& keep, std::vector<std::string>& dropped) {
  keep = false;
  if (trial(item)) {
    keptValue = item;
    keep = true;
    return;
  }
  if (item.is_object() || item.is_array()) {
    // Inner paths are held back until the rebuilt item is accepted. If it is refused or ends up
    // empty, only the item's own path is reported.
    std::vector<std::string> inner;
    Json rebuilt = rebuildAt(item, trial, itemPath, inner);
    if (!rebuilt.empty() && trial(rebuilt)) {
      dropped.insert(dropped.end(), inner.begin(), inner.end());
      keptValue = std::move(rebuilt);
      keep = true;
      return;
    }
  }
  dropped.push_back(itemPath);
}

Json rebuildAt(const Json& value, const Accepts& accepts, const std::string& path, std::vector<std::string>& dropped) {
  if (value.is_object()) {
    Json kept = Json::object();
    for (const auto& [key, item] : value.items()) {
      const std::string itemPath = path.empty() ? key : path + "." + key;
      // The candidate is tried together with the entries kept so far, so accepts() sees partial
      // objects and must be able to judge them.
      auto trial = [&, &key = key](const Json& candidate) {
        Json t = kept;
        t[key] = candidate;
        return accepts(t);
      };
      Json keptValue;
      bool keep = false;
      keepOrRebuild(item, itemPath, trial, keptValue, keep, dropped);
      if (keep) kept[key] = std::move(keptValue);
    }
    return kept;
  }
  Json kept = Json::array();
  std::size_t index = 0;
  for (const auto& item : value) {
    // The index counts source items, not kept ones: if "x" is refused in [1, "x", 2], the path
    // ends in [1] and the 2 after it is still item [2].
    const std::string itemPath = path + "[" + std::to_string(index++) + "]";
    auto trial = [&](const Json& candidate) {
      Json t = kept;
      t.push_back(candidate);
      return accepts(t);
    };
    Json keptValue;
    bool keep = false;
    keepOrRebuild(item, itemPath, trial, keptValue, keep, dropped);
    if (keep) kept.push_back(std::move(keptValue));
  }
  return kept;
}

}  // namespace

Json rebuild(const Json& value, const Accepts& accepts, std::vector<std::string>& dropped) {
  return rebuildAt(value, accepts, "", dropped);
}

void report(std::string_view label, const std::vector<std::string>& dropped, const std::string& firstError) {
  if (QuietScope::active()) return;
  std::string paths;
  for (const auto& p : dropped) {
    if (!paths.empty()) paths += ", ";
    paths += p;
  }
  modelWarning("Discarded damaged " + std::string(label) + " values " + paths + ": " + firstError);
}

}  // namespace salvage
}  // namespace quorvex
