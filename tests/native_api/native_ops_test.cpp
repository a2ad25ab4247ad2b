// Script evaluation, charsets, hot keys and the rope through the library's
// C interface.
#include "native_api/native_api.h"
#include "tests/native_api/message_inbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using nativetest::Bytes;

// These are matched with the library by value alone, so a wrong number calls another function and
// shows up as a reply that does not fit.
constexpr std::int32_t kCachedLines = 5, kCharToLine = 6, kCreate = 7, kFromUtf8 = 8, kGetText = 9, kInsert = 10,
                       kLenChars = 11, kLenLines = 12, kLine = 13, kLineToChar = 14, kOpenFile = 15, kRemove = 16,
                       kSameText = 17, kSlice = 18, kSnapshot = 19, kUtf8Bytes = 20, kFinish = 21, kUploadNew = 22,
                       kPush = 23, kEvaluate = 24, kFolds = 25, kBracket = 26, kGuides = 27, kHotKeyEvents = 28,
                       kSetHotKeys = 30, kTranscode = 31, kWords = 32;

using nativetest::collect;
using nativetest::inbox;
using nativetest::next;

// Fields must be added in the order the called function reads them, since nothing in the buffer
// names or types them. An Args that holds a handle is good for one call, because that call uses up
// the reference taken when the handle was added.
class Args {
 public:
  Args& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Args& u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Args& boolean(bool v) {
    b_.push_back(v ? 1 : 0);
    return *this;
  }
  // The length counts bytes, so "é" goes out as 02 00 00 00 c3 a9. The content is not checked,
  // which lets the tests send invalid UTF-8 and text in other charsets.
  Args& str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  // A rope handle: the call consumes a reference, so take one.
  Args& rope(std::uint64_t h) {
    native_api_rope_bridge_retain(reinterpret_cast<const void*>(h));
    return u64(h);
  }
  // Taking a reference per call, as rope() does, is what lets one upload handle serve many pushes
  // and the finish.
  Args& upload(std::uint64_t h) {
    native_api_rope_upload_retain(reinterpret_cast<const void*>(h));
    return u64(h);
  }
  const Bytes& bytes() const { return b_; }

 private:
  Bytes b_;
};

// at_ is the read position, so the fields have to be read once each and in wire order. A copy has
// a position of its own, which allows looking ahead without disturbing the original.
class Reply {
 public:
  explicit Reply(Bytes b) : b_(std::move(b)) {}
  // The tag comes first: 0 for success, 1 for an error, 3 for a call the library refused outright,
  // such as text that is not UTF-8.
  std::uint8_t action() { return b_.at(at_++); }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b_.at(at_ + i)) << (8 * i);
    at_ += 4;
    return v;
  }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(b_.at(at_ + i)) << (8 * i);
    at_ += 8;
    return v;
  }
  bool boolean() { return b_.at(at_++) != 0; }
  std::string str() {
    const std::uint32_t n = u32();
    std::string s(b_.begin() + static_cast<long>(at_), b_.begin() + static_cast<long>(at_ + n));
    at_ += n;
    return s;
  }
  bool atEnd() const { return at_ == b_.size(); }

 private:
  Bytes b_;
  std::size_t at_ = 0;
};

// The library's buffer is copied before it is freed, so the Reply does not depend on it.
Reply callSync(std::int32_t func, const Args& args) {
  std::size_t len = 0;
  std::uint8_t* out = native_api_dispatch_sync(func, args.bytes().data(), args.bytes().size(), &len);
  Bytes b(out, out + len);
  native_api_free(out, len);
  return Reply(std::move(b));
}

// The first port is 1001 and none is handed out twice, so a reply that arrives after its call gave
// up cannot be taken for the answer to a later one. The counter has no lock; calls come from the
// test's own thread.
std::int64_t nextPort() {
  static std::int64_t port = 1000;
  return ++port;
}

