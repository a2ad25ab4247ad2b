#include "platform/elevation.h"

#include "platform/process.h"

#include "win_text.h"

#include <shellapi.h>

namespace quorvex::platform {

ElevatedStartResult startElevated(const std::filesystem::path& file, const std::vector<std::string>& arguments,
                                  bool showWindow) {
  std::string parameters;
  for (const auto& a : arguments) {
    if (!parameters.empty()) parameters += ' ';
    parameters += quoteWindowsArgument(a);
  }
  const std::wstring wideFile = file.wstring();
  const std::wstring wideParameters = win::toWide(parameters);
  const HINSTANCE r = ShellExecuteW(nullptr, L"runas", wideFile.c_str(), wideParameters.c_str(), nullptr,
                                    showWindow ? SW_SHOWNORMAL : SW_HIDE);
  ElevatedStartResult result;
  result.shellCode = reinterpret_cast<std::intptr_t>(r);
  if (result.shellCode > 32) {
    result.status = ElevatedStartStatus::started;
    return result;
  }
  const DWORD code = GetLastError();
  // A declined prompt is the user's "no": not elevated rather than broken.
  result.status = code == ERROR_CANCELLED ? ElevatedStartStatus::notElevated : ElevatedStartStatus::failed;
  result.error = systemError(code);
  return result;
}

}  // namespace quorvex::platform
