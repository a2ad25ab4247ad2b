#include "app/l10n/app_localizations.h"
#include "app/models/cidr.h"
#include "app/net/cidr_check.h"
#include "app/net/dav_client.h"
#include "app/net/http_client.h"
#include "app/net/http_overrides.h"
#include "app/net/network_error.h"
#include "app/net/release.h"
#include "app/net/request.h"
#include "tests/app/net/net_test_support.h"

#include <QNetworkProxy>

#include <gtest/gtest.h>


namespace quorvex {
namespace {

using nettest::run;
using nettest::zlibPack;

TEST(DownloadTarget, CredentialsMoveIntoTheHeader) {
  struct Case {
    const char* url;
    const char* decoded;  // nullptr: no header
    const char* uri;
  };
  const Case cases[] = {
      {"https://alice:p%40ss@example.com/sub?x=1", "alice:p@ss", "https://example.com/sub?x=1"},
      {"https://al%ZZice:p%41@example.com/", "al%ZZice:pA", "https://example.com/"},
      {"https://example.com/plain", nullptr, "https://example.com/plain"},
  };
  for (const auto& c : cases) {
    const DownloadTarget t = downloadTarget(c.url);
    EXPECT_EQ(t.uri.toString().toStdString(), c.uri) << c.url;
    EXPECT_TRUE(t.uri.userInfo().isEmpty());
    if (c.decoded) {
      EXPECT_EQ(t.headers.value("authorization").value_or(""), "Basic " + QByteArray(c.decoded).toBase64()) << c.url;
    } else {
      EXPECT_FALSE(t.headers.contains("authorization"));
    }
  }
  EXPECT_THROW(downloadTarget("::not a uri"), DownloadFormatError);
}

TEST(DecompressUnlabeled, RecognisesByMagicBytes) {
  const QByteArray text = QByteArray("proxies:\n").repeated(200);
  const QByteArray gz = zlibPack(text, 16 + MAX_WBITS);
  const QByteArray zl = zlibPack(text, MAX_WBITS);
  EXPECT_EQ(decompressUnlabeled(gz), text);
  EXPECT_EQ(decompressUnlabeled(zl), text);
  ASSERT_EQ(static_cast<unsigned char>(zl[0]), 0x78);
  // Unchanged: one byte, 78 00 (fails the header check), damaged gzip, plain text.
  const QByteArray one("\x1f", 1);
  const QByteArray bad7800("\x78\x00rest", 6);
  QByteArray damaged = gz;
  for (qsizetype i = 10; i < damaged.size(); ++i) damaged[i] = static_cast<char>(0xAB);
  const QByteArray truncated = gz.left(gz.size() / 2);
  for (const QByteArray& raw : {one, bad7800, damaged, truncated, QByteArray("mixed-port: 7890")})
    EXPECT_EQ(decompressUnlabeled(raw), raw);
  // A bomb stops at the cap instead of filling memory.
  const QByteArray bomb = zlibPack(QByteArray(4 * 1024 * 1024, 'a'), 16 + MAX_WBITS);
  EXPECT_THROW(decompressUnlabeled(bomb, 1024 * 1024), DecompressLimitError);
}

TEST(Disposition, FileNameTable) {
  struct Case {
    std::optional<std::string> header;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"attachment; filename*=UTF-8''My%20Sub.yaml; filename=\"plain.yaml\"", "My Sub.yaml"},
      {"attachment; filename*=UTF-8''%E8%AE%A2%E9%98%85%20%C3%A9t%C3%A9.yaml; filename=\"sub.yaml\"",
       "\xE8\xAE\xA2\xE9\x98\x85 \xC3\xA9t\xC3\xA9.yaml"},
      {"attachment; filename=\"plain.yaml\"", "plain.yaml"},
      {"attachment; filename=bare.yaml", "bare.yaml"},
      {"attachment; filename*=My.yaml; filename=x.yaml", "x.yaml"},
      {"attachment; filename*=My.yaml", std::nullopt},
      {"inline", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(getFileNameForDisposition(c.header), c.expected) << c.header.value_or("-");
}

TEST(HttpOverrides, ProxyChoice) {
  HttpStateSnapshot s;
  s.coreRunning = true;
  s.mixedPort = 7890;
  auto reader = [&s] { return s; };
  const QUrl local("http://127.0.0.1:9090/x"), named("http://localhost:9090/x"), web("https://example.com/");
  EXPECT_EQ(QuorvexHttpOverrides::findProxyForReader(reader, local), "DIRECT");
  EXPECT_EQ(QuorvexHttpOverrides::findProxyForReader(reader, named), "PROXY localhost:7890");
  EXPECT_EQ(QuorvexHttpOverrides::findProxyForReader({}, web), "DIRECT");
  s.authenticationEnabled = true;
  EXPECT_EQ(QuorvexHttpOverrides::findProxyForReader(reader, web), "PROXY localhost:7890");  // no user name
  s.authUser = "u";
  EXPECT_EQ(QuorvexHttpOverrides::findProxyForReader(reader, web), "PROXY u:@localhost:7890");
  s.authPassword = "p";
  EXPECT_EQ(QuorvexHttpOverrides::findProxyForReader(reader, web), "PROXY u:p@localhost:7890");
  s.suspended = true;
  EXPECT_EQ(QuorvexHttpOverrides::findProxyForReader(reader, web), "DIRECT");
  s.suspended = false;
  s.coreRunning = false;
  EXPECT_EQ(QuorvexHttpOverrides::findProxyForReader(reader, web), "DIRECT");

  const QNetworkProxy p = proxyFromDirective("PROXY u:p@localhost:7891");
  EXPECT_EQ(p.type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(p.hostName(), "localhost");
  EXPECT_EQ(p.port(), 7891);
  EXPECT_EQ(p.user(), "u");
  EXPECT_EQ(p.password(), "p");
  EXPECT_EQ(proxyFromDirective("DIRECT").type(), QNetworkProxy::NoProxy);
  EXPECT_EQ(proxyFromDirective("PROXY nowhere").type(), QNetworkProxy::NoProxy);
}

TEST(HttpOverrides, CertificateDecisionFollowsTheSetting) {
  HttpStateSnapshot s;
  auto reader = [&s] { return s; };
  EXPECT_FALSE(QuorvexHttpOverrides::allowBadCertificateForReader(reader, QSslCertificate(), "h", 443));
  s.checkCertificate = false;
  EXPECT_TRUE(QuorvexHttpOverrides::allowBadCertificateForReader(reader, QSslCertificate(), "h", 443));
}

TEST(UserAgent, GlobalUaFallsBackToThePackageOne) {
  setPackageVersion("1.2.3");
  EXPECT_EQ(packageUa("1.2.3"), "Quorvex_Vimo/v1.2.3 dirar-verge Platform/windows");
  EXPECT_EQ(globalUa(std::string("  ")), packageUa("1.2.3"));
  EXPECT_EQ(globalUa(std::nullopt), packageUa("1.2.3"));
  EXPECT_EQ(globalUa(std::string(" clash.meta ")), "clash.meta");
  // A stored agent that would split the header is never sent.
  EXPECT_EQ(globalUa(std::string("a\r\nX-Injected: 1")), packageUa("1.2.3"));
  EXPECT_EQ(globalUa(std::string("a\tb")), packageUa("1.2.3"));
}

TEST(Cidr, CheckTable) {
  for (const char* ok : {"10.0.0.0/8", "::/0", "0.0.0.0/0", "2001:db8::/32", "255.255.255.255/32"})
    EXPECT_TRUE(isCidr(ok)) << ok;
  for (const char* bad : {"10.0.0.0/08", "10.0.0.0/33", "010.0.0.0/8", "10.0.0/8", "1.2.3.4/1000", "2001:db8::/129",
                          "fe80::1%eth0/64", " ::1/128", "10.0.0.0", "256.0.0.0/8", "10.0.0.0/-1", "10.0.0.0/"})
    EXPECT_FALSE(isCidr(bad)) << bad;
}

TEST(Cidr, SubtractionRunsInAWorker) {
  auto task = subtractCidrsTask({"0.0.0.0/0"}, {"10.0.0.0/8"});
  const std::vector<std::string> expected = {"0.0.0.0/5", "8.0.0.0/7", "11.0.0.0/8", "12.0.0.0/6", "16.0.0.0/4",
                                             "32.0.0.0/3", "64.0.0.0/2", "128.0.0.0/1", "::/0"};
  EXPECT_EQ(run(task), expected);
  const std::vector<std::string> v6 = {"0.0.0.0/0", "::/1", "8000::/2", "c000::/3", "e000::/4",
                                       "f000::/5",  "f800::/6", "fe00::/7"};
  EXPECT_EQ(subtractCidrs({}, {"fc00::/7"}), v6);
  EXPECT_EQ(subtractCidrs({"10.1.2.3/8"}, {"10.0.0.0/8"}), std::vector<std::string>{"::/0"});
  EXPECT_EQ(subtractCidrs({"10.0.0.0/9", "10.128.0.0/9", "bogus", "10.0.0.0/40"}, {}),
            (std::vector<std::string>{"10.0.0.0/8", "::/0"}));
}

TEST(Release, AssetNamesTagsAndChecksums) {
  EXPECT_EQ(releaseAssetName("v1.2.3", "windows-amd64-setup.exe"), "Quorvex_Vimo-1.2.3-windows-amd64-setup.exe");
  EXPECT_EQ(releaseAssetName("1.2.3", "x"), "Quorvex_Vimo-1.2.3-x");
  EXPECT_EQ(releaseAssetName("vv2", "x"), "Quorvex_Vimo-v2-x");
  for (const char* ok : {"v1.2.3", "1.0.0-beta+7", "v2_rc"}) EXPECT_TRUE(isSafeReleaseTag(ok)) << ok;
  for (const char* bad : {"", "..", "v1/../../x", "..\\evil", "v1..2", "a b", "v1%2f"})
    EXPECT_FALSE(isSafeReleaseTag(bad)) << bad;

  const std::string digest(64, 'a');
  const std::string upper(64, 'B');
  const std::string name = "Quorvex_Vimo-1.2.3-windows-amd64-setup.exe";
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {digest + "  " + name, digest},
      {digest + " *" + name, digest},
      {digest + "  ./" + name, digest},
      {"  " + upper + "  " + name + " \r\n", std::string(64, 'b')},
      {digest.substr(1) + "  " + name, std::nullopt},
      {digest + "\t" + name, std::nullopt},
      {digest + "  quorvex_vimo-1.2.3-windows-amd64-setup.exe", std::nullopt},
      {std::string(64, 'c') + "  other.exe\n" + digest + "  " + name + "\n" + std::string(64, 'd') + "  " + name,
       digest},
  };
  for (const auto& c : cases) EXPECT_EQ(releaseChecksum(c.text, name), c.expected) << c.text;

  ReleaseHost host;
  host.webBase = QUrl("https://example.com");
  EXPECT_EQ(releaseAssetUri(host, "1.0+b", "SHA256SUMS").toString(QUrl::FullyEncoded).toStdString(),
            "https://example.com/quorvex/quorvex-vimo/releases/download/1.0%2Bb/SHA256SUMS");
  EXPECT_EQ(windowsUpdateArguments(4242), "/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /updatefrom=4242");
  EXPECT_EQ(selfUpdateAssetSuffix(Processor::x64, true, true), "windows-amd64-setup.exe");
  EXPECT_EQ(selfUpdateAssetSuffix(Processor::arm64, true, true), "windows-arm64-setup.exe");
  EXPECT_EQ(selfUpdateAssetSuffix(Processor::x64, false, true), std::nullopt);
}

TEST(Digest, ChallengeParsing) {
  auto c = DigestChallenge::parse(R"(Digest realm="r", nonce="n1", qop="auth,auth-int", opaque="o")");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->qop, "auth");
  EXPECT_EQ(c->opaque, "o");
  EXPECT_EQ(c->realm, "r");
  auto intOnly = DigestChallenge::parse(R"(digest nonce=abc, qop="auth-int")");
  ASSERT_TRUE(intOnly);
  EXPECT_EQ(intOnly->qop, std::nullopt);
  EXPECT_EQ(intOnly->nonce, "abc");
  EXPECT_FALSE(DigestChallenge::parse(R"(Digest realm="r", nonce="n", algorithm=MD5-sess)"));
  EXPECT_FALSE(DigestChallenge::parse(R"(Digest realm="r", nonce="n", algorithm=SHA-256)"));
  EXPECT_FALSE(DigestChallenge::parse(R"(Basic realm="r")"));
  EXPECT_FALSE(DigestChallenge::parse(R"(Digest realm="r")"));
  EXPECT_TRUE(DigestChallenge::parse(R"(Digest realm="r", nonce="n", algorithm=md5)"));
}

TEST(Digest, AnswersMatchTheRfcExample) {
  // With qop the RFC 2617 example; without it the response is MD5(HA1:nonce:HA2),
  // worked out apart from the code, with no counter or client nonce sent.
  struct Case {
    std::optional<std::string> qop;
    const char* url;
    const char* response;
    const char* uri;
  };
  const Case cases[] = {
      {"auth", "http://www.nowhere.org/dir/index.html", "6629fae49393a05397450978507c4ef1", "/dir/index.html"},
      {std::nullopt, "http://h/dir/index.html?a=1", "1f8c515b0f68f1da3ec9d48180443244", "/dir/index.html?a=1"},
  };
  for (const auto& k : cases) {
    DigestChallenge c;
    c.realm = "testrealm@host.com";
    c.nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    c.qop = k.qop;
    c.opaque = "5ccc069c403ebaf9f0171e9517f40e41";
    const std::string header = c.authorize("GET", 1, "Circle Of Life", QUrl(k.url), "Mufasa", "0a4f113b");
    EXPECT_NE(header.find(std::string("response=\"") + k.response + "\""), std::string::npos) << header;
    EXPECT_NE(header.find(std::string("uri=\"") + k.uri + "\""), std::string::npos) << header;
    EXPECT_EQ(header.rfind("Digest username=\"Mufasa\", realm=\"testrealm@host.com\"", 0), 0u) << header;
    if (k.qop) {
      EXPECT_NE(header.find("qop=auth, nc=00000001, cnonce=\"0a4f113b\""), std::string::npos) << header;
    } else {
      EXPECT_EQ(header.find("nc="), std::string::npos) << header;
      EXPECT_EQ(header.find("cnonce="), std::string::npos) << header;
    }
  }
}

TEST(DavException, TextForm) {
  EXPECT_STREQ(DAVException("GET", "/a", std::nullopt, std::nullopt).what(), "WebDAV GET /a failed: no response");
  EXPECT_STREQ(DAVException("MKCOL", "/Quorvex_Vimo", 409, std::string(" Conflict ")).what(),
               "WebDAV MKCOL /Quorvex_Vimo failed: 409 Conflict");
}

// Stands in for the core layer's method failure.
struct FakeCoreFailure : std::runtime_error {
  FakeCoreFailure(std::string c, std::string m, std::optional<nlohmann::ordered_json> d = std::nullopt)
      : std::runtime_error(m), code(std::move(c)), message(std::move(m)), details(std::move(d)) {}
  std::string code, message;
  std::optional<nlohmann::ordered_json> details;
};
using Json = nlohmann::ordered_json;
using CoreMethodException = FakeCoreFailure;

TEST(NetworkErrors, MessageTable) {
  setCoreFailureExtractor([](const std::exception_ptr& e) -> std::optional<CoreRequestFailure> {
    try {
      std::rethrow_exception(e);
    } catch (const FakeCoreFailure& f) {
      return CoreRequestFailure{f.code, f.message, f.details};
    } catch (...) {
      return std::nullopt;
    }
  });
  const AppLocalizations& t = currentAppLocalizations();
  auto msg = [&](auto failure) {
    return networkErrorMessage(std::make_exception_ptr(failure), t).value_or("<none>").toStdString();
  };
  auto bad = [](int code) {
    HttpResponse r;
    r.statusCode = code;
    return HttpFailure(HttpFailureKind::badResponse, "HTTP", TransportError::none, {}, r);
  };
  EXPECT_EQ(msg(bad(403)),
            "The server denied access (HTTP 403). The link may have expired, or the credentials are wrong");
  EXPECT_EQ(msg(bad(404)), "Nothing was found at this address (HTTP 404). Check that the URL is correct");
  EXPECT_EQ(msg(bad(418)), "The server rejected the request (HTTP 418)");
  EXPECT_EQ(msg(bad(429)), "Too many requests (HTTP 429). Wait a moment and try again");
  EXPECT_EQ(msg(bad(599)), "The server ran into a problem (HTTP 599). Try again later");
  EXPECT_EQ(msg(bad(600)), "The server rejected the request (HTTP 600)");
  EXPECT_EQ(msg(HttpFailure(HttpFailureKind::badResponse, "x")), "Unknown network error");
  EXPECT_EQ(msg(HttpFailure(HttpFailureKind::receiveTimeout, "x")),
            "The request timed out. Check your network or proxy, then try again");
  EXPECT_EQ(msg(HttpFailure(HttpFailureKind::badCertificate, "x")),
            "Secure connection failed. The server's certificate may be invalid, or the connection is being "
            "intercepted");
  EXPECT_EQ(msg(HttpFailure(HttpFailureKind::cancel, "x")), "The request was cancelled");
  EXPECT_EQ(msg(HttpFailure(HttpFailureKind::connectionError, "x", TransportError::hostLookup, "Failed host lookup")),
            "Couldn't resolve the server address. Check that the URL is correct and DNS is working");
  EXPECT_EQ(msg(HttpFailure(HttpFailureKind::connectionError, "refused", TransportError::socket, "refused")),
            "Couldn't connect to the server. Check your network connection or proxy settings");
  EXPECT_EQ(msg(HttpFailure(HttpFailureKind::unknown, " ", TransportError::none, "boom")),
            "Network request failed: boom");
  EXPECT_EQ(msg(DAVException("PUT", "/x", 401, std::nullopt)),
            "The server denied access (HTTP 401). The link may have expired, or the credentials are wrong");
  EXPECT_EQ(msg(DAVException("PUT", "/x", std::nullopt, std::nullopt)),
            "Couldn't connect to the server. Check your network connection or proxy settings");
  EXPECT_EQ(msg(HttpFailure(HttpFailureKind::connectionError, "x", TransportError::cut, "closed")),
            "The connection closed during the transfer. Check your network connection, then try again");
  EXPECT_EQ(msg(DAVException("MKCOL", "/Quorvex_Vimo", 409, "Conflict", "/a/b/")),
            "The folder /a/b/ doesn't exist on the WebDAV server (HTTP 409). Check the WebDAV address");
  EXPECT_EQ(msg(CoreMethodException("request_error", "lookup failed", Json{{"reason", "dns"}})),
            "Couldn't resolve the server address. Check that the URL is correct and DNS is working");
  EXPECT_EQ(msg(CoreMethodException("request_bad_response", "502 Bad Gateway")),
            "The server ran into a problem (HTTP 502). Try again later");
  EXPECT_EQ(msg(CoreMethodException("request_bad_response", "bad gateway")), "Network request failed: bad gateway");
  EXPECT_EQ(msg(CoreMethodException("config_rejected", "no")), "<none>");
  EXPECT_EQ(msg(std::runtime_error("other")), "<none>");
  setCoreFailureExtractor({});
}

TEST(HttpFailure, CompactErrorShowsKindAndStatus) {
  HttpResponse r;
  r.statusCode = 404;
  EXPECT_EQ(compactError(HttpFailure(HttpFailureKind::badResponse, "x", TransportError::none, {}, r)),
            "HttpFailure(badResponse, HTTP 404)");
}

}  // namespace
}  // namespace quorvex
