// Keyboard roads that must leave the keys working and the focus visible:
// the caption's pin, which makes the window again.
#include "tests/real_window/scenario_steps.h"

#include "tests/real_window/loopback.h"
#include "tests/real_window/stage.h"
#include "tests/real_window/traffic.h"

#include <QDir>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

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

namespace {

constexpr std::uint32_t kEscape = 0xff1b;
const QRect kWindowArea(0, 32, 1280, 688);

// One road away from a control and back: Tab brings the ring to the control
// in `opener` (from the start's first stop), `open` leaves it and `close`
// comes back; the control then has the focus with its ring again, as
// before it opened, without another key.
struct FocusRoad {
  const char* name;
  std::function<void(Stage&)> start;
  QRect opener;
  std::function<void(Stage&)> open;
  std::function<void(Stage&)> close;
  // On a page that Tab scrolls, the opener is reached by this many Tabs
  // instead of by its ring at its place.
  int tabs = 0;
  // For an opener that goes away on the road: what shows the focus came
  // back to a neighbour, instead of the opener's ring.
  std::function<void(Stage&)> landed = nullptr;
};

// The focus is on a control of the window with its ring: Shift+Tab and Tab
// come back to the same picture. Lost to nothing (or to a page, where no
// ring shows), Tab would start from the caption or land elsewhere.
void focusOnAControl(Stage& s, const std::string& road) {
  s.settle();
  const QImage now = s.picture();
  s.key(kTab, false, true);
  s.settle();
  s.key(kTab);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), now, QRect(QPoint(0, 0), kWindowSize), 6) < 0.002; }, 3s),
          road + ": Shift+Tab and Tab did not come back to where the keys were: they were on no control");
}

void focusComesBack(Stage& s, const FocusRoad& road) {
  road.start(s);
  s.settle();
  const QImage rest = s.picture();
  int tabs = 0;
  for (; tabs < 40; ++tabs) {
    s.key(kTab);
    s.settle();
    if (road.tabs ? tabs + 1 == road.tabs : changedShare(s.picture(), rest, road.opener, 6) > 0.02) break;
  }
  s.check(tabs < 40, std::string(road.name) + ": Tab never reached the opener");
  const QImage ringed = s.picture();
  road.open(s);
  road.close(s);
  if (road.landed) {
    road.landed(s);
    return;
  }
  const bool back = s.waitUntil([&] { return changedShare(s.picture(), ringed, road.opener, 6) < 0.01; }, 8s);
  s.check(back, std::string(road.name) + ": the focus did not come back to the opener with its ring");
}

// Presses `key` and waits until the window shows what it opens.
void pressAndWait(Stage& s, std::uint32_t key, const std::string& what, double share = 0.03) {
  const QImage before = s.picture();
  s.key(key);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), before, kWindowArea, 6) > share; }, 8s), what + " did not open");
  s.settle();
}

// The first-profile road's subscription, served while the road runs.
std::unique_ptr<LoopbackHttp>& subscriptionHost() {
  static std::unique_ptr<LoopbackHttp> host;
  return host;
}

// The empty Profiles page: its Add profile, and the first card once added.
const QRect kAddProfileEmpty(650, 433, 200, 60), kFirstProfileCard(237, 116, 332, 64);

// On a data folder of its own: the roads before may have added profiles.
void startOnTheEmptyProfiles(Stage& s) {
  s.check(QDir(s.app().dataHome()).removeRecursively(), "the data folder of an earlier road could not be emptied");
  subscriptionHost() = std::make_unique<LoopbackHttp>();
  subscriptionHost()->serve("/sub.yaml", {.body = "proxies:\n  - {name: Loopback, type: socks5, server: 127.0.0.1, port: 9}\n"
                                                  "rules:\n  - MATCH,DIRECT\n",
                                          .contentType = "text/yaml",
                                          .headers = {},
                                          .delayMs = 0});
  s.check(subscriptionHost()->start() > 0, "the subscription host did not start");
  s.startApp();
  s.click(QPoint(66, 153), QRect(290, 44, 630, 46));
}

bool tabUntilRing(Stage& s, QRect where) {
  s.settle();
  const QImage rest = s.picture();
  for (int i = 0; i < 30; ++i) {
    s.key(kTab);
    s.settle();
    if (changedShare(s.picture(), rest, where, 6) > 0.02) return true;
  }
  return false;
}

