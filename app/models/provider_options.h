// Per-provider options that a profile adds to a proxy provider's definition.
#pragma once

#include "app/models/enums.h"
#include "app/models/record.h"

namespace quorvex {

#define QV_PROVIDER_HEALTH_CHECK_FIELDS(F)                                             \
  F(std::optional<std::string>, url, "url", std::nullopt, record::Std)                 \
  F(std::optional<Int>, interval, "interval", std::nullopt, record::Std)               \
  F(std::optional<Int>, timeout, "timeout", std::nullopt, record::Std)                 \
  F(std::optional<bool>, lazy, "lazy", std::nullopt, record::Std)                      \
  F(std::optional<std::string>, expectedStatus, "expected-status", std::nullopt, record::Std)

struct ProviderHealthCheck {
  QV_RECORD(ProviderHealthCheck, QV_PROVIDER_HEALTH_CHECK_FIELDS)
};

#define QV_PROVIDER_OVERRIDE_FIELDS(F)                                                          \
  F(std::optional<std::string>, additionalPrefix, "additional-prefix", std::nullopt, record::Std) \
  F(std::optional<std::string>, additionalSuffix, "additional-suffix", std::nullopt, record::Std) \
  F(std::optional<bool>, udp, "udp", std::nullopt, record::Std)                                 \
  F(std::optional<bool>, skipCertVerify, "skip-cert-verify", std::nullopt, record::Std)         \
  F(std::optional<IpVersion>, ipVersion, "ip-version", std::nullopt, record::Std)

struct ProviderOverride {
  QV_RECORD(ProviderOverride, QV_PROVIDER_OVERRIDE_FIELDS)
};

#define QV_PROXY_PROVIDER_OPTIONS_FIELDS(F)                                                  \
  F(ProviderHealthCheck, healthCheck, "health-check", {}, record::Std)                       \
  F(std::optional<std::string>, filter, "filter", std::nullopt, record::Std)                 \
  F(std::optional<std::string>, excludeFilter, "exclude-filter", std::nullopt, record::Std)  \
  F(ProviderOverride, proxyOverride, "override", {}, record::Std)                            \
  F(std::optional<TextList>, memberLayout, "memberLayout", std::nullopt, record::Std)

struct ProxyProviderOptions {
  QV_RECORD(ProxyProviderOptions, QV_PROXY_PROVIDER_OPTIONS_FIELDS)
};

// The keys that the core's provider definition receives from the options.
Json definition(const ProxyProviderOptions& options);

// The public connectivity check (status 204, empty body) used as the default
// delay-test URL.
inline constexpr const char* kDefaultTestUrl = "https://www.gstatic.com/generate_204";

}  // namespace quorvex
