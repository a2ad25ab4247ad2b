// A selection of the editor in scalar offsets: where it was started (base)
// and where it ends (extent, the caret).
#pragma once

#include <algorithm>
#include <cstdint>

namespace quorvex {

enum class TextAffinity { upstream, downstream };

struct TextSelection {
  std::int64_t baseOffset = 0;
  std::int64_t extentOffset = 0;
  TextAffinity affinity = TextAffinity::downstream;
  bool isDirectional = false;

  static TextSelection collapsed(std::int64_t offset, TextAffinity affinity = TextAffinity::downstream) {
    return {offset, offset, affinity, false};
  }
  std::int64_t start() const { return std::min(baseOffset, extentOffset); }
  std::int64_t end() const { return std::max(baseOffset, extentOffset); }
  bool isCollapsed() const { return baseOffset == extentOffset; }
  bool operator==(const TextSelection&) const = default;
};

}  // namespace quorvex
