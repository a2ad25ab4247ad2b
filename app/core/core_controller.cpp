#include "app/core/core_controller.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/core/core_service.h"
#include "app/models/enums.h"

#include <yaml-cpp/yaml.h>

#include <QFile>

#include <filesystem>

namespace quorvex {

namespace {

YAML::Node toYaml(const Json& j) {
  if (j.is_object()) {
    YAML::Node n(YAML::NodeType::Map);
    for (const auto& [k, v] : j.items()) n[k] = toYaml(v);
    return n;
  }
  if (j.is_array()) {
    YAML::Node n(YAML::NodeType::Sequence);
    for (const auto& v : j) n.push_back(toYaml(v));
    return n;
  }
  if (j.is_string()) return YAML::Node(j.get<std::string>());
  if (j.is_boolean()) return YAML::Node(j.get<bool>());
  if (j.is_number_integer()) return YAML::Node(j.get<std::int64_t>());
  if (j.is_number()) return YAML::Node(j.get<double>());
  return YAML::Node(YAML::NodeType::Null);
}

std::optional<std::string> optionalText(const Json& j) {
  if (j.is_string()) return j.get<std::string>();
  return std::nullopt;
}

}  // namespace

CoreControllerOptions CoreControllerOptions::defaults() {
  CoreControllerOptions o;
  o.invoke = [](Json arguments, CoreMethod method) { return coreService().invoke(std::move(arguments), method); };
  o.homeDir = [] { return appPath().homeDirPath(); };
  o.profilePath = [](std::string id) { return appPath().getProfilePath(std::move(id)); };
  o.tempFilePath = [] { return appPath().tempFilePath(); };
  o.loadAsset = [](std::string asset) {
    const std::string path = appPath().executableDirPath() + "/data/flutter_assets/" + asset;
    auto read = [path] {
      QFile f(QString::fromStdString(path));
      if (!f.open(QIODevice::ReadOnly)) throw StateError("Unable to load asset: " + path);
      return f.readAll().toStdString();
    };
    return runInWorker(std::move(read));
  };
  o.spills = &coreService().spills();
  return o;
}

CoreController::CoreController(CoreControllerOptions options) : options_(std::move(options)) {}

CoreController& coreController() {
  static CoreController controller(CoreControllerOptions::defaults());
  return controller;
}

Task<void> CoreController::init(std::int64_t version) {
  auto ensuring = ensureHomeDir();
  co_await ensuring;
  auto geo = initGeo();
  co_await geo;
  auto homing = options_.homeDir();
  const std::string home = co_await homing;
  auto calling = options_.invoke(Json{{"home-dir", home}, {"version", version}}, CoreMethod::coreInit);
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
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

Task<Json> CoreController::readConfig(std::string profileId) {
  auto locating = options_.profilePath(profileId);
  const std::string path = co_await locating;
  auto calling = options_.invoke(Json{{"path", path}}, CoreMethod::configRead);
  CoreResult r = co_await calling;
  Json config = r.value.is_object() ? r.value : Json::object();
  Json rules = nullptr;
  if (auto it = config.find("rule"); it != config.end()) {
    rules = *it;
    config.erase(it);
  }
  config["rules"] = rules;
  co_return config;
}

Task<Json> CoreController::getProfileOutbounds(std::string profileId) {
  auto locating = options_.profilePath(profileId);
  const std::string path = co_await locating;
  auto calling = options_.invoke(Json{{"path", path}}, CoreMethod::profileOutbounds);
  CoreResult r = co_await calling;
  co_return r.value;
}

Task<std::string> CoreController::buildProfile(Json setupBase) {
  auto calling = options_.invoke(std::move(setupBase), CoreMethod::profileBuild);
  CoreResult r = co_await calling;
  if (!r.value.is_string()) throw FormatException("profile.build did not answer a path");
  auto reading = options_.spills->readText(r.value.get<std::string>());
  std::string text = co_await reading;
  co_return text;
}

Task<std::optional<std::string>> CoreController::validateConfig(std::string path) {
  auto calling = options_.invoke(Json{{"path", path}}, CoreMethod::configValidate);
  CoreResult r = co_await calling;
  co_return optionalText(r.value);
}

Task<std::optional<std::string>> CoreController::validateProfile(std::string path, std::string ageKey) {
  auto checking = isAgeEncrypted(path);
  if (co_await checking) {
    if (ageKey.empty()) throw AgeSecretKeyRequiredException();
    auto decrypting = options_.invoke(Json{{"path", path}, {"age-secret-key", ageKey}}, CoreMethod::configDecrypt);
    CoreResult plain = co_await decrypting;
    if (!plain.value.is_string()) throw FormatException("config.decrypt did not answer a text");
    auto writing = safeWriteAsString(path, plain.value.get<std::string>());
    co_await writing;
  }
  auto first = validateConfig(path);
  const std::optional<std::string> problem = co_await first;
  if (!problem) co_return std::nullopt;

  Json proxies;
  try {
    auto converting = options_.invoke(Json{{"path", path}}, CoreMethod::proxyConvert);
    CoreResult r = co_await converting;
    proxies = r.value;
  } catch (const AppException&) {
    co_return problem;
  }
  if (!proxies.is_array() || proxies.empty()) co_return problem;
  auto encode = [proxies] {
    YAML::Emitter out;
    out << toYaml(Json{{"proxies", proxies}});
    return std::string(out.c_str());
  };
  auto encoding = runInWorker(std::move(encode));
  std::string yaml = co_await encoding;
  auto writing = safeWriteAsString(path, std::move(yaml));
  co_await writing;
  auto second = validateConfig(path);
  co_return co_await second;
}

Task<std::optional<std::string>> CoreController::validateConfigWithData(std::string bytes) {
  auto naming = options_.tempFilePath();
  const std::string path = co_await naming;
  std::optional<std::string> problem;
  std::exception_ptr failure;
  try {
    auto writing = safeWriteAsBytes(path, std::move(bytes));
    co_await writing;
    auto validating = validateConfig(path);
    problem = co_await validating;
  } catch (...) {
    failure = std::current_exception();
  }
  auto deleting = safeDelete(path);
  co_await deleting;
  if (failure) std::rethrow_exception(failure);
  co_return problem;
}

Task<Json> CoreController::validateProxies(std::vector<Json> proxies) {
  if (proxies.empty()) co_return Json::object();
  auto calling = options_.invoke(Json{{"proxies", proxies}}, CoreMethod::proxyValidate);
  CoreResult r = co_await calling;
  co_return r.value;
}

Task<Json> CoreController::validateFilters(std::vector<std::string> filters) {
  if (filters.empty()) co_return Json::object();
  auto calling = options_.invoke(Json{{"filters", filters}}, CoreMethod::filterValidate);
  CoreResult r = co_await calling;
  co_return r.value;
}

Task<Json> CoreController::decodeShareLinks(std::vector<std::string> lines) {
  if (lines.empty()) co_return Json::array();
  auto calling = options_.invoke(Json{{"lines", lines}}, CoreMethod::shareLinkDecode);
  CoreResult r = co_await calling;
  co_return r.value;
}

Task<Json> CoreController::encodeShareLinks(std::vector<Json> proxies) {
  if (proxies.empty()) co_return Json::array();
  auto calling = options_.invoke(Json{{"proxies", proxies}}, CoreMethod::shareLinkEncode);
  CoreResult r = co_await calling;
  co_return r.value;
}

}  // namespace quorvex
