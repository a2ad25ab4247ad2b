#include "helper/service/hub/api_filter.h"

#include <gtest/gtest.h>

namespace quorvex::helper {
namespace {

class RecordingTasks : public HelperCoreTasks {
 public:
  HttpResponse ping(const std::string& digest) override {
    calls.push_back("ping:" + digest);
    return HttpResponse{200, {}, "pinged"};
  }
  HttpResponse start(const StartParams& p) override {
    calls.push_back("start:" + p.address + "," + p.sessionId);
    if (p.address == "throw") throw std::runtime_error("boom");
    return HttpResponse{200, {}, "started"};
  }
  HttpResponse stop(const StopParams& p) override {
    calls.push_back("stop:" + p.sessionId);
    throw std::runtime_error("gone");
  }
  std::vector<std::string> calls;
};

HttpRequestHead head(std::string method, std::string target, HttpHeaders headers = {}) {
  return HttpRequestHead{std::move(method), std::move(target), "HTTP/1.1", std::move(headers)};
}

struct Case {
  const char* name;
  HttpRequestHead request;
  std::string body;
  int status;
  std::string bodyText;  // empty: not checked
};

const std::string forbidden = R"({"code":"invalidRequest","message":"browser origins and non-local hosts are not allowed"})";
const std::string badHeader = R"({"code":"invalidRequest","message":"invalid request header"})";
const std::string notFound = R"({"code":"notFound","message":"Helper endpoint not found"})";
const std::string badMethod = R"({"code":"invalidRequest","message":"Helper endpoint does not accept this method"})";
const std::string badJson = R"({"code":"invalidRequest","message":"invalid JSON request body"})";
const std::string badQuery = R"({"code":"invalidRequest","message":"invalid ping query"})";
const std::string unhandled = R"({"code":"internalError","message":"unhandled Helper request rejection"})";
const std::string json = "application/json";

TEST(HelperApiFilter, RefusalsFollowTheirOrder) {
  const std::string okStart = R"({"address":"a","sessionId":"s"})";
  const std::vector<Case> cases = {
      {"origin null", head("GET", "/ping?coreSha256=x", {{"Origin", "null"}}), "", 403, forbidden},
      {"empty origin on unknown path", head("GET", "/nowhere", {{"origin", ""}}), "", 403, forbidden},
      {"web origin", head("POST", "/start", {{"Origin", "https://example.com"}}), "", 403, forbidden},
      {"upper-case host with port", head("GET", "/logs", {{"Host", "LOCALHOST:1234"}}), "", 200, ""},
      {"loopback host", head("GET", "/logs", {{"Host", "127.0.0.1:47891"}}), "", 200, ""},
      {"user info", head("GET", "/logs", {{"Host", "user:pw@QuorvexVimoHelperService"}}), "", 200, ""},
      {"other loopback", head("GET", "/logs", {{"Host", "127.0.0.2"}}), "", 403, forbidden},
      {"ipv6 literal", head("GET", "/logs", {{"Host", "[::1]:47891"}}), "", 403, forbidden},
      {"empty host", head("GET", "/logs", {{"Host", ""}}), "", 403, forbidden},
      {"host with path", head("GET", "/logs", {{"Host", "localhost/x"}}), "", 403, forbidden},
      {"host with bad port", head("GET", "/logs", {{"Host", "localhost:80:80"}}), "", 403, forbidden},
      {"non-ascii host", head("GET", "/logs", {{"Host", "local\xc3\xa9"}}), "", 400, badHeader},
      {"non-ascii origin", head("GET", "/nowhere", {{"Origin", "\x01"}}), "", 400, badHeader},
      {"first host counts", head("GET", "/logs", {{"Host", "localhost"}, {"host", "evil"}}), "", 200, ""},
      {"root", head("GET", "/"), "", 404, notFound},
      {"other", head("POST", "/other"), "", 404, notFound},
      {"ping/x", head("GET", "/ping/x?coreSha256=a"), "", 404, notFound},
      {"ping//", head("GET", "/ping//"), "", 404, notFound},
      {"upper", head("GET", "/PING"), "", 404, notFound},
      {"escaped", head("GET", "/p%69ng"), "", 404, notFound},
      {"post ping", head("POST", "/ping?coreSha256=a"), "", 405, badMethod},
      {"head ping", head("HEAD", "/ping?coreSha256=a"), "", 405, badMethod},
      {"get start", head("GET", "/start"), "", 405, badMethod},
      {"get stop", head("GET", "/stop"), "", 405, badMethod},
      {"post logs", head("POST", "/logs"), "", 405, badMethod},
      {"ping no query", head("GET", "/ping"), "", 400, badQuery},
      {"ping extra key", head("GET", "/ping?coreSha256=a&x=1"), "", 400, badQuery},
      {"ping twice", head("GET", "/ping?coreSha256=a&coreSha256=a"), "", 400, badQuery},
      {"ping empty value", head("GET", "/ping/?&coreSha256=&"), "", 200, "pinged"},
      {"start without length", head("POST", "/start", {{"Content-Type", json}}), okStart, 411, ""},
      {"start chunked", head("POST", "/start", {{"Transfer-Encoding", "chunked"}}), okStart, 411, ""},
      {"start lengths differ", head("POST", "/start", {{"Content-Length", "31"}, {"Content-Length", "32"}}), okStart,
       411, ""},
      {"start 4097", head("POST", "/start", {{"Content-Length", "4097"}}), "", 413,
       R"({"code":"invalidRequest","message":"request body exceeds 4096 bytes"})"},
      {"start huge", head("POST", "/start", {{"Content-Length", "99999999999999999999999"}}), "", 413, ""},
      {"start text/plain", head("POST", "/start", {{"Content-Length", "31"}, {"Content-Type", "text/plain"}}), okStart,
       500, unhandled},
      {"start charset", head("POST", "/start", {{"Content-Length", "31"}, {"Content-Type", "Application/JSON; charset=utf-8"}}),
       okStart, 200, "started"},
      {"start no type", head("POST", "/start", {{"Content-Length", "31"}}), okStart, 200, "started"},
      {"start extra key", head("POST", "/start", {{"Content-Length", "39"}}), R"({"address":"a","sessionId":"s","x":"y"})",
       400, badJson},
      {"start missing key", head("POST", "/start", {{"Content-Length", "15"}}), R"({"address":"a"})", 400, badJson},
      {"start number", head("POST", "/start", {{"Content-Length", "29"}}), R"({"address":1,"sessionId":"s"})", 400,
       badJson},
      {"start repeated key", head("POST", "/start", {{"Content-Length", "43"}}),
       R"({"address":"a","sessionId":"s","address":"b"})", 400, badJson},
      {"start second value", head("POST", "/start", {{"Content-Length", "33"}}), okStart + "{}", 400, badJson},
      {"start array", head("POST", "/start", {{"Content-Length", "9"}}), R"(["a","s"])", 200, "started"},
      {"start short array", head("POST", "/start", {{"Content-Length", "5"}}), R"(["a"])", 400, badJson},
      {"start task throws", head("POST", "/start", {{"Content-Length", "35"}}), R"({"address":"throw","sessionId":"s"})",
       500, R"({"code":"internalError","message":"Core start task failed: boom"})"},
      {"stop task throws", head("POST", "/stop/", {{"Content-Length", "17"}}), R"({"sessionId":"s"})", 500,
       R"({"code":"internalError","message":"Core stop task failed: gone"})"},
  };
  for (const auto& c : cases) {
    RecordingTasks tasks;
    HelperLog log;
    const auto reply = helperApiFilter(c.request, c.body, tasks, log);
    EXPECT_EQ(reply.status, c.status) << c.name;
    if (!c.bodyText.empty()) {
      EXPECT_EQ(reply.body, c.bodyText) << c.name;
    }
    const bool closes = reply.status == 403 || reply.status == 413;
    EXPECT_EQ(reply.closesConnection(), closes) << c.name;
    // Only the ping query refusal and ping replies carry the protocol header.
    if (reply.status == 405 || reply.status == 404) {
      EXPECT_FALSE(reply.header("x-quorvex-helper-protocol")) << c.name;
    }
    if (reply.status == 400 && reply.body == badQuery) {
      EXPECT_EQ(reply.header("x-quorvex-helper-protocol"), "8") << c.name;
    }
  }
}

TEST(HelperApiFilter, HandlersGetTheDecodedInput) {
  RecordingTasks tasks;
  HelperLog log;
  helperApiFilter(head("GET", "/ping?coreSha256=a+b%41"), "", tasks, log);
  helperApiFilter(head("POST", "/start?ignored=1", {{"Content-Length", "4096"}}),
                  R"({"address":"x","sessionId":"y"})" + std::string(4096 - 31, ' '), tasks, log);
  EXPECT_EQ(tasks.calls, (std::vector<std::string>{"ping:a bA", "start:x,y"}));
}

TEST(HelperApiFilter, LogsJoinsLinesWithoutTrailingNewline) {
  RecordingTasks tasks;
  HelperLog log;
  auto reply = helperApiFilter(head("GET", "/logs"), "", tasks, log);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "");
  EXPECT_EQ(reply.header("Cache-Control"), "no-store");
  log.append("one");
  log.append("");
  log.append("three");
  reply = helperApiFilter(head("GET", "/logs/"), "", tasks, log);
  EXPECT_EQ(reply.body, "one\n\nthree");
}

}  // namespace
}  // namespace quorvex::helper