// From Add profile with the keys: Space, the menu's Link, the link typed,
// four Tabs to Submit (the secret key, its eye, Cancel).
void openTheLinkForm(Stage& s) {
  const QImage empty = s.picture();
  s.key(0x20);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), empty, QRect(665, 434, 160, 210), 6) > 0.05; }, 5s),
          "Space on Add profile opened no menu");
  s.settle();
  s.key(0xff54);
  s.key(0xff54);
  s.key(kReturn);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), empty, QRect(531, 182, 440, 388), 6) > 0.1; }, 5s),
          "Return on the menu's Link opened no link form");
  s.settle();
  s.type("http://127.0.0.1:" + std::to_string(subscriptionHost()->port()) + "/sub.yaml");
  for (int i = 0; i < 4; ++i) s.key(kTab);
  s.settle();
}

void submitTheLinkForm(Stage& s) {
  const QImage form = s.picture();
  s.key(kReturn);
  s.check(s.waitUntil([&] { return !subscriptionHost()->requests().empty(); }, 10s), "Submit fetched nothing");
  s.check(s.waitUntil([&] { return changedShare(s.picture(), form, kFirstProfileCard, 6) > 0.02; }, 10s),
          "no profile card appeared");
}

// The seeded profiles on a data folder of their own: the seed takes only
// an empty one.
void startSeededAfresh(Stage& s) {
  s.check(QDir(s.app().dataHome()).removeRecursively(), "the data folder of an earlier road could not be emptied");
  startSeededOnFreePort(s);
}

const std::vector<FocusRoad>& focusRoads() {
  static const std::vector<FocusRoad> roads = {
      {"side sheet closed by Escape", [](Stage& s) { s.startApp(); }, QRect(1200, 392, 40, 40),
       [](Stage& s) { pressAndWait(s, kReturn, "the memory sheet"); },
       [](Stage& s) { s.key(kEscape); }},
      // The sheet takes the keys on its first control, its close button.
      {"side sheet closed by its button", [](Stage& s) { s.startApp(); }, QRect(1200, 392, 40, 40),
       [](Stage& s) { pressAndWait(s, kReturn, "the memory sheet"); }, [](Stage& s) { s.key(kReturn); }},
      {"search closed by Escape",
       [](Stage& s) {
         s.startApp();
         s.click(QPoint(66, 197), QRect(221, 44, 700, 46));
       },
       QRect(1120, 46, 44, 44), [](Stage& s) { pressAndWait(s, kReturn, "the search", 0.005); },
       [](Stage& s) { s.key(kEscape); }},
      {"file dialog cancelled",
       [](Stage& s) {
         s.startApp();
         s.click(QPoint(66, 241), QRect(290, 44, 630, 46));
         s.click(QPoint(316, 507), QRect(290, 44, 630, 46));
       },
       QRect(234, 477, 100, 40),
       [](Stage& s) {
         s.key(kReturn);
         // The file dialog is a window of its own.
         std::this_thread::sleep_for(1500ms);
       },
       [](Stage& s) { s.key(kEscape); }},
      // Return in the form's first field saves it at once.
      {"Port form by Return",
       [](Stage& s) {
         s.startApp({"--route", "tools/general"});
         s.wheel(QPoint(740, 400), 2);
         s.settle();
       },
       QRect(16, 662, 1248, 53), [](Stage& s) { pressAndWait(s, kReturn, "the Port form"); },
       [](Stage& s) {
         const QImage form = s.picture();
         s.key(kReturn);
         s.check(s.waitUntil([&] { return changedShare(s.picture(), form, kWindowArea, 6) > 0.1; }, 8s),
                 "Return in the Port form's first field did not save it");
       },
       15},
      // Dark chosen and Light again: the page is built anew twice.
      {"Theme changed then back by Escape", [](Stage& s) { s.startApp({"--route", "tools"}); },
       QRect(237, 367, 1027, 56),
       [](Stage& s) {
         pressAndWait(s, kReturn, "the Theme page");
         for (int i = 0; i < 3; ++i) {  // from the back arrow: System, Light, Dark
           s.key(kTab);
           s.settle();
         }
         pressAndWait(s, kReturn, "the dark theme", 0.3);
         s.key(kTab, false, true);
         s.settle();
         pressAndWait(s, kReturn, "the light theme again", 0.3);
       },
       [](Stage& s) { s.key(kEscape); }},
      // The empty page's Add profile goes with the first profile.
      {"first profile added by link", startOnTheEmptyProfiles, kAddProfileEmpty, openTheLinkForm, submitTheLinkForm, 0,
       [](Stage& s) {
         focusOnAControl(s, "first profile added by link");
         subscriptionHost().reset();
       }},
      // Its link no longer answers: the Sync from its menu fails with an
      // alert, which Return answers.
      {"failed Sync's alert answered",
       [](Stage& s) {
         startOnTheEmptyProfiles(s);
         s.check(tabUntilRing(s, kAddProfileEmpty), "Tab never reached the empty page's Add profile");
         openTheLinkForm(s);
         submitTheLinkForm(s);
         subscriptionHost().reset();
         // The keys are on the new card: off it, for the road to bring them back.
         s.settle();
         s.key(kTab, false, true);
         s.settle();
       },
       kFirstProfileCard,
       [](Stage& s) {
         pressAndWait(s, 0xff67, "the card's menu", 0.01);
         s.key(0xff54);
         s.key(0xff54);  // Edit, Extend, Sync
         const QImage menu = s.picture();
         s.key(kReturn);
         s.check(s.waitUntil([&] { return changedShare(s.picture(), menu, kWindowArea, 6) > 0.05; }, 10s),
                 "the failed Sync showed no alert");
         s.settle();
       },
       [](Stage& s) { s.key(kReturn); }, 1},
      // The dashboard's openers, each closed by Escape: the keys come back
      // to the card's control that opened the sheet.
      {"dashboard profile sheet closed by Escape", startSeededAfresh, QRect(695, 396, 32, 32),
       [](Stage& s) { pressAndWait(s, kReturn, "the profile sheet"); }, [](Stage& s) { s.key(kEscape); }},
      {"dashboard profiles sheet by the switch closed by Escape", startSeededAfresh,
       QRect(643, 430, 32, 32), [](Stage& s) { pressAndWait(s, kReturn, "the profiles sheet"); },
       [](Stage& s) { s.key(kEscape); }},
      {"dashboard service sheet closed by Escape", startSeededAfresh, QRect(954, 396, 32, 32),
       [](Stage& s) { pressAndWait(s, kReturn, "the service status sheet"); }, [](Stage& s) { s.key(kEscape); }},
      {"dashboard groups sheet closed by Escape", startSeededAfresh, QRect(1213, 564, 32, 32),
       [](Stage& s) { pressAndWait(s, kReturn, "the proxies sheet"); }, [](Stage& s) { s.key(kEscape); }},
      {"dashboard connections feed closed by Escape", startSeededAfresh,
       QRect(245, 556, 162, 132), [](Stage& s) { pressAndWait(s, kReturn, "the connections feed"); },
       [](Stage& s) { s.key(kEscape); }},
      {"window shown again by a second start", [](Stage& s) { s.startApp(); }, QRect(1234, 0, 46, 32),
       [](Stage& s) {
         s.key(kReturn);
         s.check(s.waitUntil([&] { return !s.hands().windowOf(s.app().pid()); }, 10s), "the close button did not hide");
       },
       [](Stage& s) {
         s.check(s.app().startAgain(s.display(), {}, 20s) == 0, "the second start did not hand over");
         s.check(s.waitUntil([&] { return s.hands().windowOf(s.app().pid()).has_value(); }, 10s),
                 "the hand-over did not show the window");
       }},
  };
  return roads;
}

