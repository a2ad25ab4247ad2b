// The Requests page under load: 2000 tunnels through the mixed port to a
// loopback echo peer, each carrying 64 bytes every 1 to 2 s, so that the
// Running feed's speeds come and go, tie and reorder at every poll. The
// window must keep answering while it polls, show its rows wherever it is
// scrolled, search, sort and lay out anew on a resize, and give back what
// the connections took once they close.
#include "tests/real_window/loopback.h"
#include "tests/real_window/scenario_steps.h"
#include "tests/real_window/stage.h"
#include "tests/real_window/traffic.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quorvex::real_window {
// Named, not anonymous: the stage builds its files as one unit.
namespace load {

using Clock = std::chrono::steady_clock;

// Timing bounds hold in the optimised build only: the debug build's loop
// runs a few times slower and the sanitized one several times; there the
// figures are told, not failed on. Under AddressSanitizer the resident size
// is mostly its own quarantine and shadow, so memory is not checked there.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kTimingHolds = true;
#else
constexpr bool kTimingHolds = false;
#endif
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryHolds = false;
#else
constexpr bool kMemoryHolds = true;
#endif

constexpr int kTunnels = 2000;
// Of them, this many go to a second peer, whose port the search looks for.
constexpr int kFound = 4;
constexpr auto kPingBound = 100ms;
constexpr auto kSortBound = 100ms;
// A frame at 60 Hz: no event of the loop may hold it longer.
constexpr double kFrameMs = 16.7;

namespace place {
// The sidebar's Requests entry (Direct mode: no Proxies entry).
constexpr QPoint requests{66, 197};
constexpr QRect titleText{290, 44, 630, 46};
// The sidebar's entries, which the phone form does not show.
constexpr QRect sidebar{8, 100, 205, 400};
// The Running feed's table at 1280 x 720: the inside of its header (the
// titles' band), a spot on the rows for the wheel, the rows' band, and the
// Downloaded column's title (the totals: they differ between tunnels).
constexpr QRect header{237, 166, 1027, 20};
constexpr QPoint overRows{700, 420};
constexpr QRect rows{229, 196, 1043, 520};
constexpr int downloadedTitle = 1134;
// The first rows inside their side margins, from a point of the first
// row's background: where their cells' ink lies along x.
constexpr QRect firstRows{237, 203, 1027, 130};
}  // namespace place

// The picture's ink over its background along x: for each column of
// `band`, whether anything is drawn there.
std::vector<bool> inkColumns(const QImage& image, QRect band) {
  band = band.intersected(image.rect());
  std::vector<bool> ink(static_cast<std::size_t>(band.width()), false);
  const QRgb background = image.pixel(band.topLeft());
  for (int x = band.left(); x <= band.right(); ++x)
    for (int y = band.top(); y <= band.bottom() && !ink[std::size_t(x - band.left())]; ++y)
      ink[std::size_t(x - band.left())] = !hasColour(image, QRect(x, y, 1, 1), background, 60);
  return ink;
}

// Runs of ink along x (joined over gaps narrower than `gap`), as [start, end).
std::vector<std::pair<int, int>> inkRuns(const std::vector<bool>& ink, int gap) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < int(ink.size()); ++x) {
    if (!ink[std::size_t(x)]) continue;
    if (!runs.empty() && x - runs.back().second < gap) runs.back().second = x + 1;
    else runs.push_back({x, x + 1});
  }
  return runs;
}

// The lowest row of `band` with anything drawn in it, or -1.
int lowestInk(const QImage& image, QRect band) {
  band = band.intersected(image.rect());
  const QRgb background = image.pixel(QPoint(band.left(), band.bottom()));
  for (int y = band.bottom(); y >= band.top(); --y)
    if (!hasColourOnly(image, QRect(band.left(), y, band.width(), 1)) ||
        !hasColour(image, QRect(band.left(), y, 1, 1), background, 8))
      return y;
  return -1;
}

// Whether the rows' band shows rows: ink across its upper, middle and lower
// thirds (a page left blank or half drawn shows none in some of them).
bool showsRows(const QImage& image) {
  const int third = load::place::rows.height() / 3;
  for (int i = 0; i < 3; ++i)
    if (hasColourOnly(image, QRect(load::place::rows.left(), load::place::rows.top() + i * third, load::place::rows.width(), third)))
      return false;
  return true;
}

