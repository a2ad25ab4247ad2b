// Hot keys, scripts, charsets and the rope through the bindings and the
// real library.
#include "app/common/task_wait.h"
#include "app/native/hot_keys.h"
#include "app/native/rope_bridge.h"
#include "app/native/script_bindings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace quorvex;

namespace {

class NativeOpsBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
  }
};

template <class T>
std::exception_ptr failureOf(const Task<T>& t) {
  try {
    waitFor(t, std::chrono::seconds(30));
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

std::string messageOf(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  }
  return "";
}

TEST_F(NativeOpsBindingTest, HandleEvaluateRunsTheScriptOverTheConfiguration) {
  nlohmann::ordered_json config = {{"mode", "rule"}, {"proxies", nlohmann::ordered_json::array()}};
  const auto out = waitFor(handleEvaluate(
      "function main(c) { return { ...c, groups: [[1], [2]].flat(), m: c.dns?.x ?? 'none' }; }", config));
  EXPECT_EQ(out.dump(), R"({"mode":"rule","proxies":[],"proxy-providers":{},"groups":[1,2],"m":"none"})");
  // The caller's map gained the empty providers.
  EXPECT_EQ(config["proxy-providers"], nlohmann::ordered_json::object());

  nlohmann::ordered_json withProviders = {{"proxy-providers", {{"p", {{"url", "x"}}}}}};
  EXPECT_EQ(waitFor(handleEvaluate("function main(c) { return c; }", withProviders)).dump(),
            R"({"proxy-providers":{"p":{"url":"x"}}})");
}

TEST_F(NativeOpsBindingTest, HandleEvaluateFailures) {
  nlohmann::ordered_json config = nlohmann::ordered_json::object();
  auto arrays = failureOf(handleEvaluate("function main(c) { return [c]; }", config));
  try {
    std::rethrow_exception(arrays);
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "script did not return a configuration object");
  } catch (...) {
    ADD_FAILURE() << "expected a MessageException";
  }
  auto thrown = failureOf(handleEvaluate("function main(c) { throw new Error('no groups'); }", config));
  EXPECT_NE(messageOf(thrown).find("Error: no groups"), std::string::npos) << messageOf(thrown);
  try {
    std::rethrow_exception(thrown);
  } catch (const MessageException&) {
  } catch (...) {
    ADD_FAILURE() << "expected a MessageException";
  }

  // A replaced evaluator answering something that is not JSON.
  const ScriptEvaluator saved = scriptEvaluator();
  scriptEvaluator() = [](const std::string&, const std::string&) -> Task<std::string> { co_return "not json"; };
  auto notJson = failureOf(handleEvaluate("x", config));
  scriptEvaluator() = saved;
  try {
    std::rethrow_exception(notJson);
  } catch (const nlohmann::json::parse_error&) {
  } catch (...) {
    ADD_FAILURE() << "expected the JSON decoder's error";
  }
}

TEST_F(NativeOpsBindingTest, TranscodeCharset) {
  EXPECT_EQ(waitFor(transcodeCharset(QByteArray("\xc4\xe3\xba\xc3"), "GBK", false)), QByteArray("你好"));
  EXPECT_EQ(waitFor(transcodeCharset(QByteArray("abc"), "bogus-charset", false)), std::nullopt);
  EXPECT_EQ(waitFor(transcodeCharset(QByteArray("\xc4\xe3\xba"), "gbk", true)), QByteArray("你\xEF\xBF\xBD"));
}

TEST_F(NativeOpsBindingTest, HotKeysWithoutADisplay) {
  if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') GTEST_SKIP() << "a display is present";
  std::vector<std::uint32_t> events;
  Subscription sub = hotKeyEvents().listen([&](const std::uint32_t& a) { events.push_back(a); });
  const auto failures = waitFor(setHotKeys({{0, 0x04, {HotKeyModifier::control, HotKeyModifier::alt}},
                                            {9, 0x3A, {HotKeyModifier::shift}}}));
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].action, 0u);
  EXPECT_EQ(failures[1].action, 9u);
  EXPECT_NE(failures[1].message.find("DISPLAY"), std::string::npos);
  EXPECT_TRUE(waitFor(setHotKeys({})).empty());
  EXPECT_EQ(toString(HotKeyModifier::capsLock), "HotKeyModifier.capsLock");
}

