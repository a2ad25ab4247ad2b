/*
 * Builds documents from a string, UTF-8 bytes or a path, turning the rope's EditorOpenError into
 * the application's own exceptions. Short strings keep their text beside the rope; long strings,
 * bytes and files yield a rope alone.
 */
#include "app/editor/code_forge_document.h"

#include "app/common/app_exception.h"
#include "app/editor/code_forge_controller.h"

#include <exception>

namespace quorvex {

Task<CodeForgeDocument> CodeForgeDocument::fromText(QString text) {
  // Counts UTF-16 units, so a text of exactly kLongTextUnits already takes the worker route.
  if (text.size() >= kLongTextUnits) {
    auto encoding = runInWorker([text] { return text.toUtf8(); });
    QByteArray bytes = co_await encoding;
    auto decoding = fromUtf8(std::move(bytes));
    co_return co_await decoding;
  }
  QString normalised = CodeForgeController::normalizeLineBreaks(text);
  Rope rope = Rope::create(normalised);
  // Rope and text both come from the normalised string, so their offsets agree.
  co_return CodeForgeDocument(std::move(rope), std::move(normalised));
}

Task<CodeForgeDocument> CodeForgeDocument::fromUtf8(QByteArray bytes) {
  // Holds the translated error until the handler has ended; exceptions other than EditorOpenError
  // pass through unchanged.
  std::exception_ptr failure;
  try {
    auto decoding = Rope::fromUtf8(std::move(bytes));
    Rope rope = co_await decoding;
    co_return CodeForgeDocument(std::move(rope), std::nullopt);
  } catch (const EditorOpenError& e) {
    failure = std::make_exception_ptr(FormatException(e.message()));
  }
  std::rethrow_exception(failure);
}

Task<CodeForgeDocument> CodeForgeDocument::openFile(QString path) {
  const std::string where = path.toStdString();
  std::exception_ptr failure;
  try {
    auto opening = Rope::openFile(path);
    Rope rope = co_await opening;
    co_return CodeForgeDocument(std::move(rope), std::nullopt);
  } catch (const EditorOpenError& e) {
    switch (e.kind()) {
      case EditorOpenErrorKind::notFound:
        failure = std::make_exception_ptr(PathNotFoundException(where, e.message()));
        break;
      case EditorOpenErrorKind::notUtf8:
        failure = std::make_exception_ptr(FormatException(e.message()));
        break;
      case EditorOpenErrorKind::unreadable:
        failure = std::make_exception_ptr(DocumentFileException(e.message(), where, 0));
        break;
    }
  }
  std::rethrow_exception(failure);
}

// Only a missing path yields `ifMissing`; an unreadable or non-UTF-8 file still throws, so it is
// never shown as a new one.
Task<CodeForgeDocument> openEditorFile(QString path, QString ifMissing) {
  try {
    auto opening = CodeForgeDocument::openFile(path);
    co_return co_await opening;
  } catch (const PathNotFoundException&) {
    // Falls through to the empty-file document.
  }
  // Awaited here because C++ forbids co_await inside a catch handler.
  auto making = CodeForgeDocument::fromText(ifMissing);
  co_return co_await making;
}

}  // namespace quorvex
