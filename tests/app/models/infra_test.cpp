// Record machinery, enumerations, JSON readers, YAML, CIDR and salvaging.
#include "app/models/cidr.h"
#include "app/models/dns.h"
#include "app/models/enums.h"
#include "app/models/network_settings.h"
#include "app/models/salvage.h"
#include "app/models/yaml_io.h"
#include "tests/app/models/model_test_support.h"

#include <yaml-cpp/exceptions.h>

#include <unordered_set>

namespace quorvex {
namespace {

TEST(Enums, WireNamesAndLookups) {
  EXPECT_EQ(enumWire(DnsMode::fakeIp), "fake-ip");
  EXPECT_EQ(enumFromWire<DnsMode>("fake-ip"), DnsMode::fakeIp);
  EXPECT_EQ(enumFromWire<DnsMode>("fakeIp"), std::nullopt);
  EXPECT_EQ(enumWire(ExternalControllerStatus::close), "");
  EXPECT_EQ(enumWire(ExternalControllerStatus::open), "127.0.0.1:9090");
  EXPECT_EQ(enumWire(IpVersion::ipv4Prefer), "ipv4-prefer");
  EXPECT_EQ(enumDebug(Mode::global), "Mode.global");
  EXPECT_EQ(nextMode(Mode::direct), Mode::rule);
  EXPECT_EQ(recordGroupingFromName("nope"), std::nullopt);
  EXPECT_EQ(enumValues<LogLevel>().size(), 5u);
  EXPECT_THROW(enumFromJson<Mode>(Json("Rule")), DecodeError);
}

TEST(Enums, CarriedData) {
  EXPECT_EQ(trafficUnitFor(1023), TrafficUnit::B);
  EXPECT_EQ(trafficUnitFor(1024), TrafficUnit::KB);
  EXPECT_EQ(trafficUnitFor(1125899906842624.0 * 4), TrafficUnit::TB);
  EXPECT_EQ(viewModeForWidth(600), ViewMode::mobile);
  EXPECT_EQ(viewModeForWidth(840), ViewMode::laptop);
  EXPECT_EQ(viewModeForWidth(841), ViewMode::desktop);
  EXPECT_EQ(physicalKeys(KeyboardModifier::control), (std::vector<std::uint32_t>{0x000700E0, 0x000700E4}));
  EXPECT_DOUBLE_EQ(fontSize(EditorFontSize::extraLarge), 20.0);
}

TEST(JsonReaders, IntegersAreCheckedNotCast) {
  EXPECT_EQ(json::readInt(Json(5.9)), 5);
  EXPECT_EQ(json::readInt(Json(-5.9)), -5);
  EXPECT_THROW(json::readInt(Json(true)), DecodeError);
  EXPECT_THROW(json::readInt(Json(1e300)), DecodeError);
  EXPECT_THROW(json::readInt(Json::parse("18446744073709551615")), DecodeError);
  EXPECT_THROW(json::readInt(Json::parse("1e19")), DecodeError);
  EXPECT_EQ(json::readInt(Json::parse("9223372036854775807")), INT64_MAX);
  EXPECT_THROW(json::readDouble(Json(false)), DecodeError);
}

TEST(RecordMachinery, EqualityHashCopyAndDebug) {
  const FallbackFilter a;
  const FallbackFilter b = a.copyWith([](FallbackFilter& f) { f.domain = {"x.com"}; });
  EXPECT_NE(a, b);
  EXPECT_EQ(b, FallbackFilter::fromJson(b.toJson()));
  std::unordered_set<FallbackFilter, RecordHash> set = {a, b, FallbackFilter{}};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(a.debugText(), "FallbackFilter(geoip: true, geoipCode: , geosite: [], ipcidr: [], domain: [])");
  // Maps compare by entry order too: order changes what is written.
  Dns x, y;
  x.nameserverPolicy = {{"a", "1"}, {"b", "2"}};
  y.nameserverPolicy = {{"b", "2"}, {"a", "1"}};
  EXPECT_NE(x, y);
}

TEST(RecordMachinery, DebugTextMasksSecrets) {
  DAVProps dav{"https://me:pw@dav.example.com/x?token=abc&v=1", "me", "hunter2", "b.zip"};
  const std::string text = dav.debugText();
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_EQ(text.find("pw@"), std::string::npos);
  EXPECT_EQ(text.find("abc"), std::string::npos);
  EXPECT_NE(text.find("https://me:***@dav.example.com/x?token=***&v=***"), std::string::npos);
  EXPECT_NE(text.find("password: ***"), std::string::npos);
  AuthenticationProps auth{true, "u", "secretpw"};
  EXPECT_EQ(auth.debugText().find("secretpw"), std::string::npos);
}

TEST(Yaml, CoreSchemaTyping) {
  const Json doc = readYaml(
      "a: 12\nb: 0x1F\nc: 0o17\nd: -3.5\ne: .inf\nf: ~\ng: ''\nh: 'true'\ni: True\nj: \"12\"\nk: 1e3\n"
      "l: 99999999999999999999\nm: text\nn:\n");
  EXPECT_EQ(doc["a"], 12);
  EXPECT_EQ(doc["b"], 31);
  EXPECT_EQ(doc["c"], 15);
  EXPECT_EQ(doc["d"], -3.5);
  EXPECT_TRUE(std::isinf(doc["e"].get<double>()));
  EXPECT_TRUE(doc["f"].is_null());
  EXPECT_EQ(doc["g"], "");
  EXPECT_EQ(doc["h"], "true");
  EXPECT_EQ(doc["i"], true);
  EXPECT_EQ(doc["j"], "12");
  EXPECT_EQ(doc["k"], 1000.0);
  EXPECT_TRUE(doc["l"].is_number_float());
  EXPECT_EQ(doc["m"], "text");
  EXPECT_TRUE(doc["n"].is_null());
  EXPECT_TRUE(readYaml("").is_null());
  EXPECT_TRUE(readYaml("# only a comment\n").is_null());
}

TEST(Yaml, LimitsFailWithFormatError) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "[";
  EXPECT_THROW(readYaml(deep + std::string(200, ']')), FormatException);
  // Nine levels of nine aliases expand to far more nodes than allowed.
  std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  char prev = 'a';
  for (char c = 'b'; c <= 'j'; ++c) {
    laughs += std::string(1, c) + ": &" + c + " [";
    for (int i = 0; i < 9; ++i) laughs += std::string(i ? ", *" : "*") + prev;
    laughs += "]\n";
    prev = c;
  }
  EXPECT_THROW(readYaml(laughs), FormatException);
  EXPECT_THROW(readYaml(std::string(5 * 1024 * 1024, ' ')), FormatException);
  EXPECT_THROW(readYaml("a: [1, 2"), YAML::ParserException);
}

// A syntax error reaches the user as its position and reason, in the app's
// words: the reader library is not named, and callers still tell it apart.
TEST(Yaml, SyntaxErrorsTellThePositionWithoutTheLibrary) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"a: 1\nb: 2\n  c: 3\n", "YAML error at line 3, column 4: illegal map value"},
      {"a: [1, 2", "YAML error at line 1, column 1: end of sequence flow not found"},
      {"a:\n  - 1\n  b: 2\n", "YAML error at line 3, column 3: end of map not found"},
      {"[1, 2]]\n", "YAML error at line 1, column 7: illegal flow end"},
  };
  for (const auto& c : cases) {
    for (bool plain : {false, true}) {
      try {
        if (plain) {
          yaml::loadPlainYaml(c.text);
        } else {
          readYaml(c.text);
        }
        ADD_FAILURE() << c.text << " was read";
      } catch (const YAML::ParserException& e) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.text;
      }
    }
  }
}

