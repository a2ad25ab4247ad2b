/*
 * Fakes the engine behind engineClient(): the client builds a controller, which owns an engine and
 * usually a view, and their methods log calls instead of rendering. The log is one process-wide
 * JSON object, written out as calls come in, so another process can follow it. Where a named event
 * is set, the record is saved first, so a test woken by it finds the matching entry. Nothing here
 * takes a lock, so the calls have to come from one thread at a time.
 */
#include "tests/runner/win32/engine/test_engine.h"

#include "runner/win32/engine_client.h"
#include "runner/win32/instance_hand_over.h"

#include <nlohmann/json.hpp>

#include <objbase.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <io.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::runner::win {

struct PluginRegistrar {
  std::string name;
};

namespace testing {
namespace {

using nlohmann::ordered_json;

// An unset variable, an empty one and one longer than 1023 characters all come back as empty; for
// the last, Windows returns the size it needs instead of filling the buffer.
std::wstring setting(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD n = GetEnvironmentVariableW(name, value, 1024);
  return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

std::string utf8(const std::wstring& text) {
  // WideCharToMultiByte fails on a length of zero, so empty text is answered here.
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A missing key starts as null and turns into an array on its first push_back, so lists such as
// "calls" need no setup.
ordered_json& record() {
  static ordered_json r = ordered_json::object();
  return r;
}

// Replaced whole, so that a test reading it meanwhile never sees half of it;
// the replacement waits out a reader that has the file open.
void save() {
  const std::wstring path = setting(L"QV_TEST_ENGINE_RECORD");
  if (path.empty()) return;
  const std::wstring temporary = path + L".tmp";
  {
    // The inner scope closes the stream, which flushes it and lets the file be moved.
    std::ofstream out(std::filesystem::path(temporary), std::ios::binary | std::ios::trunc);
    out << record().dump();
  }
  // Retries for about a second (200 times 5 ms); after that the previous record stays in place
  // until a later save.
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    Sleep(5);
  }
}

void note(const std::string& call) {
  record()["calls"].push_back(call);
  save();
}

// Only opens the event, so the test must have created it beforehand; otherwise nothing happens.
void signal(const wchar_t* suffix) {
  const std::wstring prefix = setting(L"QV_TEST_ENGINE_SIGNAL");
  if (prefix.empty()) return;
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, (prefix + suffix).c_str());
  if (event == nullptr) return;
  SetEvent(event);
  CloseHandle(event);
}

std::string messageName(UINT message) {
  switch (message) {
    case WM_SIZE: return "WM_SIZE";
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    default: return std::to_string(message);
  }
}

void recordRegistration(PluginRegistrar* registrar) {
  record()["registered"].push_back(registrar->name);
  save();
}

class TestEngine : public Engine {
 public:
  PluginRegistrar* registrarForPlugin(std::string_view name) override {
    // Held by pointer so that a registrar's address stays valid when the vector grows. Asking
    // twice for one name makes two registrars.
    registrars_.push_back(std::make_unique<PluginRegistrar>(PluginRegistrar{std::string(name)}));
    record()["registrars"].push_back(std::string(name));
    save();
    return registrars_.back().get();
  }
  std::optional<LRESULT> processExternalWindowMessage(HWND, UINT message, WPARAM, LPARAM) override {
    note("external " + messageName(message));
    return std::nullopt;
  }
  void reloadSystemFonts() override { note("reloadSystemFonts"); }
  void setNextFrameCallback(std::function<void()> callback) override {
    note("setNextFrameCallback");
    nextFrame_ = std::move(callback);
  }
  // A frame was drawn: the next-frame callback runs once.
  void frameRendered() {
    note("frame");
    // Emptied before the call, so a callback that sets another one keeps it for the next frame.
    if (auto callback = std::exchange(nextFrame_, nullptr)) callback();
  }

