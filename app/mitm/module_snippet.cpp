#include "app/mitm/module_parser.h"
#include "app/mitm/reject_types.h"

#include <QRegularExpression>

namespace quorvex::mitm {

namespace {

const QRegularExpression& qxHostnamePattern() {
  thread_local const QRegularExpression re(QStringLiteral("^hostname\\s*="));
  return re;
}

const QRegularExpression& qxFilterPattern() {
  thread_local const QRegularExpression re(QStringLiteral(
      "^(host|host-suffix|host-keyword|host-wildcard|ip-cidr|ip6-cidr|user-agent|geoip|ip-asn|final)\\s*,"));
  return re;
}

const QRegularExpression& qxRewritePattern() {
  thread_local const QRegularExpression re(QStringLiteral("^\\S+\\s+url\\s+\\S|\\surl-and-header\\s"));
  return re;
}

const QRegularExpression& qxUrlAndHeader() {
  thread_local const QRegularExpression re(QStringLiteral("\\surl-and-header\\s"));
  return re;
}

const QRegularExpression& qxRewriteParts() {
  thread_local const QRegularExpression re(QStringLiteral("^(\\S+)\\s+url\\s+(\\S+)\\s*(.*)\\z"));
  return re;
}

const QRegularExpression& cronFieldPattern() {
  thread_local const QRegularExpression re(QStringLiteral("^[\\d*?/,\\-A-Za-z#]+\\z"));
  return re;
}

struct QxFilterType {
  const char* filter;
  const char* rule;
};

constexpr QxFilterType kQxFilterTypes[] = {
    {"host", "DOMAIN"},       {"host-suffix", "DOMAIN-SUFFIX"}, {"host-keyword", "DOMAIN-KEYWORD"},
    {"host-wildcard", "DOMAIN-WILDCARD"}, {"ip-cidr", "IP-CIDR"}, {"ip6-cidr", "IP-CIDR6"},
};

struct QxScriptType {
  const char* rewrite;
  const char* script;
  bool body;
};

constexpr QxScriptType kQxScriptTypes[] = {
    {"script-request-header", "http-request", false},  {"script-request-body", "http-request", true},
    {"script-response-header", "http-response", false}, {"script-response-body", "http-response", true},
    {"script-echo-response", "http-request", false},   {"script-analyze-echo-response", "http-request", true},
};

bool isSpaceChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<std::pair<std::string, std::string>> qxCron(std::string_view line) {
  struct Span {
    std::size_t begin, end;
  };
  std::vector<Span> fields;
  for (std::size_t i = 0; i < line.size();) {
    while (i < line.size() && isSpaceChar(line[i])) ++i;
    if (i >= line.size()) break;
    const std::size_t b = i;
    while (i < line.size() && !isSpaceChar(line[i])) ++i;
    fields.push_back({b, i});
  }
  auto text = [&](std::size_t k) { return line.substr(fields[k].begin, fields[k].end - fields[k].begin); };
  for (std::size_t n : {5u, 6u}) {
    if (fields.size() <= n) continue;
    bool ok = true;
    for (std::size_t k = 0; k < n && ok; ++k) ok = matches(cronFieldPattern(), text(k));
    const std::string_view next = text(n);
    if (!ok || (next.find("://") == std::string_view::npos && next.find(".js") == std::string_view::npos)) continue;
    std::string expression;
    for (std::size_t k = 0; k < n; ++k) {
      if (k) expression += ' ';
      expression.append(text(k));
    }
    return std::pair{expression, std::string(line.substr(fields[n].begin))};
  }
  return std::nullopt;
}

bool ModuleParser::readQuantumultX(const std::string& line) {
  const std::string l = lower(line);
  if (matches(qxHostnamePattern(), l)) {
    readMitm("mitm", line);
  } else if (matches(qxFilterPattern(), l)) {
    readQxFilter(line);
  } else if (l.starts_with("event-") || qxCron(line)) {
    readQxTask(line);
  } else if (matches(qxRewritePattern(), line)) {
    readQxRewrite(line);
  } else {
    return false;
  }
  return true;
}

void ModuleParser::readQxFilter(const std::string& line) {
  std::vector<std::string> parts = ruleParts(line);
  const std::string type = lower(parts[0]);
  const char* rule = nullptr;
  for (const QxFilterType& f : kQxFilterTypes)
    if (type == f.filter) rule = f.rule;
  if (!rule || parts.size() < 3) {
    skip("filter_local", line, Reason::rule);
    return;
  }
  std::string joined = rule;
  for (std::size_t i = 1; i < parts.size(); ++i) joined += "," + parts[i];
  readRule("filter_local", joined, &line);
}

void ModuleParser::readQxRewrite(const std::string& line) {
  static const std::string section = "rewrite_local";
  if (matches(qxUrlAndHeader(), line)) {
    skip(section, line, Reason::conditional);
    return;
  }
  const auto g = capture(qxRewriteParts(), line);
  if (!g) {
    skip(section, line, Reason::unreadable);
    return;
  }
  const std::string& pattern = (*g)[1];
  const std::string type = lower((*g)[2]);
  const std::string rest = trim((*g)[3]);
  const std::size_t c = rest.find(type);
  const bool repeated = c != std::string::npos && c >= 1;
  auto before = [&] { return trim(std::string_view(rest).substr(0, c)); };
  auto after = [&] { return trim(std::string_view(rest).substr(c + type.size())); };
  for (const QxScriptType& s : kQxScriptTypes) {
    if (type != s.rewrite) continue;
    declareScript(std::string(s.script), line);
    ParamMap head;
    head.set("type", s.script);
    head.set("pattern", pattern);
    if (s.body) head.set("requires-body", "true");
    addScript(section, line, "", rest, head);
    return;
  }
  if (isRejectRewrite(type)) {
    urlRewrite_.push_back(field(pattern) + " " + type);
  } else if ((type == "302" || type == "307") && !rest.empty() && !hasSpace(rest)) {
    urlRewrite_.push_back(field(pattern) + " " + field(rest) + " " + type);
  } else if ((type == "request-body" || type == "response-body") && repeated) {
    bodyRewrite_.push_back(std::string(type == "request-body" ? "http-request" : "http-response") + " " +
                           field(pattern) + " " + field(before()) + " " + field(after()));
  } else if (type == "request-header" || type == "response-header") {
    skip(section, line, Reason::rawHeader);
  } else if (type == "jsonjq-request-body" || type == "jsonjq-response-body") {
    skip(section, line, Reason::jq);
  } else if (type == "echo-response" && repeated) {
    const std::string head = before();
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
      const std::size_t cut = head.find("\\r\\n", start);
      pieces.push_back(head.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
      if (cut == std::string::npos) break;
      start = cut + 4;
    }
    std::string header = "Content-Type:" + pieces[0];
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      const std::size_t colon = pieces[i].find(':');
      if (colon == std::string::npos || colon == 0) continue;
      header += "|" + trim(std::string_view(pieces[i]).substr(0, colon)) + ":" +
                trim(std::string_view(pieces[i]).substr(colon + 1));
    }
    ParamMap map;
    map.set("data-type", "file");
    map.set("data", after());
    map.set("header", header);
    addMapLocal(section, line, pattern, std::move(map));
  } else {
    skip(section, line, Reason::unreadable);
  }
}

void ModuleParser::readQxTask(const std::string& line) {
  static const std::string section = "task_local";
  const std::string l = lower(line);
  std::optional<std::string> expression;
  std::string task;
  if (l.starts_with("event-network")) {
    task = trim(std::string_view(line).substr(13));
  } else if (auto cron = qxCron(line)) {
    expression = cron->first;
    task = cron->second;
  } else {
    skip(section, line, l.starts_with("event-") ? Reason::scriptType : Reason::unreadable);
    return;
  }
  declareScript(std::string(expression ? "cron" : "event"), line);
  const std::size_t comma = task.find(',');
  ParamMap params;
  if (comma != std::string::npos) params = scriptParams(std::string_view(task).substr(comma + 1)).value_or(ParamMap{});
  if (const std::string* enabled = params.find("enabled"); enabled && lower(*enabled) == "false") {
    skip(section, line, Reason::disabled);
    return;
  }
  const std::string path = trim(std::string_view(task).substr(0, comma));
  const std::string* tag = params.find("tag");
  ParamMap head;
  if (expression) {
    head.set("type", "cron");
    head.set("cronexp", *expression);
  } else {
    head.set("type", "event");
    head.set("event-name", "network-changed");
  }
  ParamMap further;
  further.set("timeout", "120");
  addScript(section, line, tag ? *tag : std::string(), path, head, further);
}

}  // namespace quorvex::mitm
