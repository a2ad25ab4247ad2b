#pragma once

#include <string>

namespace quorvex::core {

// The app serves "\\.\pipe\QuorvexVimoCore_<32 hex>"; on this platform that
// name is a Unix stream socket "<runtime>/pipe/QuorvexVimoCore_<32 hex>" with
// <runtime> = $XDG_RUNTIME_DIR/quorvex, or /tmp/quorvex-<uid> without it.
// A name starting with "/" is taken as the socket path itself.
// Throws std::invalid_argument for any other form.
std::string corePipeSocketPath(const std::string& pipeName);

}  // namespace quorvex::core
