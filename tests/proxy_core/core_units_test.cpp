// Pieces of the core tested without the process around them.

#include "proxy_core/age_decrypt.h"
#include "proxy_core/config_model.h"
#include "proxy_core/core_error.h"
#include "proxy_core/http_fetch.h"
#include "proxy_core/pipe_path.h"
#include "proxy_core/rule_set.h"
#include "proxy_core/share_link.h"
#include "proxy_core/yaml_json.h"
#include "tests/proxy_core/age_test_util.h"
#include "tests/proxy_core/loopback_servers.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quorvex::test {
namespace {

using core::CoreError;

// Turns a failure into a value that EXPECT_EQ can compare. An empty result means f returned
// normally, so comparing with a real code also fails when nothing was thrown. Exceptions of other
// types pass through to gtest, which reports them as a failure of the running test.
std::string errorCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CoreError& e) {
    return e.code();
  }
  return "";
}

TEST(PipePath, MapsTheWindowsNameToARuntimeSocket) {
  const std::string hex = "0123456789abcdef0123456789abcdef";
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Copied into a string before setenv runs, because the pointer from getenv may no longer be
  // valid once the environment is changed.
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(core::corePipeSocketPath("\\\\.\\pipe\\QuorvexVimoCore_" + hex),
            "/run/user/1000/quorvex/pipe/QuorvexVimoCore_" + hex);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(core::corePipeSocketPath("\\\\.\\pipe\\QuorvexVimoCore_" + hex),
            "/tmp/quorvex-" + std::to_string(getuid()) + "/pipe/QuorvexVimoCore_" + hex);
  // A variable that was absent at the start needs no restoring, since the unsetenv above already
  // left it absent. The checks before this use EXPECT, not ASSERT, so a mismatch there still
  // reaches this line.
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  EXPECT_EQ(core::corePipeSocketPath("/tmp/x.sock"), "/tmp/x.sock");
  // The hex part is strict: 31 digits instead of 32 are refused, and so are upper-case letters. A
  // different pipe name and a relative path fail too, while the absolute path above passes through
  // unchanged.
  for (const std::string& bad : std::vector<std::string>{"\\\\.\\pipe\\QuorvexVimoCore_" + hex.substr(1), "\\\\.\\pipe\\QuorvexVimoCore_" +
                                    std::string(32, 'A'), "\\\\.\\pipe\\Other_" + hex, "relative/path", ""}) {
    EXPECT_THROW(core::corePipeSocketPath(bad), std::invalid_argument) << bad;
  }
}

TEST(YamlJson, TextsThatLookLikeOtherTypesSurviveARoundTrip) {
  core::Json doc = core::Json::object();
  // Written without quotes, most of these texts would come back from YAML as a boolean, a number,
  // null, a map or a comment. The writer has to quote them so that the reader returns strings,
  // while the real values in the next list keep their types.
  doc["texts"] = core::Json::array({"true", "123", "", "null", "0x1F", "a: b", "#c", " lead", "- item", "1.5", "~", "ok"});
  doc["values"] = core::Json::array({true, 7, -3, 2.5, nullptr});
  doc["nested"] = {{"empty-map", core::Json::object()}, {"empty-list", core::Json::array()}};
  // YAML limits a key written in the short "key: value" form to 1024 characters, so a key of 2000
  // needs the explicit "? " form to be readable again.
  doc[std::string(2000, 'k')] = 1;
  // A vertical tab has to be escaped in YAML, so the written key is longer than the key itself. In
  // the four-character form \x0b, 300 of them take 1200 characters and pass the 1024 limit,
  // although the raw length does not.
  doc[std::string(300, '\x0b')] = 2;
  EXPECT_EQ(core::yamlToJson(core::jsonToYaml(doc)), doc);
  // Only the hexadecimal value is compared, 0x10 giving 16. The other lines just have to be read
  // without a throw, including .inf, for which JSON has no number.
  EXPECT_EQ(core::yamlToJson("a: 0x10\nb: 0o17\nc: 'quoted 1'\nd: ~\ne: .inf\n")["a"], 16);
}

TEST(YamlJson, CollectionsWithBytesThatAreNotUtf8AsAliasesAndKeys) {
  // The byte e6 starts a three-byte UTF-8 sequence, but a plain y follows it, so the text is not
  // valid UTF-8. The alias must still yield the same list as its anchor.
  const core::Json doc = core::yamlToJson("a: &a [x\xe6y]\nb: *a\n");
  EXPECT_EQ(doc["b"], doc["a"]);
  // JSON object keys are strings, so a list used as a key has to be turned into text even with a
  // bad byte in it. The test leaves that text open and checks just that one entry with the right
  // value remains.
  const core::Json keyed = core::yamlToJson("? [x\xe6y]\n: v\n");
  ASSERT_EQ(keyed.size(), 1u);
  EXPECT_EQ(keyed.begin().value(), "v");
}

