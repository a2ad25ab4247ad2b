// The helper executable's command line: install, uninstall, or the service
// role that the service manager starts with the owner's SID.
#pragma once

#include "helper/service/windows/helper_error.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace quorvex::helper {

struct InstallCommand {
  std::uint32_t ownerPid = 0;
  bool operator==(const InstallCommand&) const = default;
};
struct UninstallCommand {
  bool operator==(const UninstallCommand&) const = default;
};
struct RunCommand {
  std::string ownerSid;
  bool operator==(const RunCommand&) const = default;
};
using HelperCommand = std::variant<InstallCommand, UninstallCommand, RunCommand>;

// Arguments after the program name.
std::variant<HelperCommand, HelperError> parseHelperCommand(const std::vector<std::string>& arguments);
bool isSidArgument(const std::string& text);
std::optional<std::uint32_t> parseProcessIdArgument(const std::string& text);

// The entry: runs the role, prints a failure's report to standard error and
// answers the exit code (0 or 1).
int helperMain(const std::vector<std::string>& arguments, const std::string& coreDigest);
// The arguments of this process after the program name (Windows: split from
// the wide command line, as UTF-8; invalid text stays as unpaired bytes).
std::vector<std::string> processArguments(int argc, char** argv);

}  // namespace quorvex::helper