// A resize across the phone/wide switch, both ways.
const FocusRoad kResizeRoad = {"resize across 600 px", [](Stage& s) { s.startApp(); }, QRect(627, 162, 84, 84),
       [](Stage& s) { s.resizeTo(QSize(560, 720)); },
       [](Stage& s) { s.resizeTo(kWindowSize); }};

}  // namespace

void keyboardFocusAfterResize(Stage& s) { focusComesBack(s, kResizeRoad); }

void keyboardFocusReturns(Stage& s) {
  const char* only = std::getenv("QV_FOCUS_ROAD");
  std::vector<std::string> failed;
  for (const FocusRoad& road : focusRoads()) {
    if (only && *only && std::string(road.name).find(only) == std::string::npos) continue;
    try {
      focusComesBack(s, road);
    } catch (const StageFailure& e) {
      failed.push_back(e.what());
    }
    s.app().interrupt(10s);
    s.app().forgetWindow();
  }
  std::string all;
  for (const auto& f : failed) all += "\n    " + f;
  s.check(failed.empty(), std::to_string(failed.size()) + " roads lost the focus:" + all);
}

namespace {
// A rectangle as the checks' messages write it.
std::string boxText(QRect r) {
  return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height()) + ")";
}
}  // namespace

// The dashboard's Tab stops read as a page does: each stop's ring is found
// at each Tab (what changed from the page at rest, outside the figures that
// move by themselves), and every next stop on the page lies on a lower
// line, or on the same line further right.
void keyboardDashboardOrder(Stage& s) {
  startSeededOnFreePort(s);
  s.settle();
  const QImage rest = s.picture();
  std::this_thread::sleep_for(3000ms);
  const QImage later = s.picture();
  const int w = rest.width(), h = rest.height();
  std::vector<bool> live(static_cast<std::size_t>(w * h), false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (changedShare(rest, later, QRect(x, y, 1, 1), 24) > 0)
        for (int dy = std::max(0, y - 6); dy <= std::min(h - 1, y + 6); ++dy)
          for (int dx = std::max(0, x - 6); dx <= std::min(w - 1, x + 6); ++dx) live[static_cast<std::size_t>(dy * w + dx)] = true;
  // The ring is the scheme's blue primary; the fills and tints that follow
  // the focus are greys.
  auto ringColoured = [](QRgb p) { return qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 30; };
  // The ring is the largest patch of such pixels, with the patches close
  // to it (a ring a neighbour draws over in part): a live figure that moved
  // after the pictures at rest (the memory bar's end) is a patch apart.
  // A pixel of the ring was not of the ring's colour at the stop before: a
  // blue live figure that moves on a loaded machine (the memory bar's split
  // between the app's and the core's shares) is not taken for the ring.
  auto ringBox = [&](const QImage& now, const QImage& before) {
    std::vector<bool> ring(static_cast<std::size_t>(w * h), false);
    for (int y = 32; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ring[static_cast<std::size_t>(y * w + x)] = !live[static_cast<std::size_t>(y * w + x)] &&
                                                    changedShare(now, rest, QRect(x, y, 1, 1), 24) > 0 &&
                                                    !ringColoured(before.pixel(x, y)) &&
                                                    ringColoured(now.pixel(x, y));
    std::vector<std::pair<QRect, int>> patches;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
      if (!ring[static_cast<std::size_t>(start)]) continue;
      ring[static_cast<std::size_t>(start)] = false;
      stack.assign(1, start);
      QRect box;
      int count = 0;
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const int x = at % w, y = at / w;
        box |= QRect(x, y, 1, 1);
        ++count;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !ring[static_cast<std::size_t>(ny * w + nx)]) continue;
            ring[static_cast<std::size_t>(ny * w + nx)] = false;
            stack.push_back(ny * w + nx);
          }
      }
      patches.emplace_back(box, count);
    }
    if (patches.empty()) return QRect();
    const auto largest = std::max_element(patches.begin(), patches.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    QRect box = largest->first;
    for (const auto& [patch, count] : patches)
      if (patch.intersects(largest->first.adjusted(-8, -8, 8, 8))) box |= patch;
    return box;
  };
  std::vector<QRect> page;
  int ringless = 0;
  QImage before = rest;
  for (int i = 0; i < 40; ++i) {
    s.key(kTab);
    s.settle();
    const QImage now = s.picture();
    const QRect box = ringBox(now, before);
    before = now;
    // The page lies right of the sidebar; the cycle ends where it goes back
    // to the sidebar. A stop without a ring below the caption is counted.
    if (box.isEmpty()) {
      if (i >= 4) ++ringless;
      continue;
    }
    if (box.left() < 221) {
      if (!page.empty()) break;
      continue;
    }
    page.push_back(box);
  }
  s.check(page.size() >= 10, "Tab reached " + std::to_string(page.size()) + " stops on the dashboard");
  for (std::size_t i = 1; i < page.size(); ++i) {
    const QRect a = page[i - 1], b = page[i];
    const bool sameLine = b.center().y() <= a.bottom() && a.center().y() >= b.top();
    const bool ok = sameLine ? b.left() > a.left() : b.center().y() > a.center().y();
    s.check(ok, "dashboard stop " + std::to_string(i + 1) + " " + boxText(b) + " comes after " + boxText(a) +
                    ": above it, or left of it on its line");
  }
  s.check(ringless == 0, std::to_string(ringless) + " of the dashboard's stops showed no ring");
}