// A missing reply is thrown, which googletest reports as a failure of the test, so callers can
// decode the result without checking for it.
Reply callAsync(std::int32_t func, const Args& args, std::chrono::seconds wait = std::chrono::seconds(10)) {
  const std::int64_t port = nextPort();
  native_api_dispatch_async(func, port, args.bytes().data(), args.bytes().size());
  auto reply = next(port, wait);
  if (!reply) throw std::runtime_error("no reply to function " + std::to_string(func));
  return Reply(std::move(*reply));
}

// ropes_ holds one reference for each rope a test obtained, and TearDown gives it back. The inbox
// need not be cleared between tests, because each asynchronous call waits on a fresh port.
class NativeOpsTest : public ::testing::Test {
 protected:
  void SetUp() override { native_api_set_post(&collect); }
  void TearDown() override {
    for (auto h : ropes_) native_api_rope_bridge_release(reinterpret_cast<const void*>(h));
  }
  // Decodes a reply that hands over a rope: the tag, the handle and a u32 that is read past. The
  // reference now belongs to ropes_, so the caller must not release it.
  std::uint64_t own(Reply& r) {
    EXPECT_EQ(r.action(), 0);
    const std::uint64_t h = r.u64();
    r.u32();
    ropes_.push_back(h);
    return h;
  }
  std::uint64_t create(const std::string& text) {
    Reply r = callSync(kCreate, Args().str(text));
    return own(r);
  }
  std::string text(std::uint64_t h) {
    Reply r = callSync(kGetText, Args().rope(h));
    EXPECT_EQ(r.action(), 0);
    return r.str();
  }
  // For functions that answer with a single u64. The Args must be freshly built, as the call uses
  // up the rope reference in it.
  std::uint64_t number(std::int32_t func, Args args) {
    Reply r = callSync(func, args);
    EXPECT_EQ(r.action(), 0);
    return r.u64();
  }
  std::vector<std::uint64_t> ropes_;
};

// ---- scripts ----------------------------------------------------------------

std::pair<std::uint8_t, std::string> evaluate(const std::string& script, const std::string& config) {
  // Thirty seconds is longer than the largest script limit set in this file, 10000 ms, so the
  // library's own timeout reply arrives before this wait ends.
  Reply r = callAsync(kEvaluate, Args().str(script).str(config), std::chrono::seconds(30));
  const std::uint8_t action = r.action();
  // The text follows the tag in both cases: JSON after 0, the error text after 1.
  return {action, r.str()};
}

TEST_F(NativeOpsTest, ScriptsTransformTheConfigurationWithModernSyntax) {
  const auto [action, out] = evaluate(R"(
    function main(config) {
      const extra = { mode: config.mode ?? "rule", "log-level": config.dns?.missing?.level ?? "info" };
      const groups = [[1, 2], [3]].flat();
      return { ...config, ...extra, groups, name: `n${groups.length}` };
    })",
                                      R"({"mode":null,"proxies":[{"name":"é"}]})");
  ASSERT_EQ(action, 0) << out;
  EXPECT_EQ(out, R"({"mode":"rule","proxies":[{"name":"é"}],"log-level":"info","groups":[1,2,3],"name":"n3"})");

  // An async main is awaited; an array is answered as it is (the app judges it).
  EXPECT_EQ(evaluate("async function main(c) { return {...c, a: await Promise.resolve(1)}; }", "{}"),
            std::make_pair(std::uint8_t{0}, std::string(R"({"a":1})")));
  EXPECT_EQ(evaluate("function main(c) { return [c]; }", "{}"), std::make_pair(std::uint8_t{0}, std::string("[{}]")));
  // main returns undefined, which has no JSON form of its own and is answered as null.
  EXPECT_EQ(evaluate("function main(c) { }", "{}"), std::make_pair(std::uint8_t{0}, std::string("null")));
}

