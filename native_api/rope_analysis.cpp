/*
 * Answers the editor's questions about a document by scanning its text once per call and keeping
 * nothing between calls. Folds and words stream the rope's chunks, so the whole text is not
 * copied, while bracket matching and guides read bounded slices around a position. Folds and
 * guides share one idea: a stack of open lines, from which a line pops those indented at least as
 * deep, closing their blocks at the last non-blank line. Brackets are recognised by character
 * alone, without regard to the language's strings or comments.
 */
#include "native_api/rope_analysis.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace quorvex::native_api {

namespace {

// Bracket matching runs on the app's event loop: bound its scan.
constexpr std::uint64_t kBracketScanLimit = 1'000'000;
// Scalars fetched per step. The scan limit is tested between blocks, so a search may cover 16
// blocks, 1,048,576 scalars, before it gives up.
constexpr std::uint64_t kBracketBlock = 65536;
// Lines read around the visible ones to find the blocks that reach them.
constexpr std::uint64_t kGuideLookBack = 1000;
constexpr std::uint64_t kGuideLookAhead = 1000;
// Caps the distinct words gathered; reaching it also stops the walk over the text.
constexpr std::size_t kMaxWords = 50000;
constexpr std::size_t kMaxWordChars = 100;

// An empty line counts as blank, and so does a lone "\r", which is what an empty line of a CRLF
// file leaves once "\n" is cut off.
bool isBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; });
}

// Returns an index shared by both halves of a pair, used to pick a stack or compare kinds; on -1
// `opener` is left untouched.
int bracketKind(char c, bool& opener) {
  switch (c) {
    case '{': opener = true; return 0;
    case '}': opener = false; return 0;
    case '[': opener = true; return 1;
    case ']': opener = false; return 1;
    case '(': opener = true; return 2;
    case ')': opener = false; return 2;
    default: return -1;
  }
}

bool endsWithColon(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  return !line.empty() && line.back() == ':';
}

// Calls `f(index, text)` for every line of the rope, in order.
template <class F>
void forEachLine(const Rope& rope, F f) {
  // Collects a line that spans several chunks. The view given to `f` points into this buffer, so
  // it is valid during that call alone.
  std::string current;
  std::int64_t index = 0;
  rope.forEachChunk([&](std::string_view s) {
    std::size_t at = 0;
    for (;;) {
      const std::size_t nl = s.find('\n', at);
      if (nl == std::string_view::npos) {
        current.append(s.substr(at));
        return true;
      }
      current.append(s.substr(at, nl - at));
      f(index++, std::string_view(current));
      current.clear();
      at = nl + 1;
    }
  });
  // The text after the last "\n" is a line too, even when empty: "a\n" gives "a" and "", which
  // agrees with the rope's line count.
  f(index, std::string_view(current));
}

}  // namespace

std::int64_t leadingColumns(std::string_view line, std::int64_t tabSize) {
  std::int64_t columns = 0;
  for (char c : line) {
    if (c == ' ') {
      ++columns;
    } else if (c == '\t') {
      // With a tab size of 4, a space and then a tab give 1 + 4 - 1 = 4 columns, and a second tab
      // gives 8.
      columns = tabSize > 0 ? columns + tabSize - columns % tabSize : columns + 1;
    } else {
      break;
    }
  }
  return columns;
}

