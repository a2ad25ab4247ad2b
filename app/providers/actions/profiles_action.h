// ProfilesAction: adding profiles (links, share links, files, QR codes,
// custom ones), their subscription download and update, the automatic
// update and the removal of a profile's file and core state.
//
// New content is staged, validated by the core and only then moved over the
// profile's file; a profile row is stored only after its file was accepted.
// Every wait re-reads the stored list afterwards: a deletion or an edit made
// meanwhile wins over the finished download.
#pragma once

#include "app/common/task.h"
#include "app/core/core_handler.h"
#include "app/models/profile.h"
#include "app/net/profile_update.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/custom_import_action.h"
#include "app/providers/actions/profile_usage.h"
#include "app/providers/state/cell.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {

class HttpClient;
class SetupAction;

// What the profile commands need of the rest of the app. Each hook has a
// default over what exists; the app's wiring and tests replace them.
struct ProfilesEnvironment {
  // Folder of the profile files.
  std::function<Task<std::string>()> profilesDir;
  // The download client; null: the app's.
  HttpClient* downloadClient = nullptr;
  std::size_t maxProfileBytes = kMaxProfileBytes;
  // Re-applies the current profile after the setup debounce, not forced.
  std::function<void()> applyProfileDebounce;
  // Re-applies the current profile when a custom profile uses one of these
  // profile labels as a proxy provider (the rule-set provider library's
  // check of kind proxy).
  std::function<Task<void>(std::set<std::string> labels, bool force)> applyIfReferenced;
  // Without `setup` nothing is re-applied after an update of the current
  // profile. What the commands ask of the user goes through the dialog
  // service (ActionContext::dialogs).
  static ProfilesEnvironment defaults(state::Container& container, SetupAction* setup = nullptr);
};

// A profile of the automatic update is due: never updated, or its last
// update plus its interval lies strictly before `now` (local time).
bool isAutoUpdateDue(const Profile& profile, const DateTime& now);

// Names the decoded proxies of share links: reserved names and repeats get
// "-01", "-02" ... Throws MessageException for a link that gave no proxy.
std::vector<Json> nameShareLinkProxies(const std::vector<std::string>& links,
                                       const std::vector<std::vector<Json>>& decoded);

// The label of a share-link profile: the first name, or "<first> and others
// (<n> proxies)".
std::string shareLinksLabel(const std::vector<Json>& proxies);

