// The real program as a user starts it: its own data, cache and system
// folders in a private temp folder, on the stage's display, with its output
// kept in a log beside them. The stage learns about it only through the X
// server, its folders and the network.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quorvex::real_window {

class XHands;

class AppUnderTest {
 public:
  AppUnderTest();
  ~AppUnderTest();

  // Fills the data folder as `qv-devtool fixture seed` does; false on failure.
  bool seed(const std::vector<std::string>& options = {});
  // Starts the program with `arguments`; empty on success, else why not.
  std::string start(const std::string& display, const std::vector<std::string>& arguments = {});
  // A second start of the program in the same folders with `arguments`:
  // its exit code within `limit`, or none.
  std::optional<int> startAgain(const std::string& display, const std::vector<std::string>& arguments,
                                std::chrono::milliseconds limit);
  // Waits for its window and sizes its inside to `size`; the window's
  // inside on the screen, or none.
  std::optional<QRect> waitForWindow(XHands& hands, QSize size, std::chrono::milliseconds limit);

  // SIGINT, as Ctrl+C in its terminal; the exit code within `limit`, or none.
  std::optional<int> interrupt(std::chrono::milliseconds limit);
  // Waits for the program to end by itself; its exit code, or none.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  bool running() const;
  // Forgets the window found, so that the next wait finds it again.
  void forgetWindow() { window_ = 0; }
  pid_t pid() const { return pid_; }
  std::uint32_t window() const { return window_; }
  void setWindow(std::uint32_t window) { window_ = window; }

  QString dataHome() const { return root_.filePath("data"); }
  QString systemRoot() const { return root_.filePath("system"); }
  QString logFile() const { return root_.filePath("app.log"); }
  // The last lines of the program's output.
  std::string logTail(int lines = 15) const;
  // The folder for heaptrack's records when the stage runs the program
  // under it (QV_STAGE_HEAPTRACK), else empty.
  static std::string heaptrackOutput();

 private:
  // The program's folders, all inside its temp folder.
  std::map<std::string, std::string> folders() const;
  std::map<std::string, std::string> environment(const std::string& display) const;

  QTemporaryDir root_;
  pid_t pid_ = 0;
  std::uint32_t window_ = 0;
};

// Where the built programs are (QV_BIN_DIR, else beside this one).
std::string binDir();

}  // namespace quorvex::real_window