std::vector<FoldRange> computeFolds(const Rope& rope, std::int64_t tabSize) {
  const auto lineCount = static_cast<std::size_t>(rope.lenLines());
  // Both are indexed by header line, with -1 for no fold; the final loop merges them into at most
  // one range per line, in line order.
  std::vector<std::int32_t> bracketEnd(lineCount, -1), indentEnd(lineCount, -1);
  std::vector<std::int32_t> open[3];
  struct Header {
    std::int32_t line;
    std::int64_t indent;
  };
  std::vector<Header> headers;
  std::int32_t lastNonBlank = -1;

  forEachLine(rope, [&](std::int64_t index, std::string_view text) {
    const auto line = static_cast<std::int32_t>(index);
    for (char c : text) {
      bool opener = false;
      const int kind = bracketKind(c, opener);
      if (kind < 0) continue;
      auto& stack = open[kind];
      if (opener) {
        stack.push_back(line);
      } else if (!stack.empty()) {
        const std::int32_t from = stack.back();
        stack.pop_back();
        // A pair closed on its own line makes no fold. When a line leaves several brackets open,
        // the closer met first sets the end and later ones do not move it.
        if (from < line && bracketEnd[static_cast<std::size_t>(from)] < 0) bracketEnd[static_cast<std::size_t>(from)] = line;
      }
    }
    if (isBlank(text)) return;
    const std::int64_t indent = leadingColumns(text, tabSize);
    while (!headers.empty() && headers.back().indent >= indent) {
      const Header h = headers.back();
      headers.pop_back();
      if (lastNonBlank > h.line) indentEnd[static_cast<std::size_t>(h.line)] = lastNonBlank;
    }
    if (endsWithColon(text)) headers.push_back({line, indent});
    lastNonBlank = line;
  });
  // Headers still open at the end of the text close at its last non-blank line.
  for (const Header& h : headers) {
    if (lastNonBlank > h.line) indentEnd[static_cast<std::size_t>(h.line)] = lastNonBlank;
  }

  std::vector<FoldRange> out;
  for (std::size_t i = 0; i < lineCount; ++i) {
    const std::int32_t b = bracketEnd[i], d = indentEnd[i];
    if (b < 0 && d < 0) continue;
    const std::int32_t end = b < 0 ? d : d < 0 ? b : std::min(b, d);
    out.push_back({static_cast<std::int32_t>(i), end});
  }
  return out;
}

std::optional<std::uint64_t> findMatchingBracket(const Rope& rope, std::uint64_t pos) {
  const std::optional<char32_t> at = rope.charAt(pos);
  // Tested before narrowing to char: U+0128 would otherwise be cut to 0x28 and pass for "(".
  if (!at || *at > 0x7F) return std::nullopt;
  bool opener = false;
  const int kind = bracketKind(static_cast<char>(*at), opener);
  if (kind < 0) return std::nullopt;
  const std::uint64_t length = rope.lenChars();
  std::int64_t depth = 0;
  std::uint64_t scanned = 0;
  if (opener) {
    // Starts on the bracket itself, which brings the depth to 1; the match is where it returns to
    // 0.
    for (std::uint64_t start = pos; start < length && scanned < kBracketScanLimit; start += kBracketBlock) {
      const std::string block = rope.slice(start, std::min(length, start + kBracketBlock));
      std::uint64_t p = start;
      for (char c : block) {
        // Skips UTF-8 continuation bytes so that `p` counts scalars, the unit of the returned
        // position.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        bool isOpener = false;
        if (bracketKind(c, isOpener) == kind) {
          depth += isOpener ? 1 : -1;
          if (depth == 0) return p;
        }
        ++p;
        ++scanned;
      }
    }
    return std::nullopt;
  }
  // One past `pos`, so the backward walk also begins with the bracket itself; the signs are
  // swapped to make the depth rise from 0 to 1 as in the forward walk.
  std::uint64_t end = pos + 1;
  while (end > 0 && scanned < kBracketScanLimit) {
    const std::uint64_t start = end > kBracketBlock ? end - kBracketBlock : 0;
    const std::string block = rope.slice(start, end);
    std::uint64_t p = end;
    for (auto it = block.rbegin(); it != block.rend(); ++it) {
      if ((static_cast<unsigned char>(*it) & 0xC0) == 0x80) continue;
      // Going backwards a scalar's lead byte comes last, so stepping here leaves `p` on the scalar
      // just read.
      --p;
      ++scanned;
      bool isOpener = false;
      if (bracketKind(*it, isOpener) == kind) {
        depth += isOpener ? -1 : 1;
        if (depth == 0) return p;
      }
    }
    end = start;
  }
  return std::nullopt;
}

