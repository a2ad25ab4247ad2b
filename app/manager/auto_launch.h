// Start at the user's login, kept in line with the autoLaunch setting. The
// entries are the ones Windows shows in its start-up settings: the Run value
// with the executable's path and its StartupApproved companion.
#pragma once

#include "app/common/task.h"

#include <string>

namespace quorvex::platform {
class Registry;
}

namespace quorvex {

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kStartupApprovedKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

class AutoLaunch {
 public:
  AutoLaunch(std::string appName, std::string executablePath, platform::Registry* registry = nullptr);

  Task<bool> isEnable();
  Task<bool> enable();
  Task<bool> disable();
  // Switches only when the current state differs; does not wait for the switch.
  Task<void> updateStatus(bool wanted);

 private:
  platform::Registry& registry();

  std::string appName_;
  std::string executablePath_;
  platform::Registry* registry_;
};

// "Quorvex_Vimo" and the running executable.
AutoLaunch& autoLaunch();

}  // namespace quorvex
