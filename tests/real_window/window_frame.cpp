#include "tests/real_window/window_frame.h"

#include "tests/real_window/stage.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

namespace quorvex::real_window {
namespace {

// A connection of its own that reads the window's properties as the window
// manager sees them.
class WindowProperties {
 public:
  explicit WindowProperties(const std::string& display) : conn_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(conn_)) {
      xcb_disconnect(conn_);
      conn_ = nullptr;
    }
  }
  ~WindowProperties() {
    if (conn_) xcb_disconnect(conn_);
  }
  WindowProperties(const WindowProperties&) = delete;
  WindowProperties& operator=(const WindowProperties&) = delete;
  bool connected() const { return conn_ != nullptr; }

  std::uint32_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                    nullptr);
    const std::uint32_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  }

  // The 32-bit values of a property; none when the window has no such property.
  std::optional<std::vector<std::uint32_t>> values(std::uint32_t window, const char* name) {
    auto* r = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                     nullptr);
    std::optional<std::vector<std::uint32_t>> out;
    if (r && r->type != XCB_NONE && r->format == 32) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
      out.emplace(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
  }

 private:
  xcb_connection_t* conn_;
};

std::string listed(const std::optional<std::vector<std::uint32_t>>& v) {
  if (!v) return "none";
  std::ostringstream out;
  out << "[";
  for (std::size_t i = 0; i < v->size(); ++i) out << (i ? " " : "") << (*v)[i];
  out << "]";
  return out.str();
}

// _MOTIF_WM_HINTS: flags, functions, decorations, ...; bit 1 of the flags
// says the decorations field counts.
bool asksNoDecorations(const std::optional<std::vector<std::uint32_t>>& motif) {
  return motif && motif->size() >= 3 && ((*motif)[0] & 2u) && (*motif)[2] == 0;
}

bool noFrame(const std::optional<std::vector<std::uint32_t>>& extents) {
  return extents && extents->size() == 4 && std::all_of(extents->begin(), extents->end(), [](auto e) { return e == 0; });
}

bool maximized(WindowProperties& x, std::uint32_t window) {
  const auto state = x.values(window, "_NET_WM_STATE");
  if (!state) return false;
  const std::uint32_t vert = x.atom("_NET_WM_STATE_MAXIMIZED_VERT"), horz = x.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  return std::find(state->begin(), state->end(), vert) != state->end() &&
         std::find(state->begin(), state->end(), horz) != state->end();
}

}  // namespace