TEST(YamlJson, RejectsBombsAndBrokenText) {
  // Each later list holds ten aliases of the one before. a has 10 leaves, b has 100, and j, the
  // tenth, has 10^10, all from less than 500 bytes of text. Expanding the aliases without a bound
  // would exhaust memory, so the reader has to refuse the document.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char prev = 'a';
  for (char c = 'b'; c <= 'j'; ++c) {
    // Appended piece by piece: GCC 12 at -O2 sees a false out-of-bounds copy in the long sum.
    bomb += c;
    bomb += ": &";
    bomb += c;
    bomb += " [";
    for (int i = 0; i < 10; ++i) {
      bomb += i ? ", *" : "*";
      bomb += prev;
    }
    bomb += "]\n";
    // The next list must refer to this one. That chaining is what multiplies the size by ten at
    // every level.
    prev = c;
  }
  EXPECT_EQ(errorCodeOf([&] { core::yamlToJson(bomb); }), "config_invalid");
  EXPECT_EQ(errorCodeOf([&] { core::yamlToJson("a: [1, 2"); }), "config_invalid");
  // The reason as the user reads it: the position, not the reader library's name.
  try {
    // Positions are counted from 1. On the third line two spaces and the c come first, so the
    // offending colon stands in column 4.
    core::yamlToJson("a: 1\nb: 2\n  c: 3\n");
    ADD_FAILURE() << "read";
  } catch (const CoreError& e) {
    EXPECT_STREQ(e.what(), "YAML error at line 3, column 4: illegal map value");
  }
  // The brackets balance, so the nesting depth of 500 is the only reason to refuse this text.
  EXPECT_EQ(errorCodeOf([&] { core::yamlToJson(std::string(500, '[') + std::string(500, ']')); }), "config_invalid");
}

// Encodes a proxy to a link, decodes that link and expects the same fields back. The decoder may
// therefore neither drop a field nor add a default that the row does not list, which is why some
// rows spell out values such as network tcp.
TEST(ShareLinks, EveryKindRoundTrips) {
  // The rows cover values that clash with link syntax: a password with a space, # and ?, one with
  // +, / and =, and an IPv6 server whose colons must not be taken for the port separator. Others
  // leave optional fields out, such as tuic with a uuid but no password, or socks5 without a user,
  // and those must stay absent after decoding.
  const std::vector<nlohmann::json> proxies = {
      {{"name", "ss plugin"}, {"type", "ss"}, {"server", "a.example"}, {"port", 8388}, {"cipher", "chacha20-ietf-poly1305"},
       {"password", "p+/="}, {"plugin", "obfs"}, {"plugin-opts", {{"mode", "tls"}, {"host", "b.example"}}}},
      {{"name", "ssr"}, {"type", "ssr"}, {"server", "203.0.113.5"}, {"port", 443}, {"cipher", "aes-256-cfb"},
       {"password", "pw"}, {"protocol", "auth_aes128_md5"}, {"obfs", "tls1.2_ticket_auth"}, {"protocol-param", "1:x"},
       {"obfs-param", "o.example"}},
      {{"name", "vm"}, {"type", "vmess"}, {"server", "v.example"}, {"port", 443}, {"uuid", "0b1c6d0e-1111-4a8b-9c2d-3e4f5a6b7c8d"},
       {"alterId", 0}, {"cipher", "auto"}, {"network", "grpc"}, {"tls", true}, {"servername", "s.example"},
       {"grpc-opts", {{"grpc-service-name", "svc"}}}},
      {{"name", "vl reality"}, {"type", "vless"}, {"server", "r.example"}, {"port", 443}, {"uuid", "u-1"}, {"tls", true},
       {"servername", "www.example"}, {"client-fingerprint", "chrome"},
       {"reality-opts", {{"public-key", "PBK"}, {"short-id", "ab"}}}, {"flow", "xtls-rprx-vision"}, {"network", "tcp"}},
      {{"name", "tj"}, {"type", "trojan"}, {"server", "t.example"}, {"port", 443}, {"password", "pa ss#?"},
       {"sni", "t.example"}, {"skip-cert-verify", true}, {"network", "tcp"}},
      {{"name", "hy"}, {"type", "hysteria"}, {"server", "h.example"}, {"port", 4433}, {"auth-str", "a"}, {"sni", "h.example"},
       {"up", "30"}, {"down", "100"}, {"alpn", {"h3"}}, {"protocol", "udp"}},
      {{"name", "hy2"}, {"type", "hysteria2"}, {"server", "2001:db8::2"}, {"port", 443}, {"password", "x"},
       {"obfs", "salamander"}, {"obfs-password", "o"}, {"sni", "h2.example"}},
      {{"name", "tu"}, {"type", "tuic"}, {"server", "tu.example"}, {"port", 443}, {"uuid", "u-2"}, {"password", "p"},
       {"congestion-controller", "bbr"}, {"alpn", {"h3", "spdy/3.1"}}, {"udp-relay-mode", "native"}},
      {{"name", "tu token"}, {"type", "tuic"}, {"server", "tu.example"}, {"port", 443}, {"uuid", "token"}},
      {{"name", "hy2 open"}, {"type", "hysteria2"}, {"server", "h2.example"}, {"port", 443}},
      {{"name", "s5"}, {"type", "socks5"}, {"server", "198.51.100.1"}, {"port", 1080}},
      {{"name", "web"}, {"type", "http"}, {"server", "w.example"}, {"port", 443}, {"username", "u"}, {"password", "p:w"},
       {"tls", true}},
  };
  for (const auto& want : proxies) {
    const std::string link = core::encodeShareLink(core::Json::parse(want.dump()));
    auto decoded = core::decodeShareLinks(link);
    // ASSERT leaves the test here, because decoded[0] on the next line needs an element to exist.
    ASSERT_EQ(decoded.size(), 1u) << link;
    // Parsed again into nlohmann::json, whose objects are sorted by key, so the order in which the
    // decoder sets the fields does not affect the comparison.
    EXPECT_EQ(nlohmann::json::parse(decoded[0].dump()), want) << link;
  }
}