TEST_F(NativeOpsBindingTest, RopeThroughTheBindings) {
  RopeBridge doc = RopeBridge::create("one\ntwo\nthree");
  EXPECT_EQ(doc.lenChars(), 13u);
  EXPECT_EQ(doc.lenLines(), 3u);
  EXPECT_EQ(doc.charToLine(5), 1u);
  EXPECT_EQ(doc.lineToChar(2), 8u);
  EXPECT_EQ(doc.line(1), "two");
  EXPECT_EQ(doc.slice(4, 7), "two");
  EXPECT_EQ(doc.cachedLinesRange(0, 3), (std::vector<std::string>{"one", "two", "three"}));

  RopeBridge copy = doc.snapshot();
  EXPECT_TRUE(copy.sameText(doc));
  doc.remove(3, 3);
  EXPECT_TRUE(copy.sameText(doc));
  doc.insert(0, "zero\n");
  EXPECT_FALSE(copy.sameText(doc));
  EXPECT_TRUE(copy.sameText(doc, 0, 0, "zero\n"));
  EXPECT_EQ(copy.getText(), "one\ntwo\nthree");
  EXPECT_EQ(waitFor(doc.utf8Bytes()), QByteArray("zero\none\ntwo\nthree"));

  RopeBridge code = RopeBridge::create("a {\n  b\n}\n");
  EXPECT_EQ(waitFor(code.foldsComputeAll(4)), (std::vector<NativeFoldRange>{{0, 2}}));
  EXPECT_EQ(code.foldsFindMatchingBracket(2), 8u);
  EXPECT_EQ(code.foldsFindMatchingBracket(0), std::nullopt);
  EXPECT_EQ(code.guidesComputeViewport(0, 2, 4), (std::vector<GuideBlock>{{0, 2, 0, 0}}));
  EXPECT_EQ(waitFor(code.wordsExtract()), std::vector<std::string>{});

  // The same handle passed twice in a row stays valid; a disposed one cannot be passed.
  EXPECT_EQ(doc.lenChars(), doc.lenChars());
  copy.dispose();
  EXPECT_THROW(copy.lenChars(), StateError);
  EXPECT_THROW(doc.sameText(copy), StateError);
}

TEST_F(NativeOpsBindingTest, OpeningAndUploading) {
  QTemporaryDir dir(QDir::tempPath() + "/qvropeapp-XXXXXX");
  const QString bad = dir.path() + "/bad.bin";
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\xfe");
  }
  auto kindOf = [](std::exception_ptr e) -> std::optional<EditorOpenErrorKind> {
    try {
      if (e) std::rethrow_exception(e);
    } catch (const EditorOpenError& x) {
      EXPECT_FALSE(x.message().empty());
      return x.kind();
    } catch (...) {
    }
    return std::nullopt;
  };
  EXPECT_EQ(kindOf(failureOf(RopeBridge::openFile((dir.path() + "/missing").toStdString()))),
            EditorOpenErrorKind::notFound);
  EXPECT_EQ(kindOf(failureOf(RopeBridge::openFile(bad.toStdString()))), EditorOpenErrorKind::notUtf8);
  EXPECT_EQ(kindOf(failureOf(RopeBridge::fromUtf8(QByteArray("\xc0\x80")))), EditorOpenErrorKind::notUtf8);
  EXPECT_EQ(toString(EditorOpenErrorKind::unreadable), "EditorOpenErrorKind.unreadable");
  EXPECT_EQ(waitFor(RopeBridge::fromUtf8(QByteArray("x\r\ny"))).getText(), "x\ny");

  // 262145 bytes: one full chunk and one byte, the last scalar cut across them.
  QByteArray all(262142, 'a');
  all += "é\n";
  ASSERT_EQ(all.size(), 262145);
  RopeUpload upload(static_cast<std::uint64_t>(all.size()));
  waitFor(upload.push(all.left(262144)));
  waitFor(upload.push(all.mid(262144)));
  RopeBridge doc = waitFor(upload.finish());
  upload.dispose();
  EXPECT_EQ(doc.lenChars(), 262144u);
  EXPECT_EQ(doc.lenLines(), 2u);

  RopeUpload broken(4);
  waitFor(broken.push(QByteArray("\xe9t\xe9")));
  EXPECT_EQ(kindOf(failureOf(broken.finish())), EditorOpenErrorKind::notUtf8);
  broken.dispose();
}

}  // namespace
