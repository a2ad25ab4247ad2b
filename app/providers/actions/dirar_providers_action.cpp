/*
 * Turns rule-set text into files the core can load and keeps the library row, the cached files and
 * the running profile in step. Text is downloaded by the core or handed in as bytes, the core
 * compiles it in the cache folder and reports behavior and format, and the row is stored after
 * that, so a failed compile leaves the row untouched. A changed entry then leads to a check of the
 * current custom profile, which is re-applied or has that one provider reloaded if it names the
 * entry. File clean-up and these checks run detached from the calls that start them.
 */
#include "app/providers/actions/dirar_providers_action.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/core/core_handler.h"
#include "app/database/database.h"
#include "app/models/name_refs.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/runtime_cells.h"

#include <filesystem>
#include <system_error>

namespace quorvex {

using namespace state;

namespace {

namespace fs = std::filesystem;

db::Database* databaseOf(Container* c) { return c->read(databaseProvider); }

// Without a database the library reads as empty rather than failing, so lookups by id or path
// simply find nothing.
Task<std::vector<DirarProvider>> queryLibrary(Container* c) {
  db::Database* d = databaseOf(c);
  if (!d) co_return std::vector<DirarProvider>{};
  auto reading = d->dirarProvidersDao().query().get();
  co_return co_await reading;
}

Task<void> putIntoLibrary(Container* c, DirarProvider p) {
  // The list goes when nobody watches it; hold it while it takes the entry.
  Subscription keep = c->listen(dirarProvidersProvider, [](const auto*, const auto&) {});
  auto ready = c->notifier(dirarProvidersProvider).ready();
  co_await ready;
  auto putting = c->notifier(dirarProvidersProvider).put(std::move(p));
  co_await putting;
}

Task<void> delFromLibrary(Container* c, Int id) {
  Subscription keep = c->listen(dirarProvidersProvider, [](const auto*, const auto&) {});
  auto ready = c->notifier(dirarProvidersProvider).ready();
  co_await ready;
  auto deleting = c->notifier(dirarProvidersProvider).del(id);
  co_await deleting;
}

// Writes past the list notifier. With no database it returns quietly, and the caller goes on with
// the entry it already has in hand.
Task<void> writeLibraryRow(Container* c, DirarProvider p) {
  db::Database* d = databaseOf(c);
  if (!d) co_return;
  auto writing = d->dirarProvidersDao().put(p);
  co_await writing;
}

// Runs one query, or yields an empty result when there is no database. A profile then looks as if
// it had no rules or groups, so reference checks based on them answer false.
template <class T>
Task<T> fromDatabase(Container* c, std::function<Task<T>(db::Database&)> read) {
  db::Database* d = databaseOf(c);
  if (!d) co_return T{};
  auto reading = read(*d);
  co_return co_await reading;
}

// Uses the error-code form of rename and turns a failure into an exception carrying the source
// path. An existing file at the target is replaced, which compileContent relies on when it puts
// new text over old.
Task<void> renameInWorker(std::string from, std::string to) {
  auto moving = runInWorker([from, to] {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw FileSystemException("Cannot rename the rule set", from, ec.value());
  });
  co_await moving;
}

// The error code is ignored on purpose of the result: a path that cannot be examined counts as
// absent, so prepare compiles again instead of failing here.
Task<bool> existsInWorker(std::string path) {
  auto probing = runInWorker([path] {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
  });
  co_return co_await probing;
}

// Missing parent folders are created too, and a folder that already exists is no error, so this
// can run before every compile.
Task<void> makeFolder(std::string path) {
  auto making = runInWorker([path] {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) throw FileSystemException("Cannot create the rule-set folder", path, ec.value());
  });
  co_await making;
}

bool containsAny(const std::set<std::string>& names, const TextList& list) {
  for (const auto& n : list)
    if (names.count(n)) return true;
  return false;
}

bool containsAny(const std::set<std::string>& names, const NameSet& list) {
  for (const auto& n : list)
    if (names.count(n)) return true;
  return false;
}

}  // namespace

