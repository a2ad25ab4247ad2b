#include "runner/win32/instance_hand_over.h"

#include "runner/win32/process_entry.h"
#include "runner/win32/win32_window.h"

namespace quorvex::runner::win {
namespace {

// Marks a WM_COPYDATA as a handed-over link ("QVLK").
constexpr ULONG_PTR kLinkCopyData = 0x51564c4b;
// Longer than any link the app accepts; a bigger message is not ours.
constexpr DWORD kMaxLinkBytes = 64 * 1024;
// A hung running instance must not hang the second start with it.
constexpr UINT kSendTimeoutMs = 5000;

bool isSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

HWND WindowPluginFindRunningWindow() { return FindWindowW(kWindowClassName, kWindowTitle); }

void WindowPluginActivateWindow(HWND window) {
  if (IsIconic(window)) {
    ShowWindow(window, SW_RESTORE);
  } else if (!IsWindowVisible(window)) {
    ShowWindow(window, SW_SHOW);
  }
  SetForegroundWindow(window);
}

std::optional<std::string> LinkOfArguments(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    const std::string text = trimmed(argument);
    const auto colon = text.find(':');
    // A one-letter scheme is a drive letter.
    if (colon == std::string::npos || colon < 2) continue;
    bool scheme = true;
    for (std::size_t i = 0; i < colon && scheme; ++i) scheme = isSchemeChar(text[i], i == 0);
    if (scheme) return text;
  }
  return std::nullopt;
}

void AppLinksSendToInstance(HWND window) {
  const auto link = LinkOfArguments(CommandLineToEntryArguments());
  if (!link || link->size() > kMaxLinkBytes) return;
  COPYDATASTRUCT data{};
  data.dwData = kLinkCopyData;
  data.cbData = static_cast<DWORD>(link->size());
  data.lpData = const_cast<char*>(link->data());
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kSendTimeoutMs,
                      &ignored);
}

std::optional<std::string> HandedOverLink(UINT message, LPARAM lparam) {
  if (message != WM_COPYDATA || lparam == 0) return std::nullopt;
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  if (data->dwData != kLinkCopyData || data->cbData == 0 || data->cbData > kMaxLinkBytes || data->lpData == nullptr)
    return std::nullopt;
  return std::string(static_cast<const char*>(data->lpData), data->cbData);
}

}  // namespace quorvex::runner::win