TEST_F(NativeOpsTest, ScriptFailuresComeBackAsErrorTexts) {
  struct Case {
    std::string script, config, contains;
  } cases[] = {
      {"function main(c) { throw new Error('boom'); }", "{}", "Error: boom"},
      {"function main(c) { return c.a.b; }", "{}", "TypeError"},
      {"function main(c) {", "{}", "SyntaxError"},
      {"const x = 1;", "{}", "script does not define a function main(config)"},
      {"function main(c) { return c; }", "{not json", "the configuration is not valid JSON"},
      {"async function main(c) { throw new Error('later'); }", "{}", "Error: later"},
      {"function main(c) { return main(c); }", "{}", "too much recursion"},
  };
  for (const auto& c : cases) {
    const auto [action, out] = evaluate(c.script, c.config);
    // A faulty script or configuration is an ordinary error with tag 1, not the tag 3 of a refused
    // call. Only a part of the text is compared, so the wording around it may vary.
    EXPECT_EQ(action, 1) << c.script;
    EXPECT_NE(out.find(c.contains), std::string::npos) << c.script << " -> " << out;
  }
}

TEST_F(NativeOpsTest, ScriptsSeeNoHostObjects) {
  // typeof gives "undefined" for a missing property without throwing, so one script can test the
  // whole list and return the names that do exist.
  const auto [action, out] = evaluate(R"(
    function main(c) {
      const names = ["require", "process", "os", "load", "read", "readFile", "snarf", "print", "fetch",
                     "XMLHttpRequest", "WebSocket", "importScripts", "Deno", "Bun", "File", "FileReader",
                     "environment", "quit", "system", "run"];
      return { present: names.filter(n => typeof globalThis[n] !== "undefined") };
    })",
                                      "{}");
  ASSERT_EQ(action, 0) << out;
  EXPECT_EQ(out, R"({"present":[]})");
  // Nothing either through a dynamic import of a file.
  const auto [a2, o2] = evaluate("async function main(c) { await import('/etc/passwd'); return c; }", "{}");
  // The await makes the failed import the result of main. Without it the script could return c
  // before the failure shows.
  EXPECT_EQ(a2, 1) << o2;
}

// Linux lists each mapped file in /proc/self/maps. Either name counts, so true means that the
// script module, the engine or both are loaded.
bool scriptEngineMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libnative_api_script.so") != std::string::npos || line.find("libmozjs") != std::string::npos)
      return true;
  return false;
}

