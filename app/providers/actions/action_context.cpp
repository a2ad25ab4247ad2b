#include "app/providers/actions/action_context.h"

#include "app/core/core_controller.h"
#include "app/core/core_failure_text.h"
#include "app/core/core_method.h"
#include "app/core/desktop/launch_policy.h"
#include "app/l10n/app_localizations.h"
#include "app/common/task_pool.h"
#include "app/net/network_error.h"
#include "app/net/release.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/optimistic.h"

namespace quorvex {

std::optional<QString> coreLaunchBlockedMessage(const std::exception_ptr& error, const AppLocalizations& texts) {
  if (!isPolicyBlockedLaunch(error)) return std::nullopt;
  const SmartAppControlState state = smartAppControlStateReader()();
  if (state == SmartAppControlState::on || state == SmartAppControlState::evaluation)
    return texts.coreBlockedBySmartAppControlTip();
  return texts.coreBlockedByPolicyTip(launchOsError(error).value_or(0));
}

QString userFacingErrorMessage(const std::exception_ptr& error, const AppLocalizations& texts) {
  if (!error || isCancelledOutcome(error)) return {};
  if (auto text = networkErrorMessage(error, texts)) return *text;
  if (auto text = coreLaunchBlockedMessage(error, texts)) return *text;
  if (auto text = coreFailureText(error, texts)) return *text;
  try {
    std::rethrow_exception(error);
  } catch (const AgeSecretKeyRequiredException&) {
    return texts.ageSecretKeyRequiredTip();
  } catch (const ReleaseNotVerifiedException&) {
    return texts.updateNotVerified();
  } catch (const UpdateDownloadFailedException&) {
    return texts.updateDownloadFailed();
  } catch (const CombinedFailure& e) {
    // A set-up with the listener start beside it: what each part says to
    // the user, not the log's form of both.
    QString text;
    for (const auto& part : {e.first(), e.second()}) {
      const QString one = userFacingErrorMessage(part, texts);
      if (!one.isEmpty() && !text.contains(one)) text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + one;
    }
    return text.isEmpty() ? texts.unknown() : text;
  } catch (const CoreMethodException& e) {
    if (e.code() == "rule_set_empty") return texts.ruleSetEmptyTip();
    if (e.code() == "rule_set_mixed") return texts.ruleSetMixedTip();
    if (e.code() == "rule_set_invalid") return texts.ruleSetInvalidTip();
    return QString::fromStdString(e.message());
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return texts.unknown();
  }
}

std::string userFacingErrorMessage(const std::exception_ptr& error) {
  return userFacingErrorMessage(error, currentAppLocalizations()).toStdString();
}

ActionContext::ActionContext(state::Container& c) : container(c) {}

void ActionContext::showBanner(const std::string& text, BannerLevel level) { state::showBanner(text, level); }

void ActionContext::showAlert(const std::string& text, const std::optional<std::string>& title) {
  showAlert(text, title, dialogs());
}

void ActionContext::showAlert(const std::string& text, const std::optional<std::string>& title, DialogService* d) {
  const std::string shownTitle = title.value_or(currentAppLocalizations().tip().toStdString());
  commonPrint().log("alert: " + shownTitle + ": " + text);
  if (d) detach(d->showAlert(QString::fromStdString(text), {.title = QString::fromStdString(shownTitle)}));
}

void ActionContext::reportFailure(const std::exception_ptr& error, const SafeRunOptions& options) {
  const std::string compact = compactError(error);
  const std::string line = options.title ? *options.title + " ===> " + compact : compact;
  if (isCancelledOutcome(error)) {
    commonPrint().log(line, LogLevel::debug);
    return;
  }
  commonPrint().log(line, options.coreCall ? coreFailureLevel(error) : LogLevel::warning);
  const std::string text = options.failureText ? *options.failureText : userFacingErrorMessage(error);
  if (options.silence) {
    state::showBanner(text, BannerLevel::error, options.dialogs);
  } else {
    showAlert(text, options.title, options.dialogs ? options.dialogs : dialogs());
  }
}

void ActionContext::startLoading(std::optional<LoadingTag> tag) {
  if (tag) container.notifier(state::loadingProvider(*tag)).start();
}

void ActionContext::stopLoading(std::optional<LoadingTag> tag) {
  if (!tag) return;
  auto stopping = container.notifier(state::loadingProvider(*tag)).stop();
  stopping.then([](const Task<void>&) {});
}

void ActionContext::showFailures(const std::vector<FailedItem>& failures) {
  if (failures.empty()) return;
  for (const auto& f : failures) commonPrint().log("failed item: " + f.label + ": " + f.message);
  if (DialogService* d = dialogs()) d->showFailures(failures);
}

namespace {

using FailureSlots = std::shared_ptr<std::vector<std::optional<FailedItem>>>;

Task<void> runBatchItem(std::size_t index, std::function<Task<void>(std::size_t)> task,
                        std::function<std::string(std::size_t)> labelOf, FailureSlots failedAt) {
  std::exception_ptr failure;
  try {
    auto running = task(index);
    co_await running;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || isCancelledOutcome(failure)) co_return;
  const std::string label = labelOf(index);
  commonPrint().log(label + " ===> " + compactError(failure), LogLevel::warning);
  (*failedAt)[index] = FailedItem{label, userFacingErrorMessage(failure)};
}

}  // namespace

Task<std::vector<FailedItem>> ActionContext::batchRunImpl(std::size_t count,
                                                            std::function<Task<void>(std::size_t)> task,
                                                            std::function<std::string(std::size_t)> labelOf,
                                                            std::optional<LoadingTag> tag, int concurrency) {
  startLoading(tag);
  auto failedAt = std::make_shared<std::vector<std::optional<FailedItem>>>(count);
  {
    TaskPool pool(concurrency);
    std::vector<Task<void>> running;
    running.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      running.push_back(pool.run([i, task, labelOf, failedAt] { return runBatchItem(i, task, labelOf, failedAt); }));
    for (auto& item : running) co_await item;  // items keep their failures
  }
  stopLoading(tag);
  std::vector<FailedItem> failures;
  for (auto& slot : *failedAt)
    if (slot) failures.push_back(std::move(*slot));
  showFailures(failures);
  co_return failures;
}

}  // namespace quorvex
