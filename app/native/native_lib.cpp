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
  } catch (const EditorOpenError&) {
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
  }, [decode, decodeError](const QByteArray& reply) {
    // Decoded for nobody: a handle in it is released as its value goes.
    try {
      ByteReader r(reply);
      readReplyAction(r, decodeError);
      decode(r);
    } catch (...) {
    }
  });
  wire.dispatchAsync(func, port, args);
  return done.task();
}

// A stream sink on a reply channel: items by `decode`, errors as
// NativeCallException, the end on action 2.
template <class T>
std::pair<StreamController<T>, std::int64_t> openStreamPort(std::function<T(ByteReader&)> decode) {
  StreamController<T> sink;
  const std::int64_t port = NativePorts::instance().open([sink, decode](const QByteArray& m) {
    try {
      ByteReader r(m);
      const std::uint8_t action = r.readU8();
      switch (action) {
        case native_action::success:
          sink.add(decode(r));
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
  return {sink, port};
}

template <class T>
T callSync(const NativeLibWire& wire, const char* what, std::int32_t func, const QByteArray& args,
           const std::function<T(ByteReader&)>& decode, const NativeErrorDecoder& decodeError) {
  return guardSync(what, [&] {
    return wire.dispatchSync(func, args, [&](const char* data, std::size_t len) {
      ByteReader r(data, len);
      readReplyAction(r, decodeError);
      if constexpr (std::is_void_v<T>) {
        decode(r);
      } else {
        return decode(r);
      }
    });
  });
}

std::vector<std::string> readStringList(ByteReader& r) {
  return r.readList([](ByteReader& x) { return x.readString(); });
}

}  // namespace

std::exception_ptr decodeStringError(ByteReader& r) { return std::make_exception_ptr(NativeLibraryError(r.readString())); }

std::exception_ptr decodeEditorOpenError(ByteReader& r) {
  const auto kind = r.readEnum<EditorOpenErrorKind>(3);
  return std::make_exception_ptr(EditorOpenError(kind, r.readString()));
}

std::string toString(HotKeyModifier m) {
  static const char* const names[] = {"alt", "capsLock", "control", "fn", "meta", "shift"};
  const auto i = static_cast<std::uint32_t>(m);
  return std::string("HotKeyModifier.") + (i < kHotKeyModifierCount ? names[i] : "unknown");
}

std::string toString(EditorOpenErrorKind kind) {
  switch (kind) {
    case EditorOpenErrorKind::notFound: return "EditorOpenErrorKind.notFound";
    case EditorOpenErrorKind::notUtf8: return "EditorOpenErrorKind.notUtf8";
    case EditorOpenErrorKind::unreadable: return "EditorOpenErrorKind.unreadable";
  }
  return "EditorOpenErrorKind.unknown";
}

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
      .then([sink = sink, streamPort = streamPort](const Task<void>& t) {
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

// ---- hot keys, scripts, charsets -------------------------------------------

Task<std::vector<HotKeyFailure>> NativeLibApiImpl::setHotKeys(const std::vector<HotKeySpec>& specs) {
  ByteWriter w;
  w.writeList(specs, [](ByteWriter& o, const HotKeySpec& s) {
    o.writeU32(s.action);
    o.writeU32(s.key);
    o.writeList(s.modifiers, [](ByteWriter& m, HotKeyModifier v) { m.writeEnum(v); });
  });
  return callAsync<std::vector<HotKeyFailure>>(
      wire_, native_fn::setHotKeys, w.take(),
      [](ByteReader& r) {
        return r.readList([](ByteReader& x) {
          HotKeyFailure f;
          f.action = x.readU32();
          f.message = x.readString();
          return f;
        });
      },
      decodeStringError);
}

EventStream<std::uint32_t> NativeLibApiImpl::hotKeyEvents() {
  auto [sink, streamPort] = openStreamPort<std::uint32_t>([](ByteReader& r) { return r.readU32(); });
  ByteWriter w;
  w.writeString(std::to_string(streamPort));
  callAsync<void>(wire_, native_fn::hotKeyEvents, w.take(), [](ByteReader&) {}, decodeStringError)
      .then([sink = sink, streamPort = streamPort](const Task<void>& t) {
        if (!t.hasError()) return;
        NativePorts::instance().close(streamPort);
        sink.addError(t.error());
        sink.close();
      });
  return sink.stream();
}

Task<std::string> NativeLibApiImpl::evaluateScript(const std::string& script, const std::string& config) {
  ByteWriter w;
  w.writeString(script);
  w.writeString(config);
  return callAsync<std::string>(
      wire_, native_fn::evaluateScript, w.take(), [](ByteReader& r) { return r.readString(); }, decodeStringError);
}

Task<std::optional<QByteArray>> NativeLibApiImpl::transcodeCharset(const QByteArray& bytes, const std::string& label,
                                                                   bool lossy) {
  ByteWriter w;
  w.writeBytes(bytes);
  w.writeString(label);
  w.writeBool(lossy);
  return callAsync<std::optional<QByteArray>>(
      wire_, native_fn::transcodeCharset, w.take(),
      [](ByteReader& r) { return r.readOptional([](ByteReader& x) { return x.readBytes(); }); }, {});
}

// ---- rope -------------------------------------------------------------------

namespace {

std::function<NativeHandle(ByteReader&)> handleDecoder(NativeHandleType type, NativeReleaseFn release) {
  return [type, release](ByteReader& r) { return NativeHandle(type, r.readHandle(), release); };
}

const std::function<std::uint64_t(ByteReader&)> kReadUsize = [](ByteReader& r) { return r.readUsize(); };
const std::function<std::string(ByteReader&)> kReadString = [](ByteReader& r) { return r.readString(); };
const std::function<void(ByteReader&)> kReadUnit = [](ByteReader&) {};

}  // namespace

NativeHandle NativeLibApiImpl::ropeCreate(const std::string& text) {
  return guardSync("RopeBridge.create", [&] {
    ByteWriter w;
    w.writeString(text);
    return callSync<NativeHandle>(wire_, "RopeBridge.create", native_fn::ropeCreate, w.take(),
                                  handleDecoder(NativeHandleType::ropeBridge,
                                                platform_.releaseEntry(NativeHandleType::ropeBridge)),
                                  {});
  });
}

Task<NativeHandle> NativeLibApiImpl::ropeFromUtf8(const QByteArray& bytes) {
  ByteWriter w;
  w.writeBytes(bytes);
  return callAsync<NativeHandle>(
      wire_, native_fn::ropeFromUtf8, w.take(),
      handleDecoder(NativeHandleType::ropeBridge, platform_.releaseEntry(NativeHandleType::ropeBridge)),
      decodeEditorOpenError);
}

Task<NativeHandle> NativeLibApiImpl::ropeOpenFile(const std::string& path) {
  ByteWriter w;
  w.writeString(path);
  return callAsync<NativeHandle>(
      wire_, native_fn::ropeOpenFile, w.take(),
      handleDecoder(NativeHandleType::ropeBridge, platform_.releaseEntry(NativeHandleType::ropeBridge)),
      decodeEditorOpenError);
}

std::uint64_t NativeLibApiImpl::ropeLenChars(const NativeHandle& doc) {
  return guardSync("RopeBridge.lenChars", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::uint64_t>(wire_, "RopeBridge.lenChars", native_fn::ropeLenChars, args, kReadUsize, {});
  });
}

std::uint64_t NativeLibApiImpl::ropeLenLines(const NativeHandle& doc) {
  return guardSync("RopeBridge.lenLines", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::uint64_t>(wire_, "RopeBridge.lenLines", native_fn::ropeLenLines, args, kReadUsize, {});
  });
}

std::uint64_t NativeLibApiImpl::ropeCharToLine(const NativeHandle& doc, std::uint64_t pos) {
  return guardSync("RopeBridge.charToLine", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeUsize(pos);
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::uint64_t>(wire_, "RopeBridge.charToLine", native_fn::ropeCharToLine, args, kReadUsize, {});
  });
}

std::uint64_t NativeLibApiImpl::ropeLineToChar(const NativeHandle& doc, std::uint64_t line) {
  return guardSync("RopeBridge.lineToChar", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeUsize(line);
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::uint64_t>(wire_, "RopeBridge.lineToChar", native_fn::ropeLineToChar, args, kReadUsize, {});
  });
}

std::string NativeLibApiImpl::ropeLine(const NativeHandle& doc, std::uint64_t line) {
  return guardSync("RopeBridge.line", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeUsize(line);
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::string>(wire_, "RopeBridge.line", native_fn::ropeLine, args, kReadString, {});
  });
}

