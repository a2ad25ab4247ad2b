#include "app/shell/window_screenshot.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace quorvex {

std::optional<ScreenshotRequest> screenshotRequestOf(const std::vector<std::string>& arguments) {
  static const std::string flag = "--screenshot";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == flag) {
      if (i + 1 < arguments.size() && !arguments[i + 1].empty() && arguments[i + 1].rfind("--", 0) != 0)
        return ScreenshotRequest{QString::fromStdString(arguments[i + 1])};
      return ScreenshotRequest{};
    }
    if (a.rfind(flag + "=", 0) == 0) return ScreenshotRequest{QString::fromStdString(a.substr(flag.size() + 1))};
  }
  return std::nullopt;
}

bool writeWidgetPng(QWidget* widget, const QString& path, QString* error) {
  auto fail = [error](QString text) {
    if (error) *error = std::move(text);
    return false;
  };
  if (path.isEmpty()) return fail(QStringLiteral("no file name given for the screenshot"));
  if (!widget) return fail(QStringLiteral("there is no window to write"));
  const QPixmap picture = widget->grab();
  if (picture.isNull()) return fail(QStringLiteral("the window has no picture"));
  if (!picture.save(path, "PNG")) return fail(QStringLiteral("cannot write %1").arg(QFileInfo(path).absoluteFilePath()));
  return true;
}

namespace {

struct ScreenshotWait {
  QPointer<QWidget> window;
  QString path;
  std::function<void(bool, const QString&)> done;
  QElapsedTimer waited;
  int showLimitMs = 0;
  int settleLimitMs = 0;
  bool finished = false;
  int quietChecks = 0;
};

void finishScreenshot(const std::shared_ptr<ScreenshotWait>& w) {
  if (w->finished) return;
  w->finished = true;
  QString error;
  const bool ok = writeWidgetPng(w->window, w->path, &error);
  if (w->done) w->done(ok, error);
}

void settleScreenshot(const std::shared_ptr<ScreenshotWait>& w) {
  if (w->finished) return;
  if (!w->window) return finishScreenshot(w);
  if (w->waited.elapsed() > w->settleLimitMs) return finishScreenshot(w);
  // Two quiet frames in a row, a little apart: a frame that starts a motion
  // (a layout after the state settled) shows up in between.
  ui::FrameScheduler::instance().whenNothingAnimates([w] {
    if (w->finished) return;
    if (++w->quietChecks >= 2) return finishScreenshot(w);
    QTimer::singleShot(150, [w] { settleScreenshot(w); });
  });
  ui::FrameScheduler::instance().scheduleFrame();
}

void awaitShown(const std::shared_ptr<ScreenshotWait>& w) {
  if (w->finished) return;
  if (!w->window || w->window->isVisible() || w->waited.elapsed() > w->showLimitMs) {
    w->waited.restart();
    // Let the first frames lay the shown window out before settling.
    QTimer::singleShot(300, [w] { settleScreenshot(w); });
    // A motion that never ends (a pulsing placeholder, a spinner) never
    // calls back "nothing animates": the limit holds without it too.
    QTimer::singleShot(w->settleLimitMs + 300, [w] { finishScreenshot(w); });
    return;
  }
  QTimer::singleShot(50, [w] { awaitShown(w); });
}

}  // namespace

void screenshotWhenIdle(QWidget* window, QString path, std::function<void(bool ok, const QString& error)> done,
                        int showLimitMs, int settleLimitMs) {
  auto w = std::make_shared<ScreenshotWait>();
  w->window = window;
  w->path = std::move(path);
  w->done = std::move(done);
  w->showLimitMs = showLimitMs;
  w->settleLimitMs = settleLimitMs;
  w->waited.start();
  awaitShown(w);
}

}  // namespace quorvex