TEST(ShareLinks, ReadsCommonForeignForms) {
  // Legacy ss (everything in base64), a vmess JSON link, a base64 block of two links.
  auto legacy = core::decodeShareLinks("ss://YWVzLTEyOC1nY206dGVzdEAxOTIuMTY4LjEwMC4xOjg4ODg#Example");
  ASSERT_EQ(legacy.size(), 1u);
  EXPECT_EQ(legacy[0]["server"], "192.168.100.1");
  EXPECT_EQ(legacy[0]["cipher"], "aes-128-gcm");
  EXPECT_EQ(legacy[0]["password"], "test");
  EXPECT_EQ(legacy[0]["name"], "Example");
  auto vmess = core::decodeShareLinks(
      "vmess://eyJ2IjoiMiIsInBzIjoibm9kZSIsImFkZCI6IjEuMi4zLjQiLCJwb3J0Ijo0NDMsImlkIjoiaWQiLCJhaWQiOiIwIiwibmV0Ijoid3MiLCJwYXRoIjoiL3AiLCJob3N0IjoiaC5leGFtcGxlIiwidGxzIjoidGxzIn0=");
  ASSERT_EQ(vmess.size(), 1u);
  EXPECT_EQ(vmess[0]["port"], 443);
  EXPECT_EQ(vmess[0]["ws-opts"]["headers"]["Host"], "h.example");
  const std::string block = "dHJvamFuOi8vcEBhLmV4YW1wbGU6NDQzI0EKc29ja3M1Oi8vYi5leGFtcGxlOjEwODAjQgo=";
  auto both = core::decodeShareLinks(block);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1]["name"], "B");
  // No password and no user part read as absent, the way the encoder writes them.
  auto userOnly = core::decodeShareLinks("http://u:@h.example:80#u");
  ASSERT_EQ(userOnly.size(), 1u);
  EXPECT_EQ(userOnly[0]["username"], "u");
  EXPECT_FALSE(userOnly[0].contains("password"));
  // Different spellings of an empty user part. Both fields must be missing rather than present as
  // empty strings, because a decoded proxy with an empty username differs from one without any.
  for (const char* link : {"socks5://@h.example:1080", "socks://:@h.example:1080", "socks://Og==@h.example:1080", "socks://=@h.example:1080"}) {
    auto noUser = core::decodeShareLinks(link);
    ASSERT_EQ(noUser.size(), 1u) << link;
    EXPECT_FALSE(noUser[0].contains("username")) << link;
    EXPECT_FALSE(noUser[0].contains("password")) << link;
  }
  // An empty user with a password keeps both, as its link reads back.
  auto passOnly = core::decodeShareLinks("socks5://:pw@h.example:1080");
  ASSERT_EQ(passOnly.size(), 1u);
  EXPECT_EQ(passOnly[0]["username"], "");
  EXPECT_EQ(passOnly[0]["password"], "pw");
  EXPECT_EQ(core::decodeShareLinks(core::encodeShareLink(passOnly[0])).at(0), passOnly[0]);
  // Split at the commas, the list holds two empty items and one space (%20). No usable item is
  // left, so the key is dropped instead of being kept as an empty list.
  auto commas = core::decodeShareLinks("hysteria2://p@h.example:443?alpn=,%20,#c");
  ASSERT_EQ(commas.size(), 1u);
  EXPECT_FALSE(commas[0].contains("alpn"));
  // Unusable links give an empty result, not an exception. Among them are a port above 65535, an
  // unsupported scheme, and brackets around an IPv6 host that do not match up.
  for (const std::string& bad : std::vector<std::string>{"vless://nohost", "trojan://p@h.example:99999", "vmess://!!!", "ftp://x:1", "plain text",
                                                  "hysteria2://h::1]:8443", "socks5://[[::1]:1080"}) {
    EXPECT_TRUE(core::decodeShareLinks(bad).empty()) << bad;
  }
}

