// Replies cut short by the server: whatever arrived before the close is no
// answer, and nothing stored is replaced by it.
#include "app/common/app_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/net/dav_client.h"
#include "app/net/http_client.h"
#include "app/net/network_error.h"
#include "app/net/profile_update.h"
#include "tests/app/net/net_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace quorvex {
namespace {

using nettest::failureOf;
using nettest::run;

// One reply per connection, written raw and then closed: `reply` gets the
// request's method and target and returns the bytes to send.
class CuttingServer {
 public:
  explicit CuttingServer(std::function<std::string(const std::string&, const std::string&)> reply)
      : reply_(std::move(reply)) {
    fd_ = nettest::listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~CuttingServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      timeval tv{5, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::string in;
      char buf[4096];
      while (in.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
      }
      const auto sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
      if (sp2 != std::string::npos) {
        const std::string out = reply_(in.substr(0, sp1), in.substr(sp1 + 1, sp2 - sp1 - 1));
        ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
      }
      ::close(c);
    }
  }

  std::function<std::string(const std::string&, const std::string&)> reply_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

const std::string kCutProfile = "proxies: []\nrules:\n  - MATCH,DIRECT\n";

// A whole profile announced, cut after its first line: what arrives still
// reads as YAML. (A chunked body cut short is caught only when Qt reports
// the close: it sometimes ends such a reply as complete, so it is not
// tested here.)
std::string cutReply(const std::string&, const std::string& target) {
  if (target == "/to-close") return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kCutProfile;
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kCutProfile.size()) + "\r\n\r\n" +
         kCutProfile.substr(0, kCutProfile.find('\n') + 1);
}

std::string cutTestRead(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}
void cutTestWrite(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

Task<std::optional<std::string>> cutTestAccept(std::string, std::string) { co_return std::nullopt; }

TEST(net_http_cut, CutBodiesFailWithTheConnectionErrorAndWholeOnesPass) {
  CuttingServer server(cutReply);
  HttpClient client;
  QTemporaryDir dir;
  const std::string expected = "the connection closed after " + std::to_string(kCutProfile.find('\n') + 1) + " of " +
                               std::to_string(kCutProfile.size()) + " bytes";
  const AppLocalizations& texts = currentAppLocalizations();
  for (bool toFile : {false, true}) {
    HttpRequest r;
    r.url = QUrl(QString::fromStdString(server.url("/cut")));
    if (toFile) r.saveToFile = dir.filePath("download.bin");
    auto sending = client.send(r);
    try {
      run(sending);
      ADD_FAILURE() << "the cut reply passed, toFile " << toFile;
    } catch (const HttpFailure& f) {
      EXPECT_EQ(f.kind(), HttpFailureKind::connectionError);
      EXPECT_EQ(f.transport(), TransportError::cut);
      EXPECT_EQ(f.transportText(), expected);
      EXPECT_EQ(networkErrorMessage(std::current_exception(), texts), texts.networkInterruptedError());
    }
  }
  // A body without a length ends with the connection: that is its end.
  HttpRequest whole;
  whole.url = QUrl(QString::fromStdString(server.url("/to-close")));
  auto sending = client.send(whole);
  EXPECT_EQ(run(sending).body, QByteArray::fromStdString(kCutProfile));
}

TEST(net_http_cut, CutProfileUpdatesAndDavDownloadsKeepWhatIsStored) {
  CuttingServer server(cutReply);
  QTemporaryDir dir;
  const std::string profiles = dir.filePath("profiles").toStdString();
  QDir().mkpath(QString::fromStdString(profiles));
  const Profile profile = Profile::normal(std::string("Sub"), server.url("/cut"));
  const QString stored = QString::fromStdString(profile.filePath(profiles));
  cutTestWrite(stored, "old: 1\n");
  auto updating = update(profile, cutTestAccept, {profiles});  // through the app's download client
  EXPECT_EQ((failureOf<Profile, HttpFailure>(updating)).transport(), TransportError::cut);
  EXPECT_EQ(cutTestRead(stored), "old: 1\n");
  EXPECT_EQ(QDir(QString::fromStdString(profiles)).entryList(QDir::Files | QDir::Hidden).size(), 1);

  // The WebDAV download of a backup: the local file is not replaced.
  const QString local = dir.filePath("restore/backup.zip");
  cutTestWrite(local, "previous archive");
  DAVProps props;
  props.uri = server.url("/dav");
  DAVClient dav(props);
  auto downloading = dav.download(local);
  EXPECT_EQ((failureOf<void, HttpFailure>(downloading)).transport(), TransportError::cut);
  EXPECT_EQ(cutTestRead(local), "previous archive");
}

// Chunk sizes Qt cannot read end its reply as if complete, with nothing:
// an empty body, as a length of 0 or an empty chunked body also give.
TEST(net_http_cut, EmptyOrUnreadableBodiesNeitherReplaceNorCreateAProfile) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::map<std::string, std::string> replies = {
      {"/huge-size", chunked + "ffffffffffffffffff\r\n" + kCutProfile + "\r\n0\r\n\r\n"},
      {"/minus", chunked + "-1\r\n" + kCutProfile + "\r\n0\r\n\r\n"},
      {"/junk", chunked + "zz\r\n" + kCutProfile + "\r\n0\r\n\r\n"},
      {"/length-0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"},
      {"/empty-chunked", chunked + "0\r\n\r\n"},
      {"/to-close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"},
  };
  CuttingServer server([&](const std::string&, const std::string& target) { return replies.at(target); });
  QTemporaryDir dir;
  const std::string profiles = dir.filePath("profiles").toStdString();
  QDir().mkpath(QString::fromStdString(profiles));
  const std::string old = "old: 1\n" + std::string(1000, '#') + "\n";
  for (const auto& [path, reply] : replies) {
    // An update keeps the stored profile byte for byte; an add stores nothing.
    const Profile stored = Profile::normal(std::string("Sub"), server.url(path));
    const QString file = QString::fromStdString(stored.filePath(profiles));
    cutTestWrite(file, old);
    auto updating = update(stored, cutTestAccept, {profiles});
    EXPECT_STREQ((failureOf<Profile, MessageException>(updating)).what(), "The server sent an empty profile") << path;
    EXPECT_EQ(cutTestRead(file), old) << path;
    QFile::remove(file);
    auto adding = update(Profile::normal(std::nullopt, server.url(path)), cutTestAccept, {profiles});
    EXPECT_STREQ((failureOf<Profile, MessageException>(adding)).what(), "The server sent an empty profile") << path;
    EXPECT_TRUE(QDir(QString::fromStdString(profiles)).entryList(QDir::Files | QDir::Hidden).isEmpty()) << path;
  }
}

TEST(net_http_cut, RedirectsToUnreadableOrHostlessAddressesSaySo) {
  const auto redirect = [](const std::string& location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
  };
  const std::map<std::string, std::string> replies = {
      {"/nul", redirect(std::string("\0/x", 3))},
      {"/nul-inside", redirect(std::string("/a\0b", 4))},
      {"/no-host", redirect("http:///etc/passwd")},
      {"/no-host-https", redirect("https:///x")},
  };
  CuttingServer server([&](const std::string&, const std::string& target) { return replies.at(target); });
  HttpClient client;
  const AppLocalizations& texts = currentAppLocalizations();
  for (const auto& [path, reply] : replies) {
    HttpRequest r;
    r.url = QUrl(QString::fromStdString(server.url(path)));
    auto sending = client.send(r);
    const auto f = failureOf<HttpResponse, HttpFailure>(sending);
    EXPECT_EQ(f.transport(), TransportError::redirectInvalid) << path << ": " << f.what();
    EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(f), texts).value_or("").toStdString(),
              "The server redirected to an address that is not valid. The redirect was not followed")
        << path;
  }
}

}  // namespace
}  // namespace quorvex
