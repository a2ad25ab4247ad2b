// The native library through its C interface, with a raw socket as the core.
#include "native_api/native_api.h"
#include "native_api/pipe_path.h"
#include "tests/native_api/message_inbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quorvex::native_api;
using nativetest::Bytes;

namespace {

// Function numbers for the dispatch calls. They have to agree with the library's own numbering by
// value; a number it does not know is answered with tag 3, not caught at compile time.
constexpr std::int32_t kBind = 1, kClose = 2, kEvents = 3, kSend = 4, kRopeFromUtf8 = 8;

using nativetest::collect;
using nativetest::inbox;
using nativetest::next;

// Lowest byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void putU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putU64(Bytes& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// A u32 byte count and then the raw bytes without a terminator, so "hi" becomes 02 00 00 00 68 69.
void putString(Bytes& b, const std::string& s) {
  putU32(b, static_cast<std::uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
// at() throws std::out_of_range when fewer than four bytes are left. The top byte is widened to
// unsigned before the shift, because a promoted int shifted by 24 reaches the sign bit for bytes
// from 0x80 up.
std::uint32_t getU32(const Bytes& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
std::uint64_t getU64(const Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(b.at(at + i)) << (8 * i);
  return v;
}

// On the wire a flag byte precedes both pid and message, and the value follows only when the flag
// is not zero. The tests meet kind 0 for a client that connected, 1 for a frame received and 2 for
// a connection that ended.
struct Event {
  std::uint32_t kind;
  std::optional<std::uint32_t> pid;
  Bytes payload;
  std::optional<std::string> message;
};

// A message that is no event (the end-of-stream marker, a cut frame) fails
// the test where it is read instead of being decoded past its end.
Event decodeEvent(const Bytes& m) {
  if (m.empty() || m[0] != 0) {
    ADD_FAILURE() << "not an event: " << m.size() << " bytes, first " << (m.empty() ? -1 : int(m[0]));
    // ~0u is a kind that no test here expects, so the caller's own comparison of the kind fails
    // too instead of matching by chance.
    return Event{~0u, std::nullopt, {}, std::nullopt};
  }
  // Byte 0 was the tag checked above. From here `at` is the read position that both lambdas
  // advance, so the fields must be read in wire order.
  std::size_t at = 1;
  auto u32 = [&] {
    const std::uint32_t v = getU32(m, at);
    at += 4;
    return v;
  };
  auto bytes = [&](std::uint32_t n) {
    // The subtraction keeps a huge n from wrapping a sum. `at` cannot be past the end here,
    // because the length read just before would have thrown.
    if (n > m.size() - at) throw std::out_of_range("an event field runs past the message");
    Bytes out(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at + n));
    at += n;
    return out;
  };
  Event e;
  e.kind = u32();
  // For example, a connect event of pid 5 with no payload and no message is 15 bytes: tag 0, four
  // bytes of kind, flag 1, 05 00 00 00, a payload length of four zero bytes, flag 0.
  if (m.at(at++) != 0) e.pid = u32();
  e.payload = bytes(u32());
  if (m.at(at++) != 0) {
    const Bytes text = bytes(u32());
    e.message = std::string(text.begin(), text.end());
  }
  return e;
}

std::string pipeName(char fill) { return "\\\\.\\pipe\\QuorvexVimoCore_" + std::string(32, fill); }

// Each test gets a runtime folder of its own, so its sockets cannot collide with those of another
// test or of a real session. servers_ holds the handles from bind replies, each standing for one
// reference that TearDown gives back.
class NativeApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The servers an earlier test closed left their end-of-stream markers
    // on ports that this test reads again.
    nativetest::clearInbox();
    // pipeSocketPath reads the variable anew at each call, so the paths a test computes after this
    // point lie in its own folder.
    setenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit().constData(), 1);
    native_api_set_post(&collect);
  }
  void TearDown() override {
    for (auto h : servers_) {
      Bytes args;
      putU64(args, h);
      // The close call uses up one reference, so an extra one is taken for it; the release below
      // gives back the one that came with the bind reply.
      native_api_ipc_server_retain(reinterpret_cast<const void*>(h));
      native_api_dispatch_async(kClose, 900, args.data(), args.size());
      // Waiting for the reply keeps the close from still being under way when the fixture deletes
      // its folder.
      next(900);
      native_api_ipc_server_release(reinterpret_cast<const void*>(h));
    }
  }

