// Small helpers of the Windows platform tests.
#pragma once

#include "platform/known_folders.h"
#include "platform/secure_random.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quorvex::platform::testing {

// A fresh folder in the temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    const auto temp = knownFolderPath(KnownFolder::temporary);
    if (!temp) throw std::runtime_error("no temporary folder");
    path_ = *temp / ("qv-win-test-" + secureRandomHex(8));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::filesystem::path selfPath() { return executablePath().value(); }

}  // namespace quorvex::platform::testing