namespace {

// The Proxies page of the seeded profile at the stage's size: the first
// group's header (left column, top) with its buttons once open, and its
// first two members under it.
const QRect kProxyHeader(237, 116, 506, 61), kLocate(607, 126, 40, 41), kGroupTest(647, 126, 40, 41),
    kFold(693, 126, 40, 41), kFirstMember(247, 177, 239, 86), kSecondMember(494, 177, 239, 86),
    kHeaderSelection(312, 148, 200, 20);

bool ringAt(Stage& s, const QImage& without, QRect where) {
  return s.waitUntil([&] { return changedShare(s.picture(), without, where, 6) > 0.02; }, 3s);
}

}  // namespace

// An open group by the keys alone: Tab reaches its header, Return opens
// it, and the next Tabs go to its locate and delay-test buttons, its fold
// button and then its members in order, each with its ring; Return on a
// member selects it.
void keyboardProxiesGroup(Stage& s) {
  s.check(s.app().seed(), "qv-devtool fixture seed failed\n" + s.app().logTail());
  s.startApp({"--route", "proxies"});
  s.settle();
  const QImage rest = s.picture();
  int tabs = 0;
  for (; tabs < 24; ++tabs) {
    s.key(kTab);
    s.settle();
    if (changedShare(s.picture(), rest, kProxyHeader, 6) > 0.02) break;
  }
  s.check(tabs < 24, "Tab never reached the first group's header");
  const QImage ringed = s.picture();
  s.key(kReturn);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), ringed, kFirstMember, 6) > 0.1; }, 5s),
          "Return on the group's header did not open it");
  s.settle();
  const QImage open = s.picture();
  const std::pair<QRect, const char*> stops[] = {{kLocate, "its locate button"},
                                                 {kGroupTest, "its delay test"},
                                                 {kFold, "its fold button"},
                                                 {kFirstMember, "its first member"},
                                                 {kSecondMember, "its second member"}};
  for (const auto& [where, what] : stops) {
    s.key(kTab);
    s.check(ringAt(s, open, where), std::string("Tab after the open group's header did not go on to ") + what);
    s.settle();
  }
  const QImage before = s.picture();
  s.key(kReturn);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), before, kHeaderSelection, 6) > 0.02; }, 5s),
          "Return on the second member did not select it: the header still names the first");
}

