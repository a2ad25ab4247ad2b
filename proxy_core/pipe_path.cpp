#include "proxy_core/pipe_path.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace quorvex::core {

namespace {

constexpr const char* kPipePrefix = "\\\\.\\pipe\\";
constexpr const char* kBaseName = "QuorvexVimoCore_";

bool isLowerHex(const std::string& s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string corePipeSocketPath(const std::string& pipeName) {
  if (!pipeName.empty() && pipeName.front() == '/') return pipeName;
  const std::string prefix = std::string(kPipePrefix) + kBaseName;
  if (pipeName.size() != prefix.size() + 32 || pipeName.compare(0, prefix.size(), prefix) != 0 ||
      !isLowerHex(pipeName.substr(prefix.size()))) {
    throw std::invalid_argument("Not a core pipe name: " + pipeName);
  }
  std::string runtime;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && *xdg != '\0') {
    runtime = std::string(xdg) + "/quorvex";
  } else {
    runtime = "/tmp/quorvex-" + std::to_string(::getuid());
  }
  return runtime + "/pipe/" + pipeName.substr(std::string(kPipePrefix).size());
}

}  // namespace quorvex::core
