#include "app/providers/state/record_buffers.h"

#include "app/common/app_path.h"
#include "app/common/file_helpers.h"
#include "app/models/enum_table.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>

namespace quorvex::state {

const NotifierProvider<Logs> logsProvider("logsProvider");
const NotifierProvider<Requests> requestsProvider("requestsProvider");
const NotifierProvider<DnsQueries> dnsQueriesProvider("dnsQueriesProvider");
const NotifierProvider<Traffics> trafficsProvider("trafficsProvider");
const Cell<Traffic> totalTrafficProvider("totalTrafficProvider");
const Cell<Int> requestCountProvider("requestCountProvider");
const Cell<Int> dnsQueryCountProvider("dnsQueryCountProvider");

void Requests::updateTraffic(const std::unordered_map<std::string, std::pair<Int, Int>>& counts) {
  if (counts.empty()) return;
  auto remaining = counts;
  FixedList<TrackerInfo> buffer = state();  // shares the underlying list
  std::vector<std::size_t> noted;
  std::vector<std::pair<Int, Int>> values;
  // Newest first, so a repeated id updates only its newest record.
  for (std::size_t i = buffer.size(); i-- > 0 && !remaining.empty();) {
    auto it = remaining.find(buffer[i].id);
    if (it == remaining.end()) continue;
    noted.push_back(i);
    values.push_back(it->second);
    remaining.erase(it);
  }
  if (noted.empty()) return;
  // In place: a copy of each record at every update would be thousands of
  // allocations a second, and the kept records would end up spread over
  // the heap that the rest of those updates freed. The counts are not part
  // of the records' search text.
  std::size_t next = 0;
  setValue(buffer.edit(noted, [&](std::size_t, TrackerInfo& info) {
    info.download = values[next].first;
    info.upload = values[next].second;
    ++next;
  }));
}

Traffic trafficReadingOf(const Traffic& current, const Traffic& total, bool onlyProxy, Duration at,
                         const std::optional<TrafficMark>& previous) {
  if (!previous || previous->onlyProxy != onlyProxy) return current;
  const Duration elapsed = at - previous->at;
  if (elapsed <= Duration::zero() || elapsed > std::chrono::seconds(3)) return current;
  const double up = total.upValue() - previous->total.upValue();
  const double down = total.downValue() - previous->total.downValue();
  if (up < 0 || down < 0) return current;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  Traffic reading;
  reading.up = std::round(up / seconds);
  reading.down = std::round(down / seconds);
  return reading;
}

void Traffics::addReading(const Traffic& current, const Traffic& total, bool onlyProxy, Duration at) {
  // A poll right after another (the window shown again) says little on
  // its own: the core's rate stands, and the next poll measures from the
  // older totals.
  const bool tooSoon = mark_ && mark_->onlyProxy == onlyProxy && at - mark_->at < std::chrono::milliseconds(500) &&
                       at >= mark_->at;
  if (tooSoon) {
    addTraffic(current);
    return;
  }
  Traffic reading = trafficReadingOf(current, total, onlyProxy, at, mark_);
  mark_ = TrafficMark{total, onlyProxy, at};
  addTraffic(std::move(reading));
}

std::string redactLogSecrets(const std::string& payload) {
  // Cheap checks first: most lines hold none of these.
  const bool url = payload.find("://") != std::string::npos && payload.find('@') != std::string::npos;
  const QString lower = QString::fromStdString(payload).toLower();
  const bool keyed = lower.contains(u"secret") || lower.contains(u"password") || lower.contains(u"bearer");
  if (!url && !keyed) return payload;
  static const QRegularExpression userInfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^\s/?#@]+@)"));
  static const QRegularExpression keyValue(
      QStringLiteral(R"(((?:secret|password)["']?\s*[:=]\s*["']?)[^\s"',&;}\]]+)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression bearer(QStringLiteral(R"((bearer\s+)[^\s"',;]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  QString text = QString::fromStdString(payload);
  if (url) text.replace(userInfo, QStringLiteral("\\1***@"));
  if (keyed) {
    text.replace(keyValue, QStringLiteral("\\1***"));
    text.replace(bearer, QStringLiteral("\\1***"));
  }
  return text.toStdString();
}

std::string logsExportText(const std::vector<Log>& logs) {
  std::string text;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (i) text += '\n';
    text += "Log(logLevel: LogLevel.";
    text += enumName(logs[i].logLevel);
    text += ", payload: " + redactLogSecrets(logs[i].payload) + ", dateTime: " + logs[i].dateTime + ")";
  }
  return text;
}

Task<bool> Logs::exportLogs(SaveFileWithPath save) {
  // A read-only copy: later appends do not reach an export in progress.
  auto entries = this->state().list();
  auto encode = [entries] { return logsExportText(*entries); };
  auto encoding = runInWorker(std::move(encode));
  std::string text = co_await encoding;
  auto pathing = appPath().tempFilePath();
  const std::string path = co_await pathing;
  auto writing = safeWriteAsString(path, std::move(text));
  co_await writing;
  auto saving = save(logFileName(), path);
  const std::optional<std::string> location = co_await saving;
  co_return location.has_value();
}

}  // namespace quorvex::state
