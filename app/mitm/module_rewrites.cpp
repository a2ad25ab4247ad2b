#include "app/mitm/module_parser.h"
#include "app/mitm/reject_types.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorvex::mitm {

namespace {

const QRegularExpression& conditionalPattern() {
  thread_local const QRegularExpression re(QStringLiteral("^(request|response)\\s+if\\s"));
  return re;
}

const QRegularExpression& loonScriptCall() {
  thread_local const QRegularExpression re(QStringLiteral("\\bthen\\s+script\\s*\\("));
  return re;
}

const QRegularExpression& loonHeaderKind() {
  thread_local const QRegularExpression re(
      QStringLiteral("^(request-|response-)?(header-(add|del|replace|replace-regex))\\z"));
  return re;
}

const QRegularExpression& loonJsonBodyKind() {
  thread_local const QRegularExpression re(QStringLiteral("^(request|response)-body-json-"));
  return re;
}

const QRegularExpression& unquotedCron() {
  thread_local const QRegularExpression re(
      QStringLiteral("^[^\"\\s=]+(?:\\s+[^\"\\s=]+)+(?=\\s+[\\w-]+\\s*=)"));
  return re;
}

const QRegularExpression& bracketList() {
  thread_local const QRegularExpression re(QStringLiteral("^\\[(.*)\\]\\z"));
  return re;
}

const QRegularExpression& bracedName() {
  thread_local const QRegularExpression re(QStringLiteral("^\\{([^{}]+)\\}\\z"));
  return re;
}

constexpr std::pair<std::string_view, std::string_view> kMockContentTypes[] = {
    {"text", "text/plain; charset=utf-8"}, {"json", "application/json"},
    {"html", "text/html; charset=utf-8"},  {"javascript", "application/javascript"},
    {"css", "text/css"},                   {"xml", "application/xml"},
    {"png", "image/png"},                  {"jpg", "image/jpeg"},
    {"gif", "image/gif"},
};

bool isAcceptedScriptType(std::string_view t) {
  return t == "http-request" || t == "http-response" || t == "cron" || t == "event" || t == "generic";
}

bool isAcceptedEvent(std::string_view e) {
  return e == "network-changed" || e == "engine-started" || e == "profile-reloaded";
}

bool isRedirectKind(std::string_view k) { return k == "302" || k == "307" || k == "header"; }

// key=value options of a mock; other tokens are ignored.
ParamMap optionMap(const std::vector<Token>& options) {
  ParamMap out;
  for (const Token& t : options) {
    const std::size_t eq = t.text.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    out.set(lower(t.text.substr(0, eq)), t.text.substr(eq + 1));
  }
  return out;
}

std::optional<Json> numberOf(const std::string& text) {
  const std::string t = trim(text);
  if (t.empty()) return std::nullopt;
  long long i = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), i);
  if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return Json(i);
  double d = 0;
  auto rd = std::from_chars(t.data(), t.data() + t.size(), d);
  if (rd.ec == std::errc() && rd.ptr == t.data() + t.size() && std::isfinite(d)) return Json(d);
  return std::nullopt;
}

