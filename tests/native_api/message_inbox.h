// Messages the native library posts to its ports, collected for the tests:
// `collect` is the post callback, `next` waits for the next one of a port;
// a port marked gone refuses its messages, like an app that has closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace nativetest {

using Bytes = std::vector<std::uint8_t>;

struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<std::int64_t, Bytes>> messages;
  std::set<std::int64_t> gone;
  std::size_t refused = 0;
};

inline Inbox& inbox() {
  static Inbox box;
  return box;
}

inline int collect(std::int64_t port, const std::uint8_t* data, std::size_t len) {
  std::lock_guard lock(inbox().mutex);
  if (inbox().gone.count(port) != 0) {
    ++inbox().refused;
    inbox().changed.notify_all();
    return 0;
  }
  inbox().messages.emplace_back(port, Bytes(data, data + len));
  inbox().changed.notify_all();
  return 1;
}

inline void markGone(std::int64_t port) {
  std::lock_guard lock(inbox().mutex);
  inbox().gone.insert(port);
}

// Drops what earlier tests left unread.
inline void clearInbox() {
  std::lock_guard lock(inbox().mutex);
  inbox().messages.clear();
  inbox().gone.clear();
  inbox().refused = 0;
}

// Waits until `count` messages were refused in all.
inline bool waitRefused(std::size_t count, std::chrono::seconds wait = std::chrono::seconds(10)) {
  std::unique_lock lock(inbox().mutex);
  return inbox().changed.wait_for(lock, wait, [&] { return inbox().refused >= count; });
}

// The next message for `port`, waiting at most `wait`.
inline std::optional<Bytes> next(std::int64_t port, std::chrono::seconds wait = std::chrono::seconds(10)) {
  std::unique_lock lock(inbox().mutex);
  std::optional<Bytes> found;
  inbox().changed.wait_for(lock, wait, [&] {
    for (auto it = inbox().messages.begin(); it != inbox().messages.end(); ++it) {
      if (it->first == port) {
        found = std::move(it->second);
        inbox().messages.erase(it);
        return true;
      }
    }
    return false;
  });
  return found;
}

}  // namespace nativetest
