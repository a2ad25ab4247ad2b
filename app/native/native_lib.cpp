#include "app/native/native_lib.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace quorvex {

namespace {

const char* const kNotInitialised =
    "The native bindings have not been initialised: await NativeLib.init() before using them";

std::string hex32(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof(b), "0x%08x", v);
  return b;
}

// Errors of the layer itself pass unchanged; anything else raised while a
// synchronous call is encoded or dispatched becomes a panic naming it.
template <class F>
auto guardSync(const char* what, F f) {
  try {
    return f();
  } catch (const NativeLibraryError&) {
    throw;
  } catch (const NativeCallException&) {
    throw;
  } catch (const NativePanicException&) {
    throw;
  } catch (const NativeBridgeError&) {
    throw;
  } catch (const StateError&) {
    throw;
  } catch (const std::exception& e) {
    throw NativePanicException(std::string(what) + " failed: " + e.what());
  } catch (...) {
    throw NativePanicException(std::string(what) + " failed with an unknown error");
  }
}

template <class T>
Task<T> callAsync(const NativeLibWire& wire, std::int32_t func, const QByteArray& args,
                  std::function<T(ByteReader&)> decode, NativeErrorDecoder decodeError) {
  Completer<T> done;
  const auto port = NativePorts::instance().open([done, decode, decodeError](const QByteArray& reply) {
    try {
      ByteReader r(reply);
      readReplyAction(r, decodeError);
      if constexpr (std::is_void_v<T>) {
        decode(r);
        done.complete();
      } else {
        done.complete(decode(r));
      }
    } catch (...) {
      done.completeError(std::current_exception());
    }
    return false;
  });
  wire.dispatchAsync(func, port, args);
  return done.task();
}

}  // namespace

std::exception_ptr decodeStringError(ByteReader& r) { return std::make_exception_ptr(NativeLibraryError(r.readString())); }

void readReplyAction(ByteReader& r, const NativeErrorDecoder& decodeError) {
  const std::uint8_t action = r.readU8();
  switch (action) {
    case native_action::success:
      return;
    case native_action::error:
      if (decodeError) std::rethrow_exception(decodeError(r));
      throw NativeBridgeError("native call failed with an undeclared error: " + r.readRemaining().toHex(' ').toStdString());
    case native_action::endOfStream:
      throw NativeBridgeError("native call answered with an end of stream");
    case native_action::panic:
      throw NativePanicException(r.readString());
    default:
      throw NativeBridgeError("native reply has the unknown action code " + std::to_string(action));
  }
}

// ---- handles --------------------------------------------------------------

struct NativeHandle::Ref {
  std::uint64_t address = 0;
  NativeReleaseFn release = nullptr;
  bool released = false;

  void releaseNow() {
    if (released) return;
    released = true;
    if (release != nullptr) release(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)));
  }
  ~Ref() { releaseNow(); }
};

NativeHandle::NativeHandle(NativeHandleType type, NativeHandleResult result, NativeReleaseFn release)
    : type_(type), sizeHint_(result.sizeHint), ref_(std::make_shared<Ref>()) {
  ref_->address = result.address;
  ref_->release = release;
}

std::uint64_t NativeHandle::address() const {
  if (isDisposed()) throw StateError(toString(type_) + " handle has been disposed");
  return ref_->address;
}

bool NativeHandle::isDisposed() const { return !ref_ || ref_->released; }

void NativeHandle::dispose() {
  if (ref_) ref_->releaseNow();
}

const NativeHandleTypeRecord& handleTypeRecord(NativeHandleType type) {
  static std::array<std::optional<NativeHandleTypeRecord>, kNativeHandleTypeCount> records;
  auto& slot = records[static_cast<std::size_t>(type)];
  if (!slot) {
    const NativeLibWire& wire = NativeLib::instance().wire();
    NativeHandleTypeRecord r;
    r.retain = wire.retainEntry(type);
    r.release = wire.releaseEntry(type);
    r.releasePointer = reinterpret_cast<const void*>(r.release);
    slot = r;
  }
  return *slot;
}

// ---- operations -----------------------------------------------------------

std::uint64_t NativeLibApiImpl::passHandle(const NativeHandle& h) const {
  const std::uint64_t address = h.address();
  platform_.retainEntry(h.type())(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)));
  return address;
}

Task<void> NativeLibApiImpl::initApp() {
  return callAsync<void>(wire_, native_fn::initApp, QByteArray(), [](ByteReader&) {}, {});
}

