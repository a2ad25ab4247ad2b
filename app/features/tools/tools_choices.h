// The settings the tools screens change in place: the app language (a
// locale's setting text, or none to follow the system) and developer mode;
// and the developer screen's two test bursts.
#pragma once

#include "app/common/dialog_service.h"
#include "app/l10n/locale.h"
#include "app/models/core_results.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {
class AppLocalizations;
}
namespace quorvex::state {
class Container;
}

namespace quorvex::tools {

// None ("Default"), then the seven supported locales.
std::vector<std::optional<l10n::Locale>> localeChoices();
// The stored form: "en" ... "zh_CN", or none.
std::optional<std::string> localeSetting(const std::optional<l10n::Locale>& locale);
// The stored setting as one of the choices (none when it is none of them).
std::optional<l10n::Locale> currentLocaleChoice(const std::optional<std::string>& setting);
// Stores the choice; choosing the value already set changes nothing.
void chooseLocale(state::Container& cells, const std::optional<l10n::Locale>& locale);

void setDeveloperMode(state::Container& cells, bool on);

// The four banners of the message test, in order.
std::vector<std::pair<BannerLevel, QString>> messageTestBanners(const AppLocalizations& t);

inline constexpr int kLogsTestEntries = 1000;
// Entry `i` of the logs test: level info, "[i]" and a random text.
Log logsTestEntry(int i);
// Adds the 1000 entries to the app's log buffer, one change each.
void runLogsTest(state::Container& cells);

}  // namespace quorvex::tools
