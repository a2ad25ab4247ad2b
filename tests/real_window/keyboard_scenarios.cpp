// Keyboard roads that must leave the keys working and the focus visible:
// the caption's pin, which makes the window again.
#include "tests/real_window/scenario_steps.h"

#include "tests/real_window/stage.h"

namespace quorvex::real_window {
namespace {

constexpr std::uint32_t kTab = 0xff09, kReturn = 0xff0d;
// The caption's first two buttons: the pin, then minimise.
const QRect kPin(1096, 0, 46, 32), kMinimize(1142, 0, 46, 32);

}  // namespace

// The first Tab of a start lands on the pin; Return pins (the window is
// made again) and the keys stay on the pin: Tab moves the ring to the next
// caption button and Shift+Tab brings it back. The same after unpinning.
void keyboardPin(Stage& s) {
  s.startApp();
  s.settle();
  const QImage rest = s.picture();
  s.key(kTab);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), rest, kPin, 6) > 0.01; }, 5s),
          "the first Tab showed no ring on the caption's pin");
  s.settle();
  for (const char* road : {"pinning", "unpinning"}) {
    const QImage ringed = s.picture();
    s.key(kReturn);
    s.check(s.waitUntil([&] { return changedShare(s.picture(), ringed, kPin, 6) > 0.01; }, 5s),
            std::string("Return on the pin changed nothing (") + road + ")");
    s.settle();
    const QImage toggled = s.picture();
    s.key(kTab);
    s.check(s.waitUntil([&] { return changedShare(s.picture(), toggled, kMinimize, 6) > 0.01; }, 5s),
            std::string("after ") + road + " by Return, Tab did not move the ring from the pin to minimise");
    s.settle();
    s.key(kTab, false, true);
    s.check(s.waitUntil([&] { return changedShare(s.picture(), toggled, kMinimize, 6) < 0.002; }, 5s),
            std::string("after ") + road + ", Shift+Tab did not bring the ring back to the pin");
    s.settle();
  }
}

}  // namespace quorvex::real_window
