#include "app/models/yaml_io.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <regex>
#include <unordered_set>

namespace quorvex {

namespace {

bool allOf(std::string_view s, std::size_t from, bool (*pred)(char)) {
  if (from >= s.size()) return false;
  for (std::size_t i = from; i < s.size(); ++i)
    if (!pred(s[i])) return false;
  return true;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOct(char c) { return c >= '0' && c <= '7'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<Json> parseInteger(const std::string& t, std::size_t from, int base, bool negative) {
  std::uint64_t v = 0;
  const auto r = std::from_chars(t.data() + from, t.data() + t.size(), v, base);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  if (negative) {
    if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) + 1) return std::nullopt;
    return Json(static_cast<Int>(0 - v));
  }
  if (v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return Json(static_cast<Int>(v));
  return Json(v);
}

bool isFloatText(const std::string& t) {
  static const std::regex re(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
  return std::regex_match(t, re);
}

class Converter {
 public:
  explicit Converter(const YamlLimits& limits) : limits_(limits) {}

  Json convert(const YAML::Node& node, int depth) {
    if (depth > limits_.maxDepth) throw FormatException("YAML is nested too deeply");
    if (++nodes_ > limits_.maxNodes) throw FormatException("YAML has too many nodes");
    switch (node.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null: return nullptr;
      case YAML::NodeType::Scalar: return scalar(node);
      case YAML::NodeType::Sequence: {
        Json out = Json::array();
        for (const auto& item : node) out.push_back(convert(item, depth + 1));
        return out;
      }
      case YAML::NodeType::Map: {
        Json out = Json::object();
        std::unordered_set<std::string> seen;
        for (const auto& entry : node) {
          std::string key = keyText(entry.first);
          Json value = convert(entry.second, depth + 1);
          if (seen.insert(key).second) {
            json::appendNew(out, std::move(key), std::move(value));
          } else {
            out[key] = std::move(value);  // a repeated key: the later value wins
          }
        }
        return out;
      }
    }
    return nullptr;
  }

 private:
  static Json scalar(const YAML::Node& node) {
    const std::string& tag = node.Tag();
    const std::string& text = node.Scalar();
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return text;
    return resolvePlainScalar(text);
  }

  std::string keyText(const YAML::Node& key) {
    if (key.IsScalar()) return key.Scalar();
    if (key.IsNull()) return "null";
    return convert(key, 0).dump();
  }

  const YamlLimits& limits_;
  std::size_t nodes_ = 0;
};

void writeString(std::string& out, const std::string& s) {
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool plainKey(const std::string& k) {
  if (k.empty()) return false;
  for (char c : k) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '_' ||
                    c == '.' || c == '/';
    if (!ok) return false;
  }
  if (k[0] == '-' || k[0] == '.') return false;
  return resolvePlainScalar(k).is_string();
}

void writeScalar(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      if (std::isnan(d)) out += ".nan";
      else if (std::isinf(d)) out += d > 0 ? ".inf" : "-.inf";
      else out += v.dump();
      break;
    }
    case Json::value_t::string: writeString(out, v.get_ref<const std::string&>()); break;
    case Json::value_t::object: out += "{}"; break;
    case Json::value_t::array: out += "[]"; break;
    default: out += v.dump(); break;
  }
}

bool isBlock(const Json& v) { return (v.is_object() || v.is_array()) && !v.empty(); }

void writeBlock(std::string& out, const Json& v, std::size_t indent);

void writeItemValue(std::string& out, const Json& v, std::size_t indent) {
  // First line of a nested block continues after "- ".
  std::string nested;
  writeBlock(nested, v, indent + 2);
  out += nested.substr(indent + 2);
}

void writeBlock(std::string& out, const Json& v, std::size_t indent) {
  const std::string pad(indent, ' ');
  if (v.is_object()) {
    for (const auto& [k, item] : v.items()) {
      out += pad;
      if (plainKey(k)) out += k; else writeString(out, k);
      out += ':';
      if (isBlock(item)) {
        out += '\n';
        writeBlock(out, item, indent + 2);
      } else {
        out += ' ';
        writeScalar(out, item);
        out += '\n';
      }
    }
  } else {
    for (const auto& item : v) {
      out += pad;
      out += "- ";
      if (isBlock(item)) {
        writeItemValue(out, item, indent);
      } else {
        writeScalar(out, item);
        out += '\n';
      }
    }
  }
}

}  // namespace

Json resolvePlainScalar(const std::string& t) {
  if (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL") return nullptr;
  if (t == "true" || t == "True" || t == "TRUE") return true;
  if (t == "false" || t == "False" || t == "FALSE") return false;
  if (t.size() > 2 && t[0] == '0' && t[1] == 'o' && allOf(t, 2, isOct)) {
    if (auto v = parseInteger(t, 2, 8, false)) return *v;
  }
  if (t.size() > 2 && t[0] == '0' && t[1] == 'x' && allOf(t, 2, isHex)) {
    if (auto v = parseInteger(t, 2, 16, false)) return *v;
  }
  const bool sign = t[0] == '-' || t[0] == '+';
  if (allOf(t, sign ? 1 : 0, isDigit)) {
    if (auto v = parseInteger(t, sign ? 1 : 0, 10, t[0] == '-')) return *v;
    return std::strtod(t.c_str(), nullptr);  // beyond 64 bits: a float
  }
  const std::string_view body = std::string_view(t).substr(sign ? 1 : 0);
  if (body == ".inf" || body == ".Inf" || body == ".INF")
    return t[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (t == ".nan" || t == ".NaN" || t == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  if (isFloatText(t)) return std::strtod(t.c_str(), nullptr);
  return t;
}

Json readYaml(std::string_view text, const YamlLimits& limits) {
  if (text.size() > limits.maxBytes) throw FormatException("YAML text is too large");
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::DeepRecursion&) {
    throw FormatException("YAML is nested too deeply");
  }
  Converter converter(limits);
  return converter.convert(root, 0);
}

std::string writeYaml(const Json& value) {
  std::string out;
  if (isBlock(value)) {
    writeBlock(out, value, 0);
  } else {
    writeScalar(out, value);
    out += '\n';
  }
  return out;
}

}  // namespace quorvex
