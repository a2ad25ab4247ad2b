// Filling a custom profile from a configuration file: the file is read into
// an import record in a background worker (readCustomImport), then the
// record becomes rows (importCustomProfile): new provider profiles and
// library rule providers with their download jobs, new custom proxies, and
// the profile's groups, rules, dialers and overrides replaced as a whole.
//
// An import can be cancelled (the editor leaving a new custom profile that
// it is about to delete): the token is checked after the worker, before
// every write and before every job, so nothing reaches the store once the
// cancel returns. An import whose action goes stops where it waits.
#pragma once

#include "app/common/app_exception.h"
#include "app/common/task.h"
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/net/http_client.h"
#include "app/providers/actions/action_context.h"
#include "app/features/import/custom_import.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quorvex {

// The import stopped because it was cancelled; nothing more was stored.
// A cancelled outcome: nobody shows it as an error.
class ImportCancelledException : public TaskCancelled {
 public:
  ImportCancelledException() : TaskCancelled("The import was cancelled") {}
};

struct CustomImportEnvironment {
  // Downloads a new URL profile (ProfilesAction.updateProfile).
  std::function<Task<void>(Profile profile, bool showLoading)> updateProfile;
  // Validates and saves a file profile's bytes; the saved profile back
  // (ProfilesAction.saveProfileBytes).
  std::function<Task<Profile>(Profile profile, std::string bytes)> saveProfileBytes;
  // Downloads a library rule provider into its cache file.
  std::function<Task<void>(DirarProvider provider)> updateRuleProvider;
  // Stores bytes as a library rule provider's cache file.
  std::function<Task<void>(DirarProvider provider, std::string bytes)> putProvider;

  // The two profile hooks have no default: a job that needs an unset hook
  // fails (and is reported) with a StateError. The rule-provider hooks
  // default to a download through the app's download client, and a write,
  // into the provider's file in the rule-provider cache folder.
  static CustomImportEnvironment defaults(state::Container& container);
};

class CustomImportAction {
 public:
  CustomImportAction(ActionContext& context, CustomImportEnvironment environment);
  CustomImportAction(const CustomImportAction&) = delete;
  CustomImportAction& operator=(const CustomImportAction&) = delete;
  // The action's coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }
  // The hooks, for the wiring to point at the app's actions.
  CustomImportEnvironment& environment() { return env_; }

  // The import record of the file for the custom profile `profileId`.
  // Throws MessageException with the text to show for a file that cannot
  // be imported, ImportCancelledException when cancelled meanwhile.
  Task<CustomProfileImport> readCustomImport(Int profileId, std::string bytes, CancelToken cancel = {});

  // Stores the record; completes when every job has run (their failures are
  // reported together by the batch runner). Throws ImportCancelledException
  // when cancelled before the last write; jobs not yet started then never
  // start.
  Task<void> importCustomProfile(Int profileId, CustomProfileImport record, CancelToken cancel = {});

  // Cancels every read and import running for the profile.
  void cancelImports(Int profileId);

 private:
  struct Running;
  class Registration;

  ActionContext& context_;
  CustomImportEnvironment env_;
  std::shared_ptr<Running> running_;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

// The readable text of an import failure, as the editor's alert shows it.
std::string customImportMessage(const CustomImportException& e);

}  // namespace quorvex