namespace {

// The hot-key bindings as stored; an empty list when unreadable.
nlohmann::json storedHotKeys(const QString& dataHome) {
  std::ifstream in((dataHome + "/shared_preferences.json").toStdString());
  const nlohmann::json prefs = nlohmann::json::parse(in, nullptr, false);
  if (!prefs.is_object() || !prefs.contains("quorvex.config")) return nlohmann::json::array();
  const auto& c = prefs["quorvex.config"];
  const nlohmann::json config = c.is_string() ? nlohmann::json::parse(c.get<std::string>(), nullptr, false) : c;
  if (!config.is_object() || !config.contains("hotKeyActions")) return nlohmann::json::array();
  return config["hotKeyActions"];
}

bool anyBound(const nlohmann::json& list) {
  if (!list.is_array()) return false;
  for (const auto& a : list)
    if (a.is_object() && a.contains("key") && a["key"].is_number()) return true;
  return false;
}

}  // namespace

// Hotkey management by the keys alone: Tab to an action, Return opens the
// recorder, Ctrl+Shift+K is recorded and Return saves it.
void keyboardHotKey(Stage& s) {
  s.startApp({"--route", "tools/hotkeys"});
  s.settle();
  s.check(!anyBound(storedHotKeys(s.app().dataHome())), "a hot key is bound before the scenario");
  const QImage rest = s.picture();
  int tabs = 0;
  for (; tabs < 20; ++tabs) {
    s.key(kTab);
    s.settle();
    if (changedShare(s.picture(), rest, QRect(0, 100, 1280, 620), 6) > 0.002) break;
  }
  s.check(tabs < 20, "Tab never reached an action's row");
  pressAndWait(s, kReturn, "the hot-key recorder");
  const QImage recorder = s.picture();
  s.key('k', true, true);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), recorder, kWindowArea, 6) > 0.002; }, 5s),
          "Ctrl+Shift+K showed nothing in the recorder");
  s.settle();
  s.key(kReturn);
  s.check(s.waitUntil([&] { return anyBound(storedHotKeys(s.app().dataHome())); }, 10s),
          "Return after Ctrl+Shift+K stored no hot key: the keys alone did not reach Save");
}

namespace {

// The page right of the sidebar, below the caption.
const QRect kPageArea(221, 32, 1280 - 221, 688);

// Where the focus ring is: the box of the pixels of `area` that turned to
// the scheme's blue primary since `rest` (the fills and tints that go with
// the focus are greys). Empty when no ring shows there.
QRect ringBox(const QImage& now, const QImage& rest, QRect area) {
  QRect box;
  area = area.intersected(now.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = now.pixel(x, y), q = rest.pixel(x, y);
      if (p == q) continue;
      if (qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 30 &&
          std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 24)
        box |= QRect(x, y, 1, 1);
    }
  return box;
}

// Tab (Shift+Tab with `back`) from the stop ringed at `from`, read once the
// ring has left it: on a busy machine a picture can come to rest before the
// key is handled. The ring anywhere in the window counts (the sidebar's
// stops too), so a stop outside `area` does not wait out the bound; the
// result is the ring inside `area`, empty when the stop is elsewhere.
QRect ringAfterTab(Stage& s, const QImage& rest, QRect from, QRect area, bool back = false) {
  s.key(kTab, false, back);
  s.waitUntil([&] {
    const QRect r = ringBox(s.picture(), rest, kWindowArea);
    return !r.isEmpty() && r != from;
  }, 5s);
  s.settle();
  return ringBox(s.picture(), rest, area);
}

}  // namespace

