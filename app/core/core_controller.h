// Composite core operations: the core's home folder and geo databases set up
// before "core.init", profile ids turned into profile files, a built
// configuration read back from its spilled file, downloaded profiles
// decrypted and validated (a plain proxy list becomes a configuration), the
// proxy groups built for display, and empty inputs answered without a call.
#pragma once

#include "app/common/task.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/common/compute.h"
#include "app/core/spilled_response.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {

// A profile file is age-encrypted and no key was given.
class AgeSecretKeyRequiredException : public AppException {
 public:
  AgeSecretKeyRequiredException() : AppException("AgeSecretKeyRequiredException") {}
};

// A set-up that ran beside a companion task and one of the two failed; it
// carries both outcomes (a null pointer for the side that succeeded).
class ParallelWaitException : public AppException {
 public:
  ParallelWaitException(std::exception_ptr setupError, std::exception_ptr companionError);
  const std::exception_ptr& setupError() const { return setupError_; }
  const std::exception_ptr& companionError() const { return companionError_; }

 private:
  std::exception_ptr setupError_;
  std::exception_ptr companionError_;
};

inline constexpr std::array<const char*, 4> kGeoFileNames = {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb"};

// The file of an asset key such as "assets/data/GEOIP.dat": the app's assets
// ship in its "data" folder beside the executable, under the key's path.
std::string appAssetPath(std::string_view asset);
// The bytes of an asset, read off the event loop.
Task<std::string> loadAppAsset(std::string asset);

struct CoreControllerOptions {
  // The typed core operations: the core service in the app, a fake in tests.
  CoreHandlerInterface* handler = nullptr;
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
  using Issues = CoreHandlerInterface::Issues;

  explicit CoreController(CoreControllerOptions options);

  // The plain operations, for everything that is not composite here.
  CoreHandlerInterface& handler() const { return *options_.handler; }

  Task<void> init(std::int64_t version);
  Task<void> ensureHomeDir();
  Task<void> initGeo();
  // With a companion, both run at once and both must succeed; a failure of
  // either is a ParallelWaitException holding both outcomes.
  Task<void> setupConfig(SetupParams params, std::function<Task<void>()> companion = {});
  // The profile's configuration, with "rules" in place of "rule".
  Task<Json> readConfig(std::string profileId);
  // The profile's base without "rule" in its configuration, and the profile file's path.
  Task<std::pair<ProfileBase, std::string>> getProfileBase(std::string profileId);
  Task<Json> getProfileOutbounds(std::string profileId);
  // The built configuration's text.
  Task<std::string> buildProfile(SetupBase base);
  Task<std::string> buildProfile(Json setupBase);
  // The problem text, or nothing when the file is (or has been made) a valid configuration.
  Task<std::optional<std::string>> validateProfile(std::string path, std::string ageKey);
  Task<std::optional<std::string>> validateConfigWithData(std::string bytes);
  Task<std::vector<Group>> getProxiesGroups(std::string defaultTestUrl, DelayMap delayMap, TextMap selectedMap,
                                            ProxiesSortType sortType);
  Task<Issues> validateProxies(std::vector<Json> proxies);
  Task<Issues> validateFilters(std::vector<std::string> filters);
  Task<std::vector<std::vector<Json>>> decodeShareLinks(std::vector<std::string> lines);
  Task<std::vector<std::string>> encodeShareLinks(std::vector<Json> proxies);

 private:
  CoreControllerOptions options_;
};

// The process-wide controller over the core service.
CoreController& coreController();

}  // namespace quorvex
