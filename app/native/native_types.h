// Values of the hot-key, script, charset and rope operations as they cross
// to the native library.
#pragma once

#include "app/native/native_errors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvex {

// In wire order.
enum class HotKeyModifier : std::uint32_t { alt = 0, capsLock = 1, control = 2, fn = 3, meta = 4, shift = 5 };
inline constexpr std::uint32_t kHotKeyModifierCount = 6;
// "HotKeyModifier.alt", ...
std::string toString(HotKeyModifier m);

struct HotKeySpec {
  std::uint32_t action = 0;  // HotAction index
  std::uint32_t key = 0;     // USB HID usage
  std::vector<HotKeyModifier> modifiers;
  bool operator==(const HotKeySpec&) const = default;
};

struct HotKeyFailure {
  std::uint32_t action = 0;
  std::string message;
  bool operator==(const HotKeyFailure&) const = default;
};

// In wire order.
enum class EditorOpenErrorKind : std::uint32_t { notFound = 0, notUtf8 = 1, unreadable = 2 };
// "EditorOpenErrorKind.notFound", ...
std::string toString(EditorOpenErrorKind kind);

// A document could not be made or opened.
class EditorOpenError : public AppException {
 public:
  EditorOpenError(EditorOpenErrorKind kind, std::string message)
      : AppException(message), kind_(kind), message_(std::move(message)) {}
  EditorOpenErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  bool operator==(const EditorOpenError& o) const { return kind_ == o.kind_ && message_ == o.message_; }

 private:
  EditorOpenErrorKind kind_;
  std::string message_;
};

struct NativeFoldRange {
  std::int32_t startLine = 0;
  std::int32_t endLine = 0;  // the last line the fold hides
  bool operator==(const NativeFoldRange&) const = default;
};

struct GuideBlock {
  std::int32_t startLine = 0;
  std::int32_t endLine = 0;  // the first line after the block
  std::int32_t indentLevel = 0;
  std::int32_t leadingColumns = 0;
  bool operator==(const GuideBlock&) const = default;
};

}  // namespace quorvex

template <>
struct std::hash<quorvex::NativeFoldRange> {
  std::size_t operator()(const quorvex::NativeFoldRange& r) const noexcept {
    return std::hash<std::int32_t>{}(r.startLine) ^ std::hash<std::int32_t>{}(r.endLine);
  }
};

template <>
struct std::hash<quorvex::GuideBlock> {
  std::size_t operator()(const quorvex::GuideBlock& g) const noexcept {
    const std::hash<std::int32_t> h;
    return h(g.startLine) ^ h(g.endLine) ^ h(g.indentLevel) ^ h(g.leadingColumns);
  }
};