// The Proxies page reads from its bar down: Tab reaches the bar's search
// and more buttons before the first group of the list under them, and
// Shift+Tab from that group goes back to them.
void keyboardProxiesBarFirst(Stage& s) {
  s.check(s.app().seed(), "qv-devtool fixture seed failed\n" + s.app().logTail());
  s.startApp({"--route", "proxies"});
  s.settle();
  const QImage rest = s.picture();
  // The bar ends above y 100; the list's first header starts below it.
  int barStops = 0;
  QRect inList;
  for (int i = 0; i < 20 && inList.isEmpty(); ++i) {
    s.key(kTab);
    s.settle();
    const QRect r = ringBox(s.picture(), rest, kPageArea);
    if (r.isEmpty()) continue;
    if (r.bottom() < 100) ++barStops;
    else inList = r;
  }
  if (inList.isEmpty() || barStops < 2) s.keep("proxies_order");
  s.check(!inList.isEmpty(), "Tab never reached the list of groups");
  s.check(barStops >= 2, "Tab reached " + std::to_string(barStops) + " of the bar's buttons (search, more) before the list");
  // Back from the first group: the bar's last button.
  s.key(kTab, false, true);
  s.settle();
  const QRect back = ringBox(s.picture(), rest, kPageArea);
  s.check(!back.isEmpty() && back.bottom() < 100,
          "Shift+Tab from the list's first group did not go back to the bar, but to " + boxText(back));
}

// A page pushed by the keys: its first control (the bar's back arrow) has
// the keys at once, with its ring; Escape goes back to the row that opened
// it, ringed again. The first Tab into Tools lands on its first row.
void keyboardPagePush(Stage& s) {
  s.startApp({"--route", "tools"});
  s.settle();
  const QImage rest = s.picture();
  QRect row;
  for (int i = 0; i < 30 && row.isEmpty(); ++i) {
    s.key(kTab);
    s.settle();
    row = ringBox(s.picture(), rest, kPageArea);
  }
  s.check(!row.isEmpty(), "Tab never reached a row of Tools");
  // The first rows stand under the bar, About at the bottom of the list.
  s.check(row.top() < 300, "the first Tab into Tools went to " + boxText(row) + ", not to its first row");
  const QImage ringed = s.picture();
  s.key(kReturn);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), ringed, kPageArea, 6) > 0.1; }, 8s),
          "Return on the first row of Tools opened no page");
  s.settle();
  const QImage pushed = s.picture();
  // The back arrow stands left of the title; its ring is the blue there.
  const QRect arrow(221, 40, 90, 56);
  bool ringedArrow = false;
  for (int y = arrow.top(); y <= arrow.bottom() && !ringedArrow; ++y)
    for (int x = arrow.left(); x <= arrow.right() && !ringedArrow; ++x) {
      const QRgb p = pushed.pixel(x, y);
      ringedArrow = qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 30;
    }
  if (!ringedArrow) s.keep("pushed_page");
  s.check(ringedArrow, "the pushed page's back arrow did not take the keys with its ring");
  s.key(kEscape);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), ringed, kPageArea, 6) < 0.01; }, 8s),
          "Escape did not come back to the row that opened the page, with its ring");
}

// "Edit proxy" opens with the keys in Name: what is typed lands there.
void keyboardEditProxyName(Stage& s) {
  s.check(s.app().seed(), "qv-devtool fixture seed failed\n" + s.app().logTail());
  s.startApp({"--route", "tools/advanced/proxies"});
  s.settle();
  const QImage rest = s.picture();
  QRect row;
  for (int i = 0; i < 30; ++i) {
    s.key(kTab);
    s.settle();
    row = ringBox(s.picture(), rest, QRect(221, 100, 1059, 620));
    if (row.width() > 600) break;
  }
  s.check(row.width() > 600, "Tab never reached a custom proxy's row");
  const QImage ringed = s.picture();
  s.key(kReturn);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), ringed, kPageArea, 6) > 0.1; }, 8s),
          "Return on a custom proxy's row opened no editor");
  s.settle();
  const QImage form = s.picture();
  s.type("ZZZZ");
  s.check(s.waitUntil([&] { return changedShare(s.picture(), form, kPageArea, 6) > 0.0005; }, 5s),
          "typing in the opened editor changed nothing: the keys were not in a field");
  s.settle();
  // The Name row is the form's first, under the bar.
  const QRect changed = changedBox(s.picture(), form, kPageArea);
  if (changed.top() > 220) s.keep("edit_proxy_typed");
  s.check(changed.top() < 220, "what was typed showed at " + boxText(changed) + ", not in the Name row");
}

