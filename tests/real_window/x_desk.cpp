/*
 * Puts up an X display with a window manager on it, then drives and reads that display over an xcb
 * connection. XSession::start() spawns Xvfb, learns its display number through a pipe, starts
 * openbox there and uses a short-lived XHands to wait until the manager is in charge. XHands finds
 * a program's window by pid in the manager's list, works pointer and keys through XTEST, and
 * copies pixels from the root window. Each faked event ends in a round trip, so the server has
 * taken it before the next step.
 */
#include "tests/real_window/x_desk.h"

#include "tests/real_window/processes.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace quorvex::real_window {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kControlL = 0xffe3;

// Reads the display number Xvfb writes to `fd` once it listens.
std::optional<int> readDisplayNumber(int fd, milliseconds limit) {
  // Collects one byte at a time up to the newline, so "99" and a newline give 99. The wait is cut
  // into 100 ms slices to keep checking the deadline, and end of file gives up at once.
  std::string text;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return text.empty() ? std::nullopt : std::optional<int>(std::atoi(text.c_str()));
    text.push_back(c);
  }
  return std::nullopt;
}

}  // namespace

// ---- XSession ----

XSession::~XSession() { stop(); }

// Returns an empty string on success, otherwise the reason. A process already spawned when a later
// step fails is left for stop().
std::string XSession::start(QSize screen) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe for Xvfb";
  const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
  xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp", "-noreset"},
                {}, {fds[1]}, "/dev/null");
  ::close(fds[1]);
  // The write end is closed on this side first; otherwise the pipe would stay open after Xvfb
  // exits and the read could not see its end.
  const std::optional<int> number = xvfb_ > 0 ? readDisplayNumber(fds[0], milliseconds(10000)) : std::nullopt;
  ::close(fds[0]);
  if (!number) return "Xvfb did not start";
  display_ = ":" + std::to_string(*number);

  wm_ = spawn({"openbox", "--sm-disable"}, {{"DISPLAY", display_}}, {}, "/dev/null");
  if (wm_ <= 0) return "openbox did not start";
  // The manager is up once it names itself on the root window.
  XHands probe(display_);
  if (!probe.connected()) return "no connection to " + display_;
  const auto end = Clock::now() + milliseconds(10000);
  // A spawned manager is not yet a working one, so its mark on the root window is polled every 50
  // ms for up to 10 s.
  while (Clock::now() < end) {
    if (probe.managerRunning()) return {};
    std::this_thread::sleep_for(milliseconds(50));
  }
  return "openbox did not take the screen";
}

void XSession::stop() {
  // The manager goes first, as it is a client of the server stopped next. The ids are then cleared
  // so that a second stop(), as from the destructor, does not name a pid the system may have
  // reused.
  stopProcess(wm_, milliseconds(2000));
  stopProcess(xvfb_, milliseconds(2000));
  wm_ = xvfb_ = 0;
}

// ---- XHands ----

XHands::XHands(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    // xcb_connect() returns an object even on failure, and it has to be released. conn_ is then
    // not set, which is why start() asks connected() before it uses its probe.
    xcb_disconnect(c);
    return;
  }
  conn_ = c;
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  root_ = xcb_setup_roots_iterator(setup).data->root;
  minKeycode_ = setup->min_keycode;
  // Pongs go to the root window, for whoever listens to its structure or
  // its substructure (Qt's choice has changed between versions).
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
  // The keyboard table is fetched once and kept until the destructor frees it. The count includes
  // both ends: keycodes 8 to 255 make 248.
  keys_ = xcb_get_keyboard_mapping_reply(
      conn_,
      xcb_get_keyboard_mapping(conn_, setup->min_keycode,
                               static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
      nullptr);
}

XHands::~XHands() {
  std::free(keys_);
  if (conn_) xcb_disconnect(conn_);
}

std::uint32_t XHands::atom(const char* name) {
  auto* r = xcb_intern_atom_reply(
      conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const std::uint32_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

bool XHands::managerRunning() {
  auto* r = xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
  // Four bytes are one window id. A missing property still brings a reply, but of length 0.
  const bool up = r && xcb_get_property_value_length(r) == 4;
  std::free(r);
  return up;
}

// Gives the first window in the manager's list that carries this pid and is viewable. A hidden
// window of the same program is passed over, and none is returned while nothing is shown yet, so a
// caller can poll.
std::optional<std::uint32_t> XHands::windowOf(pid_t pid) {
  auto* list = xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024), nullptr);
  if (!list) return std::nullopt;
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
  const int count = xcb_get_property_value_length(list) / 4;
  std::optional<std::uint32_t> found;
  const xcb_atom_t pidAtom = atom("_NET_WM_PID");
  for (int i = 0; i < count && !found; ++i) {
    auto* p = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, windows[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                     nullptr);
    // The length is tested before the value is read, because a window without the property has no
    // bytes there.
    const bool ours = p && xcb_get_property_value_length(p) == 4 &&
                      *static_cast<const std::uint32_t*>(xcb_get_property_value(p)) == static_cast<std::uint32_t>(pid);
    std::free(p);
    if (!ours) continue;
    auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, windows[i]), nullptr);
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) found = windows[i];
    std::free(a);
  }
  std::free(list);
  return found;
}

