// Replies cut short by the server: whatever arrived before the close is no
// answer, and nothing stored is replaced by it.
#include "app/common/app_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/net/dav_client.h"
#include "app/net/http_client.h"
#include "app/net/http_reply_reader.h"
#include "app/net/network_error.h"
#include "app/net/profile_update.h"
#include "tests/app/net/net_test_support.h"

#include <QCoreApplication>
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
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <vector>
#include <thread>

namespace quorvex {
namespace {

using nettest::failureOf;
using nettest::run;

// One reply per connection, written raw and then closed: `reply` gets the
// request's method and target and returns the bytes to send.
class CuttingServer {
 public:
  // Declare anything the callback captures by reference before the server: locals are destroyed in
  // reverse order, so the callback then never outlives what it reads.
  explicit CuttingServer(std::function<std::string(const std::string&, const std::string&)> reply)
      : reply_(std::move(reply)) {}
  std::string url(const std::string& path) const { return server_.url(path); }

 private:
  // Turns one connection into one call of `reply_`. For "GET /cut HTTP/1.1" the spaces are at 3
  // and 8, which gives the method "GET" and the target "/cut". A request sent through a proxy
  // carries the full address as its target, and that is passed on unchanged.
  void answer(int c) {
    // Bounds each receive to five seconds, so a client that connects and sends nothing can't hold
    // this handler indefinitely.
    timeval tv{5, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string in;
    nettest::readHead(c, in);
    const auto sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
    // Covers a missing first space too: `sp1` is then npos, `sp1 + 1` wraps to 0, and the second
    // search finds no space either.
    if (sp2 != std::string::npos) {
      const std::string out = reply_(in.substr(0, sp1), in.substr(sp1 + 1, sp2 - sp1 - 1));
      ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
    }
  }

  std::function<std::string(const std::string&, const std::string&)> reply_;
  // Declared last, so it is constructed after `reply_` and destroyed before it: the handler can't
  // meet a callback that is not there yet or is already gone.
  nettest::RawLoopbackServer server_{[this](int c) { answer(c); }};
};

// 36 bytes, the first line with its newline being 12. The cut replies and the expected "12 of 36"
// text are computed from this string, so it can change as long as it keeps more than one line.
const std::string kCutProfile = "proxies: []\nrules:\n  - MATCH,DIRECT\n";

// A whole profile announced, cut after its first line: what arrives still
// reads as YAML. (A chunked body cut short is caught only when Qt reports
// the close: it sometimes ends such a reply as complete, so it is not
// tested here.)
std::string cutReply(const std::string&, const std::string& target) {
  // With neither a length nor chunks, the close is the only end mark, so this target gets a body
  // that counts as whole. Other targets, "/dav" included, get the cut one.
  if (target == "/to-close") return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kCutProfile;
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kCutProfile.size()) + "\r\n\r\n" +
         kCutProfile.substr(0, kCutProfile.find('\n') + 1);
}

// "<missing>" keeps a file that is gone apart from one that was emptied, which reads as "".
std::string cutTestRead(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}
// Returns void because gtest's ASSERT macros need it. A failed ASSERT leaves just this helper, and
// the calling test goes on.
void cutTestWrite(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file is opened without Text mode, so the bytes land unchanged, and closing it at the end
  // of scope flushes them before a test reads the path again.
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// Stands in for the check of a downloaded profile and raises no objection, so a failure in these
// tests comes from the transfer or from the body itself, not from validation.
Task<std::optional<std::string>> cutTestAccept(std::string, std::string) { co_return std::nullopt; }

TEST(net_http_cut, CutBodiesFailWithTheConnectionErrorAndWholeOnesPass) {
  CuttingServer server(cutReply);
  HttpClient client;
  QTemporaryDir dir;
  const std::string expected = "the connection closed after " + std::to_string(kCutProfile.find('\n') + 1) + " of " +
                               std::to_string(kCutProfile.size()) + " bytes";
  const AppLocalizations& texts = currentAppLocalizations();
  // Receiving into memory and saving to a file are both tried, since each has to notice the
  // missing 24 bytes.
  for (bool toFile : {false, true}) {
    HttpRequest r;
    r.url = QUrl(QString::fromStdString(server.url("/cut")));
    if (toFile) r.saveToFile = dir.filePath("download.bin");
    auto sending = client.send(r);
    try {
      // Returning normally is the failure here, which the next line records. An exception other
      // than HttpFailure isn't caught and fails the test as well.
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
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument in two.
  EXPECT_EQ((failureOf<Profile, HttpFailure>(updating)).transport(), TransportError::cut);
  EXPECT_EQ(cutTestRead(stored), "old: 1\n");
  // Hidden files are listed too, so a partial download left beside the stored profile would make
  // the count 2.
  EXPECT_EQ(QDir(QString::fromStdString(profiles)).entryList(QDir::Files | QDir::Hidden).size(), 1);

  // The WebDAV download of a backup: the local file is not replaced.
  const QString local = dir.filePath("restore/backup.zip");
  cutTestWrite(local, "previous archive");
  DAVProps props;
  props.uri = server.url("/dav");
  DAVClient dav(props);
  auto downloading = dav.download(local);
  // The server ignores the path the client builds from "/dav": whatever target isn't "/to-close"
  // gets the body cut after 12 of 36 bytes.
  EXPECT_EQ((failureOf<void, HttpFailure>(downloading)).transport(), TransportError::cut);
  EXPECT_EQ(cutTestRead(local), "previous archive");
}

// An empty body is no profile: a length of 0, an empty chunked body or nothing before the close.
TEST(net_http_cut, EmptyBodiesNeitherReplaceNorCreateAProfile) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::map<std::string, std::string> replies = {
      {"/length-0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"},
      {"/empty-chunked", chunked + "0\r\n\r\n"},
      {"/to-close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"},
  };
  // `at` throws for a target that isn't in the map, so each address a test asks for needs an
  // entry. The map is only read, from the server's callback and from the loop below.
  CuttingServer server([&](const std::string&, const std::string& target) { return replies.at(target); });
  QTemporaryDir dir;
  const std::string profiles = dir.filePath("profiles").toStdString();
  QDir().mkpath(QString::fromStdString(profiles));
  // 1008 bytes, more than the replies carry, so truncating the stored file or writing over its
  // start would show in the comparison.
  const std::string old = "old: 1\n" + std::string(1000, '#') + "\n";
  for (const auto& [path, reply] : replies) {
    // An update keeps the stored profile byte for byte; an add stores nothing.
    const Profile stored = Profile::normal(std::string("Sub"), server.url(path));
    const QString file = QString::fromStdString(stored.filePath(profiles));
    cutTestWrite(file, old);
    auto updating = update(stored, cutTestAccept, {profiles});
    EXPECT_STREQ((failureOf<Profile, MessageException>(updating)).what(), "The server sent an empty profile") << path;
    EXPECT_EQ(cutTestRead(file), old) << path;
    // Clears the folder so that the add below starts from nothing, and the final check can demand
    // that it is still empty.
    QFile::remove(file);
    auto adding = update(Profile::normal(std::nullopt, server.url(path)), cutTestAccept, {profiles});
    EXPECT_STREQ((failureOf<Profile, MessageException>(adding)).what(), "The server sent an empty profile") << path;
    EXPECT_TRUE(QDir(QString::fromStdString(profiles)).entryList(QDir::Files | QDir::Hidden).isEmpty()) << path;
  }
}

TEST(net_http_cut, RedirectsToUnreadableOrHostlessAddressesSaySo) {
  // Announces an empty body, so the reply is complete in itself and the only thing left to fail is
  // the address in Location.
  const auto redirect = [](const std::string& location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
  };
  // The two addresses with a NUL are built with an explicit length, because a string made from a
  // bare literal stops at the first NUL: the first would be empty and the second just "/a". In the
  // other two, the third slash follows "//" directly, which leaves the host empty.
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
    // `failureOf` hands back a plain value outside any catch block, where
    // `std::current_exception()` would be null, so the exception pointer is made from that value.
    // With no message at all, `value_or` gives "" and the comparison fails with a readable
    // difference.
    EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(f), texts).value_or("").toStdString(),
              "The server redirected to an address that is not valid. The redirect was not followed")
        << path;
  }
}

// Profile downloads are read by the app's own reader: a chunked body whose
// framing breaks after a first chunk is a cut transfer, not a short profile.
TEST(net_http_cut, BrokenChunkedFramingFailsAndKeepsTheStoredProfile) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string first = "proxies: []\n";
  const std::string rest = "rules:\n  - MATCH,DIRECT\n";
  // Chunk sizes are bare hexadecimal without "0x": the 12 bytes of `first` become "c" and the 24
  // of `rest` become "18".
  const auto hex = [](std::size_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%zx", n);
    return std::string(buf);
  };
  const std::string firstChunk = hex(first.size()) + "\r\n" + first + "\r\n";
  // "/huge-size" does not fit in 64 bits. "/wraps" does, as 2^64 - 20, so adding a count of 20 or
  // more to it would pass zero. "/17-digits" has the plain value 24 behind sixteen zeros, yet must
  // be refused. "/too-long" announces 10 bytes for 12, so "]" and a newline stand where the
  // chunk's line end belongs. "/whole" uses a chunk extension and a trailer, both legal, and must
  // pass.
  const std::map<std::string, std::string> replies = {
      {"/huge-size", chunked + "ffffffffffffffffff\r\n" + first + "\r\n0\r\n\r\n"},
      {"/minus-first", chunked + "-1\r\n" + first + "\r\n0\r\n\r\n"},
      {"/junk", chunked + firstChunk + "zz\r\n" + rest + "\r\n0\r\n\r\n"},
      {"/wraps", chunked + firstChunk + "ffffffffffffffec\r\n" + rest + "\r\n0\r\n\r\n"},
      {"/17-digits", chunked + firstChunk + "0000000000000000" + hex(rest.size()) + "\r\n" + rest + "\r\n0\r\n\r\n"},
      {"/minus", chunked + firstChunk + "-1\r\n" + rest + "\r\n0\r\n\r\n"},
      {"/too-long", chunked + hex(first.size() - 2) + "\r\n" + first + "\r\n0\r\n\r\n"},
      {"/no-last-chunk", chunked + firstChunk},
      {"/whole", chunked + hex(first.size()) + ";x=1\r\n" + first + "\r\n" + hex(rest.size()) + "\r\n" + rest +
                     "\r\n0\r\nX-Trailer: 1\r\n\r\n"},
  };
  CuttingServer server([&](const std::string&, const std::string& target) { return replies.at(target); });
  QTemporaryDir dir;
  const std::string profiles = dir.filePath("profiles").toStdString();
  QDir().mkpath(QString::fromStdString(profiles));
  const AppLocalizations& texts = currentAppLocalizations();
  const std::string old = "old: 1\n" + std::string(1000, '#') + "\n";
  for (const auto& [path, reply] : replies) {
    const Profile stored = Profile::normal(std::string("Sub"), server.url(path));
    const QString file = QString::fromStdString(stored.filePath(profiles));
    cutTestWrite(file, old);
    auto updating = update(stored, cutTestAccept, {profiles});
    // The control case: it shows that chunked replies from this server can be stored, so the other
    // refusals are due to their framing. Its file must hold the two chunks joined, without sizes,
    // extension or trailer.
    if (path == "/whole") {
      run(updating);
      EXPECT_EQ(cutTestRead(file), first + rest);
      QFile::remove(file);
      continue;
    }
    try {
      run(updating);
      ADD_FAILURE() << path << " was stored";
    } catch (const HttpFailure& f) {
      EXPECT_EQ(f.transport(), TransportError::cut) << path << ": " << f.what();
      EXPECT_EQ(networkErrorMessage(std::current_exception(), texts), texts.networkInterruptedError()) << path;
    }
    EXPECT_EQ(cutTestRead(file), old) << path;
    EXPECT_EQ(QDir(QString::fromStdString(profiles)).entryList(QDir::Files | QDir::Hidden).size(), 1) << path;
    // Each round starts from an empty folder, which is what lets the count above be exactly 1.
    QFile::remove(file);
  }
}

