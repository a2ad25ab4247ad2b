// The stage's desk: an X server of its own (Xvfb on a display it picks) with
// a window manager (openbox), and a client of that server that moves the
// pointer, presses, types and takes pictures, as a user's hands and eyes.
// Nothing here knows the app: it sees windows, pixels and keys only.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

struct xcb_connection_t;
struct xcb_get_keyboard_mapping_reply_t;

namespace quorvex::real_window {

using std::chrono::milliseconds;

// Xvfb and openbox, started on their own display and stopped by their ids.
class XSession {
 public:
  XSession() = default;
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Empty on success, else why not.
  std::string start(QSize screen);
  void stop();
  // ":N"
  const std::string& display() const { return display_; }
  pid_t serverPid() const { return xvfb_; }
  pid_t managerPid() const { return wm_; }

 private:
  pid_t xvfb_ = 0;
  pid_t wm_ = 0;
  std::string display_;
};

// A client of the session's server.
class XHands {
 public:
  explicit XHands(const std::string& display);
  ~XHands();
  XHands(const XHands&) = delete;
  XHands& operator=(const XHands&) = delete;
  bool connected() const { return conn_ != nullptr; }
  // Whether a window manager has named itself on the root window.
  bool managerRunning();

  // The top-level window of process `pid` that is shown (the client window
  // inside the manager's frame), if any.
  std::optional<std::uint32_t> windowOf(pid_t pid);
  // Every window of `pid` under the root or a manager's frame, shown or
  // not, with its size and whether the manager lists it: what a failed wait
  // for the window reports.
  std::string windowsReport(pid_t pid);
  // The window's inside on the screen.
  std::optional<QRect> geometry(std::uint32_t window);
  // Asks the manager for this size of the window's inside, as dragging its
  // border would.
  void resize(std::uint32_t window, QSize size);
  // Asks the manager to close the window, as its title bar's X does.
  void close(std::uint32_t window);

  // The pointer, in screen coordinates.
  void moveTo(QPoint screen);
  void press(int button = 1);
  void release(int button = 1);
  // A key by its X keysym, with Shift and Control as asked.
  void key(std::uint32_t keysym, bool control = false, bool shift = false);
  // Printable ASCII, each character one key press.
  void type(const std::string& text);

  // Whether the program behind `window` answers a window manager's ping
  // (_NET_WM_PING) within `limit`: it has handled every X event sent before
  // the ping, so it is not busy with a long piece of work.
  bool answersPing(std::uint32_t window, milliseconds limit);

  // What the screen shows in `rect`.
  QImage grab(QRect rect);
  void sync();

 private:
  std::optional<std::pair<std::uint8_t, bool>> keycodeOf(std::uint32_t keysym);
  void fake(std::uint8_t type, std::uint8_t detail, QPoint at = {});
  std::uint32_t atom(const char* name);

  xcb_connection_t* conn_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint8_t minKeycode_ = 0;
  std::uint32_t pings_ = 0;
  xcb_get_keyboard_mapping_reply_t* keys_ = nullptr;
};

}  // namespace quorvex::real_window
