#include "app/shell/window_screenshot.h"

#include "app/shell/png_bands.h"
#include "app/ui_toolkit/frame_scheduler.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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

namespace {

// A light compression: the same pixels, encoded in about two thirds of the
// time of the default level.
constexpr int kPngQuality = 80;

// False, with `error` set, where `text` is given.
bool failWith(QString* error, QString text) {
  if (error) *error = std::move(text);
  return false;
}

// The widget's picture for `path`; a null one (with `error` set) when there
// is no file to write or nothing to picture.
QPixmap pictureFor(QWidget* widget, const QString& path, QString* error) {
  if (path.isEmpty()) {
    failWith(error, QStringLiteral("no file name given for the screenshot"));
    return {};
  }
  if (!widget) {
    failWith(error, QStringLiteral("there is no window to write"));
    return {};
  }
  QPixmap picture = widget->grab();
  if (picture.isNull()) failWith(error, QStringLiteral("the window has no picture"));
  return picture;
}

}  // namespace

bool writeWidgetPng(QWidget* widget, const QString& path, QString* error) {
  const QPixmap picture = pictureFor(widget, path, error);
  if (picture.isNull()) return false;
  if (!picture.save(path, "PNG", kPngQuality))
    return failWith(error, QStringLiteral("cannot write %1").arg(QFileInfo(path).absoluteFilePath()));
  return true;
}

namespace {

// Pictures encoded and written off the loop while the app's exit runs; the
// process waits for them as it ends.
class PictureWrites {
 public:
  ~PictureWrites() {
    QString error;
    if (wait(&error)) return;
    // The run has ended as if the picture were there: only the exit code
    // can still say it is not.
    std::fprintf(stderr, "screenshot failed: %s\n", error.toUtf8().constData());
    std::fflush(stderr);
    std::_Exit(1);
  }

  void add(QImage image, std::unique_ptr<QFile> file) {
    auto job = std::make_unique<Job>();
    job->file = std::move(file);
    Job* j = job.get();
    j->thread = std::thread([j, image = std::move(image)] {
      // The process ends when this ends: its bands are encoded side by side.
      const int bands = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
      const std::optional<QByteArray> png = encodePngInBands(image, bands);
      if (!png) {
        j->error = QStringLiteral("the picture could not be encoded");
        return;
      }
      j->ok = j->file->write(*png) == png->size() && j->file->flush();
      if (!j->ok) j->error = j->file->errorString();
    });
    jobs_.push_back(std::move(job));
  }

  bool wait(QString* error) {
    bool ok = true;
    for (auto& j : jobs_) {
      j->thread.join();
      const QString path = QFileInfo(j->file->fileName()).absoluteFilePath();
      j->file->close();
      if (!j->ok && ok && error) *error = QStringLiteral("cannot write %1: %2").arg(path, j->error);
      ok = ok && j->ok;
    }
    jobs_.clear();
    return ok;
  }

 private:
  struct Job {
    std::unique_ptr<QFile> file;
    std::thread thread;
    bool ok = false;
    QString error;
  };
  std::vector<std::unique_ptr<Job>> jobs_;
};

PictureWrites& pictureWrites() {
  static PictureWrites writes;
  return writes;
}

}  // namespace

bool startWidgetPngWrite(QWidget* widget, const QString& path, QString* error) {
  const QPixmap grabbed = pictureFor(widget, path, error);
  if (grabbed.isNull()) return false;
  const QImage picture = grabbed.toImage();
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
    return failWith(error, QStringLiteral("cannot write %1").arg(QFileInfo(path).absoluteFilePath()));
  pictureWrites().add(picture, std::move(file));
  return true;
}

bool waitForPictureWrites(QString* error) { return pictureWrites().wait(error); }

