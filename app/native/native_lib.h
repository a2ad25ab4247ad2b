// The binding frame of the native support library: one process-wide entry
// object that loads the library once, the typed interface of its
// operations, reference-counted handles, and the reply decoding.
//
//   co_await NativeLib::instance().init();   // once, first thing at start-up
//   IpcServer server = co_await IpcServer::bind(name);
#pragma once

#include "app/common/task.h"
#include "app/native/event_stream.h"
#include "app/native/ipc_event.h"
#include "app/native/native_bridge.h"
#include "app/native/native_codec.h"
#include "app/native/native_types.h"

#include <QByteArray>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// The value the bindings were generated with; the library reports its own.
inline constexpr std::uint32_t kNativeLibInterfaceHash = 0x51A7C0DEu;

// Function numbers of the library's operations.
namespace native_fn {
inline constexpr std::int32_t ipcServerBind = 1;
inline constexpr std::int32_t ipcServerClose = 2;
inline constexpr std::int32_t ipcServerEvents = 3;
inline constexpr std::int32_t ipcServerSend = 4;
inline constexpr std::int32_t ropeCachedLinesRange = 5;
inline constexpr std::int32_t ropeCharToLine = 6;
inline constexpr std::int32_t ropeCreate = 7;
inline constexpr std::int32_t ropeFromUtf8 = 8;
inline constexpr std::int32_t ropeGetText = 9;
inline constexpr std::int32_t ropeInsert = 10;
inline constexpr std::int32_t ropeLenChars = 11;
inline constexpr std::int32_t ropeLenLines = 12;
inline constexpr std::int32_t ropeLine = 13;
inline constexpr std::int32_t ropeLineToChar = 14;
inline constexpr std::int32_t ropeOpenFile = 15;
inline constexpr std::int32_t ropeRemove = 16;
inline constexpr std::int32_t ropeSameText = 17;
inline constexpr std::int32_t ropeSlice = 18;
inline constexpr std::int32_t ropeSnapshot = 19;
inline constexpr std::int32_t ropeUtf8Bytes = 20;
inline constexpr std::int32_t ropeUploadFinish = 21;
inline constexpr std::int32_t ropeUploadNew = 22;
inline constexpr std::int32_t ropeUploadPush = 23;
inline constexpr std::int32_t evaluateScript = 24;
inline constexpr std::int32_t foldsComputeAll = 25;
inline constexpr std::int32_t foldsFindMatchingBracket = 26;
inline constexpr std::int32_t guidesComputeViewport = 27;
inline constexpr std::int32_t hotKeyEvents = 28;
inline constexpr std::int32_t initApp = 29;
inline constexpr std::int32_t setHotKeys = 30;
inline constexpr std::int32_t transcodeCharset = 31;
inline constexpr std::int32_t wordsExtract = 32;
}  // namespace native_fn

// Reply action codes.
namespace native_action {
inline constexpr std::uint8_t success = 0;
inline constexpr std::uint8_t error = 1;
inline constexpr std::uint8_t endOfStream = 2;
inline constexpr std::uint8_t panic = 3;
}  // namespace native_action

// Turns an error payload into the operation's declared error; empty when the
// operation declares none.
using NativeErrorDecoder = std::function<std::exception_ptr(ByteReader&)>;
// The library's error as a plain string (NativeLibraryError).
std::exception_ptr decodeStringError(ByteReader& r);
// The rope's open failures: kind, then message.
std::exception_ptr decodeEditorOpenError(ByteReader& r);

// Reads the action code of a reply. Returns on success with `r` at the
// result; raises the decoded error (action 1), NativePanicException
// (action 3) or NativeBridgeError (end of stream, or a code above 3).
void readReplyAction(ByteReader& r, const NativeErrorDecoder& decodeError);

// One native object held by the app. Copies share the reference; dispose()
// releases it at once for every copy, and the last copy to go releases it
// when nobody disposed it.
class NativeHandle {
 public:
  NativeHandle() = default;
  NativeHandle(NativeHandleType type, NativeHandleResult result, NativeReleaseFn release);

  NativeHandleType type() const { return type_; }
  // Throws StateError once disposed.
  std::uint64_t address() const;
  std::uint32_t sizeHint() const { return sizeHint_; }
  bool isDisposed() const;
  void dispose();

 private:
  struct Ref;
  NativeHandleType type_ = NativeHandleType::ipcServer;
  std::uint32_t sizeHint_ = 0;
  std::shared_ptr<Ref> ref_;
};