// The rows drawn in their stripes: down both inner edges of the rows' band
// (left of the first cell, right of the last) every pixel lies between the
// page's background and the stripe's colour (the header's), give or take
// a little; a row painted over in grey is darker than both. Empty when so,
// else where it is not.
std::string rowsInStripes(const QImage& image) {
  const QRect band = load::place::rows.intersected(image.rect());
  const QRgb page = image.pixel(QPoint(band.left() - 4, band.center().y()));
  const QRgb stripe = image.pixel(load::place::header.topLeft());
  constexpr int slack = 6;
  auto within = [&](int v, int a, int b) { return v >= std::min(a, b) - slack && v <= std::max(a, b) + slack; };
  for (const int x : {band.left() + 3, band.right() - 3})
    for (int y = band.top(); y <= band.bottom(); ++y) {
      const QRgb c = image.pixel(x, y);
      if (!within(qRed(c), qRed(page), qRed(stripe)) || !within(qGreen(c), qGreen(page), qGreen(stripe)) ||
          !within(qBlue(c), qBlue(page), qBlue(stripe)))
        return "a row is drawn at " + std::to_string(x) + "," + std::to_string(y) + " in neither the page's colour nor its stripe's";
    }
  return {};
}

// The program's UI thread (its main thread) read about every half
// millisecond while it runs: a busy stretch lasts from the last reading that
// found the thread asleep to the next that finds it asleep again, and counts
// the processor time the thread had meanwhile (schedstat), not the waits for
// a processor a busy machine adds. The longest stretch holds the longest
// event the loop ran (with whatever ran back to back with it); the whole
// processor time over the seconds watched is the UI work of a poll, as the
// page polls once a second.
class UiThreadWatch {
 public:
  explicit UiThreadWatch(pid_t pid) : pid_(pid) { thread_ = std::thread([this] { run(); }); }
  ~UiThreadWatch() { stop(); }
  void stop() {
    if (!thread_.joinable()) return;
    done_ = true;
    thread_.join();
  }
  double longestMs() const { return double(longest_) / 1e6; }
  double totalMs() const { return double(total_) / 1e6; }
  int stretchesOver(double ms) const { return int(std::count_if(stretches_.begin(), stretches_.end(), [&](long long ns) { return double(ns) / 1e6 > ms; })); }
  bool read() const { return reads_ > 0; }

