// Shared pieces of the helper's Windows tests: folders, the stand-in core,
// access lists, the helper executable and a tiny HTTP client on Winsock.
#pragma once

#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/secure_random.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::helper::testing {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline fs::path binDir() { return platform::executablePath().value().parent_path(); }

// A fresh folder in the temporary folder; the name has a space, as under
// "Program Files".
class TempDir {
 public:
  TempDir() {
    path_ = platform::knownFolderPath(platform::KnownFolder::temporary).value() /
            ("qv helper " + platform::secureRandomHex(6));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string sha256Hex(const std::string& data) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  unsigned char digest[32] = {};
  BCryptHash(alg, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), static_cast<ULONG>(data.size()),
             digest, sizeof digest);
  BCryptCloseAlgorithmProvider(alg, 0);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// Sets the access list (and the owner, when the text names one). Wine keeps
// only what Unix mode bits can say: the rights of everyone ("WD").
inline DWORD setAccess(const fs::path& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return GetLastError();
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  GetSecurityDescriptorOwner(sd, &owner, &defaulted);
  GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
  const DWORD r = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.wstring().c_str()), SE_FILE_OBJECT,
                                        (owner ? OWNER_SECURITY_INFORMATION : 0) | DACL_SECURITY_INFORMATION |
                                            PROTECTED_DACL_SECURITY_INFORMATION,
                                        owner, nullptr, dacl, nullptr);
  LocalFree(sd);
  return r;
}
// Full control for the system and Administrators, read and execute for the
// rest: what an installer leaves under Program Files.
inline constexpr const wchar_t* administratorsOnly = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;WD)";

struct Run {
  int code = -1;
  std::string error;
};

// Runs the program to its end, reading its error output. A run that is
// not over within `limit` is killed and fails the test with what it ran:
// a hung helper (Wine's service manager slow to come up on a fresh prefix)
// must not hold the whole stage until its outer time-out.
inline Run runProgram(const fs::path& exe, std::vector<std::string> args,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  platform::ProcessStartOptions options;
  options.program = exe;
  options.arguments = args;
  options.error = platform::ProcessStdio::pipe;
  auto child = platform::startProcess(options);
  // Wine on a freshly made prefix now and then fails a start with an
  // internal error (1359) while its own processes are still coming up;
  // Windows does not. The start is tried again, a second failure counts.
  for (int retry = 0; retry < 3 && !child && child.error().code == ERROR_INTERNAL_ERROR; ++retry) {
    std::this_thread::sleep_for(500ms);
    child = platform::startProcess(options);
  }
  if (!child) return {-2, child.error().text()};
  std::mutex m;
  std::condition_variable read;
  bool done = false, killed = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!read.wait_for(lock, limit, [&] { return done; })) {
      killed = true;
      (void)child->kill();
    }
  });
  Run run;
  char buf[1024];
  for (;;) {
    auto n = child->read(platform::ProcessStream::error, buf, sizeof buf);
    if (!n || *n == 0) break;
    run.error.append(buf, *n);
  }
  {
    std::lock_guard lock(m);
    done = true;
  }
  read.notify_one();
  watchdog.join();
  auto code = child->wait(30s);
  if (code && *code) run.code = **code;
  if (killed) {
    std::string line = exe.filename().string();
    for (const auto& a : args) line += " " + a;
    ADD_FAILURE() << "killed after " << limit.count() << " ms without ending: " << line;
    run.code = -3;
  }
  return run;
}

class Winsock {
 public:
  Winsock() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Winsock() { WSACleanup(); }
};

// Connects, sends the bytes and reads until the peer closes or 5 s pass.
inline std::string exchange(std::uint16_t port, const std::string& request) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(s);
    return "<connect failed>";
  }
  DWORD timeout = 5000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  send(s, request.data(), static_cast<int>(request.size()), 0);
  std::string out;
  char buf[4096];
  for (;;) {
    const int n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  closesocket(s);
  return out;
}

inline std::string get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}
inline std::string post(const std::string& target, const std::string& body) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string body(const std::string& response) {
  const auto end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

inline int status(const std::string& response) {
  if (response.size() < 12) return 0;
  return std::atoi(response.substr(9, 3).c_str());
}

}  // namespace quorvex::helper::testing
