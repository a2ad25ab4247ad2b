// Composite core operations: the core's home folder and geo databases set up
// before "core.init", profile ids turned into profile files, a built
// configuration read back from its spilled file, downloaded profiles
// decrypted and validated (a plain proxy list becomes a configuration), and
// empty inputs answered without a call.
#pragma once

#include "app/common/task.h"
#include "app/core/core_method.h"
#include "app/core/spilled_response.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// A profile file is age-encrypted and no key was given.
class AgeSecretKeyRequiredException : public AppException {
 public:
  AgeSecretKeyRequiredException() : AppException("AgeSecretKeyRequiredException") {}
};

inline constexpr std::array<const char*, 4> kGeoFileNames = {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb"};

struct CoreControllerOptions {
  // One core call: the core service's call client in the app.
  std::function<Task<CoreResult>(Json arguments, CoreMethod method)> invoke;
  std::function<Task<std::string>()> homeDir;
  std::function<Task<std::string>(std::string profileId)> profilePath;
  std::function<Task<std::string>()> tempFilePath;
  // The bytes of an asset such as "assets/data/GEOIP.dat".
  std::function<Task<std::string>(std::string asset)> loadAsset;
  const SpilledResponses* spills = nullptr;

  // The core service, the application paths and the assets beside the executable.
  static CoreControllerOptions defaults();
};

class CoreController {
 public:
  explicit CoreController(CoreControllerOptions options);

  Task<void> init(std::int64_t version);
  Task<void> ensureHomeDir();
  Task<void> initGeo();
  // The profile's configuration, with "rules" in place of "rule".
  Task<Json> readConfig(std::string profileId);
  Task<Json> getProfileOutbounds(std::string profileId);
  // The built configuration's text.
  Task<std::string> buildProfile(Json setupBase);
  // The problem text, or nothing when the file is (or has been made) a valid configuration.
  Task<std::optional<std::string>> validateProfile(std::string path, std::string ageKey);
  Task<std::optional<std::string>> validateConfigWithData(std::string bytes);
  Task<Json> validateProxies(std::vector<Json> proxies);
  Task<Json> validateFilters(std::vector<std::string> filters);
  Task<Json> decodeShareLinks(std::vector<std::string> lines);
  Task<Json> encodeShareLinks(std::vector<Json> proxies);

 private:
  Task<std::optional<std::string>> validateConfig(std::string path);
  CoreControllerOptions options_;
};

// The process-wide controller over the core service.
CoreController& coreController();

}  // namespace quorvex
