// What the live-connection benches share: a core pipe that answers every
// call with a connection list made beforehand (the core's work is not the
// app's), the call path through the real call client, and the app they
// run in.
#pragma once

#include "app/core/core_handler.h"
#include "app/core/core_rpc_client.h"
#include "app/core/core_service.h"
#include "app/l10n/app_localizations.h"
#include "app/models/core_results.h"
#include "runner/allocator_settings.h"

#include <QApplication>
#include <QThreadPool>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quorvex::bench {

inline double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The "result" of poll `step`: every connection has moved some bytes since.
inline std::string connectionListResult(std::size_t n, int step) {
  std::mt19937 rng(11);
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t;
    t.id = "c" + std::to_string(i);
    t.start = DateTime{Int(1767000000000000) + Int(rng() % 100000000), true};
    t.metadata.network = i % 4 ? "tcp" : "udp";
    t.metadata.host = "host" + std::to_string(rng() % 500) + ".example.com";
    t.metadata.destinationIP = "203.0.113." + std::to_string(i % 250);
    t.metadata.destinationPort = "443";
    t.metadata.sourceIP = "10.0.0.2";
    t.metadata.sourcePort = std::to_string(40000 + i);
    t.metadata.process = "app" + std::to_string(i % 30);
    t.chains = {"Node " + std::to_string(i % 12), "Proxy"};
    t.rule = "DomainSuffix";
    t.rulePayload = "example.com";
    t.download = Int(rng() % 50000000) + Int(step) * Int(1000 + i * 37);
    t.upload = Int(rng() % 5000000) + Int(step) * Int(100 + i * 3);
    list.push_back(t.toJson());
  }
  return Json{{"connections", std::move(list)}}.dump();
}

// The "result" of poll `step` as real traffic gives it: a tenth of the
// connections closed since the step before and as many opened (the ids move
// on), a third of them moving the same bytes every second (tied speeds) and
// the rest a different amount each second (speeds that churn the order).
inline std::string churningConnectionListResult(std::size_t n, int step) {
  const std::size_t first = std::size_t(step) * (n / 10);
  auto mix = [](std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
  };
  Json list = Json::array();
  for (std::size_t i = first; i < first + n; ++i) {
    TrackerInfo t;
    t.id = "c" + std::to_string(i);
    t.start = DateTime{Int(1767000000000000) + Int(i) * 1000000, true};
    t.metadata.network = i % 4 ? "tcp" : "udp";
    t.metadata.host = "host" + std::to_string(mix(i) % 500) + ".example.com";
    t.metadata.destinationIP = "203.0.113." + std::to_string(i % 250);
    t.metadata.destinationPort = "443";
    t.metadata.sourceIP = "10.0.0.2";
    t.metadata.sourcePort = std::to_string(40000 + i % 20000);
    t.metadata.process = "app" + std::to_string(i % 30);
    t.chains = {"Node " + std::to_string(i % 12), "Proxy"};
    t.rule = "DomainSuffix";
    t.rulePayload = "example.com";
    // Totals only grow: each second since the connection opened adds its bytes.
    const int opened = int(i / (n / 10 == 0 ? 1 : n / 10)) - 9;
    for (int k = std::max(0, opened); k <= step; ++k) {
      const std::uint64_t h = mix((std::uint64_t(i) << 20) ^ std::uint64_t(k));
      t.download += i % 3 == 0 ? 64 * 1024 : Int(h % (4 << 20));
      t.upload += i % 3 == 0 ? 4 * 1024 : Int((h >> 24) % (256 << 10));
    }
    list.push_back(t.toJson());
  }
  return Json{{"connections", std::move(list)}}.dump();
}

inline std::string replyFrame(const std::string& id, const std::string& result) {
  return R"({"id":")" + id + R"(","result":)" + result + "}";
}

