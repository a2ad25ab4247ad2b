// The stage's run: one X session, each scenario on a fresh program with
// fresh folders, and one summary line. A scenario whose fault belongs to an
// open issue is listed in kExpectedToFail: its failure is reported and
// counted, not fatal; once it passes, the summary says so and the entry can go.
#include "tests/real_window/stage.h"

#include "tests/real_window/processes.h"
#include "tests/real_window/scenarios.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

namespace quorvex::real_window {

using Clock = std::chrono::steady_clock;

// Scenario id -> the fault that makes it fail today.
const std::map<std::string, std::string> kExpectedToFail = {
};

// ---- Stage ----

Stage::Stage(XSession& session, std::filesystem::path pictures, std::string scenario)
    : session_(session), hands_(session.display()), pictures_(std::move(pictures)), scenario_(std::move(scenario)) {}

Stage::~Stage() = default;

void Stage::startApp(const std::vector<std::string>& arguments,
                     const std::optional<std::vector<std::string>>& seedOptions) {
  check(hands_.connected(), "no connection to the stage's X server");
  if (seedOptions) check(app_.seed(*seedOptions), "qv-devtool fixture seed failed\n" + app_.logTail());
  const std::string error = app_.start(session_.display(), arguments);
  check(error.empty(), error);
  const auto rect = app_.waitForWindow(hands_, kWindowSize, 30s);
  check(rect.has_value(), "no window of " + std::to_string(kWindowSize.width()) + "x" +
                              std::to_string(kWindowSize.height()) + " appeared\n" + app_.logTail() +
                              hands_.windowsReport(app_.pid()) + threadsReport(app_.pid()) +
                              "the window manager:\n" + threadsReport(session_.managerPid()) +
                              "the X server:\n" + threadsReport(session_.serverPid()) +
                              stacksReport(app_.pid(), (pictures_ / (scenario_ + "-stacks.txt")).string()));
  origin_ = rect->topLeft();
  // Park the pointer off the window so that nothing starts hovered.
  hands_.moveTo(origin_ + QPoint(kWindowSize.width() + 40, kWindowSize.height() / 2));
  check(waitReady(30s), "the window did not come to rest after the start\n" + threadsReport(app_.pid()));
}

bool Stage::waitReady(std::chrono::milliseconds limit) {
  // The start-up ends with the sidebar opening and the bar filling in; the
  // page's own figures (memory, traffic) keep changing, so only the sidebar
  // and the bar are watched, and they must hold still for 1.5 s while the
  // program keeps answering pings: a start-up busy building its pages shows
  // a still picture too, and presses made then land on what comes after.
  const QRect sidebar(0, 32, 240, kWindowSize.height() - 32), bar(0, 32, kWindowSize.width(), 70);
  const auto end = Clock::now() + limit;
  QImage last;
  auto stillSince = Clock::now();
  while (Clock::now() < end && app_.running()) {
    QImage now = picture();
    const bool drawn = changedShare(now, QImage(now.size(), now.format()), bar, 0) > 0 &&
                       !hasColourOnly(now, bar);
    const bool same = !last.isNull() && changedShare(now, last, sidebar, 0) == 0 && changedShare(now, last, bar, 0) == 0;
    if (!same || !drawn || !responsive()) stillSince = Clock::now();
    if (drawn && same && Clock::now() - stillSince >= 1500ms) return true;
    last = std::move(now);
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

bool Stage::responsive() { return hands_.answersPing(window(), 150ms); }

namespace {
// The second figure of a thread's schedstat: nanoseconds spent runnable on
// a run queue.
std::chrono::nanoseconds runQueueWait(pid_t pid) {
  if (pid <= 0) return {};
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
  long long running = 0, waiting = 0;
  if (!(in >> running >> waiting)) return {};
  return std::chrono::nanoseconds(waiting);
}
}  // namespace

Stage::CpuWaits Stage::cpuWaits() const { return {runQueueWait(app_.pid()), runQueueWait(session_.serverPid())}; }

std::chrono::nanoseconds Stage::loadDelay(const CpuWaits& before, const CpuWaits& after) {
  return std::max({std::chrono::nanoseconds{}, after.program - before.program, after.server - before.server});
}

std::optional<std::chrono::milliseconds> Stage::pingTime(std::chrono::milliseconds limit) {
  const CpuWaits waited = cpuWaits();
  const auto begun = Clock::now();
  if (!hands_.answersPing(window(), limit)) return std::nullopt;
  const auto own = (Clock::now() - begun) - loadDelay(waited, cpuWaits());
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::max<Clock::duration>(own, Clock::duration{}));
}

void Stage::click(QPoint inWindow, std::optional<QRect> shows) {
  const QImage before = shows ? picture() : QImage();
  const QPoint target = onScreen(inWindow);
  hands_.moveTo(target + QPoint(-14, 9));
  std::this_thread::sleep_for(40ms);
  hands_.moveTo(target);
  std::this_thread::sleep_for(120ms);
  hands_.press();
  std::this_thread::sleep_for(60ms);
  hands_.release();
  const std::string at = "(" + std::to_string(inWindow.x()) + ", " + std::to_string(inWindow.y()) + ")";
  if (shows) {
    const bool changed = waitUntil(
        [&] { return !app_.running() || changedShare(picture(), before, *shows) > 0.02; }, 10s);
    check(app_.running(), "the program ended after the press at " + at);
    check(changed, "the press at " + at + " showed nothing new where it should");
  }
  settle();
  check(app_.running(), "the program ended after the press at " + at);
}

void Stage::wheel(QPoint inWindow, int notches) {
  hands_.moveTo(onScreen(inWindow));
  std::this_thread::sleep_for(60ms);
  // X tells a wheel notch down as a press and release of button 5.
  for (int i = 0; i < notches; ++i) {
    hands_.press(5);
    hands_.release(5);
    std::this_thread::sleep_for(40ms);
  }
  settle();
}

void Stage::key(std::uint32_t keysym, bool control, bool shift) {
  hands_.key(keysym, control, shift);
  std::this_thread::sleep_for(30ms);
}

void Stage::type(const std::string& text) {
  hands_.type(text);
  settle(1500ms);
}

QImage Stage::picture() { return hands_.grab(QRect(origin_, size_)); }

std::uint32_t Stage::window() {
  if (hands_.geometry(app_.window())) return app_.window();
  if (auto shown = hands_.windowOf(app_.pid())) app_.setWindow(*shown);
  return app_.window();
}

void Stage::resizeTo(QSize size) {
  hands_.resize(window(), size);
  const bool sized = waitUntil(
      [&] {
        const auto g = hands_.geometry(window());
        if (g && g->size() == size) origin_ = g->topLeft();
        return g && g->size() == size;
      },
      10s);
  check(sized, "the window did not take the size " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
  size_ = size;
  hands_.moveTo(origin_ + QPoint(size.width() + 40, size.height() / 2));
  // Crossing a width breakpoint rebuilds the layout: seconds in the sanitized build.
  const bool rested = settle(20s);
  check(rested && waitUntil([&] { return responsive(); }, 20s), "the window did not come to rest at its new size");
}

bool Stage::settle(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  QImage last = picture();
  int still = 0;
  bool answered = false;
  while (Clock::now() < end) {
    std::this_thread::sleep_for(80ms);
    QImage now = picture();
    if (now == last) {
      ++still;
    } else {
      still = 0;
      answered = false;
    }
    // Three equal pictures over ~240 ms and an answer to a ping: no
    // animation is running and the program is not in the middle of work.
    // The answer only says the input before it was read: a program kept
    // off the processor paints what that input changed a moment later, so
    // two more pictures must be the same after it.
    if (answered && still >= 2) return true;
    if (!answered && still >= 3 && responsive()) {
      answered = true;
      still = 0;
    }
    last = std::move(now);
  }
  return false;
}

bool Stage::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

std::filesystem::path Stage::keep(const std::string& name) {
  std::filesystem::create_directories(pictures_);
  char prefix[16];  // room for any int, as the optimiser checks
  std::snprintf(prefix, sizeof prefix, "%02d-", ++kept_);
  const auto file = pictures_ / (scenario_ + "-" + prefix + name + ".png");
  if (app_.running()) picture().save(QString::fromStdString(file.string()));
  return file;
}

void Stage::check(bool ok, const std::string& what) {
  if (ok) return;
  std::string message = what;
  if (app_.running() && hands_.connected()) {
    message += "\n    picture: " + keep("failed").string();
  } else if (app_.pid() > 0) {
    message += "\n    the program is gone; the end of its output:\n" + app_.logTail();
  }
  throw StageFailure(message);
}

// ---- picture maths ----

namespace {
int channelGap(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}
}  // namespace

double changedShare(const QImage& a, const QImage& b, QRect rect, int tolerance) {
  rect = rect.intersected(a.rect()).intersected(b.rect());
  if (rect.isEmpty()) return 0;
  long changed = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (channelGap(a.pixel(x, y), b.pixel(x, y)) > tolerance) ++changed;
  return static_cast<double>(changed) / (static_cast<double>(rect.width()) * rect.height());
}

bool hasColourOnly(const QImage& image, QRect rect) {
  rect = rect.intersected(image.rect());
  if (rect.isEmpty()) return true;
  const QRgb first = image.pixel(rect.topLeft());
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (channelGap(image.pixel(x, y), first) > 90) return false;
  return true;
}

bool hasColour(const QImage& image, QRect rect, QRgb colour, int tolerance) {
  rect = rect.intersected(image.rect());
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (channelGap(image.pixel(x, y), colour) <= tolerance) return true;
  return false;
}

}  // namespace quorvex::real_window

namespace {

// An argument names a scenario, or a family of them by a prefix ending in
// '*'; one starting with '-' leaves those out. No naming argument: all.
bool matches(const std::string& pattern, const std::string& id) {
  if (!pattern.empty() && pattern.back() == '*') return id.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return pattern == id;
}

bool chosen(const std::vector<std::string>& args, const std::string& id) {
  bool named = false, hit = false;
  for (const std::string& a : args) {
    if (!a.empty() && a.front() == '-') {
      if (matches(a.substr(1), id)) return false;
    } else {
      named = true;
      hit = hit || matches(a, id);
    }
  }
  return !named || hit;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvex::real_window;
  std::vector<std::string> only(argv + 1, argv + argc);
  // Each part of the stage (a ctest entry of its own, run beside the others)
  // keeps its pictures apart.
  const char* part = std::getenv("QV_STAGE_PART");
  const std::filesystem::path pictures =
      std::filesystem::current_path() / (part && *part ? "real_window_pictures-" + std::string(part) : "real_window_pictures");
  std::error_code ec;
  std::filesystem::remove_all(pictures, ec);

  XSession session;
  if (const std::string error = session.start(QSize(1600, 1000)); !error.empty()) {
    std::cout << "real window: the stage could not start: " << error << "\n";
    return 1;
  }
  std::cout << "real window: X server " << session.display() << " with openbox\n" << std::flush;

  int passed = 0, failed = 0, expectedFailed = 0, unexpectedlyPassed = 0, marked = 0;
  for (const Scenario& s : scenarios()) {
    if (!chosen(only, s.id)) continue;
    const auto expected = kExpectedToFail.find(s.id);
    const bool xfail = expected != kExpectedToFail.end();
    if (xfail) ++marked;
    const auto begun = Clock::now();
    std::string failure;
    try {
      Stage stage(session, pictures, s.id);
      s.run(stage);
    } catch (const StageFailure& e) {
      failure = e.what();
    } catch (const std::exception& e) {
      failure = std::string("error: ") + e.what();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    char took[32];
    std::snprintf(took, sizeof took, " (%.1f s)", seconds);
    if (failure.empty() && !xfail) {
      ++passed;
      std::cout << "  pass  " << s.id << ": " << s.title << took << "\n";
    } else if (failure.empty()) {
      ++unexpectedlyPassed;
      std::cout << "  PASS  " << s.id << ": " << s.title << took << " -- expected to fail (" << expected->second
                << "), passes now: take it off the list\n";
    } else if (xfail) {
      ++expectedFailed;
      std::cout << "  xfail " << s.id << ": " << s.title << took << " -- expected (" << expected->second
                << ")\n    " << failure << "\n";
    } else {
      ++failed;
      std::cout << "  FAIL  " << s.id << ": " << s.title << took << "\n    " << failure << "\n";
    }
    std::cout << std::flush;
  }
  session.stop();
  std::cout << "real window: " << passed + failed + expectedFailed + unexpectedlyPassed << " scenarios, " << passed
            << " passed, " << failed << " failed, " << marked << " marked expected-to-fail (" << expectedFailed
            << " failed as expected, " << unexpectedlyPassed << " passed unexpectedly)\n";
  return failed == 0 ? 0 : 1;
}
