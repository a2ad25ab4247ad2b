// File locks, known folders, secret protection and the TCP owner table
// through the real Win32 calls under Wine.
#include "platform/file_lock.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/secret_protection.h"
#include "platform/system_error.h"
#include "platform/tcp_table.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <fstream>

namespace quorvex::platform {
namespace {

using namespace std::chrono_literals;

int lockInChild(const std::filesystem::path& file) {
  ProcessStartOptions options;
  options.program = testing::selfPath();
  options.arguments = {"--child", "lock", file.string()};
  auto child = startProcess(options);
  if (!child) return -1;
  auto code = child->wait(20s);
  // Two layers are opened here: the outer one says whether the wait itself worked, the inner
  // optional whether the child ended in time.
  return code && code->has_value() ? **code : -1;
}

TEST(WinFileLock, ExclusiveBetweenHandlesAndProcessesUntilReleased) {
  testing::TempDir dir;
  const auto file = dir.path() / "Quorvex.lock";
  // Five bytes are put in first, so the size check below shows that acquire empties a file left
  // behind rather than refusing it.
  std::ofstream(file) << "stale";
  {
    auto lock = FileLock::acquire(file);
    ASSERT_TRUE(lock.isHeld()) << lock.error().text();
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    // The hold belongs to the handle, not to the process, so a second attempt is refused even
    // here.
    auto second = FileLock::acquire(file);
    EXPECT_EQ(second.status(), FileLockStatus::heldByOther);
    EXPECT_EQ(lockInChild(file), static_cast<int>(FileLockStatus::heldByOther));
  }
  // The end of the block destroyed `lock` and gave up the hold, so the child can now take the same
  // file. Its own hold ends with its process.
  EXPECT_EQ(lockInChild(file), static_cast<int>(FileLockStatus::acquired));
  // acquire makes no folders. The failure stays apart from heldByOther and keeps the system's code
  // for a missing parent folder.
  auto inMissingFolder = FileLock::acquire(dir.path() / "missing" / "x.lock");
  EXPECT_EQ(inMissingFolder.status(), FileLockStatus::failed);
  EXPECT_EQ(inMissingFolder.error().code, static_cast<std::uint32_t>(ERROR_PATH_NOT_FOUND));
}

TEST(WinKnownFolders, FoldersExistAndTheExecutableIsThisProgram) {
  for (auto folder : {KnownFolder::roamingAppData, KnownFolder::localAppData, KnownFolder::temporary, KnownFolder::home}) {
    const auto path = knownFolderPath(folder);
    ASSERT_TRUE(path) << static_cast<int>(folder);
    EXPECT_TRUE(path->is_absolute()) << path->string();
    EXPECT_TRUE(std::filesystem::is_directory(*path)) << path->string();
  }
  // Downloads is given only when the folder exists.
  if (const auto downloads = knownFolderPath(KnownFolder::downloads)) {
    EXPECT_TRUE(std::filesystem::is_directory(*downloads));
  }
  // The name is fixed here, so renaming the built test program breaks this check.
  EXPECT_EQ(executablePath().value().filename(), "qv_platform_win_test.exe");
  EXPECT_TRUE(executablePath().value().is_absolute());
}

TEST(WinSecretProtection, RoundTripAndTamperedDataFails) {
  // 300 bytes run through all 256 byte values and start again (plain[256] is 0), so a value that
  // got special treatment, such as zero, would show.
  std::vector<std::uint8_t> plain(300);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i);
  // Zero bytes are valid input as well: they must seal without an error and open again as an empty
  // vector.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, plain.size()}) {
    const std::span<const std::uint8_t> part(plain.data(), size);
    auto sealed = secretProtector().protect(part);
    ASSERT_TRUE(sealed) << sealed.error().text();
    // The search looks for the first 16 plain bytes, which the parts of 0 and 1 bytes do not hold;
    // there it would say nothing.
    if (size > 16) {
      EXPECT_EQ(std::search(sealed->begin(), sealed->end(), plain.begin(), plain.begin() + 16), sealed->end());
    }
    auto opened = secretProtector().unprotect(*sealed);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ(*opened, std::vector<std::uint8_t>(part.begin(), part.end()));
  }
  auto sealed = secretProtector().protect(plain).value();
  // XOR with a value other than zero is sure to change the byte, so the data differs from what was
  // sealed and must be refused, not opened to something else.
  sealed[sealed.size() / 2] ^= 0x5a;
  EXPECT_FALSE(secretProtector().unprotect(sealed));
  EXPECT_FALSE(secretProtector().unprotect(std::vector<std::uint8_t>{1, 2, 3}));
}

// Makes one loopback connection inside this process, which should show as three rows: the client's
// end, the accepted end and the listener.
TEST(WinTcpTable, RowsOfOwnConnectionCarryThisProcess) {
  WSADATA wsa;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero from the initialisation, so the system picks a free one. getsockname
  // writes it back into `address`, which then serves as the target of connect.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  int size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const std::uint16_t serverPort = ntohs(address.sin_port);
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // One thread can do both ends, because connect completes against the listen queue before accept
  // is called.
  SOCKET accepted = accept(listener, nullptr, nullptr);
  sockaddr_in clientAddress{};
  size = sizeof clientAddress;
  getsockname(client, reinterpret_cast<sockaddr*>(&clientAddress), &size);
  const std::uint16_t clientPort = ntohs(clientAddress.sin_port);

  // Wine keeps sockets in its server and finds a row's process by the socket
  // among the processes' own descriptors, where a socket lands once the
  // process has sent on it; Windows knows the owner from the start.
  char byte = 'x';
  for (SOCKET s : {client, accepted}) ASSERT_EQ(send(s, &byte, 1, 0), 1);
  auto rows = readTcpTable();
  ASSERT_TRUE(rows) << rows.error().text();
  const std::uint32_t self = GetCurrentProcessId();
  const std::uint32_t loopback = 0x7f000001;
  // Compares whole rows: a single differing field counts as the row not being there.
  auto has = [&](TcpConnectionRow expected) {
    return std::find(rows->begin(), rows->end(), expected) != rows->end();
  };
  // The client's end has its own port as the local one; the accepted end below is the same pair
  // turned round.
  EXPECT_TRUE(has({self, loopback, clientPort, loopback, serverPort, tcpStateEstablished, -1}));
  // Wine attributes neither the accepted socket nor the listener (both made
  // by its server) to a process; their rows must still be there.
  EXPECT_TRUE(has({self, loopback, serverPort, loopback, clientPort, tcpStateEstablished, -1}) ||
              has({0, loopback, serverPort, loopback, clientPort, tcpStateEstablished, -1}));
  // A listener has no peer, so its remote address and port are zero.
  EXPECT_TRUE(has({self, loopback, serverPort, 0, 0, tcpStateListen, -1}) ||
              has({0, loopback, serverPort, 0, 0, tcpStateListen, -1}));
  for (SOCKET s : {accepted, client, listener}) closesocket(s);
  WSACleanup();
}

TEST(WinSystemError, MessagesCarryTheCode) {
  const auto denied = systemError(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(denied.message.empty());
  // System messages commonly end in a line break; left in, it would split text(), which puts the
  // code right behind the message.
  EXPECT_EQ(denied.message.back() == '\n' || denied.message.back() == '\r', false);
  EXPECT_EQ(denied.text(), denied.message + " (os error 5)");
  // The last error belongs to the thread and further Win32 calls may overwrite it, so it is set
  // directly before it is read.
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(lastSystemError().code, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace quorvex::platform
