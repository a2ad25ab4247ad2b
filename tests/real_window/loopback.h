// Loopback peers the stage starts itself: an HTTP server answering fixed
// paths (an origin for traffic through the app's port, a subscription host),
// and a probe of whether anything listens on a port.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace quorvex::real_window {

class LoopbackHttp {
 public:
  struct Reply {
    std::string body;
    std::string contentType = "text/plain";
    std::map<std::string, std::string> headers;
    // How long the answer takes (a request that stays open meanwhile).
    int delayMs = 0;
  };
  LoopbackHttp();
  ~LoopbackHttp();
  void serve(const std::string& path, Reply reply);
  // Starts on 127.0.0.1 on a free port; 0 when it could not.
  int start();
  int port() const { return port_; }
  // The paths asked for so far, in order.
  std::vector<std::string> requests() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Whether a TCP connection to 127.0.0.1:port is taken.
bool listening(int port);
// A port that nothing listens on at the moment of asking, one the program
// takes as a mixed port (1024-49151).
int freePort();

}  // namespace quorvex::real_window
