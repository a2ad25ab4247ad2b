#include "runner/win32/process_entry.h"

#include "runner/win32/engine_client.h"
#include "runner/win32/engine_window.h"
#include "runner/win32/instance_hand_over.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>
#include <memory>
#include <utility>

namespace quorvex::runner::win {

std::string Utf16ToUtf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // WC_ERR_INVALID_CHARS: an unpaired surrogate fails the conversion instead
  // of turning into U+FFFD.
  const int withTerminator = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  const int length = withTerminator - 1;
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(std::wcslen(text)),
                                          out.data(), length, nullptr, nullptr);
  if (written == 0) return {};
  return out;
}

std::vector<std::string> EntryArgumentsOf(const wchar_t* commandLine) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine, &count);
  if (argv == nullptr) return {};
  std::vector<std::string> out;
  // Element 0 is the program path, never an argument of the app.
  for (int i = 1; i < count; ++i) out.push_back(Utf16ToUtf8(argv[i]));
  LocalFree(argv);
  return out;
}

std::vector<std::string> CommandLineToEntryArguments() { return EntryArgumentsOf(GetCommandLineW()); }

void AttachDebugConsole() {
  if (!AllocConsole()) return;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
  engineClient().resyncOutputStreams();
}

namespace {

EngineProject projectOf(const std::wstring& dataFolder, std::vector<std::string> entryArguments) {
  EngineProject project;
  project.assetsPath = dataFolder + L"\\" + engineClient().assetsFolderName();
  project.icuDataPath = dataFolder + L"\\icudtl.dat";
  project.appCodePath = dataFolder + L"\\app.so";
  project.entryArguments = std::move(entryArguments);
  project.fourthOption = 2;
  return project;
}

}  // namespace

int RunnerMain() {
  std::vector<std::string> arguments = CommandLineToEntryArguments();

  // A second start gives its link to the running instance and ends: no
  // console, no COM, no window.
  if (HWND running = WindowPluginFindRunningWindow()) {
    AppLinksSendToInstance(running);
    WindowPluginActivateWindow(running);
    return 0;
  }

  // Started from a console: share it. A new one only under a debugger.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole();

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project = projectOf(L"data", std::move(arguments));
  auto window = std::make_unique<EngineWindow>(project);
  // Hidden: the app shows the window itself, or keeps it hidden on a silent
  // launch.
  if (!window->CreateHidden(kWindowTitle, {10, 10}, {1280, 720})) {
    window.reset();
    return 1;
  }
  window->SetQuitWhenClosed(true);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  CoUninitialize();
  window.reset();
  return 0;
}

}  // namespace quorvex::runner::win
