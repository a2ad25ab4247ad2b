// Live traffic through tunnels: an echo peer at the far end and a pacer on
// the near end that sends a little on every tunnel now and then, so that
// the program sees speeds that come and go, tie and reorder.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace quorvex::real_window {

// A TCP peer on 127.0.0.1 that sends back whatever each connection sends.
class EchoTcp {
 public:
  EchoTcp() = default;
  ~EchoTcp();
  EchoTcp(const EchoTcp&) = delete;
  EchoTcp& operator=(const EchoTcp&) = delete;
  // Listens on `port` (0: any free one); the port, or 0 when it could not.
  int start(int port = 0);
  int port() const { return port_; }
  std::size_t connections() const { return connections_.load(); }

 private:
  void run();
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<std::size_t> connections_{0};
  std::thread thread_;
};

// Sends `bytes` on each socket every 1 to 2 s (each socket its own period,
// spread over the range) and reads away what comes back, until stopped.
class TunnelPacer {
 public:
  TunnelPacer(std::vector<int> sockets, std::size_t bytes);
  ~TunnelPacer();
  TunnelPacer(const TunnelPacer&) = delete;
  TunnelPacer& operator=(const TunnelPacer&) = delete;
  // Ends the traffic and closes the sockets (the tunnels end).
  void stop();
  std::size_t echoed() const { return echoed_.load(); }

 private:
  void run();
  std::vector<int> sockets_;
  std::size_t bytes_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> echoed_{0};
  std::thread thread_;
};

}  // namespace quorvex::real_window
