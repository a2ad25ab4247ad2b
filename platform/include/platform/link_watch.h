// Word from the system when a network interface or one of its addresses
// changes, without polling.
#pragma once

namespace quorvex::platform {

// A descriptor that becomes readable when an interface goes up or down or
// gains or loses an address (Linux: a route netlink socket; non-blocking,
// closed on exec); -1 where the system offers none (Win32, other POSIX
// systems, a sandbox without netlink), in which case the caller falls back.
int openLinkWatch();

// Reads and discards what is pending on the descriptor without blocking;
// false once it has failed (the caller then closes it and falls back).
bool drainLinkWatch(int fd);

void closeLinkWatch(int fd);

}  // namespace quorvex::platform