// configProblem returns no value for a usable config and otherwise a text that describes the
// problem. Each row goes through yamlToJson first, so the snippets have to be valid YAML even
// where the config is wrong.
TEST(ConfigProblems, NamesAndReferences) {
  struct Case {
    const char* yaml;
    bool ok;
    const char* says = "";  // part of the problem text
  };
  // Some rows differ only in a detail. Unquoted, [MATCH,DIRECT] is a YAML list of two texts,
  // neither of them a rule; quoted, it is one rule. The comma inside a{1,3} must not split the
  // DOMAIN-REGEX rule. In the last row a dials through group G, which contains b, which dials
  // DIRECT, so the chain ends and is accepted.
  const std::vector<Case> cases = {
      {"proxy-groups:\n  - {name: GLOBAL, type: select, proxies: [DIRECT]}\n", true},
      {"proxies:\n  - {name: a, type: http, server: h, port: 1}\n  - {name: a, type: http, server: h, port: 2}\n", false},
      {"proxies:\n  - {name: DIRECT, type: http, server: h, port: 1}\n", false},
      {"proxies:\n  - {name: a, type: warp, server: h, port: 1}\n", false},
      {"mixed-port: 70000\n", false},
      {"proxy-providers:\n  p: {type: http}\n", false},
      {"proxy-groups:\n  - {name: g, type: select, use: [nope]}\n", false},
      {"rules:\n  - RULE-SET,none,DIRECT\n", false},
      {"rules:\n  - AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT\n  - MATCH,DIRECT\n", true},
      {"rules:\n  - DOMAIN-REGEX,^a{1,3}\\.com$,DIRECT\n", true},
      {"rules:\n  - FOO,x,DIRECT\n", false},
      {"sub-rules:\n  s: [MATCH,DIRECT]\nrules:\n  - SUB-RULE,(NETWORK,TCP),s\n", false},
      {"sub-rules:\n  s: ['MATCH,DIRECT']\nrules:\n  - SUB-RULE,(NETWORK,TCP),s\n", true},
      {"proxies:\n  - {name: a, type: http, server: [h1, h2], port: 1}\n", false, "Proxy a: \"server\" must be a text"},
      {"proxies:\n  - {name: a, type: http, port: 1}\n", false, "Proxy a has no server"},
      {"proxies:\n  - {name: a, type: http, server: h, port: 1, dialer-proxy: ghost}\n", false,
       "Proxy a names an unknown dialer-proxy: ghost"},
      {"proxies:\n  - {name: a, type: http, server: h, port: 1, dialer-proxy: G}\n"
       "  - {name: b, type: socks5, server: h, port: 2, dialer-proxy: DIRECT}\n"
       "proxy-groups:\n  - {name: G, type: select, proxies: [b]}\n", true},
  };
  for (const auto& c : cases) {
    const auto problem = core::configProblem(core::yamlToJson(c.yaml));
    EXPECT_EQ(!problem.has_value(), c.ok) << c.yaml << (problem ? *problem : "");
    // An empty text, the default, means that the row checks only the verdict and not the wording.
    if (*c.says) {
      EXPECT_NE(problem.value_or("").find(c.says), std::string::npos) << problem.value_or("");
    }
  }
}

