/*
 * Switches the proxy and its mode, polls the traffic, and takes an app update from the release
 * lookup to the elevated installer. The update's progress lives in one state cell that goes from
 * empty to downloading to ready, and a new download starts only from empty. The running download's
 * cancel token is kept in the action, where the cancel call and the destructor can reach it. The
 * digest taken after the download travels in the ready state and is compared again before the
 * installer starts.
 */
#include "app/providers/actions/common_action.h"

#include "app/common/common_print.h"
#include "app/core/core_method.h"
#include "app/l10n/app_localizations.h"
#include "app/models/patch_config.h"
#include "app/net/http_client.h"
#include "app/net/network_error.h"
#include "app/net/release.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"

#include <QCoreApplication>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

namespace quorvex {

namespace fs = std::filesystem;

namespace state {
// The empty alternative (monostate) means no update is at hand; the downloading one carries the
// byte counts, the ready one the installer's path and digest.
const NotifierProvider<SimpleNotifier<UpdateDownload>> updateDownloadStateProvider("updateDownloadStateProvider");
}

namespace {

// The number of bytes between two progress updates when the total size is not known, 1 MiB.
constexpr std::int64_t kUnknownSizeStep = 1'048'576;

// The installer starts elevated, so its folder must be one nobody else can
// write into between the check and the start.
bool isPrivateFolder(const std::string& folder) {
#ifdef _WIN32
  (void)folder;
  return true;
#else
  struct stat st {};
  // lstat() does not follow links, so a symbolic link to a private folder is refused here instead
  // of being judged by its target.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Only write access for group and others counts: mode 0755 passes, 0775 does not.
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
#endif
}

void makePrivateFolder(const std::string& folder) {
  fs::create_directories(folder);
  // Set explicitly because create_directories() leaves the mode of a folder that already exists as
  // it was.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace

bool UpdateProgressGate::shouldPublish(std::int64_t received, std::int64_t total) {
  // Publishes about once per percent. With a total of 50,000,000 the step is 500,000: after an
  // update at 500,000, one at 900,000 is held back and one at 1,000,000 goes out. The last one
  // passes whatever the step, since received equals total. A total below 100 gives a step of 0,
  // which holds nothing back as the count grows.
  const std::int64_t step = total > 0 ? total / 100 : kUnknownSizeStep;
  if (received - lastPublished_ < step && received != total) return false;
  lastPublished_ = received;
  return true;
}

CommonAction::CommonAction(ActionContext& context, CommonEnvironment environment)
    : context_(context), env_(std::move(environment)) {}

CommonAction::~CommonAction() {
  if (runningToken_) runningToken_->cancel();
}

Task<void> CommonAction::toggleRunning() {
  state::Container& c = context_.container;
  // Fixed before the guarded run, so a state change while that run is pending does not reverse
  // what was asked for.
  const bool target = !c.read(state::isStartProvider);
  const bool initialize = target && !c.read(state::initProvider);
  if (!env_.setRunning) co_return;
  auto running = context_.safeRun([this, target, initialize] { return env_.setRunning(target, initialize); });
  co_await running;
}

void CommonAction::updateMode() {
  context_.container.notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.mode = nextMode(p.mode);
    return p;
  });
}

Task<std::optional<Traffic>> CommonAction::readTraffic(Task<Traffic> request) {
  try {
    Traffic t = co_await request;
    co_return t;
  } catch (const TaskCancelled&) {
    // A cancellation is not a lost sample: swallowing it would let updateTraffic() go on writing
    // to the cells while it is being stopped.
    throw;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    commonPrint().log("updateTraffic error: " + compactError(failure), coreFailureLevel(failure));
  }
  co_return std::nullopt;
}

Task<void> CommonAction::updateTraffic() {
  // A poll that comes while the previous one still waits for its answers returns at once, so a
  // slow core does not pile up requests.
  if (trafficPolling_ || !env_.currentTraffic || !env_.totalTraffic) co_return;
  trafficPolling_ = true;
  // Resets the flag on every way out, including an exception or the destruction of the suspended
  // coroutine; a flag left set would end the polling for good.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{trafficPolling_};
  state::Container& c = context_.container;
  const bool onlyProxy = c.read(state::appSettingProvider).onlyStatisticsProxy;
  // Both asked at once; each failure only loses its own sample.
  auto current = readTraffic(env_.currentTraffic(onlyProxy));
  auto total = readTraffic(env_.totalTraffic(onlyProxy));
  const std::optional<Traffic> now = co_await current;
  const std::optional<Traffic> sum = co_await total;
  // With both samples the reading is stored as a pair, with its time and the proxy-only setting.
  // With only the current one, just that is added. With only the total, the list is left alone and
  // the total cell below still moves.
  if (now && sum) {
    c.notifier(state::trafficsProvider).addReading(*now, *sum, onlyProxy, scheduler().now());
  } else if (now) {
    c.notifier(state::trafficsProvider).addTraffic(*now);
  }
  if (sum) c.notifier(state::totalTrafficProvider).setValue(*sum);
}

Task<void> CommonAction::testUpdateDownload() {
  if (!env_.assetSuffix || !env_.latestRelease || !env_.downloadVerifiedRelease) co_return;
  if (!std::holds_alternative<std::monostate>(context_.container.read(state::updateDownloadStateProvider))) co_return;
  const AppLocalizations& texts = currentAppLocalizations();
  auto looking = context_.loadingRun([this] { return env_.latestRelease(); }, LoadingTag::checkUpdate, false,
                                     texts.updateDownloadTest().toStdString());
  const std::optional<Json> release = co_await looking;
  if (!release) co_return;
  std::string tag;
  if (release->is_object())
    if (auto it = release->find("tag_name"); it != release->end() && it->is_string()) tag = it->get<std::string>();
  // The tag names a file and a URL: only a plain one is taken.
  if (!isSafeReleaseTag(tag)) {
    commonPrint().log("Update download refused: release tag \"" + tag + "\" is not plain", LogLevel::warning);
    auto showing = showUpdateFailure(texts.updateNotVerified().toStdString());
    co_await showing;
    co_return;
  }
  auto downloading = downloadUpdate(tag, releaseAssetName(tag, *env_.assetSuffix));
  co_await downloading;
}

Task<void> CommonAction::clearDownloads() {
  if (!env_.updateDir || !env_.clearUpdateDownloads) co_return;
  auto resolving = env_.updateDir();
  const std::string folder = co_await resolving;
  auto clearing = env_.clearUpdateDownloads(folder);
  co_await clearing;
}

Task<void> CommonAction::downloadUpdate(std::string tag, std::string assetName) {
  state::Container& c = context_.container;
  auto& stateCell = c.notifier(state::updateDownloadStateProvider);
  // Tested again because testUpdateDownload() waits for the release lookup between its own test
  // and this call, and another run may have filled the cell meanwhile. Nothing is awaited between
  // this test and setValue() below, so two runs on the loop cannot both get through.
  if (!std::holds_alternative<std::monostate>(c.read(state::updateDownloadStateProvider))) co_return;
  auto token = std::make_shared<CancelToken>();
  runningToken_ = token;
  stateCell.setValue(UpdateDownloading{tag, 0, 0});
  const AppLocalizations& texts = currentAppLocalizations();
  context_.showBanner(texts.updateDownloadStarted().toStdString());

  std::exception_ptr failure;
  try {
    if (!env_.updateDir) throw std::runtime_error("no update folder");
    auto resolving = env_.updateDir();
    const std::string folder = co_await resolving;
    auto clearing = clearDownloads();
    co_await clearing;
    // Narrowed to the current user before the installer is written into it; outside Windows,
    // installUpdate() refuses a folder that group or others can write to.
    makePrivateFolder(folder);
    // Shared because the progress callback is handed to the downloader and needs the gate for as
    // long as the callback itself lives.
    auto gate = std::make_shared<UpdateProgressGate>();
    auto progress = tasks_.guard([this, gate, tag](qint64 received, qint64 total) {
      if (!gate->shouldPublish(received, total)) return;
      context_.container.notifier(state::updateDownloadStateProvider).setValue(UpdateDownloading{tag, received, total});
    });
    auto downloading = env_.downloadVerifiedRelease(*token, QString::fromStdString(folder),
                                                    QString::fromStdString(assetName), progress,
                                                    QString::fromStdString(tag));
    const QString path = co_await downloading;
    // The digest the release's list vouched for; checked again before the start.
    const std::string digest = env_.sha256Of ? env_.sha256Of(path.toStdString()) : fileSha256Sync(path);
    stateCell.setValue(UpdateReady{tag, path.toStdString(), digest});
    const std::string ready = texts.updateReadyTip().toStdString();
    commonPrint().log("banner: " + ready);
    // Without a dialog service there is no banner to click, but the cell already holds the ready
    // update, and installUpdate() works from that cell.
    if (DialogService* d = context_.dialogs())
      d->showBanner(QString::fromStdString(ready), BannerLevel::success,
                    tasks_.guard([this] { detach(installUpdate()); }));
  } catch (const TaskCancelled&) {
    // Drops only this run's own token; one that a later run has stored stays in place and can
    // still be cancelled.
    if (runningToken_ == token) runningToken_.reset();
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  if (runningToken_ == token) runningToken_.reset();
  if (!failure) co_return;
  stateCell.setValue(std::monostate{});
  auto clearing = clearDownloads();
  co_await clearing;
  // A cancelled download has had its state and files cleared like a failed one by now; it just
  // ends without a log line or a dialog.
  if (token->isCancelled() || isCancelledOutcome(failure)) co_return;
  commonPrint().log("Update download failed: " + compactError(failure), LogLevel::warning);
  std::string message;
  try {
    // Rethrown only to sort the stored failure by type: a release that could not be verified gets
    // its own words.
    std::rethrow_exception(failure);
  } catch (const ReleaseNotVerifiedException&) {
    message = texts.updateNotVerified().toStdString();
  } catch (...) {
    message = userFacingErrorMessage(failure);
  }
  auto showing = showUpdateFailure(message);
  co_await showing;
}

void CommonAction::cancelUpdateDownload() {
  // Signals the token the running download was given. Once that run has dropped its token, the
  // call does nothing.
  if (runningToken_) runningToken_->cancel();
}

Task<void> CommonAction::installUpdate() {
  state::Container& c = context_.container;
  const auto* ready = std::get_if<UpdateReady>(&c.read(state::updateDownloadStateProvider));
  if (!ready) co_return;
  // `ready` points into the state cell, which can be overwritten below, so the values are copied
  // out first.
  const UpdateReady update = *ready;
  const AppLocalizations& texts = currentAppLocalizations();
  // Checked right before the start: the file must still be the verified one,
  // in a folder only this user can write.
  bool trusted = false;
  try {
    const std::string folder = fs::path(update.path).parent_path().string();
    const std::string digest = env_.sha256Of ? env_.sha256Of(update.path) : fileSha256Sync(QString::fromStdString(update.path));
    // An empty stored digest is refused on its own, because a hash hook that answered with an
    // empty text both times would otherwise count as a match.
    trusted = isPrivateFolder(folder) && !update.sha256.empty() && digest == update.sha256;
  } catch (...) {
    // A file that is gone or cannot be read ends here and is treated like a changed one.
    trusted = false;
  }
  if (!trusted) {
    commonPrint().log("Update install refused: the installer changed after it was verified", LogLevel::warning);
    c.notifier(state::updateDownloadStateProvider).setValue(std::monostate{});
    auto clearing = clearDownloads();
    co_await clearing;
    auto showing = showUpdateFailure(texts.updateNotVerified().toStdString());
    co_await showing;
    co_return;
  }
  const std::int64_t pid = env_.processId ? env_.processId() : static_cast<std::int64_t>(QCoreApplication::applicationPid());
  // A missing hook counts as an installer that did not start, which leads to the failure message
  // below. The app exits only after a start that worked.
  const bool started = env_.runElevated && env_.runElevated(update.path, windowsUpdateArguments(pid));
  if (started) {
    if (env_.exitApp) {
      auto exiting = env_.exitApp();
      co_await exiting;
    }
    co_return;
  }
  // The cell still holds the ready update on this path, so the install can be tried again without
  // another download.
  auto showing = showUpdateFailure(texts.updateInstallFailed().toStdString());
  co_await showing;
}

Task<void> CommonAction::discardUpdate() {
  auto& cell = context_.container.notifier(state::updateDownloadStateProvider);
  // Only a finished download is discarded; one still running is left to cancelUpdateDownload().
  if (!std::holds_alternative<UpdateReady>(context_.container.read(state::updateDownloadStateProvider))) co_return;
  cell.setValue(std::monostate{});
  auto clearing = clearDownloads();
  co_await clearing;
}

Task<void> CommonAction::showUpdateFailure(std::string message) {
  DialogService* d = context_.dialogs();
  if (!d) {
    context_.showBanner(message, BannerLevel::error);
    co_return;
  }
  const AppLocalizations& texts = currentAppLocalizations();
  auto asking = d->showAlert(QString::fromStdString(message),
                             {.title = texts.updateFailed(), .confirmText = texts.goDownload()});
  // A dialog closed without an answer counts as a no.
  const bool confirmed = (co_await asking).value_or(false);
  if (confirmed && env_.openReleasePage) env_.openReleasePage();
}

}  // namespace quorvex
