// Where a core pipe lives on this platform. The app serves
// "\\.\pipe\QuorvexVimoCore_<32 hex>"; here that is the Unix stream socket
// "<runtime>/pipe/QuorvexVimoCore_<32 hex>", with <runtime> being
// "$XDG_RUNTIME_DIR/quorvex", or "/tmp/quorvex-<uid>" when XDG_RUNTIME_DIR is
// unset. Never the abstract namespace: the socket must sit behind folder
// permissions.
#pragma once

#include <string>

struct sockaddr_un;

namespace quorvex::native_api {

// Longest socket path that fits sockaddr_un::sun_path with its terminator.
inline constexpr std::size_t kMaxSocketPathBytes = 107;

// The one name-to-path mapping. Throws std::invalid_argument for a name of
// another form and for a path too long for a socket address.
std::string pipeSocketPath(const std::string& pipeName);

// Creates the socket's folder and its parent with mode 0700 when missing and
// refuses (std::runtime_error) folders that are not ours, are symlinks or
// are open to others.
void preparePrivateSocketFolder(const std::string& socketPath);

// Fills `addr` for `socketPath`; throws std::invalid_argument when too long.
void fillSocketAddress(const std::string& socketPath, sockaddr_un& addr);

}  // namespace quorvex::native_api