// readRuleSet works out both the behavior and the format from the content alone, as no file name
// or hint is passed. Text, YAML and the binary form all enter through the same call.
TEST(RuleSets, ClassifiesAndRoundTripsTheBinaryForm) {
  auto domains = core::readRuleSet("# list\nexample.com\n+.example.org\n");
  EXPECT_EQ(domains.behavior, "domain");
  EXPECT_EQ(domains.format, "text");
  auto cidrs = core::readRuleSet("payload:\n  - 10.0.0.0/8\n  - 2001:db8::/32\n");
  EXPECT_EQ(cidrs.behavior, "ipcidr");
  EXPECT_EQ(cidrs.format, "yaml");
  // The behavior and the entries have to survive the binary form, while the format changes from
  // yaml to mrs because it describes the bytes just read.
  auto back = core::readRuleSet(core::encodeRuleSetBinary(cidrs));
  EXPECT_EQ(back.behavior, "ipcidr");
  EXPECT_EQ(back.format, "mrs");
  EXPECT_EQ(back.entries, cidrs.entries);
  std::string truncated = core::encodeRuleSetBinary(cidrs);
  // Losing a single byte at the end must be an error, not a list with fewer entries.
  truncated.pop_back();
  EXPECT_EQ(errorCodeOf([&] { core::readRuleSet(truncated); }), "rule_set_invalid");
  // A full rule and a bare domain cannot share one behavior, so this has its own code, unlike the
  // IPv4 prefix below, which is merely out of range because 32 is the maximum.
  EXPECT_EQ(errorCodeOf([&] { core::readRuleSet("DOMAIN,a.com\nexample.com\n"); }), "rule_set_mixed");
  EXPECT_EQ(errorCodeOf([&] { core::readRuleSet("10.0.0.0/33\n"); }), "rule_set_invalid");
}

TEST(AgeDecrypt, BinaryAndArmouredFilesOfManySizes) {
  const AgeKeyPair key = makeAgeKey();
  // age encrypts its payload in chunks of 64 KiB, so the sizes sit around that border: empty, less
  // than one chunk, exactly one, one byte into a second, and 200000, which is three full chunks
  // plus 3392 bytes.
  for (size_t size : {size_t{0}, size_t{5}, size_t{64 * 1024}, size_t{64 * 1024 + 1}, size_t{200000}}) {
    std::string plain(size, '\0');
    // 65536 is not a multiple of 26 (the remainder is 16), so the second chunk begins with q
    // instead of a. Chunks that were swapped or repeated would show up in the comparison.
    for (size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 26);
    for (bool armour : {false, true}) {
      // The identity text has a # line before the key and a newline after it, so the reader has to
      // skip comments and blank space to find the key.
      EXPECT_EQ(core::ageDecrypt(ageEncrypt(plain, key.publicKey, armour), "# key\n" + key.identity + "\n"), plain)
          << size << " armour " << armour;
    }
  }
}

TEST(AgeDecrypt, FailsOnWrongKeysAndDamage) {
  const AgeKeyPair key = makeAgeKey();
  const AgeKeyPair other = makeAgeKey();
  // Two chunks: 65536 bytes and the remaining 4464. With its 16-byte tag the second one takes 4480
  // bytes at the end of the file, exactly what the truncation check further down cuts off.
  const std::string plain(70000, 'x');
  const std::string file = ageEncrypt(plain, key.publicKey, false);
  auto code = [&](const std::string& f, const std::string& id) { return errorCodeOf([&] { core::ageDecrypt(f, id); }); };
  EXPECT_EQ(code(file, other.identity), "decrypt_failed");
  EXPECT_EQ(code(file, "AGE-SECRET-KEY-1QQQQ"), "decrypt_failed");
  EXPECT_EQ(code(file, ""), "decrypt_failed");
  std::string flipped = file;
  // Ten bytes from the end lies within the 16-byte tag of the last chunk, so the ciphertext is
  // untouched and the authentication check alone must catch the change.
  flipped[flipped.size() - 10] ^= 1;
  EXPECT_EQ(code(flipped, key.identity), "decrypt_failed");
  std::string header = file;
  // The swap changes the byte whatever it was: an A becomes B, and anything else becomes A.
  header[30] = header[30] == 'A' ? 'B' : 'A';  // inside the recipient stanza
  EXPECT_EQ(code(header, key.identity), "decrypt_failed");
  // Dropping the last chunk must not pass for a shorter file.
  EXPECT_EQ(code(file.substr(0, file.size() - (70000 - 65536 + 16)), key.identity), "decrypt_failed");
  // The only stanza here is scrypt, the passphrase kind, so a key identity finds nothing it could
  // open.
  EXPECT_EQ(code("age-encryption.org/v1\n-> scrypt c2FsdA 18\nAAAA\n--- AAAA\n", key.identity), "decrypt_failed");
  EXPECT_EQ(code("not age", key.identity), "decrypt_failed");
}