// The Requests page with live rows (tunnels through the core carrying
// traffic, their speeds coming and going): Tab reaches the filter chips in
// their drawn order, then goes on into the table, row after row, while rows
// arrive and reorder; Shift+Tab goes back the same way, from the first row
// to the last chip and from the first chip to the bar. A row closed from
// its own menu hands the keys to its neighbour.
void keyboardRequestsLive(Stage& s) {
  EchoTcp echo;
  s.check(echo.start(freePort()) > 0, "the echo peer did not start");
  const int port = startSeededOnFreePort(s);
  startCore(s, port, true);
  s.click(QPoint(66, 197), QRect(290, 44, 630, 46));
  s.settle();
  const QImage rest = s.picture();
  std::vector<int> sockets = openTunnels(port, echo.port(), 30);
  s.check(sockets.size() == 30, "only " + std::to_string(sockets.size()) + " tunnels opened through the mixed port");
  TunnelPacer traffic(std::move(sockets), 64);
  const QRect rows(229, 196, 1043, 520);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), rest, QRect(229, 196, 1043, 200), 6) > 0.05; }, 20s),
          "the Requests page shows no rows with 30 tunnels open");
  s.check(s.waitUntil([&] { return traffic.echoed() > 64u * 30; }, 10s), "the tunnels carry no echoes");
  s.settle();
  // The rest picture for the rings: the page as it stands, rows and all;
  // only blue that was not there counts, and the rows draw none.
  const QImage page = s.picture();
  std::vector<QRect> stops;
  QRect at;
  for (int i = 0; i < 40; ++i) {
    const QRect r = ringAfterTab(s, page, at, kPageArea);
    at = r.isEmpty() ? ringBox(s.picture(), page, kWindowArea) : r;
    if (r.isEmpty()) continue;
    stops.push_back(r);
    if (r.top() >= rows.top() && std::count_if(stops.begin(), stops.end(), [&](QRect b) { return b.top() >= rows.top(); }) >= 4)
      break;
  }
  std::string seen;
  for (const QRect& r : stops) seen += " " + boxText(r);
  // Chips stand between the bar (above y 100) and the table's header.
  std::vector<QRect> chips, inTable;
  for (const QRect& r : stops) {
    if (r.top() >= 100 && r.bottom() < 160) chips.push_back(r);
    if (r.top() >= rows.top()) inTable.push_back(r);
  }
  if (chips.size() < 2 || inTable.size() < 4) s.keep("requests_stops");
  s.check(chips.size() >= 2, "Tab reached " + std::to_string(chips.size()) + " filter chips:" + seen);
  for (std::size_t i = 1; i < chips.size(); ++i)
    s.check(chips[i].left() > chips[i - 1].left(), "the filter chips were not reached left to right:" + seen);
  s.check(inTable.size() >= 4, "Tab did not go on from the chips into the table:" + seen);
  // Every chip before any row; the rows read top to bottom (a row's own
  // chips on its line, further right).
  bool chipsFirst = true, rowsDown = true;
  bool inRows = false;
  for (const QRect& r : stops) {
    if (r.top() >= rows.top()) inRows = true;
    else if (inRows && r.top() >= 100) chipsFirst = false;
  }
  for (std::size_t i = 1; i < inTable.size(); ++i) {
    const QRect a = inTable[i - 1], b = inTable[i];
    const bool sameLine = b.center().y() <= a.bottom() && a.center().y() >= b.top();
    if (sameLine ? b.left() <= a.left() : b.center().y() <= a.center().y()) rowsDown = false;
  }
  s.check(chipsFirst, "a filter chip came after the table's rows:" + seen);
  s.check(rowsDown, "Tab jumped between the live rows instead of reading them down:" + seen);

  // Back: through the rows to the table's header, through the header to
  // the last chip, from the first chip to the bar. A row moves with its
  // speed and the keys go with it, so the way up through the rows has room
  // for every row of the table (two stops each).
  QRect now = at;
  for (int i = 0; i < 80 && now.top() >= rows.top(); ++i) now = ringAfterTab(s, page, now, kPageArea, true);
  s.check(now.top() >= 160 && now.top() < rows.top(),
          "Shift+Tab from the first row went to " + boxText(now) + ", not to the table's header");
  for (int i = 0; i < 12 && now.top() >= 160; ++i) now = ringAfterTab(s, page, now, kPageArea, true);
  s.check(!now.isEmpty() && now.top() >= 100 && now.bottom() < 160,
          "Shift+Tab out of the table's header went to " + boxText(now) + ", not to the last filter chip");
  for (int i = 0; i < 12 && !now.isEmpty() && now.top() >= 100; ++i) now = ringAfterTab(s, page, now, kPageArea, true);
  s.check(!now.isEmpty() && now.bottom() < 100, "Shift+Tab from the first filter chip went to " + boxText(now) + ", not to the bar");

  // A row's menu by its key; its last entry closes the connection.
  for (int i = 0; i < 20 && (now.isEmpty() || now.top() < rows.top() || now.width() < 600); ++i)
    now = ringAfterTab(s, page, now.isEmpty() ? ringBox(s.picture(), page, kWindowArea) : now, kPageArea);
  s.check(now.top() >= rows.top() && now.width() >= 600, "Tab did not come back to a row: " + boxText(now));
  const QImage ringed = s.picture();
  s.key(0xff67);
  s.check(s.waitUntil([&] { return changedShare(s.picture(), ringed, kWindowArea, 6) > 0.005; }, 5s),
          "the menu key on a live row opened no menu");
  s.settle();
  s.key(0xff52);  // Up: the last entry, "Close connection"
  s.settle();
  s.key(kReturn);
  s.check(s.waitUntil([&] {
    const QRect r = ringBox(s.picture(), page, kPageArea);
    return !r.isEmpty() && r.top() >= rows.top() && r.width() >= 600;
  }, 5s),
          "after its row closed, no row of the table had the keys with its ring");
  // The keys work on from there: Tab moves the ring to the next stop.
  const QRect landed = ringBox(s.picture(), page, kPageArea);
  s.key(kTab);
  s.check(s.waitUntil([&] {
    const QRect r = ringBox(s.picture(), page, kPageArea);
    return !r.isEmpty() && r != landed;
  }, 5s),
          "after its row closed, Tab moved no ring on from " + boxText(landed));
}

