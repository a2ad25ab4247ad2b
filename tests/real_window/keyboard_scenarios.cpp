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

namespace {

// The box of the pixels of `rect` that differ between the pictures.
QRect changedBox(const QImage& a, const QImage& b, QRect rect) {
  QRect box;
  rect = rect.intersected(a.rect());
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 24)
        box |= QRect(x, y, 1, 1);
    }
  return box;
}

// On a list page, the menu key on each of the first `rows` rows that Tab
// reaches opens the row's menu next to that row: just above or just below
// it, not elsewhere on the page.
void menusAtTheirRows(Stage& s, const std::string& name, int rows) {
  constexpr std::uint32_t kMenu = 0xff67, kEscape = 0xff1b;
  const QRect page(0, 100, 1280, 620);
  s.settle();
  const QImage rest = s.picture();
  int lastTop = -1000, opened = 0;
  for (int tabs = 0; tabs < 20 && opened < rows; ++tabs) {
    s.key(kTab);
    s.settle();
    const QImage ringed = s.picture();
    const QRect ring = changedBox(ringed, rest, page);
    // A row draws its ring over its whole width; the next row is lower.
    if (ring.width() < 600 || ring.top() <= lastTop + 10) continue;
    lastTop = ring.top();
    s.key(kMenu);
    s.check(s.waitUntil([&] { return changedShare(s.picture(), ringed, QRect(0, 32, 1280, 688), 6) > 0.01; }, 5s),
            name + ": the menu key on row " + std::to_string(opened + 1) + " opened no menu");
    s.settle();
    const QImage menu = s.picture();
    // The menu's box, left of the row's trailing texts and outside the row.
    QRect box;
    for (const QRect& band : {QRect(0, 32, 700, ring.top() - 32), QRect(0, ring.bottom() + 1, 700, 720)})
      box |= changedBox(menu, ringed, band);
    const bool above = !box.isEmpty() && box.bottom() < ring.top() && box.bottom() >= ring.top() - 24;
    const bool below = !box.isEmpty() && box.top() > ring.bottom() && box.top() <= ring.bottom() + 24;
    if (!above && !below) s.keep(name + "_row" + std::to_string(opened + 1));
    s.check(above || below, name + ": the menu of row " + std::to_string(opened + 1) + " (at y " +
                                std::to_string(ring.top()) + "-" + std::to_string(ring.bottom()) +
                                ") opened away from it, at y " + std::to_string(box.top()) + "-" +
                                std::to_string(box.bottom()));
    ++opened;
    s.key(kEscape);
    s.check(s.waitUntil([&] { return changedShare(s.picture(), ringed, QRect(0, 32, 1280, 688), 6) < 0.002; }, 5s),
            name + ": Escape did not close row " + std::to_string(opened) + "'s menu back to the row");
  }
  s.check(opened == rows, name + ": Tab reached " + std::to_string(opened) + " rows, not " + std::to_string(rows));
}

}  // namespace

void keyboardRowMenusProviders(Stage& s) {
  s.check(s.app().seed(), "qv-devtool fixture seed failed\n" + s.app().logTail());
  s.startApp({"--route", "tools/advanced/rule-providers"});
  menusAtTheirRows(s, "rule providers", 2);
}

void keyboardRowMenusRules(Stage& s) {
  s.check(s.app().seed(), "qv-devtool fixture seed failed\n" + s.app().logTail());
  s.startApp({"--route", "profiles/3/custom/rules"});
  menusAtTheirRows(s, "custom rules", 3);
}

}  // namespace quorvex::real_window