TEST(HttpFetch, FollowsRedirectsAndReportsFailures) {
  httplib::Server server;
  server.Get("/a", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/b"); });
  server.Get("/b", [](const httplib::Request&, httplib::Response& res) {
    // The provider is called repeatedly with the number of bytes sent so far. At offset 0 it
    // writes the 12 bytes, and the next call, at offset 12, ends the body.
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) sink.write("chunked body", 12);
      else sink.done();
      return true;
    });
  });
  server.Get("/big", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(5000, 'z'), "text/plain"); });
  server.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 410; });
  // One request a connection: a kept-alive connection holds stop() for
  // the keep-alive time-out (5 s) after the test is done.
  server.set_keep_alive_max_count(1);
  // Bound before the thread starts, so that the port is known when base is built.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  EXPECT_EQ(core::httpGet(base + "/a").body, "chunked body");
  core::HttpOptions small;
  small.maxBytes = 1000;
  EXPECT_EQ(errorCodeOf([&] { core::httpGet(base + "/big", small); }), "request_error");
  try {
    core::httpGet(base + "/gone");
    ADD_FAILURE() << "no failure";
  } catch (const CoreError& e) {
    // A reply with an error status has a code of its own and carries the status in the details.
    // Failures without a usable reply, such as the size limit above or the refused connection
    // below, use request_error.
    EXPECT_EQ(e.code(), "request_bad_response");
    EXPECT_EQ(e.details()["statusCode"], 410);
  }
  server.stop();
  // The thread must be joined before t goes out of scope, as destroying a joinable std::thread
  // ends the process.
  t.join();
  // Nothing listens any more: a connection failure.
  try {
    core::httpGet(base + "/a");
    ADD_FAILURE() << "no failure";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), "request_error");
    EXPECT_EQ(e.details()["reason"], "connection");
  }
  EXPECT_EQ(errorCodeOf([&] { core::httpGet("ftp://127.0.0.1/x"); }), "request_error");
}

// The counterpart of errorCodeOf for the message. Many HTTP failures share the code request_error,
// and only the text tells a bad chunk size from a truncated body.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CoreError& e) {
    return e.what();
  }
  return "(no failure)";
}

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";

