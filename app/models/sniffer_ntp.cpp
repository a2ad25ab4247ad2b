/*
 * Moves the sniffer and NTP settings between their records, JSON sections and the YAML text a user
 * edits. To write, a record becomes a section, which is cut down to the chosen keys; to read, the
 * YAML is applied to a section made from the current record and the result is decoded again, so
 * settings the text leaves out keep their values. The last two functions work on raw profile JSON
 * instead.
 */
#include "app/models/sniffer_ntp.h"

#include "app/models/salvage.h"
#include "app/models/yaml_io.h"

#include <QString>

namespace quorvex {

void record::PortTexts::decode(const Json& object, std::string_view key, TextList& out) {
  const Json* v = json::find(object, key);
  // An absent key leaves out as it was. A present one replaces the list, hence the clear before
  // reading.
  if (!v) return;
  out.clear();
  for (const auto& item : json::readList(*v)) out.push_back(json::textForm(item));
}

QV_RECORD_IMPL(SnifferConfig)
QV_RECORD_IMPL(Sniffer)
QV_RECORD_IMPL(Ntp)

Sniffer Sniffer::safeSnifferFromJson(const Json& json) {
  // Tries the strict decoder first, and drops refused entries only when that one throws.
  return decodeSalvaging("sniffer config", json, &Sniffer::fromJson);
}
Ntp Ntp::safeNtpFromJson(const Json& json) { return decodeSalvaging("ntp config", json, &Ntp::fromJson); }

namespace {

std::string upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

constexpr SnifferOverrideKey kProtocols[] = {SnifferOverrideKey::sniffHttp, SnifferOverrideKey::sniffTls,
                                            SnifferOverrideKey::sniffQuic};

}  // namespace

SnifferConfig sniffOf(const Sniffer& sniffer, SnifferOverrideKey key) {
  // A protocol without an entry reads as a default one, so callers need no check of their own.
  if (const auto* c = sniffer.sniff.find(std::string(field(key)))) return *c;
  return SnifferConfig{};
}

Sniffer withSniff(const Sniffer& sniffer, SnifferOverrideKey key, const SnifferConfig& config) {
  return sniffer.copyWith([&](Sniffer& s) { s.sniff.set(std::string(field(key)), config); });
}

Json snifferSectionJson(const Sniffer& sniffer) {
  Json j = sniffer.toJson();
  Json protocols = Json::object();
  // Writes all three protocols, with defaults for those the record lacks, and puts this map in
  // place of the record's own.
  for (auto k : kProtocols) protocols[std::string(field(k))] = sniffOf(sniffer, k).toJson();
  j["sniff"] = std::move(protocols);
  return j;
}

Json overrideJson(const Sniffer& sniffer, const SnifferOverrideKeys& keys) {
  return sectionOverrideJson(snifferSectionJson(sniffer), keys);
}

std::string overrideYaml(const Sniffer& sniffer, const SnifferOverrideKeys& keys) {
  return writeYaml(overrideJson(sniffer, keys));
}

SnifferOverrideResult applyOverrideYaml(const Sniffer& sniffer, const std::string& text) {
  Json section = snifferSectionJson(sniffer);
  // The call edits section in place and returns the keys the text set. Without a result, the
  // sniffer goes back unchanged with no keys, and section is discarded.
  auto keys = applySectionOverrideYaml<SnifferOverrideKey>(
      text, section, "sniffer", [](const std::string& f) -> std::optional<std::string> { return upper(f); });
  if (!keys) return {{}, sniffer};
  return {*keys, Sniffer::fromJson(section)};
}

Json overrideJson(const Ntp& ntp, const NtpOverrideKeys& keys) { return sectionOverrideJson(ntp.toJson(), keys); }

std::string overrideYaml(const Ntp& ntp, const NtpOverrideKeys& keys) { return writeYaml(overrideJson(ntp, keys)); }

NtpOverrideResult applyOverrideYaml(const Ntp& ntp, const std::string& text) {
  Json section = ntp.toJson();
  auto keys = applySectionOverrideYaml<NtpOverrideKey>(text, section, "NTP");
  if (!keys) return {{}, ntp};
  return {*keys, Ntp::fromJson(section)};
}

Json rawSniff(const Json& sniffer) {
  if (!sniffer.is_object()) return Json::object();
  // An empty "sniff" map does not count, so the older list still gets its turn.
  if (const auto it = sniffer.find("sniff"); it != sniffer.end() && it->is_object() && !it->empty()) return *it;
  if (const auto it = sniffer.find("sniffing"); it != sniffer.end() && it->is_array()) {
    Json out = Json::object();
    const auto ports = sniffer.find("port-whitelist");
    for (const auto& item : *it) {
      Json value = Json::object();
      // The older form has one port list for all protocols, so each gets a copy: "sniffing"
      // ["tls"] with "port-whitelist" ["443"] becomes {"TLS": {"ports": ["443"]}}.
      if (ports != sniffer.end() && ports->is_array()) value["ports"] = *ports;
      out[upper(json::textForm(item))] = std::move(value);
    }
    return out;
  }
  return Json::object();
}

// Keys of the override replace those of base, except that "sniff" is merged by protocol.
Json mergeSnifferOverride(const Json& base, const Json& override) {
  Json out = base.is_object() ? base : Json::object();
  for (const auto& [k, v] : override.items()) {
    if (k == "sniff" && v.is_object()) {
      std::vector<std::string> named;
      for (const auto& [name, cfg] : v.items()) named.push_back(upper(name));
      Json protocols = Json::object();
      const Json baseProtocols = rawSniff(out);
      for (const auto& [name, cfg] : baseProtocols.items()) {
        // Names are compared in upper case, so an override of "TLS" removes a base entry "tls"
        // instead of standing beside it. The override's entry replaces the whole protocol; its
        // fields are not merged.
        if (std::find(named.begin(), named.end(), upper(name)) == named.end()) protocols[name] = cfg;
      }
      for (const auto& [name, cfg] : v.items()) protocols[name] = cfg;
      out[k] = std::move(protocols);
      continue;
    }
    out[k] = v;
  }
  return out;
}

}  // namespace quorvex
