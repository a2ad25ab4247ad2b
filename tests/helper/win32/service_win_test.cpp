// The helper executable under Wine's service control manager: its command
// line, the location check, install, the published port, the HTTP API with
// the owner check, the core on a named pipe, and uninstall.
#include "helper/service/hub/helper_server.h"
#include "helper/service/windows/service_install.h"
#include "platform/account.h"
#include "platform/registry.h"
#include "platform/service_control.h"
#include "win_helper_support.h"

#include <algorithm>

namespace quorvex::helper {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
namespace fs = std::filesystem;

const fs::path helperExe() { return testing::binDir() / "QuorvexVimoHelperService.exe"; }

TEST(WinHelperCommandLine, RefusalsAndTheDispatcherOutsideTheServiceManager) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, "Error: the helper service was registered without an owner; reinstall it\n"},
      {{"uninstall", "extra"}, "Error: unknown helper command: uninstall\n"},
      {{"install", "--owner-pid"}, "Error: install takes exactly --owner-pid <pid>\n"},
      {{"install", "--owner-pid", "0"}, "Error: --owner-pid is not a process ID\n"},
      {{"--owner-sid", "s-1-5-18"}, "Error: --owner-sid is not a SID\n"},
      {{"install", "--owner-pid", "4294967295"},
       "Error: read the account of process 4294967295\n\nCaused by:\n    " +
           platform::systemError(ERROR_INVALID_PARAMETER).text() + "\n"},
      {{"--owner-sid", "S-1-5"}, "Error: IO error in winapi call\n\nCaused by:\n    " +
                                     platform::systemError(1063).text() + "\n"},
  };
  for (const auto& c : cases) {
    const auto run = testing::runProgram(helperExe(), c.args);
    EXPECT_EQ(run.code, 1) << ::testing::PrintToString(c.args);
    EXPECT_EQ(run.error, c.error) << ::testing::PrintToString(c.args);
  }
}

// Wine gives every file the account that runs it as owner and derives the
// access list from the Unix mode bits, so only the rights of others show.
TEST(WinHelperLocation, WineShowsOnlyOthersRightsAndThoseAreRefused) {
  TempDir dir;
  const auto exe = dir.path() / "QuorvexVimoHelperService.exe";
  testing::writeFile(exe, "helper");
  const auto refused = [&](const fs::path& who) {
    return "Error: check\n" + who.string() + " can be changed by accounts other than administrators";
  };
  auto describe = [](const HelperStatus& s) { return s ? std::string("ok") : "Error: check\n" + s.error().message(); };
  EXPECT_EQ(describe(checkHelperLocation(exe)), "ok");
  ASSERT_EQ(testing::setAccess(exe, L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1201bf;;;WD)"), 0u);  // everyone writes
  EXPECT_EQ(describe(checkHelperLocation(exe)), refused(exe));
  ASSERT_EQ(testing::setAccess(exe, testing::administratorsOnly), 0u);
  EXPECT_EQ(describe(checkHelperLocation(exe)), "ok");
  // Adding files to the folder is enough to plant a library beside the helper.
  ASSERT_EQ(testing::setAccess(dir.path(), L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200af;;;WD)"), 0u);
  EXPECT_EQ(describe(checkHelperLocation(exe)), refused(dir.path()));
  ASSERT_EQ(testing::setAccess(dir.path(), testing::administratorsOnly), 0u);
  EXPECT_EQ(describe(checkHelperLocation(exe)), "ok");
  EXPECT_FALSE(checkHelperLocation(dir.path() / "missing.exe"));
}

class WinHelperService : public ::testing::Test {
 protected:
  void SetUp() override {
    // The helper and its core in a folder of their own, as an installer
    // leaves them: only administrators may change them.
    exe_ = dir_.path() / "QuorvexVimoHelperService.exe";
    core_ = dir_.path() / "QuorvexVimoCore.exe";
    fs::copy_file(helperExe(), exe_);
    fs::copy_file(testing::binDir() / "QuorvexVimoCore.exe", core_);
    coreBytes_ = testing::readFile(core_);
    digest_ = testing::sha256Hex(coreBytes_);
    for (const auto& p : {exe_, core_, dir_.path()}) ASSERT_EQ(testing::setAccess(p, testing::administratorsOnly), 0u);
  }
  void TearDown() override { testing::runProgram(exe_, {"uninstall"}); }

  std::optional<std::uint16_t> port() const {
    auto v = platform::systemRegistry().dwordValue(platform::RegistryHive::localMachine, helperRuntimeKey, "Port");
    if (!v) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
  }

  // Wine learns which process a socket belongs to only when the process
  // has sent on it, so the helper may refuse a connection that it checks
  // before the first bytes; an owner simply connects again.
  std::string ownerCall(const std::string& request) {
    std::string reply;
    const auto published = port();
    if (!published) {
      ADD_FAILURE() << "the helper published no port";
      return reply;
    }
    // Up to 30 s in all: Wine on a loaded machine is slow to learn the
    // socket's owner, and each exchange may wait 5 s for a reply.
    // What the wait saw, for the failure: refusals (closed without a
    // reply) and the slowest of them tell a slow owner lookup apart from a
    // helper that stopped answering.
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + 30s;
    int attempts = 0, refusals = 0, connectFailures = 0;
    std::chrono::milliseconds slowest{0};
    while (reply.empty() && std::chrono::steady_clock::now() < end) {
      const auto began = std::chrono::steady_clock::now();
      reply = testing::exchange(*published, request);
      ++attempts;
      slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - began));
      if (reply == "<connect failed>") {
        ++connectFailures;
        reply.clear();
      } else if (reply.empty()) {
        ++refusals;
      }
      if (reply.empty()) std::this_thread::sleep_for(100ms);
    }
    if (reply.empty()) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      ADD_FAILURE() << "no reply within 30 s to " << request.substr(0, request.find('\r')) << " on port " << *published
                    << ": " << attempts << " attempts in " << waited.count() << " ms, " << refusals
                    << " closed without a reply, " << connectFailures << " not connected, the slowest took "
                    << slowest.count() << " ms";
    }
    return reply;
  }

  std::string serviceCommandLine() {
    auto manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    auto service = OpenServiceW(manager, L"QuorvexVimoHelperService", SERVICE_QUERY_CONFIG);
    std::string out;
    if (service) {
      DWORD needed = 0;
      QueryServiceConfigW(service, nullptr, 0, &needed);
      std::vector<unsigned char> buffer(needed);
      auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
      if (QueryServiceConfigW(service, config, needed, &needed)) {
        const std::wstring path = config->lpBinaryPathName;
        out = fs::path(path).string() + " start " + std::to_string(config->dwStartType);
      }
      CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return out;
  }

  DWORD serviceOpenError() {
    auto manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    auto service = OpenServiceW(manager, L"QuorvexVimoHelperService", SERVICE_QUERY_STATUS);
    const DWORD error = service ? 0 : GetLastError();
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return error;
  }

  testing::Winsock winsock_;
  TempDir dir_;
  fs::path exe_, core_;
  std::string coreBytes_, digest_;
};

