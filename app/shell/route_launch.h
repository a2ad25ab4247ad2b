// Opening a route from the command line:
//   --screenshot-route ROUTE FILE [--size WxH]  opens ROUTE, waits until
//       nothing animates and no screen's load is pending (at most 20 s),
//       writes the window to FILE as PNG and exits 0;
//   --route ROUTE [--size WxH]  opens ROUTE and keeps running.
// A bad request exits 2 with "error: ..." on stderr and writes no picture.
#pragma once

#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex {

struct RouteLaunch {
  std::string route;
  std::optional<QString> file;  // none: --route, keep running
  std::optional<QSize> size;
};

struct RouteLaunchRequest {
  std::optional<RouteLaunch> launch;  // none and no error: not asked for
  QString error;                      // "error: ..." when malformed
};

// Reads the flags; checks their form, not the route.
RouteLaunchRequest routeLaunchOf(const std::vector<std::string>& arguments);
// "WxH" with both parts positive whole numbers (at most 10000).
std::optional<QSize> parseWindowSize(const std::string& text);

// Reads the flags and checks the route against the table. Answers the exit
// code of a failed request (after writing its error) or none; a good
// request is kept for openRouteLaunch.
std::optional<int> prepareRouteLaunch(const std::vector<std::string>& arguments);
bool routeLaunchPending();

// Once the app is running: opens the kept route in the window's app view
// and, for a screenshot, writes it and ends the app.
void openRouteLaunch(QWidget* window, QWidget* view);

}  // namespace quorvex
