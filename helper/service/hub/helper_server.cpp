#include "helper/service/hub/helper_server.h"

#include "helper/service/hub/api_filter.h"
#include "helper/service/hub/helper_log.h"
#include "helper/service/hub/replies.h"
#include "helper/service/peer/connection_owner.h"
#include "platform/registry.h"

#include <asio.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvex::helper {
namespace {

using asio::ip::tcp;

constexpr std::size_t headLimit = 16 * 1024;
constexpr std::size_t blockingThreads = 16;

std::atomic<bool> refusalReported{false};

std::string errorText(const std::error_code& ec) {
  return platform::systemError(static_cast<std::uint32_t>(ec.value())).text();
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
  }
}

std::string serialiseResponse(const HttpResponse& r) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonPhrase(r.status) + "\r\n";
  for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n";
  out += r.body;
  return out;
}

bool isTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::optional<HttpRequestHead> parseHead(std::string_view text) {
  HttpRequestHead head;
  std::size_t pos = text.find("\r\n");
  const std::string_view line = text.substr(0, pos);
  const auto sp1 = line.find(' ');
  const auto sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
  head.method = line.substr(0, sp1);
  head.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  head.version = line.substr(sp2 + 1);
  if (head.method.empty() || head.target.empty() || head.target.find(' ') != std::string::npos) return std::nullopt;
  for (char c : head.method)
    if (!isTokenChar(c)) return std::nullopt;
  while (pos != std::string_view::npos) {
    const std::size_t start = pos + 2;
    pos = text.find("\r\n", start);
    const std::string_view h = text.substr(start, pos == std::string_view::npos ? pos : pos - start);
    if (h.empty()) continue;
    const auto colon = h.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view name = h.substr(0, colon);
    for (char c : name)
      if (!isTokenChar(c)) return std::nullopt;
    std::string_view value = h.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    head.headers.emplace_back(std::string(name), std::string(value));
  }
  return head;
}

bool declaresBody(const HttpRequestHead& head) {
  if (head.header("transfer-encoding")) return true;
  for (const auto& v : head.headerValues("content-length"))
    if (v.find_first_not_of("0 \t") != std::string::npos) return true;
  return false;
}

bool wantsClose(const HttpRequestHead& head) {
  const auto connection = head.header("connection");
  if (head.version == "HTTP/1.0") return !(connection && equalsIgnoringAsciiCase(*connection, "keep-alive"));
  return connection && equalsIgnoringAsciiCase(*connection, "close");
}

struct Connection {
  explicit Connection(tcp::socket s) : socket(std::move(s)) {}
  tcp::socket socket;
  bool busy = false;  // touched on the connection's strand only
};

}  // namespace

struct HelperRuntime::Impl {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  asio::thread_pool blocking{blockingThreads};
  std::vector<std::thread> workers;

  Impl() {
    const unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) workers.emplace_back([this] { io.run(); });
  }
  ~Impl() {
    work.reset();
    io.stop();
    for (auto& t : workers) t.join();
    blocking.join();
  }
};

HelperRuntime::HelperRuntime() : impl_(std::make_unique<Impl>()) {}
HelperRuntime::~HelperRuntime() = default;

