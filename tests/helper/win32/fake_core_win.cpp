// A Windows stand-in core for the helper tests under Wine: its behaviour
// comes from QV_FAKE_CORE_MODE, since the helper passes it only the pipe
// address. Every mode ends within a minute, so a leak cannot outlive the run.
#include <windows.h>

#include <string>

namespace {

void say(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string mode() {
  char buffer[64] = {};
  const DWORD n = GetEnvironmentVariableA("QV_FAKE_CORE_MODE", buffer, sizeof buffer);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string("pipe");
}

// Connects to the app's pipe like the real core and stays until it closes.
int servePipe(const std::string& address, int argc) {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 100 && pipe == INVALID_HANDLE_VALUE; ++i) {
    pipe = CreateFileA(address.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) Sleep(50);
  }
  if (pipe == INVALID_HANDLE_VALUE) {
    say("core found no pipe " + address + "\n");
    Sleep(60000);
    return 3;
  }
  say("core started " + address + " argc " + std::to_string(argc) + "\n");
  char byte;
  DWORD got = 0;
  while (ReadFile(pipe, &byte, 1, &got, nullptr) && got > 0) {
  }
  CloseHandle(pipe);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string m = mode();
  const std::string address = argc > 1 ? argv[1] : "";
  if (m == "lines") {
    say("a\r\nb\n\nmiddle\rkept\nlast");
    return 2;
  }
  if (m == "badutf8") {
    say("good\nbad \xff\xfe line\nafter\n");
    return 0;
  }
  if (m == "long") {
    say(std::string(70000, 'x') + "\nnext\n");
    return 0;
  }
  if (m == "crash") {
    say("crashing\n");
    TerminateProcess(GetCurrentProcess(), 0xC0000005u);
  }
  if (m == "spawn") {
    // A process of its own: it must go when the helper closes the core's job.
    SetEnvironmentVariableA("QV_FAKE_CORE_MODE", "sleep");
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      say("spawn failed\n");
      return 4;
    }
    say("child " + std::to_string(info.dwProcessId) + "\n");
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  } else if (m == "quiet") {
    CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
  } else if (m == "pipe") {
    return servePipe(address, argc);
  }
  Sleep(60000);
  return 0;
}
