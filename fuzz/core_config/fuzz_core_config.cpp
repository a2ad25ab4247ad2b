// The core's configuration reader: YAML to JSON, the rule lines, provider
// proxies. What the core reads it must write back to the same value, and a
// rule line read, written and read again keeps its fields.
#include "fuzz/fuzz_check.h"
#include "proxy_core/config_model.h"
#include "proxy_core/core_error.h"
#include "proxy_core/yaml_json.h"

using namespace quorvex;
using quorvex::core::Json;

namespace {

std::string joined(const core::RuleLine& r) {
  std::string out = r.type;
  // An empty target after a payload with a comma of its own still has its field ("A,b,c,").
  const bool tail = !r.target.empty() || !r.params.empty() || core::splitRule(r.payload).size() > 1;
  if (r.type != "MATCH" && (tail || !r.payload.empty())) out += "," + r.payload;
  if (tail) out += "," + r.target;
  for (const auto& p : r.params) out += "," + p;
  return out;
}

void checkRule(const std::string& line) {
  const core::RuleLine first = core::parseRuleLine(line);
  const core::RuleLine again = core::parseRuleLine(joined(first));
  fuzz::check(first.type == again.type && first.payload == again.payload && first.target == again.target &&
                  first.params == again.params,
              "rule line changes when written back: " + fuzz::shown(Json(line)) + " -> " + fuzz::shown(Json(joined(first))));
}

bool holdsNonCharacter(const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + n > utf8.size()) break;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return true;
    i += n;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(fuzz::text(data, size));

  Json config;
  bool read = true;
  try {
    config = core::yamlToJson(input);
  } catch (const core::CoreError& e) {
    fuzz::check(e.code() == "config_invalid", "unexpected failure code " + e.code());
    read = false;
  }
  if (read) {
    fuzz::check(fuzz::validUtf8(config), "the reader let a text through that is not UTF-8: " + fuzz::shown(config));
    const std::string written = core::jsonToYaml(config);
    Json back;
    try {
      back = core::yamlToJson(written);
    } catch (const core::CoreError& e) {
      fuzz::fail(std::string("the writer's own YAML does not read back: ") + e.what() + "\n" + written);
    }
    // A text that holds a noncharacter (U+FDD0..U+FDEF, U+FFFE, U+1FFFF, ...:
    // yaml-cpp's emitter writes every one of them as U+FFFD) may come back
    // with U+FFFD; from there on the value is stable.
    if (!fuzz::sameJson(config, back)) {
      fuzz::check(holdsNonCharacter(fuzz::shown(config)),
                  "YAML written and read back differs:\n" + fuzz::shown(config) + "\n" + fuzz::shown(back));
      const std::string rewritten = core::jsonToYaml(back);
      fuzz::check(fuzz::sameJson(back, core::yamlToJson(rewritten)), "YAML written and read back differs:\n" + rewritten);
    }
    (void)core::configProblem(config);
    if (config.is_object() && config.contains("rules") && config["rules"].is_array())
      for (const auto& rule : config["rules"])
        if (rule.is_string()) checkRule(rule.get<std::string>());
    if (config.is_object() && config.contains("proxies") && config["proxies"].is_array())
      for (const auto& proxy : config["proxies"])
        if (proxy.is_object()) (void)core::proxyProblem(proxy);
  }

  // Every line of the input as a rule line, too.
  std::size_t start = 0;
  while (start <= input.size()) {
    auto nl = input.find('\n', start);
    if (nl == std::string::npos) nl = input.size();
    checkRule(input.substr(start, nl - start));
    start = nl + 1;
  }

  const Json proxies = core::parseProviderProxies(input);
  fuzz::check(proxies.is_array(), "provider proxies are not a list");
  return 0;
}
