/*
 * Carries plain text between the public functions near the end and the installed ClipboardBackend.
 * A write either calls the backend at once or becomes a writeQueued coroutine linked to the
 * pendingWrite slot, and writeOutcome turns its failure into false. A read waits for the link in
 * that slot, then sends its call and decodes the reply. QtClipboardBackend answers the same JSON
 * calls from the other side, on top of QClipboard. The backend, the slot and the id counter are
 * static state without locks, which is why workers are given only encoding and decoding.
 */
#include "app/editor/clipboard_transfer.h"

#include "app/common/common_log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMimeData>

#include <cstdint>

namespace quorvex {

namespace {

constexpr const char* kClipboardChannel = "the system clipboard channel";

// Built on first use. The reference lets setClipboardBackend swap the pointer in place, while a
// running transfer holds its own shared_ptr.
std::shared_ptr<ClipboardBackend>& installedBackend() {
  static std::shared_ptr<ClipboardBackend> backend = std::make_shared<QtClipboardBackend>();
  return backend;
}

// The write that completes last of those queued so far, process-wide.
struct PendingWrite {
  // The link in the chain, not the write's own task: it completes even when the write fails, so
  // waiting for it does not pass on another write's error.
  Task<void> done;
  // Tells a finishing write whether the slot is still its own or has been taken by a later one.
  std::uint64_t id = 0;
};
std::optional<PendingWrite>& pendingWrite() {
  static std::optional<PendingWrite> pending;
  return pending;
}
std::uint64_t nextPendingWriteId = 0;

// QJsonDocument takes only an object or an array as its root, so other values need the detour
// below.
QByteArray clipboardJson(const QJsonValue& v) {
  if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
  if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
  // A scalar: wrapped in an array and unwrapped again.
  QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  // Drops the two brackets: ["hi"] becomes "hi", quotes kept.
  return a.mid(1, a.size() - 2);
}

// QJsonObject keeps its keys sorted, so "args" comes before "method" in the bytes; readers must
// look up by key, not by position.
QByteArray clipboardCall(const QString& method, const QJsonValue& args) {
  return clipboardJson(QJsonObject{{QStringLiteral("method"), method}, {QStringLiteral("args"), args}});
}

// The result of a reply envelope; failures as exceptions.
QJsonValue decodeClipboardReply(const std::optional<QByteArray>& reply) {
  if (!reply) {
    throw ClipboardUnavailable(std::string("no implementation answers on ") + kClipboardChannel);
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(*reply, &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) {
    throw ClipboardException("bad_reply", "the clipboard's reply is not an envelope");
  }
  const QJsonArray envelope = doc.array();
  // One element is success, whatever its value: [null] returns a null value and is no error.
  if (envelope.size() == 1) return envelope.at(0);
  // Three elements led by a string are a failure. The third, the details, is dropped, and a
  // message that is not a string is replaced by a general one.
  if (envelope.size() == 3 && envelope.at(0).isString()) {
    const QString message = envelope.at(1).toString(QStringLiteral("clipboard call failed"));
    throw ClipboardException(envelope.at(0).toString().toStdString(), message.toStdString());
  }
  throw ClipboardException("bad_reply", "the clipboard's reply is not an envelope");
}

// A result of another shape, such as null or an object without a string "text", means there is no
// text and does not throw. An empty string is still returned as text.
std::optional<QString> clipboardTextOf(const std::optional<QByteArray>& reply) {
  const QJsonValue result = decodeClipboardReply(reply);
  if (!result.isObject()) return std::nullopt;
  const QJsonValue text = result.toObject().value(QStringLiteral("text"));
  if (!text.isString()) return std::nullopt;
  return text.toString();
}

QClipboard* platformClipboard() {
  // QGuiApplication::clipboard() needs a GUI application; with a plain QCoreApplication, or none
  // at all, the cast gives null.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  return QGuiApplication::clipboard();
}

// The parameters are taken by value because the coroutine's frame must own them across its
// suspensions.
Task<void> writeQueued(std::shared_ptr<ClipboardBackend> backend, std::optional<Task<void>> previous,
                       QString text) {
  // This wait is what keeps queued writes in order, also for a short text that then takes the
  // set-text branch.
  if (previous) co_await *previous;
  if (text.size() >= kClipboardQueuedUnits) {
    auto encoding = runInWorker([text] { return encodeClipboardSetData(text); });
    QByteArray call = co_await encoding;
    auto sending = backend->send(std::move(call));
    const std::optional<QByteArray> reply = co_await sending;
    // Called for its exceptions only: a missing or failed reply must fail this write.
    decodeClipboardReply(reply);
  } else {
    co_await backend->setText(std::move(text));
  }
}

Task<void> writeClipboardText(QString text) {
  std::shared_ptr<ClipboardBackend> backend = installedBackend();
  auto& pending = pendingWrite();
  // The direct path is open only while nothing is pending. A short text sent past a long one still
  // being encoded would be overwritten by the older text.
  if (!pending && text.size() < kClipboardQueuedUnits) return backend->setText(std::move(text));
  std::optional<Task<void>> previous;
  // Taken out before the slot is overwritten below. With a long write A (id 1) still running, B
  // waits for A's link and the slot then holds id 2, so A's completion leaves it alone.
  if (pending) previous = pending->done;
  Completer<void> handle;
  const std::uint64_t id = ++nextPendingWriteId;
  // Filled before the write starts, so that the completion callback finds its own id even if the
  // write finishes at once.
  pending = PendingWrite{handle.task(), id};
  Task<void> writing = writeQueued(std::move(backend), std::move(previous), std::move(text));
  // Success or failure, the link completes: later writes and reads go on.
  writing.then([handle, id](const Task<void>&) {
    handle.complete();
    auto& p = pendingWrite();
    if (p && p->id == id) p.reset();
  });
  return writing;
}

Task<std::optional<QString>> readClipboardText() {
  std::shared_ptr<ClipboardBackend> backend = installedBackend();
  if (const auto& pending = pendingWrite()) {
    // A copy, since the slot can be emptied or replaced during the wait. Writes issued after this
    // point are not waited for.
    Task<void> last = pending->done;
    co_await last;
  }
  auto sending = backend->send(encodeClipboardGetData());
  std::optional<QByteArray> reply = co_await sending;
  // The limit counts bytes here, not UTF-16 units. A missing reply also goes this way, and
  // clipboardTextOf throws ClipboardUnavailable for it.
  if (!reply || reply->size() < kClipboardQueuedUnits) co_return clipboardTextOf(reply);
  auto decoding = runInWorker([bytes = std::move(*reply)] { return clipboardTextOf(bytes); });
  co_return co_await decoding;
}

Task<bool> writeOutcome(Task<void> writing) {
  try {
    co_await writing;
    co_return true;
  } catch (const TaskCancelled&) {
    // Cancellation is not a failed write, so it goes on to the caller and is not reported as
    // false.
    throw;
  } catch (const std::exception& e) {
    commonLog(std::string("clipboard write failed: ") + e.what(), CommonLogLevel::warning);
  }
  co_return false;
}

}  // namespace

std::shared_ptr<ClipboardBackend> setClipboardBackend(std::shared_ptr<ClipboardBackend> backend) {
  if (!backend) backend = std::make_shared<QtClipboardBackend>();
  return std::exchange(installedBackend(), std::move(backend));
}

Task<bool> setClipboardText(QString text) { return writeOutcome(writeClipboardText(std::move(text))); }

Task<std::optional<QString>> getClipboardText() { return readClipboardText(); }

bool clipboardWritePending() { return pendingWrite().has_value(); }

QByteArray encodeClipboardSetData(const QString& text) {
  return clipboardCall(QStringLiteral("Clipboard.setData"), QJsonObject{{QStringLiteral("text"), text}});
}

QByteArray encodeClipboardGetData() {
  return clipboardCall(QStringLiteral("Clipboard.getData"), QStringLiteral("text/plain"));
}

// The result is inserted as it is, so it must already be valid JSON: null becomes [null].
QByteArray encodeClipboardReply(const QByteArray& resultJson) { return '[' + resultJson + ']'; }

QByteArray encodeClipboardError(const QString& code, const QString& message) {
  // The null stands for the details; without it the array would have two elements and
  // decodeClipboardReply would reject it as no envelope.
  return clipboardJson(QJsonArray{code, message, QJsonValue()});
}

Task<void> QtClipboardBackend::setText(QString text) {
  QClipboard* clipboard = platformClipboard();
  if (clipboard == nullptr) {
    // Returned as a failed task, not thrown: setClipboardText calls writeClipboardText before
    // writeOutcome's try block is entered, so a direct throw would escape it.
    return Task<void>::fromError(std::make_exception_ptr(ClipboardUnavailable("no clipboard: not a GUI application")));
  }
  clipboard->setText(text);
  return Task<void>::done();
}

namespace {

struct ClipboardCallParts {
  QString method;
  QString text;
};

// Bytes that do not parse give an empty method, which serveQtClipboard answers with
// unknown_method. For a read "args" is a string, so text stays empty.
ClipboardCallParts decodeClipboardCall(const QByteArray& call) {
  const QJsonObject o = QJsonDocument::fromJson(call).object();
  const QJsonValue args = o.value(QStringLiteral("args"));
  return {o.value(QStringLiteral("method")).toString(), args.toObject().value(QStringLiteral("text")).toString()};
}

// The platform's side of the channel: what QClipboard makes of a call.
Task<std::optional<QByteArray>> serveQtClipboard(QByteArray call) {
  // No reply at all, which the reading side turns into ClipboardUnavailable, unlike the error
  // envelope for an unknown method.
  if (platformClipboard() == nullptr) co_return std::nullopt;
  ClipboardCallParts decoded;
  if (call.size() >= kClipboardQueuedUnits) {
    auto decoding = runInWorker([call] { return decodeClipboardCall(call); });
    decoded = co_await decoding;
  } else {
    decoded = decodeClipboardCall(call);
  }
  // Looked up again: the application may have gone while the worker ran.
  QClipboard* clipboard = platformClipboard();
  if (clipboard == nullptr) co_return std::nullopt;
  if (decoded.method == u"Clipboard.setData") {
    clipboard->setText(decoded.text);
    co_return encodeClipboardReply("null");
  }
  if (decoded.method == u"Clipboard.getData") {
    const QMimeData* data = clipboard->mimeData();
    // Content without text, an image for instance, is a success with a null result, so the reader
    // gets none.
    if (data == nullptr || !data->hasText()) co_return encodeClipboardReply("null");
    QString text = data->text();
    if (text.size() < kClipboardQueuedUnits) {
      co_return encodeClipboardReply(clipboardJson(QJsonObject{{QStringLiteral("text"), text}}));
    }
    // The worker gets its own copy of the text, and the QMimeData, which belongs to the clipboard,
    // stays on the loop.
    auto encoding = runInWorker(
        [text] { return encodeClipboardReply(clipboardJson(QJsonObject{{QStringLiteral("text"), text}})); });
    co_return co_await encoding;
  }
  co_return encodeClipboardError(QStringLiteral("unknown_method"),
                                 QStringLiteral("the clipboard has no method ") + decoded.method);
}

}  // namespace

Task<std::optional<QByteArray>> QtClipboardBackend::send(QByteArray call) { return serveQtClipboard(std::move(call)); }

}  // namespace quorvex
