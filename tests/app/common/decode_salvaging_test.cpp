#include "app/common/decode_salvaging.h"

#include "app/common/common_log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using Json = nlohmann::ordered_json;

// Collects the lines sent to the helpers' log hook while it lives.
class LogCapture {
 public:
  LogCapture() {
    previous_ = setCommonLogSink([this](const std::string& text, CommonLogLevel level) {
      lines.push_back(text);
      levels.push_back(level);
    });
  }
  ~LogCapture() { setCommonLogSink(previous_); }
  std::vector<std::string> lines;
  std::vector<CommonLogLevel> levels;

 private:
  CommonLogSink previous_;
};

struct Filter {
  std::string regex;
  bool operator==(const Filter&) const = default;
};

struct Settings {
  std::uint16_t port = 7890;
  bool ipv6 = false;
  std::vector<Filter> filters;
  std::map<std::string, std::int64_t> limits;
  std::vector<std::string> tags;
  bool operator==(const Settings&) const = default;
};

std::string text(const Json& value) {
  if (!value.is_string()) throw std::invalid_argument("expected a text");
  return value.get<std::string>();
}

// A strict decoder in the shape the records use: unknown keys ignored,
// missing keys at their defaults, wrong types rejected.
Settings decodeSettings(const Json& json) {
  if (!json.is_object()) throw std::invalid_argument("expected an object");
  Settings s;
  if (json.contains("port")) s.port = jsonInteger<std::uint16_t>(json["port"]);
  if (json.contains("ipv6")) {
    if (!json["ipv6"].is_boolean()) throw std::invalid_argument("ipv6: expected a bool");
    s.ipv6 = json["ipv6"].get<bool>();
  }
  if (json.contains("filters")) {
    for (const Json& f : json["filters"]) {
      if (!f.is_object()) throw std::invalid_argument("filter: expected an object");
      s.filters.push_back(Filter{text(f.at("regex"))});
    }
  }
  if (json.contains("limits")) {
    const Json& limits = json["limits"];
    if (!limits.is_object() || limits.empty()) throw std::invalid_argument("limits: expected a non-empty map");
    for (auto it = limits.begin(); it != limits.end(); ++it) s.limits[it.key()] = jsonInteger<std::int64_t>(it.value());
  }
  if (json.contains("tags")) {
    const Json& tags = json["tags"];
    if (!tags.is_array() || tags.empty()) throw std::invalid_argument("tags: expected a non-empty list");
    for (const Json& t : tags) s.tags.push_back(text(t));
  }
  return s;
}

TEST(DecodeSalvagingTest, CleanDataDecodesWithoutLogging) {
  LogCapture log;
  const Settings s = decodeSalvaging("config", Json::parse(R"({"port":1080,"ipv6":true})"), decodeSettings);
  EXPECT_EQ(s.port, 1080);
  EXPECT_TRUE(s.ipv6);
  EXPECT_TRUE(log.lines.empty());
}

