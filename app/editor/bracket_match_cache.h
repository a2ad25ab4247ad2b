// The partner of a bracket, looked up in the native library (whose scan is
// bounded) and kept per offset until the next edit. The code field owns
// one; it empties it on every edit and when it grows too large.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace quorvex {

class CodeForgeController;

class BracketMatchCache {
 public:
  // The offset of the bracket matching the one at `offset`, or none (also
  // for an offset outside the document).
  std::optional<std::int64_t> findMatchingBracket(CodeForgeController& controller, std::int64_t offset);
  void clear() { matches_.clear(); }
  std::size_t size() const { return matches_.size(); }

 private:
  std::unordered_map<std::int64_t, std::optional<std::int64_t>> matches_;
};

}  // namespace quorvex
