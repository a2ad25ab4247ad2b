#include "app/l10n/app_localizations.h"
#include "app/net/dav_client.h"
#include "app/net/network_error.h"
#include "tests/app/net/net_test_support.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

namespace quorvex {
namespace {

using nettest::failureOf;
using nettest::LoopbackServer;
using nettest::run;
using nettest::Seen;

std::string md5(const std::string& s) {
  return QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Md5).toHex().toStdString();
}

std::map<std::string, std::string> digestParams(const std::string& header) {
  std::map<std::string, std::string> out;
  static const QRegularExpression re(QStringLiteral(R"re((\w+)=(?:"([^"]*)"|([^,\s]+)))re"));
  auto it = re.globalMatch(QString::fromStdString(header));
  while (it.hasNext()) {
    auto m = it.next();
    out[m.captured(1).toStdString()] = (m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3)).toStdString();
  }
  return out;
}

// An independent check of an RFC 2617 answer with qop=auth.
bool validDigest(const std::string& header, const std::string& method, const std::string& user,
                 const std::string& password, const std::string& realm, const std::string& nonce) {
  if (header.rfind("Digest ", 0) != 0) return false;
  auto p = digestParams(header.substr(7));
  const std::string ha1 = md5(user + ":" + realm + ":" + password);
  const std::string ha2 = md5(method + ":" + p["uri"]);
  const std::string expected = md5(ha1 + ":" + nonce + ":" + p["nc"] + ":" + p["cnonce"] + ":auth:" + ha2);
  return p["username"] == user && p["nonce"] == nonce && p["qop"] == "auth" && p["response"] == expected;
}

// A bare loopback HTTP server for the verbs the test library refuses
// (MKCOL): one request per connection, the status from `reply`.
class RawHttpServer {
 public:
  struct Hit {
    std::string method, target, body, head;
  };
  // `headers`: extra reply headers per hit; `dropBody`: close at once after
  // the head, with the request body unread (a connection lost mid-upload).
  explicit RawHttpServer(std::function<int(const Hit&)> reply,
                         std::function<std::string(const Hit&)> headers = {},
                         std::function<bool(const Hit&)> dropBody = {})
      : reply_(std::move(reply)), headers_(std::move(headers)), dropBody_(std::move(dropBody)) {}
  std::string url(const std::string& path) const { return server_.url(path); }
  std::vector<Hit> hits() {
    std::lock_guard lock(mutex_);
    return hits_;
  }

 private:
  void answer(int c) {
    timeval tv{5, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string in;
    const std::size_t headEnd = nettest::readHead(c, in);
    if (headEnd == std::string::npos) return;
    Hit early;
    const auto s1 = in.find(' '), s2 = in.find(' ', s1 + 1);
    early.method = in.substr(0, s1);
    early.target = in.substr(s1 + 1, s2 - s1 - 1);
    early.head = in.substr(0, headEnd);
    if (dropBody_ && dropBody_(early)) {
      std::lock_guard lock(mutex_);
      hits_.push_back(early);
      return;
    }
    std::size_t length = 0;
    std::string lower = in.substr(0, headEnd);
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (auto at = lower.find("content-length:"); at != std::string::npos) length = std::stoul(lower.substr(at + 15));
    char buf[4096];
    while (in.size() < headEnd + 4 + length) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
    }
    Hit hit;
    const auto sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
    hit.method = in.substr(0, sp1);
    hit.target = in.substr(sp1 + 1, sp2 - sp1 - 1);
    hit.body = in.substr(headEnd + 4);
    hit.head = in.substr(0, headEnd);
    {
      std::lock_guard lock(mutex_);
      hits_.push_back(hit);
    }
    const std::string out = "HTTP/1.1 " + std::to_string(reply_(hit)) + " Status\r\n" +
                            (headers_ ? headers_(hit) : std::string()) +
                            "Content-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
  }

  std::function<int(const Hit&)> reply_;
  std::function<std::string(const Hit&)> headers_;
  std::function<bool(const Hit&)> dropBody_;
  std::mutex mutex_;
  std::vector<Hit> hits_;
  nettest::RawLoopbackServer server_{[this](int c) { answer(c); }};
};

DAVProps props(const std::string& uri, const std::string& user = "u", const std::string& password = "pw") {
  DAVProps p;
  p.uri = uri;
  p.user = user;
  p.password = password;
  return p;
}

TEST(DavPaths, ResolveUnderTheBase) {
  for (const char* base : {"http://h:8080/a/b", "http://h:8080/a/b/"}) {
    DAVTransport t("u", "p", base);
    EXPECT_EQ(t.resolve("/Quorvex_Vimo", true).toString().toStdString(), "http://h:8080/a/b/Quorvex_Vimo/");
    EXPECT_EQ(t.resolve("/Quorvex_Vimo/backup.zip", false).toString().toStdString(),
              "http://h:8080/a/b/Quorvex_Vimo/backup.zip");
    EXPECT_EQ(t.resolve("/", true).toString().toStdString(), "http://h:8080/a/b/");
  }
  DAVTransport bare("u", "p", "https://user:x@h/?q=1#f");
  EXPECT_EQ(bare.resolve("/x", false).toString().toStdString(), "https://h/x");
  EXPECT_THROW(DAVTransport("u", "p", "not a url"), std::invalid_argument);
}

TEST(DavAuth, DigestChallengeIsAnsweredOnceAndUploadRoundTrips) {
  Seen seen;
  std::string stored;
  std::mutex storedMutex;
  const std::string realm = "dav", nonce = "n0nce";
  LoopbackServer server([&](httplib::Server& s) {
    auto guard = [&](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      if (!validDigest(r.get_header_value("Authorization"), r.method, "u", "pw", realm, nonce)) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Digest realm=\"dav\", nonce=\"n0nce\", qop=\"auth,auth-int\"");
        return false;
      }
      return true;
    };
    s.Put("/dav/Quorvex_Vimo/backup.zip", [&, guard](const httplib::Request& r, httplib::Response& res) {
      if (!guard(r, res)) return;
      std::lock_guard lock(storedMutex);
      stored = r.body;
      res.status = 201;
    });
    s.Get("/dav/Quorvex_Vimo/backup.zip", [&, guard](const httplib::Request& r, httplib::Response& res) {
      if (!guard(r, res)) return;
      std::lock_guard lock(storedMutex);
      res.set_content(stored, "application/octet-stream");
    });
  });
  DAVClient client(props(server.url("/dav")));
  auto put = client.transport().put(client.backupFile(), QByteArray("zip bytes"));
  run(put);
  auto requests = seen.all();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].has("Authorization"));  // no Basic in the clear over http
  EXPECT_NE(requests[1].header("Authorization").find("nc=00000001"), std::string::npos);
  EXPECT_EQ(stored, "zip bytes");

  QTemporaryDir dir;
  auto download = client.download(dir.filePath("restored/backup.zip"));
  run(download);
  QFile file(dir.filePath("restored/backup.zip"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "zip bytes");
  requests = seen.all();
  ASSERT_EQ(requests.size(), 3u);  // the adopted challenge is answered at once
  EXPECT_NE(requests[2].header("Authorization").find("nc=00000002"), std::string::npos);
}

