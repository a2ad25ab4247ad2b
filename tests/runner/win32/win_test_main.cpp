// The Windows runner's tests. The program is also the parent that the
// console cases need: "--launch plain|debug" starts Quorvex_Vimo.exe from a
// process whose console the test chose, as a plain child or under this
// process as its debugger, and exits with the runner's exit code.
#include "tests/runner/win32/runner_win_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

int launch(bool debug) {
  using quorvex::runner::win::testing::runnerPath;
  std::wstring commandLine = L"\"" + runnerPath().wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(runnerPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      debug ? DEBUG_ONLY_THIS_PROCESS : 0, nullptr, nullptr, &startup, &process))
    return 90;
  if (debug) {
    for (;;) {
      DEBUG_EVENT event{};
      if (!WaitForDebugEvent(&event, INFINITE)) return 91;
      DWORD status = DBG_CONTINUE;
      switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: CloseHandle(event.u.CreateProcessInfo.hFile); break;
        case LOAD_DLL_DEBUG_EVENT: CloseHandle(event.u.LoadDll.hFile); break;
        case EXCEPTION_DEBUG_EVENT:
          // The loader's breakpoint is the debugger's; anything else is the
          // runner's own to handle.
          if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
            status = DBG_EXCEPTION_NOT_HANDLED;
          break;
      }
      const bool exited = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
      if (exited) break;
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 92;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--launch") return launch(std::string(argv[2]) == "debug");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