// Per handle type: its retain and release entries, and the release entry as
// a raw pointer for automatic release. Built on first use; throws the
// not-initialised StateError before NativeLib::init.
struct NativeHandleTypeRecord {
  NativeRetainFn retain = nullptr;
  NativeReleaseFn release = nullptr;
  const void* releasePointer = nullptr;
};
const NativeHandleTypeRecord& handleTypeRecord(NativeHandleType type);

// One method per native operation.
class NativeLibApi {
 public:
  virtual ~NativeLibApi() = default;
  virtual Task<void> initApp() = 0;
  virtual Task<NativeHandle> ipcServerBind(const std::string& pipeName) = 0;
  virtual Task<void> ipcServerClose(const NativeHandle& server) = 0;
  virtual EventStream<IpcEvent> ipcServerEvents(const NativeHandle& server) = 0;
  virtual void ipcServerSend(const NativeHandle& server, const QByteArray& frame) = 0;

  virtual Task<std::vector<HotKeyFailure>> setHotKeys(const std::vector<HotKeySpec>& specs) = 0;
  virtual EventStream<std::uint32_t> hotKeyEvents() = 0;
  virtual Task<std::string> evaluateScript(const std::string& script, const std::string& config) = 0;
  virtual Task<std::optional<QByteArray>> transcodeCharset(const QByteArray& bytes, const std::string& label,
                                                           bool lossy) = 0;

  virtual NativeHandle ropeCreate(const std::string& text) = 0;
  virtual Task<NativeHandle> ropeFromUtf8(const QByteArray& bytes) = 0;
  virtual Task<NativeHandle> ropeOpenFile(const std::string& path) = 0;
  virtual std::uint64_t ropeLenChars(const NativeHandle& doc) = 0;
  virtual std::uint64_t ropeLenLines(const NativeHandle& doc) = 0;
  virtual std::uint64_t ropeCharToLine(const NativeHandle& doc, std::uint64_t pos) = 0;
  virtual std::uint64_t ropeLineToChar(const NativeHandle& doc, std::uint64_t line) = 0;
  virtual std::string ropeLine(const NativeHandle& doc, std::uint64_t line) = 0;
  virtual std::string ropeSlice(const NativeHandle& doc, std::uint64_t start, std::uint64_t end) = 0;
  virtual std::vector<std::string> ropeCachedLinesRange(const NativeHandle& doc, std::uint64_t startLine,
                                                        std::uint64_t endLine) = 0;
  virtual void ropeInsert(const NativeHandle& doc, std::uint64_t pos, const std::string& text) = 0;
  virtual void ropeRemove(const NativeHandle& doc, std::uint64_t start, std::uint64_t end) = 0;
  virtual bool ropeSameText(const NativeHandle& doc, const NativeHandle& other, std::uint64_t spliceStart,
                            std::uint64_t spliceLength, const std::string& spliceText) = 0;
  virtual NativeHandle ropeSnapshot(const NativeHandle& doc) = 0;
  virtual std::string ropeGetText(const NativeHandle& doc) = 0;
  virtual Task<QByteArray> ropeUtf8Bytes(const NativeHandle& doc) = 0;
  virtual NativeHandle ropeUploadNew(std::uint64_t totalBytes) = 0;
  virtual Task<void> editorRopeUploadPush(const NativeHandle& upload, const QByteArray& chunk) = 0;
  virtual Task<NativeHandle> ropeUploadFinish(const NativeHandle& upload) = 0;
  virtual Task<std::vector<NativeFoldRange>> foldsComputeAll(const NativeHandle& doc, std::uint64_t tabSize) = 0;
  virtual std::optional<std::uint64_t> foldsFindMatchingBracket(const NativeHandle& doc, std::uint64_t pos) = 0;
  virtual std::vector<GuideBlock> guidesComputeViewport(const NativeHandle& doc, std::uint64_t firstLine,
                                                        std::uint64_t lastLine, std::uint64_t tabSize) = 0;
  virtual Task<std::vector<std::string>> wordsExtract(const NativeHandle& doc) = 0;
};

// Hands out the native release entry of each handle type.
class NativeLibApiImplPlatform {
 public:
  explicit NativeLibApiImplPlatform(const NativeLibWire& wire) : wire_(wire) {}
  NativeReleaseFn releaseEntry(NativeHandleType type) const { return wire_.releaseEntry(type); }
  NativeRetainFn retainEntry(NativeHandleType type) const { return wire_.retainEntry(type); }

 private:
  const NativeLibWire& wire_;
};