// A process that never runs a script does not hold the engine; the limits
// set before it is loaded are the ones the first script runs under.
TEST_F(NativeOpsTest, TheEngineIsLoadedByTheFirstScriptWithTheLimitsSetBefore) {
  // A fresh process is needed, as an earlier test in this one may have loaded the engine already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each step has its own exit code: 2 if the engine is there from the start, 3 if setting the
  // limits loads it, 4 if the script ran without it showing up, 5 if the reply is wrong.
  EXPECT_EXIT(
      {
        if (scriptEngineMapped()) std::_Exit(2);
        native_api_set_script_limits(300, 256ull << 20);
        if (scriptEngineMapped()) std::_Exit(3);
        const auto reply = evaluate("function main(c) { for (;;) {} }", "{}");
        if (!scriptEngineMapped()) std::_Exit(4);
        if (reply.first != 1 || reply.second != "script timed out after 300 ms") std::_Exit(5);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(NativeOpsTest, EndlessScriptsStopAtTheTimeLimitAndTheLibraryKeepsServing) {
  // Time in milliseconds, memory in bytes: 256 << 20 is 268435456. The limits stay in force for
  // the evaluations that follow until they are set again.
  native_api_set_script_limits(300, 256ull << 20);
  const auto started = std::chrono::steady_clock::now();
  const auto [action, out] = evaluate("function main(c) { for (;;) {} }", "{}");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(action, 1);
  EXPECT_EQ(out, "script timed out after 300 ms");
  // Far above the 300 ms limit, because the time measured also covers the call itself and, on a
  // first script, loading the engine.
  EXPECT_LT(took, std::chrono::seconds(5));
  // Swallowing the stop in a catch does not help.
  EXPECT_EQ(evaluate("function main(c) { for (;;) { try { for(;;){} } catch (e) {} } }", "{}").second,
            "script timed out after 300 ms");
  // The stop that ended the previous script must not carry over into the next one.
  EXPECT_EQ(evaluate("function main(c) { return {ok: true}; }", "{}").second, R"({"ok":true})");

#if !defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the engine's every allocation goes through its
  // allocator and filling 64 MB outlasts any sane time limit; the memory
  // limit is checked in the other builds.
  native_api_set_script_limits(10000, 64ull << 20);
  // Each push adds 1000 elements. At 8 bytes an element that is 8000 bytes, so the 67108864
  // allowed are used up after about 8400 pushes. The time limit was raised to ten seconds so that
  // memory runs out first.
  const auto [a2, o2] = evaluate("function main(c) { const a = []; for (;;) a.push(new Array(1000).fill(1)); }", "{}");
  EXPECT_EQ(a2, 1);
  EXPECT_EQ(o2, "script ran out of memory (limit 64 MB)");
#endif
  // An ordinary script must work again right after one that was stopped.
  EXPECT_EQ(evaluate("function main(c) { return c; }", R"({"x":1})").second, R"({"x":1})");
}

// ---- charsets -----------------------------------------------------------------

std::optional<std::string> transcode(const std::string& bytes, const std::string& label, bool lossy) {
  Reply r = callAsync(kTranscode, Args().str(bytes).str(label).boolean(lossy));
  // The tag is 0 even when there is no text to return: that case is a flag byte of 0 with nothing
  // after it, which becomes nullopt here.
  EXPECT_EQ(r.action(), 0);
  if (!r.boolean()) return std::nullopt;
  return r.str();
}

TEST_F(NativeOpsTest, CharsetsTranscodeToUtf8) {
  EXPECT_EQ(transcode("\xc4\xe3\xba\xc3", "gbk", false), "你好");
  EXPECT_EQ(transcode("\x82\xa0", "Shift_JIS", false), "あ");
  // The spaces around the label are ignored.
  EXPECT_EQ(transcode("caf\xe9", " ISO-8859-1 ", false), "café");
  // Byte 0x80 is the euro sign in windows-1252 but a control character in ISO 8859-1, so this
  // tells the two tables apart.
  EXPECT_EQ(transcode("\x80", "windows-1252", false), "€");
  // Empty input gives a text that is present and empty, which is not the same as absent.
  EXPECT_EQ(transcode("", "utf-8", false), "");
  EXPECT_EQ(transcode("abc", "no-such-charset", false), std::nullopt);
  EXPECT_EQ(transcode("abc", "", true), std::nullopt);
  // Bad or cut-off input: absent unless lossy.
  EXPECT_EQ(transcode("ab\xff", "utf-8", false), std::nullopt);
  // 0xff can never occur in UTF-8. In lossy mode it becomes U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(transcode("ab\xff", "utf-8", true), "ab\xEF\xBF\xBD");
  EXPECT_EQ(transcode("\xc4\xe3\xba", "gbk", false), std::nullopt);
  // 0xba opens a two-byte character whose second byte is missing, so the lossy result has one
  // U+FFFD after the complete first character.
  EXPECT_EQ(transcode("\xc4\xe3\xba", "gbk", true), "你\xEF\xBF\xBD");
}

// ---- hot keys ---------------------------------------------------------------------

TEST_F(NativeOpsTest, HotKeysWithoutADisplayFailPerSpec) {
  // With a display the keys might really be registered, and the errors expected below would not
  // come. An empty DISPLAY counts as none.
  if (std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0') GTEST_SKIP() << "a display is present";
  Args args;
  // The number of specs, then for each an id, a HID usage, the number of modifiers and that many
  // modifiers: five values for the first spec and four for the second.
  args.u32(2);
  args.u32(3).u32(0x04).u32(2).u32(2).u32(0);  // proxy: ctrl+alt+A
  args.u32(11).u32(0x00070029).u32(1).u32(5);  // exit: shift+Escape
  Reply r = callAsync(kSetHotKeys, args);
  ASSERT_EQ(r.action(), 0);
  // The call as a whole succeeds. Failures are listed by the id of the spec, so one bad key need
  // not hide the result of the others.
  ASSERT_EQ(r.u32(), 2u);
  EXPECT_EQ(r.u32(), 3u);
  EXPECT_EQ(r.str(), "global hot keys need an X11 display, and DISPLAY is not set");
  EXPECT_EQ(r.u32(), 11u);
  EXPECT_EQ(r.str(), "global hot keys need an X11 display, and DISPLAY is not set");
  EXPECT_TRUE(r.atEnd());

  // The argument is the port for later events, sent as text. Subscribing must work even though no
  // hot key could be registered.
  Reply stream = callAsync(kHotKeyEvents, Args().str("4242"));
  EXPECT_EQ(stream.action(), 0);
}

// ---- rope ---------------------------------------------------------------------------

TEST_F(NativeOpsTest, RopeQueriesAndEdits) {
  // Positions count Unicode characters, so the emoji is one: the lines start at 0, 3, 8 and 9, the
  // emoji is at 5, and the length is 13.
  const std::uint64_t doc = create("ab\ncd😀e\n\nlast");
  EXPECT_EQ(number(kLenChars, Args().rope(doc)), 13u);
  EXPECT_EQ(number(kLenLines, Args().rope(doc)), 4u);
  EXPECT_EQ(number(kCharToLine, Args().rope(doc).u64(3)), 1u);
  // Position 2 is the line break itself, which belongs to the line it ends.
  EXPECT_EQ(number(kCharToLine, Args().rope(doc).u64(2)), 0u);
  EXPECT_EQ(number(kLineToChar, Args().rope(doc).u64(2)), 8u);
  // A line past the last one gives the length of the text instead of failing.
  EXPECT_EQ(number(kLineToChar, Args().rope(doc).u64(99)), 13u);
  Reply line = callSync(kLine, Args().rope(doc).u64(1));
  EXPECT_EQ(line.action(), 0);
  EXPECT_EQ(line.str(), "cd😀e");
  // The end is exclusive: 4 to 6 takes "d" at 4 and the emoji at 5.
  Reply slice = callSync(kSlice, Args().rope(doc).u64(4).u64(6));
  EXPECT_EQ(slice.action(), 0);
  EXPECT_EQ(slice.str(), "d😀");

  Reply lines = callSync(kCachedLines, Args().rope(doc).u64(1).u64(10));
  EXPECT_EQ(lines.action(), 0);
  ASSERT_EQ(lines.u32(), 3u);
  EXPECT_EQ(lines.str(), "cd😀e");
  EXPECT_EQ(lines.str(), "");
  EXPECT_EQ(lines.str(), "last");

  const std::uint64_t copy = [&] {
    Reply r = callSync(kSnapshot, Args().rope(doc));
    return own(r);
  }();
  // Asks whether b equals a once n characters of a at position `at` are replaced by t. With 0, 0
  // and no text it is a plain comparison.
  auto same = [&](std::uint64_t a, std::uint64_t b, std::uint64_t at, std::uint64_t n, const std::string& t) {
    Reply r = callSync(kSameText, Args().rope(a).rope(b).u64(at).u64(n).str(t));
    EXPECT_EQ(r.action(), 0);
    return r.boolean();
  };
  EXPECT_TRUE(same(copy, doc, 0, 0, ""));
  EXPECT_TRUE(same(doc, doc, 0, 0, ""));
  // The two numbers are start and end, not start and length, so 5 to 5 removes nothing and the
  // texts still match.
  EXPECT_EQ(callSync(kRemove, Args().rope(doc).u64(5).u64(5)).action(), 0);
  EXPECT_TRUE(same(copy, doc, 0, 0, ""));
  EXPECT_EQ(callSync(kInsert, Args().rope(doc).u64(2).str("XY")).action(), 0);
  EXPECT_FALSE(same(copy, doc, 0, 0, ""));
  EXPECT_TRUE(same(copy, doc, 2, 0, "XY"));
  // The same edit the other way round: taking the two inserted characters at position 2 out of doc
  // gives the snapshot.
  EXPECT_TRUE(same(doc, copy, 2, 2, ""));
  EXPECT_EQ(text(copy), "ab\ncd😀e\n\nlast");
  // doc begins with "abXY" and a line break by now, which are exactly the characters 0 to 5 that
  // go.
  EXPECT_EQ(callSync(kRemove, Args().rope(doc).u64(0).u64(5)).action(), 0);
  EXPECT_EQ(text(doc), "cd😀e\n\nlast");

  Reply bytes = callAsync(kUtf8Bytes, Args().rope(doc));
  EXPECT_EQ(bytes.action(), 0);
  EXPECT_EQ(bytes.str(), "cd😀e\n\nlast");

  // Not UTF-8 is refused, not stored.
  EXPECT_EQ(callSync(kInsert, Args().rope(doc).u64(0).str("\xff")).action(), 3);
  // The refused insert must leave the text untouched, not partly edited.
  EXPECT_EQ(text(doc), "cd😀e\n\nlast");
}

TEST_F(NativeOpsTest, RopeCachedLinesOfAPaintBlock) {
  std::string t;
  for (int i = 0; i < 600; ++i) t += "line " + std::to_string(i) + "\n";
  const std::uint64_t doc = create(t);
  Reply r = callSync(kCachedLines, Args().rope(doc).u64(256).u64(512));
  ASSERT_EQ(r.action(), 0);
  ASSERT_EQ(r.u32(), 256u);
  EXPECT_EQ(r.str(), "line 256");
}

TEST_F(NativeOpsTest, RopeOpeningFailsByKind) {
  QTemporaryDir dir(QDir::tempPath() + "/qvrope-XXXXXX");
  const std::string bad = dir.path().toStdString() + "/bad.txt";
  const std::string good = dir.path().toStdString() + "/good.yaml";
  {
    // The files are closed, and so flushed, when the block ends, before the library opens them. In
    // the bad one, 0xc3 announces a two-byte character, but 0x28 cannot continue it.
    QFile f(QString::fromStdString(bad));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ok\n\xc3\x28");
    QFile g(QString::fromStdString(good));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("a: 1\r\nb: 2\r\n");
  }
  auto openKind = [&](const std::string& path) -> std::optional<std::uint32_t> {
    Reply r = callAsync(kOpenFile, Args().str(path));
    // The tag is read from a copy, because own() and the error path below both read it again from
    // r.
    Reply peek = r;
    if (peek.action() == 0) {
      own(r);
      return std::nullopt;
    }
    EXPECT_EQ(r.action(), 1);
    // An error in opening has a number for its kind before the text: 0 for a missing file, 1 for
    // content that is not UTF-8, and 2 here for a path that is a folder.
    const std::uint32_t kind = r.u32();
    EXPECT_FALSE(r.str().empty());
    return kind;
  };
  EXPECT_EQ(openKind(dir.path().toStdString() + "/missing.txt"), 0u);
  EXPECT_EQ(openKind(bad), 1u);
  EXPECT_EQ(openKind(dir.path().toStdString()), 2u);
  EXPECT_EQ(openKind(good), std::nullopt);
  // CRLF has become LF on opening. The good file was the only one to reach own(), so its rope is
  // the last in the list.
  EXPECT_EQ(text(ropes_.back()), "a: 1\nb: 2\n");

  // These bytes would encode U+D800, which UTF-8 does not allow. The kind is 1, as for a file with
  // bad content.
  Reply bytes = callAsync(kFromUtf8, Args().str("\xed\xa0\x80"));  // a surrogate
  EXPECT_EQ(bytes.action(), 1);
  EXPECT_EQ(bytes.u32(), 1u);
}

TEST_F(NativeOpsTest, LargeFileOpensThroughAnUpload) {
  // About 50 MB in 262144-byte pushes, with a CRLF and a scalar cut by a chunk edge.
  std::string all;
  all.reserve(52u << 20);
  std::string unit = "key: value ünïcödé 😀\n";
  while (all.size() < 50u << 20) all += unit;
  // The first chunk ends after byte 262143, so "\r" is its last byte and "\n" opens the second
  // chunk. The unit has 28 bytes, which does not divide the chunk size, so later edges shift: the
  // one at 1572864 falls between the two bytes of an "ö".
  all.insert(262143, "\r\n");
  // The empty line after the final line break counts too, hence the + 1. The inserted CRLF adds
  // one line, not two.
  const std::uint64_t expectedLines = static_cast<std::uint64_t>(std::count(all.begin(), all.end(), '\n')) + 1;

  Reply made = callSync(kUploadNew, Args().u64(all.size()));
  ASSERT_EQ(made.action(), 0);
  const std::uint64_t upload = made.u64();
  for (std::size_t at = 0; at < all.size(); at += 262144) {
    const std::string chunk = all.substr(at, 262144);
    // Each push is awaited before the next one goes out, which keeps the chunks in order.
    Reply pushed = callAsync(kPush, Args().upload(upload).str(chunk));
    ASSERT_EQ(pushed.action(), 0);
  }
  Reply finished = callAsync(kFinish, Args().upload(upload), std::chrono::seconds(60));
  // Finishing used up only the reference taken by Args; the one that came from kUploadNew is given
  // back here. The rope does not need the upload any more.
  native_api_rope_upload_release(reinterpret_cast<const void*>(upload));
  const std::uint64_t doc = own(finished);
  EXPECT_EQ(number(kLenLines, Args().rope(doc)), expectedLines);
  Reply l = callSync(kLine, Args().rope(doc).u64(1));
  l.action();
  EXPECT_EQ(l.str(), "key: value ünïcödé 😀");
}

TEST_F(NativeOpsTest, FoldsGuidesBracketsAndWords) {
  const std::uint64_t doc = create(
      "a: {\n"        // 0
      "  b: [1,\n"    // 1
      "    2]\n"      // 2
      "}\n"           // 3
      "list:\n"       // 4
      "  - x\n"       // 5
      "  - y\n"       // 6
      "\n"            // 7
      "tail: (x)\n"); // 8
  Reply folds = callAsync(kFolds, Args().rope(doc).u64(2));
  ASSERT_EQ(folds.action(), 0);
  ASSERT_EQ(folds.u32(), 3u);
  std::vector<std::uint32_t> pairs;
  for (int i = 0; i < 6; ++i) pairs.push_back(folds.u32());
  EXPECT_EQ(pairs, (std::vector<std::uint32_t>{0, 3, 1, 2, 4, 6}));

  auto bracket = [&](std::uint64_t at) -> std::optional<std::uint64_t> {
    Reply r = callSync(kBracket, Args().rope(doc).u64(at));
    EXPECT_EQ(r.action(), 0);
    if (!r.boolean()) return std::nullopt;
    return r.u64();
  };
  EXPECT_EQ(bracket(3), 21u);  // "{" of line 0 -> "}" of line 3
  EXPECT_EQ(bracket(21), 3u);
  EXPECT_EQ(bracket(10), 19u);
  // Position 0 is a letter, and 9999 lies past the end. Both give an absent answer with tag 0, not
  // an error.
  EXPECT_EQ(bracket(0), std::nullopt);
  EXPECT_EQ(bracket(9999), std::nullopt);

  Reply guides = callSync(kGuides, Args().rope(doc).u64(0).u64(8).u64(2));
  ASSERT_EQ(guides.action(), 0);
  ASSERT_EQ(guides.u32(), 3u);
  std::vector<std::uint32_t> fields;
  for (int i = 0; i < 12; ++i) fields.push_back(guides.u32());
  // start, end (exclusive), level, leading columns
  EXPECT_EQ(fields, (std::vector<std::uint32_t>{0, 3, 0, 0, 1, 3, 1, 2, 4, 7, 0, 0}));

  Reply words = callAsync(kWords, Args().rope(doc));
  ASSERT_EQ(words.action(), 0);
  const std::uint32_t n = words.u32();
  std::vector<std::string> list;
  for (std::uint32_t i = 0; i < n; ++i) list.push_back(words.str());
  // The one-letter names a, b, x and y and the numbers in the text are not among the words.
  EXPECT_EQ(list, (std::vector<std::string>{"list", "tail"}));
}

}  // namespace
