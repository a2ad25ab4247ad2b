// Scroll offsets kept by key for the life of the process, so a list built
// again (another page shown, the layout switched) starts where the last list
// with the same key stopped.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

namespace quorvex::ui {

class PageStorage {
 public:
  std::optional<double> read(const std::string& key) const;
  void write(const std::string& key, double offset);
  void clear() { offsets_.clear(); }

 private:
  std::unordered_map<std::string, double> offsets_;
};

PageStorage& pageStorage();

}  // namespace quorvex::ui
