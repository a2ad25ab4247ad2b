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

// A TCP peer that takes every connection and holds it open, silent, until
// it is stopped: the far end of tunnels that stay up.
class HoldingTcp {
 public:
  HoldingTcp() = default;
  ~HoldingTcp();
  HoldingTcp(const HoldingTcp&) = delete;
  HoldingTcp& operator=(const HoldingTcp&) = delete;
  // Starts on 127.0.0.1 on a free port; 0 when it could not.
  int start();
  int port() const { return port_; }
  std::size_t held() const { return held_.load(); }

 private:
  void run();
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<std::size_t> held_{0};
  std::vector<int> accepted_;
  std::thread thread_;
};

// Tunnels through an HTTP proxy on 127.0.0.1:proxyPort to 127.0.0.1:target,
// each a CONNECT answered with 200 and then held: the open sockets (fewer
// than `count` when some were refused). Closing them ends the tunnels.
std::vector<int> openTunnels(int proxyPort, int target, int count);
void closeAll(std::vector<int>& sockets);

// Whether a TCP connection to 127.0.0.1:port is taken.
bool listening(int port);
// A port that nothing listens on at the moment of asking, one the program
// takes as a mixed port (1024-49151).
int freePort();

}  // namespace quorvex::real_window