void windowFrame(Stage& s) {
  s.startApp();
  WindowProperties x(s.display());
  s.check(x.connected(), "no connection to read the window's properties");
  XHands& hands = s.hands();
  const std::uint32_t window = s.window();

  // One title bar, the app's: the manager is asked for no decorations and draws none.
  const auto motif = x.values(window, "_MOTIF_WM_HINTS");
  const auto extents = x.values(window, "_NET_FRAME_EXTENTS");
  s.check(asksNoDecorations(motif) || noFrame(extents),
          "the window manager decorates the window: _MOTIF_WM_HINTS " + listed(motif) + ", _NET_FRAME_EXTENTS " +
              listed(extents));
  // The window with the desk around it, to see that nothing is drawn above the header.
  if (const auto around = hands.geometry(window)) {
    const auto kept = s.keep("one-title-bar");
    hands.grab(around->adjusted(-40, -40, 40, 40).intersected(QRect(0, 0, 1600, 1000)))
        .save(QString::fromStdString((kept.parent_path() / "window_frame-on-the-desk.png").string()));
  }

  // A drag on the header, left of the caption buttons, moves the window with the pointer.
  const auto start = hands.geometry(window);
  s.check(start.has_value(), "the window has no geometry");
  const QRect before = *start;
  const QPoint grip = before.topLeft() + QPoint(640, 16);
  const QPoint by(120, 80);
  hands.moveTo(grip);
  std::this_thread::sleep_for(120ms);
  hands.press();
  std::this_thread::sleep_for(60ms);
  // The first few pixels start the move; the window follows from there,
  // with the point pressed under the pointer all the way (the way the
  // pointer went before the move started taken back).
  hands.moveTo(grip + QPoint(3, 2));
  std::this_thread::sleep_for(150ms);
  int worstSlip = 0;
  for (int step = 1; step <= 6; ++step) {
    const QPoint pointer = grip + by * step / 6;
    hands.moveTo(pointer);
    const QPoint offset = grip - before.topLeft();
    const auto slip = [&] {
      const auto g = hands.geometry(window);
      return g ? (g->topLeft() + offset - pointer).manhattanLength() : 1 << 20;
    };
    s.waitUntil([&] { return slip() <= 2; }, 2s);
    worstSlip = std::max(worstSlip, slip());
  }
  std::this_thread::sleep_for(100ms);
  hands.release();
  s.check(worstSlip <= 2, "the point pressed on the header slipped " + std::to_string(worstSlip) +
                              " px from under the pointer during the drag");
  const auto movedTo = [&] {
    const auto g = hands.geometry(window);
    return g && (g->topLeft() - (before.topLeft() + by)).manhattanLength() <= 8 && g->size() == before.size();
  };
  const bool moved = s.waitUntil(movedTo, 5s);
  const QRect after = hands.geometry(window).value_or(QRect());
  s.check(moved, "dragging the header did not move the window by (120, 80): from (" + std::to_string(before.x()) +
                     ", " + std::to_string(before.y()) + ") to (" + std::to_string(after.x()) + ", " +
                     std::to_string(after.y()) + ")");

  // Without the manager's border the window's own edge resizes it (inwards:
  // the screen's edge is near after the move).
  const QPoint edge = after.topLeft() + QPoint(after.width() - 2, after.height() / 2);
  hands.moveTo(edge);
  std::this_thread::sleep_for(120ms);
  hands.press();
  std::this_thread::sleep_for(60ms);
  // Each step waits for the window to be drawn at its size, as the manager
  // does before it takes the next one.
  for (int step = 1; step <= 4; ++step) {
    hands.moveTo(edge - QPoint(60 * step / 4, 0));
    std::this_thread::sleep_for(150ms);
  }
  std::this_thread::sleep_for(200ms);
  hands.release();
  const auto narrowed = [&] {
    const auto g = hands.geometry(window);
    return g && g->topLeft() == after.topLeft() && g->height() == after.height() &&
           std::abs(g->width() - (after.width() - 60)) <= 4;
  };
  const bool resized = s.waitUntil(narrowed, 5s);
  const QRect narrow = hands.geometry(window).value_or(QRect());
  s.check(resized, "dragging the right edge did not narrow the window by 60: " + std::to_string(after.width()) + "x" +
                       std::to_string(after.height()) + " became " + std::to_string(narrow.width()) + "x" +
                       std::to_string(narrow.height()));

  // A click on the edge with no motion resizes nothing: the pointer moved
  // on afterwards, with no button, leaves the window as it is.
  {
    const QRect still = hands.geometry(window).value_or(QRect());
    const QPoint band = still.topLeft() + QPoint(still.width() - 3, still.height() / 2);
    hands.moveTo(band);
    std::this_thread::sleep_for(120ms);
    hands.press();
    hands.release();
    std::this_thread::sleep_for(150ms);
    for (int step = 1; step <= 4; ++step) {
      hands.moveTo(band - QPoint(40 * step, 10 * step));
      std::this_thread::sleep_for(100ms);
    }
    s.settle();
    const QRect now = hands.geometry(window).value_or(QRect());
    s.check(now == still, "a click on the edge started a resize that followed the pointer: " +
                              std::to_string(still.width()) + "x" + std::to_string(still.height()) + " became " +
                              std::to_string(now.width()) + "x" + std::to_string(now.height()));
  }

  // A double click on the header maximises the window.
  const QPoint header = after.topLeft() + QPoint(640, 16);
  hands.moveTo(header);
  std::this_thread::sleep_for(120ms);
  for (int i = 0; i < 2; ++i) {
    hands.press();
    std::this_thread::sleep_for(40ms);
    hands.release();
    std::this_thread::sleep_for(60ms);
  }
  s.check(s.waitUntil([&] { return maximized(x, window); }, 5s), "a double click on the header did not maximise the window");
  // A card's check may keep spinning on a busy machine: the rest is only a
  // pause for the saved state, which the next start checks.
  s.settle(5s);

  // Maximised at the end, maximised at the next start.
  const auto code = s.app().interrupt(10s);
  s.check(code && *code == 0, "the program did not end on SIGINT");
  s.app().forgetWindow();
  s.check(s.app().start(s.display()).empty(), "the program did not start again");
  std::optional<std::uint32_t> again;
  const bool back = s.waitUntil(
      [&] {
        if (!again) again = hands.windowOf(s.app().pid());
        return again && maximized(x, *again);
      },
      30s);
  s.check(back, again ? "the window came back, but not maximised" : "no window after the second start\n" + s.app().logTail());
}

}  // namespace quorvex::real_window
