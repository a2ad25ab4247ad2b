/*
 * Checks the TCP table in two ways: fixed text in the layout of the kernel's proc files goes
 * through the parser, and a live loopback connection goes through the full table. The first test
 * pins byte order, field positions and which rows are dropped. The second makes a child process
 * connect to a listener in this process, then looks for both sockets in the table and compares
 * their owners.
 */
#include "platform/process.h"
#include "platform/tcp_table.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvex::platform;

namespace {

TEST(TcpTable, ParsesKernelByteOrderAndKeepsOnlyIpv4) {
  // Addresses are hex in the machine's little-endian order, so 0100007F is 0x7f000001, or
  // 127.0.0.1. Ports are plain hex: 1F90 is 8080. State 0A is listening and 01 is established. The
  // header and the garbage line must yield no row.
  const std::string v4 =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 12345 1 0 100 0 0 10 0\n"
      "   1: 0100007F:CE2A 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 777 1 0 20 4 30 10 -1\n"
      "   2: garbage line\n";
  const auto rows = detail::parseProcNetTcp(v4, false);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].row.localAddress, 0x7f000001u);
  EXPECT_EQ(rows[0].row.localPort, 8080);
  EXPECT_EQ(rows[0].inode, 12345u);
  EXPECT_EQ(rows[0].row.state, tcpStateListen);
  EXPECT_EQ(rows[0].row.ownerUid, 0);
  EXPECT_EQ(rows[1].row.state, tcpStateEstablished);
  EXPECT_EQ(rows[1].row.ownerUid, 1000);
  EXPECT_EQ(rows[1].row.localPort, 0xCE2A);
  EXPECT_EQ(rows[1].row.remoteAddress, 0x7f000001u);
  EXPECT_EQ(rows[1].row.remotePort, 8080);

  // An IPv4 address inside IPv6 has FFFF0000 as its third group and the address as its fourth:
  // 0200A8C0 turns into 0xc0a80002. Port 0050 is 80.
  const std::string v6 =
      "  sl  local_address                         remote_address                        st\n"
      "   0: 0000000000000000FFFF00000100007F:0050 0000000000000000FFFF00000200A8C0:D431 01 00000000:00000000 "
      "00:00000000 00000000     0        0 99 1\n"
      "   1: 00000000000000000000000001000000:0050 00000000000000000000000000000000:0000 0A 00000000:00000000 "
      "00:00000000 00000000     0        0 98 1\n";
  const auto mapped = detail::parseProcNetTcp(v6, true);
  ASSERT_EQ(mapped.size(), 1u);  // ::1 is not an IPv4 connection
  EXPECT_EQ(mapped[0].row.localAddress, 0x7f000001u);
  EXPECT_EQ(mapped[0].row.localPort, 80);
  EXPECT_EQ(mapped[0].row.remoteAddress, 0xc0a80002u);  // 192.168.0.2
}

TEST(TcpTable, FindsTheChildProcessOwningTheClientEnd) {
  // Close-on-exec keeps the listener out of the child, so this process stays its only owner and
  // the pid check at the end has one right answer.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0, so the kernel picks a free one; getsockname below fetches it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);

  // Bash opens the connection as descriptor 3, then exec replaces it with sleep. The pid stays the
  // same and the descriptor stays open, so the child's pid owns the client end.
  auto child = startProcess(
      {"/bin/bash", {"-c", "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + "; exec sleep 30"}, std::nullopt});
  ASSERT_TRUE(child) << child.error().text();
  pollfd p{listener, POLLIN, 0};
  // Waits at most 10 s for the connection, so a child that fails to connect can't hang the test in
  // accept.
  ASSERT_EQ(::poll(&p, 1, 10000), 1);
  sockaddr_in peer{};
  len = sizeof peer;
  const int conn = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  ASSERT_GE(conn, 0);

  auto table = readTcpTable();
  ASSERT_TRUE(table) << table.error().text();
  const TcpConnectionRow* client = nullptr;
  // Both ends of the connection are in the table. The client end is the row whose local side is
  // the peer accept reported; table values are in host order, hence ntohl and ntohs.
  for (const auto& row : *table)
    if (row.localAddress == ntohl(peer.sin_addr.s_addr) && row.localPort == ntohs(peer.sin_port) &&
        row.remotePort == port) {
      client = &row;
      break;
    }
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->owningPid, child->pid());
  EXPECT_EQ(client->remoteAddress, 0x7f000001u);
  EXPECT_EQ(client->ownerUid, static_cast<std::int64_t>(::geteuid()));
  bool listenerSeen = false;
  for (const auto& row : *table)
    listenerSeen |= row.state == tcpStateListen && row.localPort == port && row.owningPid == static_cast<std::uint32_t>(::getpid());
  EXPECT_TRUE(listenerSeen);

  ::close(conn);
  ::close(listener);
  child->kill();
  child->wait();
}

}  // namespace
