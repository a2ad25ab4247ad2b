// A profile: one configuration the user can run, with its source, update
// policy, selections and overrides; plus the operations on its file.
#pragma once

#include "app/common/app_exception.h"
#include "app/models/date_time.h"
#include "app/models/enums.h"
#include "app/models/profile_overrides.h"
#include "app/models/record.h"
#include "app/models/subscription_info.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

namespace record {
using SafeProfileOverrides = SafeSection<ProfileOverrides, &ProfileOverrides::safeFromJson>;
}  // namespace record

using TextSet = OrderedSet<std::string>;

constexpr Int kMicrosPerDay = 86400LL * 1000000LL;

#define QV_PROFILE_FIELDS(F)                                                                        \
  F(Int, id, "id", 0, record::Required)                                                             \
  F(ProfileType, type, "type", ProfileType::file, record::Std)                                      \
  F(std::string, label, "label", "", record::Std)                                                   \
  F(std::optional<std::string>, currentGroupName, "currentGroupName", std::nullopt, record::Std)    \
  F(std::string, url, "url", "", record::Std)                                                       \
  F(std::string, ageSecretKey, "ageSecretKey", "", record::SetFlag)                                 \
  F(std::optional<DateTime>, lastUpdateDate, "lastUpdateDate", std::nullopt, record::Std)           \
  F(Int, autoUpdateDuration, "autoUpdateDuration", kMicrosPerDay, record::Required)                 \
  F(std::optional<SubscriptionInfo>, subscriptionInfo, "subscriptionInfo", std::nullopt, record::Std) \
  F(bool, autoUpdate, "autoUpdate", true, record::Std)                                              \
  F(TextMap, selectedMap, "selectedMap", {}, record::Std)                                           \
  F(TextSet, unfoldSet, "unfoldSet", {}, record::Std)                                               \
  F(ExtendType, extendType, "extendType", ExtendType::standard, record::Std)                        \
  F(std::optional<Int>, scriptId, "scriptId", std::nullopt, record::Std)                            \
  F(std::optional<std::string>, matchTarget, "matchTarget", std::nullopt, record::Std)              \
  F(std::optional<Int>, order, "order", std::nullopt, record::Std)                                  \
  F(ProfileOverrides, overrides, "overrides", {}, record::SafeProfileOverrides)

struct Profile {
  QV_RECORD(Profile, QV_PROFILE_FIELDS)
  // A copy keeps the id and the type.
  static void keepFixed(Profile& copy, const Profile& original) {
    copy.id = original.id;
    copy.type = original.type;
  }
  // The nested copy: an edit of the overrides, everything else unchanged.
  template <class Edit>
  Profile copyWithOverrides(Edit&& edit) const {
    Profile copy = *this;
    copy.overrides = overrides.copyWith(std::forward<Edit>(edit));
    return copy;
  }

  // A url profile when url is not empty, else a file profile.
  static Profile normal(const std::optional<std::string>& label = std::nullopt, const std::string& url = "");
  static Profile custom(const std::string& label);

  std::string realLabel() const;
  // The URL's host for a web URL, else the id.
  std::string defaultLabel() const;
  std::string updatingKey() const { return "profile_" + std::to_string(id); }
  // A file name: never holds a separator, "..", or a reserved device name.
  std::string exportFileName() const;
  // <profilesDir>/<id>.yaml
  std::string filePath(const std::string& profilesDir) const;
};

// Validator: given the temporary file's path and the age key, nullopt when
// the configuration is acceptable, else the message to show. It may
// rewrite the file; what the file then holds is stored.
using ProfileValidator = std::function<std::optional<std::string>(const std::string& path, const std::string& ageKey)>;

// The core refused a profile that it could still read as a list of proxies.
// Keeping only those would drop the file's other sections, so that is for the
// user to choose, never done on the way. what() is the core's problem text.
class ProfileConversionOffer : public MessageException {
 public:
  ProfileConversionOffer(std::string problem, std::vector<std::string> dropped, std::size_t proxyCount)
      : MessageException(std::move(problem)), dropped_(std::move(dropped)), proxyCount_(proxyCount) {}
  // The file's top-level sections that a conversion would lose, in file order.
  const std::vector<std::string>& dropped() const { return dropped_; }
  std::size_t proxyCount() const { return proxyCount_; }

 private:
  std::vector<std::string> dropped_;
  std::size_t proxyCount_;
};

// New configuration bytes in a temporary file beside the profile's file,
// waiting for the validator. Dropped without commit, the file is removed.
class StagedProfileFile {
 public:
  explicit StagedProfileFile(std::string path) : path_(std::move(path)) {}
  StagedProfileFile(StagedProfileFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  StagedProfileFile& operator=(StagedProfileFile&&) = delete;
  StagedProfileFile(const StagedProfileFile&) = delete;
  ~StagedProfileFile();
  // The validator may rewrite this file; what it then holds is stored.
  const std::string& path() const { return path_; }
  // Renames the file over the profile's; the copy carries lastUpdateDate now.
  Profile commit(const Profile& profile, const std::string& profilesDir);

 private:
  std::string path_;
};

// Throws FormatException for bodies above kMaxProfileBytes, AppException
// when the folder or file cannot be written.
StagedProfileFile stageProfileFile(const std::string& profilesDir, const std::string& bytes);

// Validates bytes and replaces the profile's file atomically (a temporary
// file in the same folder, renamed over the old one): a refusal, a crash or
// a full disk leaves the old file as it was. A refusal throws
// MessageException with the validator's text. The returned copy carries
// lastUpdateDate now.
Profile saveProfileFile(const Profile& profile, const std::string& profilesDir, const std::string& bytes,
                        const ProfileValidator& validator);

// Makes a text safe as a file name: separators, control characters and
// characters that desktop systems refuse become "_", "." and ".." and
// reserved device names get a "_" prefix; nullopt when nothing is left.
std::optional<std::string> sanitizeFileName(const std::string& name);

// The label a downloaded profile takes: the user's own, else the server's
// file name (sanitised), else defaultLabel.
std::string downloadLabel(const Profile& profile, const std::optional<std::string>& serverFileName);

// The profile as a download leaves it: the label downloadLabel gives and the
// subscription information of the "subscription-userinfo" header (all zero
// when the header is absent).
Profile withDownloadInfo(const Profile& profile, const std::optional<std::string>& serverFileName,
                         const std::optional<std::string>& subscriptionUserinfo);

// Bodies above the cap fail with FormatException before anything is stored.
constexpr std::size_t kMaxProfileBytes = 64 * 1024 * 1024;
void checkProfileSize(std::size_t bytes);

const Profile* getProfile(const std::vector<Profile>& profiles, Int id);

}  // namespace quorvex
