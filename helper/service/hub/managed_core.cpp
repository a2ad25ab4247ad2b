// The managed core's flow: validation, the slot under its lock, the start,
// stop and ping bodies and the output thread. The system calls behind them
// are in core_process_posix.cpp and core_process_win32.cpp.
#include "helper/service/hub/managed_core.h"

#include "helper/service/hub/core_process.h"
#include "helper/service/hub/replies.h"
#include "platform/known_folders.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvex::helper {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using detail::CoreProcess;

namespace {

constexpr auto terminationWait = 1500ms;
constexpr auto exitPoll = 20ms;

bool isLowerHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

// The record of the managed core: the process with its job, and the
// session that started it.
struct ManagedCore {
  std::unique_ptr<CoreProcess> process;
  std::string sessionId;
};

struct CoreManager::Shared {
  CoreSettings settings;
  std::mutex mutex;  // the slot's lock; the log's lock may be taken inside it
  std::unique_ptr<ManagedCore> core;

  void log(std::string line) {
    if (settings.log)
      settings.log->append(std::move(line));
    else
      appendHelperLog(std::move(line));
  }
};

bool isValidCoreAddress(std::string_view address) {
  return address.size() == corePipePrefix.size() + 32 && address.substr(0, corePipePrefix.size()) == corePipePrefix &&
         isLowerHex(address.substr(corePipePrefix.size()));
}

bool isValidSessionId(std::string_view sessionId) { return sessionId.size() == 32 && isLowerHex(sessionId); }

std::string describeExitCode(std::uint32_t code) {
  char text[32];
  if (code & 0x80000000u)
    std::snprintf(text, sizeof text, "0x%x", code);
  else
    std::snprintf(text, sizeof text, "%u", code);
  return std::string("exit code: ") + text;
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xe0) == 0xc0) {
      n = 1;
      cp = b & 0x1f;
    } else if ((b & 0xf0) == 0xe0) {
      n = 2;
      cp = b & 0x0f;
    } else if ((b & 0xf8) == 0xf0) {
      n = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3f);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10ffff ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += n + 1;
  }
  return true;
}

bool CoreOutputLines::emitLine(std::string line, bool hadNewline) {
  if (hadNewline && !line.empty() && line.back() == '\r') line.pop_back();
  if (!isValidUtf8(line)) {
    stopped_ = true;
    return false;
  }
  sink_(std::move(line));
  return true;
}

bool CoreOutputLines::feed(std::string_view bytes) {
  while (!stopped_ && !bytes.empty()) {
    const auto newline = bytes.find('\n');
    const std::string_view part = bytes.substr(0, newline);
    bytes = newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);
    if (!cut_) line_.append(part.substr(0, cap_ + 1 - std::min(cap_ + 1, line_.size())));
    if (!cut_ && line_.size() > cap_) {
      // Cut at the cap, backing off to a character boundary.
      std::size_t end = cap_;
      while (end > 0 && (static_cast<unsigned char>(line_[end]) & 0xc0) == 0x80) --end;
      line_.resize(end);
      cut_ = true;
      if (!emitLine(std::exchange(line_, {}), false)) return false;
    }
    if (newline == std::string_view::npos) break;
    if (cut_) {
      cut_ = false;
      continue;
    }
    if (!emitLine(std::exchange(line_, {}), true)) return false;
  }
  return !stopped_;
}

bool CoreOutputLines::finish() {
  if (stopped_) return false;
  if (cut_ || line_.empty()) return true;
  return emitLine(std::exchange(line_, {}), false);
}

