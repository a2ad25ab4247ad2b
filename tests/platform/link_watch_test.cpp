#include "platform/link_watch.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace quorvex::platform {
namespace {

TEST(LinkWatch, OpensNonBlockingAndDrainsWithoutWaiting) {
  const int fd = openLinkWatch();
#if defined(__linux__)
  if (fd < 0) GTEST_SKIP() << "no route netlink socket here (a sandbox without it)";
  // A start-up that reads it from the event loop must never block on it,
  // and the core and helper started later must not inherit it.
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  // Nothing pending: returns at once, still usable.
  EXPECT_TRUE(drainLinkWatch(fd));
  EXPECT_TRUE(drainLinkWatch(fd));
  closeLinkWatch(fd);
#else
  EXPECT_EQ(fd, -1);
#endif
}

TEST(LinkWatch, NoDescriptorIsAFailureNotAWait) {
  EXPECT_FALSE(drainLinkWatch(-1));
  closeLinkWatch(-1);
}

}  // namespace
}  // namespace quorvex::platform
