/*
 * Pins the exact text the YAML writer produces and checks that the readers turn it back into the
 * same value. Tables pair an input with its expected text; two helpers write a one-entry map and
 * cut off the fixed part, leaving only the key or the value to compare. Later tests feed written
 * text to a reader and compare values instead. Two readers are involved: yaml::loadPlainYaml
 * resolves "<<" merges, while readYaml keeps "<<" as an ordinary key. Key order matters where
 * results are compared through dump().
 */
#include "app/common/app_exception.h"
#include "app/models/yaml_io.h"

#include <gtest/gtest.h>
#include <yaml-cpp/exceptions.h>

#include <cmath>
#include <limits>

using namespace quorvex;

namespace {

// Malformed JSON throws, so a mistyped table entry fails loudly instead of being compared as some
// other value.
Json J(const char* text) { return Json::parse(text); }

// The line a one-entry map {key: 1} is written as, without ": 1\n".
std::string keyText(const std::string& key) {
  // Built by assignment, so that any key, even an empty one, takes the same path.
  Json m = Json::object();
  m[key] = 1;
  std::string out = yaml::writeYaml(m);
  EXPECT_EQ(out.substr(out.size() - 4), ": 1\n") << out;
  return out.substr(0, out.size() - 4);
}

// The scalar written for {"v": value}, without "v: " and the final line feed.
std::string valueText(const Json& value) {
  std::string out = yaml::writeYaml(Json{{"v", value}});
  EXPECT_EQ(out.substr(0, 3), "v: ") << out;
  // Three characters of prefix and one line feed make the 4 that are taken off the length: "v:
  // 1.5\n" has 7 characters and leaves the 3 of "1.5".
  return out.substr(3, out.size() - 4);
}

TEST(YamlWriter, KeyQuotingTable) {
  struct Case {
    std::string key, written;
  };
  // A key stays bare unless a YAML reader could take it for something else. Words such as "yes",
  // "on" and "n" are quoted because some readers see booleans in them. A colon or hash matters
  // only next to a blank or at the end: "a:b" is bare, but "a: b" and "a:" are quoted. Likewise
  // "+.lan" is bare, while "+1" and "+.INF" look like numbers.
  const std::vector<Case> cases = {
      {"name", "name"},
      {"1", "\"1\""},
      {"yes", "\"yes\""},
      {"on", "\"on\""},
      {"~", "\"~\""},
      {"null", "\"null\""},
      {"nulls", "nulls"},
      {"n", "\"n\""},
      {"-x", "\"-x\""},
      {"a:b", "a:b"},
      {"a: b", "\"a: b\""},
      {"a:", "\"a:\""},
      {"", "\"\""},
      {"a#b", "a#b"},
      {"a #b", "\"a #b\""},
      {" a", "\" a\""},
      {"a ", "\"a \""},
      {"+.lan", "+.lan"},
      {"+1", "\"+1\""},
      {".5", "\".5\""},
      {"-.5", "\"-.5\""},
      {".inf", "\".inf\""},
      {"+.INF", "\"+.INF\""},
      {".NaN", "\".NaN\""},
      {"?x", "\"?x\""},
      {"*x", "\"*x\""},
      {"`x", "\"`x\""},
      {"x\ty", "\"x\\ty\""},
      {"x\ny", "\"x\\ny\""},
      {"\xC2\xA0x", "\"\xC2\xA0x\""},  // a leading no-break space is white space
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"x\xC2\x85", "\"x\\x85\""},
      {"geox-url", "geox-url"},
  };
  for (const auto& c : cases) EXPECT_EQ(keyText(c.key), c.written) << "key [" << c.key << "]";
}

