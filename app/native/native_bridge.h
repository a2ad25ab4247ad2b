// The native-call bridge: the loaded library's entry points, and the reply
// channels ("ports") on which it posts answers and stream messages. Messages
// are posted from the library's threads and delivered on the event loop.
#pragma once

#include "app/native/native_errors.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace quorvex {

enum class NativeHandleType { ipcServer = 0, ropeBridge = 1, ropeUpload = 2 };
inline constexpr std::size_t kNativeHandleTypeCount = 3;
// "IpcServer", "RopeBridge", "RopeUpload".
std::string toString(NativeHandleType type);

using NativeRetainFn = void (*)(const void*);
using NativeReleaseFn = void (*)(const void*);

// The library's symbol table. The library is never unloaded: its threads and
// the handles the app holds outlive any owner we could give it.
class NativeLibWire {
 public:
  // Throws NativeBridgeError naming the path when the library or one of its
  // entry points is missing.
  static std::unique_ptr<NativeLibWire> open(const std::string& path);

  std::uint32_t interfaceHash() const { return hash_(); }
  void dispatchAsync(std::int32_t func, std::int64_t port, const QByteArray& args) const;
  // Runs `func` at once and hands the reply, read in place, to `read`; the
  // reply bytes are freed afterwards, also when `read` throws.
  template <class F>
  auto dispatchSync(std::int32_t func, const QByteArray& args, F read) const {
    std::size_t len = 0;
    std::uint8_t* reply = dispatchSync_(func, reinterpret_cast<const std::uint8_t*>(args.constData()),
                                        static_cast<std::size_t>(args.size()), &len);
    if (reply == nullptr) throw NativePanicException("native function " + std::to_string(func) + " gave no reply");
    struct Free {
      const NativeLibWire* w;
      std::uint8_t* p;
      std::size_t n;
      ~Free() { w->free_(p, n); }
    } guard{this, reply, len};
    return read(reinterpret_cast<const char*>(reply), len);
  }
  // Looked up on first use, once per type.
  NativeRetainFn retainEntry(NativeHandleType type) const;
  NativeReleaseFn releaseEntry(NativeHandleType type) const;

 private:
  NativeLibWire() = default;
  struct Entries {
    NativeRetainFn retain;
    NativeReleaseFn release;
  };
  const Entries& entries(NativeHandleType type) const;

  std::string path_;
  void* lib_ = nullptr;
  std::uint32_t (*hash_)() = nullptr;
  void (*dispatchAsync_)(std::int32_t, std::int64_t, const std::uint8_t*, std::size_t) = nullptr;
  std::uint8_t* (*dispatchSync_)(std::int32_t, const std::uint8_t*, std::size_t, std::size_t*) = nullptr;
  void (*free_)(std::uint8_t*, std::size_t) = nullptr;
  mutable std::array<std::optional<Entries>, kNativeHandleTypeCount> entries_;
};

// Reply channels, used on the event loop only.
class NativePorts {
 public:
  // Gets each message posted to the port; returning false closes the port.
  using Handler = std::function<bool(const QByteArray& message)>;
  // Takes a reply that will never be delivered (the loop stopped first), so
  // that what it carries (a handle the library made for us) is released.
  using Dropper = std::function<void(const QByteArray& message)>;

  static NativePorts& instance();

  std::int64_t open(Handler handler, Dropper dropper = {});
  void close(std::int64_t port);
  std::size_t openCount() const { return ports_.size(); }
  // Messages for a closed port are dropped.
  void deliver(std::int64_t port, const QByteArray& message);
  // A message that can no longer be delivered: the port's dropper gets it
  // and the port closes. On the loop's thread only; elsewhere it is lost.
  void drop(std::int64_t port, const QByteArray& message);

 private:
  struct Port {
    Handler handler;
    Dropper dropper;
  };
  NativePorts();
  std::int64_t next_ = 1;
  std::unordered_map<std::int64_t, Port> ports_;
  std::thread::id loopThread_;
};

}  // namespace quorvex
