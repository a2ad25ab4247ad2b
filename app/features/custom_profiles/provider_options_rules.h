// The per-profile options of one proxy provider as the options page edits
// them: which are set, the value each starts at when added, unsetting one,
// the text and number fields' readings, and the save into the profile's
// overrides.
#pragma once

#include "app/models/profile_overrides.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::custom_profiles {

enum class ProviderOption {
  url,
  interval,
  timeout,
  lazy,
  expectedStatus,
  additionalPrefix,
  additionalSuffix,
  udp,
  skipCertVerify,
  ipVersion
};
enum class ProviderOptionSection { healthCheck, name, connection };
enum class ProviderOptionEditor { text, number, toggle, choice };

// In the order the page shows them.
const std::vector<ProviderOption>& allProviderOptions();
ProviderOptionSection sectionOf(ProviderOption option);
ProviderOptionEditor editorOf(ProviderOption option);
// Characters a text or number field takes.
int maxLengthOf(ProviderOption option);
// "s", "ms"; empty for the others.
QString unitOf(ProviderOption option);
QString labelOf(const AppLocalizations& t, ProviderOption option);
QString sectionLabel(const AppLocalizations& t, ProviderOptionSection section);

bool isSet(ProviderOption option, const ProxyProviderOptions& options);
std::vector<ProviderOption> setOptions(const ProxyProviderOptions& options);
// The option at the value it starts at when added; the others as they are.
ProxyProviderOptions reset(ProviderOption option, ProxyProviderOptions options);
// The option unset; the others as they are.
ProxyProviderOptions clear(ProviderOption option, ProxyProviderOptions options);

// A text or number option as its field shows it ("" when unset).
QString fieldText(ProviderOption option, const ProxyProviderOptions& options);
// A typed text: empty unsets; a number option takes the whole text as a
// 64-bit integer, and a text that is none unsets it.
ProxyProviderOptions withFieldText(ProviderOption option, ProxyProviderOptions options, const QString& text);
std::optional<Int> parseWholeNumber(std::string_view text);
// A switch shows on while unset.
bool toggleValue(ProviderOption option, const ProxyProviderOptions& options);
ProxyProviderOptions withToggle(ProviderOption option, ProxyProviderOptions options, bool on);
IpVersion ipVersionOf(const ProxyProviderOptions& options);

bool isEmptyOptions(const ProxyProviderOptions& options);
// The profile's overrides with `name`'s options saved: an unchanged value
// leaves the map as it is, empty options remove the entry, changed ones
// move to the end.
ProfileOverrides withProviderOptions(const ProfileOverrides& overrides, const std::string& name,
                                     const ProxyProviderOptions& options);

}  // namespace quorvex::custom_profiles