// Describes the program's windows in text. It walks the server's own tree rather than the
// manager's list, so it also covers windows that windowOf() passes over: unmapped ones and ones
// the manager does not list.
std::string XHands::windowsReport(pid_t pid) {
  std::vector<xcb_window_t> listed;
  if (auto* list = xcb_get_property_reply(
          conn_, xcb_get_property(conn_, 0, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024), nullptr)) {
    const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
    listed.assign(w, w + xcb_get_property_value_length(list) / 4);
    std::free(list);
  }
  const xcb_atom_t pidAtom = atom("_NET_WM_PID");
  std::string out;
  const auto look = [&](xcb_window_t w) {
    auto* p = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool ours = p && xcb_get_property_value_length(p) == 4 &&
                      *static_cast<const std::uint32_t*>(xcb_get_property_value(p)) == static_cast<std::uint32_t>(pid);
    std::free(p);
    if (!ours) return;
    // The window can vanish between these requests. A null attributes reply is then reported as
    // "gone", and a null geometry reply just leaves the size out.
    auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr);
    auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
    const char* state = !a                                          ? "gone"
                        : a->map_state == XCB_MAP_STATE_VIEWABLE   ? "shown"
                        : a->map_state == XCB_MAP_STATE_UNVIEWABLE ? "mapped in a hidden parent"
                                                                   : "not mapped";
    out += "window " + std::to_string(w) + ": " + state;
    if (g) out += ", " + std::to_string(g->width) + "x" + std::to_string(g->height);
    out += std::find(listed.begin(), listed.end(), w) != listed.end() ? ", managed\n" : ", not managed\n";
    std::free(a);
    std::free(g);
  };
  auto* top = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
  if (!top) return "the server did not answer\n";
  const xcb_window_t* kids = xcb_query_tree_children(top);
  // Two levels are searched: the root's children, and their children for windows inside a frame.
  for (int i = 0; i < xcb_query_tree_children_length(top); ++i) {
    look(kids[i]);
    // A managed window sits in the manager's frame.
    if (auto* inner = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, kids[i]), nullptr)) {
      const xcb_window_t* in = xcb_query_tree_children(inner);
      for (int j = 0; j < xcb_query_tree_children_length(inner); ++j) look(in[j]);
      std::free(inner);
    }
  }
  std::free(top);
  return out.empty() ? "no window of the program\n" : out;
}

std::optional<QRect> XHands::geometry(std::uint32_t window) {
  auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
  // The position in a geometry reply is relative to the parent, which is the frame for a managed
  // window. Translating the window's own (0, 0) gives root coordinates instead: at (1, 20) inside
  // a frame at (100, 50) it is (101, 70). The size is the window's inside, without the frame.
  auto* t = xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr);
  std::optional<QRect> out;
  if (g && t) out = QRect(t->dst_x, t->dst_y, g->width, g->height);
  std::free(g);
  std::free(t);
  return out;
}

// Only sends the request. The manager may handle it later or grant another size, so a caller has
// to wait for the new geometry.
void XHands::resize(std::uint32_t window, QSize size) {
  const std::uint32_t values[] = {static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height())};
  xcb_configure_window(conn_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  xcb_flush(conn_);
}

void XHands::close(std::uint32_t window) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = window;
  m.type = atom("_NET_CLOSE_WINDOW");
  m.data.data32[0] = XCB_CURRENT_TIME;
  m.data.data32[1] = 2;  // from a pager or the user's own tools
  // Sent to the root window with the substructure masks, where a window manager listens for such
  // requests. The manager then closes the window as it would for a user.
  xcb_send_event(conn_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&m));
  xcb_flush(conn_);
}

// The one way in for pointer and key events. The closing sync() keeps them in step with requests
// from other connections, though the program itself may not have handled the event yet.
void XHands::fake(std::uint8_t type, std::uint8_t detail, QPoint at) {
  xcb_test_fake_input(conn_, type, detail, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(at.x()),
                      static_cast<std::int16_t>(at.y()), 0);
  sync();
}

// Detail 0 makes the motion absolute, in root coordinates. Buttons act wherever the last move left
// the pointer.
void XHands::moveTo(QPoint screen) { fake(XCB_MOTION_NOTIFY, 0, screen); }
void XHands::press(int button) { fake(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button)); }
void XHands::release(int button) { fake(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button)); }

