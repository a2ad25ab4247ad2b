// A persistent rope of UTF-8 text: a height-balanced binary tree whose
// leaves hold chunks of at most about 1 KiB, each node knowing its bytes,
// characters (Unicode scalars) and line breaks. Trees never change once
// built, so a snapshot is a copy of the root and edits copy only the path
// they touch; trees are safe to read from any thread.
//
// Offsets and lengths count scalars; lines end at "\n" and the text of a line
// excludes it; there is always at least one line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::native_api {

struct RopeNode;
using RopeTree = std::shared_ptr<const RopeNode>;

class Rope {
 public:
  Rope() = default;
  // `text` must be valid UTF-8.
  explicit Rope(std::string_view text);

  std::uint64_t lenBytes() const;
  std::uint64_t lenChars() const;
  std::uint64_t lenLines() const;

  // Positions beyond the end are clamped to it.
  std::uint64_t charToLine(std::uint64_t pos) const;
  // The start of a line; past the last line, the length.
  std::uint64_t lineToChar(std::uint64_t line) const;
  std::string line(std::uint64_t line) const;
  std::string slice(std::uint64_t start, std::uint64_t end) const;
  std::vector<std::string> lines(std::uint64_t startLine, std::uint64_t endLine) const;
  std::string text() const;
  // The scalar at a position, or absent at or past the end.
  std::optional<char32_t> charAt(std::uint64_t pos) const;

  void insert(std::uint64_t pos, std::string_view text);
  void remove(std::uint64_t start, std::uint64_t end);

  // Whether this text with [spliceStart, spliceStart + spliceLength) replaced
  // by spliceText equals the other's text.
  bool sameText(const Rope& other, std::uint64_t spliceStart, std::uint64_t spliceLength,
                std::string_view spliceText) const;

  // Calls `chunk` with consecutive pieces of the whole text; stops
  // early when it returns false.
  template <class F>
  void forEachChunk(F chunk) const {
    forEachChunkImpl(root_, [](void* ctx, std::string_view s) { return (*static_cast<F*>(ctx))(s); }, &chunk);
  }

  // For tests: the tree's height and balance invariants hold.
  bool isBalanced() const;
  int height() const;

  const RopeTree& tree() const { return root_; }

 private:
  explicit Rope(RopeTree root) : root_(std::move(root)) {}
  static void forEachChunkImpl(const RopeTree& t, bool (*fn)(void*, std::string_view), void* ctx);
  // Byte offset of a scalar position (clamped).
  std::uint64_t byteOfChar(std::uint64_t pos) const;

  RopeTree root_;
};

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool validUtf8(std::string_view s);
// The byte offset of the first malformed sequence, or npos.
std::size_t firstInvalidUtf8(std::string_view s);

// Leaves hold at most this many bytes.
inline constexpr std::size_t kRopeLeafMax = 1024;

}  // namespace quorvex::native_api