namespace {

struct ScreenSettle {
  ScreenSettleOptions options;
  std::function<void(bool)> done;
  int quiet = 0;
  bool finished = false;
  int limitTimer = 0;
  int gapTimer = 0;
  // Which wait between two checks is current: the gap's timer and the
  // frame count race, and the one that comes second finds it moved on.
  int wait = 0;
  // The last check found it busy.
  bool busyWait = false;
};

void finishSettle(const std::shared_ptr<ScreenSettle>& s, bool settled) {
  if (s->finished) return;
  s->finished = true;
  ui::FrameScheduler::instance().cancelTimer(s->limitTimer);
  ui::FrameScheduler::instance().cancelTimer(s->gapTimer);
  if (s->done) s->done(settled);
}

void checkSettle(const std::shared_ptr<ScreenSettle>& s);

// Counts the frames of the current wait; with nothing working after enough
// of them, the next check comes now.
void countFrame(const std::shared_ptr<ScreenSettle>& s, int wait, int seen) {
  ui::FrameScheduler::instance().addPostFrameCallback([s, wait, seen](ui::Duration) {
    if (s->finished || s->wait != wait) return;
    if (seen + 1 >= s->options.frames && !s->options.working()) {
      ui::FrameScheduler::instance().cancelTimer(s->gapTimer);
      // After the frame: a check from inside one would wait for the next.
      ui::FrameScheduler::instance().scheduleMicrotask([s, wait] {
        if (s->wait == wait) checkSettle(s);
      });
      return;
    }
    countFrame(s, wait, seen + 1);
  });
  if (s->options.unpaced) ui::FrameScheduler::instance().scheduleFrameUnpaced();
}

void checkSettle(const std::shared_ptr<ScreenSettle>& s) {
  if (s->finished) return;
  ++s->wait;
  ui::FrameScheduler& scheduler = ui::FrameScheduler::instance();
  auto waiting = std::make_shared<bool>(false);
  scheduler.whenOnlyLoopsAnimate([s, waiting] {
    if (s->finished) return;
    const bool busy = s->options.busy && s->options.busy();
    // Still only when nothing moved since the last check: a motion that
    // had to end first starts the count again.
    s->busyWait = busy;
    if (busy) s->quiet = 0;
    else s->quiet = *waiting ? 1 : s->quiet + 1;
    if (s->quiet >= 2) return finishSettle(s, true);
    const int wait = ++s->wait;
    // A busy screen is looked at again soon: the settle ends close after
    // the work it waits for, not up to a whole gap later.
    const auto gap = busy ? std::min<ui::Duration>(s->options.gap, s->options.busyGap) : ui::Duration(s->options.gap);
    s->gapTimer = ui::FrameScheduler::instance().startTimer(gap, [s, wait] {
      if (s->wait == wait) checkSettle(s);
    });
    // A still screen with nothing under way is checked again a few frames
    // on: what could still change it would have to start in those frames.
    if (s->quiet == 1 && s->options.working) countFrame(s, wait, 0);
  });
  *waiting = true;
}

struct ScreenshotWait {
  QPointer<QWidget> window;
  QString path;
  std::function<void(bool, const QString&)> done;
  std::function<bool()> busy;
  std::function<void(std::function<void()>)> watchBusy;
  int settleLimitMs = 0;
  bool settling = false;
  bool finished = false;
};

void finishScreenshot(const std::shared_ptr<ScreenshotWait>& w) {
  if (w->finished) return;
  w->finished = true;
  QString error;
  const bool ok = startWidgetPngWrite(w->window, w->path, &error);
  if (w->done) w->done(ok, error);
}

void startSettle(const std::shared_ptr<ScreenshotWait>& w) {
  if (w->settling || w->finished) return;
  w->settling = true;
  ScreenSettleOptions o;
  // What still fills the window says so (`busy`, the workers): the settle
  // waits for that, not for a fixed time after the window shows.
  o.firstCheck = std::chrono::milliseconds(0);
  o.limit = std::chrono::milliseconds(w->settleLimitMs);
  o.busy = w->busy;
  o.watchBusy = w->watchBusy;
  o.working = workersBusy;
  // The start's own work all says so (busy, workers): once the screen is
  // still with none of it left, one more frame shows whether anything
  // began in it; a second would only add a frame's pace to every picture.
  o.frames = 1;
  // Nothing watches the display meanwhile: that frame need not wait out the
  // display's interval since the last one.
  o.unpaced = true;
  whenScreenSettles(o, [w](bool) { finishScreenshot(w); });
}

// Starts the settle when the window shows.
class ShowWatch : public QObject {
 public:
  ShowWatch(QWidget* window, std::shared_ptr<ScreenshotWait> wait) : QObject(window), wait_(std::move(wait)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) {
      auto w = wait_;
      deleteLater();
      startSettle(w);
    }
    return false;
  }

 private:
  std::shared_ptr<ScreenshotWait> wait_;
};

}  // namespace

bool workersBusy() { return QThreadPool::globalInstance()->activeThreadCount() > 0; }

void whenScreenSettles(ScreenSettleOptions options, std::function<void(bool settled)> done) {
  auto s = std::make_shared<ScreenSettle>();
  s->options = std::move(options);
  s->done = std::move(done);
  ui::FrameScheduler& scheduler = ui::FrameScheduler::instance();
  // A screen that keeps changing is taken as it is at the limit.
  s->limitTimer = scheduler.startTimer(s->options.firstCheck + s->options.limit, [s] { finishSettle(s, false); });
  if (s->options.watchBusy) {
    std::weak_ptr<ScreenSettle> weak = s;
    s->options.watchBusy([weak] {
      auto settle = weak.lock();
      if (!settle || settle->finished || !settle->busyWait) return;
      if (settle->options.busy && settle->options.busy()) return;
      settle->busyWait = false;
      ui::FrameScheduler::instance().cancelTimer(std::exchange(settle->gapTimer, 0));
      // Not from inside the change that ended the wait.
      ui::FrameScheduler::instance().scheduleMicrotask([settle] { checkSettle(settle); });
    });
  }
  scheduler.startTimer(s->options.firstCheck, [s] { checkSettle(s); });
}

void screenshotWhenIdle(QWidget* window, QString path, std::function<void(bool ok, const QString& error)> done,
                        std::function<bool()> busy, int showLimitMs, int settleLimitMs,
                        std::function<void(std::function<void()>)> watchBusy) {
  auto w = std::make_shared<ScreenshotWait>();
  w->window = window;
  w->path = std::move(path);
  w->done = std::move(done);
  w->busy = std::move(busy);
  w->watchBusy = std::move(watchBusy);
  w->settleLimitMs = settleLimitMs;
  if (!window || window->isVisible()) return startSettle(w);
  new ShowWatch(window, w);
  // A window that never shows is written as it is.
  QTimer::singleShot(showLimitMs, [w] { startSettle(w); });
}

}  // namespace quorvex
