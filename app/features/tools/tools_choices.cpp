/*
 * Converts between locale choices and their stored text, writes single app settings, and produces
 * the test banners and log entries. An empty optional stands for following the system throughout,
 * in the choice list as well as in the stored setting. Setting changes go through the app-setting
 * notifier, whose update callback receives the current settings and returns the next ones.
 */
#include "app/features/tools/tools_choices.h"

#include "app/common/text_helpers.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/settings_cells.h"

namespace quorvex::tools {

std::vector<std::optional<l10n::Locale>> localeChoices() {
  // The empty choice is placed first, ahead of the supported locales in their own order.
  std::vector<std::optional<l10n::Locale>> out{std::nullopt};
  for (const l10n::Locale& l : l10n::supportedLocales()) out.emplace_back(l);
  return out;
}

std::optional<std::string> localeSetting(const std::optional<l10n::Locale>& locale) {
  if (!locale) return std::nullopt;
  return l10n::localeSettingOf(*locale).toStdString();
}

std::optional<l10n::Locale> currentLocaleChoice(const std::optional<std::string>& setting) {
  if (!setting) return std::nullopt;
  return l10n::getLocaleForString(QString::fromStdString(*setting));
}

void chooseLocale(state::Container& cells, const std::optional<l10n::Locale>& locale) {
  const std::optional<std::string> stored = localeSetting(locale);
  cells.notifier(state::appSettingProvider).update([&stored](const AppSettingProps& props) {
    // Starting from a copy carries the other settings over unchanged; building a fresh object
    // would reset them.
    AppSettingProps next = props;
    next.locale = stored;
    return next;
  });
}

void setDeveloperMode(state::Container& cells, bool on) {
  cells.notifier(state::appSettingProvider).update([on](const AppSettingProps& props) {
    AppSettingProps next = props;
    next.developerMode = on;
    return next;
  });
}

std::vector<std::pair<BannerLevel, QString>> messageTestBanners(const AppLocalizations& t) {
  const QString tip = t.messageTestTip();
  // The level prefixes are fixed text; the tip after them is localized.
  return {{BannerLevel::info, QStringLiteral("info: ") + tip},
          {BannerLevel::success, QStringLiteral("success: ") + tip},
          {BannerLevel::warning, QStringLiteral("warning: ") + tip},
          {BannerLevel::error, QStringLiteral("error: ") + tip}};
}

Log logsTestEntry(int i) { return Log::app("[" + std::to_string(i) + "]" + generateRandomString()); }

void runLogsTest(state::Container& cells) {
  auto& logs = cells.notifier(state::logsProvider);
  // Indices start at 0, so the entries run from "[0]" to "[999]", and each add() is a separate
  // change to the buffer.
  for (int i = 0; i < kLogsTestEntries; ++i) logs.add(logsTestEntry(i));
}

}  // namespace quorvex::tools