std::string NativeLibApiImpl::ropeSlice(const NativeHandle& doc, std::uint64_t start, std::uint64_t end) {
  return guardSync("RopeBridge.slice", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeUsize(start);
    w.writeUsize(end);
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::string>(wire_, "RopeBridge.slice", native_fn::ropeSlice, args, kReadString, {});
  });
}

std::vector<std::string> NativeLibApiImpl::ropeCachedLinesRange(const NativeHandle& doc, std::uint64_t startLine,
                                                                std::uint64_t endLine) {
  return guardSync("RopeBridge.cachedLinesRange", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeUsize(startLine);
    w.writeUsize(endLine);
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::vector<std::string>>(wire_, "RopeBridge.cachedLinesRange", native_fn::ropeCachedLinesRange,
                                              args, readStringList, {});
  });
}

void NativeLibApiImpl::ropeInsert(const NativeHandle& doc, std::uint64_t pos, const std::string& text) {
  guardSync("RopeBridge.insert", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeUsize(pos);
    w.writeString(text);
    const QByteArray args = w.take();
    passHandle(doc);
    callSync<void>(wire_, "RopeBridge.insert", native_fn::ropeInsert, args, kReadUnit, {});
  });
}

void NativeLibApiImpl::ropeRemove(const NativeHandle& doc, std::uint64_t start, std::uint64_t end) {
  guardSync("RopeBridge.remove", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeUsize(start);
    w.writeUsize(end);
    const QByteArray args = w.take();
    passHandle(doc);
    callSync<void>(wire_, "RopeBridge.remove", native_fn::ropeRemove, args, kReadUnit, {});
  });
}