TEST(YamlWriter, BlockLayout) {
  struct Case {
    const char* json;
    const char* yaml;
  };
  // String values are quoted even where a key would be bare. A nested list or map starts on the
  // line of its dash, and its further lines align with that start. Empty collections have no block
  // form and are written as {} or []. The largest unsigned 64-bit number has to keep all its
  // digits, which a double could not hold.
  const std::vector<Case> cases = {
      {R"({"name":"a"})", "name: \"a\"\n"},
      {R"({"k":[{"a":1,"b":2},{"c":3}]})", "k:\n  - a: 1\n    b: 2\n  - c: 3\n"},
      {R"([[1,2],3])", "- - 1\n  - 2\n- 3\n"},
      {R"([[[1]]])", "- - - 1\n"},
      {R"({"a":{"b":{"c":null}},"d":true})", "a:\n  b:\n    c: null\nd: true\n"},
      {R"({"a":{}, "b":[], "c":[{}, []]})", "a: {}\nb: []\nc:\n  - {}\n  - []\n"},
      {R"([])", "[]\n"},
      {R"({})", "{}\n"},
      {R"("x")", "\"x\"\n"},
      {R"(null)", "null\n"},
      {R"({"ints":[-3, 18446744073709551615, 9223372036854775807]})",
       "ints:\n  - -3\n  - 18446744073709551615\n  - 9223372036854775807\n"},
      // Texts in a list item under a map in a list: block indentation follows the depth.
      {R"([{"t":"a\nb"}])", "- t: |-\n    a\n    b\n"},
      {R"("a\nb")", "|-\n  a\n  b\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(yaml::writeYaml(J(c.json)), c.yaml) << c.json;
}

TEST(YamlWriter, LiteralBlocksAndQuotedTexts) {
  struct Case {
    std::string text, written;
  };
  // A literal block is used for text with a line feed that does not begin with white space, has at
  // most one line feed at its end and contains no control character besides tab and line feed.
  // "|-" means no final line feed and "|" means one; two need quotes. Surrogate halves in the
  // right order are joined into one character, others become U+FFFD. The string starting with NUL
  // is given its length of 7, as it would otherwise be empty, and "a\xFF" is kept apart from "b"
  // because the hex escape would swallow that letter.
  const std::vector<Case> cases = {
      {"a\nb", "|-\n  a\n  b"},
      {"a\nb\n", "|\n  a\n  b"},
      {"a\n\n  b", "|-\n  a\n\n    b"},  // empty lines carry no blanks
      {"a\nb\n\n", "\"a\\nb\\n\\n\""},
      {" a\nb", "\" a\\nb\""},
      {"\ta\nb", "\"\\ta\\nb\""},
      {"a\r\nb", "\"a\\r\\nb\""},
      {"\na", "\"\\na\""},
      {"a\tb\nc", "|-\n  a\tb\n  c"},
      {"a\n\x01", "\"a\\n\\x01\""},
      {"plain", "\"plain\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {std::string("\0\a\b\v\f\x1b\x7f", 7), "\"\\0\\a\\b\\v\\f\\e\\x7f\""},
      {"\xC2\x85|\xC2\x9F|\xC2\xA0", "\"\\x85|\\x9f|\xC2\xA0\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\L\\P\""},
      {"\xEF\xBB\xBF\xEF\xBF\xBE\xEF\xBF\xBF", "\"\\ufeff\\ufffe\\uffff\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      // A lone high surrogate; a high and a low half written separately.
      {"a\xED\xA0\x80z", "\"a\xEF\xBF\xBDz\""},
      {"\xED\xA0\xBD\xED\xB8\x80", "\"\xF0\x9F\x98\x80\""},
      {"\xED\xB8\x80\xED\xA0\xBD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      // Bytes that are no UTF-8 at all.
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},
      {"\xE2\x82", "\"\xEF\xBF\xBD\""},
      {"x\n\xE2\x82", "\"x\\n\xEF\xBF\xBD\""},
  };
  // The written form is compared without the document's last line feed, which is why "a\nb\n" and
  // "a\nb" differ here only in their header.
  for (const auto& c : cases) EXPECT_EQ(valueText(c.text), c.written) << "text [" << c.text << "]";
}

TEST(YamlWriter, Doubles) {
  struct Case {
    double value;
    const char* written;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The shortest digits that identify the value are written, so 0.1 stays short while 0.1 + 0.2
  // needs 17 digits. Whole numbers keep ".0", or they would be read back as integers. The exponent
  // form begins at 1e21 and below 0.000001: 1e20 is still written out, 1e-7 is not.
  const std::vector<Case> cases = {
      {1.5, "1.5"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456.789, "123456.789"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-1.5e-7, "-1.5e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::nan(""), ".nan"},
      {inf, ".inf"},
      {-inf, "-.inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(valueText(c.value), c.written) << c.written;
  // Every finite double reads back as itself.
  for (double v : {0.1, 1.0 / 3.0, 2.5e-8, 6.02214076e23, -987654321.125, 4.9e-324}) {
    const Json back = yaml::loadPlainYaml(yaml::writeYaml(Json{{"v", v}}));
    // Compared exactly on purpose: a difference in the last bit would mean that digits were lost.
    EXPECT_EQ(back["v"].get<double>(), v);
  }
}

TEST(YamlWriter, RoundTripsThroughTheReader) {
  // Gathers keys and texts that would change meaning without quotes: "1" would become a number,
  // "~" null, "# not a comment" could end a line early. The nested part mixes empty collections
  // with lists inside lists, where wrong indentation would change the structure.
  const Json value = J(R"({
    "mode": "rule", "port": 7890, "ratio": 0.25, "on": true, "off": null, "yes": "no",
    "1": "one", "": "empty key", "a: b": "colon", "#c": "hash", "+.lan": ["1.1.1.1", "8.8.8.8"],
    "script": "function main(config) {\n  return config; # not a comment\n}\n",
    "trailing": "line\n  indented\n\nafter blank",
    "texts": ["", " ", "- dash", "key: value", "'single'", "[x]", "{y}", "*a", "&b", "!t", "%p", "@q", "`r",
              "true", "1.5", "0x1F", ".inf", "~", "\u00e9\u4e2d", "tab\there", "cr\rhere", "nul\u0000x"],
    "nested": [{"a": [[], {}], "b": {"c": [{"d": "e"}]}}, [["deep"]]],
    "merge": {"<": "lt"}
  })");
  EXPECT_EQ(yaml::loadPlainYaml(yaml::writeYaml(value)), value);
  // Writing the same value twice has to give identical text.
  EXPECT_EQ(yaml::writeYaml(value), yaml::writeYaml(value));
}

TEST(PlainYaml, MergeKey) {
  // Keys of the map itself win wherever they stand, so "d" stays "own" although "<<" offers 2, and
  // "e" counts despite following the merge. Among merged maps the earlier one wins: "b" is 1 from
  // the first, and only "c" is still new in the second. Merged keys are placed after the map's
  // own.
  const Json merged = yaml::loadPlainYaml(
      "first: &f {a: 1, b: 1}\n"
      "second: &s {b: 2, c: 2, d: 2}\n"
      "target:\n"
      "  d: own\n"
      "  <<: [*f, *s]\n"
      "  e: own\n");
  EXPECT_EQ(merged["target"].dump(), R"({"d":"own","e":"own","a":1,"b":1,"c":2})");

  // A merge value that is not a map adds nothing: the 5 disappears along with its "<<", and the 3
  // in the list is skipped while the map beside it is used.
  const Json single = yaml::loadPlainYaml(
      "base: &b\n  x: 1\n  <<: {y: 2}\n"
      "use:\n  <<: *b\n  x: 9\n"
      "odd:\n  <<: 5\n  k: v\n"
      "listed:\n  <<: [3, {z: 1}]\n");
  EXPECT_EQ(single["base"].dump(), R"({"x":1,"y":2})");
  EXPECT_EQ(single["use"].dump(), R"({"x":9,"y":2})");  // merges inside merged maps are resolved
  EXPECT_EQ(single["odd"].dump(), R"({"k":"v"})");
  EXPECT_EQ(single["listed"].dump(), R"({"z":1})");
}

TEST(PlainYaml, ScalarsKeysAndErrors) {
  // Keys that look like a number or boolean become text, since JSON keys are strings. A plain
  // "yes" is read as text by this reader, even though the writer quotes it as a key.
  const Json v = yaml::loadPlainYaml("1: one\ntrue: t\nlist: [1, 1.5, \"2\", null, yes]\n");
  EXPECT_EQ(v.dump(), R"({"1":"one","true":"t","list":[1,1.5,"2",null,"yes"]})");
  EXPECT_TRUE(yaml::loadPlainYaml("").is_null());
  // An unclosed list surfaces as the YAML library's own exception, not as a FormatException.
  EXPECT_THROW(yaml::loadPlainYaml("a: [1, 2"), YAML::ParserException);
  // Without merging, "<<" is an ordinary key for the older reader.
  EXPECT_EQ(readYaml("<<: {a: 1}\n").dump(), R"({"<<":{"a":1}})");
}

}  // namespace

TEST(PlainYaml, AComplexKeyOfTextThatIsNotUtf8IsRefusedByTheReader) {
  // Two spellings of the same situation, a flow map and an explicit "?" key: in both the key is a
  // list holding a byte that is not UTF-8.
  for (const std::string& text : {std::string("{[a\xff]: 1}\n"), std::string("? [ \"\xff\" ]\n: 1\n")}) {
    EXPECT_THROW(readYaml(text), FormatException) << text;
    EXPECT_THROW(yaml::loadPlainYaml(text), FormatException) << text;
  }
  // A plain key of such text is read as it is; the writers make it U+FFFD.
  EXPECT_EQ(readYaml("a\xff: 1\n").begin().key(), "a\xff");
}

TEST(YamlWriter, KeysTooLongForTheirValuesLineReadBack) {
  // YAML allows a key on the same line as its value only up to 1024 characters, counted as
  // written. The second key has just 500 characters, but its 300 control characters take four each
  // once escaped, 1400 in all. The third sits in a list item, where the longer form has to fit the
  // indentation.
  const Json value = {{std::string(1500, 'a'), 1},
                      {std::string(200, 'x') + std::string(300, '\x15'), {{"nested", {1, 2}}}},
                      {"list", Json::array({Json{{std::string(1100, 'k'), "v"}, {"b", 2}}})}};
  // Both writers have to produce text that both readers understand.
  for (const std::string& written : {writeYaml(value), yaml::writeYaml(value)}) {
    EXPECT_EQ(yaml::loadPlainYaml(written), value) << written.substr(0, 200);
    EXPECT_EQ(readYaml(written), value);
  }
  // The long form puts the key after "? " and the value on a line of its own. Length alone does
  // not cause quoting.
  EXPECT_EQ(yaml::writeYaml(Json{{std::string(1100, 'k'), 1}}), "? " + std::string(1100, 'k') + "\n: 1\n");
}