// The callbacks keep a plain pointer to the container, and to `setup` when given, so both must
// outlive the environment. With a null `setup` the re-apply callback does nothing.
DirarProvidersEnvironment DirarProvidersEnvironment::defaults(Container& c, SetupAction* setup) {
  DirarProvidersEnvironment e;
  Container* container = &c;
  e.core = [container] { return container->read(coreHandlerProvider); };
  e.cacheDir = [] { return appPath().ruleProviderCacheDirPath(); };
  e.loadedProviders = [container]() -> std::optional<std::vector<DirarProvider>> {
    // A list that does not exist, or exists without data, is reported as not loaded. That differs
    // from a loaded but empty list: the first sends stored() to the database, the second means the
    // entry is gone.
    if (!container->exists(dirarProvidersProvider)) return std::nullopt;
    const auto& v = container->notifier(dirarProvidersProvider).state();
    if (!v.data) return std::nullopt;
    return *v.data;
  };
  e.storedProviders = [container] { return queryLibrary(container); };
  e.putProvider = [container](DirarProvider p) { return putIntoLibrary(container, std::move(p)); };
  e.delProvider = [container](Int id) { return delFromLibrary(container, id); };
  e.writeRow = [container](DirarProvider p) { return writeLibraryRow(container, std::move(p)); };
  e.currentProfile = [container] { return currentProfileOf(*container); };
  e.profiles = [container] {
    const ProfileList list = container->read(profilesProvider);
    return list ? *list : std::vector<Profile>{};
  };
  e.profileRules = [container](Int id) {
    return fromDatabase<std::vector<Rule>>(container, [id](db::Database& d) { return d.rulesDao().queryProfileRules(id).get(); });
  };
  e.profileGroups = [container](Int id) {
    return fromDatabase<std::vector<ProxyGroup>>(container, [id](db::Database& d) { return d.proxyGroupsDao().query(id).get(); });
  };
  e.profileIdsUsingRuleSet = [container](std::string name) {
    return fromDatabase<std::set<Int>>(container, [name](db::Database& d) { return d.rulesDao().profileIdsUsingRuleProvider(name); });
  };
  e.profileIdsUsingProxyProvider = [container](std::string name) {
    return fromDatabase<std::set<Int>>(container, [name](db::Database& d) { return d.proxyGroupsDao().profileIdsUsing(name); });
  };
  e.applyProfileDebounce = [setup](bool force) {
    if (setup) setup->applyProfileDebounce(force);
  };
  return e;
}

DirarProvidersAction::DirarProvidersAction(ActionContext& context, DirarProvidersEnvironment environment)
    : ctx_(context), env_(std::move(environment)) {}

// A missing core becomes a StateError, so the methods that compile fail like any other compile
// error and prepare can log it.
CoreHandlerInterface& DirarProvidersAction::core() {
  CoreHandlerInterface* c = env_.core ? env_.core() : nullptr;
  if (!c) throw StateError("The core is not available");
  return *c;
}

// The loaded list is asked first because it shows a put at once while the table is written after;
// the database could still return the older row.
Task<std::optional<DirarProvider>> DirarProvidersAction::stored(Int id) {
  std::optional<std::vector<DirarProvider>> list = env_.loadedProviders();
  if (!list) {
    auto reading = env_.storedProviders();
    list = co_await reading;
  }
  for (const auto& p : *list)
    if (p.id == id) co_return p;
  co_return std::nullopt;
}

// The core is given a file name, not a path, and the folder is made before it is asked. A URL
// makes it download first; without one it compiles the text already cached. Only behavior and
// format differ between the entry passed in and the one returned, which is what callers compare.
Task<DirarProvider> DirarProvidersAction::compile(DirarProvider provider, bool download) {
  auto locating = env_.cacheDir();
  const std::string dir = co_await locating;
  auto making = makeFolder(dir);
  co_await making;
  auto compiling = core().compileRuleSet(provider.fileName(), download ? std::optional<std::string>(provider.url) : std::nullopt);
  const auto [behavior, format] = co_await compiling;
  DirarProvider made = provider;
  made.behavior = behavior;
  made.format = format;
  // The new text has no compiled form, so one left from an earlier compile must go, or it would
  // stay beside text it no longer matches.
  if (!made.isCompiled()) {
    auto deleting = safeDelete(made.compiledPath(dir));
    co_await deleting;
  }
  co_return made;
}