  // Binds and attaches the event stream to port 500 + the server's index.
  std::uint64_t bindServer(const std::string& name, std::int64_t eventsPort) {
    Bytes args;
    putString(args, name);
    native_api_dispatch_async(kBind, 100, args.data(), args.size());
    auto reply = next(100);
    EXPECT_TRUE(reply.has_value());
    // A good reply is tag 0 with the handle from offset 1. An error is tag 1, a u32 length and the
    // text, which is why the text starts at offset 5.
    EXPECT_EQ(reply->at(0), 0) << std::string(reply->begin() + 5, reply->end());
    const std::uint64_t h = getU64(*reply, 1);
    // Recorded before the event stream is attached, so TearDown closes the server even if one of
    // the later expectations fails.
    servers_.push_back(h);
    Bytes ev;
    putU64(ev, h);
    // The port travels as decimal text: 500 is sent as the length 3 and the characters "500".
    putString(ev, std::to_string(eventsPort));
    native_api_ipc_server_retain(reinterpret_cast<const void*>(h));
    native_api_dispatch_async(kEvents, 101, ev.data(), ev.size());
    // Port 101 carries only the one-byte acknowledgement. It is awaited so that the stream is
    // attached before a test connects a client.
    auto evReply = next(101);
    EXPECT_TRUE(evReply && evReply->size() == 1 && evReply->at(0) == 0);
    return h;
  }

  // Returns the raw reply: a lone 0 on success, otherwise the tag followed by a length and a text.
  Bytes syncSend(std::uint64_t h, const Bytes& frame) {
    Bytes args;
    putU64(args, h);
    putU32(args, static_cast<std::uint32_t>(frame.size()));
    args.insert(args.end(), frame.begin(), frame.end());
    native_api_ipc_server_retain(reinterpret_cast<const void*>(h));
    std::size_t len = 0;
    std::uint8_t* out = native_api_dispatch_sync(kSend, args.data(), args.size(), &len);
    Bytes reply(out, out + len);
    // The buffer belongs to the library, so it is copied first and then handed back with the
    // length it came with.
    native_api_free(out, len);
    return reply;
  }

  // Talks to the socket directly, and the caller closes the descriptor. connect can succeed before
  // the server has accepted, so a test that depends on the server having taken the client waits
  // for the connect event.
  int connectClient(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    fillSocketAddress(pipeSocketPath(name), addr);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0) << std::strerror(errno);
    return fd;
  }

  QTemporaryDir dir_{QDir::tempPath() + "/qvna-XXXXXX"};
  std::vector<std::uint64_t> servers_;
};

TEST_F(NativeApiTest, SocketPathMappingAndLimits) {
  const std::string name = pipeName('a');
  EXPECT_EQ(pipeSocketPath(name), dir_.path().toStdString() + "/quorvex/pipe/QuorvexVimoCore_" + std::string(32, 'a'));
  // Each of these departs from the accepted form in one way: no prefix, upper case, 31 characters
  // instead of 32, something appended, or a plain path.
  for (const std::string& bad : {std::string("QuorvexVimoCore_") + std::string(32, 'a'), pipeName('A'),
                                "\\\\.\\pipe\\QuorvexVimoCore_" + std::string(31, 'a'), pipeName('a') + "/..",
                                std::string("/tmp/socket")}) {
    EXPECT_THROW(pipeSocketPath(bad), std::invalid_argument) << bad;
  }
  // The user id in the fallback path keeps two users apart in /tmp. The variable need not be
  // restored, because SetUp sets it again for the next test.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(pipeSocketPath(name), "/tmp/quorvex-" + std::to_string(::getuid()) + "/pipe/QuorvexVimoCore_" +
                                      std::string(32, 'a'));
  // A runtime folder too deep for sun_path fails by name, not by truncation.
  setenv("XDG_RUNTIME_DIR", ("/" + std::string(60, 'x')).c_str(), 1);
  // The folder takes 61 characters and "/quorvex/pipe/" with the 48-character name takes 62, so
  // the path has 123, while sun_path holds 108 bytes on Linux.
  try {
    pipeSocketPath(name);
    FAIL() << "expected a length error";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
  }
}

