/*
 * Stands between the app and the core's handler: it turns profile ids into paths, forwards calls
 * and reshapes some replies. The longest path is the profile check, where a worker inspects the
 * file, the core judges it or a temporary copy, and the answer is reworded for the user.
 * validateProfile may go on to rewrite the file as a plain list of proxies, while
 * validateConfigWithData only reports. The handler, folders, assets and spilled texts are all
 * reached through the options, so another set of options redirects them.
 */
#include "app/core/core_controller.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/core/core_service.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enums.h"
#include "app/models/yaml_io.h"
#include "app/common/config_build.h"

#include <yaml-cpp/exceptions.h>

#include <QFile>

#include <filesystem>

namespace quorvex {

namespace {

// A null pointer means that side succeeded, so a message can read "setup: ok" next to the
// companion's failure.
std::string outcomeText(const std::exception_ptr& e) { return e ? compactError(e) : std::string("ok"); }

// The user knows a provider by its name in the profile, not by the file the
// build keeps for it under the profile's provider folder.
std::string problemText(const ConfigProblem& problem) {
  const Json& d = problem.details;
  // Only a missing provider file gets its own wording. Other reasons, and details without a
  // textual provider name, keep the core's message.
  if (!d.is_object() || d.value("reason", "") != "provider_file_missing") return problem.message;
  const auto name = d.find("provider");
  if (name == d.end() || !name->is_string()) return problem.message;
  const QString provider = QString::fromStdString(name->get<std::string>());
  const AppLocalizations& t = currentAppLocalizations();
  // Any kind other than "rule", an absent one included, is worded as a proxy provider.
  return (d.value("kind", "") == "rule" ? t.ruleProviderFileMissing(provider) : t.proxyProviderFileMissing(provider))
      .toStdString();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again: "a" to "aa" turns "aba" into "aabaa" and stops. An empty `from` would match at
  // every position, hence the early return.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// Off the loop: whether the file is a configuration, which of its sections a
// conversion to proxies would drop, and the text the core should check.
ProfileShape inspectProfileFile(const std::string& path, const ProfileCheckScope& scope) {
  ProfileShape shape;
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return shape;  // the core reports what it can't read
  const QByteArray bytes = f.readAll();
  Json document;
  try {
    // The first limit follows the file's own size, so a large file is not turned away for its
    // length; depth and node count are what can end the parse with a FormatException.
    document = yaml::loadPlainYaml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                   YamlLimits{static_cast<std::size_t>(bytes.size()) + 1, 64, 8000000});
  } catch (const YAML::Exception&) {
    return shape;  // not YAML: share links or something else the conversion may read
  } catch (const FormatException&) {
    // Too deep or too many nodes: nothing says it is only proxies.
    shape.convertible = false;
    return shape;
  }
  // A list or a bare scalar has no sections to lose and no providers to confine, so the core gets
  // the file as it is.
  if (!document.is_object()) return shape;
  // With "proxies", "rules" and "dns" at the top level, the last two are noted as dropped. A file
  // holding only "proxies" leaves the list empty, and validateProfile then converts without
  // asking.
  for (const auto& [key, value] : document.items())
    if (key != "proxies") shape.droppedSections.push_back(key);
  if (!scope.profilesPath.empty() &&
      (document.contains("proxy-providers") || document.contains("rule-providers"))) {
    // Only the document in memory changes; the user's file keeps its own paths. The replace
    // handler below substitutes invalid UTF-8 in the dump, where the default handler would throw.
    confineProviderPaths(document, scope.profilesPath, scope.profileId);
    // JSON is YAML; the core reads it as the same document.
    shape.checkText = document.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return shape;
}

namespace {

}  // namespace

// The base class is initialized before the members, so both texts are made from the pointers
// before these are moved away.
ParallelWaitException::ParallelWaitException(std::exception_ptr setupError, std::exception_ptr companionError)
    : AppException("ParallelWaitException(setup: " + outcomeText(setupError) +
                   ", companion: " + outcomeText(companionError) + ")"),
      setupError_(std::move(setupError)),
      companionError_(std::move(companionError)) {}

std::string appAssetPath(std::string_view asset) {
  return appPath().executableDirPath() + "/data/" + std::string(asset);
}

Task<std::string> loadAppAsset(std::string asset) {
  // The path is worked out by the caller and copied into the closure; the worker only opens and
  // reads the file.
  auto read = [path = appAssetPath(asset)] {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) throw StateError("Unable to load asset: " + path);
    return f.readAll().toStdString();
  };
  return runInWorker(std::move(read));
}

CoreControllerOptions CoreControllerOptions::defaults() {
  CoreControllerOptions o;
  // The handler and the spills come from the same service, because buildProfile gets a reply from
  // one and reads its text through the other. The options only point to them.
  o.handler = &coreService();
  o.homeDir = [] { return appPath().homeDirPath(); };
  o.profilePath = [](std::string id) { return appPath().getProfilePath(std::move(id)); };
  // The core opens nothing outside its home folder.
  o.tempFilePath = [] { return appPath().coreTempFilePath(); };
  o.loadAsset = [](std::string asset) { return loadAppAsset(std::move(asset)); };
  o.spills = &coreService().spills();
  return o;
}

CoreController::CoreController(CoreControllerOptions options) : options_(std::move(options)) {}

CoreController& coreController() {
  static CoreController controller(CoreControllerOptions::defaults());
  return controller;
}

// The order matters: the geo files are written into the home folder, so it must exist first, and
// the core is started last, when both are in place. A failure in any step ends the sequence before
// the core is called.
Task<void> CoreController::init(std::int64_t version) {
  auto ensuring = ensureHomeDir();
  co_await ensuring;
  auto geo = initGeo();
  co_await geo;
  auto homing = options_.homeDir();
  InitParams params;
  params.homeDir = co_await homing;
  params.version = version;
  auto calling = handler().init(params);
  co_await calling;
}

Task<void> CoreController::ensureHomeDir() {
  auto homing = options_.homeDir();
  const std::string home = co_await homing;
  auto work = [home] { createFoldersSync(home); };
  auto creating = runInWorker(std::move(work));
  co_await creating;
}

Task<void> CoreController::initGeo() {
  std::exception_ptr failure;
  try {
    auto homing = options_.homeDir();
    const std::string home = co_await homing;
    for (const char* name : kGeoFileNames) {
      const std::string target = home + "/" + name;
      auto probe = [target] { return std::filesystem::exists(target); };
      auto checking = runInWorker(std::move(probe));
      // A file that exists is kept whatever it holds, so a first start copies the whole set and
      // later starts only what has gone missing.
      if (co_await checking) continue;
      auto loading = options_.loadAsset(std::string("assets/data/") + name);
      std::string bytes = co_await loading;
      // Written through a temporary file and renamed, so a crash never
      // leaves a truncated file that would count as present.
      auto writing = safeWriteAsBytes(target, std::move(bytes));
      co_await writing;
    }
  } catch (const std::exception& e) {
    commonPrint().log(std::string("Failed to initialize geo data: ") + e.what(), LogLevel::error);
    // The failure is logged here and still handed on, so init() stops as well.
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

// Without a companion the core's failure passes on unchanged. With one, the caller gets a
// ParallelWaitException even when just one side failed, and has to look inside it for the cause.
Task<void> CoreController::setupConfig(SetupParams params, std::function<Task<void>()> companion) {
  if (!companion) {
    auto calling = handler().setupConfig(params);
    co_await calling;
    co_return;
  }
  // The call goes out first; the companion starts right after it, before
  // either is awaited, and both are waited for whatever the other does.
  Task<void> setup = handler().setupConfig(params);
  auto startCompanion = [&companion]() -> Task<void> {
    try {
      return companion();
    } catch (...) {
      // A companion that throws before it returns a task would otherwise leave this function with
      // the setup call still under way. As a failed task it is collected below like any other
      // failure.
      return Task<void>::fromError(std::current_exception());
    }
  };
  Task<void> side = startCompanion();
  std::exception_ptr setupError;
  std::exception_ptr companionError;
  try {
    co_await setup;
  } catch (...) {
    setupError = std::current_exception();
  }
  try {
    co_await side;
  } catch (...) {
    companionError = std::current_exception();
  }
  if (setupError || companionError) throw ParallelWaitException(setupError, companionError);
}

Task<Json> CoreController::readConfig(std::string profileId) {
  auto locating = options_.profilePath(profileId);
  const std::string path = co_await locating;
  auto calling = handler().readConfig(path);
  Json config = co_await calling;
  Json rules = nullptr;
  // The core's "rule" section is handed on as "rules": {"rule": [r], "port": 1} becomes {"port":
  // 1, "rules": [r]}. The value is copied before the erase, which ends the iterator. Without the
  // section, "rules" is present but null.
  if (auto it = config.find("rule"); it != config.end()) {
    rules = *it;
    config.erase(it);
  }
  config["rules"] = rules;
  co_return config;
}

Task<std::pair<ProfileBase, std::string>> CoreController::getProfileBase(std::string profileId) {
  auto locating = options_.profilePath(profileId);
  const std::string path = co_await locating;
  auto calling = handler().getProfileBase(path);
  ProfileBase base = co_await calling;
  // Unlike readConfig, which renames the section, this drops the rules altogether.
  base.config.remove("rule");
  co_return std::make_pair(std::move(base), path);
}

Task<Json> CoreController::getProfileOutbounds(std::string profileId) {
  auto locating = options_.profilePath(profileId);
  const std::string path = co_await locating;
  auto calling = handler().getProfileOutbounds(path);
  co_return co_await calling;
}

Task<std::string> CoreController::buildProfile(SetupBase base) {
  auto calling = handler().buildProfile(base);
  // The reply is not the profile itself but tells where its text was spilled, and the text is read
  // from there.
  const std::string spilled = co_await calling;
  auto reading = options_.spills->readText(spilled);
  co_return co_await reading;
}

// Not a coroutine, so JSON that SetupBase can't take throws at the call and not through the
// returned task.
Task<std::string> CoreController::buildProfile(Json setupBase) { return buildProfile(SetupBase::fromJson(setupBase)); }

// Answers nothing when the profile is usable, else the problem in readable form. The file itself
// may change on the way, by decryption and by conversion to proxies.
Task<std::optional<std::string>> CoreController::validateProfile(std::string path, std::string ageKey,
                                                                 ProfileCheckScope scope) {
  auto checking = isAgeEncrypted(path);
  // The decrypted text replaces the file before any check, so it stays decrypted even when the
  // check then finds a problem. A missing key throws before anything is written.
  if (co_await checking) {
    if (ageKey.empty()) throw AgeSecretKeyRequiredException();
    auto decrypting = handler().decryptConfig(path, ageKey);
    std::string plain = co_await decrypting;
    auto writing = safeWriteAsString(path, std::move(plain));
    co_await writing;
  }
  auto inspecting = runInWorker([path, scope] { return inspectProfileFile(path, scope); });
  const ProfileShape shape = co_await inspecting;
  // The shape is passed by value, so validateShaped can move the check text out of its own copy
  // while the dropped sections are still needed here.
  auto first = validateShaped(path, shape);
  std::optional<std::string> problem = co_await first;
  if (!problem) co_return std::nullopt;
  auto wording = readableProblem(std::move(*problem), path, scope);
  problem = co_await wording;
  // From here on the file is known to be refused, and the rest tries to save it as a list of
  // proxies. This problem is the answer when that leads nowhere.
  if (!shape.convertible) co_return problem;

  std::vector<Json> proxies;
  try {
    auto converting = handler().convertProxies(path);
    proxies = co_await converting;
  } catch (const AppException&) {
    // A failed conversion answers the first problem; a programming error
    // (a reply of the wrong shape) passes on.
    co_return problem;
  }
  if (proxies.empty()) co_return problem;
  // A configuration is never cut down to its proxies behind the user's back.
  if (!shape.droppedSections.empty() && !scope.convertDroppingSections)
    throw ProfileConversionOffer(*problem, shape.droppedSections, proxies.size());
  auto encode = [proxies = std::move(proxies)] { return yaml::writeYaml(Json{{"proxies", proxies}}); };
  auto encoding = runInWorker(std::move(encode));
  std::string text = co_await encoding;
  auto writing = safeWriteAsString(path, std::move(text));
  co_await writing;
  // The rewritten file holds nothing but proxies, so there are no provider paths to confine and
  // the core can check it directly. No second conversion follows, whatever the answer.
  auto second = handler().validateConfig(path);
  std::optional<std::string> again = co_await second;
  if (!again) co_return std::nullopt;
  auto rewording = readableProblem(std::move(*again), path, scope);
  co_return co_await rewording;
}

// Checks bytes that are not a stored profile by way of a temporary file. The wording replaces that
// file's path with the display name, when the scope has one.
Task<std::optional<std::string>> CoreController::validateConfigWithData(std::string bytes, ProfileCheckScope scope) {
  auto naming = options_.tempFilePath();
  const std::string path = co_await naming;
  std::optional<std::string> problem;
  std::exception_ptr failure;
  try {
    auto writing = safeWriteAsBytes(path, std::move(bytes));
    co_await writing;
    auto inspecting = runInWorker([path, scope] { return inspectProfileFile(path, scope); });
    const ProfileShape shape = co_await inspecting;
    auto validating = validateShaped(path, shape);
    problem = co_await validating;
    if (problem) {
      auto wording = readableProblem(std::move(*problem), path, scope);
      problem = co_await wording;
    }
  } catch (...) {
    // A catch block can't co_await, so the failure is kept until the temporary file is deleted,
    // and then thrown again.
    failure = std::current_exception();
  }
  auto deleting = safeDelete(path);
  co_await deleting;
  if (failure) std::rethrow_exception(failure);
  co_return problem;
}

// The core checks the file itself, or a copy with the profile's providers
// pointed where the build puts them; the copy is removed after the check.
Task<std::optional<std::string>> CoreController::validateShaped(std::string path, ProfileShape shape) {
  if (!shape.checkText) {
    auto validating = handler().checkConfig(path);
    const std::optional<ConfigProblem> found = co_await validating;
    if (!found) co_return std::nullopt;
    co_return problemText(*found);
  }
  auto naming = options_.tempFilePath();
  const std::string copy = co_await naming;
  std::optional<std::string> problem;
  std::exception_ptr failure;
  try {
    auto writing = safeWriteAsString(copy, std::move(*shape.checkText));
    co_await writing;
    auto validating = handler().checkConfig(copy);
    // This has to happen before readableProblem, which looks for the original path to put the
    // display name in its place and would not recognize the copy's.
    const std::optional<ConfigProblem> found = co_await validating;
    // The copy is the user's file as far as the message goes.
    if (found) problem = replaceAll(problemText(*found), copy, path);
  } catch (...) {
    failure = std::current_exception();
  }
  auto deleting = safeDelete(copy);
  co_await deleting;
  if (failure) std::rethrow_exception(failure);
  co_return problem;
}

// The full path is replaced first, because cutting the home folder out would leave it
// unrecognizable. With home "/h", path "/h/p/7.yaml" and the name "Work", "/h/p/7.yaml" becomes
// "Work" and "/h/geo.dat" becomes "geo.dat".
Task<std::string> CoreController::readableProblem(std::string problem, std::string path, ProfileCheckScope scope) {
  if (!scope.displayName.empty()) problem = replaceAll(std::move(problem), path, scope.displayName);
  if (options_.homeDir) {
    auto homing = options_.homeDir();
    std::string home = co_await homing;
    if (!home.empty()) {
      // The closing slash keeps "/h" from being cut out of "/h2/x", and leaves no leading slash on
      // what remains.
      if (home.back() != '/') home.push_back('/');
      problem = replaceAll(std::move(problem), home, "");
    }
  }
  co_return problem;
}

// Delays, selections and sort type are the caller's values from the time of the call; only the
// proxies are fetched. Changes made while the core answers don't show in the groups.
Task<std::vector<Group>> CoreController::getProxiesGroups(std::string defaultTestUrl, DelayMap delayMap,
                                                          TextMap selectedMap, ProxiesSortType sortType) {
  auto listing = handler().getProxies();
  ComputeGroupsState state;
  state.proxiesData = co_await listing;
  state.sortType = sortType;
  state.delayMap = std::move(delayMap);
  state.selectedMap = std::move(selectedMap);
  state.defaultTestUrl = std::move(defaultTestUrl);
  auto building = toGroupsTask(std::move(state));
  co_return co_await building;
}

Task<CoreController::Issues> CoreController::validateProxies(std::vector<Json> proxies) {
  // An empty batch is answered without a core call, here and in the three functions below.
  if (proxies.empty()) co_return Issues{};
  auto calling = handler().validateProxies(proxies);
  co_return co_await calling;
}

Task<CoreController::Issues> CoreController::validateFilters(std::vector<std::string> filters) {
  if (filters.empty()) co_return Issues{};
  auto calling = handler().validateFilters(filters);
  co_return co_await calling;
}

Task<std::vector<std::vector<Json>>> CoreController::decodeShareLinks(std::vector<std::string> lines) {
  if (lines.empty()) co_return std::vector<std::vector<Json>>{};
  auto calling = handler().decodeShareLinks(lines);
  co_return co_await calling;
}

Task<std::vector<std::string>> CoreController::encodeShareLinks(std::vector<Json> proxies) {
  if (proxies.empty()) co_return std::vector<std::string>{};
  auto calling = handler().encodeShareLinks(proxies);
  co_return co_await calling;
}

}  // namespace quorvex
