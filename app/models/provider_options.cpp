#include "app/models/provider_options.h"

namespace quorvex {

QV_RECORD_IMPL(ProviderHealthCheck)
QV_RECORD_IMPL(ProviderOverride)
QV_RECORD_IMPL(ProxyProviderOptions)

namespace {

std::optional<std::string> nonEmpty(const std::optional<std::string>& v) {
  if (v && v->empty()) return std::nullopt;
  return v;
}

}  // namespace

Json definition(const ProxyProviderOptions& options) {
  ProviderHealthCheck hc = options.healthCheck;
  hc.url = nonEmpty(hc.url);
  hc.expectedStatus = nonEmpty(hc.expectedStatus);
  ProviderOverride ov = options.proxyOverride;
  ov.additionalPrefix = nonEmpty(ov.additionalPrefix);
  ov.additionalSuffix = nonEmpty(ov.additionalSuffix);

  Json out = Json::object();
  if (hc != ProviderHealthCheck{}) {
    Json h = Json::object();
    h["enable"] = true;
    h["url"] = hc.url.value_or(kDefaultTestUrl);
    if (hc.interval) h["interval"] = *hc.interval;
    if (hc.timeout) h["timeout"] = *hc.timeout;
    if (hc.lazy) h["lazy"] = *hc.lazy;
    if (hc.expectedStatus) h["expected-status"] = *hc.expectedStatus;
    out["health-check"] = std::move(h);
  }
  if (options.filter) out["filter"] = *options.filter;
  if (options.excludeFilter) out["exclude-filter"] = *options.excludeFilter;
  if (ov != ProviderOverride{}) {
    Json o = Json::object();
    if (ov.additionalPrefix) o["additional-prefix"] = *ov.additionalPrefix;
    if (ov.additionalSuffix) o["additional-suffix"] = *ov.additionalSuffix;
    if (ov.udp) o["udp"] = *ov.udp;
    if (ov.skipCertVerify) o["skip-cert-verify"] = *ov.skipCertVerify;
    if (ov.ipVersion) o["ip-version"] = std::string(enumWire(*ov.ipVersion));
    out["override"] = std::move(o);
  }
  return out;
}

}  // namespace quorvex
