#include "app/native/native_bridge.h"

#include "app/common/scheduler.h"
#include "native_api/native_api.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <mutex>

namespace quorvex {

namespace {

// Posts may still arrive from the library's threads while the process winds
// down; once the application object is gone there is no loop to take them.
std::mutex postMutex;
bool loopGone = false;

void markLoopGone() {
  std::lock_guard lock(postMutex);
  loopGone = true;
}

// One message on its way to the loop. A job the loop never runs (posted or
// still queued while the application closes) hands it to the port's dropper.
struct PendingDelivery {
  std::int64_t port;
  QByteArray message;
  bool delivered = false;
  PendingDelivery(std::int64_t p, QByteArray m) : port(p), message(std::move(m)) {}
  PendingDelivery(const PendingDelivery&) = delete;
  PendingDelivery& operator=(const PendingDelivery&) = delete;
  ~PendingDelivery() {
    if (!delivered) NativePorts::instance().drop(port, message);
  }
  void deliver() {
    delivered = true;
    NativePorts::instance().deliver(port, message);
  }
};

// Refused once the loop is gone (or going: a job the scheduler drops here,
// off the loop, could not reach the port's dropper), so that the library
// releases what the message carries.
int onNativePost(std::int64_t port, const std::uint8_t* data, std::size_t len) {
  std::lock_guard lock(postMutex);
  if (loopGone || QCoreApplication::closingDown()) return 0;
  auto pending = std::make_shared<PendingDelivery>(
      port, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len)));
  scheduler().postFromAnyThread([pending] { pending->deliver(); });
  return 1;
}

const char* entryName(NativeHandleType type, bool retain) {
  switch (type) {
    case NativeHandleType::ipcServer: return retain ? "native_api_ipc_server_retain" : "native_api_ipc_server_release";
    case NativeHandleType::ropeBridge: return retain ? "native_api_rope_bridge_retain" : "native_api_rope_bridge_release";
    case NativeHandleType::ropeUpload: return retain ? "native_api_rope_upload_retain" : "native_api_rope_upload_release";
  }
  return "";
}

}  // namespace

std::string toString(NativeHandleType type) {
  switch (type) {
    case NativeHandleType::ipcServer: return "IpcServer";
    case NativeHandleType::ropeBridge: return "RopeBridge";
    case NativeHandleType::ropeUpload: return "RopeUpload";
  }
  return "handle";
}

std::unique_ptr<NativeLibWire> NativeLibWire::open(const std::string& path) {
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = ::dlerror();
    throw NativeBridgeError("Cannot load the native library " + path + ": " + (why ? why : "unknown error"));
  }
  std::unique_ptr<NativeLibWire> w(new NativeLibWire);
  w->path_ = path;
  w->lib_ = lib;
  auto need = [&](const char* name) {
    void* sym = ::dlsym(lib, name);
    if (sym == nullptr) throw NativeBridgeError("The native library " + path + " lacks the entry point " + name);
    return sym;
  };
  w->hash_ = reinterpret_cast<std::uint32_t (*)()>(need("native_api_interface_hash"));
  w->dispatchAsync_ = reinterpret_cast<decltype(w->dispatchAsync_)>(need("native_api_dispatch_async"));
  w->dispatchSync_ = reinterpret_cast<decltype(w->dispatchSync_)>(need("native_api_dispatch_sync"));
  w->free_ = reinterpret_cast<decltype(w->free_)>(need("native_api_free"));
  auto setPost = reinterpret_cast<void (*)(native_api_post_fn)>(need("native_api_set_post"));
  // The loop's scheduler is made on first use, bound to the thread that
  // makes it: make sure that is this one and not a library thread posting.
  (void)scheduler();
  // Added after the scheduler's own clean-up, so run before it (Qt runs the
  // latest first): no post lands in its queue once that queue was emptied.
  if (QCoreApplication::instance() != nullptr) {
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(markLoopGone); });
  }
  setPost(&onNativePost);
  return w;
}

void NativeLibWire::dispatchAsync(std::int32_t func, std::int64_t port, const QByteArray& args) const {
  dispatchAsync_(func, port, reinterpret_cast<const std::uint8_t*>(args.constData()),
                 static_cast<std::size_t>(args.size()));
}

const NativeLibWire::Entries& NativeLibWire::entries(NativeHandleType type) const {
  auto& slot = entries_[static_cast<std::size_t>(type)];
  if (!slot) {
    auto find = [&](bool retain) {
      const char* name = entryName(type, retain);
      void* sym = ::dlsym(lib_, name);
      if (sym == nullptr) throw NativeBridgeError("The native library " + path_ + " lacks the entry point " + name);
      return reinterpret_cast<NativeRetainFn>(sym);
    };
    slot = Entries{find(true), find(false)};
  }
  return *slot;
}

NativeRetainFn NativeLibWire::retainEntry(NativeHandleType type) const { return entries(type).retain; }
NativeReleaseFn NativeLibWire::releaseEntry(NativeHandleType type) const { return entries(type).release; }

NativePorts& NativePorts::instance() {
  static NativePorts ports;
  return ports;
}

NativePorts::NativePorts() : loopThread_(std::this_thread::get_id()) {}

std::int64_t NativePorts::open(Handler handler, Dropper dropper) {
  const std::int64_t id = next_++;
  ports_.emplace(id, Port{std::move(handler), std::move(dropper)});
  return id;
}

void NativePorts::close(std::int64_t port) { ports_.erase(port); }

void NativePorts::deliver(std::int64_t port, const QByteArray& message) {
  auto it = ports_.find(port);
  if (it == ports_.end()) return;
  // A copy: the handler may open or close ports, itself included.
  Handler handler = it->second.handler;
  if (!handler(message)) ports_.erase(port);
}

void NativePorts::drop(std::int64_t port, const QByteArray& message) {
  // A job dropped on a library thread (posted while the application
  // closes) cannot touch the ports: what it carries is lost.
  if (std::this_thread::get_id() != loopThread_) return;
  auto it = ports_.find(port);
  if (it == ports_.end()) return;
  Port gone = std::move(it->second);
  ports_.erase(it);
  if (gone.dropper) gone.dropper(message);
}

}  // namespace quorvex
