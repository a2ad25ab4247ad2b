#include "app/global_state.h"

#include "app/net/request.h"
#include "app/providers/busy_keys.h"
#include "app/providers/record_buffers.h"
#include "app/providers/settings_cells.h"

#include <cassert>

#ifndef QV_APP_VERSION
#define QV_APP_VERSION "0.0.0"
#endif

namespace quorvex {
PackageInfo currentPackageInfo() {
  PackageInfo info;
  info.version = QV_APP_VERSION;
  info.buildNumber = "1";
  return info;
}

std::string defaultUserAgent(const PackageInfo& info) { return packageUa(info.version); }

GlobalState::GlobalState() = default;

GlobalState::~GlobalState() {
  // The sink refers to the container's cells.
  if (isReady_) commonPrint().setBufferSink({});
}

state::Container& GlobalState::container() const {
  assert(container_ && "the state container is read before the start-up made it");
  if (!container_) throw StateError("the state container does not exist yet");
  return *container_;
}

void GlobalState::setContainer(std::unique_ptr<state::Container> container) { container_ = std::move(container); }

void GlobalState::setReady() {
  if (isReady_) return;
  isReady_ = true;
  if (!container_) return;
  state::Container* c = container_.get();
  commonPrint().setBufferSink([c](const LogLine& line) {
    Log log;
    log.logLevel = line.level;
    log.payload = line.payload;
    log.dateTime = line.dateTime;
    c->notifier(state::logsProvider).add(std::move(log));
  });
}

void GlobalState::logFailure(const std::exception_ptr& error, const std::optional<QString>& title) {
  std::string stack = "<no stack trace>";
  std::string line = compactError(error) + ", " + stack;
  if (title) line = title->toStdString() + " ===> " + line;
  commonPrint().log(line, LogLevel::warning);
}

void GlobalState::reportFailure(const std::exception_ptr& error, const std::optional<QString>& title,
                                bool silence) const {
  logFailure(error, title);
  const AppLocalizations& texts = currentAppLocalizations();
  const QString text = userFacingErrorMessage(error, texts);
  DialogService* dialogs = dialogService();
  if (!dialogs) return;
  if (silence) {
    dialogs->showBanner(text, DialogService::Level::error);
  } else {
    detach(dialogs->showAlert(text, {.title = title.value_or(texts.tip())}));
  }
}

Task<bool> GlobalState::safeRunVoid(std::function<Task<void>()> work, GuardedRunOptions options) {
  auto run = safeRun<bool>(
      [work]() -> Task<bool> {
        auto t = work();
        co_await t;
        co_return true;
      },
      std::move(options));
  const auto result = co_await run;
  co_return result.has_value();
}

std::pair<std::function<void()>, std::function<void()>> GlobalState::busyCallbacks(std::optional<LoadingTag> tag) {
  if (!tag || !container_) return {};
  state::Container* c = container_.get();
  // The subscription keeps the busy cell alive for the run.
  auto keep = std::make_shared<std::optional<state::Subscription>>();
  const LoadingTag t = *tag;
  auto start = [c, keep, t] {
    *keep = c->listen(state::loadingProvider(t), [](const auto&, const auto&) {});
    c->notifier(state::loadingProvider(t)).start();
  };
  auto end = [c, keep, t] {
    auto stop = c->notifier(state::loadingProvider(t)).stop();
    stop.then([keep](const Task<void>&) { keep->reset(); });
  };
  return {std::move(start), std::move(end)};
}

Task<bool> GlobalState::loadingRunVoid(std::function<Task<void>()> work, std::optional<LoadingTag> tag, bool silence,
                                       std::optional<QString> title) {
  auto [start, end] = busyCallbacks(tag);
  GuardedRunOptions options{std::move(title), std::move(start), std::move(end), silence};
  auto run = safeRunVoid(std::move(work), std::move(options));
  co_return co_await run;
}

Task<bool> GlobalState::batchRunImpl(std::size_t count, std::function<Task<void>(std::size_t)> task,
                                     std::function<QString(std::size_t)> labelOf, std::optional<LoadingTag> tag) {
  auto failedSlots = std::make_shared<std::vector<std::optional<FailedItem>>>(count);
  auto body = [count, task, labelOf, failedSlots]() -> Task<void> {
    TaskPool pool(4);
    std::vector<Task<void>> running;
    running.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      running.push_back(pool.run([i, task, labelOf, failedSlots]() -> Task<void> {
        std::exception_ptr failure;
        try {
          auto t = task(i);
          co_await t;
        } catch (...) {
          failure = std::current_exception();
        }
        if (failure) {
          logFailure(failure, labelOf(i));
          (*failedSlots)[i] = FailedItem{labelOf(i), userFacingErrorMessage(failure, currentAppLocalizations())};
        }
      }));
    }
    for (auto& r : running) co_await r;
  };
  auto run = loadingRunVoid(std::move(body), tag);
  co_await run;
  std::vector<FailedItem> failures;
  for (auto& s : *failedSlots)
    if (s) failures.push_back(*s);
  if (DialogService* dialogs = dialogService(); dialogs && !failures.empty()) dialogs->showFailures(failures);
  co_return failures.empty();
}

std::string GlobalState::ua() const {
  std::optional<std::string> patchUa;
  if (container_) patchUa = container_->read(state::patchDirarConfigProvider).globalUa;
  return globalUa(patchUa);
}

GlobalState& globalState() {
  static GlobalState instance;
  return instance;
}

}  // namespace quorvex
