// The editor's clipboard: plain text between the editor and the platform.
//
// Small texts use the platform's set-text operation directly. A text of
// kClipboardQueuedUnits UTF-16 units or more is encoded as a clipboard call
// in a worker and sent on the platform's clipboard channel, so that a
// multi-megabyte copy does not stall the loop. Writes issued while one is
// pending queue behind it (one chain for the whole process), so writes land
// in the order they were issued and a read sees the newest text.
//
// Messages on the channel are JSON method calls, UTF-8:
//   {"method": "Clipboard.setData", "args": {"text": ...}}
//   {"method": "Clipboard.getData", "args": "text/plain"}
// and replies are envelopes: [result] on success, [code, message, details]
// on failure. The read's result is {"text": text or null}, or null.
//
// Loop thread only.
#pragma once

#include "app/common/app_exception.h"
#include "app/common/task.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace quorvex {

// Texts (write) or reply bytes (read) from this size on are encoded or
// decoded in a worker.
inline constexpr qsizetype kClipboardQueuedUnits = 65536;

// The platform answered a clipboard call with an error.
class ClipboardException : public AppException {
 public:
  ClipboardException(std::string code, const std::string& message)
      : AppException(message), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

// Nothing serves the clipboard channel (no GUI application, say).
class ClipboardUnavailable : public AppException {
 public:
  using AppException::AppException;
};

// How the editor reaches the platform clipboard; tests install their own.
class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  // The platform's set-text operation; fails when the platform refuses.
  virtual Task<void> setText(QString text) = 0;
  // One encoded call on the clipboard channel; none when nothing serves it.
  virtual Task<std::optional<QByteArray>> send(QByteArray call) = 0;
};

// The process's QClipboard, on the loop.
class QtClipboardBackend final : public ClipboardBackend {
 public:
  Task<void> setText(QString text) override;
  Task<std::optional<QByteArray>> send(QByteArray call) override;
};

// Installs `backend` (none restores the QClipboard one) and returns the
// previous one. Transfers already running keep the backend they started with.
std::shared_ptr<ClipboardBackend> setClipboardBackend(std::shared_ptr<ClipboardBackend> backend);

// True when the text was written; false when the platform failed it.
Task<bool> setClipboardText(QString text);
// The clipboard's text, or none when it holds none. Waits for the pending
// write first. Fails (ClipboardException, ClipboardUnavailable) when the
// platform does.
Task<std::optional<QString>> getClipboardText();
// Whether a queued write has not finished yet.
bool clipboardWritePending();

// The wire forms, for backends.
QByteArray encodeClipboardSetData(const QString& text);
QByteArray encodeClipboardGetData();
// A success envelope around `result` (a JSON value, encoded).
QByteArray encodeClipboardReply(const QByteArray& resultJson);
QByteArray encodeClipboardError(const QString& code, const QString& message);

}  // namespace quorvex