bool NativeLibApiImpl::ropeSameText(const NativeHandle& doc, const NativeHandle& other, std::uint64_t spliceStart,
                                    std::uint64_t spliceLength, const std::string& spliceText) {
  return guardSync("RopeBridge.sameText", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeHandle(other.address());
    w.writeUsize(spliceStart);
    w.writeUsize(spliceLength);
    w.writeString(spliceText);
    const QByteArray args = w.take();
    passHandle(doc);
    passHandle(other);
    return callSync<bool>(wire_, "RopeBridge.sameText", native_fn::ropeSameText, args,
                          [](ByteReader& r) { return r.readBool(); }, {});
  });
}

NativeHandle NativeLibApiImpl::ropeSnapshot(const NativeHandle& doc) {
  return guardSync("RopeBridge.snapshot", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    const QByteArray args = w.take();
    const NativeReleaseFn release = platform_.releaseEntry(NativeHandleType::ropeBridge);
    passHandle(doc);
    return callSync<NativeHandle>(wire_, "RopeBridge.snapshot", native_fn::ropeSnapshot, args,
                                  handleDecoder(NativeHandleType::ropeBridge, release), {});
  });
}

std::string NativeLibApiImpl::ropeGetText(const NativeHandle& doc) {
  return guardSync("RopeBridge.getText", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::string>(wire_, "RopeBridge.getText", native_fn::ropeGetText, args, kReadString, {});
  });
}

Task<QByteArray> NativeLibApiImpl::ropeUtf8Bytes(const NativeHandle& doc) {
  ByteWriter w;
  w.writeHandle(doc.address());
  const QByteArray args = w.take();
  passHandle(doc);
  return callAsync<QByteArray>(wire_, native_fn::ropeUtf8Bytes, args, [](ByteReader& r) { return r.readBytes(); }, {});
}

