// Composite core operations: the core's home folder and geo databases set up
// before "core.init", profile ids turned into profile files, a built
// configuration read back from its spilled file, downloaded profiles
// decrypted and validated (a plain proxy list becomes a configuration), the
// proxy groups built for display, and empty inputs answered without a call.
#pragma once

#include "app/common/task.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/models/profile.h"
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

// What a check knows of the profile beyond its file: its own providers live in
// the profile's provider folder, where the build points them, so the check
// sees the files the running configuration would use.
struct ProfileCheckScope {
  std::int64_t profileId = 0;
  std::string profilesPath;  // empty: the file is checked as it is
  // The name the user knows the file by ("profiles/1.yaml"), for messages.
  std::string displayName;
  // The user chose to keep only the proxies of a file the core refused.
  bool convertDroppingSections = false;
};

// What a check learns of a profile file before the core sees it.
struct ProfileShape {
  // Top-level sections other than "proxies", when the file is a mapping.
  std::vector<std::string> droppedSections;
  // False when the file could not be looked into (past the reader's limits).
  bool convertible = true;
  // The text the core checks instead of the file (its providers pointed at
  // the profile's provider folder); absent: the file as it is.
  std::optional<std::string> checkText;
};
ProfileShape inspectProfileFile(const std::string& path, const ProfileCheckScope& scope);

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
  // The problem text, or nothing when the file is (or has been made) a valid
  // configuration. A file that is not a configuration (share links, a bare
  // proxy list) is rewritten as its proxies; a configuration the core refused
  // is never cut down to its proxies unless the scope says the user chose it
  // (ProfileConversionOffer otherwise). Problem texts name files relative to
  // the data folder.
  Task<std::optional<std::string>> validateProfile(std::string path, std::string ageKey, ProfileCheckScope scope = {});
  Task<std::optional<std::string>> validateConfigWithData(std::string bytes, ProfileCheckScope scope = {});
  Task<std::vector<Group>> getProxiesGroups(std::string defaultTestUrl, DelayMap delayMap, TextMap selectedMap,
                                            ProxiesSortType sortType);
  Task<Issues> validateProxies(std::vector<Json> proxies);
  Task<Issues> validateFilters(std::vector<std::string> filters);
  Task<std::vector<std::vector<Json>>> decodeShareLinks(std::vector<std::string> lines);
  Task<std::vector<std::string>> encodeShareLinks(std::vector<Json> proxies);

 private:
  Task<std::optional<std::string>> validateShaped(std::string path, ProfileShape shape);
  Task<std::string> readableProblem(std::string problem, std::string path, ProfileCheckScope scope);

  CoreControllerOptions options_;
};

// The process-wide controller over the core service.
CoreController& coreController();

}  // namespace quorvex