std::string lastPathSegment(const std::string& path) {
  const std::string p = QUrl(QString::fromStdString(path)).path().toStdString();
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

void ModuleParser::readLoonRewrite(const std::string& section, const std::string& line) {
  if (matches(conditionalPattern(), line)) {
    skip(section, line, Reason::conditional);
    return;
  }
  const auto toks = tokens(line);
  if (!toks || toks->size() < 2) {
    skip(section, line, Reason::unreadable);
    return;
  }
  const std::vector<Token>& t = *toks;
  const std::string pattern = field(t[0].text);
  std::string kind = lower(t[1].text);
  std::string rest = trim(std::string_view(line).substr(t[1].end));
  if ((kind == "-" || kind == "_") && t.size() > 2) {
    kind = lower(t[2].text);
    rest = trim(std::string_view(line).substr(t[2].end));
  }
  if (auto type = rejectRewriteType(upper(kind))) {
    urlRewrite_.push_back(pattern + " " + *type);
    return;
  }
  if (isRedirectKind(kind) && t.size() > 2) {
    urlRewrite_.push_back(pattern + " " + field(t[2].text) + " " + kind);
    return;
  }
  if (isMitmResourceUrl(t[1].text) && t.size() >= 3 && isRedirectKind(lower(t[2].text))) {
    urlRewrite_.push_back(pattern + " " + field(t[1].text) + " " + lower(t[2].text));
    return;
  }
  if (kind == "url") {
    urlRewrite_.push_back(line);
    return;
  }
  if (t.size() == 2 && kind.find('-') == std::string::npos) {
    urlRewrite_.push_back(pattern + " " + field(t[1].text));
    return;
  }
  if (auto header = capture(loonHeaderKind(), kind)) {
    const char* phase = (*header)[1] == "response-" ? "http-response" : "http-request";
    headerRewrite_.push_back(trim(std::string(phase) + " " + pattern + " " + (*header)[2] + " " + rest));
  } else if (kind == "request-body-replace-regex") {
    bodyRewrite_.push_back("http-request " + pattern + " " + rest);
  } else if (kind == "response-body-replace-regex") {
    bodyRewrite_.push_back("http-response " + pattern + " " + rest);
  } else if (kind == "mock-response-body") {
    readLoonMock(section, line, t[0].text, std::vector<Token>(t.begin() + 2, t.end()));
  } else if (matches(loonJsonBodyKind(), kind)) {
    skip(section, line, Reason::jsonBody);
  } else {
    skip(section, line, Reason::unreadable);
  }
}

void ModuleParser::readLoonMock(const std::string& section, const std::string& line, const std::string& pattern,
                                const std::vector<Token>& options) {
  const ParamMap o = optionMap(options);
  const std::string* dataType = o.find("data-type");
  const std::string d = dataType ? lower(*dataType) : std::string("text");
  ParamMap map;
  if (const std::string* path = o.find("data-path")) {
    map.set("data-type", "file");
    map.set("data", *path);
  } else if (d == "tiny-gif") {
    map.set("data-type", "tiny-gif");
  } else {
    const std::string* b64 = o.find("mock-data-is-base64");
    map.set("data-type", b64 && *b64 == "true" ? "base64" : "text");
    const std::string* data = o.find("data");
    map.set("data", data ? *data : std::string());
  }
  if (const std::string* status = o.find("status-code")) map.set("status-code", *status);
  for (const auto& [type, contentType] : kMockContentTypes)
    if (d == type) map.set("header", "Content-Type:" + std::string(contentType));
  addMapLocal(section, line, pattern, std::move(map));
}

void ModuleParser::readMapLocal(const std::string& section, const std::string& line) {
  const auto toks = tokens(line);
  if (!toks || toks->empty()) {
    skip(section, line, Reason::unreadable);
    return;
  }
  ParamMap map;
  for (std::size_t i = 1; i < toks->size(); ++i) {
    const std::string& text = (*toks)[i].text;
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
      skip(section, line, Reason::unreadable);
      return;
    }
    map.set(lower(text.substr(0, eq)), text.substr(eq + 1));
  }
  addMapLocal(section, line, (*toks)[0].text, std::move(map));
}

void ModuleParser::addMapLocal(const std::string& section, const std::string& entry, const std::string& pattern,
                               ParamMap map) {
  const std::string* dataType = map.find("data-type");
  if (!dataType || *dataType == "file") {
    const std::string* data = map.find("data");
    const auto stored = resource(section, entry, data ? *data : std::string());
    if (!stored) return;
    map.set("data", *stored);
  }
  std::string line = field(pattern);
  for (const auto& [key, value] : map) line += " " + key + "=" + mitm::quoted(value);
  mapLocal_.push_back(std::move(line));
}

std::optional<std::string> ModuleParser::resource(const std::string& section, const std::string& entry,
                                                  const std::string& key) {
  const bool url = isMitmResourceUrl(key);
  if (url) addResourceUrl(key);
  // A stored name of any other form could name a path outside the
  // resources folder; it counts as no stored copy.
  const std::string* stored = resources_.find(key);
  if (!stored || !isMitmStoredResourceName(*stored)) {
    skip(section, entry, url ? Reason::notDownloaded : Reason::relativeData);
    return std::nullopt;
  }
  return *stored;
}

std::optional<ScriptLine> scriptLine(std::string_view line) {
  std::optional<ParamMap> surge;
  const std::size_t eq = line.find('=');
  if (eq != std::string_view::npos && eq > 0) surge = scriptParams(line.substr(eq + 1));
  std::size_t space = 0;
  while (space < line.size() && line[space] != ' ' && line[space] != '\t' && line[space] != '\n' &&
         line[space] != '\r' && line[space] != '\f' && line[space] != '\v')
    ++space;
  const std::string word = space < line.size() ? lower(line.substr(0, space)) : std::string();
  static constexpr std::string_view kLoonWords[] = {"http-request", "http-response", "cron", "event",
                                                     "generic",      "dns",           "rule", "network-changed"};
  const bool loonWord = std::find(std::begin(kLoonWords), std::end(kLoonWords), word) != std::end(kLoonWords);
  if ((!surge || !surge->contains("type")) && loonWord) {
    std::string rest = trim(line.substr(space));
    std::optional<Token> first;
    if (word == "cron") {
      if (auto m = capture(unquotedCron(), rest)) first = Token{(*m)[0], (*m)[0].size()};
    }
    if (!first) {
      const auto toks = tokens(rest);
      if (toks && !toks->empty()) first = (*toks)[0];
    }
    const bool http = word.starts_with("http-");
    const bool counts = first && (http || first->text.find('=') == std::string::npos);
    if (counts) rest = rest.substr(first->end);
    auto params = scriptParams(rest);
    if (!params || (http && !counts)) return std::nullopt;
    ScriptLine out;
    const std::string* tag = params->find("tag");
    out.name = tag ? *tag : std::string();
    out.type = word;
    const std::string v = counts ? first->text : std::string();
    if (http) {
      params->set("pattern", v);
    } else if (word == "cron") {
      params->set("cronexp", v);
    } else if (word == "event") {
      params->set("event-name", v);
    } else if (word == "network-changed") {
      params->set("event-name", "network-changed");
      out.type = "event";
    } else if (out.name.empty()) {
      out.name = v;
    }
    out.params = std::move(*params);
    return out;
  }
  if (!surge) return std::nullopt;
  ScriptLine out;
  out.name = trim(line.substr(0, eq));
  const std::string* type = surge->find("type");
  out.type = type ? lower(*type) : std::string("generic");
  out.params = std::move(*surge);
  return out;
}

