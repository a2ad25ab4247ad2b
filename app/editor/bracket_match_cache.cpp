#include "app/editor/bracket_match_cache.h"

#include "app/editor/code_forge_controller.h"

namespace quorvex {

std::optional<std::int64_t> BracketMatchCache::findMatchingBracket(CodeForgeController& controller,
                                                                   std::int64_t offset) {
  if (const auto it = matches_.find(offset); it != matches_.end()) return it->second;
  // Edits still held in the line buffer are not in the rope yet: its
  // offsets and brackets are not the shown ones. Asked again after the
  // write-back (which is an edit, so the cache is emptied anyway).
  if (controller.hasActiveBuffer()) return std::nullopt;
  std::optional<std::int64_t> match;
  Rope& rope = controller.rope();
  if (offset >= 0 && offset < rope.length()) {
    if (const auto r = rope.bridge().foldsFindMatchingBracket(static_cast<std::uint64_t>(offset))) {
      match = static_cast<std::int64_t>(*r);
    }
  }
  matches_.emplace(offset, match);
  return match;
}

}  // namespace quorvex
