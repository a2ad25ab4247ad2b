/*
 * Reads YAML text into Json and writes Json back as YAML. Reading goes through readDocument: the
 * size is checked, yaml-cpp parses, and one Converter turns the node tree into Json under depth
 * and node limits, with resolvePlainScalar typing the unquoted scalars. There are two writers. The
 * one in quorvex writes every string value as a quoted JSON string, while the one in quorvex::yaml
 * also uses literal blocks and its own number layout. Both share the key length limit.
 */
#include "app/models/yaml_io.h"

#include "app/models/yaml_error.h"
#include "app/models/utf8.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <regex>
#include <unordered_map>
#include <unordered_set>

namespace quorvex {

namespace {

// False when nothing is left from that index on, so a lone "-" is not taken for a number.
bool allOf(std::string_view s, std::size_t from, bool (*pred)(char)) {
  if (from >= s.size()) return false;
  for (std::size_t i = from; i < s.size(); ++i)
    if (!pred(s[i])) return false;
  return true;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOct(char c) { return c >= '0' && c <= '7'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads the magnitude as unsigned, with from placed after any sign or prefix. Null means that it
// does not fit, and the caller decides what the text becomes then.
std::optional<Json> parseInteger(const std::string& t, std::size_t from, int base, bool negative) {
  std::uint64_t v = 0;
  const auto r = std::from_chars(t.data() + from, t.data() + t.size(), v, base);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  if (negative) {
    // The lowest Int has a magnitude one above the highest, so 9223372036854775808 passes here
    // only when negative. Unsigned 0 - v then wraps to the right bits.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) + 1) return std::nullopt;
    return Json(static_cast<Int>(0 - v));
  }
  if (v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return Json(static_cast<Int>(v));
  // Positive values between the Int maximum and the 64-bit unsigned maximum stay exact as
  // unsigned.
  return Json(v);
}

bool isFloatText(const std::string& t) {
  // Matches "1.", ".5" and "1e3", but not "." or "1e". Static, so the pattern is compiled once.
  static const std::regex re(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
  return std::regex_match(t, re);
}

// Meant for one document: the node count builds up over the whole conversion. It keeps a reference
// to the limits, which must outlive it.
class Converter {
 public:
  explicit Converter(const YamlLimits& limits, bool mergeKeys = false) : limits_(limits), mergeKeys_(mergeKeys) {}

  Json convert(const YAML::Node& node, int depth) {
    if (depth > limits_.maxDepth) throw FormatException("YAML is nested too deeply");
    // An aliased node counts each time it is reached, so a short text whose aliases multiply is
    // stopped as well.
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
        std::vector<YAML::Node> merged;
        for (const auto& entry : node) {
          std::string key = keyText(entry.first);
          // Sources are only collected here. They are merged after the loop, when all the map's
          // own keys are known, wherever "<<" stands in it.
          if (mergeKeys_ && key == "<<") {
            if (entry.second.IsSequence()) {
              for (const auto& source : entry.second) merged.push_back(source);
            } else {
              merged.push_back(entry.second);
            }
            continue;
          }
          Json value = convert(entry.second, depth + 1);
          // seen tells a new key from a repeated one, so appendNew is called only for keys that
          // out does not hold yet.
          if (seen.insert(key).second) {
            json::appendNew(out, std::move(key), std::move(value));
          } else {
            out[key] = std::move(value);  // a repeated key: the later value wins
          }
        }
        // Own keys first, then each source's missing keys in order.
        for (const auto& source : merged) {
          if (!source.IsMap()) continue;
          // The same converter resolves merges inside the source too. With own a=1 and the sources
          // {a: 5, b: 2} and {b: 3, c: 4}, the result is a=1, b=2, c=4: the earlier source wins.
          Json from = convert(source, depth + 1);
          for (auto& [k, v] : from.items()) {
            if (seen.insert(k).second) json::appendNew(out, k, std::move(v));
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
    // yaml-cpp tags quoted scalars "!", so "12" in quotes stays a text while a bare 12 becomes a
    // number.
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return text;
    return resolvePlainScalar(text);
  }

  // Json keys are texts, so a scalar key keeps its spelling: 1 and 0x1 are different keys. A list
  // or map as a key becomes its compact JSON, such as [1,2].
  std::string keyText(const YAML::Node& key) {
    if (key.IsScalar()) return key.Scalar();
    if (key.IsNull()) return "null";
    try {
      return convert(key, 0).dump();
    } catch (const Json::type_error&) {
      // A text in the key that is not UTF-8 has no JSON form to key by.
      throw FormatException("A YAML key holds text that is not UTF-8");
    }
  }

  const YamlLimits& limits_;
  bool mergeKeys_ = false;
  std::size_t nodes_ = 0;
};

// YAML readers take a key on its value's line only up to 1024 characters;
// a longer one is written in the explicit "? key" form.
constexpr std::size_t kMaxImplicitKey = 1000;

void writeString(std::string& out, const std::string& s) {
  // A JSON string is also a valid double-quoted YAML scalar. The replace handler writes U+FFFD for
  // bad UTF-8, where the default one would throw.
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Allows a narrow set of characters and quotes the rest.
bool plainKey(const std::string& k) {
  if (k.empty()) return false;
  for (char c : k) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '_' ||
                    c == '.' || c == '/';
    if (!ok) return false;
  }
  if (k[0] == '-' || k[0] == '.') return false;
  // The reader's own rules decide the last case, so keys such as "true" or "123" are quoted.
  return resolvePlainScalar(k).is_string();
}

void writeScalar(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      // dump() would write null for these values, so YAML's own spellings are used.
      if (std::isnan(d)) out += ".nan";
      else if (std::isinf(d)) out += d > 0 ? ".inf" : "-.inf";
      else out += v.dump();
      break;
    }
    case Json::value_t::string: writeString(out, v.get_ref<const std::string&>()); break;
    // Containers get here only when empty, as isBlock sends the others to writeBlock.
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
  // Every line of the nested block is padded by indent + 2, and the padding of the first line is
  // cut because "- " fills that place. At indent 0, {a: 1, b: 2} becomes "- a: 1" with "  b: 2"
  // below it. The value must be a non-empty container, otherwise there is no padding to cut.
  writeBlock(nested, v, indent + 2);
  out += nested.substr(indent + 2);
}

void writeBlock(std::string& out, const Json& v, std::size_t indent) {
  const std::string pad(indent, ' ');
  if (v.is_object()) {
    for (const auto& [k, item] : v.items()) {
      out += pad;
      std::string key;
      if (plainKey(k)) key = k; else writeString(key, k);
      if (key.size() > kMaxImplicitKey) {
        // Too long for a key on its value's line: the explicit form.
        out += "? " + key + '\n' + pad;
      } else {
        out += key;
      }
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

// Tries the kinds from strict to loose: null and booleans, prefixed integers, decimal integers,
// special floats, other floats, and at last the text itself. "0o17" gives 15 and "0x1F" gives 31.
Json resolvePlainScalar(const std::string& t) {
  if (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL") return nullptr;
  if (t == "true" || t == "True" || t == "TRUE") return true;
  if (t == "false" || t == "False" || t == "FALSE") return false;
  if (t.size() > 2 && t[0] == '0' && t[1] == 'o' && allOf(t, 2, isOct)) {
    // A prefixed number beyond 64 bits matches no later form either and stays a text.
    if (auto v = parseInteger(t, 2, 8, false)) return *v;
  }
  if (t.size() > 2 && t[0] == '0' && t[1] == 'x' && allOf(t, 2, isHex)) {
    if (auto v = parseInteger(t, 2, 16, false)) return *v;
  }
  const bool sign = t[0] == '-' || t[0] == '+';
  if (allOf(t, sign ? 1 : 0, isDigit)) {
    // Always base 10, so "010" is 10.
    if (auto v = parseInteger(t, sign ? 1 : 0, 10, t[0] == '-')) return *v;
    return std::strtod(t.c_str(), nullptr);  // beyond 64 bits: a float
  }
  const std::string_view body = std::string_view(t).substr(sign ? 1 : 0);
  // The infinities may carry a sign; the forms of nan below may not, so "-.nan" is a text.
  if (body == ".inf" || body == ".Inf" || body == ".INF")
    return t[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (t == ".nan" || t == ".NaN" || t == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  if (isFloatText(t)) return std::strtod(t.c_str(), nullptr);
  return t;
}

namespace {

Json readDocument(std::string_view text, const YamlLimits& limits, bool mergeKeys) {
  // Checked first, before the text is copied and parsed.
  if (text.size() > limits.maxBytes) throw FormatException("YAML text is too large");
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::DeepRecursion&) {
    throw FormatException("YAML is nested too deeply");
  } catch (const YAML::ParserException& e) {
    throw YamlSyntaxError(e);
  }
  Converter converter(limits, mergeKeys);
  return converter.convert(root, 0);
}

}  // namespace

// Without merging, "<<" is an ordinary key and keeps its value; loadPlainYaml below resolves it.
Json readYaml(std::string_view text, const YamlLimits& limits) { return readDocument(text, limits, false); }

Json yaml::loadPlainYaml(std::string_view text, const YamlLimits& limits) { return readDocument(text, limits, true); }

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

// ---- The app's YAML writer ----

namespace quorvex::yaml {

namespace {

// Stands for a byte sequence that is not UTF-8; written as U+FFFD.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// One code point of s at i. Encoded surrogates (as from UTF-16 text with a
// lone half) are decoded as such so that the quoting rules can see them;
// any other bad sequence is kInvalid over its longest valid prefix.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
  const utf8::Decoded d = utf8::decodeAt(s, i);
  len = d.length;
  return d.unit == utf8::Unit::invalid ? kInvalid : d.codePoint;
}

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool needsEscape(char32_t c) {
  // Tab and line feed pass because a literal block can hold them. appendQuoted escapes them
  // anyway, as it handles bytes below 0x80 itself.
  if (c < 32) return c != 9 && c != 10;
  if (c < 127) return false;
  if (c <= 159) return true;
  return c == 0x2028 || c == 0x2029 || isSurrogate(c) || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF ||
         c == kInvalid;
}

bool isWhite(char32_t c) {
  return c == ' ' || (c >= 9 && c <= 13) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Does not check its argument: callers pass either U+FFFD or a code point joined from two halves.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void appendEscape(std::string& out, char32_t c) {
  static constexpr char hex[] = "0123456789abcdef";
  switch (c) {
    case 0: out += "\\0"; return;
    case 7: out += "\\a"; return;
    case 8: out += "\\b"; return;
    case 9: out += "\\t"; return;
    case 10: out += "\\n"; return;
    case 11: out += "\\v"; return;
    case 12: out += "\\f"; return;
    case 13: out += "\\r"; return;
    case 27: out += "\\e"; return;
    // Not "\N": yaml-cpp reads that as the lone byte 0x85, not as U+0085.
    case 0x2028: out += "\\L"; return;
    case 0x2029: out += "\\P"; return;
    default: break;
  }
  // Two digits serve up to U+00FF, as in "\x7f", and four serve the rest. Four are enough, because
  // valid code points above U+FFFF are not escaped.
  if (c <= 255) {
    out += "\\x";
    out += hex[(c >> 4) & 0xF];
    out += hex[c & 0xF];
  } else {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
  }
}

// Copies unchanged stretches in one go: run marks where the pending stretch starts, and flush
// writes it before anything that has to be altered.
void appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;  // start of the pending unchanged run
  std::size_t i = 0;
  auto flush = [&](std::size_t end) {
    out.append(s.data() + run, end - run);
  };
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      ++i;
      continue;
    }
    if (b < 0x80) {
      flush(i);
      if (b == '"') out += "\\\"";
      else if (b == '\\') out += "\\\\";
      else appendEscape(out, b);
      run = ++i;
      continue;
    }
    std::size_t len = 0;
    const char32_t c = decodeAt(s, i, len);
    if (!needsEscape(c)) {
      i += len;
      continue;
    }
    flush(i);
    if (c == kInvalid) {
      appendUtf8(out, 0xFFFD);
    } else if (isSurrogate(c)) {
      // A high half followed by a low half is one character; any other
      // half cannot be written.
      std::size_t nextLen = 0;
      // Only a high half looks ahead. D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 =
      // U+1F600.
      const char32_t next = c <= 0xDBFF && i + len < s.size() ? decodeAt(s, i + len, nextLen) : 0;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
        // The low half is consumed too, otherwise the next round would write it again as U+FFFD.
        len += nextLen;
      } else {
        appendUtf8(out, 0xFFFD);
      }
    } else {
      appendEscape(out, c);
    }
    i += len;
    run = i;
  }
  flush(i);
  out += '"';
}

// True when no code point of s needs escaping.
bool clean(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if ((b < 32 && b != 9 && b != 10) || b == 127) return false;
      ++i;
      continue;
    }
    std::size_t len = 0;
    if (needsEscape(decodeAt(s, i, len))) return false;
    i += len;
  }
  return true;
}

bool fitsLiteral(std::string_view s) {
  // A literal block is used only for text with a line break after at least one character; other
  // text is quoted.
  const auto lf = s.find('\n');
  if (lf == std::string_view::npos || lf == 0) return false;
  // The two headers used, "|" and "|-", keep one final line break or none, so a text ending in two
  // would lose one.
  if (s.size() >= 2 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') return false;
  // Leading white space on the first line would be taken for the block's indentation.
  if (s[0] == ' ' || s[0] == '\t') return false;
  return clean(s);
}

void appendLiteral(std::string& out, std::string_view s, std::size_t indent) {
  // "a\nb\n" gets "|" and "a\nb" gets "|-". The break removed here is the one that Writer::scalar
  // adds after each value. The text must not be empty.
  if (s.back() == '\n') {
    out += '|';
    s.remove_suffix(1);
  } else {
    out += "|-";
  }
  std::size_t start = 0;
  while (true) {
    const auto end = s.find('\n', start);
    const std::string_view line = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    out += '\n';
    // Blank lines get no indentation, so no trailing spaces are written.
    if (!line.empty()) {
      out.append(indent, ' ');
      out += line;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

// Reads as another kind of scalar than a text.
bool looksTyped(std::string_view k) {
  static const std::unordered_set<std::string_view> words = {
      "~",     "null", "Null", "NULL", "y",     "Y",     "yes",   "Yes",  "YES", "n",   "N",   "no",  "No",
      "NO",    "true", "True", "TRUE", "false", "False", "FALSE", "on",   "On",  "ON",  "off", "Off", "OFF", "="};
  if (words.count(k)) return true;
  std::size_t i = 0;
  if (i < k.size() && (k[i] == '-' || k[i] == '+')) ++i;
  std::size_t j = i;
  if (j < k.size() && k[j] == '.') ++j;
  // A digit after an optional sign and dot is enough, so "12abc" and "1.2.3" count too. That only
  // costs a pair of quotes.
  if (j < k.size() && k[j] >= '0' && k[j] <= '9') return true;
  const std::string_view rest = k.substr(i);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") return true;
  return k == ".nan" || k == ".NaN" || k == ".NAN";
}

// Decides whether a key can stand unquoted and still read back as the same text.
bool plainKey(std::string_view k) {
  if (k.empty()) return false;
  static constexpr std::string_view indicators = "-?:,[]{}#&*!|>'%@\"`";
  if (indicators.find(k[0]) != std::string_view::npos) return false;
  std::size_t firstLen = 0;
  if (isWhite(decodeAt(k, 0, firstLen))) return false;
  // A final colon would run into the one written after the key.
  if (k.back() == ':') return false;
  if (!clean(k)) return false;  // from here on every sequence is valid UTF-8
  if (looksTyped(k)) return false;
  char32_t prev = 0;
  bool prevColon = false;
  for (std::size_t i = 0; i < k.size();) {
    std::size_t len = 0;
    const char32_t c = decodeAt(k, i, len);
    if (c == '\t' || c == '\n') return false;
    // Colon and space would end the key early, and below, "#" after white space would start a
    // comment. "a:b" and "a#b" remain plain.
    if (prevColon && c == ' ') return false;
    if (c == '#' && i > 0 && isWhite(prev)) return false;
    prevColon = c == ':';
    prev = c;
    i += len;
  }
  // White space at the end would be dropped on reading.
  return !isWhite(prev);
}

void appendInteger(std::string& out, const Json& v) {
  char buf[32];
  // Unsigned values have their own branch because those above the signed maximum would come out
  // negative.
  const auto r = v.is_number_unsigned() ? std::to_chars(buf, buf + sizeof buf, v.get<std::uint64_t>())
                                        : std::to_chars(buf, buf + sizeof buf, v.get<std::int64_t>());
  out.append(buf, r.ptr);
}

}  // namespace

// The shortest digits that read back, laid out as decimal within
// 1e-7 <= |v| < 1e21 (integral values with ".0"), else as "1.5e-7", "1e+21".
void appendYamlDouble(std::string& out, double v) {
  if (std::isnan(v)) {
    out += ".nan";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? ".inf" : "-.inf";
    return;
  }
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back to the same double:
  // 12.5 becomes "1.25e+01".
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  if (sci[0] == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp10 = 0;
  // from_chars accepts "-" but not "+", so only a plus sign is stepped over.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());
  // With k digits and the point after n of them, 1500 has digits 15, k=2, n=4 and gives "1500.0".
  // 12.5 has k=3, n=2, and the point falls inside the digits. 0.001 has n=-2 and gets two zeros
  // after "0.".
  const int n = exp10 + 1;  // position of the decimal point
  if (digits == "0") {
    out += "0.0";
  } else if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    // Reached when n is above 21 or at most -6: 1e21 gives "1e+21" and 1e-7 gives "1e-7", while
    // 0.000001 is still written as a decimal.
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(n - 1 >= 0 ? n - 1 : 1 - n);
  }
}

namespace {

// Builds one document in out_. entries and items call each other for nested containers, and scalar
// ends each value's line. run() moves the text out, so a Writer serves a single call.
class Writer {
 public:
  std::string run(const Json& value) {
    // v may refer to scratch_, which therefore has to live as long as the writing does.
    const Json& v = encodable(value, scratch_);
    if (isBlock(v)) {
      if (v.is_object()) entries(v, 0, false);
      else items(v, 0, false);
    } else {
      scalar(v, 2);
    }
    return std::move(out_);
  }

 private:
  static bool isBlock(const Json& v) { return (v.is_object() || v.is_array()) && !v.empty(); }

  // Binary values are byte lists; the rest is written as it is.
  static const Json& encodable(const Json& v, Json& scratch) {
    if (v.is_binary()) {
      scratch = Json::array();
      for (auto b : v.get_binary()) scratch.push_back(static_cast<int>(b));
      return scratch;
    }
    if (v.is_discarded()) throw FormatException("A discarded value has no YAML form");
    return v;
  }

  void entries(const Json& map, std::size_t n, bool inlineFirst) {
    bool first = true;
    for (const auto& [k, raw] : map.items()) {
      // inlineFirst is set when the map starts on the line of a "- ", where the padding is already
      // in place.
      if (!(first && inlineFirst)) out_.append(n, ' ');
      first = false;
      const std::size_t start = out_.size();
      key(k);
      // Measured on the text as written, with quotes and escapes, since that is the length a
      // reader meets.
      if (out_.size() - start > kMaxImplicitKey) {
        // Too long for a key on its value's line: the explicit form.
        out_.insert(start, "? ");
        out_ += '\n';
        out_.append(n, ' ');
      }
      out_ += ':';
      // One per entry, because v can point into it while the nested calls run.
      Json scratch;
      const Json& v = encodable(raw, scratch);
      if (isBlock(v)) {
        out_ += '\n';
        if (v.is_object()) entries(v, n + 2, false);
        else items(v, n + 2, false);
      } else {
        out_ += ' ';
        scalar(v, n + 2);
      }
    }
  }

  void items(const Json& list, std::size_t n, bool inlineFirst) {
    bool first = true;
    for (const auto& raw : list) {
      if (!(first && inlineFirst)) out_.append(n, ' ');
      first = false;
      out_ += "- ";
      Json scratch;
      const Json& v = encodable(raw, scratch);
      if (isBlock(v)) {
        // "- " is two characters wide, so n + 2 lines the later entries up with the first one,
        // which follows the dash directly.
        if (v.is_object()) entries(v, n + 2, true);
        else items(v, n + 2, true);
      } else {
        scalar(v, n + 2);
      }
    }
  }

  void key(const std::string& k) {
    // Lists of similar maps repeat the same keys. The answer depends on the text alone, so it is
    // worked out once per document.
    auto it = plainKeys_.find(k);
    if (it == plainKeys_.end()) it = plainKeys_.emplace(k, plainKey(k)).first;
    if (it->second) out_ += k;
    else appendQuoted(out_, k);
  }

  void scalar(const Json& v, std::size_t indent) {
    switch (v.type()) {
      case Json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        // indent is the column for the lines of a literal block; the other forms ignore it.
        if (fitsLiteral(s)) appendLiteral(out_, s, indent);
        else appendQuoted(out_, s);
        break;
      }
      case Json::value_t::object: out_ += "{}"; break;
      case Json::value_t::array: out_ += "[]"; break;
      case Json::value_t::null: out_ += "null"; break;
      case Json::value_t::boolean: out_ += v.get<bool>() ? "true" : "false"; break;
      case Json::value_t::number_float: appendYamlDouble(out_, v.get<double>()); break;
      case Json::value_t::number_integer:
      case Json::value_t::number_unsigned: appendInteger(out_, v); break;
      default: throw FormatException("A value without a YAML form");
    }
    out_ += '\n';
  }

  std::string out_;
  Json scratch_;
  std::unordered_map<std::string, bool> plainKeys_;
};

}  // namespace

std::string writeYaml(const Json& value) {
  Writer writer;
  return writer.run(value);
}

}  // namespace quorvex::yaml