// Works on a copy beside the real files, so text the core rejects leaves the entry's current files
// in place. With the file name `ads`, the bytes go to `ads.new`, the compiled output is taken from
// `ads.new.mrs`, and the renames to the final paths follow only after the compile succeeded.
Task<DirarProvider> DirarProvidersAction::compileContent(DirarProvider provider, QByteArray bytes) {
  auto locating = env_.cacheDir();
  const std::string dir = co_await locating;
  const std::string uploadName = provider.fileName() + ".new";
  const std::string uploadPath = (fs::path(dir) / uploadName).string();
  std::exception_ptr failure;
  DirarProvider made = provider;
  try {
    auto writing = safeWriteAsBytes(uploadPath, bytes.toStdString());
    co_await writing;
    auto compiling = core().compileRuleSet(uploadName, std::nullopt);
    const auto [behavior, format] = co_await compiling;
    made.behavior = behavior;
    made.format = format;
    if (made.isCompiled()) {
      auto moving = renameInWorker(uploadPath + ".mrs", made.compiledPath(dir));
      co_await moving;
    } else {
      auto deleting = safeDelete(made.compiledPath(dir));
      co_await deleting;
    }
    auto moving = renameInWorker(uploadPath, made.path(dir));
    co_await moving;
  } catch (...) {
    // A catch handler cannot contain co_await, so the exception is kept and rethrown once the
    // clean-up below has been awaited.
    failure = std::current_exception();
  }
  // The upload files never outlive the call.
  try {
    auto a = safeDelete(uploadPath);
    co_await a;
    auto b = safeDelete(uploadPath + ".mrs");
    co_await b;
  } catch (...) {
    // The first failure wins: a clean-up error is reported only when nothing failed before it.
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  co_return made;
}

Task<void> DirarProvidersAction::clearCache(DirarProvider provider) {
  auto locating = env_.cacheDir();
  const std::string dir = co_await locating;
  auto text = safeDelete(provider.path(dir));
  co_await text;
  auto compiled = safeDelete(provider.compiledPath(dir));
  co_await compiled;
}

// Reads the stored entry before the slow compile and again after it, so that edits made during the
// wait can be told apart from the ones this call brings. An entry that was not stored at the start
// skips that comparison and is put as compiled. New content takes precedence over a download.
Task<DirarProvider> DirarProvidersAction::putProvider(DirarProvider provider, PutOptions options) {
  auto before = stored(provider.id);
  const std::optional<DirarProvider> was = co_await before;
  bool fetch = false;
  // A remote entry is downloaded when asked to, when there is no earlier version, or when its file
  // name changed. Renaming the label from `ads` to `block` with the same file name leaves `fetch`
  // false, so the cached files are kept and only the row changes.
  if (provider.isRemote())
    fetch = options.refresh || !options.previous || provider.fileName() != options.previous->fileName();

  DirarProvider made = provider;
  if (options.content) {
    auto compiling = compileContent(provider, *options.content);
    made = co_await compiling;
  } else if (fetch) {
    auto compiling = compile(provider, true);
    made = co_await compiling;
  }

  DirarProvider next = made;
  if (was) {
    auto after = stored(provider.id);
    const std::optional<DirarProvider> current = co_await after;
    // Deleted or given a new URL meanwhile: that change wins.
    if (!current || current->fileName() != was->fileName()) {
      // The files just made are cleared only if the surviving entry does not use the same file
      // name; otherwise they belong to it now. For a deleted entry the result is returned without
      // being stored.
      if (!current || made.fileName() != current->fileName()) detach(clearCache(made));
      co_return current ? *current : made;
    }
    // Starts from the row as it is now, so fields changed during the wait survive, and lays only
    // this call's results over it. The label is taken only if this call changed it: with `A`
    // before, `A` here and `B` stored meanwhile, `B` stays; with `C` here, `C` is stored.
    next = *current;
    next.url = made.url;
    next.behavior = made.behavior;
    next.format = made.format;
    if (made.label != was->label) next.label = made.label;
  }

  auto putting = env_.putProvider(next);
  co_await putting;

  // The old files go only after the row naming the new ones is stored, and only if the file name
  // differs; otherwise this would delete the files just written.
  if (options.previous && options.previous->fileName() != next.fileName()) detach(clearCache(*options.previous));
  // Handed-in text changes the files just as a download does, even if the row stays equal, so it
  // counts as a fetch from here on.
  if (options.content) fetch = true;
  // The row is the same but its files may be new, so it is enough to have the core reload this one
  // provider instead of applying the whole profile.
  if (fetch && was && next == *was) {
    detach(reloadIfReferenced(next));
    co_return next;
  }
  // After a rename the profile may still name the old label. Going from `ads` to `block` checks
  // both, so a rule that loses its set is noticed as well as one that gains it.
  std::set<std::string> names{next.label};
  if (options.previous) names.insert(options.previous->label);
  detach(applyIfReferenced(ProviderKind::rule, std::move(names), fetch));
  co_return next;
}

// Does the least work that yields a core file: an existing one is used as it is, cached text is
// compiled without a download, and only a remote entry with no text is fetched.
Task<DirarProvider> DirarProvidersAction::prepare(DirarProvider provider) {
  try {
    auto locating = env_.cacheDir();
    const std::string dir = co_await locating;
    auto probing = existsInWorker(provider.corePath(dir));
    if (co_await probing) co_return provider;
    auto textProbe = existsInWorker(provider.path(dir));
    const bool download = provider.isRemote() && !co_await textProbe;
    auto compiling = compile(provider, download);
    const DirarProvider made = co_await compiling;
    // The row is written only if the compile changed behavior or format. Unlike syncRemote, no
    // re-apply is started from here.
    if (!(made == provider)) {
      auto writing = env_.writeRow(made);
      co_await writing;
    }
    co_return made;
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    // Cancellation is the one exception let through; swallowing it would let a stopped caller
    // carry on as if the entry were ready.
    if (isCancellation(e)) throw;
    commonPrint().log("prepare rule set " + provider.label + ": " + compactError(e), LogLevel::warning);
  }
  co_return provider;
}

// The comparison sees just what compile sets, so true means behavior and format came back
// unchanged; then no row is written and no re-apply starts here. Otherwise the row is written
// before the forced re-apply is started.
Task<bool> DirarProvidersAction::syncRemote(DirarProvider provider) {
  auto compiling = compile(provider, true);
  const DirarProvider made = co_await compiling;
  if (made == provider) co_return true;
  auto writing = env_.writeRow(made);
  co_await writing;
  detach(applyIfReferenced(ProviderKind::rule, {made.label}, true));
  co_return false;
}

// The row goes before the files, so a failed delete does not leave a stored entry whose files are
// already cleared.
Task<void> DirarProvidersAction::delProvider(DirarProvider provider) {
  auto deleting = env_.delProvider(provider.id);
  co_await deleting;
  detach(clearCache(provider));
}

Task<bool> DirarProvidersAction::currentUses(Check check) {
  const std::optional<Profile> current = env_.currentProfile();
  // Only a custom profile names library entries.
  if (!current || current->type != ProfileType::custom) co_return false;
  auto checking = check(current->id);
  co_return co_await checking;
}

// The re-apply is requested only after the check has answered true; a check that throws passes its
// failure on and requests nothing.
Task<void> DirarProvidersAction::applyIf(Check check, bool force) {
  auto checking = currentUses(std::move(check));
  if (co_await checking) env_.applyProfileDebounce(force);
}

// For proxy providers the `use` lists of the profile's groups decide. For rule sets the overrides
// are searched first, since the profiles are at hand, and the rules are queried only if those name
// none of the labels.
Task<bool> DirarProvidersAction::isReferenced(Int profileId, ProviderKind kind, std::set<std::string> names) {
  if (kind == ProviderKind::proxy) {
    auto reading = env_.profileGroups(profileId);
    const std::vector<ProxyGroup> groups = co_await reading;
    for (const auto& g : groups)
      if (g.use && containsAny(names, *g.use)) co_return true;
    co_return false;
  }
  for (const auto& p : env_.profiles())
    if (p.id == profileId && containsAny(names, overridesRuleSets(p.overrides))) co_return true;
  auto reading = env_.profileRules(profileId);
  const std::vector<Rule> rules = co_await reading;
  for (const auto& r : rules)
    if (containsAny(names, ruleSetsOf(r))) co_return true;
  co_return false;
}

Task<void> DirarProvidersAction::applyIfReferenced(ProviderKind kind, std::set<std::string> names, bool force) {
  auto applying = applyIf([this, kind, names](Int id) { return isReferenced(id, kind, names); }, force);
  co_await applying;
}

namespace {
// Looks at the `proxies` lists of the groups, where isReferenced looks at `use`. It takes the
// reader by value, so it needs nothing from the action while it runs.
Task<bool> groupsListProxy(std::function<Task<std::vector<ProxyGroup>>(Int)> read, Int id, std::set<std::string> names) {
  auto reading = read(id);
  const std::vector<ProxyGroup> groups = co_await reading;
  for (const auto& g : groups)
    if (g.proxies && containsAny(names, *g.proxies)) co_return true;
  co_return false;
}
}  // namespace

Task<void> DirarProvidersAction::applyIfProxiesNamed(std::set<std::string> names) {
  auto read = env_.profileGroups;
  auto applying = applyIf([read, names](Int id) { return groupsListProxy(read, id, names); }, false);
  co_await applying;
}

// Tries the cheap way first: the core reloads the one provider. If that fails, the failure is
// logged and a forced re-apply of the profile takes its place.
Task<void> DirarProvidersAction::reloadIfReferenced(DirarProvider provider) {
  auto checking = currentUses([this, label = provider.label](Int id) {
    return isReferenced(id, ProviderKind::rule, {label});
  });
  if (!co_await checking) co_return;
  std::exception_ptr failure;
  try {
    auto reloading = core().updateExternalProvider(provider.label);
    co_await reloading;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // A cancelled reload must stop here; treating it as a failure would start a re-apply nobody
  // waits for.
  if (isCancellation(failure)) std::rethrow_exception(failure);
  commonPrint().log("reload " + provider.label + " failed: " + compactError(failure), coreFailureLevel(failure));
  env_.applyProfileDebounce(true);
}

// Covers all profiles, not just the current one. The database knows the names used in rules or
// groups, while overrides of custom profiles are searched here. The else keeps a profile found
// both ways from being listed twice, and the order of the profile list is kept.
Task<std::vector<Profile>> DirarProvidersAction::profilesReferencing(ProviderKind kind, std::string name) {
  auto asking = kind == ProviderKind::rule ? env_.profileIdsUsingRuleSet(name) : env_.profileIdsUsingProxyProvider(name);
  const std::set<Int> ids = co_await asking;
  std::vector<Profile> out;
  for (const auto& p : env_.profiles()) {
    if (ids.count(p.id)) out.push_back(p);
    else if (kind == ProviderKind::rule && p.type == ProfileType::custom && overridesRuleSets(p.overrides).contains(name))
      out.push_back(p);
  }
  co_return out;
}

Task<std::vector<Profile>> DirarProvidersAction::profilesUsing(DirarProvider provider) {
  auto finding = profilesReferencing(ProviderKind::rule, provider.label);
  co_return co_await finding;
}

// Finds the library entry behind a provider the core reports by comparing file paths, because a
// library entry reaches the core as a local file even when its text came from a URL. The
// comparison is on the exact string, so both paths must be spelled the same way.
Task<std::optional<DirarProvider>> DirarProvidersAction::remoteProviderOf(ExternalProvider provider) {
  if (provider.type != "Rule" || provider.vehicleType != "File" || !provider.path) co_return std::nullopt;
  auto locating = env_.cacheDir();
  const std::string dir = co_await locating;
  auto reading = env_.storedProviders();
  const std::vector<DirarProvider> list = co_await reading;
  for (const auto& p : list)
    if (p.isRemote() && p.corePath(dir) == *provider.path) co_return p;
  co_return std::nullopt;
}

}  // namespace quorvex