void ModuleParser::declareScript(const std::optional<std::string>& type, const std::string& line) {
  if (type && (isAcceptedScriptType(*type) || type->find('{') != std::string::npos)) declaredScripts_.push_back(line);
}

void ModuleParser::readScript(const std::string& section, const std::string& line, const std::string& sourceLine) {
  if (matches(conditionalPattern(), line) || matches(loonScriptCall(), line)) {
    skip(section, line, Reason::conditional);
    return;
  }
  const bool unchanged = line == sourceLine && lastScript_;
  const auto read = unchanged ? lastScript_ : scriptLine(line);
  if (!read) {
    skip(section, line, Reason::unreadable);
    return;
  }
  const ParamMap& p = read->params;
  if (!isAcceptedScriptType(read->type)) {
    skip(section, line, Reason::scriptType);
    return;
  }
  if (read->type == "event") {
    const std::string* event = p.find("event-name");
    if (!event || !isAcceptedEvent(*event)) {
      skip(section, line, Reason::event);
      return;
    }
  }
  if (const std::string* enable = p.find("enable"); enable && lower(*enable) == "false") {
    skip(section, line, Reason::disabled);
    return;
  }
  ParamMap further;
  for (const char* key : {"requires-body", "binary-body-mode", "max-size", "timeout", "full-header-mode"})
    if (const std::string* v = p.find(key)) further.set(key, *v);
  const auto source = line == sourceLine ? read : scriptLine(sourceLine);
  const std::string* rawArgument = source ? source->params.find("argument") : nullptr;
  if (auto object = objectArgument(rawArgument ? std::optional<std::string>(*rawArgument) : std::nullopt)) {
    further.set("argument-json", object->dump(-1, ' ', false, Json::error_handler_t::replace));
  } else if (const std::string* argument = p.find("argument")) {
    further.set("argument", *argument);
  }
  ParamMap head;
  head.set("type", read->type);
  for (const char* key : {"pattern", "cronexp", "event-name"})
    if (const std::string* v = p.find(key)) head.set(key, *v);
  const std::string* path = p.find("script-path");
  addScript(section, line, read->name, path ? *path : std::string(), head, further);
}

std::optional<Json> ModuleParser::objectArgument(const std::optional<std::string>& text) const {
  if (!text) return std::nullopt;
  const auto list = capture(bracketList(), trim(*text));
  if (!list) return std::nullopt;
  Json out = Json::object();
  const std::string& inside = (*list)[1];
  std::size_t start = 0;
  while (start <= inside.size()) {
    std::size_t comma = inside.find(',', start);
    if (comma == std::string::npos) comma = inside.size();
    const auto braced = capture(bracedName(), trim(std::string_view(inside).substr(start, comma - start)));
    if (!braced) return std::nullopt;
    const std::string& name = (*braced)[1];
    Json value;
    for (const MitmModuleArgument& a : declaredArguments_) {
      if (a.name != name) continue;
      const std::string v = valueOf(a);
      if (a.type == MitmModuleArgumentType::toggle) value = v == "true";
      else if (a.numeric) value = numberOf(v).value_or(Json(v));
      else value = v;
      break;
    }
    out[name] = std::move(value);
    start = comma + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

void ModuleParser::addScript(const std::string& section, const std::string& entry, const std::string& name,
                             const std::string& path, const ParamMap& head, const ParamMap& further) {
  const auto stored = resource(section, entry, path);
  if (!stored) return;
  // The name ends at the first "="; a fallback taken from a decoded URL
  // path is cleaned the same way.
  auto clean = [](std::string n) {
    for (char& c : n)
      if (c == '=' || c == ',') c = ' ';
    return trim(n);
  };
  std::string scriptName = clean(name);
  if (scriptName.empty()) scriptName = clean(lastPathSegment(path));
  ParamMap params = head;
  params.set("script-path", *stored);
  for (const auto& [key, value] : further) params.set(key, value);
  std::string line = scriptName + " = ";
  bool first = true;
  for (const auto& [key, value] : params) {
    // A trailing backslash would hide the closing quote or the next comma
    // from the parameter reader, and that grammar has no way to escape it.
    if (value.ends_with('\\')) {
      skip(section, entry, Reason::unreadable);
      return;
    }
    if (!first) line += ',';
    first = false;
    line += key + "=" + (needsScriptQuoting(value) ? mitm::quoted(value) : value);
  }
  script_.push_back(std::move(line));
}

}  // namespace quorvex::mitm