std::vector<GuideBlock> computeGuides(const Rope& rope, std::uint64_t firstLine, std::uint64_t lastLine,
                                      std::int64_t tabSize) {
  const std::uint64_t lineCount = rope.lenLines();
  if (firstLine > lastLine || firstLine >= lineCount) return {};
  const std::uint64_t from = firstLine > kGuideLookBack ? firstLine - kGuideLookBack : 0;
  const std::uint64_t to = std::min(lineCount, lastLine + 1 + kGuideLookAhead);
  const std::vector<std::string> lines = rope.lines(from, to);

  struct Candidate {
    std::int64_t line;
    std::int64_t columns;
  };
  std::vector<Candidate> stack;
  std::vector<GuideBlock> blocks;
  std::int64_t lastNonBlank = -1;
  auto close = [&](const Candidate& c) {
    if (lastNonBlank <= c.line) return;
    GuideBlock b;
    b.startLine = static_cast<std::int32_t>(c.line);
    b.endLine = static_cast<std::int32_t>(lastNonBlank + 1);
    b.leadingColumns = static_cast<std::int32_t>(c.columns);
    b.indentLevel = static_cast<std::int32_t>(tabSize >= 1 ? c.columns / tabSize : c.columns);
    if (static_cast<std::uint64_t>(b.startLine) <= lastLine && static_cast<std::uint64_t>(b.endLine) > firstLine) {
      blocks.push_back(b);
    }
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (isBlank(lines[i])) continue;
    const auto line = static_cast<std::int64_t>(from + i);
    const std::int64_t columns = leadingColumns(lines[i], tabSize);
    while (!stack.empty() && stack.back().columns >= columns) {
      close(stack.back());
      stack.pop_back();
    }
    // Each non-blank line is a possible header; the pops above keep the columns on the stack
    // strictly increasing.
    stack.push_back({line, columns});
    lastNonBlank = line;
  }
  while (!stack.empty()) {
    close(stack.back());
    stack.pop_back();
  }
  // Inner blocks close before the outer ones that hold them, so header order has to be restored.
  std::sort(blocks.begin(), blocks.end(), [](const GuideBlock& a, const GuideBlock& b) {
    return a.startLine != b.startLine ? a.startLine < b.startLine : a.endLine > b.endLine;
  });
  return blocks;
}

std::vector<std::string> extractWords(const Rope& rope) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> out;
  std::string word;
  std::size_t wordChars = 0;
  bool allDigits = true;
  auto flush = [&] {
    // Length is in scalars, not bytes. Longer words are dropped rather than cut, and "2024" is
    // dropped while "x1" stays.
    if (wordChars >= 2 && wordChars <= kMaxWordChars && !allDigits && out.size() < kMaxWords) {
      if (seen.insert(word).second) out.push_back(word);
    }
    word.clear();
    wordChars = 0;
    allDigits = true;
  };
  // Leaves split at scalar boundaries, so no scalar spans two chunks.
  rope.forEachChunk([&](std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (i + n > s.size()) n = s.size() - i;
      char32_t cp = c;
      if (n > 1) {
        // Keeps the payload bits of the lead byte: for C3 A9, n is 2, the mask is 0x1F, and 3 << 6
        // | 0x29 gives U+00E9.
        cp = c & (0xFF >> (n + 1));
        for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      }
      const bool wordChar = cp < 0x80 ? (std::isalnum(static_cast<int>(cp)) != 0 || cp == '_')
                                      : u_isalnum(static_cast<UChar32>(cp)) != 0;
      if (wordChar) {
        word.append(s.substr(i, n));
        ++wordChars;
        if (cp < '0' || cp > '9') allDigits = false;
      } else if (!word.empty()) {
        flush();
      }
      i += n;
    }
    return out.size() < kMaxWords;
  });
  // `word` survives from chunk to chunk, so one that ends with the text is still waiting here.
  if (!word.empty()) flush();
  return out;
}

}  // namespace quorvex::native_api