TEST(Yaml, WriterRoundTrips) {
  const Json value = Json::parse(
      R"({"enable":true,"nameserver":["a","b"],"fallback-filter":{"geoip":false,"domain":[]},"policy":{"+.x":["1","2"]},
          "list":[{"k":1,"m":"two"},[1,2]],"quote":"say \"hi\"\nnext","123":"n","empty":{}})");
  const std::string yaml = writeYaml(value);
  EXPECT_NE(yaml.find("enable: true\n"), std::string::npos);
  EXPECT_NE(yaml.find("nameserver:\n  - \"a\"\n"), std::string::npos);
  EXPECT_NE(yaml.find("\"123\": \"n\"\n"), std::string::npos);
  EXPECT_EQ(readYaml(yaml), value);
}

TEST(Cidr, SubtractionTable) {
  struct Case {
    std::vector<std::string> routes, excluded, expected;
  };
  const std::vector<Case> cases = {
      {{"192.168.1.0/24"}, {}, {"192.168.1.0/24", "::/0"}},
      {{"10.0.0.0/8", " 10.1.2.3 / 8 ", "bad", "1.2.3.4/33"}, {}, {"10.0.0.0/8", "::/0"}},
      {{"10.0.0.0/8"}, {"10.0.0.0/9"}, {"10.128.0.0/9", "::/0"}},
      {{"0.0.0.0/0", "::/0"}, {"0.0.0.0/1", "::/1"}, {"128.0.0.0/1", "8000::/1"}},
      {{"10.0.0.0/24", "10.0.1.0/24"}, {"10.0.0.128/25", "::/0"}, {"10.0.0.0/25", "10.0.1.0/24"}},
      {{"10.0.0.0/8"}, {"10.0.0.0/8", "::/0"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(subtractCidrs(c.routes, c.excluded), c.expected);
}

TEST(Salvage, DropsOnlyDamageAndLogsPaths) {
  testing::WarningCapture warnings;
  const Json stored = Json::parse(R"({"enable":true,"cache-algorithm":"bad","nameserver":["a",5,"b"],
                                      "fallback-filter":{"geoip":"x","domain":["d"]}})");
  const Dns dns = Dns::safeDnsFromJson(stored);
  EXPECT_TRUE(dns.enable);
  EXPECT_EQ(dns.cacheAlgorithm, DnsCacheAlgorithm::lru);
  EXPECT_EQ(dns.nameserver, (TextList{"a", "b"}));
  EXPECT_TRUE(dns.fallbackFilter.geoip);
  EXPECT_EQ(dns.fallbackFilter.domain, TextList{"d"});
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_EQ(warnings.lines[0].rfind("Discarded damaged dns config values cache-algorithm, nameserver[1], "
                                    "fallback-filter.geoip: ",
                                    0),
            0u)
      << warnings.lines[0];
}

TEST(Salvage, NestedSalvagesInTrialsStaySilent) {
  testing::WarningCapture warnings;
  // The outer record fails on "dav"; the inner Dns salvage runs in every trial.
  const Json stored = Json::parse(R"({"dns":{"ipv6":3}})");
  EXPECT_EQ(decodeSalvaging("outer", stored, [](const Json& j) {
              Dns::safeDnsFromJson(j.at("dns"));
              return 1;
            }),
            1);
  EXPECT_EQ(warnings.lines.size(), 1u);
}

}  // namespace
}  // namespace quorvex
