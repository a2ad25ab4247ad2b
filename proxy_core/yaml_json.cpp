#include "proxy_core/yaml_json.h"

#include "proxy_core/core_error.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace quorvex::core {

namespace {

constexpr int kMaxDepth = 100;
constexpr long kMaxNodes = 1'000'000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIntText(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (!isDigit(s[i])) return false;
  }
  return true;
}

// [-+]? ( \.[0-9]+ | [0-9]+ ( \.[0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool isFloatText(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  size_t intDigits = 0, fracDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
    if (intDigits == 0 && fracDigits == 0) return false;
  } else if (intDigits == 0) {
    return false;
  }
  if (intDigits == 0 && fracDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// Plain scalar resolution of the YAML 1.2 core schema.
Json resolvePlain(const std::string& s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return nullptr;
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  if (isIntText(s)) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno == 0 && end && *end == '\0') return v;
    return std::strtod(s.c_str(), nullptr);
  }
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o')) {
    const int base = s[1] == 'x' ? 16 : 8;
    bool ok = true;
    for (size_t i = 2; i < s.size(); ++i) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
      bool digit = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '7');
      if (!digit) ok = false;
    }
    if (ok && s.size() <= 18) return std::stoll(s.substr(2), nullptr, base);
  }
  if (isFloatText(s)) return std::strtod(s.c_str(), nullptr);
  if (s == ".inf" || s == ".Inf" || s == ".INF" || s == "+.inf") return std::numeric_limits<double>::infinity();
  if (s == "-.inf" || s == "-.Inf" || s == "-.INF") return -std::numeric_limits<double>::infinity();
  return s;
}

// The text with each ill-formed UTF-8 sequence (its maximal part) replaced
// by U+FFFD. yaml-cpp passes stray bytes of a UTF-8 stream through, and
// writes code units above U+10FFFF of a UTF-32 stream as bytes no UTF-8
// reader accepts; read back, those would change from one pass to the next.
std::string wellFormedUtf8(const std::string& s) {
  auto cont = [&](size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    if (k >= s.size()) return false;
    const auto b = static_cast<unsigned char>(s[k]);
    return b >= lo && b <= hi;
  };
  // The length of the well-formed sequence at i, or minus the length of the ill-formed part.
  auto sequence = [&](size_t i) -> long {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(i + 1) ? 2 : -1;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
      const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
      if (!cont(i + 1, lo, hi)) return -1;
      return cont(i + 2) ? 3 : -2;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
      const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
      if (!cont(i + 1, lo, hi)) return -1;
      if (!cont(i + 2)) return -2;
      return cont(i + 3) ? 4 : -3;
    }
    return -1;
  };
  size_t i = 0;
  while (i < s.size()) {
    const long n = sequence(i);
    if (n < 0) break;
    i += static_cast<size_t>(n);
  }
  if (i == s.size()) return s;
  std::string out = s.substr(0, i);
  while (i < s.size()) {
    const long n = sequence(i);
    if (n > 0) {
      out.append(s, i, static_cast<size_t>(n));
      i += static_cast<size_t>(n);
    } else {
      out += "\xEF\xBF\xBD";
      i += static_cast<size_t>(-n);
    }
  }
  return out;
}