TEST(net_http_cut, TheReplyReaderReadsTheSameWhateverPiecesTheBytesComeIn) {
  // Both bodies are the 11 bytes "hello world". The first comes after an interim 100 reply that
  // must not be taken for the answer, in chunks of 5 and 6 bytes. The second has seven bytes past
  // its stated length, which must not reach the body.
  const std::string replies[] = {
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5;a=b\r\nhello\r\n6\r\n world\r\n0\r\nX-T: 1\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello worldIGNORED",
  };
  for (const std::string& raw : replies) {
    // One piece, single bytes, then sevens. Single bytes split each line end, chunk size and
    // header name, so the reader has to keep its place between calls; sevens put the breaks at
    // other spots.
    for (std::size_t piece : {raw.size(), std::size_t{1}, std::size_t{7}}) {
      HttpReplyReader reader;
      std::string body;
      for (std::size_t at = 0; at < raw.size(); at += piece)
        reader.feed(QByteArray::fromStdString(raw.substr(at, piece)), [&](const char* d, qsizetype n) { body.append(d, n); });
      EXPECT_EQ(reader.state(), HttpReplyReader::State::done) << piece << ": " << reader.reason();
      EXPECT_EQ(reader.status(), 200);
      EXPECT_EQ(body, "hello world") << piece;
    }
  }
  // Until the connection ends, a body without a length is not known to be whole.
  HttpReplyReader toClose;
  toClose.feed("HTTP/1.1 200 OK\r\n\r\nabc", [](const char*, qsizetype) {});
  EXPECT_EQ(toClose.state(), HttpReplyReader::State::body);
  // Without a stated length, the close turns `body` into `done`. With one, as in the next reader,
  // the same call is judged against the bytes still owed: 3 of 10 is a cut.
  toClose.closed();
  EXPECT_EQ(toClose.state(), HttpReplyReader::State::done);
  HttpReplyReader short_;
  short_.feed("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", [](const char*, qsizetype) {});
  short_.closed();
  EXPECT_EQ(short_.reason(), "the connection closed after 3 of 10 bytes");
  // In order: a negative length, two lengths that disagree, a status that isn't a number, and a
  // header line continued by a leading space. Each must break the reader from the head alone, with
  // no call to `closed()`.
  for (const char* head : {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
                           "HTTP/1.1 2x0 OK\r\n\r\n", "HTTP/1.1 200 OK\r\n folded\r\n\r\n"}) {
    HttpReplyReader bad;
    bad.feed(head, [](const char*, qsizetype) {});
    EXPECT_EQ(bad.state(), HttpReplyReader::State::broken) << head;
  }
}