// A pipe server like the app's, waiting for the core to connect.
struct PipeServer {
  explicit PipeServer(const std::string& name) {
    handle = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 4096, 4096, 0,
                              nullptr);
    event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    overlapped.hEvent = event;
    if (!ConnectNamedPipe(handle, &overlapped) && GetLastError() == ERROR_PIPE_CONNECTED) SetEvent(event);
  }
  ~PipeServer() {
    CloseHandle(handle);
    CloseHandle(event);
  }
  // The connected client's process id, 0 when none came.
  std::uint32_t clientPid(DWORD waitMs = 10000) {
    if (WaitForSingleObject(event, waitMs) != WAIT_OBJECT_0) return 0;
    ULONG pid = 0;
    return GetNamedPipeClientProcessId(handle, &pid) ? pid : 0;
  }
  HANDLE handle;
  HANDLE event;
  OVERLAPPED overlapped{};
};

std::uint32_t pidOf(const std::string& startReply) {
  const auto at = startReply.find("\"pid\":");
  return at == std::string::npos ? 0 : static_cast<std::uint32_t>(std::stoul(startReply.substr(at + 6)));
}

TEST_F(WinHelperService, InstallServeStartStopAndUninstall) {
  const auto sid = platform::currentAccountSid();
  const auto installed = testing::runProgram(exe_, {"install", "--owner-pid", std::to_string(GetCurrentProcessId())});
  ASSERT_EQ(installed.code, 0) << installed.error;
  EXPECT_EQ(installed.error, "");
  // The path has a space: it is quoted, the owner's SID is not.
  EXPECT_EQ(serviceCommandLine(), "\"" + exe_.string() + "\" --owner-sid " + sid + " start 2");
  ASSERT_TRUE(port());
  ASSERT_NE(*port(), 0);

  // A Linux process is of no Windows account: closed without a reply.
  if (const char* handshake = std::getenv("QV_LINUX_HANDSHAKE")) {
    const fs::path folder = handshake;
    testing::writeFile(folder / "port.tmp", std::to_string(*port()));
    fs::rename(folder / "port.tmp", folder / "port");
    std::string received;
    for (int i = 0; i < 200 && received.empty(); ++i, std::this_thread::sleep_for(50ms))
      if (fs::exists(folder / "result")) received = testing::readFile(folder / "result");
    EXPECT_EQ(received, "0\n") << "bytes that the Linux client received";
  }

  auto ping = ownerCall(testing::get("/ping?coreSha256=" + digest_));
  EXPECT_EQ(testing::status(ping), 200) << ping;
  EXPECT_EQ(testing::body(ping), exe_.string());
  EXPECT_NE(ping.find("x-quorvex-helper-protocol: 8"), std::string::npos) << ping;
  ping = ownerCall(testing::get("/ping?coreSha256=" + std::string(64, '0')));
  EXPECT_EQ(testing::status(ping), 409);
  EXPECT_EQ(testing::body(ping), R"({"code":"coreSha256Mismatch","message":"Core SHA256 mismatch"})");

  // The core connects to the app's pipe; the pipe names the process that
  // the helper reported.
  const std::string session = platform::secureRandomHex(16);
  const std::string pipe = "\\\\.\\pipe\\QuorvexVimoCore_" + session;
  auto server = std::make_unique<PipeServer>(pipe);
  const auto body = R"({"address":")" + std::string("\\\\\\\\.\\\\pipe\\\\QuorvexVimoCore_") + session +
                    R"(","sessionId":")" + session + "\"}";
  const auto started = ownerCall(testing::post("/start", body));
  ASSERT_EQ(testing::status(started), 200) << started;
  const std::uint32_t pid = pidOf(testing::body(started));
  EXPECT_EQ(testing::body(started), R"({"sessionId":")" + session + R"(","pid":)" + std::to_string(pid) + "}");
  EXPECT_EQ(server->clientPid(), pid);
  EXPECT_TRUE(platform::isProcessAlive(pid));
  std::string logs;
  for (int i = 0; i < 100 && logs.find("core started") == std::string::npos; ++i, std::this_thread::sleep_for(50ms))
    logs = testing::body(ownerCall(testing::get("/logs")));
  EXPECT_NE(logs.find("core started " + pipe + " argc 2"), std::string::npos) << logs;

  const std::string other = platform::secureRandomHex(16);
  const auto mismatch = ownerCall(testing::post("/stop", R"({"sessionId":")" + other + "\"}"));
  EXPECT_EQ(testing::status(mismatch), 409);
  EXPECT_EQ(testing::body(mismatch), R"({"sessionId":")" + other + R"(","stopped":false,"reason":"sessionMismatch"})");
  const auto stopped = ownerCall(testing::post("/stop", R"({"sessionId":")" + session + "\"}"));
  EXPECT_EQ(testing::body(stopped), R"({"sessionId":")" + session + R"(","stopped":true})");
  EXPECT_FALSE(platform::isProcessAlive(pid));
  server.reset();

  // A core file with another digest is refused.
  testing::writeFile(core_, coreBytes_ + "tampered");
  const auto refused = ownerCall(testing::post("/start", body));
  EXPECT_EQ(testing::status(refused), 409);
  EXPECT_EQ(testing::body(refused), R"({"code":"coreVerificationFailed","message":"Core executable SHA256 mismatch"})");

  // Uninstalling stops the service, which ends the core it still manages.
  testing::writeFile(core_, coreBytes_);
  PipeServer again(pipe);
  const auto restarted = ownerCall(testing::post("/start", body));
  ASSERT_EQ(testing::status(restarted), 200) << restarted;
  const std::uint32_t second = pidOf(testing::body(restarted));
  EXPECT_EQ(again.clientPid(), second);
  const auto removed = testing::runProgram(exe_, {"uninstall"});
  EXPECT_EQ(removed.code, 0) << removed.error;
  EXPECT_EQ(serviceOpenError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  EXPECT_FALSE(platform::systemRegistry().keyExists(platform::RegistryHive::localMachine, helperRuntimeKey));
  EXPECT_FALSE(platform::isProcessAlive(second));
}

