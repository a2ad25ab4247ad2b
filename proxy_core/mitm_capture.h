// The HTTP exchanges the core carries in the clear while capture is on: one
// record per request, both heads (the proxy login left out), both bodies up
// to the body limit, at most a number of records and bytes, oldest first
// out. Fed from the relay's threads, read by the pipe's workers.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::core {

class MitmCapture {
 public:
  using Json = nlohmann::json;
  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Limits {
    std::size_t entries = 2000;
    std::size_t bytes = 64u * 1024 * 1024;
    std::size_t body = 4u * 1024 * 1024;
  };

  // Switching on starts a new capture: what was kept goes.
  void configure(bool on, Limits limits);
  bool capturing() const;

  // A new exchange on `connection`; none while capture is off.
  std::optional<long long> begin(const std::string& connection, const std::string& method, const std::string& url,
                                 const std::string& proto, const Headers& requestHeaders);
  void requestBytes(long long id, const char* data, std::size_t size);
  void responseBytes(long long id, const char* data, std::size_t size);
  // The exchange is over (its connection closed); an exchange without a
  // response head gets `error`.
  void finish(long long id, const std::string& error);
  void connectionClosed(const std::string& connection);

  // "mitm.exchanges", "mitm.exchange" and "mitm.body" answers (null when the
  // exchange is no longer kept).
  Json exchanges(const std::string& connection) const;
  Json exchange(long long id) const;
  Json body(long long id, bool response) const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Side {
    std::string head;  // the response head while it is read
    std::string body;  // kept bytes, framing removed at the end
    std::size_t size = 0;
    bool truncated = false;
    std::map<std::string, std::vector<std::string>> headers;
  };
  struct Exchange {
    long long id = 0;
    std::string connection;
    std::string start;
    Clock::time_point started;
    std::optional<Clock::time_point> firstByte, ended;
    std::string method, url, proto;
    int status = 0;
    bool headDone = false;
    std::string error;
    Side request, response;
    std::size_t kept() const { return request.body.size() + response.body.size(); }
  };

  Exchange* find(long long id);
  const Exchange* find(long long id) const;
  void append(Side& side, const char* data, std::size_t size);
  void trim();
  static Json summary(const Exchange& e);

  mutable std::mutex mutex_;
  bool on_ = false;
  Limits limits_;
  std::string since_;
  long long nextId_ = 1;
  std::deque<Exchange> kept_;  // by id, oldest first
  std::size_t bytes_ = 0;
  std::set<std::string> closed_;
};

// Takes the framing off a chunked body; what stands after a cut is dropped.
std::string dechunk(const std::string& body);

}  // namespace quorvex::core