class ProfilesAction {
 public:
  // Without a setup action the usage queries and deletion are not available.
  ProfilesAction(ActionContext& context, ProfilesEnvironment environment, SetupAction* setup = nullptr);
  // Screens reach it through its cell; tests put a recording one there.
  virtual ~ProfilesAction() = default;
  ProfilesAction(const ProfilesAction&) = delete;
  ProfilesAction& operator=(const ProfilesAction&) = delete;
  // The action's coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  // ---- download and update ---------------------------------------------------
  // Stores the profile as given, downloads it again and stores the label,
  // quota and date; re-applies where the profile is used. Throws on failure.
  virtual Task<void> updateProfile(Profile profile, bool showLoading = false);
  // Every url profile, one after the other; the first failure ends the loop.
  Task<void> updateProfiles();
  // The url profiles that are due; a failure is logged and the loop goes on.
  Task<void> autoUpdateProfiles();
  // Deletes the profile's file and tells the core to drop what it keeps for
  // the id; a failing core is only logged.
  Task<void> clearEffect(Int id);
  void touchProfile(Int id);
  // The core's error text for configuration bytes, none when valid; with a
  // profile id, the profile's own providers are checked where they live.
  virtual Task<std::optional<std::string>> validateConfigWithData(std::string bytes,
                                                                  std::optional<Int> profileId = std::nullopt);
  // The subscription download and save with the profile validator; the
  // saved profile, not stored.
  Task<Profile> download(Profile profile);
  // Saves bytes as the profile's file through the profile validator (age
  // decryption with the profile's key, proxy lists converted); not stored.
  // A configuration the core refuses fails with ProfileConversionOffer when
  // its proxies could be kept; `keepOnlyProxies` is the user's yes to that.
  virtual Task<Profile> saveProfileBytes(Profile profile, std::string bytes, bool keepOnlyProxies = false);
  // saveProfileBytes; where the core refused a configuration whose proxies
  // could still be kept, the user is asked whether to keep only those (the
  // question names the sections that would go). Nothing when they decline,
  // or the refusal itself with `declineFails`.
  Task<std::optional<Profile>> saveProfileBytesOrAsk(Profile profile, std::string bytes, bool declineFails = false);
  // A url profile whose file is missing is downloaded again (the saved
  // profile back); none for any other profile.
  Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile);

  // ---- adding ------------------------------------------------------------------
  // Stores the profile; the first one becomes current.
  virtual Task<void> putProfile(Profile profile);
  Task<Int> addCustomProfile(std::string label);
  // A share link or a subscription URL; failures show as an alert. True
  // when the profile was stored (a form can give the link back otherwise).
  Task<bool> addProfileFromLink(std::string link, std::optional<std::string> label = std::nullopt,
                                std::string ageSecretKey = "");
  // Subscription URLs give one profile each, all share links together one.
  Task<void> addProfilesFromLinks(std::vector<std::string> links);
  Task<void> addProfileFormFile();
  Task<void> addProfileFormQrCode();

  // The saved file profile of the proxies of share links; not stored.
  Task<Profile> fromShareLinks(Profile profile, std::vector<std::string> links);
  using ProfileOperation = std::function<Task<Profile>(Profile)>;
  // Runs `op`; when it needs an age key, asks once and runs it again with it.
  Task<Profile> withAgeSecretKey(Profile profile, ProfileOperation op);
  void showProfiles();

  // ---- custom-profile import --------------------------------------------------
  Task<CustomProfileImport> readCustomImport(Int profileId, std::string bytes, CancelToken cancel = {}) {
    return import_->readCustomImport(profileId, std::move(bytes), std::move(cancel));
  }
  Task<void> importCustomProfile(Int profileId, CustomProfileImport record, CancelToken cancel = {}) {
    return import_->importCustomProfile(profileId, std::move(record), std::move(cancel));
  }
  // The editor leaving a new custom profile cancels its import first.
  void cancelImports(Int profileId) { import_->cancelImports(profileId); }
  CustomImportAction& customImport() { return *import_; }

  // ---- usage and deletion ------------------------------------------------------
  // A running import into the profile is cancelled before the row goes.
  Task<void> deleteProfile(Int id) {
    ProfileUsage& u = usage();
    import_->cancelImports(id);
    return u.deleteProfile(id);
  }
  Task<std::vector<Profile>> providerUsers(Profile profile) { return usage().providerUsers(std::move(profile)); }
  Task<std::vector<Profile>> proxyUsers(std::set<std::string> names) { return usage().proxyUsers(std::move(names)); }
  Task<NameSet> groupsInUse(Int profileId, std::set<Int> groupIds) {
    return usage().groupsInUse(profileId, std::move(groupIds));
  }
  ProfileUsage& usage();

  ProfilesEnvironment& environment() { return env_; }

 private:
  struct LinkItem {
    Profile profile;
    std::vector<std::string> shareLinks;
  };
  Task<ProfileUpdateOptions> updateOptions();
  AsyncProfileValidator profileValidator(const Profile& profile, const std::string& profilesDir,
                                         bool keepOnlyProxies = false) const;
  AsyncProfileValidator configValidator() const;
  Task<void> finishUpdate(Int id, Profile downloaded);
  Task<Profile> addFromLink(std::string link, std::optional<std::string> label, std::string ageSecretKey);
  Task<void> addLinkItem(LinkItem item);
  Task<Profile> addFromFile(std::string path);
  Task<std::optional<std::string>> qrProfileLink();
  Task<std::optional<QString>> pickProfileFile();
  CoreHandlerInterface& core() const;
  const std::vector<Profile>& profiles() const;
  std::optional<Profile> storedProfile(Int id) const;

  ActionContext& ctx_;
  state::Container& container_;
  ProfilesEnvironment env_;
  std::unique_ptr<ProfileUsage> usage_;
  std::unique_ptr<CustomImportAction> import_;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

}  // namespace quorvex
