/*
 * Adapts RopeBridge to the editor's types: QString text becomes UTF-8 and signed offsets become
 * unsigned on the way in, and results are converted back on the way out. Length and line count are
 * fetched on first use and dropped by insert, remove and dispose, so an edit that bypassed these
 * methods would leave them out of date. Loading runs as coroutines, with large byte arrays sent in
 * chunks. A move hands over both the bridge and the cached counts.
 */
#include "app/editor/rope.h"

#include <algorithm>
#include <limits>

namespace quorvex {

namespace {

// Negative offsets mean the start; the library clamps past the end itself.
std::uint64_t toNative(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

std::int64_t fromNative(std::uint64_t v) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Values too large for a signed offset saturate at the maximum instead of turning negative.
  return v > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(v);
}

std::string utf8Of(const QString& s) { return s.toStdString(); }

QString textOf(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

Rope::Rope(Rope&& o) noexcept
    : bridge_(std::move(o.bridge_)), length_(o.length_), lineCount_(o.lineCount_) {
  // The counts now describe the new owner's text, so the source must not go on answering from
  // them.
  o.length_.reset();
  o.lineCount_.reset();
}

Rope& Rope::operator=(Rope&& o) noexcept {
  if (this != &o) {
    // The rope's own handle is released before the other one is taken over. Without the self-check
    // above, assigning a rope to itself would dispose the handle it is meant to keep.
    dispose();
    bridge_ = std::move(o.bridge_);
    length_ = o.length_;
    lineCount_ = o.lineCount_;
    o.length_.reset();
    o.lineCount_.reset();
  }
  return *this;
}

Rope Rope::create(const QString& text) { return Rope(RopeBridge::create(utf8Of(text))); }

// The path is taken by value so that the coroutine frame owns it across the suspension.
Task<Rope> Rope::openFile(QString path) {
  auto opening = RopeBridge::openFile(path.toStdString());
  RopeBridge bridge = co_await opening;
  co_return Rope(std::move(bridge));
}

Task<Rope> Rope::fromUtf8(QByteArray bytes) {
  const auto count = static_cast<std::int64_t>(bytes.size());
  if (count <= kRopeUploadChunk) {
    auto decoding = RopeBridge::fromUtf8(bytes);
    RopeBridge bridge = co_await decoding;
    co_return Rope(std::move(bridge));
  }
  RopeUpload upload(static_cast<std::uint64_t>(count));
  // Released on every way out, a failed push or finish included.
  struct Release {
    // Declared after the upload, so its destructor runs while the upload still exists.
    RopeUpload& u;
    ~Release() { u.dispose(); }
  } release{upload};
  // An array of 600000 bytes goes as two chunks of 262144 and a last one of 75712.
  for (std::int64_t at = 0; at < count; at += kRopeUploadChunk) {
    const qsizetype n = static_cast<qsizetype>(std::min(kRopeUploadChunk, count - at));
    // A view into `bytes`, which lives in this frame until the push is done.
    auto pushing = upload.push(QByteArray::fromRawData(bytes.constData() + at, n));
    // Waiting for each push before starting the next keeps the chunks in order.
    co_await pushing;
  }
  auto finishing = upload.finish();
  RopeBridge bridge = co_await finishing;
  co_return Rope(std::move(bridge));
}

std::int64_t Rope::length() {
  if (!length_) length_ = fromNative(bridge_.lenChars());
  return *length_;
}

std::int64_t Rope::lineCount() {
  if (!lineCount_) lineCount_ = fromNative(bridge_.lenLines());
  return *lineCount_;
}

std::int64_t Rope::getLineAtOffset(std::int64_t offset) const { return fromNative(bridge_.charToLine(toNative(offset))); }

std::int64_t Rope::getLineStartOffset(std::int64_t line) const { return fromNative(bridge_.lineToChar(toNative(line))); }

QString Rope::getLineText(std::int64_t line) const { return textOf(bridge_.line(toNative(line))); }

QString Rope::substring(std::int64_t start, std::optional<std::int64_t> end) {
  // Without an end, length() may have to fill its cache, which is why this method is not const.
  const std::int64_t e = end ? *end : length();
  return textOf(bridge_.slice(toNative(start), toNative(e)));
}

void Rope::insert(std::int64_t offset, const QString& text) {
  bridge_.insert(toNative(offset), utf8Of(text));
  length_.reset();
  lineCount_.reset();
}

void Rope::remove(std::int64_t start, std::int64_t end) {
  bridge_.remove(toNative(start), toNative(end));
  length_.reset();
  lineCount_.reset();
}

std::vector<QString> Rope::cachedLinesRange(std::int64_t firstLine, std::int64_t endLine) const {
  std::vector<QString> out;
  const auto lines = bridge_.cachedLinesRange(toNative(firstLine), toNative(endLine));
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(textOf(l));
  return out;
}

// The snapshot starts with empty caches and is a separate owner that disposes its own handle.
Rope Rope::snapshot() const { return Rope(bridge_.snapshot()); }

QString Rope::getText() const { return textOf(bridge_.getText()); }

Task<QByteArray> Rope::utf8Bytes() const { return bridge_.utf8Bytes(); }

bool Rope::sameText(const Rope& other, std::int64_t spliceStart, std::int64_t spliceLength,
                    const QString& spliceText) const {
  return bridge_.sameText(other.bridge_, toNative(spliceStart), toNative(spliceLength), utf8Of(spliceText));
}

void Rope::dispose() {
  length_.reset();
  lineCount_.reset();
  // A moved-from rope holds no handle; a disposed one is released already.
  if (bridge_.handle().isDisposed()) return;
  bridge_.dispose();
}

}  // namespace quorvex