Task<NativeHandle> NativeLibApiImpl::ipcServerBind(const std::string& pipeName) {
  ByteWriter w;
  w.writeString(pipeName);
  const NativeReleaseFn release = platform_.releaseEntry(NativeHandleType::ipcServer);
  return callAsync<NativeHandle>(
      wire_, native_fn::ipcServerBind, w.take(),
      [release](ByteReader& r) { return NativeHandle(NativeHandleType::ipcServer, r.readHandle(), release); },
      decodeStringError);
}

Task<void> NativeLibApiImpl::ipcServerClose(const NativeHandle& server) {
  ByteWriter w;
  w.writeHandle(server.address());
  const QByteArray args = w.take();
  passHandle(server);
  return callAsync<void>(wire_, native_fn::ipcServerClose, args, [](ByteReader&) {}, {});
}

EventStream<IpcEvent> NativeLibApiImpl::ipcServerEvents(const NativeHandle& server) {
  const std::uint64_t address = server.address();
  StreamController<IpcEvent> sink;
  const std::int64_t streamPort = NativePorts::instance().open([sink](const QByteArray& m) {
    try {
      ByteReader r(m);
      const std::uint8_t action = r.readU8();
      switch (action) {
        case native_action::success:
          sink.add(decodeIpcEvent(r));
          return true;
        case native_action::error:
          sink.addError(std::make_exception_ptr(NativeCallException(r.readString())));
          return true;
        case native_action::endOfStream:
          sink.close();
          return false;
        case native_action::panic:
          sink.addError(std::make_exception_ptr(NativePanicException(r.readString())));
          return true;
        default:
          sink.addError(std::make_exception_ptr(
              NativeBridgeError("native stream message has the unknown action code " + std::to_string(action))));
          return true;
      }
    } catch (...) {
      sink.addError(std::current_exception());
      return true;
    }
  });
  ByteWriter w;
  w.writeHandle(address);
  w.writeString(std::to_string(streamPort));
  const QByteArray args = w.take();
  passHandle(server);
  callAsync<void>(wire_, native_fn::ipcServerEvents, args, [](ByteReader&) {}, {})
      .then([sink, streamPort](const Task<void>& t) {
        if (!t.hasError()) return;
        NativePorts::instance().close(streamPort);
        sink.addError(t.error());
        sink.close();
      });
  return sink.stream();
}

void NativeLibApiImpl::ipcServerSend(const NativeHandle& server, const QByteArray& frame) {
  guardSync("IpcServer.send", [&] {
    ByteWriter w;
    w.writeHandle(server.address());
    w.writeBytes(frame);
    const QByteArray args = w.take();
    passHandle(server);
    wire_.dispatchSync(native_fn::ipcServerSend, args, [](const char* data, std::size_t len) {
      ByteReader r(data, len);
      readReplyAction(r, decodeStringError);
    });
  });
}

// ---- entry object ---------------------------------------------------------

NativeLib& NativeLib::instance() {
  static NativeLib lib;
  return lib;
}

bool isNativeLibInitialized() { return NativeLib::instance().isInitialized(); }

NativeLibApi& NativeLib::api() const {
  if (!state_) throw StateError(kNotInitialised);
  return *state_->api;
}

const NativeLibWire& NativeLib::wire() const {
  if (!state_) throw StateError(kNotInitialised);
  return *state_->wire;
}

std::string NativeLib::libraryPath() {
  const QString name = QStringLiteral("libnative_api.so");
  if (QCoreApplication::instance() != nullptr) {
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside)) return beside.toStdString();
  }
  const QString binDir = qEnvironmentVariable("QV_BIN_DIR");
  if (!binDir.isEmpty()) {
    const QString inBin = binDir + QLatin1Char('/') + name;
    if (QFileInfo::exists(inBin)) return inBin.toStdString();
  }
  // The loader's own search (rpath, LD_LIBRARY_PATH).
  return name.toStdString();
}

Task<void> NativeLib::init() { return init(libraryPath(), kNativeLibInterfaceHash); }

Task<void> NativeLib::init(std::string path, std::uint32_t expectedHash) {
  if (state_) throw StateError("NativeLib.init() must not be called twice: the native bindings are already initialised");
  auto wire = NativeLibWire::open(path);
  const std::uint32_t actual = wire->interfaceHash();
  if (actual != expectedHash) {
    throw StateError("The native bindings and the native library are out of sync: the bindings expect interface hash " +
                     hex32(expectedHash) + ", the library " + path + " has " + hex32(actual));
  }
  auto state = std::make_unique<State>();
  state->api = std::make_unique<NativeLibApiImpl>(*wire);
  state->wire = std::move(wire);
  NativeLibApi& api = *state->api;
  state_ = std::move(state);
  co_await api.initApp();
}

}  // namespace quorvex