TEST(DavAuth, WrongPasswordAndBasicOnlyFailWithTheirStatus) {
  Seen seen;
  LoopbackServer digest([&](httplib::Server& s) {
    s.Get(".*", [&](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      res.status = 401;
      res.set_header("WWW-Authenticate", "Digest realm=\"dav\", nonce=\"x\", qop=\"auth\"");
    });
  });
  DAVTransport wrong("u", "bad", digest.url("/"));
  auto getting = wrong.get("/f");
  EXPECT_EQ((failureOf<QByteArray, DAVException>(getting).statusCode()), 401);
  EXPECT_EQ(seen.all().size(), 2u);

  Seen basicSeen;
  LoopbackServer basic([&](httplib::Server& s) {
    s.Get(".*", [&](const httplib::Request& r, httplib::Response& res) {
      basicSeen.add(r);
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"dav\"");
    });
  });
  DAVTransport plain("u", "pw", basic.url("/"));
  auto asking = plain.get("/f");
  EXPECT_EQ((failureOf<QByteArray, DAVException>(asking).statusCode()), 401);
  const auto sent = basicSeen.all();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].has("Authorization"));
  EXPECT_EQ(sent[1].header("Authorization"), "Basic " + QByteArray("u:pw").toBase64().toStdString());
}

TEST(DavRedirects, CredentialsOnlyForTheConfiguredOriginAndAtMostFiveHops) {
  Seen homeSeen, otherSeen;
  LoopbackServer* homePtr = nullptr;
  LoopbackServer other([&](httplib::Server& s) {
    s.Get("/elsewhere", [&](const httplib::Request& r, httplib::Response& res) {
      otherSeen.add(r);
      res.set_redirect("http://127.0.0.1:" + std::to_string(homePtr->port()) + "/back", 302);
    });
  });
  LoopbackServer home([&](httplib::Server& s) {
    s.Get("/start", [&](const httplib::Request& r, httplib::Response& res) {
      homeSeen.add(r);
      if (r.get_header_value("Authorization").rfind("Digest ", 0) != 0) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Digest realm=\"r\", nonce=\"n\"");
        return;
      }
      res.set_redirect("http://localhost:" + std::to_string(other.port()) + "/elsewhere", 302);
    });
    s.Get("/back", [&](const httplib::Request& r, httplib::Response& res) {
      homeSeen.add(r);
      res.set_content("payload", "application/octet-stream");
    });
    s.Get(R"(/r(\d+))", [&](const httplib::Request& r, httplib::Response& res) {
      homeSeen.add(r);
      res.set_redirect("/r" + std::to_string(std::stoi(r.matches[1]) + 1), 307);
    });
  });
  homePtr = &home;
  DAVTransport t("u", "pw", home.url("/"));
  auto getting = t.get("/start");
  EXPECT_EQ(run(getting), "payload");
  ASSERT_EQ(otherSeen.all().size(), 1u);
  EXPECT_FALSE(otherSeen.all()[0].has("Authorization"));
  const auto seen = homeSeen.all();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].path, "/back");
  EXPECT_EQ(seen[2].header("Authorization").rfind("Digest ", 0), 0u);

  DAVTransport chain("", "", home.url("/"));
  auto hopping = chain.get("/r0");
  EXPECT_EQ((failureOf<QByteArray, DAVException>(hopping).statusCode()), 307);
  EXPECT_EQ(homeSeen.all().size(), 3u + 6u);
}

