// One scenario's run: a fresh program on the stage's display, driven as a
// user drives it. Every press follows a pointer move onto the spot; what
// happened is read back from pictures of the window, the program's folders
// and loopback peers. A failed check throws, keeping a picture of the window.
#pragma once

#include "tests/real_window/app_under_test.h"
#include "tests/real_window/x_desk.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::real_window {

using namespace std::chrono_literals;

// The window's inside while the stage drives it. Controls are found at
// their places in this layout (see scenarios.cpp), so the size is fixed.
inline constexpr QSize kWindowSize{1280, 720};

struct StageFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Stage {
 public:
  Stage(XSession& session, std::filesystem::path pictures, std::string scenario);
  ~Stage();

  AppUnderTest& app() { return app_; }
  const std::string& display() const { return session_.display(); }
  QPoint onScreen(QPoint inWindow) const { return origin_ + inWindow; }
  XHands& hands() { return hands_; }

  // Starts the program (seeded first when `seedOptions` is given) and waits
  // for its window at the stage's size, drawn and at rest.
  void startApp(const std::vector<std::string>& arguments = {},
                const std::optional<std::vector<std::string>>& seedOptions = std::nullopt);

  // A user's click at a point of the window: the pointer travels there in
  // two moves, rests, then one press and one release. With `shows`, the
  // click waits (bounded) until that part of the window has changed, as a
  // user waits for the page, menu or sheet the press opens: on busy cores
  // it may come well after the window first holds still again.
  void click(QPoint inWindow, std::optional<QRect> shows = std::nullopt);
  // Sizes the window's inside to `size`, as dragging its border would, and
  // waits until it is drawn at that size and holds still; pictures are of
  // that size from then on.
  void resizeTo(QSize size);
  QSize size() const { return size_; }
  // Turns the wheel `notches` times towards the end, the pointer at a point
  // of the window.
  void wheel(QPoint inWindow, int notches);
  void key(std::uint32_t keysym, bool control = false, bool shift = false);
  void type(const std::string& text);

  // The window's inside as shown now.
  QImage picture();
  // The program's shown top-level window. It makes the window again when
  // the window's flags change (the caption's pin): the id is looked up
  // again when the known one is gone.
  std::uint32_t window();
  // Waits until the window shows the same picture twice in a row, up to
  // `limit`; whether it came to rest.
  bool settle(std::chrono::milliseconds limit = 3s);
  // Waits until the start-up has drawn the window and holds still.
  bool waitReady(std::chrono::milliseconds limit);
  // Whether the program answers a ping at once (it is not busy).
  bool responsive();
  // The time the program's loop thread and the X server have each spent
  // ready to run but waiting for a processor: what a loaded machine adds to
  // a round trip without the program being slow.
  struct CpuWaits {
    std::chrono::nanoseconds program{}, server{};
  };
  CpuWaits cpuWaits() const;
  // What load added between two readings: the longer of the two waits (they
  // may overlap, so not their sum).
  static std::chrono::nanoseconds loadDelay(const CpuWaits& before, const CpuWaits& after);
  // How long the program took to answer one ping, less the loadDelay() of
  // the while; none without an answer within `limit`.
  std::optional<std::chrono::milliseconds> pingTime(std::chrono::milliseconds limit = 5s);
  // Polls `done` until it holds or `limit` passes.
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  // Fails the scenario with `what` unless `ok`, keeping the window's picture.
  void check(bool ok, const std::string& what);
  // Keeps the picture under a name (failing steps keep theirs anyway).
  std::filesystem::path keep(const std::string& name);

 private:

  XSession& session_;
  XHands hands_;
  AppUnderTest app_;
  std::filesystem::path pictures_;
  std::string scenario_;
  QPoint origin_;
  QSize size_ = kWindowSize;
  int kept_ = 0;
};

// Picture maths: plain functions over two images of one size.
// The share of pixels in `rect` that differ by more than `tolerance` in any
// channel.
double changedShare(const QImage& a, const QImage& b, QRect rect, int tolerance = 24);
// Whether `rect` of `image` holds a pixel within `tolerance` of `colour`.
bool hasColour(const QImage& image, QRect rect, QRgb colour, int tolerance = 20);
// Whether `rect` shows nothing drawn on its background (no pixel far from
// its top-left one).
bool hasColourOnly(const QImage& image, QRect rect);

}  // namespace quorvex::real_window