// Finds the key that produces a keysym, and whether it needs Shift. The table is flat, with `per`
// entries for each keycode: with 7 per key and a lowest keycode of 8, index 211 is row 30, column
// 1, so keycode 38 with Shift. Later columns need other modifiers and are skipped.
std::optional<std::pair<std::uint8_t, bool>> XHands::keycodeOf(std::uint32_t keysym) {
  if (!keys_) return std::nullopt;
  const int per = keys_->keysyms_per_keycode;
  const auto* syms = xcb_get_keyboard_mapping_keysyms(keys_);
  const int n = xcb_get_keyboard_mapping_keysyms_length(keys_);
  for (int i = 0; i < n; ++i) {
    const int column = i % per;
    if (syms[i] == keysym && column < 2)
      return std::make_pair(static_cast<std::uint8_t>(minKeycode_ + i / per), column == 1);
  }
  return std::nullopt;
}

void XHands::key(std::uint32_t keysym, bool control, bool shift) {
  const auto code = keycodeOf(keysym);
  // A keysym the layout lacks sends nothing at all, not even the modifiers.
  if (!code) return;
  // Shift is added when the keysym sits in the shifted column, so type() can pass "A" without
  // asking for it.
  const bool withShift = shift || code->second;
  const auto ctl = keycodeOf(kControlL), sh = keycodeOf(kShiftL);
  if (control && ctl) fake(XCB_KEY_PRESS, ctl->first);
  if (withShift && sh) fake(XCB_KEY_PRESS, sh->first);
  fake(XCB_KEY_PRESS, code->first);
  fake(XCB_KEY_RELEASE, code->first);
  // Modifiers are released in the reverse order of their presses, so none stays held for the next
  // stroke or click.
  if (withShift && sh) fake(XCB_KEY_RELEASE, sh->first);
  if (control && ctl) fake(XCB_KEY_RELEASE, ctl->first);
}

void XHands::type(const std::string& text) {
  // Printable ASCII keysyms are the characters themselves.
  for (const char c : text) key(static_cast<unsigned char>(c));
}

bool XHands::answersPing(std::uint32_t window, milliseconds limit) {
  const xcb_atom_t protocols = atom("WM_PROTOCOLS"), ping = atom("_NET_WM_PING");
  // A fresh number for each ping keeps a late answer to an earlier one from counting for this one.
  const std::uint32_t serial = ++pings_;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = protocols;
  message.data.data32[0] = ping;
  message.data.data32[1] = serial;
  message.data.data32[2] = window;
  xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(conn_);
  const auto end = Clock::now() + limit;
  const int fd = xcb_get_file_descriptor(conn_);
  for (;;) {
    // The queue is emptied before the descriptor is polled: xcb may have read the pong already
    // while it waited for some other reply, and poll() would then sleep on a silent socket. Events
    // other than the pong are dropped.
    while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
      bool pong = false;
      // The mask strips the top bit, which the server sets on events that come from another
      // client's send request, as a pong does.
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        pong = m->type == protocols && m->data.data32[0] == ping && m->data.data32[1] == serial;
      }
      std::free(e);
      if (pong) return true;
    }
    // Worked out anew each round, so unrelated events cannot stretch the limit. With a limit of 0
    // the queue is still looked at once.
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    if (left <= 0 || xcb_connection_has_error(conn_)) return false;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
}

// Copies from the root window, so whatever covers the spot on screen is in the picture too. The
// rectangle has to lie within the screen: the server refuses one that does not, and the result is
// then a null image.
QImage XHands::grab(QRect rect) {
  auto* r = xcb_get_image_reply(conn_,
                                xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(rect.x()),
                                              static_cast<std::int16_t>(rect.y()), static_cast<std::uint16_t>(rect.width()),
                                              static_cast<std::uint16_t>(rect.height()), ~0u),
                                nullptr);
  if (!r) return {};
  // Depth 24 in 32-bit pixels, the byte order of this machine: Qt's RGB32.
  const int stride = rect.width() * 4;
  QImage image(rect.size(), QImage::Format_RGB32);
  // Checked before copying so that memcpy() cannot read past the end of the reply. At 1280 pixels
  // a row takes 5120 bytes.
  if (xcb_get_image_data_length(r) >= stride * rect.height()) {
    const std::uint8_t* data = xcb_get_image_data(r);
    for (int y = 0; y < rect.height(); ++y) std::memcpy(image.scanLine(y), data + y * stride, stride);
  }
  std::free(r);
  return image;
}

void XHands::sync() {
  // The answer itself is of no interest. The server handles one connection's requests in order, so
  // once this reply is here the earlier ones have been carried out; a flush would only send them.
  std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

}  // namespace quorvex::real_window
