// The app's few operating-system actions: the platform facade, the elevated
// start, and registering the helper service that runs the core with system
// rights (start it elevated with the install command, then wait until it
// answers).
#pragma once

#include "app/common/task.h"
#include "app/core/desktop/helper_client.h"
#include "app/models/enums.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvex {

// The English text of the banner shown when the core manifest is unusable.
inline constexpr const char* kHelperCorruptTip =
    "Helper service unavailable; TUN mode cannot be enabled. Reinstall Quorvex to restore it.";

// "install --owner-pid <pid>".
std::string installArguments(std::int64_t pid);

// True once the helper answers ready, false when 6 s have passed; pings at
// most once a second, each bounded by the time left.
Task<bool> waitForHelperService(HelperServiceClient& client);

// The last `limit` bytes of what the helper service wrote since it was first
// started (platform::serviceLogPath), none where there is no such log or it
// is empty. Logged when an installed service does not come up.
std::optional<std::string> helperServiceLogTail(std::size_t limit = 4096);

// installRequest starts the elevated installer and answers whether it launched.
Task<AuthorizeCode> registerHelperService(HelperServiceClient& client, std::function<Task<bool>()> installRequest,
                                          std::function<void()> showCorruptBanner);

class Windows {
 public:
  // Starts the file elevated; true when the shell's answer is above 32.
  bool runas(const std::string& file, const std::string& parameters, bool showWindow = true);
  Task<AuthorizeCode> registerService();

  // Set by whoever owns the banners; absent, the failure is only logged.
  std::function<void()> showCorruptBanner;
  // The client the registration asks; absent, the process-wide one.
  HelperServiceClient* client = nullptr;
};

// Present wherever the helper service exists (the POSIX build emulates it).
Windows* windows();

class System {
 public:
  // The major version of the operating system (the kernel's on POSIX).
  Task<int> init();
  Task<AuthorizeCode> authorizeCore();
  Task<void> exit() { return Task<void>::done(); }
  Task<void> back() { return Task<void>::done(); }
};

System& system();

}  // namespace quorvex
