/*
 * Document calls are forwarded to the NativeLibApi of the process's NativeLib, with handle_ naming
 * the native object, so no text is held on this side. Creating, opening, snapshotting and
 * finishing an upload wrap the NativeHandle they get back in a new RopeBridge. NativeLib::init
 * must have stored its state first, since api() throws StateError until then.
 */
#include "app/native/rope_bridge.h"

namespace quorvex {

namespace {
NativeLibApi& api() { return NativeLib::instance().api(); }
}  // namespace

RopeBridge RopeBridge::create(const std::string& text) { return RopeBridge(api().ropeCreate(text)); }

// The coroutine keeps a reference to `bytes`, not a copy, so the caller's array must stay alive
// until the body has made the ropeFromUtf8 call.
Task<RopeBridge> RopeBridge::fromUtf8(const QByteArray& bytes) {
  auto making = api().ropeFromUtf8(bytes);
  NativeHandle h = co_await making;
  co_return RopeBridge(std::move(h));
}

Task<RopeBridge> RopeBridge::openFile(const std::string& path) {
  auto opening = api().ropeOpenFile(path);
  NativeHandle h = co_await opening;
  co_return RopeBridge(std::move(h));
}

std::uint64_t RopeBridge::lenChars() const { return api().ropeLenChars(handle_); }
std::uint64_t RopeBridge::lenLines() const { return api().ropeLenLines(handle_); }
// `pos` goes through unconverted and counts scalars: a character outside the BMP counts 1 here but
// 2 in a QString index.
std::uint64_t RopeBridge::charToLine(std::uint64_t pos) const { return api().ropeCharToLine(handle_, pos); }
std::uint64_t RopeBridge::lineToChar(std::uint64_t line) const { return api().ropeLineToChar(handle_, line); }
std::string RopeBridge::line(std::uint64_t line) const { return api().ropeLine(handle_, line); }
std::string RopeBridge::slice(std::uint64_t start, std::uint64_t end) const {
  return api().ropeSlice(handle_, start, end);
}
std::vector<std::string> RopeBridge::cachedLinesRange(std::uint64_t startLine, std::uint64_t endLine) const {
  return api().ropeCachedLinesRange(handle_, startLine, endLine);
}
// Const covers only the handle. The edit changes the native document, so copies of this bridge,
// which share the handle, see it too; a snapshot() does not.
void RopeBridge::insert(std::uint64_t pos, const std::string& text) const { api().ropeInsert(handle_, pos, text); }
void RopeBridge::remove(std::uint64_t start, std::uint64_t end) const { api().ropeRemove(handle_, start, end); }
bool RopeBridge::sameText(const RopeBridge& other, std::uint64_t spliceStart, std::uint64_t spliceLength,
                          const std::string& spliceText) const {
  return api().ropeSameText(handle_, other.handle_, spliceStart, spliceLength, spliceText);
}
RopeBridge RopeBridge::snapshot() const { return RopeBridge(api().ropeSnapshot(handle_)); }
std::string RopeBridge::getText() const { return api().ropeGetText(handle_); }
// A plain function rather than a coroutine, so a StateError from api() is thrown at the call, not
// at the await.
Task<QByteArray> RopeBridge::utf8Bytes() const { return api().ropeUtf8Bytes(handle_); }

Task<std::vector<NativeFoldRange>> RopeBridge::foldsComputeAll(std::uint64_t tabSize) const {
  return api().foldsComputeAll(handle_, tabSize);
}
std::optional<std::uint64_t> RopeBridge::foldsFindMatchingBracket(std::uint64_t pos) const {
  return api().foldsFindMatchingBracket(handle_, pos);
}
std::vector<GuideBlock> RopeBridge::guidesComputeViewport(std::uint64_t firstLine, std::uint64_t lastLine,
                                                          std::uint64_t tabSize) const {
  return api().guidesComputeViewport(handle_, firstLine, lastLine, tabSize);
}
Task<std::vector<std::string>> RopeBridge::wordsExtract() const { return api().wordsExtract(handle_); }

RopeUpload::RopeUpload(std::uint64_t totalBytes) : handle_(api().ropeUploadNew(totalBytes)) {}

Task<void> RopeUpload::push(const QByteArray& chunk) const { return api().editorRopeUploadPush(handle_, chunk); }

// Leaves handle_ undisposed whether or not the await throws, so the upload still has to be
// disposed by its owner.
Task<RopeBridge> RopeUpload::finish() const {
  auto finishing = api().ropeUploadFinish(handle_);
  NativeHandle h = co_await finishing;
  co_return RopeBridge(std::move(h));
}

}  // namespace quorvex
