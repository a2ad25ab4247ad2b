// Quorvex_Vimo.exe started as the user would, with the recording engine in
// place of the app's: the entry arguments it hands on, the hidden window,
// the hand-over of a second start, the exit codes and the resources.
#include "tests/runner/win32/runner_win_test_support.h"

#include <winver.h>

#include <memory>

namespace quorvex::runner::win::testing {
namespace {

constexpr const char* kInstallLink = "quorvex://install-config?url=https%3A%2F%2Fexample.com%2Fsub.yaml";
constexpr const wchar_t* kInstallLinkWide = L"quorvex://install-config?url=https%3A%2F%2Fexample.com%2Fsub.yaml";

bool underWine() {
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) != nullptr;
}

// How a runner is started: by this process, or by this program's launcher
// mode from a process without a console (as a plain child or under the
// launcher as its debugger) or with a console of its own.
enum class Start { direct, noConsole, noConsoleDebugged, ownConsole };

// One started runner with its own record and events.
class Runner {
 public:
  Runner(const std::filesystem::path& folder, const std::wstring& arguments,
         std::initializer_list<std::pair<const wchar_t*, std::wstring>> settings = {}, Start start = Start::direct)
      : direct_(start == Start::direct) {
    static int serial = 0;
    const std::wstring name =
        L"Local\\qv-runner-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
    record_ = folder / (std::to_wstring(serial) + L".json");
    ready_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-ready").c_str());
    link_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-link").c_str());
    clearSettings();
    setSetting(L"QV_TEST_ENGINE_RECORD", record_.wstring());
    setSetting(L"QV_TEST_ENGINE_SIGNAL", name);
    for (const auto& [key, value] : settings) setSetting(key, value);
    const std::filesystem::path program = direct_ ? runnerPath() : selfPath();
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    if (!direct_) commandLine += start == Start::noConsoleDebugged ? L" --launch debug" : L" --launch plain";
    if (!arguments.empty()) commandLine += L" " + arguments;
    const DWORD flags = start == Start::direct ? 0 : start == Start::ownConsole ? CREATE_NEW_CONSOLE : DETACHED_PROCESS;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // Wine on a freshly made prefix now and then fails a start with an
    // internal error (1359) while its own processes are still coming up;
    // Windows does not. The start is tried again.
    for (int attempt = 0; attempt < 4 && !started_; ++attempt) {
      if (attempt > 0) {
        if (startError_ != ERROR_INTERNAL_ERROR) break;
        Sleep(500);
      }
      started_ = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                                binFolder().c_str(), &startup, &process_) != 0;
      if (!started_) startError_ = GetLastError();
    }
    clearSettings();
    if (started_) CloseHandle(process_.hThread);
  }
  ~Runner() {
    if (started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, kWaitMs);
    }
    if (started_) CloseHandle(process_.hProcess);
    CloseHandle(ready_);
    CloseHandle(link_);
  }

  bool started() const { return started_; }
  // Why the start failed (GetLastError), 0 when it did not.
  DWORD startError() const { return started_ ? 0 : startError_; }
  // The window exists and the first frame was drawn.
  bool waitReady() const { return waitFor(ready_); }
  bool waitLink() const { return waitFor(link_); }
  std::optional<DWORD> waitExit() const {
    if (WaitForSingleObject(process_.hProcess, kWaitMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }
  HWND window() const {
    HWND found = FindWindowW(kWindowClassName, kWindowTitle);
    if (!direct_) return found;  // the launcher's child
    DWORD owner = 0;
    if (found != nullptr) GetWindowThreadProcessId(found, &owner);
    return owner == process_.dwProcessId ? found : nullptr;
  }
  // Closing the window ends the process.
  std::optional<DWORD> close() const {
    HWND w = window();
    if (w == nullptr) return std::nullopt;
    PostMessageW(w, WM_CLOSE, 0, 0);
    return waitExit();
  }
  std::optional<nlohmann::json> record() const { return readRecord(record_); }

 private:
  // Also ends when the process does, so that a runner that fails early
  // fails the test at once.
  bool waitFor(HANDLE event) const {
    HANDLE both[] = {event, process_.hProcess};
    return WaitForMultipleObjects(2, both, FALSE, kWaitMs) == WAIT_OBJECT_0;
  }

  bool direct_;
  std::filesystem::path record_;
  HANDLE ready_ = nullptr;
  HANDLE link_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
  DWORD startError_ = 0;
};

class WinRunnerProcess : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FindWindowW(kWindowClassName, nullptr), nullptr) << "a runner is left over"; }
  ScratchFolder scratch_;
};

TEST_F(WinRunnerProcess, HandsTheArgumentsToTheEngineAndExitsWithZeroWhenClosed) {
  const struct {
    std::wstring commandLine;
    std::vector<std::string> arguments;
  } cases[] = {
      {L"", {}},
      {kInstallLinkWide, {kInstallLink}},
      {L"first \xd800 last", {"first", "", "last"}},
  };
  for (const auto& c : cases) {
    Runner runner(scratch_.path(), c.commandLine);
    ASSERT_TRUE(runner.started()) << "error " << runner.startError();
    ASSERT_TRUE(runner.waitReady());
    auto record = runner.record();
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["arguments"], nlohmann::json(c.arguments));
    EXPECT_EQ((*record)["project"], nlohmann::json({{"assets", "data\\engine_assets"},
                                                    {"icuData", "data\\icudtl.dat"},
                                                    {"appCode", "data\\app.so"},
                                                    {"entryPoint", ""},
                                                    {"fourthOption", 2}}));
    EXPECT_EQ((*record)["apartment"], "single-threaded");

    HWND window = runner.window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(sameRect(windowRect(window), RECT{10, 10, 1290, 730})) << describe(windowRect(window));

    EXPECT_EQ(runner.close(), 0u);
    record = runner.record();
    ASSERT_TRUE(record);
    EXPECT_EQ(calls(*record).back(), "released");
  }
}