// Wine gives every process the same account, so the other account is the
// service's configured owner instead.
TEST_F(WinHelperService, ConnectionsOfAnotherAccountAreClosedUnanswered) {
  {
    auto manager = platform::openServiceManager(platform::service_access::managerConnect |
                                                platform::service_access::managerCreateService);
    ASSERT_TRUE(manager);
    platform::ServiceConfig config;
    config.name = config.displayName = std::string(helperServiceName);
    config.binaryPathName = helperLaunchCommand(exe_, "S-1-5-21-1-2-3-1001");
    auto service = platform::createService(*manager, config, platform::service_access::start);
    ASSERT_TRUE(service) << service.error().text();
    ASSERT_TRUE(platform::startService(*service));
  }
  for (int i = 0; i < 100 && !port(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(port()) << "the started service published no port within 5 s";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(testing::exchange(*port(), testing::get("/logs")), "");
  const auto removed = testing::runProgram(exe_, {"uninstall"});
  EXPECT_EQ(removed.code, 0) << removed.error;
  EXPECT_FALSE(port());
}

TEST_F(WinHelperService, InstallRefusesALocationThatUsersMayChange) {
  ASSERT_EQ(testing::setAccess(dir_.path(), L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;WD)"), 0u);
  const auto run = testing::runProgram(exe_, {"install", "--owner-pid", std::to_string(GetCurrentProcessId())});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.error, "Error: check helper executable location\n\nCaused by:\n    " + dir_.path().string() +
                           " can be changed by accounts other than administrators\n");
  EXPECT_EQ(serviceOpenError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
}

}  // namespace
}  // namespace quorvex::helper
