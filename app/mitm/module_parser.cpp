#include "app/mitm/module_parser.h"

#include "app/models/yaml_io.h"

#include <QRegularExpression>
#include <yaml-cpp/exceptions.h>

namespace quorvex::mitm {

namespace {

const QRegularExpression& loonOptionPattern() {
  thread_local const QRegularExpression re(QStringLiteral("^(tag|desc|type)\\s*=\\s*(.*)\\z"));
  return re;
}

const QRegularExpression& jqLinePattern() {
  thread_local const QRegularExpression re(QStringLiteral("^http-(request|response)-jq\\s"));
  return re;
}

OptionalText nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Meta texts: a written "\n" is a line break.
OptionalText metaText(const TextMap& meta, const char* key) {
  const std::string* v = meta.find(key);
  if (!v) return std::nullopt;
  return nonEmpty(trim(replaceAll(*v, "\\n", "\n")));
}

}  // namespace

std::optional<Json> stashOverride(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (sectionName(trim(text.substr(start, end - start)))) return std::nullopt;
    start = end + 1;
  }
  Json doc;
  try {
    doc = yaml::loadPlainYaml(text, YamlLimits{kMaxModuleYamlBytes, 64, kMaxModuleYamlNodes});
  } catch (const FormatException&) {
    return std::nullopt;
  } catch (const YAML::Exception&) {
    return std::nullopt;
  }
  if (!doc.is_object()) return std::nullopt;
  for (const char* key : {"http", "script-providers", "cron", "rules", "tiles"})
    if (doc.contains(key)) return doc;
  return std::nullopt;
}

ModuleParser::ModuleParser(TextMap resources, TextMap values)
    : resources_(std::move(resources)), values_(std::move(values)) {}

MitmModuleContent ModuleParser::parse(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  readDeclarations(lines);
  std::optional<std::string> section;
  std::string sectionKey;  // lower-cased
  for (std::string_view raw : lines) {
    const std::string line = trim(raw);
    if (auto name = sectionName(line)) {
      section = std::move(name);
      sectionKey = lower(*section);
      continue;
    }
    if (line.empty() || isComment(line)) continue;
    if (!section) {
      readQuantumultX(line);  // what it cannot take is dropped quietly
      continue;
    }
    if (sectionKey == "script") {
      if (line.find('{') != std::string::npos) {
        declaredScripts_.push_back(line);
      } else {
        // Without "{" substitution leaves the line as it is: the script
        // reader takes this reading instead of repeating it.
        lastScript_ = scriptLine(line);
        declareScript(lastScript_ ? std::optional<std::string>(lastScript_->type) : std::nullopt, line);
      }
    }
    const auto substituted = substitute(line);
    if (!substituted) {
      skip(*section, line, Reason::unreadable);
      continue;
    }
    const std::string entry = trim(*substituted);
    if (!entry.empty() && !isComment(entry)) readLine(sectionKey, *section, entry, line);
    lastScript_.reset();
  }
  return content();
}

void ModuleParser::readDeclarations(const std::vector<std::string_view>& lines) {
  std::string section;
  for (std::string_view raw : lines) {
    const std::string line = trim(raw);
    if (auto name = sectionName(line)) {
      section = lower(*name);
    } else if (line.starts_with("#!")) {
      readMeta(std::string_view(line).substr(2));
    } else if (section == "argument" && !line.empty() && !isComment(line)) {
      if (auto argument = loonArgument(line)) declaredArguments_.push_back(std::move(*argument));
    }
  }
  const std::string* list = meta_.find("arguments");
  for (const std::string& item : splitArguments(list ? *list : std::string())) {
    const std::size_t colon = item.find(':');
    MitmModuleArgument argument;
    argument.name = trim(std::string_view(item).substr(0, colon));
    if (argument.name.empty()) continue;
    if (colon != std::string::npos) argument.defaultValue = unquote(trim(std::string_view(item).substr(colon + 1)));
    if (argument.defaultValue == "true" || argument.defaultValue == "false")
      argument.type = MitmModuleArgumentType::toggle;
    inlineArguments_.push_back(std::move(argument));
  }
}

void ModuleParser::readMeta(std::string_view rest) {
  const std::size_t eq = rest.find('=');
  if (eq == std::string_view::npos || eq == 0) return;
  const std::string key = lower(trim(rest.substr(0, eq)));
  std::string value = trim(rest.substr(eq + 1));
  if (key == "input") {
    // A nameless argument would turn every "{}" of the module into its value.
    if (value.empty()) return;
    MitmModuleArgument argument;
    argument.name = std::move(value);
    declaredArguments_.push_back(std::move(argument));
  } else if (key == "select") {
    std::vector<std::string> items = splitArguments(value);
    for (std::string& item : items) item = unquote(item);
    if (items.size() < 2 || items[0].empty()) return;
    MitmModuleArgument argument;
    argument.name = items[0];
    argument.type = MitmModuleArgumentType::select;
    argument.defaultValue = items[1];
    argument.options.assign(items.begin() + 1, items.end());
    declaredArguments_.push_back(std::move(argument));
  } else if (!meta_.contains(key)) {
    meta_.set(key, std::move(value));
  }
}

