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

#include <QByteArray>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace quorvex {

// The value the bindings were generated with; the library reports its own.
inline constexpr std::uint32_t kNativeLibInterfaceHash = 0x51A7C0DEu;

// Function numbers of the library's operations.
namespace native_fn {
inline constexpr std::int32_t ipcServerBind = 1;
inline constexpr std::int32_t ipcServerClose = 2;
inline constexpr std::int32_t ipcServerEvents = 3;
inline constexpr std::int32_t ipcServerSend = 4;
inline constexpr std::int32_t initApp = 29;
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