NativeHandle NativeLibApiImpl::ropeUploadNew(std::uint64_t totalBytes) {
  return guardSync("RopeUpload", [&] {
    ByteWriter w;
    w.writeUsize(totalBytes);
    return callSync<NativeHandle>(wire_, "RopeUpload", native_fn::ropeUploadNew, w.take(),
                                  handleDecoder(NativeHandleType::ropeUpload,
                                                platform_.releaseEntry(NativeHandleType::ropeUpload)),
                                  {});
  });
}

Task<void> NativeLibApiImpl::editorRopeUploadPush(const NativeHandle& upload, const QByteArray& chunk) {
  ByteWriter w;
  w.writeHandle(upload.address());
  w.writeBytes(chunk);
  const QByteArray args = w.take();
  passHandle(upload);
  return callAsync<void>(wire_, native_fn::ropeUploadPush, args, kReadUnit, {});
}

Task<NativeHandle> NativeLibApiImpl::ropeUploadFinish(const NativeHandle& upload) {
  ByteWriter w;
  w.writeHandle(upload.address());
  const QByteArray args = w.take();
  const NativeReleaseFn release = platform_.releaseEntry(NativeHandleType::ropeBridge);
  passHandle(upload);
  return callAsync<NativeHandle>(wire_, native_fn::ropeUploadFinish, args,
                                 handleDecoder(NativeHandleType::ropeBridge, release), decodeEditorOpenError);
}

Task<std::vector<NativeFoldRange>> NativeLibApiImpl::foldsComputeAll(const NativeHandle& doc, std::uint64_t tabSize) {
  ByteWriter w;
  w.writeHandle(doc.address());
  w.writeUsize(tabSize);
  const QByteArray args = w.take();
  passHandle(doc);
  return callAsync<std::vector<NativeFoldRange>>(
      wire_, native_fn::foldsComputeAll, args,
      [](ByteReader& r) {
        return r.readList([](ByteReader& x) {
          NativeFoldRange f;
          f.startLine = static_cast<std::int32_t>(x.readU32());
          f.endLine = static_cast<std::int32_t>(x.readU32());
          return f;
        });
      },
      {});
}

std::optional<std::uint64_t> NativeLibApiImpl::foldsFindMatchingBracket(const NativeHandle& doc, std::uint64_t pos) {
  return guardSync("foldsFindMatchingBracket", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeUsize(pos);
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::optional<std::uint64_t>>(
        wire_, "foldsFindMatchingBracket", native_fn::foldsFindMatchingBracket, args,
        [](ByteReader& r) { return r.readOptional([](ByteReader& x) { return x.readUsize(); }); }, {});
  });
}

std::vector<GuideBlock> NativeLibApiImpl::guidesComputeViewport(const NativeHandle& doc, std::uint64_t firstLine,
                                                                std::uint64_t lastLine, std::uint64_t tabSize) {
  return guardSync("guidesComputeViewport", [&] {
    ByteWriter w;
    w.writeHandle(doc.address());
    w.writeUsize(firstLine);
    w.writeUsize(lastLine);
    w.writeUsize(tabSize);
    const QByteArray args = w.take();
    passHandle(doc);
    return callSync<std::vector<GuideBlock>>(
        wire_, "guidesComputeViewport", native_fn::guidesComputeViewport, args,
        [](ByteReader& r) {
          return r.readList([](ByteReader& x) {
            GuideBlock g;
            g.startLine = static_cast<std::int32_t>(x.readU32());
            g.endLine = static_cast<std::int32_t>(x.readU32());
            g.indentLevel = static_cast<std::int32_t>(x.readU32());
            g.leadingColumns = static_cast<std::int32_t>(x.readU32());
            return g;
          });
        },
        {});
  });
}

Task<std::vector<std::string>> NativeLibApiImpl::wordsExtract(const NativeHandle& doc) {
  ByteWriter w;
  w.writeHandle(doc.address());
  const QByteArray args = w.take();
  passHandle(doc);
  return callAsync<std::vector<std::string>>(wire_, native_fn::wordsExtract, args, readStringList, {});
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
