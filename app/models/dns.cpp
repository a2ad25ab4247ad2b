#include "app/models/dns.h"

#include "app/models/salvage.h"
#include "app/models/yaml_io.h"

namespace quorvex {

QV_RECORD_IMPL(FallbackFilter)
QV_RECORD_IMPL(Dns)

TextList defaultDnsDefaultNameserver() { return {"223.5.5.5", "119.29.29.29", "8.8.8.8", "1.1.1.1"}; }
TextList defaultDnsNameserver() { return {"https://doh.pub/dns-query", "tls://223.5.5.5:853"}; }
TextList defaultDnsFakeIpFilter() { return {"dns.msftncsi.com", "www.msftncsi.com", "www.msftconnecttest.com"}; }

Dns Dns::safeDnsFromJson(const Json& json) { return decodeSalvaging("dns config", json, &Dns::fromJson); }

namespace {

// "[, ;]+" split; the text itself when fewer than two pieces remain.
Json splitServers(const std::string& text) {
  Json pieces = Json::array();
  std::string cur;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == ';') {
      if (!cur.empty()) pieces.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) pieces.push_back(cur);
  if (pieces.size() >= 2) return pieces;
  return text;
}

}  // namespace

Json splitPolicyServers(const TextMap& policy) {
  Json out = Json::object();
  for (const auto& [k, v] : policy) json::appendNew(out, k, splitServers(v));
  return out;
}

Json joinPolicyServers(const Json& value) {
  if (!value.is_object()) return value;
  Json out = Json::object();
  for (const auto& [k, v] : value.items()) {
    if (v.is_array()) {
      std::string joined;
      for (const auto& item : v) {
        if (!joined.empty()) joined += ", ";
        joined += json::textForm(item);
      }
      json::appendNew(out, k, joined);
    } else {
      json::appendNew(out, k, json::textForm(v));
    }
  }
  return out;
}

Json dnsSectionJson(const Dns& dns) {
  Json j = dns.toJson();
  j["nameserver-policy"] = splitPolicyServers(dns.nameserverPolicy);
  j["proxy-server-nameserver-policy"] = splitPolicyServers(dns.proxyServerNameserverPolicy);
  return j;
}

Json overrideJson(const Dns& dns, const DnsOverrideKeys& keys, bool keepEmpty) {
  DnsOverrideKeys keep;
  if (keepEmpty) {
    for (auto k : keys)
      if (k != DnsOverrideKey::nameserver) keep.insert(k);
  }
  return sectionOverrideJson(dnsSectionJson(dns), keys, keep);
}

std::string overrideYaml(const Dns& dns, const DnsOverrideKeys& keys) { return writeYaml(overrideJson(dns, keys)); }

DnsOverrideResult applyOverrideYaml(const Dns& dns, const std::string& text) {
  Json section = dnsSectionJson(dns);
  auto keys = applySectionOverrideYaml<DnsOverrideKey>(text, section, "DNS");
  if (!keys) return {dns, {}};
  for (const char* policy : {"nameserver-policy", "proxy-server-nameserver-policy"}) {
    section[policy] = joinPolicyServers(section[policy]);
  }
  return {Dns::fromJson(section), *keys};
}

Json mergeDnsOverride(const Json& base, const Json& override) {
  Json out = base.is_object() ? base : Json::object();
  for (const auto& [k, v] : override.items()) {
    if (k == "fallback-filter" && v.is_object()) {
      const auto b = out.find(k);
      if (b != out.end() && b->is_object()) {
        Json merged = *b;
        for (const auto& [fk, fv] : v.items()) merged[fk] = fv;
        out[k] = std::move(merged);
        continue;
      }
    }
    out[k] = v;
  }
  return out;
}

}  // namespace quorvex
