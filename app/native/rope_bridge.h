// The editor's documents, held as ropes by the native library. Offsets and
// lengths count Unicode scalars; lines end at "\n" and their texts exclude
// it. Queries and edits are synchronous; whole-document work is not.
#pragma once

#include "app/common/task.h"
#include "app/native/native_lib.h"
#include "app/native/native_types.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

class RopeBridge {
 public:
  // A document holding exactly `text` (UTF-8).
  static RopeBridge create(const std::string& text);
  // EditorOpenError (notUtf8) when the bytes are not UTF-8.
  static Task<RopeBridge> fromUtf8(const QByteArray& bytes);
  // EditorOpenError: notFound, notUtf8 or unreadable.
  static Task<RopeBridge> openFile(const std::string& path);

  std::uint64_t lenChars() const;
  std::uint64_t lenLines() const;
  std::uint64_t charToLine(std::uint64_t pos) const;
  std::uint64_t lineToChar(std::uint64_t line) const;
  std::string line(std::uint64_t line) const;
  std::string slice(std::uint64_t start, std::uint64_t end) const;
  // Lines start up to, not including, end.
  std::vector<std::string> cachedLinesRange(std::uint64_t startLine, std::uint64_t endLine) const;
  void insert(std::uint64_t pos, const std::string& text) const;
  void remove(std::uint64_t start, std::uint64_t end) const;
  // Whether this text, with spliceLength characters at spliceStart replaced
  // by spliceText, equals the other's.
  bool sameText(const RopeBridge& other, std::uint64_t spliceStart = 0, std::uint64_t spliceLength = 0,
                const std::string& spliceText = {}) const;
  // An independent copy; costs no copying of the text.
  RopeBridge snapshot() const;
  std::string getText() const;
  Task<QByteArray> utf8Bytes() const;

  Task<std::vector<NativeFoldRange>> foldsComputeAll(std::uint64_t tabSize) const;
  std::optional<std::uint64_t> foldsFindMatchingBracket(std::uint64_t pos) const;
  std::vector<GuideBlock> guidesComputeViewport(std::uint64_t firstLine, std::uint64_t lastLine,
                                                std::uint64_t tabSize) const;
  Task<std::vector<std::string>> wordsExtract() const;

  void dispose() { handle_.dispose(); }
  bool isDisposed() const { return handle_.isDisposed(); }
  const NativeHandle& handle() const { return handle_; }

 private:
  friend class RopeUpload;
  explicit RopeBridge(NativeHandle handle) : handle_(std::move(handle)) {}
  NativeHandle handle_;
};

// A large text sent in consecutive chunks, then read as one document. The
// caller disposes of the upload afterwards, also when a step fails.
class RopeUpload {
 public:
  explicit RopeUpload(std::uint64_t totalBytes);

  Task<void> push(const QByteArray& chunk) const;
  // EditorOpenError (notUtf8) when the bytes are not UTF-8.
  Task<RopeBridge> finish() const;

  void dispose() { handle_.dispose(); }
  bool isDisposed() const { return handle_.isDisposed(); }

 private:
  NativeHandle handle_;
};

}  // namespace quorvex
