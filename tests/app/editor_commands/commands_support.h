// Shared by the editing-command tests: a controller on a virtual clock
// loaded from a marked text, and a clipboard backend the tests steer.
//
// Marked texts: "|" is the caret (the selection's extent), "^" the base of
// a selection; offsets count scalars.
#pragma once

#include "app/editor/clipboard_transfer.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/text_offsets.h"
#include "tests/app/editor/editor_test_support.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace quorvex::editor_test {

struct MarkedText {
  QString text;
  TextSelection selection;
};

inline MarkedText parseMarked(const QString& marked) {
  MarkedText out;
  std::optional<std::int64_t> base, extent;
  std::int64_t scalars = 0;
  for (qsizetype i = 0; i < marked.size(); ++i) {
    const QChar c = marked[i];
    if (c == u'|') {
      extent = scalars;
      continue;
    }
    if (c == u'^') {
      base = scalars;
      continue;
    }
    out.text += c;
    if (!(c.isLowSurrogate() && i > 0 && marked[i - 1].isHighSurrogate())) ++scalars;
  }
  const std::int64_t e = extent.value_or(scalars);
  out.selection = {base.value_or(e), e};
  return out;
}

// Loads a fresh document of the marked text into `c`, with its selection.
inline void loadMarked(CodeForgeController& c, const QString& marked) {
  const MarkedText m = parseMarked(marked);
  CodeForgeDocument doc = valueOf(CodeForgeDocument::fromText(m.text));
  c.load(doc);
  doc.dispose();
  c.setSelection(m.selection);
}

// A table's case: the marked text before, what is done, the marked text after.
struct MarkedCase {
  const char* name;
  QString before;
  std::function<void(CodeForgeController&)> act;
  QString after;
};

inline QString showMarked(CodeForgeController& c) {
  const QString text = c.text();
  const TextOffsets offsets(text);
  const TextSelection s = c.selection();
  const auto ext = offsets.toUtf16Offset(s.extentOffset);
  const auto base = offsets.toUtf16Offset(s.baseOffset);
  QString out = text;
  if (s.isCollapsed()) return out.insert(ext, u'|');
  if (ext > base) return out.insert(ext, u'|').insert(base, u'^');
  return out.insert(base, u'^').insert(ext, u'|');
}

// Writes land in `held` (and `landed`, in order) unless told to fail; a
// write can be held back until the test releases it.
class FakeClipboard final : public ClipboardBackend {
 public:
  std::optional<QString> held;
  std::vector<QString> landed;
  int setTextCalls = 0;
  int sendCalls = 0;
  bool failWrites = false;
  bool failReads = false;
  bool noChannel = false;
  bool holdWrites = false;
  // Refuses only the writes it answers true for.
  std::function<bool(const QString&)> refuses;
  std::deque<Completer<void>> heldWrites;

  Task<void> setText(QString text) override {
    ++setTextCalls;
    return land(std::move(text));
  }

  Task<std::optional<QByteArray>> send(QByteArray call) override {
    ++sendCalls;
    if (noChannel) return Task<std::optional<QByteArray>>::fromValue(std::nullopt);
    const QJsonObject o = QJsonDocument::fromJson(call).object();
    const QString method = o.value(QStringLiteral("method")).toString();
    if (method == u"Clipboard.getData") {
      if (failReads) return replyOf(encodeClipboardError(QStringLiteral("read"), QStringLiteral("refused")));
      if (!held) return replyOf(encodeClipboardReply("null"));
      return replyOf(encodeClipboardReply(QJsonDocument(QJsonObject{{QStringLiteral("text"), *held}}).toJson()));
    }
    const QString text = o.value(QStringLiteral("args")).toObject().value(QStringLiteral("text")).toString();
    return replyAfter(land(text));
  }

  // Lets the oldest held write land.
  void releaseOne() {
    Completer<void> c = heldWrites.front();
    heldWrites.pop_front();
    c.complete();
  }

 private:
  static Task<std::optional<QByteArray>> replyOf(QByteArray bytes) {
    return Task<std::optional<QByteArray>>::fromValue(std::move(bytes));
  }
  static Task<std::optional<QByteArray>> replyAfter(Task<void> landing) {
    try {
      co_await landing;
    } catch (const ClipboardException& e) {
      co_return encodeClipboardError(QString::fromStdString(e.code()), QString::fromUtf8(e.what()));
    }
    co_return encodeClipboardReply("null");
  }
  Task<void> land(QString text) {
    if (failWrites || (refuses && refuses(text))) return Task<void>::fromError(std::make_exception_ptr(ClipboardException("write", "refused")));
    if (!holdWrites) {
      record(std::move(text));
      return Task<void>::done();
    }
    Completer<void> gate;
    heldWrites.push_back(gate);
    return landAfter(gate.task(), std::move(text));
  }
  Task<void> landAfter(Task<void> gate, QString text) {
    co_await gate;
    record(std::move(text));
  }
  void record(QString text) {
    held = text;
    landed.push_back(std::move(text));
  }
};

// Runs the real loop until `done` holds (10 s at most).
template <class F>
bool spinUntil(F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  return done();
}

// Installs a backend for one test and puts the previous one back.
class ScopedClipboard {
 public:
  explicit ScopedClipboard(std::shared_ptr<ClipboardBackend> b) : previous_(setClipboardBackend(std::move(b))) {}
  ~ScopedClipboard() { setClipboardBackend(previous_); }
  ScopedClipboard(const ScopedClipboard&) = delete;
  ScopedClipboard& operator=(const ScopedClipboard&) = delete;

 private:
  std::shared_ptr<ClipboardBackend> previous_;
};

}  // namespace quorvex::editor_test
