#include "app/models/core_results.h"

#include "app/models/date_time.h"

#include <QRegularExpression>
#include <QString>

#include <cstdio>

namespace quorvex {

QV_RECORD_IMPL(Metadata)
QV_RECORD_IMPL(TrackerInfo)
QV_RECORD_IMPL_NO_DECODE(Log)
QV_RECORD_IMPL(DnsQuery)
QV_RECORD_IMPL(Traffic)
QV_RECORD_IMPL(CoreMemoryStats)
QV_RECORD_IMPL(Delay)
QV_RECORD_IMPL(CoreEvent)

namespace {

std::string trimSpaces(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string TrackerInfo::ruleText() const {
  if (rulePayload.empty()) return rule;
  return rule + "(" + rulePayload + ")";
}

std::string TrackerInfo::progressText() const {
  std::string text = metadata.process;
  if (metadata.uid != 0) text += "(" + std::to_string(metadata.uid) + ")";
  return trimSpaces(text);
}

const TrackerInfo::Search& TrackerInfo::search() const {
  return searchCache_.get([this] {
    Search s;
    const Metadata& m = metadata;
    s.fields = {m.network,     m.host,        m.destinationIP,     m.destinationPort,
                m.sourceIP,    m.sourcePort,  m.process,           m.processPath,
                m.remoteDestination, m.destinationIPASN};
    s.fields.insert(s.fields.end(), m.destinationGeoIP.begin(), m.destinationGeoIP.end());
    s.fields.push_back(m.specialProxy);
    s.fields.push_back(m.specialRules);
    s.fields.push_back(rule);
    s.fields.push_back(rulePayload);
    s.fields.insert(s.fields.end(), chains.begin(), chains.end());
    for (const auto& f : s.fields) {
      if (!s.text.empty()) s.text += '\n';
      s.text += QString::fromStdString(f).toLower().toStdString();
    }
    return s;
  });
}

const TextList& TrackerInfo::searchFields() const { return search().fields; }
const std::string& TrackerInfo::searchText() const { return search().text; }

std::vector<TrackerInfo> trackerInfosOf(const Json& value) {
  std::vector<TrackerInfo> out;
  if (!value.is_object()) return out;
  const auto it = value.find("connections");
  if (it == value.end() || !it->is_array()) return out;
  out.reserve(it->size());
  for (const auto& entry : *it) {
    if (entry.is_object()) out.push_back(TrackerInfo::fromJson(entry));
  }
  return out;
}

LogPayload LogPayload::parse(const std::string& payload) {
  // ^\[([^\]]+)\] (.+)$ with the dot matching line breaks.
  if (payload.size() > 1 && payload[0] == '[') {
    const auto close = payload.find(']', 1);
    if (close != std::string::npos && close > 1 && close + 2 < payload.size() && payload[close + 1] == ' ') {
      LogPayload out{payload.substr(1, close - 1), payload.substr(close + 2), std::nullopt};
      out.route = LogRoute::parse(out.text);
      return out;
    }
  }
  return {"", payload, std::nullopt};
}

std::optional<LogRoute> LogRoute::parse(const std::string& text) {
  // "$" as in the patterns' own dialect: the very end only, never before a
  // final line break (\z).
  static const QRegularExpression routing(
      QStringLiteral(R"(^((?:\[[^\]]+\]|[^\s\[\]()]+):\d+|dirarcore)(?:\((.*)\))? --> (\S+) )"
                     R"((?:(?:match (.+?)|(doesn't match any rule)) )?using (.+)\z)"));
  static const QRegularExpression dial(
      QStringLiteral(R"(^dial (.+?) (?:\(match (.+?)\) )?((?:\[[^\]]+\]|[^\s\[\]()]+):\d+|dirarcore))"
                     R"((?:\((.*)\))? --> (\S+) error: (.+)\z)"),
      QRegularExpression::DotMatchesEverythingOption);
  // Cheap pre-checks keep the patterns off lines that cannot match.
  if (text.find(" --> ") == std::string::npos) return std::nullopt;
  const QString subject = QString::fromStdString(text);
  auto group = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).toStdString(); };
  if (text.find("using ") != std::string::npos) {
    const QRegularExpressionMatch m = routing.match(subject);
    if (m.hasMatch()) {
      LogRoute r;
      r.source = group(m, 1);
      r.process = group(m, 2);
      r.destination = group(m, 3);
      r.rule = m.capturedStart(4) >= 0 ? group(m, 4) : group(m, 5);
      r.proxy = group(m, 6);
      return r;
    }
  }
  if (text.rfind("dial ", 0) == 0) {
    const QRegularExpressionMatch m = dial.match(subject);
    if (m.hasMatch()) {
      LogRoute r;
      r.proxy = group(m, 1);
      r.rule = group(m, 2);
      r.source = group(m, 3);
      r.process = group(m, 4);
      r.destination = group(m, 5);
      r.error = group(m, 6);
      return r;
    }
  }
  return std::nullopt;
}

Log Log::fromJson(const Json& json) {
  Log log = record::decode<Log>(json);
  // The stored stamp is the moment of reading, whatever the object says.
  log.dateTime = logDateTime();
  return log;
}

Log Log::app(std::string payload) {
  Log log;
  log.payload = std::move(payload);
  log.dateTime = logDateTime();
  return log;
}

const LogPayload& Log::parsed() const {
  return parsedCache_.get([this] { return LogPayload::parse(payload); });
}

const std::string& Log::searchText() const {
  return searchCache_.get([this] {
    return QString::fromStdString(payload + "\n" + std::string(enumName(logLevel))).toLower().toStdString();
  });
}

std::string logDateTime() {
  std::string iso = isoDateTimeText(localNow());  // "YYYY-MM-DDTHH:MM:SS.mmm"
  iso[10] = ' ';
  return iso.substr(0, 19);
}

std::string DnsQuery::summary() const {
  if (!error.empty()) return error;
  std::string out;
  for (const auto& a : answers) {
    if (!out.empty()) out += ", ";
    out += a;
  }
  return out;
}

}  // namespace quorvex