std::optional<MitmModuleArgument> ModuleParser::loonArgument(std::string_view line) const {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  MitmModuleArgument argument;
  argument.name = trim(line.substr(0, eq));
  const std::vector<std::string> parts = splitArguments(line.substr(eq + 1));
  if (argument.name.empty() || parts.empty()) return std::nullopt;
  const std::string kind = lower(parts[0]);
  std::vector<std::string> values;
  std::string title;
  std::string description;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (auto option = capture(loonOptionPattern(), parts[i])) {
      const std::string& which = (*option)[1];
      if (which == "tag") title = unquote(trim((*option)[2]));
      else if (which == "desc") description = unquote(trim((*option)[2]));
      else argument.numeric = lower(trim((*option)[2])) == "number";
    } else {
      values.push_back(unquote(parts[i]));
    }
  }
  if (kind == "select") argument.type = MitmModuleArgumentType::select;
  else if (kind == "switch") argument.type = MitmModuleArgumentType::toggle;
  if (argument.type == MitmModuleArgumentType::toggle) {
    argument.defaultValue = "false";
    for (const std::string& v : values) {
      if (v == "true" || v == "false") {
        argument.defaultValue = v;
        break;
      }
    }
  } else if (!values.empty()) {
    argument.defaultValue = values[0];
  }
  if (argument.type == MitmModuleArgumentType::select) argument.options = values;
  argument.title = nonEmpty(std::move(title));
  argument.description = nonEmpty(std::move(description));
  return argument;
}

std::string ModuleParser::valueOf(const MitmModuleArgument& argument) const {
  if (const std::string* v = values_.find(argument.name)) return *v;
  return argument.defaultValue;
}

std::optional<std::string> ModuleParser::substitute(const std::string& line) const {
  if (line.find('{') == std::string::npos) return line;
  // Values may hold later placeholders; without a cap a few arguments whose
  // values repeat the next placeholder grow a line exponentially.
  const std::size_t limit = line.size() + kMaxSubstitutionGrowth;
  std::string out = line;
  auto put = [&](const std::string& placeholder, const std::string& value) {
    if (out.find(placeholder) == std::string::npos) return true;
    out = replaceAll(out, placeholder, value);
    return out.size() <= limit;
  };
  for (const MitmModuleArgument& a : inlineArguments_)
    if (!put("{{{" + a.name + "}}}", valueOf(a))) return std::nullopt;
  for (const MitmModuleArgument& a : declaredArguments_) {
    const std::string value = valueOf(a);
    if (!put("${" + a.name + "}", value) || !put("{" + a.name + "}", value)) return std::nullopt;
  }
  return out;
}

void ModuleParser::readLine(const std::string& name, const std::string& section, const std::string& line,
                            const std::string& source) {
  if (name == "argument") return;
  if (name == "rule") {
    readRule(section, line);
  } else if (name == "url rewrite") {
    urlRewrite_.push_back(line);
  } else if (name == "header rewrite") {
    headerRewrite_.push_back(line);
  } else if (name == "body rewrite") {
    if (matches(jqLinePattern(), line)) skip(section, line, Reason::jq);
    else bodyRewrite_.push_back(line);
  } else if (name == "map local") {
    readMapLocal(section, line);
  } else if (name == "rewrite") {
    readLoonRewrite(section, line);
  } else if (name == "mitm") {
    readMitm(section, line);
  } else if (name == "script") {
    readScript(section, line, source);
  } else if (name == "rewrite_local" || name == "filter_local" || name == "task_local") {
    if (!readQuantumultX(line)) skip(section, line, Reason::unreadable);
  } else {
    skip(section, line, Reason::section);
  }
}

void ModuleParser::skip(std::string section, std::string entry, Reason reason) {
  MitmModuleSkip s;
  s.section = std::move(section);
  s.entry = std::move(entry);
  s.reason = reason;
  skipped_.push_back(std::move(s));
}

void ModuleParser::addResourceUrl(const std::string& url) {
  if (seenUrls_.insert(url).second) resourceUrls_.insert(url);
}

MitmModuleContent ModuleParser::content() const {
  MitmModuleContent c;
  c.name = metaText(meta_, "name");
  c.desc = metaText(meta_, "desc");
  c.system = metaText(meta_, "system");
  c.argumentsDesc = metaText(meta_, "arguments-desc");
  c.arguments = inlineArguments_;
  c.arguments.insert(c.arguments.end(), declaredArguments_.begin(), declaredArguments_.end());
  c.arguments.insert(c.arguments.end(), yamlArguments_.begin(), yamlArguments_.end());
  c.insertedHostnames = insertedHostnames_;
  c.appendedHostnames = appendedHostnames_;
  c.urlRewrite = urlRewrite_;
  c.headerRewrite = headerRewrite_;
  c.bodyRewrite = bodyRewrite_;
  c.mapLocal = mapLocal_;
  c.script = script_;
  c.declaredScripts = declaredScripts_;
  c.rules = rules_;
  c.resourceUrls = resourceUrls_;
  c.skipped = skipped_;
  return c;
}

}  // namespace quorvex::mitm
