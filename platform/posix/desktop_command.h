// Running the desktop's own command-line tools (gsettings, nmcli) and
// reading what they print. POSIX only; private to the platform layer.
#pragma once

#include "platform/system_error.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::platform::posix {

struct CommandOutput {
  int exitCode = 0;
  std::string output;  // standard output; standard error is dropped
};

// The program's path in $PATH; none when it is not there.
std::optional<std::filesystem::path> findInPath(const std::string& program);

// Runs the program (found in $PATH) with the arguments; a program that has
// not ended within the limit is killed and answers ETIMEDOUT.
Result<CommandOutput> runCommand(const std::string& program, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace quorvex::platform::posix
