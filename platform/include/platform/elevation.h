// Starting a program with administrator rights ("runas"). POSIX has no
// elevation prompt: an administrator process starts it directly, any other
// gets a clear "not elevated" answer.
#pragma once

#include "platform/system_error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvex::platform {

enum class ElevatedStartStatus { started, notElevated, failed };

struct ElevatedStartResult {
  ElevatedStartStatus status = ElevatedStartStatus::failed;
  // The shell's answer: above 32 when started, 32 or less otherwise.
  std::intptr_t shellCode = 0;
  SystemError error;
};

// The program runs detached; nothing waits for it.
ElevatedStartResult startElevated(const std::filesystem::path& file, const std::vector<std::string>& arguments,
                                  bool showWindow = true);

}  // namespace quorvex::platform
