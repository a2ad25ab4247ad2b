// Everyday commands that belong to no data area: start or stop the proxy,
// switch the outbound mode, poll the core's traffic counters, and download,
// install or discard an app update.
#pragma once

#include "app/common/task.h"
#include "app/models/core_results.h"
#include "app/models/json.h"
#include "app/providers/state/cell.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace quorvex {

class ActionContext;
class CancelToken;

struct UpdateDownloading {
  std::string tagName;
  std::int64_t received = 0;
  std::int64_t total = 0;  // 0 or less: no size was given
  bool operator==(const UpdateDownloading&) const = default;
};
struct UpdateReady {
  std::string tagName;
  std::string path;
  std::string sha256;  // of the verified download, checked again before it starts
  bool operator==(const UpdateReady&) const = default;
};
// Idle, downloading or ready.
using UpdateDownload = std::variant<std::monostate, UpdateDownloading, UpdateReady>;

namespace state {
extern const NotifierProvider<SimpleNotifier<UpdateDownload>> updateDownloadStateProvider;
}

// Publishes download progress about every 1 % of a known size, every MiB
// of an unknown one, and always at completion.
class UpdateProgressGate {
 public:
  bool shouldPublish(std::int64_t received, std::int64_t total);

 private:
  std::int64_t lastPublished_ = 0;
};

// What the action reaches outside the state; an absent hook means the
// facility is missing (no update, no traffic read) unless noted.
struct CommonEnvironment {
  // Starts or stops the proxy; `initialize` for the first start of a run.
  std::function<Task<bool>(bool running, bool initialize)> setRunning;
  std::function<Task<Traffic>(bool onlyProxy)> currentTraffic;
  std::function<Task<Traffic>(bool onlyProxy)> totalTraffic;

  // None for an installation that cannot update itself.
  std::optional<std::string> assetSuffix;
  std::function<Task<Json>()> latestRelease;
  // The installer's path once its SHA-256 matched the release's list.
  std::function<Task<QString>(CancelToken token, QString folder, QString assetName,
                              std::function<void(qint64, qint64)> progress, QString tag)>
      downloadVerifiedRelease;
  std::function<Task<std::string>()> updateDir;
  std::function<Task<void>(std::string folder)> clearUpdateDownloads;
  std::function<std::string(const std::string& path)> sha256Of;
  // Starts the program elevated; false when it did not start.
  std::function<bool(const std::string& path, const std::string& arguments)> runElevated;
  std::function<std::int64_t()> processId;
  std::function<Task<void>()> exitApp;
  std::function<void()> openReleasePage;
};

class CommonAction {
 public:
  CommonAction(ActionContext& context, CommonEnvironment environment);
  ~CommonAction();
  CommonAction(const CommonAction&) = delete;
  CommonAction& operator=(const CommonAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  // Failures show as an error banner; nothing is thrown.
  Task<void> toggleRunning();
  void updateMode();
  // Skipped while the previous poll still waits for the core.
  Task<void> updateTraffic();
  Task<void> testUpdateDownload();
  Task<void> installUpdate();
  Task<void> discardUpdate();
  void cancelUpdateDownload();

  bool trafficPollRunning() const { return trafficPolling_; }
  // The installer suffix of this installation, none when it cannot update
  // itself (the developer screen offers its download test only then).
  const std::optional<std::string>& selfUpdateSuffix() const { return env_.assetSuffix; }

 private:
  Task<std::optional<Traffic>> readTraffic(Task<Traffic> request);
  Task<void> downloadUpdate(std::string tag, std::string assetName);
  Task<void> showUpdateFailure(std::string message);
  Task<void> clearDownloads();

  ActionContext& context_;
  CommonEnvironment env_;
  bool trafficPolling_ = false;
  std::shared_ptr<CancelToken> runningToken_;
  TaskScope tasks_;
};

}  // namespace quorvex
