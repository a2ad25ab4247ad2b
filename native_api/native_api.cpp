// Entry points and the function table of the native support library.
#include "native_api/native_api.h"

#include "native_api/pipe_server.h"
#include "native_api/wire_codec.h"
#include "native_api/worker_pool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace quorvex::native_api {
namespace {

// Fixed when the interface was generated; the app carries the same value.
constexpr std::uint32_t kInterfaceHash = 0x51A7C0DEu;

enum Function : std::int32_t {
  kIpcServerBind = 1,
  kIpcServerClose = 2,
  kIpcServerEvents = 3,
  kIpcServerSend = 4,
  kInitApp = 29,
};

std::atomic<native_api_post_fn> postFn{nullptr};

void postBytes(std::int64_t port, const Bytes& message) {
  if (auto fn = postFn.load()) fn(port, message.data(), message.size());
}

// A reference-counted server object; its address is the handle the app holds.
struct ServerBox {
  std::atomic<int> refs{1};
  std::unique_ptr<PipeServer> server;
};

ServerBox* serverAt(std::uint64_t address) {
  if (address == 0) throw std::runtime_error("null IpcServer handle");
  return reinterpret_cast<ServerBox*>(static_cast<std::uintptr_t>(address));
}

void retainServer(ServerBox* box) { box->refs.fetch_add(1, std::memory_order_relaxed); }

void releaseServer(ServerBox* box) {
  if (box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box;
}

// Drops the reference the app passed along with a call once the call is done.
struct ConsumedRef {
  ServerBox* box;
  ~ConsumedRef() { releaseServer(box); }
};

Bytes unitReply() { return Bytes{static_cast<std::uint8_t>(Action::ok)}; }

Bytes textReply(Action action, const std::string& text) {
  WireWriter w(action, text.size() + 8);
  w.string(text);
  return std::move(w.buffer());
}

std::string unknownFunction(std::int32_t func) { return "unknown native function " + std::to_string(func); }

Bytes runAsync(std::int32_t func, const Bytes& args) {
  WireReader in(args.data(), args.size());
  switch (func) {
    case kInitApp:
      return unitReply();
    case kIpcServerBind: {
      const std::string name = in.string();
      std::unique_ptr<PipeServer> server;
      try {
        server = PipeServer::bind(name, postBytes);
      } catch (const std::exception& e) {
        return textReply(Action::error, e.what());
      }
      auto* box = new ServerBox;
      box->server = std::move(server);
      WireWriter w(Action::ok, 16);
      w.u64(reinterpret_cast<std::uintptr_t>(box));
      w.u32(static_cast<std::uint32_t>(sizeof(ServerBox) + sizeof(PipeServer)));
      return std::move(w.buffer());
    }
    case kIpcServerClose: {
      ConsumedRef ref{serverAt(in.u64())};
      ref.box->server->stop();
      return unitReply();
    }
    case kIpcServerEvents: {
      ConsumedRef ref{serverAt(in.u64())};
      const std::string channel = in.string();
      char* end = nullptr;
      const long long port = std::strtoll(channel.c_str(), &end, 10);
      if (channel.empty() || end == nullptr || *end != '\0' || port < 0) {
        throw std::runtime_error("bad stream channel name: " + channel);
      }
      ref.box->server->attachEvents(port);
      return unitReply();
    }
    default:
      throw std::runtime_error(unknownFunction(func));
  }
}

Bytes runSync(std::int32_t func, const std::uint8_t* args, std::size_t len) {
  WireReader in(args, len);
  switch (func) {
    case kIpcServerSend: {
      ConsumedRef ref{serverAt(in.u64())};
      auto [data, n] = in.bytes();
      try {
        ref.box->server->send(data, n);
      } catch (const std::exception& e) {
        return textReply(Action::error, e.what());
      }
      return unitReply();
    }
    default:
      throw std::runtime_error(unknownFunction(func));
  }
}

}  // namespace
}  // namespace quorvex::native_api

using namespace quorvex::native_api;

extern "C" {

uint32_t native_api_interface_hash(void) { return kInterfaceHash; }

void native_api_set_post(native_api_post_fn post) { postFn.store(post); }

void native_api_dispatch_async(int32_t func, int64_t port, const uint8_t* args, size_t len) {
  Bytes copy(args, args + len);
  runOnWorker([func, port, copy = std::move(copy)] {
    Bytes reply;
    try {
      reply = runAsync(func, copy);
    } catch (const std::exception& e) {
      reply = textReply(Action::panic, e.what());
    } catch (...) {
      reply = textReply(Action::panic, "unknown failure in native function " + std::to_string(func));
    }
    postBytes(port, reply);
  });
}

uint8_t* native_api_dispatch_sync(int32_t func, const uint8_t* args, size_t len, size_t* out_len) {
  Bytes reply;
  try {
    reply = runSync(func, args, len);
  } catch (const std::exception& e) {
    reply = textReply(Action::panic, e.what());
  } catch (...) {
    reply = textReply(Action::panic, "unknown failure in native function " + std::to_string(func));
  }
  auto* out = static_cast<uint8_t*>(std::malloc(reply.size()));
  if (out == nullptr) {
    *out_len = 0;
    return nullptr;
  }
  std::memcpy(out, reply.data(), reply.size());
  *out_len = reply.size();
  return out;
}

void native_api_free(uint8_t* data, size_t) { std::free(data); }

void native_api_ipc_server_retain(const void* handle) {
  retainServer(const_cast<ServerBox*>(static_cast<const ServerBox*>(handle)));
}

void native_api_ipc_server_release(const void* handle) {
  releaseServer(const_cast<ServerBox*>(static_cast<const ServerBox*>(handle)));
}

}  // extern "C"
