#include "proxy_core/pipe_connection.h"
#include "proxy_core/pipe_path.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Every carried connection takes two descriptors: the default soft limit
// (often 1024, or 256) would refuse clients long before the machine must.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);  // a refusal keeps the old limit
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: QuorvexVimoCore.exe <pipe name>" << std::endl;
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  raiseDescriptorLimit();
  std::string socketPath;
  try {
    socketPath = quorvex::core::corePipeSocketPath(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 2;
  }
  quorvex::core::CoreServiceOptions options;
  // With system rights (started by the helper service) the core opens only
  // files inside its home folder.
  const char* confined = std::getenv("QUORVEX_CORE_CONFINED");
  options.confined = ::geteuid() == 0 || (confined != nullptr && std::strcmp(confined, "1") == 0);
  const int code = quorvex::core::runCore(socketPath, options);
  std::cout.flush();
  std::cerr.flush();
  // Skip static destructors: a download thread may still be unwinding.
  std::_Exit(code);
}
