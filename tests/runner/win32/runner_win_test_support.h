// Helpers of the Windows runner's tests: the recording engine's settings,
// its record, and the runner started as a process of its own.
#pragma once

#include "runner/win32/engine_window.h"
#include "runner/win32/win32_window.h"
#include "tests/runner/win32/engine/test_engine.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::runner::win::testing {

// Generous for a process start under Wine; never waited out when it works.
inline constexpr DWORD kWaitMs = 20000;

inline const std::vector<std::string> kPluginOrder(kPlatformPlugins.begin(), kPlatformPlugins.end());

inline void setSetting(const wchar_t* name, const std::wstring& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

inline void clearSettings() {
  for (const wchar_t* name :
       {L"QV_TEST_ENGINE_RECORD", L"QV_TEST_ENGINE_SIGNAL", L"QV_TEST_ENGINE_DPI", L"QV_TEST_ENGINE_FAIL"})
    setSetting(name, L"");
}

inline std::filesystem::path selfPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, n));
}

inline std::filesystem::path binFolder() { return selfPath().parent_path(); }

inline std::filesystem::path runnerPath() { return binFolder() / L"Quorvex_Vimo.exe"; }

// A fresh folder in the temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::filesystem::path(temp) /
            (L"qv-runner-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter()++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path path_;
};

inline std::optional<nlohmann::json> readRecord(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

inline std::vector<std::string> calls(const nlohmann::json& record) {
  return record.value("calls", std::vector<std::string>{});
}

inline bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

inline RECT windowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// The test view inside a runner window.
inline HWND viewOf(HWND window) { return FindWindowExW(window, nullptr, kTestViewClass, nullptr); }

// The child's rectangle in the parent's client coordinates.
inline RECT childRect(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::string describe(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof(text), "(%ld, %ld, %ld, %ld)", r.left, r.top, r.right, r.bottom);
  return text;
}

}  // namespace quorvex::runner::win::testing
