#include "app/providers/actions/settings_saver.h"

#include "app/common/common_print.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/settings_cells.h"

namespace quorvex {

SettingsSaver::SettingsSaver(state::Container& cells, Config stored, SettingsSaverEnvironment env)
    : cells_(cells), stored_(std::move(stored)), env_(std::move(env)) {}

Task<bool> SettingsSaver::save() {
  if (env_.writable && !env_.writable()) co_return false;
  const Config now = cells_.read(state::configProvider);
  bool saved = false;
  if (env_.save) {
    auto saving = env_.save(now);
    saved = co_await saving;
  }
  if (saved) {
    stored_ = now;
    told_ = false;
    co_return true;
  }
  // The cells show what the file holds. Writing them back saves again,
  // which fails quietly while the cause lasts, or stores the same record.
  if (!(cells_.read(state::configProvider) == stored_)) state::writeConfig(cells_, stored_);
  if (told_) co_return false;
  told_ = true;
  const std::string reason = (env_.lastFailure ? env_.lastFailure() : std::nullopt).value_or("unknown error");
  const std::string text = currentAppLocalizations().settingsSaveFailed(QString::fromStdString(reason)).toStdString();
  commonPrint().log("settings not saved, shown as stored: " + reason, LogLevel::warning);
  if (env_.tell) env_.tell(text);
  co_return false;
}

}  // namespace quorvex
