#pragma once

// Plays the app's side of the pipe: serves a Unix socket, starts the real
// core executable on it and exchanges framed JSON calls with it.

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::test {

using Json = nlohmann::ordered_json;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class CoreHarness {
 public:
  // `confined` starts the core as if it had system rights.
  explicit CoreHarness(bool confined = true);
  ~CoreHarness();

  const std::filesystem::path& home() const { return home_; }
  int pid() const { return pid_; }

  // Sends one call; returns the whole reply object (with "id").
  Json call(const std::string& method, const Json& arguments = nullptr, int timeoutMs = 20000);
  // Sends one call without waiting; returns its id.
  std::string send(const std::string& method, const Json& arguments = nullptr);
  Json waitReply(const std::string& id, int timeoutMs = 20000);

  // The call's "result", failing the test on an error reply.
  Json result(const std::string& method, const Json& arguments = nullptr);
  // The error code of a reply, or "" when it has none.
  static std::string errorCode(const Json& reply);

  // Waits for an event of `type`; returns its data or null on time-out.
  Json waitEvent(const std::string& type, int timeoutMs = 10000);
  std::vector<Json> events();

  void writeFile(const std::string& relative, const std::string& content);
  void sendRawFrame(const std::string& payload);
  void sendRawHeader(uint32_t length);

  // Closes the pipe and returns the core's exit code (-1 if it hung).
  int closeAndWait(int timeoutMs = 10000);

 private:
  void readLoop();

  TempDir dir_;
  std::filesystem::path home_;
  int listenFd_ = -1;
  int fd_ = -1;
  int pid_ = -1;
  int nextId_ = 1;
  bool closed_ = false;
  bool reaped_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, Json> replies_;
  std::vector<Json> events_;
  std::mutex writeMutex_;
};

}  // namespace quorvex::test