TEST(DecodeSalvagingTest, DropsDamagedValuesAndNamesTheirPaths) {
  struct Case {
    const char* json;
    Settings expected;
    std::string paths;
  };
  const std::vector<Case> cases = {
      // A wrong type at the top level falls back to the default.
      {R"({"port":"abc","ipv6":true})", {7890, true, {}, {}, {}}, "port"},
      // A boolean or an out-of-range number is never cast into an integer.
      {R"({"port":true,"ipv6":true})", {7890, true, {}, {}, {}}, "port"},
      {R"({"port":70000,"ipv6":true})", {7890, true, {}, {}, {}}, "port"},
      {R"({"port":-1})", {}, "port"},
      // One bad element of a list: the others stay, in order; the index is
      // the element's place in the stored list.
      {R"({"filters":[{"regex":"a"},{"regex":5},{"regex":"c"},7]})",
       {7890, false, {{"a"}, {"c"}}, {}, {}},
       "filters[1], filters[3]"},
      // One bad member of a nested map.
      {R"({"limits":{"a":"x","b":3}})", {7890, false, {}, {{"b", 3}}, {}}, "limits.a"},
      // Inside a list element, the member path follows the index.
      {R"({"filters":[{"regex":"a"},{"regex":{"x":1}}]})", {7890, false, {{"a"}}, {}, {}}, "filters[1]"},
      // Empty rebuilds never count as salvaged: the container is dropped
      // once, without its inner paths.
      {R"({"limits":{},"tags":[]})", {}, "limits, tags"},
      {R"({"limits":{"a":true},"tags":[1,2]})", {}, "limits, tags"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const Settings s = decodeSalvaging("config", Json::parse(c.json), decodeSettings);
    EXPECT_EQ(s, c.expected) << c.json;
    ASSERT_EQ(log.lines.size(), 1u) << c.json;
    EXPECT_EQ(log.levels[0], CommonLogLevel::warning);
    const std::string prefix = "Discarded damaged config values " + c.paths + ": ";
    EXPECT_EQ(log.lines[0].substr(0, prefix.size()), prefix) << log.lines[0];
  }
}

TEST(DecodeSalvagingTest, LogLineEndsWithTheFirstError) {
  LogCapture log;
  (void)decodeSalvaging("app settings", Json::parse(R"({"ipv6":"yes"})"), decodeSettings);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Discarded damaged app settings values ipv6: ipv6: expected a bool");
}

TEST(DecodeSalvagingTest, RejectedRebuildReachesTheCaller) {
  auto requiresName = [](const Json& json) {
    if (!json.contains("name") || !json["name"].is_string()) throw std::invalid_argument("name is required");
    return json["name"].get<std::string>();
  };
  LogCapture log;
  EXPECT_THROW((void)decodeSalvaging("profile overrides", Json::parse(R"({"name":5,"x":1})"), requiresName),
               std::invalid_argument);
  // Nothing to salvage in a value that is not an object.
  EXPECT_THROW((void)decodeSalvaging("config", Json::parse("[1,2]"), decodeSettings), std::invalid_argument);
}

// An outer record whose decoder salvages its inner part itself.
struct Outer {
  Settings inner;
  std::int64_t version = 0;
};

Outer decodeOuter(const Json& json) {
  Outer o;
  if (json.contains("inner")) o.inner = decodeSalvaging("app settings", json["inner"], decodeSettings);
  if (json.contains("version")) o.version = jsonInteger<std::int64_t>(json["version"]);
  return o;
}

TEST(DecodeSalvagingTest, NestedSalvageStaysSilentWhileTheOuterOneTests) {
  LogCapture log;
  const Outer o = decodeSalvaging("config", Json::parse(R"({"inner":{"port":"x","ipv6":true},"version":"v"})"),
                                  decodeOuter);
  EXPECT_TRUE(o.inner.ipv6);
  EXPECT_EQ(o.inner.port, 7890);
  EXPECT_EQ(o.version, 0);
  // One line per salvaged record: the inner one from the first strict pass,
  // the outer one after its rebuild; none from the many trial decodes.
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].rfind("Discarded damaged app settings values port: ", 0), 0u) << log.lines[0];
  EXPECT_EQ(log.lines[1].rfind("Discarded damaged config values version: ", 0), 0u) << log.lines[1];
  EXPECT_EQ(salvaging::probingDepth(), 0);
}

TEST(DecodeSalvagingTest, RestoreDefaultOnFailure) {
  LogCapture log;
  const auto good = decodeOrRestoreDefault(
      "string list", [] { return std::vector<std::string>{"a"}; }, [] { return std::vector<std::string>{}; });
  EXPECT_EQ(good, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(log.lines.empty());

  const auto restored = decodeOrRestoreDefault(
      "string map", []() -> std::map<std::string, std::string> { throw std::invalid_argument("not a map"); },
      [] { return std::map<std::string, std::string>{{"k", "v"}}; });
  EXPECT_EQ(restored.at("k"), "v");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Discarded damaged string map and restored defaults: not a map");
  EXPECT_EQ(log.levels[0], CommonLogLevel::warning);

  // Inside a probe the restore is silent.
  salvaging::Probe probe;
  (void)decodeOrRestoreDefault("string set", []() -> int { throw std::runtime_error("x"); }, [] { return 1; });
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(JsonIntegerTest, RejectsEverythingThatIsNotAnIntegerInRange) {
  EXPECT_EQ(jsonInteger<int>(Json(42)), 42);
  EXPECT_EQ(jsonInteger<int>(Json(3.0)), 3);
  EXPECT_EQ(jsonInteger<std::int64_t>(Json(-9007199254740993LL)), -9007199254740993LL);
  EXPECT_EQ(jsonInteger<std::uint64_t>(Json(18446744073709551615ULL)), 18446744073709551615ULL);
  EXPECT_EQ(jsonInteger<std::int8_t>(Json(-128)), -128);

  const std::vector<Json> rejectedForInt = {
      Json(true), Json(false), Json(1.5), Json("1"), Json(nullptr), Json::array(), Json(2147483648LL),
      Json(-2147483649LL), Json(1e300), Json(std::numeric_limits<double>::quiet_NaN())};
  for (const Json& v : rejectedForInt) EXPECT_THROW((void)jsonInteger<int>(v), JsonIntegerError) << v.dump();
  EXPECT_THROW((void)jsonInteger<std::uint16_t>(Json(-1)), JsonIntegerError);
  EXPECT_THROW((void)jsonInteger<std::int64_t>(Json(18446744073709551615ULL)), JsonIntegerError);
  EXPECT_THROW((void)jsonInteger<std::int64_t>(Json(9223372036854775808.0)), JsonIntegerError);
  EXPECT_THROW((void)jsonInteger<std::int8_t>(Json(128)), JsonIntegerError);
}

}  // namespace
}  // namespace quorvex
