/*
 * Gives the words shown for the app's enumeration values, locales and failed delays. The label()
 * overloads read the current localisation through t() at each call, so a string returned earlier
 * keeps its old language and has to be fetched again after a change. delayFailureText() uses the
 * texts its caller passes instead.
 */
#include "app/localized_labels.h"

#include "app/core/core_controller.h"
#include "app/core/core_failure_text.h"
#include "app/core/core_method.h"
#include "app/core/desktop/launch_policy.h"
#include "app/net/network_error.h"
#include "app/net/release.h"

namespace quorvex {
namespace {
const AppLocalizations& t() { return currentAppLocalizations(); }
}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// value added later. A value without a case gives an empty string; the other switches here work
// the same way.
QString label(PageLabel value) {
  switch (value) {
    case PageLabel::dashboard: return t().dashboard();
    case PageLabel::proxies: return t().proxies();
    case PageLabel::profiles: return t().profiles();
    case PageLabel::tools: return t().tools();
    case PageLabel::logs: return t().logs();
    case PageLabel::requests: return t().requests();
    case PageLabel::resources: return t().resources();
    case PageLabel::dns: return t().dnsQueries();
  }
  return {};
}

QString label(Mode value) {
  switch (value) {
    case Mode::rule: return t().rule();
    case Mode::global: return t().global();
    case Mode::direct: return t().direct();
  }
  return {};
}

QString label(HotAction value) {
  switch (value) {
    case HotAction::start: return t().actionStart();
    case HotAction::view: return t().actionView();
    case HotAction::mode: return t().actionMode();
    case HotAction::proxy: return t().actionProxy();
    case HotAction::tun: return t().actionTun();
    case HotAction::ruleMode: return t().actionRuleMode();
    case HotAction::globalMode: return t().actionGlobalMode();
    case HotAction::directMode: return t().actionDirectMode();
    case HotAction::delayTest: return t().actionDelayTest();
    case HotAction::updateProfiles: return t().actionUpdateProfiles();
    case HotAction::copyEnv: return t().copyEnvVar();
    case HotAction::exit: return t().exit();
  }
  return {};
}

QString label(ColorStyle value) {
  switch (value) {
    case ColorStyle::vivid: return t().vividStyle();
    case ColorStyle::tinted: return t().tintedStyle();
    case ColorStyle::soft: return t().softStyle();
    case ColorStyle::monochrome: return t().monochromeScheme();
  }
  return {};
}

// Every value except compatible gets the override text, so a third strategy would need a case of
// its own.
QString label(RestoreStrategy value) {
  return value == RestoreStrategy::compatible ? t().restoreStrategyCompatible() : t().restoreStrategyOverride();
}

// Rule and direct share their texts with Mode, and proxy shares its text with the proxies page, so
// a changed translation shows in both places.
QString label(DnsQueryInitiator value) {
  switch (value) {
    case DnsQueryInitiator::app: return t().app();
    case DnsQueryInitiator::rule: return t().rule();
    case DnsQueryInitiator::direct: return t().direct();
    case DnsQueryInitiator::proxy: return t().proxies();
    case DnsQueryInitiator::other: return t().other();
  }
  return {};
}

QString label(ProxyCardType value) {
  switch (value) {
    case ProxyCardType::loose: return t().loose();
    case ProxyCardType::standard: return t().standard();
    case ProxyCardType::compact: return t().compact();
  }
  return {};
}

// As with RestoreStrategy, the second text covers everything that is not tab.
QString label(ProxiesType value) { return value == ProxiesType::tab ? t().tab() : t().list(); }

// The comparison is with the full name: "en_GB" does not match "en" and is returned as it stands.
// A newly supported locale needs a line here to be shown by a word.
QString label(const l10n::Locale& locale) {
  const QString name = locale.toString();
  if (name == QLatin1String("en")) return t().en();
  if (name == QLatin1String("es")) return t().es();
  if (name == QLatin1String("fr")) return t().fr();
  if (name == QLatin1String("ja")) return t().ja();
  if (name == QLatin1String("ko")) return t().ko();
  if (name == QLatin1String("ru")) return t().ru();
  if (name == QLatin1String("zh_CN")) return t().zhCN();
  return name;
}

// Call this only for a delay known to be a failure: a measured value such as 120 would also give
// the failed text.
QString delayFailureText(std::int64_t delay, const AppLocalizations& texts) {
  return delay == -1 ? texts.timeout() : texts.delayFailed();
}

}  // namespace quorvex
