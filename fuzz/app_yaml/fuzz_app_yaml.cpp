// The app's YAML reader and its two writers: what is read, written and read
// again is the same value (texts that are not UTF-8 come back as U+FFFD, so
// for those the written text must be stable instead).
#include "app/common/app_exception.h"
#include "app/models/yaml_io.h"
#include "fuzz/fuzz_check.h"

#include <yaml-cpp/exceptions.h>

#include <functional>
#include <limits>

using namespace quorvex;

namespace {

using Read = std::function<Json(std::string_view, const YamlLimits&)>;
using Write = std::function<std::string(const Json&)>;

void roundTrip(const char* name, std::string_view input, const YamlLimits& limits, const Read& read, const Write& write) {
  Json first;
  try {
    first = read(input, limits);
  } catch (const FormatException&) {
    return;
  } catch (const YAML::Exception&) {
    return;
  }
  const std::string written = write(first);
  // The written text holds every node once, aliases expanded: only the depth limit still applies.
  YamlLimits again = limits;
  again.maxBytes = std::numeric_limits<std::size_t>::max();
  again.maxNodes = std::numeric_limits<std::size_t>::max();
  Json back;
  try {
    back = read(written, again);
  } catch (const std::exception& e) {
    fuzz::fail(std::string(name) + ": the written YAML does not read back (" + e.what() + "):\n" + written);
  }
  if (fuzz::validUtf8(first)) {
    fuzz::check(fuzz::sameJson(first, back), std::string(name) + ": value changes through the writer:\n" +
                                                 fuzz::shown(first) + "\n" + fuzz::shown(back) + "\n" + written);
    return;
  }
  // Texts that were not UTF-8 are U+FFFD now; from there on the value is stable.
  fuzz::check(fuzz::validUtf8(back), std::string(name) + ": the writer let a text through that is not UTF-8");
  const std::string rewritten = write(back);
  Json third;
  try {
    third = read(rewritten, again);
  } catch (const std::exception& e) {
    fuzz::fail(std::string(name) + ": the written YAML does not read back (" + e.what() + "):\n" + rewritten);
  }
  fuzz::check(fuzz::sameJson(back, third), std::string(name) + ": value changes through the writer:\n" +
                                               fuzz::shown(back) + "\n" + fuzz::shown(third) + "\n" + rewritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text(data, size);
  roundTrip("readYaml/writeYaml", input, YamlLimits{}, [](std::string_view t, const YamlLimits& l) { return readYaml(t, l); },
            [](const Json& v) { return writeYaml(v); });
  roundTrip("loadPlainYaml/yaml::writeYaml", input, YamlLimits{32 * 1024 * 1024, 64, 4000000},
            [](std::string_view t, const YamlLimits& l) { return yaml::loadPlainYaml(t, l); },
            [](const Json& v) { return yaml::writeYaml(v); });
  return 0;
}