// Builds JSON straight from parser events: aliases are copied from their
// anchors with their node counts charged to the budget, so expansion bombs
// stop at the limit without walking shared nodes again and again.
class Builder : public YAML::EventHandler {
 public:
  Json take() { return std::move(root_); }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { add(nullptr, anchor, 1, "~"); }
  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
    auto it = anchors_.find(anchor);
    if (it == anchors_.end()) throw CoreError("config_invalid", "YAML alias without an anchor");
    // Check before copying: the copy itself is what a bomb inflates.
    if (nodes_ + it->second.second > kMaxNodes) throw CoreError("config_invalid", "YAML document is too large");
    // The key text of an aliased collection.
    const Json& value = it->second.first;
    add(value, YAML::NullAnchor, it->second.second,
        value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor, const std::string& read) override {
    const bool text = tag == "!" || tag == "tag:yaml.org,2002:str" || tag == "!!str";
    const std::string value = wellFormedUtf8(read);
    add(text ? Json(value) : resolvePlain(value), anchor, 1, value);
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
    open(Json::array(), false, anchor);
  }
  void OnSequenceEnd() override { close(); }
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
    open(Json::object(), true, anchor);
  }
  void OnMapEnd() override { close(); }

 private:
  // An open mapping keeps its members in a plain list with an index by key
  // until it closes: the ordered object looks keys up one by one, which
  // made a large mapping (a "hosts" map of 100k names) quadratic.
  struct Frame {
    Json value;
    bool map = false;
    YAML::anchor_t anchor = YAML::NullAnchor;
    long nodes = 1;
    bool haveKey = false;
    std::string key;
    std::vector<std::pair<std::string, Json>> members;
    std::unordered_map<std::string, size_t> index;

    bool has(const std::string& k) const { return index.count(k) > 0; }
    // A repeated key keeps its first place and takes the later value.
    void set(std::string k, Json v) {
      auto [it, fresh] = index.try_emplace(k, members.size());
      if (fresh) members.emplace_back(std::move(k), std::move(v));
      else members[it->second].second = std::move(v);
    }
    Json take() {
      if (!map) return std::move(value);
      Json out = Json::object();
      // The keys are unique already: append without the object's own search.
      auto& list = static_cast<std::vector<std::pair<const std::string, Json>>&>(out.get_ref<Json::object_t&>());
      list.reserve(members.size());
      for (auto& [k, v] : members) list.emplace_back(std::move(k), std::move(v));
      return out;
    }
  };

  void open(Json value, bool map, YAML::anchor_t anchor) {
    if (stack_.size() >= static_cast<size_t>(kMaxDepth)) throw CoreError("config_invalid", "YAML nesting is too deep");
    charge(1);
    Frame f;
    f.value = std::move(value);
    f.map = map;
    f.anchor = anchor;
    stack_.push_back(std::move(f));
  }

  void close() {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    nodes_ -= f.nodes;  // charged already while filling; add() charges again
    add(f.take(), f.anchor, f.nodes, "");
  }

  void charge(long n) {
    nodes_ += n;
    if (nodes_ > kMaxNodes) throw CoreError("config_invalid", "YAML document is too large");
  }

  void add(Json value, YAML::anchor_t anchor, long nodes, const std::string& raw) {
    charge(nodes);
    if (anchor != YAML::NullAnchor) anchors_[anchor] = {value, nodes};
    if (stack_.empty()) {
      root_ = std::move(value);
      return;
    }
    Frame& top = stack_.back();
    top.nodes += nodes;
    if (!top.map) {
      top.value.push_back(std::move(value));
      return;
    }
    if (!top.haveKey) {
      top.key = value.is_string()       ? value.get<std::string>()
                : value.is_structured() ? value.dump(-1, ' ', false, Json::error_handler_t::replace)
                                        : raw;
      top.haveKey = true;
      return;
    }
    top.haveKey = false;
    if (top.key == "<<") {
      // Merge keys: keys of the mapping itself win.
      auto mergeOne = [&](const Json& m) {
        if (!m.is_object()) return;
        for (const auto& [k, v] : m.items()) {
          if (!top.has(k)) top.set(k, v);
        }
      };
      if (value.is_array()) {
        for (const auto& m : value) mergeOne(m);
      } else {
        mergeOne(value);
      }
      return;
    }
    top.set(std::move(top.key), std::move(value));
  }

  std::vector<Frame> stack_;
  Json root_;
  std::map<YAML::anchor_t, std::pair<Json, long>> anchors_;
  long nodes_ = 0;
};

bool needsQuotes(const std::string& s) {
  if (s.empty()) return true;
  Json r = resolvePlain(s);
  if (!r.is_string()) return true;
  // Leading/trailing blanks and indicator characters are safer quoted.
  if (s.front() == ' ' || s.back() == ' ') return true;
  static const std::string indicators = "-?:,[]{}#&*!|>'\"%@`";
  if (indicators.find(s.front()) != std::string::npos) return true;
  if (s.find(": ") != std::string::npos || s.find(" #") != std::string::npos) return true;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

void emit(YAML::Emitter& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      out << YAML::Null;
      break;
    case Json::value_t::boolean:
      out << (v.get<bool>() ? "true" : "false");
      break;
    case Json::value_t::number_integer:
      out << v.get<long long>();
      break;
    case Json::value_t::number_unsigned:
      out << v.get<unsigned long long>();
      break;
    case Json::value_t::number_float: {
      double d = v.get<double>();
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        out << static_cast<long long>(d);
      } else {
        out << d;
      }
      break;
    }
    case Json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      if (needsQuotes(s)) out << YAML::DoubleQuoted << s;
      else out << s;
      break;
    }
    case Json::value_t::array:
      if (v.empty()) {
        out << YAML::Flow << YAML::BeginSeq << YAML::EndSeq;
        break;
      }
      out << YAML::BeginSeq;
      for (const auto& item : v) emit(out, item);
      out << YAML::EndSeq;
      break;
    case Json::value_t::object:
      if (v.empty()) {
        out << YAML::Flow << YAML::BeginMap << YAML::EndMap;
        break;
      }
      out << YAML::BeginMap;
      for (const auto& [k, item] : v.items()) {
        out << YAML::Key;
        // An implicit key ends within 1024 characters, escapes included (up to
        // ten for a byte): a longer one is written as an explicit "? key".
        if (k.size() > 100) out << YAML::LongKey;
        if (needsQuotes(k)) out << YAML::DoubleQuoted << k;
        else out << k;
        out << YAML::Value;
        emit(out, item);
      }
      out << YAML::EndMap;
      break;
    default:
      out << YAML::Null;
      break;
  }
}

}  // namespace

Json yamlToJson(const std::string& text) {
  std::istringstream in(text);
  Builder builder;
  try {
    YAML::Parser parser(in);
    parser.HandleNextDocument(builder);
  } catch (const YAML::Exception& e) {
    // The position and reason in our words; the reader's own text names the library.
    std::string where;
    if (!e.mark.is_null())
      where = " at line " + std::to_string(e.mark.line + 1) + ", column " + std::to_string(e.mark.column + 1);
    throw CoreError("config_invalid", "YAML error" + where + ": " + e.msg);
  }
  return builder.take();
}

std::string jsonToYaml(const Json& value) {
  YAML::Emitter out;
  out.SetIndent(2);
  emit(out, value);
  std::string s = out.c_str();
  if (s.empty() || s.back() != '\n') s += '\n';
  return s;
}

}  // namespace quorvex::core
