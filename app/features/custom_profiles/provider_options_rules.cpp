/*
 * Answers what the options page needs to know of one proxy provider's options and edits them as
 * plain values. The first functions sort an option by section, editor, length, unit and label. The
 * rest read or change a ProxyProviderOptions, where each option is an optional field and an empty
 * optional means unset. Edits take the struct by value and return the changed copy, so a caller
 * has to keep the result. withProviderOptions finally stores the edited struct under the
 * provider's name in a copy of the overrides.
 */
#include "app/features/custom_profiles/provider_options_rules.h"

#include "app/l10n/app_localizations.h"

#include <charconv>

namespace quorvex::custom_profiles {

namespace {

using O = ProviderOption;

}  // namespace

// Built once on first use and shared by reference afterwards. setOptions walks this list, so an
// enumerator left out here would never be reported as set, even if isSet knows it.
const std::vector<ProviderOption>& allProviderOptions() {
  static const std::vector<ProviderOption> all{O::url,           O::interval,         O::timeout,
                                               O::lazy,          O::expectedStatus,   O::additionalPrefix,
                                               O::additionalSuffix, O::udp,           O::skipCertVerify,
                                               O::ipVersion};
  return all;
}

// udp, skipCertVerify and ipVersion reach the default; so would a new enumerator without a case of
// its own.
ProviderOptionSection sectionOf(ProviderOption o) {
  switch (o) {
    case O::url:
    case O::interval:
    case O::timeout:
    case O::lazy:
    case O::expectedStatus: return ProviderOptionSection::healthCheck;
    case O::additionalPrefix:
    case O::additionalSuffix: return ProviderOptionSection::name;
    default: return ProviderOptionSection::connection;
  }
}

// Has to agree with the field helpers below: text options are those textField knows, number
// options those of numberField, toggles those of toggleField. If they disagree, withFieldText or
// withToggle returns the options unchanged and the edit is lost. ipVersion has no helper and is
// read through ipVersionOf.
ProviderOptionEditor editorOf(ProviderOption o) {
  switch (o) {
    case O::interval:
    case O::timeout: return ProviderOptionEditor::number;
    case O::lazy:
    case O::udp:
    case O::skipCertVerify: return ProviderOptionEditor::toggle;
    case O::ipVersion: return ProviderOptionEditor::choice;
    default: return ProviderOptionEditor::text;
  }
}

// Ten characters allow at most 9999999999, which parseWholeNumber can hold in 64 bits. Toggles and
// the choice have no typed text and get 0.
int maxLengthOf(ProviderOption o) {
  switch (o) {
    case O::url: return 2048;
    case O::interval:
    case O::timeout: return 10;
    case O::expectedStatus: return 128;
    case O::additionalPrefix:
    case O::additionalSuffix: return 255;
    default: return 0;
  }
}

QString unitOf(ProviderOption o) {
  if (o == O::interval) return QStringLiteral("s");
  if (o == O::timeout) return QStringLiteral("ms");
  return {};
}

// There is no default case, so a compiler that checks enum switches can point at an enumerator
// without a label.
QString labelOf(const AppLocalizations& t, ProviderOption o) {
  switch (o) {
    case O::url: return t.testUrl();
    case O::interval: return t.testInterval();
    case O::timeout: return t.timeout();
    case O::lazy: return t.testWhenUsed();
    case O::expectedStatus: return t.expectedStatus();
    case O::additionalPrefix: return t.additionalPrefix();
    case O::additionalSuffix: return t.additionalSuffix();
    case O::udp: return QStringLiteral("UDP");
    case O::skipCertVerify: return t.skipCertVerify();
    case O::ipVersion: return t.ipVersion();
  }
  // Reached only by a value outside the enumerators.
  return {};
}

QString sectionLabel(const AppLocalizations& t, ProviderOptionSection s) {
  switch (s) {
    case ProviderOptionSection::healthCheck: return t.healthCheck();
    case ProviderOptionSection::name: return t.name();
    case ProviderOptionSection::connection: return t.connection();
  }
  return {};
}

// Set means that the optional holds something, not that it is non-empty: an expectedStatus of ""
// counts as set, though fieldText shows it just like an unset one.
bool isSet(ProviderOption o, const ProxyProviderOptions& v) {
  const ProviderHealthCheck& h = v.healthCheck;
  const ProviderOverride& p = v.proxyOverride;
  switch (o) {
    case O::url: return h.url.has_value();
    case O::interval: return h.interval.has_value();
    case O::timeout: return h.timeout.has_value();
    case O::lazy: return h.lazy.has_value();
    case O::expectedStatus: return h.expectedStatus.has_value();
    case O::additionalPrefix: return p.additionalPrefix.has_value();
    case O::additionalSuffix: return p.additionalSuffix.has_value();
    case O::udp: return p.udp.has_value();
    case O::skipCertVerify: return p.skipCertVerify.has_value();
    case O::ipVersion: return p.ipVersion.has_value();
  }
  return false;
}

// The result follows the order of allProviderOptions, not the order in which options were added.
std::vector<ProviderOption> setOptions(const ProxyProviderOptions& v) {
  std::vector<ProviderOption> out;
  for (ProviderOption o : allProviderOptions())
    if (isSet(o, v)) out.push_back(o);
  return out;
}

// Overwrites a value that is already there, so it serves both for adding an option and for putting
// it back to its start.
ProxyProviderOptions reset(ProviderOption o, ProxyProviderOptions v) {
  ProviderHealthCheck& h = v.healthCheck;
  ProviderOverride& p = v.proxyOverride;
  switch (o) {
    case O::url: h.url = kDefaultTestUrl; break;
    case O::interval: h.interval = 300; break;
    case O::timeout: h.timeout = 5000; break;
    case O::lazy: h.lazy = true; break;
    // An empty string rather than no value: isSet must be true for the added option although
    // nothing has been typed. Passing "" to withFieldText unsets it again.
    case O::expectedStatus: h.expectedStatus = std::string(); break;
    case O::additionalPrefix: p.additionalPrefix = std::string(); break;
    case O::additionalSuffix: p.additionalSuffix = std::string(); break;
    // Switches start at true, which is also what toggleValue reads while they are unset, so adding
    // one does not flip what is shown.
    case O::udp: p.udp = true; break;
    case O::skipCertVerify: p.skipCertVerify = true; break;
    // The same value ipVersionOf falls back to; change both together.
    case O::ipVersion: p.ipVersion = IpVersion::dual; break;
  }
  return v;
}

// Empties the optional instead of storing a default. Once no field differs from a fresh struct,
// isEmptyOptions holds and withProviderOptions drops the provider's entry.
ProxyProviderOptions clear(ProviderOption o, ProxyProviderOptions v) {
  ProviderHealthCheck& h = v.healthCheck;
  ProviderOverride& p = v.proxyOverride;
  switch (o) {
    case O::url: h.url.reset(); break;
    case O::interval: h.interval.reset(); break;
    case O::timeout: h.timeout.reset(); break;
    case O::lazy: h.lazy.reset(); break;
    case O::expectedStatus: h.expectedStatus.reset(); break;
    case O::additionalPrefix: p.additionalPrefix.reset(); break;
    case O::additionalSuffix: p.additionalSuffix.reset(); break;
    case O::udp: p.udp.reset(); break;
    case O::skipCertVerify: p.skipCertVerify.reset(); break;
    case O::ipVersion: p.ipVersion.reset(); break;
  }
  return v;
}

namespace {

// The pointer leads into v and is valid only as long as v is. Null means that the option is not a
// text option, which callers use to try the next kind.
std::optional<std::string>* textField(ProviderOption o, ProxyProviderOptions& v) {
  switch (o) {
    case O::url: return &v.healthCheck.url;
    case O::expectedStatus: return &v.healthCheck.expectedStatus;
    case O::additionalPrefix: return &v.proxyOverride.additionalPrefix;
    case O::additionalSuffix: return &v.proxyOverride.additionalSuffix;
    default: return nullptr;
  }
}

std::optional<Int>* numberField(ProviderOption o, ProxyProviderOptions& v) {
  if (o == O::interval) return &v.healthCheck.interval;
  if (o == O::timeout) return &v.healthCheck.timeout;
  return nullptr;
}

std::optional<bool>* toggleField(ProviderOption o, ProxyProviderOptions& v) {
  switch (o) {
    case O::lazy: return &v.healthCheck.lazy;
    case O::udp: return &v.proxyOverride.udp;
    case O::skipCertVerify: return &v.proxyOverride.skipCertVerify;
    default: return nullptr;
  }
}

}  // namespace

// Works on a copy because the field helpers need a mutable struct. Toggles and ipVersion match
// neither helper and give an empty string.
QString fieldText(ProviderOption o, const ProxyProviderOptions& options) {
  ProxyProviderOptions v = options;
  if (auto* f = textField(o, v)) return f->has_value() ? QString::fromStdString(**f) : QString();
  if (auto* f = numberField(o, v)) return f->has_value() ? QString::number(**f) : QString();
  return {};
}

// from_chars skips no blanks and takes no plus sign, so " 300" and "+300" give none, while a
// leading minus is read for a signed type.
std::optional<Int> parseWholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Both checks are needed: ec reports a missing or overflowing number, ptr reports leftovers.
  // "300s" parses as 300 with ptr at the "s" and is refused.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// A number text that does not parse replaces the earlier value with none: 300 edited to "30x"
// leaves the option unset. Options that are neither text nor number come back unchanged.
ProxyProviderOptions withFieldText(ProviderOption o, ProxyProviderOptions v, const QString& text) {
  if (auto* f = textField(o, v)) {
    if (text.isEmpty()) f->reset();
    else *f = text.toStdString();
  } else if (auto* n = numberField(o, v)) {
    *n = parseWholeNumber(text.toStdString());
  }
  return v;
}

// The false at the end is for options that are not switches; an unset switch reads true.
bool toggleValue(ProviderOption o, const ProxyProviderOptions& options) {
  ProxyProviderOptions v = options;
  if (auto* f = toggleField(o, v)) return f->value_or(true);
  return false;
}

// Stores an explicit value even if it equals the one shown, so switching an unset option to on
// makes it set.
ProxyProviderOptions withToggle(ProviderOption o, ProxyProviderOptions v, bool on) {
  if (auto* f = toggleField(o, v)) *f = on;
  return v;
}

IpVersion ipVersionOf(const ProxyProviderOptions& v) { return v.proxyOverride.ipVersion.value_or(IpVersion::dual); }

// Compares with a fresh struct, so an option set to "" still makes the options non-empty and keeps
// the entry.
bool isEmptyOptions(const ProxyProviderOptions& v) { return v == ProxyProviderOptions{}; }

// With entries a, b, c, changing a gives b, c, a; saving a unchanged gives a, b, c; saving empty
// options for a gives b, c. Empty options for a name without an entry change nothing.
ProfileOverrides withProviderOptions(const ProfileOverrides& overrides, const std::string& name,
                                     const ProxyProviderOptions& options) {
  const ProxyProviderOptions* old = overrides.proxyProviders.find(name);
  const bool empty = isEmptyOptions(options);
  // Saved as it was: the entry keeps its place.
  if ((old && *old == options) || (!old && empty)) return overrides;
  ProfileOverrides next = overrides;
  // Removed before the append, so that appendNew meets no entry of that name and the new value
  // lands at the end.
  next.proxyProviders.remove(name);
  if (!empty) next.proxyProviders.appendNew(name, options);
  return next;
}

}  // namespace quorvex::custom_profiles