TEST_F(NativeApiTest, SocketFolderIsPrivateAndForeignFoldersAreRefused) {
  const std::string name = pipeName('b');
  bindServer(name, 500);
  const std::string path = pipeSocketPath(name);
  struct stat st {};
  // lstat does not follow symlinks, so the mode and type read in this test are those of the entry
  // itself.
  ASSERT_EQ(::lstat((dir_.path().toStdString() + "/quorvex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::lstat((dir_.path().toStdString() + "/quorvex/pipe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  // A folder opened up by someone is made private again; a symlink in its
  // place is refused.
  const std::string other = dir_.path().toStdString() + "/other";
  ASSERT_EQ(::mkdir(other.c_str(), 0777), 0);
  // The umask cuts down the mode given to mkdir (0777 becomes 0755 under 022), so the open mode
  // has to be set by chmod.
  ASSERT_EQ(::chmod(other.c_str(), 0777), 0);
  // The argument is the path of a socket, and the folder two levels up is put right as well:
  // `other` stands where "quorvex" would.
  EXPECT_NO_THROW(preparePrivateSocketFolder(other + "/pipe/x"));
  ASSERT_EQ(::lstat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string link = dir_.path().toStdString() + "/link";
  ASSERT_EQ(::symlink(other.c_str(), link.c_str()), 0);
  // The link's target is a private folder of this user by now, so only the link itself can be the
  // reason for the refusal.
  EXPECT_THROW(preparePrivateSocketFolder(link + "/pipe/x"), std::runtime_error);
}

TEST_F(NativeApiTest, BindErrorsComeBackAsErrorReplies) {
  // A name of the wrong form, and a name that a live server holds.
  Bytes args;
  putString(args, "not a pipe");
  native_api_dispatch_async(kBind, 110, args.data(), args.size());
  auto reply = next(110);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->at(0), 1);

  const std::string name = pipeName('c');
  // This server stays open, so the second bind meets a live listener and not a leftover file,
  // which would be replaced.
  bindServer(name, 501);
  Bytes again;
  putString(again, name);
  native_api_dispatch_async(kBind, 111, again.data(), again.size());
  reply = next(111);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->at(0), 1);
  EXPECT_NE(std::string(reply->begin() + 5, reply->end()).find("already served"), std::string::npos);
}

// The app refuses the reply of a bind whose caller went (it is closing):
// the server in it is released, so its socket goes and the name is free.
// The rope made for nobody goes the same way (LeakSanitizer sees it).
TEST_F(NativeApiTest, AHandleReplyNobodyTakesIsReleased) {
  const std::string name = pipeName('7');
  const std::string path = pipeSocketPath(name);
  // The ports must be marked before the calls go out: collect looks at the set when a reply
  // arrives, and a reply stored earlier would leave the server running with no one to release it.
  nativetest::markGone(120);
  nativetest::markGone(121);
  Bytes args;
  putString(args, name);
  native_api_dispatch_async(kBind, 120, args.data(), args.size());
  Bytes text;
  putString(text, "a document nobody opens");
  native_api_dispatch_async(kRopeFromUtf8, 121, text.data(), text.size());
  ASSERT_TRUE(nativetest::waitRefused(2));
  struct stat st {};
  // collect counts the refusal before it returns 0, so the library may not have released anything
  // yet when waitRefused wakes up. Hence the polling, bounded to ten seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::lstat(path.c_str(), &st) == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(::lstat(path.c_str(), &st), 0) << "the refused server still holds " << path;
  bindServer(name, 509);
}

TEST_F(NativeApiTest, StaleSocketFileIsReplaced) {
  const std::string name = pipeName('d');
  const std::string path = pipeSocketPath(name);
  // No server has run in this test's folder yet, and bind on a socket path fails when its folder
  // does not exist.
  preparePrivateSocketFolder(path);
  // A socket bound and never listened on: what a crashed server leaves.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  fillSocketAddress(path, addr);
  // bind creates the file and close does not remove it, so the path remains with nobody behind it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  bindServer(name, 502);
  const int client = connectClient(name);
  // The connect event shows that the new server listens here; the file alone would prove nothing,
  // as the stale one had the same path.
  auto e = next(502);
  ASSERT_TRUE(e);
  EXPECT_EQ(decodeEvent(*e).kind, 0u);
  ::close(client);
}

TEST_F(NativeApiTest, TheFirstBindSweepsSocketsOfEndedRuns) {
  const std::string anyPath = pipeSocketPath(pipeName('0'));
  const std::string folder = anyPath.substr(0, anyPath.rfind('/'));
  preparePrivateSocketFolder(anyPath);
  // Sockets of core pipes: bound and closed (a run that was killed), still
  // listening (another run), and closed but just made (a server starting up).
  auto plant = [](const std::string& name, bool listening, bool old) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    fillSocketAddress(pipeSocketPath(name), addr);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    if (listening) {
      EXPECT_EQ(::listen(fd, 1), 0);
    }
    if (old) {
      // Both times are set ten minutes back. Without this step a planted socket counts as just
      // made.
      const timespec times[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
      EXPECT_EQ(::utimensat(AT_FDCWD, pipeSocketPath(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    // The descriptor of a listening socket has to stay open until the checks are done, or the
    // socket would be as dead as the others.
    if (listening) return fd;
    ::close(fd);
    return -1;
  };
  plant(pipeName('a'), false, true);
  plant(pipeName('b'), false, true);
  // Old but in use: age alone must not get a socket removed. The next one is dead but new, and
  // must stay as well.
  const int live = plant(pipeName('c'), true, true);
  plant(pipeName('f'), false, false);
  std::ofstream(folder + "/notes.txt") << "not a socket of ours";
  // The name differs from the planted ones, so none of them can vanish merely by being replaced as
  // this server's own stale file.
  bindServer(pipeName('9'), 507);
  struct stat st {};
  EXPECT_NE(::lstat(pipeSocketPath(pipeName('a')).c_str(), &st), 0);
  EXPECT_NE(::lstat(pipeSocketPath(pipeName('b')).c_str(), &st), 0);
  EXPECT_EQ(::lstat(pipeSocketPath(pipeName('c')).c_str(), &st), 0);
  EXPECT_EQ(::lstat(pipeSocketPath(pipeName('f')).c_str(), &st), 0);
  EXPECT_EQ(::lstat((folder + "/notes.txt").c_str(), &st), 0);
  ::close(live);
}

TEST_F(NativeApiTest, AServerOpenAtExitTakesItsSocketAlong) {
  // In this style the child is a fresh process that runs the test up to EXPECT_EXIT, rather than a
  // fork that would lack the library's other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from the start: it keeps the parent's folder.
  if (!std::getenv("QVNA_EXIT_RUNTIME")) setenv("QVNA_EXIT_RUNTIME", dir_.path().toLocal8Bit().constData(), 1);
  // SetUp in the child has pointed XDG_RUNTIME_DIR at a second folder. The inherited variable
  // brings it back to the parent's, so both processes work out the same socket path.
  const std::string runtime = std::getenv("QVNA_EXIT_RUNTIME");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string name = pipeName('e');
  // TearDown is not reached in the child, so the socket can only go through what std::exit runs.
  // Exit code 3 means that it was never there, which would make the check in the parent worthless.
  EXPECT_EXIT(
      {
        bindServer(name, 508);
        struct stat st {};
        if (::lstat(pipeSocketPath(name).c_str(), &st) != 0) std::_Exit(3);
        // The child's own fixture folder: std::exit skips its destructor.
        dir_.remove();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  struct stat st {};
  EXPECT_NE(::lstat(pipeSocketPath(name).c_str(), &st), 0);
  // If the test is repeated in this process, it must pick up its new folder and not the deleted
  // one.
  unsetenv("QVNA_EXIT_RUNTIME");
}

TEST_F(NativeApiTest, ConnectedCarriesPeerPidAndOneClientAtATime) {
  const std::string name = pipeName('e');
  const auto h = bindServer(name, 503);
  const int first = connectClient(name);
  auto e = next(503);
  ASSERT_TRUE(e);
  Event connected = decodeEvent(*e);
  EXPECT_EQ(connected.kind, 0u);
  // Client and server share this process, so the peer's pid is our own.
  EXPECT_EQ(connected.pid, static_cast<std::uint32_t>(::getpid()));

  // A second caller is turned away: it reads the end of the stream.
  const int second = connectClient(name);
  char c;
  // read blocks until the server closes its end and then returns 0, so no separate wait is needed.
  EXPECT_EQ(::read(second, &c, 1), 0);
  ::close(second);

  // The first one still has the pipe.
  const Bytes frame = {'h', 'i'};
  const Bytes reply = syncSend(h, frame);
  EXPECT_EQ(reply, Bytes{0});
  std::uint8_t got[6];
  // Four length bytes and two of payload. MSG_WAITALL keeps the read from coming back short if
  // they arrive in pieces.
  ASSERT_EQ(::recv(first, got, 6, MSG_WAITALL), 6);
  EXPECT_EQ(Bytes(got, got + 6), (Bytes{2, 0, 0, 0, 'h', 'i'}));
  ::close(first);
  e = next(503);
  ASSERT_TRUE(e);
  Event gone = decodeEvent(*e);
  EXPECT_EQ(gone.kind, 2u);
  // A peer that simply closes is a normal end and carries no text, unlike the oversized frame in
  // the next test.
  EXPECT_FALSE(gone.message.has_value());
}

TEST_F(NativeApiTest, OversizedLengthClosesOnlyThatConnection) {
  const std::string name = pipeName('f');
  bindServer(name, 504);
  const int fd = connectClient(name);
  ASSERT_TRUE(next(504));
  const std::uint8_t header[4] = {0x01, 0x00, 0x00, 0x04};  // 64 MiB + 1
  // Only the header is sent, so the server has to act on the length alone without waiting for a
  // payload.
  ASSERT_EQ(::write(fd, header, 4), 4);
  auto e = next(504);
  ASSERT_TRUE(e);
  Event gone = decodeEvent(*e);
  EXPECT_EQ(gone.kind, 2u);
  ASSERT_TRUE(gone.message);
  // The bytes 01 00 00 04 read as 0x04000001, which is 67108865 in decimal.
  EXPECT_NE(gone.message->find("67108865"), std::string::npos) << *gone.message;
  char c;
  EXPECT_EQ(::read(fd, &c, 1), 0);
  ::close(fd);

  // The server keeps serving: the next client connects and its frame passes.
  const int again = connectClient(name);
  ASSERT_TRUE(next(504));
  const std::uint8_t frame[5] = {1, 0, 0, 0, 'z'};
  ASSERT_EQ(::write(again, frame, 5), 5);
  e = next(504);
  ASSERT_TRUE(e);
  Event message = decodeEvent(*e);
  EXPECT_EQ(message.kind, 1u);
  EXPECT_EQ(message.payload, Bytes{'z'});
  ::close(again);
}

TEST_F(NativeApiTest, SendErrorsAndUnknownFunctions) {
  const auto h = bindServer(pipeName('0'), 505);
  Bytes reply = syncSend(h, Bytes{1, 2, 3});
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply[0], 1);  // error: no client
  EXPECT_NE(std::string(reply.begin() + 5, reply.end()).find("no client"), std::string::npos);
  // A frame the core could not take is refused before it is queued.
  reply = syncSend(h, Bytes(64u * 1024u * 1024u + 1u, 0));
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply[0], 1);
  EXPECT_NE(std::string(reply.begin() + 5, reply.end()).find("exceeds"), std::string::npos);

  std::size_t len = 0;
  std::uint8_t* out = native_api_dispatch_sync(77, nullptr, 0, &len);
  ASSERT_GT(len, 0u);
  EXPECT_EQ(out[0], 3);  // panic
  native_api_free(out, len);
  // Another test marks port 120 as gone; the reply gets through because SetUp clears that set.
  native_api_dispatch_async(78, 120, nullptr, 0);
  auto r = next(120);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at(0), 3);
}

TEST_F(NativeApiTest, CloseEndsTheStreamAndRemovesTheSocket) {
  const std::string name = pipeName('1');
  const auto h = bindServer(name, 506);
  // This test closes and releases the server itself, so TearDown must not do it a second time.
  servers_.clear();
  Bytes args;
  putU64(args, h);
  native_api_ipc_server_retain(reinterpret_cast<const void*>(h));
  native_api_dispatch_async(kClose, 130, args.data(), args.size());
  ASSERT_TRUE(next(130));
  auto end = next(506);
  ASSERT_TRUE(end);
  // The end marker is the single byte 2 and not an event, whose first byte is 0.
  EXPECT_EQ(*end, Bytes{2});
  struct stat st {};
  EXPECT_NE(::lstat(pipeSocketPath(name).c_str(), &st), 0);
  // Released only after the checks: the socket has to go with the close, while a reference is
  // still held.
  native_api_ipc_server_release(reinterpret_cast<const void*>(h));
}

}  // namespace
