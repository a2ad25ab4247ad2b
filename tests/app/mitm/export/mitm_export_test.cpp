// HAR, raw and cURL texts of captured exchanges. Set
// QV_MITM_WRITE_FIXTURES=1 to rewrite the checked-in HAR files after a
// deliberate change (and review the diff).
#include "app/common/app_exception.h"
#include "app/mitm/mitm_export.h"
#include "tests/app/mitm/export/export_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ctime>
#include <string>

using namespace quorvex;
using namespace quorvex::mitm_export_test;

namespace {

MitmExchange exchangeOf(std::string method, std::string url, HeaderMap request = {}, HeaderMap response = {}) {
  MitmExchange x;
  x.id = 1;
  x.start = *parseIsoDateTime("2024-05-01T02:00:00.5Z");
  x.method = std::move(method);
  x.url = std::move(url);
  x.proto = "HTTP/1.1";
  x.status = 200;
  x.requestHeader = std::move(request);
  x.responseHeader = std::move(response);
  return x;
}

MitmBody bodyOf(const QByteArray& bytes, bool truncated = false, std::string encoding = "") {
  MitmBody b;
  b.data = bytes.toBase64().toStdString();
  b.truncated = truncated;
  b.encoding = std::move(encoding);
  return b;
}

Json harEntry(const MitmHarInput& input) { return Json::parse(mitmHar(input)).at("log").at("entries").at(0); }

TEST(MitmCurl, MethodWordsHeadersAndBodies) {
  struct Case {
    const char* what;
    MitmExchange exchange;
    std::optional<MitmBody> body;
    std::string expected;
  };
  const Case cases[] = {
      {"a GET without body has no method word",
       exchangeOf("GET", "https://a.example/x", {{"Accept", {"*/*"}}}), std::nullopt,
       "curl 'https://a.example/x' \\\n  -H 'Accept: */*'"},
      {"a POST with body has none either; its length is curl's to set",
       exchangeOf("POST", "https://a.example/x", {{"Content-Type", {"application/json"}}, {"Content-Length", {"7"}}}),
       bodyOf("{\"a\":1}"),
       "curl 'https://a.example/x' \\\n  -H 'Content-Type: application/json' \\\n  --data-raw '{\"a\":1}'"},
      {"a POST without body", exchangeOf("POST", "https://a.example/x"), std::nullopt,
       "curl 'https://a.example/x' \\\n  -X 'POST'"},
      {"a POST with an empty body has no body bytes", exchangeOf("POST", "https://a.example/x"), bodyOf(""),
       "curl 'https://a.example/x' \\\n  -X 'POST'"},
      {"a DELETE with body", exchangeOf("DELETE", "https://a.example/x"), bodyOf("id=3"),
       "curl 'https://a.example/x' \\\n  -X 'DELETE' \\\n  --data-raw 'id=3'"},
      {"HEAD", exchangeOf("HEAD", "https://a.example/x"), std::nullopt, "curl 'https://a.example/x' \\\n  --head"},
      {"a Host equal to the authority, default port dropped",
       exchangeOf("GET", "https://a.example:443/x", {{"Host", {"a.example"}}}), std::nullopt,
       "curl 'https://a.example:443/x'"},
      {"a Host equal to the authority with its own port",
       exchangeOf("GET", "http://a.example:8080/", {{"host", {"a.example:8080"}}}), std::nullopt,
       "curl 'http://a.example:8080/'"},
      {"a Host that differs stays", exchangeOf("GET", "https://a.example/x", {{"Host", {"b.example"}}}), std::nullopt,
       "curl 'https://a.example/x' \\\n  -H 'Host: b.example'"},
      {"a Host stays when the URL does not parse", exchangeOf("GET", "http://a.example:port/", {{"Host", {"a.example"}}}),
       std::nullopt, "curl 'http://a.example:port/' \\\n  -H 'Host: a.example'"},
      {"a single quote in a header value", exchangeOf("GET", "https://a.example/x", {{"X-Note", {"it's"}}}),
       std::nullopt, "curl 'https://a.example/x' \\\n  -H 'X-Note: it'\\''s'"},
      {"one -H per value; accept-encoding adds --compressed after the headers",
       exchangeOf("GET", "https://a.example/x", {{"Accept-Encoding", {"gzip"}}, {"Cookie", {"a=1", "b=2"}}}),
       std::nullopt,
       "curl 'https://a.example/x' \\\n  -H 'Accept-Encoding: gzip' \\\n  -H 'Cookie: a=1' \\\n  -H 'Cookie: b=2' "
       "\\\n  --compressed"},
      {"a binary body goes through the base64 pipe",
       exchangeOf("PUT", "https://a.example/x", {{"Content-Encoding", {"gzip"}}}), bodyOf(QByteArray("\x00\x01\xff", 3)),
       "printf '%s' 'AAH/' | base64 --decode | curl 'https://a.example/x' \\\n  -X 'PUT' \\\n  --data-binary @-"},
      {"a body the core could not decode keeps its content-encoding",
       exchangeOf("POST", "https://a.example/x", {{"Content-Encoding", {"br"}}}), bodyOf("abc", false, "br"),
       "curl 'https://a.example/x' \\\n  -H 'Content-Encoding: br' \\\n  --data-raw 'abc'"},
      {"a control character makes a body binary", exchangeOf("POST", "https://a.example/x"),
       bodyOf(QByteArray("a\x01", 2)), "printf '%s' 'YQE=' | base64 --decode | curl 'https://a.example/x' \\\n  --data-binary @-"},
      {"a body cut inside a character is not text here", exchangeOf("POST", "https://a.example/x"),
       bodyOf(QByteArray("caf\xc3", 4), /*truncated=*/true),
       "printf '%s' 'Y2Fmww==' | base64 --decode | curl 'https://a.example/x' \\\n  --data-binary @-"},
  };
  for (const Case& c : cases) EXPECT_EQ(mitmCurl({c.exchange, c.body}), c.expected) << c.what;
}

TEST(MitmCurl, DataThatIsNotBase64FailsTheExport) {
  MitmBody broken;
  broken.data = "not base64!";
  EXPECT_THROW(mitmCurl({exchangeOf("POST", "https://a.example/"), broken}), FormatException);
}

TEST(MitmRaw, StartLinesTargetsAndBodies) {
  struct Case {
    const char* what;
    std::string method;
    std::string url;
    std::string startLine;
  };
  const Case requests[] = {
      {"path and query as sent", "GET", "https://a.example/p%7Eq?b=%41&a", "GET /p%7Eq?b=%41&a HTTP/1.1"},
      {"an empty path is /", "GET", "https://a.example?x=1", "GET /?x=1 HTTP/1.1"},
      {"an empty query still shows its ?", "GET", "https://a.example/p?", "GET /p? HTTP/1.1"},
      {"the fragment is no part of the target", "GET", "https://a.example/p#top", "GET /p HTTP/1.1"},
      {"a URL that does not parse is the target whole", "GET", "http://[::1/x", "GET http://[::1/x HTTP/1.1"},
      {"a URL without authority is the target whole", "OPTIONS", "*", "OPTIONS * HTTP/1.1"},
  };
  for (const Case& c : requests) {
    EXPECT_EQ(mitmRawRequest({exchangeOf(c.method, c.url), std::nullopt}), c.startLine) << c.what;
  }

  MitmExchange x = exchangeOf("POST", "https://a.example/up", {{"Host", {"a.example"}}, {"Cookie", {"a=1", "b=2"}}},
                              {{"Content-Type", {"text/plain"}}});
  x.proto = "HTTP/2";
  EXPECT_EQ(mitmRawRequest({x, bodyOf("hello")}),
            "POST /up HTTP/2\nHost: a.example\nCookie: a=1\nCookie: b=2\n\nhello");
  EXPECT_EQ(mitmRawResponse({x, std::nullopt}), "HTTP/2 200\nContent-Type: text/plain");
  EXPECT_EQ(mitmRawResponse({x, bodyOf("")}), "HTTP/2 200\nContent-Type: text/plain") << "an empty body adds nothing";
  EXPECT_EQ(mitmRawResponse({x, bodyOf(QByteArray("\x00\x01", 2))}), "HTTP/2 200\nContent-Type: text/plain\n\nAAE=");
  EXPECT_EQ(mitmRawResponse({x, bodyOf("{}", false, "br")}), "HTTP/2 200\nContent-Type: text/plain\n\ne30=")
      << "still encoded: the base64 text";
  EXPECT_EQ(mitmRawResponse({x, bodyOf(QByteArray("caf\xc3", 4), true)}),
            std::string("HTTP/2 200\nContent-Type: text/plain\n\ncaf\xef\xbf\xbd"))
      << "a cut body keeps its text, the broken tail as U+FFFD";
}

TEST(MitmHar, ResponseContentForEachKindOfBody) {
  MitmExchange x = exchangeOf("GET", "https://a.example/", {}, {{"X-Other", {"1"}}});
  x.responseSize = 512;
  // No Content-Type and no body: the core's count and no text.
  Json content = harEntry({x, std::nullopt, std::nullopt, "1.0"}).at("response").at("content");
  EXPECT_EQ(content, Json::parse(R"({"size":512,"mimeType":"x-unknown"})"));

  x.responseHeader = {{"content-type", {"text/plain; charset=utf-8"}}};
  content = harEntry({x, std::nullopt, bodyOf("partial", /*truncated=*/true), "1.0"}).at("response").at("content");
  EXPECT_EQ(content.dump(), R"({"size":7,"mimeType":"text/plain; charset=utf-8","text":"partial","comment":"truncated"})");

  content = harEntry({x, std::nullopt, bodyOf(QByteArray("\x89PNG", 4)), "1.0"}).at("response").at("content");
  EXPECT_EQ(content.dump(), R"({"size":4,"mimeType":"text/plain; charset=utf-8","text":"iVBORw==","encoding":"base64"})");

  content = harEntry({x, std::nullopt, bodyOf("{}", false, "br"), "1.0"}).at("response").at("content");
  EXPECT_EQ(content.at("encoding"), "base64") << "still encoded: base64 even when the bytes look like text";
}

TEST(MitmHar, PostDataCarriesNoTruncationComment) {
  MitmExchange x = exchangeOf("POST", "https://a.example/", {{"Content-Type", {"application/json"}}});
  Json entry = harEntry({x, bodyOf("{\"a\":", /*truncated=*/true), std::nullopt, "1.0"});
  EXPECT_EQ(entry.at("request").at("postData").dump(), R"({"mimeType":"application/json","text":"{\"a\":"})");

  x.requestHeader = {};
  entry = harEntry({x, bodyOf(QByteArray("\x00", 1)), std::nullopt, "1.0"});
  EXPECT_EQ(entry.at("request").at("postData").dump(), R"({"mimeType":"","text":"AA==","_encoding":"base64"})");

  EXPECT_FALSE(harEntry({x, bodyOf(""), std::nullopt, "1.0"}).at("request").contains("postData"));
  EXPECT_FALSE(harEntry({x, std::nullopt, std::nullopt, "1.0"}).at("request").contains("postData"));
}

TEST(MitmHar, TimingsAndStartTime) {
  struct Case {
    Int duration;
    Int ttfb;
    Int wait;
    Int receive;
  };
  const Case cases[] = {{250, 120, 120, 130}, {90, 0, 90, 0}, {90, -3, 90, 0}, {50, 80, 80, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    MitmExchange x = exchangeOf("GET", "https://a.example/");
    x.duration = c.duration;
    x.ttfb = c.ttfb;
    const Json entry = harEntry({x, std::nullopt, std::nullopt, "1.0"});
    EXPECT_EQ(entry.at("time"), c.duration);
    EXPECT_EQ(entry.at("timings"), (Json{{"send", 0}, {"wait", c.wait}, {"receive", c.receive}}))
        << "ttfb " << c.ttfb;
  }
  MitmExchange x = exchangeOf("GET", "https://a.example/");
  EXPECT_EQ(harEntry({x, std::nullopt, std::nullopt, ""}).at("startedDateTime"), "2024-05-01T02:00:00.500Z");
  x.start = *parseIsoDateTime("2024-05-01T10:00:00.000250+08:00");
  EXPECT_EQ(harEntry({x, std::nullopt, std::nullopt, ""}).at("startedDateTime"), "2024-05-01T02:00:00.000250Z");

  // A time without a zone is the local wall clock (here three hours east).
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "XYZ-3");
  tzset();
  x.start = *parseIsoDateTime("2024-05-01T05:00:00.25");
  ASSERT_FALSE(x.start.utc);
  EXPECT_EQ(harEntry({x, std::nullopt, std::nullopt, ""}).at("startedDateTime"), "2024-05-01T02:00:00.250Z");
  zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
  tzset();
}

TEST(MitmHar, QueryStringDecodedInOrderOfFirstAppearance) {
  const auto query = [](const std::string& url) {
    return harEntry({exchangeOf("GET", url), std::nullopt, std::nullopt, ""}).at("request").at("queryString");
  };
  EXPECT_EQ(query("https://a.example/?b=1&a=x+y&b=%41%20z&flag&&=v&c=%zz").dump(),
            R"([{"name":"b","value":"1"},{"name":"b","value":"A z"},{"name":"a","value":"x+y"},)"
            R"({"name":"flag","value":""},{"name":"","value":"v"},{"name":"c","value":"%zz"}])")
      << "a plus sign stays a plus sign";
  EXPECT_EQ(query("https://a.example/"), Json::array());
  EXPECT_EQ(query("http://a.example:port/?a=1"), Json::array()) << "a URL that does not parse";
}

TEST(MitmHar, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  // The fixture exchange with a header value, the URL and the method broken
  // the way a careless server or client sends them.
  std::vector<ExchangeSample> samples = exchangeSamples();
  ASSERT_FALSE(samples.empty());
  MitmHarInput input = samples.front().input;
  input.exchange.requestHeader.set("X-Latin1", {"caf\xe9"});
  input.exchange.url += "&q=\xff";
  input.exchange.method = "G\xc3T";
  std::string har;
  ASSERT_NO_THROW(har = mitmHar(input));
  const Json entry = Json::parse(har).at("log").at("entries").at(0);
  EXPECT_EQ(entry.at("request").at("headers").back(), (Json{{"name", "X-Latin1"}, {"value", "caf\xef\xbf\xbd"}}));
  EXPECT_TRUE(entry.at("request").at("url").get<std::string>().ends_with("&q=\xef\xbf\xbd"));
  EXPECT_EQ(entry.at("request").at("method"), "G\xef\xbf\xbdT");
}

TEST(MitmHar, FixtureExchangesMatchTheirCheckedInFiles) {
  const bool write = qEnvironmentVariableIntValue("QV_MITM_WRITE_FIXTURES") == 1;
  int compared = 0;
  for (const ExchangeSample& s : exchangeSamples()) {
    const QString path = fixtureDir() + "/" + s.name + ".har";
    // The file ends with the line feed that qv-devtool mitm har prints.
    const std::string har = mitmHar(s.input) + "\n";
    if (write) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(QByteArray::fromStdString(har));
      continue;
    }
    if (!QFile::exists(path)) continue;
    EXPECT_EQ(har, readFile(path)) << s.name.toStdString();
    ++compared;
  }
  if (!write) {
    EXPECT_GE(compared, 2);
  }
}

}  // namespace
