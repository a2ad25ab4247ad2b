// MitmModulesAction: a module text becomes a stored module. The text is
// parsed in a worker, the resources it needs are downloaded into the
// resources folder under content-addressed names, the text is written to
// the module's file and the module is stored through the MitmModules list.
// Files the user attaches are stored the same way, and a clean-up removes
// files that no module claims. Names being written are held in flight so
// that a clean-up running meanwhile leaves them alone.
#pragma once

#include "app/common/task.h"
#include "app/models/patch_config.h"
#include "app/models/resources.h"
#include "app/providers/actions/action_context.h"

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {

// A resource or an attachment holds at most 16 MiB (exactly that is fine).
inline constexpr std::size_t kMitmResourceLimit = 16u * 1024 * 1024;

// The first 32 hex digits of the content's SHA-256, then the key's
// extension in lower case when it is a dot and 1 to 8 letters or digits
// (taken from the key's URL path when the key reads as a URL).
std::string mitmResourceName(const std::string& key, const QByteArray& bytes);
// The attached files of a local module: resources whose key is no web
// address. A module with a URL has none.
TextMap mitmAttachments(const MitmModule& module);
// A file name with a pending atomic write's ".<digits>.tmp" taken off.
std::string mitmCleanName(const std::string& fileName);

struct MitmModulesEnvironment {
  std::function<Task<std::string>()> modulesDir;
  std::function<Task<std::string>()> resourcesDir;
  // The body of a GET, none when none came.
  std::function<Task<std::optional<QByteArray>>(std::string url)> downloadBytes;
  // The MitmModules list once loaded (waits for it), and without waiting
  // (none while it has not loaded).
  std::function<Task<std::vector<MitmModule>>()> currentModules;
  std::function<std::optional<std::vector<MitmModule>>()> heldModules;
  std::function<Task<std::vector<MitmModule>>()> storedModules;
  // MitmModules.put: replaces the module with its id, else adds it (at the
  // top with `first`).
  std::function<Task<void>(MitmModule, bool first)> putModule;
  std::function<Int()> newId;
  std::function<PatchDirarConfig()> patch;

  static MitmModulesEnvironment defaults(state::Container& container);
};

class MitmModulesAction {
 public:
  MitmModulesAction(ActionContext& context, MitmModulesEnvironment environment);
  ~MitmModulesAction();
  MitmModulesAction(const MitmModulesAction&) = delete;
  MitmModulesAction& operator=(const MitmModulesAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  Task<MitmModule> create(std::string text);
  Task<MitmModule> edit(MitmModule module, std::string text);
  Task<void> attach(MitmModule module, std::string name, QByteArray bytes);
  Task<void> clean();
  Task<void> putModule(MitmModule module, bool first = false);
  // Modules are not updated from their URLs; safe to call at any time.
  Task<void> autoUpdate();

  // Names a save or attach is writing (one entry per writer).
  const std::multiset<std::string>& inFlight() const { return inFlight_; }
  MitmModulesEnvironment& environment() { return env_; }

 private:
  struct SaveFlags {
    bool added = false;
    bool edited = false;
    bool first = false;
  };
  Task<MitmModule> save(MitmModule module, std::string text, SaveFlags flags);
  Task<TextMap> download(std::vector<std::string> urls, std::vector<std::string>* written,
                        TextMap stored);
  Task<std::optional<std::string>> downloadOne(std::string url, std::vector<std::string>* written, TextMap stored);
  Task<std::string> storeResource(std::string key, QByteArray bytes);
  Task<std::optional<std::string>> readText(MitmModule module);
  Task<std::optional<MitmModule>> current(Int id);
  Task<void> sweep(std::string dir, std::set<std::string> claimed, bool resources,
                   const std::set<std::string>* releasedDuring);
  Task<void> cleanAfterSave();
  void release(const std::vector<std::string>& names);

  ActionContext& ctx_;
  MitmModulesEnvironment env_;
  std::multiset<std::string> inFlight_;
  // Per running clean-up: names whose writer ended after it read the rows.
  std::vector<std::set<std::string>*> cleanings_;
  bool disposing_ = false;
  TaskScope tasks_;  // last
};

}  // namespace quorvex
