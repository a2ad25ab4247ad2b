/*
 * Keeps one process-wide map from key to the last written offset; a key without an entry reads as
 * nullopt, distinct from 0.
 */
#include "app/ui_toolkit/lists/page_storage.h"

namespace quorvex::ui {

std::optional<double> PageStorage::read(const std::string& key) const {
  const auto it = offsets_.find(key);
  if (it == offsets_.end()) return std::nullopt;
  return it->second;
}

void PageStorage::write(const std::string& key, double offset) { offsets_[key] = offset; }

PageStorage& pageStorage() {
  static PageStorage storage;
  return storage;
}

}  // namespace quorvex::ui