namespace {

// The output thread's body: the core's standard error into the log, then,
// once it closes, whether the core ended by itself.
void readCoreOutput(std::shared_ptr<CoreManager::Shared> shared, std::intptr_t stream, std::string sessionId) {
  {
    CoreOutputLines lines([&](std::string line) { shared->log(std::move(line)); });
    std::vector<char> buffer(8192);
    for (;;) {
      const auto n = detail::readCoreOutputStream(stream, buffer.data(), buffer.size());
      if (!n || *n == 0) {
        if (n) lines.finish();
        break;
      }
      if (!lines.feed(std::string_view(buffer.data(), *n))) break;
    }
    detail::closeCoreOutputStream(stream);
  }
  const auto deadline = std::chrono::steady_clock::now() + terminationWait;
  for (;;) {
    {
      std::lock_guard lock(shared->mutex);
      if (!shared->core || shared->core->sessionId != sessionId) return;
      const auto code = shared->core->process->exitCode();
      if (!code) return;
      if (code.value()) {
        shared->log("Core exited on its own: " + describeExitCode(*code.value()));
        shared->core.reset();
        return;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(exitPoll);
  }
}

// The caller holds the slot's lock.
HelperStatus terminateLocked(CoreManager::Shared& shared) {
  if (!shared.core) return {};
  shared.core->process->terminate();
  const auto deadline = std::chrono::steady_clock::now() + terminationWait;
  for (;;) {
    const auto code = shared.core->process->exitCode();
    if (!code) return HelperError::system(code.error());
    if (code.value()) {
      shared.core.reset();
      return {};
    }
    if (std::chrono::steady_clock::now() >= deadline) return HelperError("Core did not exit after termination");
    std::this_thread::sleep_for(exitPoll);
  }
}

std::string pathErrorText(const platform::SystemError& e) { return e.code ? e.text() : e.message; }

}  // namespace

CoreManager::CoreManager(CoreSettings settings) : shared_(std::make_shared<Shared>()) {
  if (!settings.selfPath) settings.selfPath = [] { return platform::executablePath(); };
  shared_->settings = std::move(settings);
}

CoreManager::~CoreManager() {
  std::lock_guard lock(shared_->mutex);
  shared_->core.reset();
}

platform::Result<fs::path> CoreManager::coreExecutablePath() const {
  auto self = shared_->settings.selfPath();
  if (!self) return self.error();
  const fs::path dir = self->parent_path();
  if (dir.empty()) return platform::SystemError{0, "helper executable has no parent directory"};
  return dir / std::string(coreExecutableName);
}

HttpResponse CoreManager::ping(const std::string& coreSha256) {
  const auto& expected = shared_->settings.expectedCoreDigest;
  if (coreSha256.size() != 64 || coreSha256 != expected) {
    shared_->log("Helper ping rejected a Core SHA256 mismatch");
    HttpResponse r = writeErrorBody(409, "coreSha256Mismatch", "Core SHA256 mismatch");
    r.headers.emplace_back(std::string(helperProtocolHeader), std::string(helperProtocolVersion));
    return r;
  }
  auto fail = [&](const std::string& text) {
    shared_->log("Helper ping failed: " + text);
    return textResponse(text, true);
  };
  const auto core = coreExecutablePath();
  if (!core) return fail(pathErrorText(core.error()));
  if (auto probed = detail::probeCoreFile(*core); !probed) return fail(probed.error().text());
  const auto self = shared_->settings.selfPath();
  if (!self) return fail(pathErrorText(self.error()));
  return textResponse(self->string());
}

HttpResponse CoreManager::start(const StartParams& params) {
  if (!isValidCoreAddress(params.address)) return writeErrorBody(400, "invalidRequest", "invalid Core address");
  if (!isValidSessionId(params.sessionId)) return writeErrorBody(400, "invalidRequest", "invalid Core session ID");
  std::lock_guard lock(shared_->mutex);
  if (auto stopped = terminateLocked(*shared_); !stopped) {
    shared_->log("Helper could not release the managed Core: " + stopped.error().message());
    return writeErrorBody(500, "coreStopFailed", stopped.error().message());
  }
  const auto path = coreExecutablePath();
  if (!path) return writeErrorBody(409, "coreVerificationFailed", pathErrorText(path.error()));
  auto verified = detail::openVerifiedCore(*path, shared_->settings.expectedCoreDigest);
  if (auto* error = std::get_if<HelperError>(&verified))
    return writeErrorBody(409, "coreVerificationFailed", error->message());
  // Stays open until the reply: the file that was hashed is the one started.
  const auto& file = std::get<detail::CoreFile>(verified);

  auto launched = detail::launchCore(file, *path, params.address);
  if (auto* error = std::get_if<HelperError>(&launched)) {
    shared_->log(error->message());
    HelperErrorBody body{"processLaunchFailed", error->message(), std::nullopt};
    if (error->osError()) body.details = HelperErrorDetails{static_cast<std::int32_t>(*error->osError())};
    return writeErrorBody(500, body);
  }
  auto& core = std::get<detail::LaunchedCore>(launched);
  const std::uint32_t pid = core.process->pid();
  try {
    std::thread(readCoreOutput, shared_, core.errorOutput, params.sessionId).detach();
  } catch (...) {
    detail::closeCoreOutputStream(core.errorOutput);
    core.process.reset();  // a core nobody reads or confines is not left running
    throw;
  }
  if (auto confined = core.process->confine(); !confined) {
    // Unconfined, no stop or shutdown could reach it: it is ended here.
    core.process.reset();
    shared_->log("Helper could not confine the Core: " + confined.error().message());
    return writeErrorBody(500, "internalError", "Core confinement failed: " + confined.error().message());
  }
  shared_->core = std::make_unique<ManagedCore>(ManagedCore{std::move(core.process), params.sessionId});
  return writeStartReply(StartReply{params.sessionId, pid});
}

HttpResponse CoreManager::stop(const StopParams& params) {
  if (!isValidSessionId(params.sessionId)) return writeErrorBody(400, "invalidRequest", "invalid Core session ID");
  std::lock_guard lock(shared_->mutex);
  if (!shared_->core) return writeStopReply(200, StopReply{params.sessionId, false, "notRunning"});
  if (shared_->core->sessionId != params.sessionId)
    return writeStopReply(409, StopReply{params.sessionId, false, "sessionMismatch"});
  if (auto stopped = terminateLocked(*shared_); !stopped) {
    shared_->log("Helper could not stop the managed Core: " + stopped.error().message());
    return writeErrorBody(500, "coreStopFailed", stopped.error().message());
  }
  return writeStopReply(200, StopReply{params.sessionId, true, std::nullopt});
}

HelperStatus CoreManager::terminateManagedCore() {
  std::lock_guard lock(shared_->mutex);
  return terminateLocked(*shared_);
}

std::optional<std::uint32_t> CoreManager::managedPid() const {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->core) return std::nullopt;
  return shared_->core->process->pid();
}

}  // namespace quorvex::helper