TEST(DavMkcol, FolderUnderTheBaseAndAcceptedStatuses) {
  struct Case {
    int status;
    bool ok;
  };
  for (const Case c : {Case{201, true}, Case{405, true}, Case{409, false}}) {
    RawHttpServer server([&](const RawHttpServer::Hit&) { return c.status; });
    DAVTransport t("", "", server.url("/a/b"));
    auto making = t.mkcol();
    if (c.ok) {
      EXPECT_NO_THROW(run(making)) << c.status;
    } else {
      const auto e = failureOf<void, DAVException>(making);
      EXPECT_EQ(e.method(), "MKCOL");
      EXPECT_EQ(e.statusCode(), c.status);
      EXPECT_EQ(e.missingFolder(), "/a/b/");  // the folder the new one needed
    }
    const auto hits = server.hits();
    ASSERT_EQ(hits.size(), 1u) << c.status;
    EXPECT_EQ(hits[0].method, "MKCOL");
    EXPECT_EQ(hits[0].target, "/a/b/Quorvex_Vimo/");
  }
}

TEST(DavUpload, PutsBesideTheBackupThenMovesItOver) {
  RawHttpServer server([](const RawHttpServer::Hit& h) { return h.method == "MKCOL" ? 405 : 201; });
  QTemporaryDir dir;
  QFile local(dir.filePath("backup.zip"));
  ASSERT_TRUE(local.open(QIODevice::WriteOnly));
  local.write("archive bytes");
  local.close();
  DAVClient client(props(server.url("/a/b/")));
  auto uploading = client.upload(local.fileName());
  run(uploading);
  const auto hits = server.hits();
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].method, "MKCOL");
  EXPECT_EQ(hits[1].method, "PUT");
  EXPECT_EQ(hits[1].target, "/a/b/Quorvex_Vimo/backup.zip.part");
  EXPECT_EQ(hits[1].body, "archive bytes");
  EXPECT_EQ(hits[2].method, "MOVE");
  EXPECT_EQ(hits[2].target, "/a/b/Quorvex_Vimo/backup.zip.part");
  const QString head = QString::fromStdString(hits[2].head).toLower();
  EXPECT_TRUE(head.contains(QString::fromStdString("destination: " + server.url("/a/b/quorvex_vimo/backup.zip"))))
      << hits[2].head;
  EXPECT_TRUE(head.contains("overwrite: t"));
}

