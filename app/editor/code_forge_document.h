// A document that a screen makes from a text, UTF-8 bytes or a file and
// hands to the editor. The creator disposes it; the editor keeps a
// snapshot of its rope.
#pragma once

#include "app/common/file_helpers.h"
#include "app/common/task.h"
#include "app/editor/rope.h"
#include "app/native/native_types.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quorvex {

// Texts of this many UTF-16 units or more, and documents of this many
// scalars or more, are encoded and decoded off the loop.
inline constexpr std::int64_t kLongTextUnits = 0x20000;

// A file failure of opening a document; the text is the library's message.
class DocumentFileException : public FileSystemException {
 public:
  DocumentFileException(std::string message, std::string path, int osError)
      : FileSystemException(message, std::move(path), osError), text_(std::move(message)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// The file does not exist. Its own message is empty; the system's message
// (the library's text) and code (-1) are those of the OS error.
class PathNotFoundException : public DocumentFileException {
 public:
  PathNotFoundException(std::string path, std::string osMessage)
      : DocumentFileException(osMessage, std::move(path), -1), osMessage_(std::move(osMessage)) {}
  std::string message() const { return {}; }
  const std::string& osMessage() const { return osMessage_; }

 private:
  std::string osMessage_;
};

class CodeForgeDocument {
 public:
  CodeForgeDocument(Rope rope, std::optional<QString> initialText)
      : rope(std::move(rope)), initialText(std::move(initialText)) {}

  // Short texts are made at once, line breaks normalised, and keep their
  // text; long ones go through UTF-8 bytes made on a worker.
  static Task<CodeForgeDocument> fromText(QString text);
  // FormatException when the bytes are not UTF-8.
  static Task<CodeForgeDocument> fromUtf8(QByteArray bytes);
  // PathNotFoundException, FormatException (not UTF-8) or
  // DocumentFileException (unreadable).
  static Task<CodeForgeDocument> openFile(QString path);

  void dispose() { rope.dispose(); }

  Rope rope;
  // The normalised source text of a short text; absent otherwise.
  std::optional<QString> initialText;
};

// The file's document, or one holding `ifMissing` when the file does not
// exist; other failures pass through.
Task<CodeForgeDocument> openEditorFile(QString path, QString ifMissing = {});

}  // namespace quorvex

template <>
struct std::hash<quorvex::EditorOpenError> {
  std::size_t operator()(const quorvex::EditorOpenError& e) const noexcept {
    const std::size_t k = std::hash<std::uint32_t>{}(static_cast<std::uint32_t>(e.kind()));
    return k ^ (std::hash<std::string>{}(e.message()) + 0x9e3779b97f4a7c15ull + (k << 6) + (k >> 2));
  }
};