// Sends a head whose header lines never end, a line every `pauseMs`,
// until the client closes the connection.
class EndlessHeadServer {
 public:
  explicit EndlessHeadServer(int pauseMs) : pauseMs_(pauseMs) {}
  std::string url(const std::string& path) const { return server_.url(path); }
  bool closedByClient() const { return closedByClient_; }
  bool accepted() const { return accepted_; }

 private:
  // Sends the status line once, then the same 1009-byte header line over and over. The blank line
  // that would end the head is never sent, so the client can't get as far as a body.
  void answer(int c) {
    accepted_ = true;
    const std::string line = "X-Pad: " + std::string(1000, 'a') + "\r\n";
    std::string out = "HTTP/1.1 200 OK\r\n";
    while (!server_.stopping()) {
      pollfd w{c, POLLOUT, 0};
      // The 50 ms wait lets the loop look at `stopping()` again even when the client has stopped
      // reading and the socket buffer stays full.
      if (::poll(&w, 1, 50) <= 0) continue;
      // MSG_NOSIGNAL makes a send to a closed connection return an error instead of raising
      // SIGPIPE, which would end the test process. The close is noticed only when a send fails,
      // perhaps some lines after it happened, so tests poll `closedByClient()` rather than read it
      // once.
      if (::send(c, out.data(), out.size(), MSG_NOSIGNAL) < 0) {
        closedByClient_ = true;
        break;
      }
      out = line;
      if (pauseMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
    }
  }

  int pauseMs_;
  // Atomic because the handler sets these flags while the test reads them from its own thread.
  std::atomic<bool> closedByClient_{false};
  std::atomic<bool> accepted_{false};
  nettest::RawLoopbackServer server_{[this](int c) { answer(c); }};
};

TEST(net_http_cut, EndlessHeadersFailInTimeAndHoldNoOtherFetch) {
  CuttingServer other([](const std::string&, const std::string&) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kCutProfile.size()) + "\r\n\r\n" + kCutProfile;
  });
  QTemporaryDir dir;
  const std::string profiles = dir.filePath("profiles").toStdString();
  QDir().mkpath(QString::fromStdString(profiles));
  {
    // As fast as the server can send them: refused at the head's bound.
    EndlessHeadServer flood(0);
    auto updating = update(Profile::normal(std::string("Sub"), flood.url("/sub")), cutTestAccept, {profiles});
    const auto f = failureOf<Profile, HttpFailure>(updating);
    EXPECT_EQ(f.transport(), TransportError::protocol) << f.what();
    // At 1009 bytes a line, the head passes 64 KB at about the 65th.
    EXPECT_EQ(f.transportText(), "the reply's head is larger than 64 KB");
    // Right after it, another server answers, through the profile reader and through Qt's.
    auto next = update(Profile::normal(std::string("Other"), other.url("/p")), cutTestAccept, {profiles});
    EXPECT_EQ(cutTestRead(QString::fromStdString(run(next).filePath(profiles))), kCutProfile);
    HttpClient client;
    HttpRequest r;
    r.url = QUrl(QString::fromStdString(other.url("/q")));
    auto plain = client.send(r);
    EXPECT_EQ(run(plain).body, QByteArray::fromStdString(kCutProfile));
  }
  {
    // Slowly, under the bound: the time-out fails the fetch and closes the connection.
    EndlessHeadServer trickle(20);
    HttpClient client;
    HttpRequest r;
    r.url = QUrl(QString::fromStdString(trickle.url("/sub")));
    r.strictFraming = true;
    // At one line per 20 ms, 300 ms lets through some 15 lines, about 15 KB, so the time-out comes
    // well before the 64 KB bound. A much shorter pause or a longer time-out could turn this into
    // the other failure.
    r.totalTimeout = std::chrono::milliseconds(300);
    auto sending = client.send(r);
    EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(sending)).kind(), HttpFailureKind::receiveTimeout);
    // Waits up to 30 seconds (6000 times 5 ms) and leaves as soon as the server has seen the
    // close.
    for (int i = 0; i < 6000 && !trickle.closedByClient(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(trickle.closedByClient());
  }
  {
    // A client that shuts down ends what it still reads, and closes the connection.
    EndlessHeadServer trickle(20);
    HttpClient client;
    HttpRequest r;
    r.url = QUrl(QString::fromStdString(trickle.url("/sub")));
    r.strictFraming = true;
    auto sending = client.send(r);
    // processEvents returns at once with nothing to do: the wait is bounded by
    // the clock, which a busy machine stretches, not by a count of calls.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Events are pumped by hand because `run` would wait for the request's end. The shutdown has
    // to come after the server took the connection, or there would be no open connection whose
    // closing could be checked.
    while (!trickle.accepted() && std::chrono::steady_clock::now() < until) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // ASSERT rather than EXPECT: if the server was never reached, the checks below would say
    // nothing about a transfer under way.
    ASSERT_TRUE(trickle.accepted());
    client.shutDown();
    // The outcome is collected only now, after the shutdown, and must be a cancel, not a time-out
    // or a cut.
    EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(sending)).kind(), HttpFailureKind::cancel);
    for (int i = 0; i < 6000 && !trickle.closedByClient(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(trickle.closedByClient());
  }
  // The one file is the profile "Other"; the flooded "Sub" left nothing, not even a hidden partial
  // file.
  EXPECT_EQ(QDir(QString::fromStdString(profiles)).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(net_http_cut, ProfileDownloadsGoThroughTheChosenProxy) {
  std::mutex mutex;
  std::vector<std::string> asked;
  CuttingServer proxy([&](const std::string& method, const std::string& target) {
    // The callback runs on the server's side while the test owns the same vector, so both take the
    // mutex.
    std::lock_guard lock(mutex);
    asked.push_back(method + " " + target);
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kCutProfile.size()) + "\r\n\r\n" + kCutProfile;
  });
  // Parsed only for the port, which the server's own address supplies, so the test needs no fixed
  // one.
  const QUrl proxyUrl(QString::fromStdString(proxy.url("/")));
  HttpClientConfig config;
  config.proxy = [&](const QUrl&) { return "PROXY u:p@127.0.0.1:" + std::to_string(proxyUrl.port()); };
  HttpClient client(config);
  HttpRequest r;
  // Names under ".invalid" are reserved never to resolve, so a client that skipped the proxy would
  // fail instead of finding a server.
  r.url = QUrl("http://origin.invalid:8080/sub?t=1");
  r.strictFraming = true;
  auto sending = client.send(r);
  EXPECT_EQ(run(sending).body, QByteArray::fromStdString(kCutProfile));
  std::lock_guard lock(mutex);
  // The target is the full address with its port and query, the form used towards a proxy; a
  // direct request would carry just "/sub?t=1". Comparing the whole vector also shows that exactly
  // one request was made.
  EXPECT_EQ(asked, (std::vector<std::string>{"GET http://origin.invalid:8080/sub?t=1"}));
}

}  // namespace
}  // namespace quorvex
