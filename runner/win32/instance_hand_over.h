// The single-instance hand-over of a second start, as the window plugin
// and the app-links plugin do it natively: the running instance's window is
// the one with the runner's class and title; the link of the command line
// goes to it as WM_COPYDATA.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::runner::win {

// The top-level window of an instance already running, or null.
HWND WindowPluginFindRunningWindow();
// Shows the window when it is hidden or minimised and brings it to the front.
void WindowPluginActivateWindow(HWND window);

// Hands the link of this process's command line (if it has one) to the
// running instance's window.
void AppLinksSendToInstance(HWND window);

// The first argument that is a URI with a scheme ("quorvex://..."); "C:\..."
// is a path, not a link.
std::optional<std::string> LinkOfArguments(const std::vector<std::string>& arguments);

// The receiving side: the link a WM_COPYDATA message carries, if it is one
// of these hand-overs.
std::optional<std::string> HandedOverLink(UINT message, LPARAM lparam);

}  // namespace quorvex::runner::win
