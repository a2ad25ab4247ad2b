// The Windows platform tests under Wine. The program is also its own child
// process for the process and lock tests: "--child <mode> ...".
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// The arguments as the system splits them (CommandLineToArgvW), one per
// line on standard output, and "err" on standard error; exit code 7.
int echoArguments() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string out;
  for (int i = 3; i < count; ++i) out += utf8(args[i]) + "\n";
  LocalFree(args);
  DWORD n = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &n, nullptr);
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), "err", 3, &n, nullptr);
  return 7;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--child") {
    const std::string mode = argv[2];
    if (mode == "echo") return echoArguments();
    if (mode == "sleep") {
      Sleep(60000);
      return 0;
    }
    // The lock's status as the exit code: 0 acquired, 1 held by another.
    if (mode == "lock" && argc == 4) return static_cast<int>(quorvex::platform::FileLock::acquire(argv[3]).status());
    return 99;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
