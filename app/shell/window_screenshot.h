// `--screenshot FILE`: once the window is shown and nothing animates, its
// picture is written to FILE as PNG.
#pragma once

#include <QString>

#include <chrono>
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

// As writeWidgetPng, but only the picture is taken now: it is encoded (in
// bands side by side) and written on a thread of its own, the app's exit
// running meanwhile, and the process waits for it as it ends (a write that
// fails then ends it with code 1). False when the file cannot be opened
// for writing.
bool startWidgetPngWrite(QWidget* widget, const QString& path, QString* error);
// Waits for the writes started so far; false (with `error`) when one failed.
bool waitForPictureWrites(QString* error = nullptr);

struct ScreenSettleOptions {
  // The first frames after the window shows lay it out.
  std::chrono::milliseconds firstCheck{300};
  std::chrono::milliseconds gap{150};
  std::chrono::milliseconds limit{10000};
  // Work still on its way to the screen (a page loading) holds the settle,
  // which looks again `busyGap` later.
  std::function<bool()> busy;
  std::chrono::milliseconds busyGap{20};
  // Work under way that may yet change the screen (a job on a worker). Once
  // the screen is still and this says none, the second check comes after
  // `frames` frames rather than the whole gap; without it, after the gap.
  std::function<bool()> working;
  int frames = 2;
  // Those frames are asked for at once, not at the display's pace: for a
  // screen that no display shows in the meantime (a picture run).
  bool unpaced = false;
  // Hands over a callback for the moment `busy` may have turned false (a
  // load ended): a busy settle then looks again at once, not a gap later.
  std::function<void(std::function<void()> maybeIdle)> watchBusy;
};

// Calls `done(true)` once two checks find the screen still: nothing left to
// animate but loops (a pulsing placeholder, a spinner, which never end and
// so never hold it), nothing started in between, and not busy. The checks
// are `gap` apart, or `frames` frames apart when nothing is working. Calls
// `done(false)` at the limit. On the frame scheduler's clock.
void whenScreenSettles(ScreenSettleOptions options, std::function<void(bool settled)> done);

// Whether a worker of the process's pool is running a job (a file read, a
// parse), the `working` of the app's settles.
bool workersBusy();

// Waits until `window` is shown (at most `showLimitMs`) and the screen has
// settled with nothing `busy` (what still fills the window: loads,
// lookups, the core's start), then writes the window and calls `done` with
// whether that worked. A window that keeps changing is written after
// `settleLimitMs`.
void screenshotWhenIdle(QWidget* window, QString path, std::function<void(bool ok, const QString& error)> done,
                        std::function<bool()> busy = {}, int showLimitMs = 30000, int settleLimitMs = 10000,
                        std::function<void(std::function<void()> maybeIdle)> watchBusy = {});

}  // namespace quorvex
