#include "app/mitm/module_parser.h"
#include "app/mitm/reject_types.h"

#include <QByteArray>
#include <QRegularExpression>

namespace quorvex::mitm {

namespace {

const QRegularExpression& stashReference() {
  thread_local const QRegularExpression re(QStringLiteral("(\\$?)\\$\\{args\\.(\\w+)(\\|json)?\\}"));
  return re;
}

const QRegularExpression& stashHeaderRewrite() {
  thread_local const QRegularExpression re(
      QStringLiteral("^(\\S+)\\s+(request|response)-(add|del|replace|replace-regex)\\s+(.+)\\z"));
  return re;
}

const QRegularExpression& stashBodyRewrite() {
  thread_local const QRegularExpression re(QStringLiteral("^(\\S+)\\s+(request|response)-(\\S+)\\s+(.+)\\z"));
  return re;
}

const QRegularExpression& jsonNumberText() {
  thread_local const QRegularExpression re(QStringLiteral("^-?(0|[1-9]\\d*)(\\.\\d+)?([eE][+-]?\\d+)?\\z"));
  return re;
}

constexpr std::string_view kIgnoredOverrideKeys[] = {"icon",   "category", "author",  "homepage", "openUrl",
                                                     "manual", "date",     "version", "arguments-version"};

bool isIgnoredOverrideKey(std::string_view key) {
  for (std::string_view k : kIgnoredOverrideKeys)
    if (key == k) return true;
  return false;
}

// Any YAML value as text: texts as they are, null as nothing, the rest as JSON.
std::string plainText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string overrideScriptType(const std::string& type) {
  if (type == "request") return "http-request";
  if (type == "response") return "http-response";
  return type;
}

const Json* member(const Json& map, const std::string& key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

}  // namespace

MitmModuleContent ModuleParser::parseStash(const Json& map, std::string_view text) {
  for (const char* key : {"name", "desc"}) {
    const Json* v = member(map, key);
    if (v && !v->is_null()) meta_.set(key, plainText(*v));
  }
  readDeclarations(splitLines(text));
  const Json* arguments = member(map, "arguments");
  if (arguments) readStashArguments(*arguments);
  const Json* providersValue = member(map, "script-providers");
  const Json providers = providersValue && providersValue->is_object() ? *providersValue : Json::object();
  for (const auto& [key, value] : map.items()) {
    if (key == "http" && value.is_object()) {
      readStashHttp(value, providers);
    } else if (key == "cron" && value.is_object()) {
      for (const auto& [cronKey, cronValue] : value.items()) {
        if (cronKey == "script" && cronValue.is_array()) {
          for (const Json& item : cronValue) readStashScript("cron", item, providers);
        } else {
          skip("cron", cronKey, Reason::setting);
        }
      }
    } else if (key == "rules" && value.is_array()) {
      for (const Json& item : value) {
        const std::string shown = stashLine(item);
        readRule("rules", stashText(item), &shown);
      }
    } else if (key == "name" || key == "desc" || isIgnoredOverrideKey(key) ||
               ((key == "arguments" || key == "script-providers") && value.is_object())) {
      continue;
    } else {
      skip(key, key, Reason::section);
    }
  }
  return content();
}

std::string ModuleParser::stashText(const Json& value) const {
  std::string text = plainText(value);
  if (text.find("${args.") == std::string::npos) return text;
  const QString source = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  QString out;
  qsizetype at = 0;
  auto it = stashReference().globalMatch(source);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += source.mid(at, m.capturedStart() - at);
    at = m.capturedEnd();
    const std::string name = m.captured(2).toLatin1().toStdString();
    const MitmModuleArgument* argument = nullptr;
    for (const MitmModuleArgument& a : yamlArguments_) {
      if (a.name == name) {
        argument = &a;
        break;
      }
    }
    if (!m.captured(1).isEmpty() || !argument) {
      out += m.captured(0).mid(m.capturedLength(1));
      continue;
    }
    const std::string value = valueOf(*argument);
    std::string put = value;
    if (!m.captured(3).isEmpty()) {
      if (argument->type == MitmModuleArgumentType::toggle) put = value == "true" ? "true" : "false";
      else if (argument->numeric && matches(jsonNumberText(), value)) put = value;
      else put = Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    out += QString::fromLatin1(put.data(), static_cast<qsizetype>(put.size()));
  }
  out += source.mid(at);
  return out.toLatin1().toStdString();
}

std::string ModuleParser::stashLine(const Json& item) {
  if (item.is_string()) return item.get<std::string>();
  return item.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void ModuleParser::readStashArguments(const Json& value) {
  if (!value.is_object()) return;
  for (const auto& [name, spec] : value.items()) {
    if (!spec.is_object()) continue;
    MitmModuleArgument argument;
    argument.name = name;
    const Json* type = member(spec, "type");
    const std::string typeText = type ? plainText(*type) : std::string();
    if (typeText == "select") argument.type = MitmModuleArgumentType::select;
    else if (typeText == "switch") argument.type = MitmModuleArgumentType::toggle;
    TextList options;
    bool allIntegers = true;
    if (const Json* list = member(spec, "options"); list && list->is_array()) {
      for (const Json& item : *list) {
        const Json* option = &item;
        if (item.is_object()) option = member(item, "value");
        if (!option || option->is_null()) continue;
        if (!option->is_number_integer()) allIntegers = false;
        options.push_back(plainText(*option));
      }
    }
    if (const Json* d = member(spec, "default"); d && !d->is_null()) argument.defaultValue = plainText(*d);
    else if (argument.type == MitmModuleArgumentType::toggle) argument.defaultValue = "false";
    else if (!options.empty()) argument.defaultValue = options[0];
    for (auto [key, into] : {std::pair{"title", &argument.title}, std::pair{"description", &argument.description}}) {
      const Json* v = member(spec, key);
      if (v && v->is_string() && !v->get<std::string>().empty()) *into = v->get<std::string>();
    }
    const Json* valueType = member(spec, "value-type");
    argument.numeric = (valueType && plainText(*valueType) == "integer") || (!options.empty() && allIntegers);
    if (argument.type == MitmModuleArgumentType::select) argument.options = std::move(options);
    yamlArguments_.push_back(std::move(argument));
  }
}

void ModuleParser::readStashHttp(const Json& http, const Json& providers) {
  for (const auto& [key, value] : http.items()) {
    const bool known = key == "mitm" || key == "url-rewrite" || key == "rewrite" || key == "header-rewrite" ||
                       key == "body-rewrite" || key == "mock" || key == "script";
    if (!known || !value.is_array()) {
      skip("http", key, Reason::setting);
      continue;
    }
    for (const Json& item : value) {
      if (key == "mock") {
        readStashMock(key, item);
      } else if (key == "script") {
        readStashScript(key, item, providers);
      } else if (const std::string text = stashText(item); text.find_first_of("\r\n") != std::string::npos) {
        // A text over more than one line cannot become one entry line.
        skip(key, text, Reason::unreadable);
      } else if (key == "mitm") {
        std::string host = trim(text);
        if (host.ends_with(":*")) host = trim(std::string_view(host).substr(0, host.size() - 2));
        if (!host.empty()) appendedHostnames_.push_back(std::move(host));
      } else if (key == "header-rewrite") {
        readStashHeaderRewrite(key, text);
      } else if (key == "body-rewrite") {
        readStashBodyRewrite(key, text);
      } else {
        readStashUrlRewrite(key, text);
      }
    }
  }
}

void ModuleParser::readStashUrlRewrite(const std::string& key, const std::string& line) {
  const auto toks = tokens(line);
  if (toks && !toks->empty()) {
    const std::vector<Token>& t = *toks;
    const std::string last = lower(t.back().text);
    if (t.size() > 1 && isRejectRewrite(last)) {
      urlRewrite_.push_back(field(t[0].text) + " " + last);
      return;
    }
    if (t.size() == 3 && (last == "302" || last == "307" || last == "transparent")) {
      urlRewrite_.push_back(field(t[0].text) + " " + field(t[1].text) + " " +
                            (last == "transparent" ? std::string("header") : last));
      return;
    }
  }
  skip(key, line, Reason::unreadable);
}

void ModuleParser::readStashHeaderRewrite(const std::string& key, const std::string& line) {
  const auto g = capture(stashHeaderRewrite(), line);
  if (!g) {
    skip(key, line, Reason::unreadable);
    return;
  }
  headerRewrite_.push_back("http-" + (*g)[2] + " " + field((*g)[1]) + " header-" + (*g)[3] + " " + (*g)[4]);
}

void ModuleParser::readStashBodyRewrite(const std::string& key, const std::string& line) {
  const auto g = capture(stashBodyRewrite(), line);
  if (g && (*g)[3] == "replace-regex") {
    bodyRewrite_.push_back("http-" + (*g)[2] + " " + field((*g)[1]) + " " + (*g)[4]);
  } else if (g && (*g)[3] == "jq") {
    skip(key, line, Reason::jq);
  } else if (g && (*g)[3].starts_with("json-")) {
    skip(key, line, Reason::jsonBody);
  } else {
    skip(key, line, Reason::unreadable);
  }
}

void ModuleParser::readStashMock(const std::string& key, const Json& item) {
  const std::string entry = stashLine(item);
  const Json* match = member(item, "match");
  if (!match || match->is_null()) {
    skip(key, entry, Reason::unreadable);
    return;
  }
  const std::string pattern = stashText(*match);
  const Json* textValue = member(item, "text");
  const std::string text = textValue ? stashText(*textValue) : std::string();
  ParamMap map;
  if (const Json* b64 = member(item, "base64"); b64 && !b64->is_null()) {
    map.set("data-type", "base64");
    map.set("data", stashText(*b64));
  } else if (text.find_first_of("\r\n") != std::string::npos) {
    map.set("data-type", "base64");
    map.set("data", QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())).toBase64().toStdString());
  } else {
    map.set("data-type", "text");
    map.set("data", text);
  }
  if (const Json* status = member(item, "status-code")) map.set("status-code", stashText(*status));
  if (const Json* headers = member(item, "headers"); headers && headers->is_object() && !headers->empty()) {
    std::string joined;
    for (const auto& [name, value] : headers->items()) {
      if (!joined.empty()) joined += '|';
      joined += name + ":" + stashText(value);
    }
    map.set("header", joined);
  }
  addMapLocal(key, entry, pattern, std::move(map));
}

void ModuleParser::readStashScript(const std::string& section, const Json& item, const Json& providers) {
  const std::string entry = stashLine(item);
  if (!item.is_object()) {
    skip(section, entry, Reason::unreadable);
    return;
  }
  const bool cron = section == "cron";
  std::string type = "cron";
  if (cron) {
    declareScript(type, entry);
  } else {
    const Json* raw = member(item, "type");
    declareScript(overrideScriptType(lower(raw ? plainText(*raw) : std::string())), entry);
    type = overrideScriptType(lower(raw ? stashText(*raw) : std::string()));
    if (type != "http-request" && type != "http-response") {
      skip(section, entry, Reason::scriptType);
      return;
    }
  }
  const Json* nameValue = member(item, "name");
  const std::string name = nameValue ? stashText(*nameValue) : std::string();
  const Json* provider = member(providers, name);
  const Json* url = provider && provider->is_object() ? member(*provider, "url") : nullptr;
  const std::string path = url ? stashText(*url) : std::string();
  ParamMap head;
  head.set("type", type);
  if (cron) {
    if (const Json* v = member(item, "cron")) head.set("cronexp", stashText(*v));
  } else if (const Json* v = member(item, "match")) {
    head.set("pattern", stashText(*v));
  }
  ParamMap further;
  for (auto [from, to] : {std::pair{"require-body", "requires-body"}, std::pair{"binary-mode", "binary-body-mode"},
                          std::pair{"max-size", "max-size"}, std::pair{"timeout", "timeout"}})
    if (const Json* v = member(item, from)) further.set(to, stashText(*v));
  if (const Json* v = member(item, "argument")) {
    std::string argument = stashText(*v);
    if (!argument.empty()) further.set("argument", std::move(argument));
  }
  addScript(section, entry, name, path, head, further);
}

}  // namespace quorvex::mitm
