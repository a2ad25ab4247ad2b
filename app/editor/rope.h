// The editor's handle on one text held as a rope by the native library.
// Offsets and lengths count Unicode scalars; lines end at "\n" and their
// texts exclude it. Length and line count are cached until the next edit.
//
// A Rope has exactly one owner: handing a text to another owner hands it a
// snapshot(), and every owner releases its own (dispose(), or going away).
#pragma once

#include "app/common/task.h"
#include "app/native/rope_bridge.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex {

// Bytes decoded by the library in one call up to this size; larger ones go
// as an upload of chunks of this size.
inline constexpr std::int64_t kRopeUploadChunk = 0x40000;

class Rope {
 public:
  explicit Rope(RopeBridge bridge) : bridge_(std::move(bridge)) {}
  Rope(Rope&& o) noexcept;
  Rope& operator=(Rope&& o) noexcept;
  Rope(const Rope&) = delete;
  Rope& operator=(const Rope&) = delete;
  ~Rope() { dispose(); }

  // Synchronous: a rope holding exactly `text`.
  static Rope create(const QString& text);
  // EditorOpenError when the file is missing, not UTF-8 or unreadable.
  static Task<Rope> openFile(QString path);
  // EditorOpenError (notUtf8) when the bytes do not decode.
  static Task<Rope> fromUtf8(QByteArray bytes);

  std::int64_t length();
  std::int64_t lineCount();
  std::int64_t getLineAtOffset(std::int64_t offset) const;
  std::int64_t getLineStartOffset(std::int64_t line) const;
  QString getLineText(std::int64_t line) const;
  // [start, end); to the end without `end`.
  QString substring(std::int64_t start, std::optional<std::int64_t> end = std::nullopt);
  void insert(std::int64_t offset, const QString& text);
  // Removes [start, end).
  void remove(std::int64_t start, std::int64_t end);
  // Lines first up to, not including, end.
  std::vector<QString> cachedLinesRange(std::int64_t firstLine, std::int64_t endLine) const;
  Rope snapshot() const;
  QString getText() const;
  // Produced by the library from a copy taken now: later edits do not show.
  Task<QByteArray> utf8Bytes() const;
  // Whether this text with [spliceStart, spliceStart + spliceLength)
  // replaced by spliceText equals the other's.
  bool sameText(const Rope& other, std::int64_t spliceStart = 0, std::int64_t spliceLength = 0,
                const QString& spliceText = {}) const;

  void dispose();
  bool isDisposed() const { return bridge_.isDisposed(); }
  const RopeBridge& bridge() const { return bridge_; }

 private:
  RopeBridge bridge_;
  std::optional<std::int64_t> length_;
  std::optional<std::int64_t> lineCount_;
};

}  // namespace quorvex