// A rule provider added by the keys alone (the bar's add, Import URL, the
// link typed, Return): the keys are on the new provider's row, with its
// ring, not back at the first row.
void keyboardProviderAdded(Stage& s) {
  LoopbackHttp host;
  host.serve("/added.yaml", {.body = "payload:\n  - DOMAIN,example.com\n", .contentType = "text/yaml", .headers = {}, .delayMs = 0});
  s.check(host.start() > 0, "the rule host did not start");
  s.check(s.app().seed(), "qv-devtool fixture seed failed\n" + s.app().logTail());
  s.startApp({"--route", "tools/advanced/rule-providers"});
  s.settle();
  const QImage rest = s.picture();
  // The add button ends the bar.
  const QRect add(1214, 40, 66, 56);
  bool reached = false;
  for (int i = 0; i < 30 && !reached; ++i) {
    s.key(kTab);
    s.settle();
    reached = !ringBox(s.picture(), rest, add).isEmpty();
  }
  s.check(reached, "Tab never reached the bar's add button");
  pressAndWait(s, 0x20, "the add menu", 0.01);
  s.key(0xff54);  // from Start from scratch to Import URL
  s.settle();
  pressAndWait(s, kReturn, "the Import URL form");
  s.type("http://127.0.0.1:" + std::to_string(host.port()) + "/added.yaml");
  s.settle();
  s.key(kReturn);
  s.check(s.waitUntil([&] { return !host.requests().empty(); }, 10s), "Return in the form fetched nothing");
  // The seeded list has two providers: the new one is the third row.
  const QRect third(221, 240, 1059, 80);
  s.check(s.waitUntil([&] {
    const QRect r = ringBox(s.picture(), rest, QRect(221, 100, 1059, 620));
    return !r.isEmpty() && r.width() > 600;
  }, 10s),
          "after the provider was added no row had the keys with its ring");
  s.settle();
  const QRect ring = ringBox(s.picture(), rest, QRect(221, 100, 1059, 620));
  if (!ring.intersects(third)) s.keep("provider_added");
  s.check(ring.intersects(third), "after the provider was added the ring was on " + boxText(ring) + ", not on its row");
}

}  // namespace quorvex::real_window