 private:
  void run() {
    const std::string task = "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_);
    const int stat = ::open((task + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    const int sched = ::open((task + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC);
    long long first = -1, asleepAt = -1, last = -1;
    bool busy = false;
    while (!done_ && stat >= 0 && sched >= 0) {
      char line[1024], ranText[64];
      const ssize_t n = ::pread(stat, line, sizeof line - 1, 0);
      const ssize_t m = ::pread(sched, ranText, sizeof ranText - 1, 0);
      if (n <= 0 || m <= 0) break;
      line[n] = 0;
      ranText[m] = 0;
      const long long ran = std::atoll(ranText);
      // The state follows the name's closing parenthesis.
      const char* close = std::strrchr(line, ')');
      if (!close || close[1] != ' ') break;
      const bool asleep = close[2] != 'R';
      ++reads_;
      if (first < 0) first = ran;
      if (asleep) {
        if (busy && asleepAt >= 0) {
          stretches_.push_back(ran - asleepAt);
          longest_ = std::max(longest_, ran - asleepAt);
        }
        busy = false;
        asleepAt = ran;
      } else {
        busy = true;
      }
      last = ran;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (first >= 0) total_ = last - first;
    if (stat >= 0) ::close(stat);
    if (sched >= 0) ::close(sched);
  }

  pid_t pid_;
  std::atomic<bool> done_{false};
  std::thread thread_;
  long long longest_ = 0, total_ = 0, reads_ = 0;
  std::vector<long long> stretches_;
};

// For `span`, pictures as fast as they come: the first that shows rows out
// of their stripes (empty: none did).
std::string rowsStayInStripes(Stage& s, Clock::duration span) {
  const auto until = Clock::now() + span;
  while (Clock::now() < until)
    if (std::string fault = rowsInStripes(s.picture()); !fault.empty()) return fault;
  return {};
}

// Every title in the header stands over cells of its column: each header
// run of ink starts or ends where a run of the rows' ink does (start-aligned
// and end-aligned columns), give or take a chip's inset.
std::string cellsUnderHeaders(const QImage& image) {
  const auto titles = inkRuns(inkColumns(image, load::place::header), 10);
  const auto cells = inkRuns(inkColumns(image, load::place::firstRows), 10);
  if (titles.size() < 3) return "the header shows " + std::to_string(titles.size()) + " titles";
  for (const auto& [start, end] : titles) {
    const bool under = std::any_of(cells.begin(), cells.end(), [&, start = start, end = end](const auto& c) {
      return std::abs(c.first - start) <= 8 || std::abs(c.second - end) <= 8;
    });
    if (!under)
      return "no cells under the header title at x " + std::to_string(load::place::header.left() + start) + "-" +
             std::to_string(load::place::header.left() + end);
  }
  return {};
}

}  // namespace load

void loadOfEchoingTunnels(Stage& s) {
  using namespace load;
  // 2000 tunnels take 2000 sockets here, 2000 at the peers and twice that
  // in the core: far more than the usual soft limit of open files. The
  // program and its core inherit the raised limit.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 16384 && files.rlim_max > files.rlim_cur) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 16384);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // The peers listen below the kernel's range for outgoing ports: no
  // connection's source port can read as the searched one.
  auto echo = std::make_unique<EchoTcp>();
  auto found = std::make_unique<EchoTcp>();
  s.check(echo->start(freePort()) > 0 && found->start(freePort()) > 0, "the echo peers did not start");
  const int port = startSeededOnFreePort(s);
  startCore(s, port, true);
  s.click(load::place::requests, load::place::titleText);
  s.settle();
  // The window goes to the phone form and back once before the first
  // reading: that form's pages and cards are built on its first visit and
  // kept (about 5 MB), which is no connection's memory, and the resize
  // further on would otherwise count it against the connections.
  const QImage idle = s.picture();
  s.resizeTo(QSize(600, 720));
  s.settle();
  s.resizeTo(kWindowSize);
  s.check(s.waitUntil(
              [&] {
                const QImage now = s.picture();
                return changedShare(now, idle, load::place::sidebar) < 0.02 &&
                       changedShare(now, idle, QRect(237, 190, 1020, 400)) < 0.02;
              },
              30s),
          "the page did not come back as it was after the phone form");
  s.settle();
  const QImage empty = s.picture();
  const double before = leastResidentMb(s.app().pid(), 3);
  // A checking aid: the scenario ends here, with the program left 15 s to
  // be looked at (a heaptrack record that ends here, to set against one
  // that ends after the close; the allocator's figures).
  if (const char* at = std::getenv("QV_STAGE_LOAD_STOP"); at && std::string(at) == "before") {
    std::printf("  memory: %.1f MB before; the scenario stops here\n", before);
    std::fflush(stdout);
    std::this_thread::sleep_for(15s);
    return;
  }

  // The few tunnels to the second peer first: the table is built for them
  // (its own memory, no connection's), and the growth is read from there.
  std::vector<int> sockets = openTunnels(port, found->port(), kFound);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), empty, load::place::firstRows) > 0.02; }, 20s),
          "the Requests page shows no rows with " + std::to_string(kFound) + " tunnels open");
  s.settle();
  const double base = leastResidentMb(s.app().pid(), 3);
  const auto opening = Clock::now();
  std::vector<int> more = openTunnels(port, echo->port(), kTunnels - kFound);
  sockets.insert(sockets.end(), more.begin(), more.end());
  s.check(int(sockets.size()) == kTunnels, "only " + std::to_string(sockets.size()) + " of " +
                                               std::to_string(kTunnels) + " tunnels opened through the mixed port");
  std::printf("  %d tunnels opened in %.1f s\n", kTunnels,
              std::chrono::duration<double>(Clock::now() - opening).count());
  auto traffic = std::make_unique<TunnelPacer>(std::move(sockets), 64);
  s.check(s.waitUntil([&] { return showsRows(s.picture()); }, 20s), "the Requests page shows no rows with 2000 tunnels open");
  s.check(s.waitUntil([&] { return traffic->echoed() > 64u * kTunnels; }, 10s), "the tunnels carry no echoes");
  s.keep("rows");

  // 60 s of polls with the speeds moving: the window answers the manager's
  // ping within the bound every time it is asked, in the program's own time
  // (what a busy machine's waits for a processor add is told apart). The
  // memory is the least of several readings: one taken while a busy machine
  // let work pile up in the program counts that backlog.
  int slow = 0, asked = 0;
  std::chrono::milliseconds longest{};
  double loaded = -1;
  UiThreadWatch ui(s.app().pid());
  const auto begun = Clock::now();
  const auto end = begun + 60s;
  while (Clock::now() < end) {
    ++asked;
    const auto took = s.pingTime(5s);
    if (!took || *took > kPingBound) ++slow;
    longest = std::max(longest, took.value_or(5s));
    if (Clock::now() - begun > 20s && asked % 8 == 0) {
      const double now = residentMb(s.app().pid());
      if (now > 0 && (loaded < 0 || now < loaded)) loaded = now;
    }
    std::this_thread::sleep_for(250ms);
  }
  const double watched = std::chrono::duration<double>(Clock::now() - begun).count();
  ui.stop();
  std::printf("  pings: %d of %d later than %lld ms of the program's own time, the longest %lld ms\n", slow, asked,
              static_cast<long long>(kPingBound.count()), static_cast<long long>(longest.count()));
  std::printf("  UI thread: %.1f ms a poll (%.0f s), its longest busy stretch %.1f ms of its own time, %d over %.1f ms\n",
              ui.totalMs() / watched, watched, ui.longestMs(), ui.stretchesOver(kFrameMs), kFrameMs);
  std::fflush(stdout);
  s.check(ui.read(), "the program's UI thread could not be read");
  if (kTimingHolds && AppUnderTest::heaptrackOutput().empty())
    s.check(ui.longestMs() < kFrameMs, "the UI thread ran " + std::to_string(ui.longestMs()) +
                                           " ms at a stretch while 2000 tunnels were polled (a frame is " +
                                           std::to_string(kFrameMs) + " ms)");
  if (kTimingHolds && AppUnderTest::heaptrackOutput().empty())
    s.check(slow == 0, std::to_string(slow) + " of " + std::to_string(asked) + " pings went unanswered for " +
                           std::to_string(kPingBound.count()) + " ms while 2000 tunnels were polled");

  // Rows at the top, 30 rows down and at the end (the wheel turned far past
  // it).
  s.check(showsRows(s.picture()), "no rows at the top of the Running feed");
  const QImage top = s.picture();
  s.wheel(load::place::overRows, 14);
  s.check(s.waitUntil(
              [&] {
                const QImage now = s.picture();
                return changedShare(now, top, load::place::rows) > 0.02 && showsRows(now);
              },
              10s),
          "the wheel did not scroll to rows 30 rows down");
  s.keep("rows-30-down");
  for (int i = 0; i < 1500; ++i) {
    s.hands().press(5);
    s.hands().release(5);
    if (i % 50 == 49) std::this_thread::sleep_for(20ms);
  }
  s.settle(5s);
  // The rows there look like the ones 30 down (one peer, tied figures), so
  // what is checked is that the end draws rows at all.
  s.check(s.waitUntil([&] { return !hasColourOnly(s.picture(), load::place::rows); }, 10s),
          "nothing drawn at the end of the rows");
  s.keep("rows-end");

  // From here a fault is noted with its picture and the scenario goes on, so
  // that one run tells every fault it finds (and what memory does after).
  std::vector<std::string> faults;
  auto expect = [&](bool ok, const std::string& what) {
    if (ok) return;
    faults.push_back(what);
    std::printf("  fault: %s (picture %s)\n", what.c_str(), s.keep("fault").string().c_str());
    std::fflush(stdout);
  };

  // A sort by a header cell shows at once: the header takes its arrow and
  // the rows their new order within the bound.
  {
    const QImage unsorted = s.picture();
    const auto titles = inkRuns(inkColumns(unsorted, load::place::header), 10);
    s.check(titles.size() >= 3, "the Running feed shows no table header");
    const auto title = std::min_element(titles.begin(), titles.end(), [](const auto& a, const auto& b) {
      const int at = load::place::downloadedTitle - load::place::header.left();
      return std::abs((a.first + a.second) / 2 - at) < std::abs((b.first + b.second) / 2 - at);
    });
    const QPoint cell(load::place::header.left() + (title->first + title->second) / 2, load::place::header.center().y());
    s.hands().moveTo(s.onScreen(cell + QPoint(-14, 9)));
    std::this_thread::sleep_for(40ms);
    s.hands().moveTo(s.onScreen(cell));
    std::this_thread::sleep_for(120ms);
    const QImage hovered = s.picture();
    const Stage::CpuWaits waited = s.cpuWaits();
    s.hands().press();
    const auto pressed = Clock::now();
    s.hands().release();
    bool shown = false;
    Clock::duration took{};
    // Waited for as long as a loaded machine takes; the bound is checked
    // on the program's own time below.
    while (Clock::now() - pressed < 30s && !shown) {
      const QImage now = s.picture();
      shown = changedShare(now, hovered, load::place::header, 24) > 0.002;
      took = Clock::now() - pressed;
    }
    // The program's own time: less what it and the X server waited for a processor.
    took = std::max<Clock::duration>(Clock::duration{}, took - Stage::loadDelay(waited, s.cpuWaits()));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    std::printf("  the sort showed after %lld ms\n", static_cast<long long>(ms));
    std::fflush(stdout);
    s.check(shown, "a press on a header cell showed no sort");
    if (kTimingHolds && AppUnderTest::heaptrackOutput().empty()) expect(took <= kSortBound, "the sort took " + std::to_string(ms) + " ms to show");
    const auto sorted = Clock::now();
    const bool rowsShown = s.waitUntil([&] { return showsRows(s.picture()); }, 10s);
    std::printf("  rows shown %lld ms after the sort\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sorted).count()));
    expect(rowsShown, "no rows once sorted, scrolled to the end");
    if (const std::string fault = rowsStayInStripes(s, 1000ms); !fault.empty()) expect(false, "once sorted, " + fault);
    s.keep("sorted");
    // Back to the ranking: the column's other direction, then unsorted,
    // which shows within the same bound (the rows take the ranking's order
    // at once, not at the next poll).
    s.click(cell);
    s.settle();
    {
      const QImage ascending = s.picture();
      const Stage::CpuWaits waited = s.cpuWaits();
      s.hands().press();
      const auto pressed = Clock::now();
      s.hands().release();
      bool undone = false;
      Clock::duration took{};
      // Every row on screen takes the ranking's place: each shows its new
      // stripe, none a grey fill while it changes.
      std::string outOfStripes;
      while (Clock::now() - pressed < 30s && !undone) {
        const QImage now = s.picture();
        if (outOfStripes.empty()) outOfStripes = rowsInStripes(now);
        // The header's arrow going is what shows it: with tied echoing
        // peers the ranked rows can look like the sorted ones pixel for
        // pixel but for a figure or two.
        undone = changedShare(now, ascending, load::place::header, 24) > 0.002;
        took = Clock::now() - pressed;
      }
      took = std::max<Clock::duration>(Clock::duration{}, took - Stage::loadDelay(waited, s.cpuWaits()));
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
      std::printf("  the undone sort showed after %lld ms\n", static_cast<long long>(ms));
      std::fflush(stdout);
      s.keep("unsorted");
      expect(undone, "undoing the sort left the header's sort arrow");
      if (outOfStripes.empty()) outOfStripes = rowsStayInStripes(s, 1000ms);
      expect(outOfStripes.empty(), "after undoing the sort, " + outOfStripes);
      if (kTimingHolds && AppUnderTest::heaptrackOutput().empty())
        expect(took <= kSortBound, "undoing the sort took " + std::to_string(ms) + " ms to show");
    }
    s.settle();
    expect(s.waitUntil([&] { return showsRows(s.picture()); }, 5s),
           "no rows back in the ranked order, scrolled to the end");
  }

  // Wide, narrow (cards, no header), wide again: the cells stand under
  // their headers as before.
  {
    const std::string wide = cellsUnderHeaders(s.picture());
    expect(wide.empty(), "before the resize: " + wide);
    // Each form is waited for by what only it shows: the sidebar gone and
    // cards drawn when narrow; the sidebar back and the table's header when
    // wide (the narrow cards, stretched, show rows too).
    const auto sidebarAsBefore = [&](const QImage& now) {
      return changedShare(now, empty, load::place::sidebar) < 0.02;
    };
    s.resizeTo(QSize(600, 720));
    expect(s.waitUntil(
               [&] {
                 const QImage now = s.picture();
                 return !sidebarAsBefore(now) && !hasColourOnly(now, QRect(16, 160, 560, 500));
               },
               30s),
           "no phone form at 600 px wide");
    s.keep("narrow");
    s.resizeTo(kWindowSize);
    expect(s.waitUntil(
               [&] {
                 const QImage now = s.picture();
                 return sidebarAsBefore(now) && inkRuns(inkColumns(now, load::place::header), 10).size() >= 3 &&
                        showsRows(now);
               },
               30s),
           "no sidebar, table header and rows once wide again");
    const std::string back = cellsUnderHeaders(s.picture());
    expect(back.empty(), "after wide, narrow and wide again: " + back);
  }

  // A search shows only the rows that match: the tunnels to the second peer.
  {
    s.key('f', true);
    s.settle();
    s.type(std::to_string(found->port()));
    expect(s.waitUntil(
                [&] {
                  const QImage now = s.picture();
                  const int lowest = lowestInk(now, load::place::rows);
                  return lowest > load::place::rows.top() && lowest < load::place::rows.top() + load::place::rows.height() / 2;
                },
                5s),
            "the search for the port of " + std::to_string(kFound) + " tunnels left other rows on screen");
    s.keep("searched");
    s.key(0xff1b);  // Escape closes the search
    s.settle();
    expect(s.waitUntil([&] { return showsRows(s.picture()); }, 5s), "the rows did not come back after the search");
  }

  // Both ends go; what the rows took goes back.
  traffic->stop();
  echo.reset();
  found.reset();
  s.check(s.waitUntil([&] { return changedShare(s.picture(), empty, QRect(237, 190, 1020, 400)) < 0.02; }, 20s),
          "the rows stayed after every tunnel closed");
  std::printf("  the rows went; memory is read again in 30 s and 2 min\n");
  std::fflush(stdout);
  // From the rows gone, each the least of several readings (a busy
  // machine's backlog in the program shows in some, not in all).
  const auto gone = Clock::now();
  std::this_thread::sleep_until(gone + 30s);
  const double closed = leastResidentMb(s.app().pid(), 5);
  std::this_thread::sleep_until(gone + 120s);
  const double closedLater = leastResidentMb(s.app().pid(), 5);
  const double perThousand = (loaded - base) * 1000.0 / (kTunnels - kFound);
  std::printf("  memory: %.1f MB before, %.1f MB once the table was built, %.1f MB with %d tunnels (%.1f MB per "
              "1000), %.1f MB 30 s and %.1f MB 2 min after they closed\n",
              before, base, loaded, kTunnels, perThousand, closed, closedLater);
  std::fflush(stdout);
  if (kMemoryHolds) {
    expect(base > 0 && loaded > 0 && perThousand <= 15,
           "the program grew by " + std::to_string(perThousand) + " MB per 1000 live connections (at most 15)");
    expect(closed > 0 && closed <= before + 10,
            "the program kept " + std::to_string(closed - before) + " MB 30 s after every connection closed (at most 10)");
    expect(closedLater > 0 && closedLater <= before + 10,
           "the program kept " + std::to_string(closedLater - before) +
               " MB 2 min after every connection closed (at most 10)");
  }
  std::string all;
  for (const auto& f : faults) all += (all.empty() ? "" : "; ") + f;
  s.check(faults.empty(), all);
}

}  // namespace quorvex::real_window
