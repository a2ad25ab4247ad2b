#include "app/common/json_overflow.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

namespace quorvex {

namespace {

using Json = nlohmann::ordered_json;

// A string no stored value holds: a NUL followed by a marker.
const std::string& marker() {
  static const std::string m = std::string(1, '\0') + "qv-number-out-of-range";
  return m;
}

bool numberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The text with every number token that overflows a double replaced by the
// marker string; strings are copied as they are.
std::string markOverflows(std::string_view text, bool& changed) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        out += text[i + 1];
        i += 2;
        continue;
      }
      if (c == '"') inString = false;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
      ++i;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i;
      while (end < text.size() && numberChar(text[end])) ++end;
      const std::string token(text.substr(i, end - i));
      char* stop = nullptr;
      const double v = std::strtod(token.c_str(), &stop);
      if (stop == token.c_str() + token.size() && std::isinf(v)) {
        out += "\"\\u0000qv-number-out-of-range\"";
        changed = true;
      } else {
        out += token;
      }
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

void dropMarked(Json& value, const std::string& path, std::vector<std::string>& dropped) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end();) {
      const std::string at = path.empty() ? it.key() : path + "." + it.key();
      if (it->is_string() && it->get_ref<const std::string&>() == marker()) {
        dropped.push_back(at);
        it = value.erase(it);
        continue;
      }
      dropMarked(*it, at, dropped);
      ++it;
    }
  } else if (value.is_array()) {
    Json kept = Json::array();
    std::size_t index = 0;
    for (auto& element : value) {
      const std::string at = path + "[" + std::to_string(index++) + "]";
      if (element.is_string() && element.get_ref<const std::string&>() == marker()) {
        dropped.push_back(at);
        continue;
      }
      dropMarked(element, at, dropped);
      kept.push_back(std::move(element));
    }
    value = std::move(kept);
  }
}

}  // namespace

OverflowSalvage parseJsonDroppingOverflows(std::string_view text) {
  try {
    return {Json::parse(text), {}};
  } catch (const Json::out_of_range&) {
    // 406, a number that overflows: the only fault that names its place.
  }
  bool changed = false;
  const std::string marked = markOverflows(text, changed);
  OverflowSalvage out;
  out.value = Json::parse(marked);
  if (out.value.is_string() && out.value.get_ref<const std::string&>() == marker()) {
    // The whole text was the number: nothing holds it to drop.
    return {Json::parse(text), {}};
  }
  dropMarked(out.value, std::string(), out.dropped);
  return out;
}

}  // namespace quorvex
