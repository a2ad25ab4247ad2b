#include "helper/service/windows/helper_main.h"

#include "helper/service/hub/managed_core.h"
#include "helper/service/windows/service_install.h"
#include "helper/service/windows/service_run.h"

#include <cstdio>
#include <optional>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

namespace quorvex::helper {
namespace {

// Text for a message: invalid UTF-8 sequences become U+FFFD.
std::string lossyText(const std::string& raw) {
  if (isValidUtf8(raw)) return raw;
  std::string out;
  std::size_t i = 0;
  while (i < raw.size()) {
    std::size_t best = 0;
    for (std::size_t n = 1; n <= 4 && i + n <= raw.size(); ++n)
      if (isValidUtf8(std::string_view(raw).substr(i, n))) best = n;
    if (best == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(raw, i, best);
      i += best;
    }
  }
  return out;
}

}  // namespace

bool isSidArgument(const std::string& text) {
  if (!isValidUtf8(text) || text.size() < 4 || text.compare(0, 4, "S-1-") != 0) return false;
  std::size_t parts = 0, start = 4;
  for (;;) {
    const auto dash = text.find('-', start);
    const std::string part = text.substr(start, dash == std::string::npos ? dash : dash - start);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    ++parts;
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  return parts >= 1 && parts <= 16;
}

std::optional<std::uint32_t> parseProcessIdArgument(const std::string& text) {
  if (!isValidUtf8(text)) return std::nullopt;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xffffffffull) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::variant<HelperCommand, HelperError> parseHelperCommand(const std::vector<std::string>& args) {
  if (args.empty()) return HelperError("the helper service was registered without an owner; reinstall it");
  if (args.size() == 2 && args[0] == "--owner-sid") {
    if (!isSidArgument(args[1])) return HelperError("--owner-sid is not a SID");
    return HelperCommand(RunCommand{args[1]});
  }
  if (args.size() == 1 && args[0] == "uninstall") return HelperCommand(UninstallCommand{});
  if (args[0] == "install") {
    if (args.size() != 3 || args[1] != "--owner-pid") return HelperError("install takes exactly --owner-pid <pid>");
    const auto pid = parseProcessIdArgument(args[2]);
    if (!pid) return HelperError("--owner-pid is not a process ID");
    return HelperCommand(InstallCommand{*pid});
  }
  return HelperError("unknown helper command: " + lossyText(args[0]));
}

std::vector<std::string> processArguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide && i < count; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), n, nullptr, nullptr);
    args.push_back(std::move(text));
  }
  if (wide) LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

int helperMain(const std::vector<std::string>& args, const std::string& coreDigest) {
  auto parsed = parseHelperCommand(args);
  HelperStatus result;
  if (auto* error = std::get_if<HelperError>(&parsed)) {
    result = *error;
  } else {
    const auto& command = std::get<HelperCommand>(parsed);
    if (const auto* install = std::get_if<InstallCommand>(&command)) {
      result = installHelperService(install->ownerPid);
    } else if (std::holds_alternative<UninstallCommand>(command)) {
      result = uninstallHelperService();
    } else {
      result = runHelperServiceDispatcher(std::get<RunCommand>(command).ownerSid, coreDigest);
    }
  }
  if (result) return 0;
  const std::string report = result.error().report();
#ifdef _WIN32
  // The report's line breaks are "\n", as on every platform: the C runtime
  // would make them "\r\n" in its default text mode.
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  return 1;
}

}  // namespace quorvex::helper