 private:
  std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
  std::function<void()> nextFrame_;
};

class TestView : public EngineView {
 public:
  TestView(int width, int height, TestEngine* engine) : engine_(engine) {
    // A window class can be registered once per process, so later views reuse the first
    // registration.
    static const ATOM atom = [] {
      WNDCLASSW c{};
      c.lpfnWndProc = DefWindowProcW;
      c.hInstance = GetModuleHandleW(nullptr);
      c.lpszClassName = kTestViewClass;
      return RegisterClassW(&c);
    }();
    (void)atom;
    // Made under the message-only parent; the runner adopts it.
    window_ = CreateWindowExW(0, kTestViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  }
  ~TestView() override {
    // Destroying a parent window destroys its children too, so the window may already be gone.
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  HWND nativeWindow() const override { return window_; }
  void forceRedraw() override {
    note("forceRedraw");
    // The next-frame callback finishes before "-ready" is set, so a waiting test sees its effects.
    engine_->frameRendered();
    signal(L"-ready");
  }

 private:
  TestEngine* engine_;
  HWND window_ = nullptr;
};

class TestController : public EngineViewController {
 public:
  TestController(int width, int height, bool withView) : engine_(std::make_unique<TestEngine>()) {
    if (withView) view_ = std::make_unique<TestView>(width, height, engine_.get());
  }
  ~TestController() override {
    // The view holds a plain pointer to the engine and goes first; "released" is noted once both
    // are gone.
    view_.reset();
    engine_.reset();
    note("released");
  }
  Engine* engine() override { return engine_.get(); }
  EngineView* view() override { return view_.get(); }
  std::optional<LRESULT> handleTopLevelWindowProc(HWND, UINT message, WPARAM, LPARAM lparam) override {
    if (const auto link = HandedOverLink(message, lparam)) {
      record()["links"].push_back(*link);
      save();
      signal(L"-link");
      return TRUE;
    }
    return std::nullopt;
  }

 private:
  std::unique_ptr<TestEngine> engine_;
  std::unique_ptr<TestView> view_;
};

// Whether the process has a console, and whether the C run time's standard
// output writes to a character device (a GUI process starts without one;
// the console's output opened for writing only does not answer
// GetConsoleMode).
bool hasConsole() {
  DWORD processes[4];
  // With more than four processes attached the call returns the count it needs, which is still
  // above zero; without a console it returns 0.
  return GetConsoleProcessList(processes, 4) > 0;
}
bool stdoutOnConsole() {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetFileType(handle) == FILE_TYPE_CHAR;
}

std::string apartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  // Fails when COM is not initialised for the calling thread, hence "none".
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return "none";
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA ? "single-threaded" : "multi-threaded";
}

class TestEngineClient : public EngineClient {
 public:
  std::unique_ptr<EngineViewController> createViewController(int width, int height,
                                                             const EngineProject& project) override {
    ordered_json& r = record();
    r["arguments"] = project.entryArguments;
    r["project"] = {{"assets", utf8(project.assetsPath)},
                    {"icuData", utf8(project.icuDataPath)},
                    {"appCode", utf8(project.appCodePath)},
                    {"entryPoint", project.entryPoint},
                    {"fourthOption", project.fourthOption}};
    r["viewSize"] = {width, height};
    r["apartment"] = apartment();
    r["console"] = hasConsole();
    r["stdoutOnConsole"] = stdoutOnConsole();
    // This call also saves the fields set above.
    note("createViewController");
    const bool withView = setting(L"QV_TEST_ENGINE_FAIL") != L"view";
    if (!withView) std::fputs("Failed to create view controller.\n", stderr);
    return std::make_unique<TestController>(width, height, withView);
  }
  UINT dpiForMonitor(HMONITOR monitor) override {
    note("dpiForMonitor");
    const std::wstring forced = setting(L"QV_TEST_ENGINE_DPI");
    // A value of "144" gives 144 whatever the monitor; text without a leading number makes
    // std::stoul throw.
    if (!forced.empty()) return static_cast<UINT>(std::stoul(forced));
    UINT x = 96, y = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y))) return 96;
    return x;
  }
  void resyncOutputStreams() override { note("resyncOutputStreams"); }
  std::wstring assetsFolderName() const override { return L"engine_assets"; }
  PluginEntry pluginEntry(std::string_view) override { return recordRegistration; }
};

}  // namespace

// Clears memory only; the file keeps its old content until the next save.
void resetTestEngineRecord() { record() = ordered_json::object(); }

}  // namespace testing

EngineClient& engineClient() {
  static testing::TestEngineClient client;
  return client;
}

}  // namespace quorvex::runner::win