class NativeLibApiImpl final : public NativeLibApi {
 public:
  explicit NativeLibApiImpl(const NativeLibWire& wire) : wire_(wire), platform_(wire) {}

  Task<void> initApp() override;
  Task<NativeHandle> ipcServerBind(const std::string& pipeName) override;
  Task<void> ipcServerClose(const NativeHandle& server) override;
  EventStream<IpcEvent> ipcServerEvents(const NativeHandle& server) override;
  void ipcServerSend(const NativeHandle& server, const QByteArray& frame) override;


  Task<std::vector<HotKeyFailure>> setHotKeys(const std::vector<HotKeySpec>& specs) override;
  EventStream<std::uint32_t> hotKeyEvents() override;
  Task<std::string> evaluateScript(const std::string& script, const std::string& config) override;
  Task<std::optional<QByteArray>> transcodeCharset(const QByteArray& bytes, const std::string& label,
                                                           bool lossy) override;

  NativeHandle ropeCreate(const std::string& text) override;
  Task<NativeHandle> ropeFromUtf8(const QByteArray& bytes) override;
  Task<NativeHandle> ropeOpenFile(const std::string& path) override;
  std::uint64_t ropeLenChars(const NativeHandle& doc) override;
  std::uint64_t ropeLenLines(const NativeHandle& doc) override;
  std::uint64_t ropeCharToLine(const NativeHandle& doc, std::uint64_t pos) override;
  std::uint64_t ropeLineToChar(const NativeHandle& doc, std::uint64_t line) override;
  std::string ropeLine(const NativeHandle& doc, std::uint64_t line) override;
  std::string ropeSlice(const NativeHandle& doc, std::uint64_t start, std::uint64_t end) override;
  std::vector<std::string> ropeCachedLinesRange(const NativeHandle& doc, std::uint64_t startLine,
                                                        std::uint64_t endLine) override;
  void ropeInsert(const NativeHandle& doc, std::uint64_t pos, const std::string& text) override;
  void ropeRemove(const NativeHandle& doc, std::uint64_t start, std::uint64_t end) override;
  bool ropeSameText(const NativeHandle& doc, const NativeHandle& other, std::uint64_t spliceStart,
                            std::uint64_t spliceLength, const std::string& spliceText) override;
  NativeHandle ropeSnapshot(const NativeHandle& doc) override;
  std::string ropeGetText(const NativeHandle& doc) override;
  Task<QByteArray> ropeUtf8Bytes(const NativeHandle& doc) override;
  NativeHandle ropeUploadNew(std::uint64_t totalBytes) override;
  Task<void> editorRopeUploadPush(const NativeHandle& upload, const QByteArray& chunk) override;
  Task<NativeHandle> ropeUploadFinish(const NativeHandle& upload) override;
  Task<std::vector<NativeFoldRange>> foldsComputeAll(const NativeHandle& doc, std::uint64_t tabSize) override;
  std::optional<std::uint64_t> foldsFindMatchingBracket(const NativeHandle& doc, std::uint64_t pos) override;
  std::vector<GuideBlock> guidesComputeViewport(const NativeHandle& doc, std::uint64_t firstLine,
                                                        std::uint64_t lastLine, std::uint64_t tabSize) override;
  Task<std::vector<std::string>> wordsExtract(const NativeHandle& doc) override;

 private:
  // Takes the reference the library consumes with a call.
  std::uint64_t passHandle(const NativeHandle& h) const;

  const NativeLibWire& wire_;
  NativeLibApiImplPlatform platform_;
};

class NativeLib {
 public:
  // The process's instance.
  static NativeLib& instance();

  NativeLib() = default;
  NativeLib(const NativeLib&) = delete;
  NativeLib& operator=(const NativeLib&) = delete;

  // Loads the library from libraryPath(), checks its interface hash and runs
  // its initialiser. A second call fails.
  Task<void> init();
  // Same, with a given library file and expected hash.
  Task<void> init(std::string libraryPath, std::uint32_t expectedHash = kNativeLibInterfaceHash);

  // True once the state is stored (before the library's initialiser ends).
  bool isInitialized() const { return state_ != nullptr; }
  // Throw the not-initialised StateError before init.
  NativeLibApi& api() const;
  const NativeLibWire& wire() const;

  // libnative_api.so beside the running executable, else in $QV_BIN_DIR.
  static std::string libraryPath();

 private:
  struct State {
    std::unique_ptr<NativeLibWire> wire;
    std::unique_ptr<NativeLibApi> api;
  };
  std::unique_ptr<State> state_;
};

bool isNativeLibInitialized();

}  // namespace quorvex
