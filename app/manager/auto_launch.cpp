/*
 * Switches starting with Windows on and off through two values of the current user's registry,
 * both stored under the app's name. The Run value holds the command, and the approval value can
 * veto it, so isEnable reads both and enable and disable change both. The registry work is done
 * before each of these returns, and its task already carries the result.
 */
#include "app/manager/auto_launch.h"

#include "app/common/app_exception.h"
#include "platform/known_folders.h"
#include "platform/registry.h"

namespace quorvex {
namespace {

using platform::RegistryHive;

void check(const platform::Status& status) {
  if (!status) throw AppException(status.error().text());
}

}  // namespace

AutoLaunch::AutoLaunch(std::string appName, std::string executablePath, platform::Registry* registry)
    : appName_(std::move(appName)), executablePath_(std::move(executablePath)), registry_(registry) {}

// A registry given to the constructor takes the place of the system's.
platform::Registry& AutoLaunch::registry() { return registry_ ? *registry_ : platform::systemRegistry(); }

Task<bool> AutoLaunch::isEnable() {
  // The Run value may be stored with or without quotes around the path.
  const auto run = registry().stringValue(RegistryHive::currentUser, kRunKey, appName_);
  // An entry that names another path counts as not enabled.
  if (!run || (*run != executablePath_ && *run != "\"" + executablePath_ + "\"")) return Task<bool>::fromValue(false);
  const auto approved = registry().binaryValue(RegistryHive::currentUser, kStartupApprovedKey, appName_);
  if (!approved || approved->empty()) return Task<bool>::fromValue(true);
  // The lowest bit of the first byte is the veto: 2 means enabled, 3 disabled.
  return Task<bool>::fromValue((approved->front() & 1) == 0);
}

Task<bool> AutoLaunch::enable() {
  try {
    // A path with a space is quoted, or Windows may start "C:\Program.exe" for "C:\Program Files\...".
    const bool quote = executablePath_.find(' ') != std::string::npos;
    check(registry().setValue(RegistryHive::currentUser, kRunKey, appName_,
                              quote ? "\"" + executablePath_ + "\"" : executablePath_));
    // Overwrites an earlier veto; the first byte 2 has its lowest bit clear, so isEnable then
    // answers true.
    std::vector<std::uint8_t> approval(12, 0);
    approval[0] = 2;
    check(registry().setValue(RegistryHive::currentUser, kStartupApprovedKey, appName_, approval));
  } catch (...) {
    return Task<bool>::fromError(std::current_exception());
  }
  return Task<bool>::fromValue(true);
}

Task<bool> AutoLaunch::disable() {
  for (const char* key : {kRunKey, kStartupApprovedKey}) {
    const auto status = registry().deleteValue(RegistryHive::currentUser, key, appName_);
    // A value that is already gone counts as removed, so disabling twice succeeds.
    if (!status && status.error().code != platform::registry_code::fileNotFound)
      return Task<bool>::fromError(std::make_exception_ptr(AppException(status.error().text())));
  }
  return Task<bool>::fromValue(true);
}

Task<void> AutoLaunch::updateStatus(bool wanted) {
  // The await binds before the comparison; when the state already matches, nothing is written.
  if (co_await isEnable() == wanted) co_return;
  // Started, not awaited: failures surface to whoever observes the task.
  if (wanted)
    (void)enable();
  else
    (void)disable();
}

AutoLaunch& autoLaunch() {
  // The path is looked up once, on the first call, and kept for the whole run.
  static AutoLaunch instance("Quorvex_Vimo", [] {
    auto path = platform::executablePath();
    return path ? path->string() : std::string();
  }());
  return instance;
}

}  // namespace quorvex