namespace {

struct ServerState {
  HelperRuntime::Impl& runtime;
  std::string ownerSid;
  HelperCoreTasks& tasks;
  tcp::acceptor acceptor;
  std::atomic<bool> draining{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, std::shared_ptr<Connection>> connections;
  std::uint64_t nextId = 0;
  bool acceptLoopRunning = false;

  ServerState(HelperRuntime::Impl& rt, std::string owner, HelperCoreTasks& t)
      : runtime(rt), ownerSid(std::move(owner)), tasks(t), acceptor(asio::make_strand(rt.io)) {}
};

// Runs a handler on the blocking pool; the connection resumes on its own
// executor with the reply. A plain function: its result is the awaitable.
template <typename Executor>
auto runBlocking(ServerState& state, FilterStep step, Executor executor) {
  auto initiation = [&state, executor](auto handler, FilterStep task) {
    asio::post(state.runtime.blocking, [&state, executor, task = std::move(task),
                                        handler = std::move(handler)]() mutable {
      auto reply = std::make_shared<HttpResponse>(runFilterTask(task, state.tasks));
      asio::post(executor, [handler = std::move(handler), reply]() mutable { std::move(handler)(std::move(*reply)); });
    });
  };
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(HttpResponse)>(initiation, asio::use_awaitable,
                                                                                  std::move(step));
}

HttpResponse closingReply(int status) {
  HttpResponse r;
  r.status = status;
  r.headers.emplace_back("connection", "close");
  return r;
}

asio::awaitable<void> sendReply(tcp::socket& socket, std::string data, std::error_code& ec) {
  co_await asio::async_write(socket, asio::buffer(data), asio::redirect_error(asio::use_awaitable, ec));
}

asio::awaitable<void> serveConnection(ServerState& state, std::shared_ptr<Connection> conn) {
  auto& socket = conn->socket;
  std::string buffer;
  auto chunk = std::make_unique<std::array<char, 4096>>();
  std::error_code ec;
  for (;;) {
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (state.draining) co_return;
      if (buffer.size() > headLimit) {
        co_await sendReply(socket, serialiseResponse(closingReply(431)), ec);
        co_return;
      }
      const std::size_t n = co_await socket.async_read_some(asio::buffer(*chunk), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      buffer.append(chunk->data(), n);
    }
    conn->busy = true;
    const auto head = parseHead(std::string_view(buffer).substr(0, end));
    buffer.erase(0, end + 4);
    if (!head) {
      co_await sendReply(socket, serialiseResponse(closingReply(400)), ec);
      co_return;
    }
    // Only HTTP/1.x: an HTTP/2 preface ("PRI * HTTP/2.0") is refused.
    if (head->version != "HTTP/1.1" && head->version != "HTTP/1.0") {
      co_await sendReply(socket, serialiseResponse(closingReply(505)), ec);
      co_return;
    }
    bool close = wantsClose(*head);
    FilterStep step = filterHead(*head, helperLog());
    if (step.kind == FilterStep::Kind::readBody) {
      while (buffer.size() < step.bodyLength) {
        const std::size_t n = co_await socket.async_read_some(asio::buffer(*chunk), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;  // the body could not be read: nobody is left to answer
        buffer.append(chunk->data(), n);
      }
      const std::string body = buffer.substr(0, step.bodyLength);
      buffer.erase(0, step.bodyLength);
      step = filterBody(step.route, body);
    } else if (declaresBody(*head)) {
      close = true;  // a body left unread cannot be skipped reliably
    }
    HttpResponse reply;
    if (step.kind == FilterStep::Kind::reply) {
      reply = std::move(step.reply);
    } else {
      reply = co_await runBlocking(state, std::move(step), socket.get_executor());
    }
    close = close || reply.closesConnection();
    co_await sendReply(socket, serialiseResponse(reply), ec);
    conn->busy = false;
    if (ec || close || state.draining) {
      socket.shutdown(tcp::socket::shutdown_both, ec);
      co_return;
    }
  }
}

asio::awaitable<void> acceptLoop(ServerState& state) {
  asio::steady_timer pause(state.acceptor.get_executor());
  for (;;) {
    std::error_code ec;
    tcp::socket socket = co_await state.acceptor.async_accept(asio::make_strand(state.runtime.io),
                                                              asio::redirect_error(asio::use_awaitable, ec));
    if (state.draining || ec == asio::error::operation_aborted || !state.acceptor.is_open()) break;
    if (ec) {
      if (ec == asio::error::would_block || ec == asio::error::try_again) continue;
      appendHelperLog("Helper could not accept a connection: " + errorText(ec));
      pause.expires_after(std::chrono::seconds(1));
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      continue;
    }
    std::error_code peerError, localError;
    const auto peer = socket.remote_endpoint(peerError);
    const auto local = socket.local_endpoint(localError);
    bool admitted = false;
    if (!peerError && !localError && peer.address().is_v4() && local.address().is_v4()) {
      const ConnectionEnds ends{peer.address().to_v4().to_uint(), peer.port(), local.address().to_v4().to_uint(),
                                local.port()};
      admitted = checkConnectionOwner(ends, state.ownerSid);
    }
    if (!admitted) {
      if (!refusalReported.exchange(true))
        appendHelperLog("Helper refused a connection from an account other than its owner");
      socket.close(ec);
      continue;
    }
#ifdef _WIN32
    SetHandleInformation(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(socket.native_handle())), HANDLE_FLAG_INHERIT, 0);
#endif
    auto conn = std::make_shared<Connection>(std::move(socket));
    std::uint64_t id;
    {
      std::lock_guard lock(state.mutex);
      id = state.nextId++;
      state.connections.emplace(id, conn);
    }
    auto executor = conn->socket.get_executor();
    asio::co_spawn(executor, serveConnection(state, conn), [&state, id](std::exception_ptr) {
      std::lock_guard lock(state.mutex);
      state.connections.erase(id);
      state.changed.notify_all();
    });
  }
  std::lock_guard lock(state.mutex);
  state.acceptLoopRunning = false;
  state.changed.notify_all();
}

}  // namespace

void deleteRuntimeKey(platform::Registry& registry) {
  registry.deleteValue(platform::RegistryHive::localMachine, helperRuntimeKey, helperPortValue);
  registry.deleteKey(platform::RegistryHive::localMachine, helperRuntimeKey);
}

HelperStatus serveHelperApi(const std::string& ownerSid, const ShutdownSignal& signal, CoreManager& core,
                            HelperRuntime& runtime, const ServeHooks& hooks) {
  platform::Registry& registry = hooks.registry ? *hooks.registry : platform::systemRegistry();
  ServerState state(runtime.impl(), ownerSid, core);
  std::error_code ec;
  auto& acceptor = state.acceptor;
  const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
  acceptor.open(loopback.protocol(), ec);
#ifdef _WIN32
  // The core is started with handle inheritance on; the listener stays here.
  if (!ec && !SetHandleInformation(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(acceptor.native_handle())), HANDLE_FLAG_INHERIT, 0))
    ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
#endif
  if (!ec) acceptor.bind(loopback, ec);
  if (!ec) acceptor.listen(128, ec);
  if (ec) {
    std::error_code ignored;
    acceptor.close(ignored);
    return HelperError("bind helper server: " + errorText(ec));
  }
  const auto local = acceptor.local_endpoint(ec);
  if (ec) return HelperError("read helper server port: " + errorText(ec));