TEST(HttpFetch, ChunkedBodiesWithBrokenFramingFail) {
  // The wrapping size is 2^64 - 20. Its data would start at offset 28 of the body, and 28 - 20 + 2
  // for the closing line break gives 10, the start of the same size line, so an unchecked sum
  // would read that line for ever. Leading zeros are accepted in 00006 but not in a size of 17
  // digits. Where the data is longer than its size, "lo" stands where the line break is due.
  const struct {
    const char* name;
    std::string body;
    const char* says;  // empty: decodes to "hello world"
  } cases[] = {
      {"two chunks and an extension", "5;x=1\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", ""},
      {"upper-case digits", "5\r\nhello\r\n00006\r\n world\r\n0\r\n\r\n", ""},
      {"size that wraps to the same line", "5\r\nhello\r\nffffffffffffffec\r\nxx\r\n0\r\n\r\n", "Truncated chunked body"},
      {"largest size", "ffffffffffffffff\r\nhello\r\n0\r\n\r\n", "Truncated chunked body"},
      {"17 digits", "00000000000000005\r\nhello\r\n0\r\n\r\n", "Malformed chunk size"},
      {"18 f", "5\r\nhello\r\nffffffffffffffffff\r\n0\r\n\r\n", "Malformed chunk size"},
      {"minus one", "-1\r\nhello\r\n0\r\n\r\n", "Malformed chunk size"},
      {"plus sign", "+5\r\nhello\r\n0\r\n\r\n", "Malformed chunk size"},
      {"junk after a first chunk", "5\r\nhello\r\nzz\r\n0\r\n\r\n", "Malformed chunk size"},
      {"junk after the digits", "5x\r\nhello\r\n0\r\n\r\n", "Malformed chunk size"},
      {"empty size line", "\r\nhello\r\n0\r\n\r\n", "Malformed chunk size"},
      {"data longer than its size", "3\r\nhello\r\n0\r\n\r\n", "Malformed chunk size"},
      {"no last chunk", "5\r\nhello\r\n6\r\n world\r\n", "Truncated chunked body"},
      {"cut inside a chunk", "5\r\nhel", "Truncated chunked body"},
  };
  for (const auto& c : cases) {
    const std::string raw = kChunkedHead + c.body;
    if (!*c.says) {
      EXPECT_EQ(core::parseHttpReply(raw, 1000).body, "hello world") << c.name;
      continue;
    }
    EXPECT_EQ(messageOf([&] { core::parseHttpReply(raw, 1000); }), c.says) << c.name;
  }
  // The chunks of 5 and 6 bytes each fit the limit of 8; their sum of 11 does not. The limit has
  // to hold for the whole body and not chunk by chunk.
  EXPECT_EQ(messageOf([&] { core::parseHttpReply(kChunkedHead + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", 8); }),
            "Download exceeds the size limit");
  // Signs and trailing letters are refused rather than skipped, and the value of twenty nines is
  // larger than 64 bits can hold.
  for (const char* length : {"-1", "+5", "5x", "99999999999999999999", ""}) {
    EXPECT_EQ(messageOf([&] { core::parseHttpReply(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\nhello", 1000); }),
              "Malformed Content-Length")
        << length;
  }
  // The decoding asks whether to go on (the deadline, the stop flag) and ends when told.
  std::string many = kChunkedHead;
  // Many tiny chunks give the decoder enough rounds to ask at least three times. The test does not
  // fix how often it asks, only that the exception thrown by the callback comes out unchanged.
  for (int i = 0; i < 5000; ++i) many += "1\r\na\r\n";
  many += "0\r\n\r\n";
  int asked = 0;
  EXPECT_EQ(messageOf([&] {
              core::parseHttpReply(many, 1 << 20, [&] {
                if (++asked == 3) throw CoreError("request_error", "stopped", nullptr);
              });
            }),
            "stopped");

  // Through the fetch: each broken reply fails, well before the deadline.
  ScriptedHttpServer server({
      {"/wrap", kChunkedHead + "5\r\nhello\r\nffffffffffffffec\r\n" + std::string(40, 'x')},
      {"/minus", kChunkedHead + "-1\r\nhello\r\n0\r\n\r\n"},
      {"/cut", kChunkedHead + "5\r\nhello\r\n"},
      {"/ok", kChunkedHead + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"},
  });
  core::HttpOptions options;
  options.timeout = std::chrono::seconds(20);
  for (const char* path : {"/wrap", "/minus", "/cut"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorCodeOf([&] { core::httpGet(server.base() + path, options); }), "request_error") << path;
    // A timeout would be a failure as well, so the elapsed time is checked to show that the broken
    // framing ended the request and not the deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, options.timeout) << path;
  }
  EXPECT_EQ(core::httpGet(server.base() + "/ok", options).body, "hello world");

  // A server that keeps the connection open: a broken framing ends the read
  // at once instead of at the deadline, and so does a head that never ends.
  ScriptedHttpServer open(
      {
          {"/minus", kChunkedHead + "5\r\nhello\r\n-1\r\n"},
          {"/junk", kChunkedHead + "5\r\nhello\r\n" + std::string(2000, 'z')},
          {"/head", "HTTP/1.1 200 OK\r\n" + std::string(70000, 'h')},
          {"/chunks", kChunkedHead + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"},
          {"/length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world"},
      },
      true);
  EXPECT_EQ(messageOf([&] { core::httpGet(open.base() + "/minus", options); }), "Malformed chunk size");
  EXPECT_EQ(messageOf([&] { core::httpGet(open.base() + "/junk", options); }), "Malformed chunk size");
  EXPECT_EQ(messageOf([&] { core::httpGet(open.base() + "/head", options); }), "The HTTP reply's head is larger than 64 KB");
  // The connection stays open, so the end has to be recognised from the reply itself: here by the
  // zero-size chunk, and in the next check by the 11 bytes that Content-Length announces. Waiting
  // for a close would run into the deadline.
  EXPECT_EQ(core::httpGet(open.base() + "/chunks", options).body, "hello world");
  EXPECT_EQ(core::httpGet(open.base() + "/length", options).body, "hello world");
}

TEST(HttpFetch, RedirectsResolveAgainstTheCurrentUrl) {
  const struct {
    const char* reference;
    const char* resolved;
  } table[] = {
      {"//h2/x", "http://h2/x"},
      {"//h2", "http://h2"},
      {"../x", "http://h:81/a/x"},
      {"../../../x", "http://h:81/x"},
      {"./x/./y/../z", "http://h:81/a/b/x/z"},
      {"x", "http://h:81/a/b/x"},
      {"/p?u=http://x", "http://h:81/p?u=http://x"},
      {"?y", "http://h:81/a/b/c?y"},
      {"#f", "http://h:81/a/b/c?q#f"},
      {"HTTPS://o/z", "https://o/z"},
      {"javascript:x", "javascript:x"},
      {"mailto:a@b", "mailto:a@b"},
      {"x:y/../z", "x:/z"},
  };
  for (const auto& t : table) EXPECT_EQ(core::resolveUrl("http://h:81/a/b/c?q", t.reference), t.resolved) << t.reference;
  // A base without any path still needs a slash between the host and the new segment.
  EXPECT_EQ(core::resolveUrl("http://h", "x"), "http://h/x");

  // Puts the location into the header exactly as given, so the table below can send NUL, CR and
  // spaces that a regular server library might refuse.
  const auto redirect = [](const std::string& location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
  };
  // The keys are request targets with their query, matched against the request lines at the end.
  // The strings with a NUL are built with an explicit length of 4, because a plain literal would
  // end at the NUL.
  std::map<std::string, std::string> replies = {
      {"/ok?next=http://x/", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
      {"/a/b/ok", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nok2"},
      {"/query", redirect("/ok?next=http://x/")},
      {"/a/b/c", redirect("../b/./ok")},
      {"/js", redirect("javascript:x")},
      {"/nul", redirect(std::string("\0/ok", 4))},
      {"/nul-inside", redirect(std::string("/o\0k", 4))},
      {"/cr", redirect("/ok\rX: y")},
      {"/space", redirect("/o k")},
      {"/nohost", redirect("http:///etc/passwd")},
  };
  ScriptedHttpServer server(replies);
  const std::string port = std::to_string(server.port());
  ScriptedHttpServer other({{"/far", redirect("//127.0.0.1:" + port + "/ok?next=http://x/")}});
  EXPECT_EQ(core::httpGet(server.base() + "/query").body, "ok");
  EXPECT_EQ(core::httpGet(server.base() + "/a/b/c").body, "ok2");
  EXPECT_EQ(core::httpGet(other.base() + "/far").body, "ok");
  // The messages name just the host that sent the redirect. /nohost gets a different one: its
  // scheme is allowed and its characters are fine, but nothing stands between the slashes where
  // the host belongs.
  const struct {
    const char* path;
    const char* says;
  } refused[] = {
      {"/js", "Redirected to an address that is not http or https from 127.0.0.1"},
      {"/nul", "Redirected to a malformed address from 127.0.0.1"},
      {"/nul-inside", "Redirected to a malformed address from 127.0.0.1"},
      {"/cr", "Redirected to a malformed address from 127.0.0.1"},
      {"/space", "Redirected to a malformed address from 127.0.0.1"},
      {"/nohost", "URL has no host: http:///etc/passwd"},
  };
  for (const auto& r : refused) EXPECT_EQ(messageOf([&] { core::httpGet(server.base() + r.path); }), r.says) << r.path;
  // Only the paths served went out: no raw Location bytes on a request line.
  const auto lines = server.requestLines();
  // /query and /a/b/c take two requests each, /far adds one that arrives from the other server,
  // and the six refused paths take one each: 2 + 2 + 1 + 6 = 11. A request sent for a refused
  // redirect would raise the count.
  EXPECT_EQ(lines.size(), 11u);
  for (const auto& line : lines) {
    // 13 is the length of "GET " plus that of " HTTP/1.1", 4 + 9. Checking the size first keeps
    // the unsigned subtractions from wrapping on a short line. What remains in the middle has to
    // be a key of replies.
    const bool known = line.rfind("GET ", 0) == 0 && line.size() > 13 && line.compare(line.size() - 9, 9, " HTTP/1.1") == 0 &&
                       replies.count(line.substr(4, line.size() - 13)) == 1;
    EXPECT_TRUE(known) << line;
  }
}

}  // namespace
}  // namespace quorvex::test

TEST(ShareLinks, AHostWithControlCharactersNamesNoServer) {
  // The length of 21 is given because the host contains NUL bytes, which would end a plain literal
  // early. The literal is split after \xd0 since the digits 570 would otherwise be read as part of
  // the hex escape.
  EXPECT_TRUE(quorvex::core::decodeShareLinks(std::string("socks://:@\xd1\xd0" "570\x18\x00\x00\x00:5", 21)).empty());
  EXPECT_TRUE(quorvex::core::decodeShareLinks("trojan://pw@exa\x7fmple.com:443").empty());
  // The same link without the 7f byte is accepted, which shows that the control character caused
  // the refusal above.
  ASSERT_EQ(quorvex::core::decodeShareLinks("trojan://pw@example.com:443").size(), 1u);
}