TEST(DavUpload, FailuresNameTheirCauseAndNeverTouchTheBackup) {
  QTemporaryDir dir;
  QFile local(dir.filePath("backup.zip"));
  ASSERT_TRUE(local.open(QIODevice::WriteOnly));
  local.write(QByteArray(8 * 1024 * 1024, 'z'));
  local.close();
  const AppLocalizations& texts = currentAppLocalizations();

  // The connection goes while the archive is on its way.
  RawHttpServer dropping([](const RawHttpServer::Hit& h) { return h.method == "MKCOL" ? 405 : 201; }, {},
                         [](const RawHttpServer::Hit& h) { return h.method == "PUT"; });
  DAVClient cut(props(dropping.url("/dav")));
  auto uploading = cut.upload(local.fileName());
  try {
    run(uploading);
    ADD_FAILURE() << "the cut upload passed";
  } catch (const HttpFailure& f) {
    EXPECT_EQ(networkErrorMessage(std::current_exception(), texts), texts.networkInterruptedError()) << f.what();
  }
  for (const auto& hit : dropping.hits()) EXPECT_NE(hit.method, "MOVE");

  // A refused move leaves the backup alone and clears the partial upload.
  RawHttpServer refusing([](const RawHttpServer::Hit& h) {
    if (h.method == "MOVE") return 403;
    if (h.method == "DELETE") return 204;
    return h.method == "MKCOL" ? 405 : 201;
  });
  DAVClient moved(props(refusing.url("/dav")));
  auto refused = moved.upload(local.fileName());
  EXPECT_EQ((failureOf<void, DAVException>(refused).statusCode()), 403);
  const auto hits = refusing.hits();
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[3].method, "DELETE");
  EXPECT_EQ(hits[3].target, "/dav/Quorvex_Vimo/backup.zip.part");

  // A folder of the address that does not exist is named.
  RawHttpServer missing([](const RawHttpServer::Hit&) { return 409; });
  DAVClient lost(props(missing.url("/no/such")));
  auto making = lost.upload(local.fileName());
  try {
    run(making);
    ADD_FAILURE() << "the upload passed";
  } catch (const DAVException&) {
    EXPECT_EQ(networkErrorMessage(std::current_exception(), texts), texts.davMissingFolderError("/no/such/"));
  }
}

TEST(DavGet, PartialContentMustBeTheWholeFile) {
  LoopbackServer server([](httplib::Server& s) {
    auto partial = [](std::string range, std::size_t size) {
      return [range, size](const httplib::Request&, httplib::Response& res) {
        res.status = 206;
        res.set_header("Content-Range", range);
        res.set_content(std::string(size, 'z'), "application/octet-stream");
      };
    };
    s.Get("/whole", partial("bytes 0-99/100", 100));
    s.Get("/short", partial("bytes 0-99/100", 50));
    s.Get("/offset", partial("bytes 10-109/100", 100));
  });
  DAVTransport t("", "", server.url("/"));
  auto whole = t.get("/whole");
  EXPECT_EQ(run(whole).size(), 100);
  for (const char* path : {"/short", "/offset"}) {
    auto bad = t.get(path);
    EXPECT_EQ((failureOf<QByteArray, DAVException>(bad).statusCode()), 206) << path;
  }
}

TEST(DavPing, UnreachableServerAnswersFalse) {
  DAVClient client(props("http://127.0.0.1:1/dav"));
  auto ping = client.ping();
  EXPECT_FALSE(run(ping));
  LoopbackServer server([](httplib::Server& s) {
    s.Options("/dav/", [](const httplib::Request&, httplib::Response& res) {
      res.status = 204;
      res.set_header("DAV", "1, 2");
    });
  });
  DAVClient up(props(server.url("/dav")));
  auto pong = up.ping();
  EXPECT_TRUE(run(pong));
}

TEST(DavPing, AWebServerIsNoWebDavServer) {
  // Without a "DAV" header on OPTIONS, a depth-0 PROPFIND decides.
  for (const int propfind : {405, 207}) {
    RawHttpServer server([&](const RawHttpServer::Hit& h) { return h.method == "OPTIONS" ? 200 : propfind; });
    DAVClient client(props(server.url("/dav")));
    auto ping = client.ping();
    EXPECT_EQ(run(ping), propfind == 207);
    const auto hits = server.hits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].method, "PROPFIND");
    EXPECT_EQ(hits[1].target, "/dav/");
    EXPECT_NE(QString::fromStdString(hits[1].head).toLower().indexOf("depth: 0"), -1);
  }
}

}  // namespace
}  // namespace quorvex