  platform::Status published = registry.createKey(platform::RegistryHive::localMachine, helperRuntimeKey, true);
  if (published)
    published = registry.setValue(platform::RegistryHive::localMachine, helperRuntimeKey, helperPortValue,
                                  platform::RegistryValue(std::uint32_t{local.port()}));
  if (!published) {
    acceptor.close(ec);
    return HelperError("publish helper server port: " + published.error().text());
  }
  if (auto running = hooks.reportRunning(); !running) {
    acceptor.close(ec);
    deleteRuntimeKey(registry);
    return running.error().wrap("report helper service running");
  }

  state.acceptLoopRunning = true;
  asio::co_spawn(acceptor.get_executor(), acceptLoop(state), asio::detached);

  signal.wait();
  hooks.reportStopPending();
  state.draining = true;
  asio::post(acceptor.get_executor(), [&state] {
    std::error_code ignored;
    state.acceptor.close(ignored);
  });
  {
    std::unique_lock lock(state.mutex);
    for (auto& [id, conn] : state.connections) {
      asio::post(conn->socket.get_executor(), [conn = conn] {
        if (conn->busy) return;  // its request is answered first, then it closes
        std::error_code ignored;
        conn->socket.close(ignored);
      });
    }
    state.changed.wait(lock, [&] { return state.connections.empty() && !state.acceptLoopRunning; });
  }
  deleteRuntimeKey(registry);
  if (auto stopped = core.terminateManagedCore(); !stopped)
    appendHelperLog("Helper could not stop the managed Core on shutdown: " + stopped.error().message());
  return {};
}

}  // namespace quorvex::helper
