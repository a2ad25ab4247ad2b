// `--screenshot FILE`: once the window is shown and nothing animates, its
// picture is written to FILE as PNG.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex {

struct ScreenshotRequest {
  QString path;  // empty: the flag came without a file
};

// "--screenshot FILE" or "--screenshot=FILE" among the entry arguments;
// none when the flag is absent.
std::optional<ScreenshotRequest> screenshotRequestOf(const std::vector<std::string>& arguments);

// Writes `widget` to `path` as PNG; false (with `error` set) when it cannot.
bool writeWidgetPng(QWidget* widget, const QString& path, QString* error);

// Waits until `window` is shown (at most `showLimitMs`) and the toolkit's
// frame scheduler has nothing left to animate, then writes the window and
// calls `done` with whether that worked. A window that keeps animating is
// written after `settleLimitMs` anyway.
void screenshotWhenIdle(QWidget* window, QString path, std::function<void(bool ok, const QString& error)> done,
                        int showLimitMs = 30000, int settleLimitMs = 10000);

}  // namespace quorvex
