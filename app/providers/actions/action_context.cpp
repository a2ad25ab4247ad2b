#include "app/providers/actions/action_context.h"

#include "app/core/core_controller.h"
#include "app/core/core_method.h"
#include "app/l10n/app_localizations.h"
#include "app/net/network_error.h"

namespace quorvex {

std::string userFacingErrorMessage(const std::exception_ptr& error) {
  if (!error) return {};
  const AppLocalizations& texts = currentAppLocalizations();
  if (auto network = networkErrorMessage(error, texts)) return network->toStdString();
  try {
    std::rethrow_exception(error);
  } catch (const AgeSecretKeyRequiredException&) {
    return texts.ageSecretKeyRequiredTip().toStdString();
  } catch (const CoreMethodException& e) {
    if (e.code() == "rule_set_empty") return texts.ruleSetEmptyTip().toStdString();
    if (e.code() == "rule_set_mixed") return texts.ruleSetMixedTip().toStdString();
    if (e.code() == "rule_set_invalid") return texts.ruleSetInvalidTip().toStdString();
    return e.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

ActionContext::ActionContext(state::Container& c) : container(c) {}

void ActionContext::showBanner(const std::string& text, BannerLevel level) {
  if (text.empty()) return;
  if (!bannerSink) {
    state::showBanner(text, level);
    return;
  }
  commonPrint().log("banner: " + text);
  bannerSink(text, level);
}

void ActionContext::showAlert(const std::string& text, const std::optional<std::string>& title) {
  const std::string shownTitle = title.value_or(currentAppLocalizations().tip().toStdString());
  commonPrint().log("alert: " + shownTitle + ": " + text);
  if (alertSink) alertSink(text, shownTitle);
}

void ActionContext::reportFailure(const std::exception_ptr& error, const SafeRunOptions& options) {
  const std::string compact = compactError(error);
  commonPrint().log(options.title ? *options.title + " ===> " + compact : compact, LogLevel::warning);
  const std::string text = userFacingErrorMessage(error);
  if (options.silence) {
    showBanner(text, BannerLevel::error);
  } else {
    showAlert(text, options.title);
  }
}

}  // namespace quorvex