TEST_F(WinRunnerProcess, ASecondStartHandsItsLinkToTheFirstAndExits) {
  Runner first(scratch_.path(), L"");
  ASSERT_TRUE(first.waitReady());
  ASSERT_FALSE(IsWindowVisible(first.window()));

  Runner second(scratch_.path(), std::wstring(L"--from-shell ") + kInstallLinkWide);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.waitExit(), 0u);
  // The second never reached the engine: no window, no view, no record.
  EXPECT_FALSE(second.record());

  ASSERT_TRUE(first.waitLink());
  EXPECT_EQ((*first.record())["links"], nlohmann::json({kInstallLink}));
  // Brought to the front: shown.
  EXPECT_TRUE(IsWindowVisible(first.window()));

  // A second start without a link hands nothing over, and still exits.
  Runner third(scratch_.path(), L"--silent");
  EXPECT_EQ(third.waitExit(), 0u);
  EXPECT_FALSE(third.record());
  EXPECT_EQ((*first.record())["links"].size(), 1u);
  // Not closed: Wine's X11 driver waits 2 s for a window manager to take a
  // shown window down, so the first is ended when the test ends.
}

TEST_F(WinRunnerProcess, AFailingCreationExitsWithOne) {
  Runner runner(scratch_.path(), L"", {{L"QV_TEST_ENGINE_FAIL", L"view"}});
  ASSERT_TRUE(runner.started()) << "error " << runner.startError();
  EXPECT_EQ(runner.waitExit(), 1u);
  const auto record = runner.record();
  ASSERT_TRUE(record);
  EXPECT_EQ(calls(*record).back(), "released");
  EXPECT_FALSE(contains(calls(*record), "forceRedraw"));
}

TEST_F(WinRunnerProcess, SharesTheParentsConsoleAndMakesItsOwnOnlyUnderADebugger) {
  const struct {
    Start start;
    bool console;
    bool ownConsole;
  } cases[] = {
      {Start::noConsole, false, false},
      {Start::noConsoleDebugged, true, true},
      {Start::ownConsole, true, false},
  };
  for (const auto& c : cases) {
    Runner runner(scratch_.path(), L"", {}, c.start);
    ASSERT_TRUE(runner.started()) << "error " << runner.startError();
    ASSERT_TRUE(runner.waitReady());
    const auto record = runner.record();
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["console"], c.console) << static_cast<int>(c.start);
    // A console of its own gets standard output, and the engine resyncs.
    EXPECT_EQ(contains(calls(*record), "resyncOutputStreams"), c.ownConsole) << static_cast<int>(c.start);
    // Wine's freopen refuses a stream that has no descriptor yet, as a GUI
    // process's standard output starts, so there it stays unconnected.
    if (c.ownConsole) {
      EXPECT_EQ((*record)["stdoutOnConsole"], !underWine()) << record->dump();
    }
    EXPECT_EQ(runner.close(), 0u);
  }
}

std::wstring versionString(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(WinRunnerResources, VersionBlock) {
  const std::wstring exe = runnerPath().wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  const std::string numbers =
      std::to_string(HIWORD(fixed->dwFileVersionMS)) + "," + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "," +
      std::to_string(HIWORD(fixed->dwFileVersionLS)) + "," + std::to_string(LOWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, QV_RUNNER_VERSION_NUMBERS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  EXPECT_EQ(versionString(block, L"FileVersion"), L"" QV_RUNNER_VERSION_TEXT);
  EXPECT_EQ(versionString(block, L"ProductVersion"), L"" QV_RUNNER_VERSION_TEXT);
  EXPECT_EQ(versionString(block, L"CompanyName"), L"com.ostrel");
  EXPECT_EQ(versionString(block, L"FileDescription"), L"Quorvex_Vimo");
  EXPECT_EQ(versionString(block, L"OriginalFilename"), L"Quorvex_Vimo.exe");
}

TEST(WinRunnerResources, ManifestAndIcon) {
  HMODULE exe =
      LoadLibraryExW(runnerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr);
  std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> guard(exe, FreeLibrary);
  auto resource = [&](LPCWSTR name, LPCWSTR type) -> std::string {
    HRSRC found = FindResourceW(exe, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(exe, found);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(exe, found));
  };

  const std::string manifest = resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
  // Windows 10 and 11.
  EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);

  // The group's directory: reserved, type 1 (icon), count, then the entries.
  const std::string group = resource(MAKEINTRESOURCEW(101), RT_GROUP_ICON);
  ASSERT_GE(group.size(), 6u);
  const auto count =
      static_cast<unsigned>(static_cast<unsigned char>(group[4]) | static_cast<unsigned char>(group[5]) << 8);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(group.size(), 6u + 14u * count);
  // It loads as an icon, at a size it holds and at one it does not.
  for (const int side : {48, 256, 30}) {
    HANDLE icon = LoadImageW(exe, MAKEINTRESOURCEW(101), IMAGE_ICON, side, side, 0);
    EXPECT_NE(icon, nullptr) << side;
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
}

}  // namespace
}  // namespace quorvex::runner::win::testing
