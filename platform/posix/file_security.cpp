#include "platform/file_security.h"

#include <sys/stat.h>

namespace quorvex::platform {

Result<std::optional<std::string>> nonAdministratorWriter(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return lastSystemError();
  if (st.st_uid != 0) return std::optional<std::string>("owner uid " + std::to_string(st.st_uid));
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::optional<std::string>("group or others may write");
  return std::optional<std::string>();
}

}  // namespace quorvex::platform
