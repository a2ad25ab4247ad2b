#include "platform/link_watch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__)
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#endif

namespace quorvex::platform {

int openLinkWatch() {
#if defined(__linux__)
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return -1;
  }
  return fd;
#else
  return -1;
#endif
}

bool drainLinkWatch(int fd) {
  if (fd < 0) return false;
  char buffer[8192];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    // The kernel dropped messages for want of room: the next read of the
    // interfaces sees the state all the same.
    if (errno == ENOBUFS) continue;
    return false;
  }
}

void closeLinkWatch(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace quorvex::platform