// A pipe whose core answers every call with the connection list of the next
// step (or an empty list while `empty` is set). The reply frame is made on
// a pool thread and handed to the loop whole, as the real pipe reads its
// frames off the loop: only what the app does with a frame is timed there.
class ListPipe : public CoreCallTransport {
 public:
  bool empty = false;
  // `churning`: replies with connections closing and opening and speeds
  // that tie and change (20 steps; the ids start over after them).
  explicit ListPipe(std::size_t count, bool churning = false) {
    for (int step = 0; step < (churning ? 20 : 8); ++step)
      results_.push_back(std::make_shared<const std::string>(churning ? churningConnectionListResult(count, step)
                                                                      : connectionListResult(count, step)));
    emptyResult_ = std::make_shared<const std::string>(connectionListResult(0, 0));
  }
  // Replies of `reply` (count, step) for `steps` steps, in turn.
  using Reply = std::function<std::string(std::size_t count, int step)>;
  ListPipe(std::size_t count, int steps, const Reply& reply) {
    for (int step = 0; step < steps; ++step) results_.push_back(std::make_shared<const std::string>(reply(count, step)));
    emptyResult_ = std::make_shared<const std::string>(connectionListResult(0, 0));
  }
  // As the core answers: a reply larger than `bytes` is written into a file
  // of `dir` (the app's responses folder), and the frame names the file.
  void spillInto(std::filesystem::path dir, std::size_t bytes) {
    spillDir_ = std::move(dir);
    spillBytes_ = bytes;
  }
  // Replies that went as a file so far.
  std::size_t spilled() const { return *spilled_; }
  Task<void> waitUntilConnected(Duration) override { return Task<void>::done(); }
  void send(const std::string& frame) override {
    const std::string id = Json::parse(frame)["id"].get<std::string>();
    // The worker holds what it reads: a pipe gone first leaves it valid.
    std::shared_ptr<const std::string> result = empty ? emptyResult_ : results_[step_++ % results_.size()];
    const LoopPoster loop = scheduler().poster();
    std::weak_ptr<int> alive = alive_;
    const std::string file = spillDir_.empty() ? std::string() : (spillDir_ / ("r" + std::to_string(step_) + ".json")).string();
    QThreadPool::globalInstance()->start([id, result, loop, alive, file, bytes = spillBytes_, spilled = spilled_, this] {
      auto reply = std::make_shared<std::string>(replyFrame(id, *result));
      if (!file.empty() && reply->size() > bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << R"({"result":)" << *result << "}";
        *reply = Json{{"id", id}, {"file", file}}.dump();
        ++*spilled;
      }
      loop.post([reply, alive, this] {
        if (!alive.expired() && frames_) frames_(CoreFrameBytes(*reply, reply));
      });
    });
  }
  void setFrameHandler(FrameHandler h) override { frames_ = std::move(h); }
  void setChangeHandler(ChangeHandler) override {}
  void setFrameErrorHandler(ErrorHandler) override {}

 private:
  std::vector<std::shared_ptr<const std::string>> results_;
  std::shared_ptr<const std::string> emptyResult_;
  std::size_t step_ = 0;
  std::filesystem::path spillDir_;
  std::size_t spillBytes_ = 0;
  std::shared_ptr<std::atomic<std::size_t>> spilled_ = std::make_shared<std::atomic<std::size_t>>(0);
  FrameHandler frames_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class PipeCore : public CoreHandlerInterface {
 public:
  explicit PipeCore(CoreRpcClient& client) : client_(client) {}
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration> timeout) override {
    return client_.invoke(std::move(arguments), method, timeout);
  }

 private:
  CoreRpcClient& client_;
};

// The offscreen application the bench runs in, made once, English texts,
// on the allocator's settings the program runs with (set before any
// thread starts).
inline void ensureBenchApp(const char* name) {
  static QApplication* app = [name] {
    runner::applyAllocatorSettings();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static std::string programName = name;
    static char* argv[] = {programName.data(), nullptr};
    auto* a = new QApplication(argc, argv);
    AppLocalizations::load({QStringLiteral("en"), {}, {}});
    return a;
  }();
  (void)app;
}

}  // namespace quorvex::bench
