// The MITM module reader (Surge, Loon, Quantumult X, Stash): it never fails
// on content, reads the same text the same way, gives one line per entry and
// a record that survives its own codec.
#include "app/mitm/mitm_module.h"
#include "fuzz/fuzz_check.h"

using namespace quorvex;

namespace {

void checkContent(const MitmModuleContent& content, const MitmModuleContent& again) {
  fuzz::check(content == again, "the same text reads differently twice");
  for (const auto& line : content.lines())
    fuzz::check(line.find_first_of("\r\n") == std::string::npos, "an entry spans lines: " + line);
  for (const auto& rule : content.rules)
    fuzz::check(rule.find_first_of("\r\n") == std::string::npos, "a rule spans lines: " + rule);
  const Json json = content.toJson();
  fuzz::check(MitmModuleContent::fromJson(json) == content, "the record changes through its codec: " + fuzz::shown(json));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  const MitmModuleContent plain = parseMitmModule(text, {});
  checkContent(plain, parseMitmModule(text, {}));

  // Once more with a value for every declared argument, so substitution runs.
  TextMap values;
  for (const auto& argument : plain.arguments)
    values.set(argument.name, argument.options.empty() ? argument.defaultValue + "1" : argument.options.back());
  if (!values.empty()) {
    const MitmModuleContent filled = parseMitmModule(text, values);
    checkContent(filled, parseMitmModule(text, values));
  }
  return 0;
}
