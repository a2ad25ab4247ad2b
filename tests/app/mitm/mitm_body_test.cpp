// Captured bodies read for display: which kind, which text, which charset.
#include "app/common/app_exception.h"
#include "app/mitm/mitm_body.h"

#include <gtest/gtest.h>

#include <string>

using namespace quorvex;

namespace {

MitmBody bodyOf(const QByteArray& bytes, bool truncated = false, std::string encoding = "") {
  MitmBody b;
  b.data = bytes.toBase64().toStdString();
  b.truncated = truncated;
  b.encoding = std::move(encoding);
  return b;
}

TEST(MitmBody, KindTextLanguageAndCharsetByContentTypeAndBytes) {
  struct Case {
    const char* what;
    QByteArray bytes;
    std::string contentType;
    MitmBodyKind kind;
    Language language;
    std::string charset;
  };
  const QByteArray latin1 = QByteArray("caf\xe9", 4);
  const Case cases[] = {
      {"an image", "\x89PNG", "image/png", MitmBodyKind::image, Language::text, ""},
      {"svg is text", "<svg/>", "image/svg+xml", MitmBodyKind::text, Language::xml, ""},
      {"json by type", "{\"a\":1}", "application/json; charset=utf-8", MitmBodyKind::text, Language::json, ""},
      {"json by its first character", " [1]", "", MitmBodyKind::text, Language::json, ""},
      {"javascript", "f()", "text/javascript", MitmBodyKind::text, Language::javaScript, ""},
      {"plain text", "hello", "text/plain", MitmBodyKind::text, Language::text, ""},
      {"a NUL is bytes", QByteArray("a\0b", 3), "text/plain", MitmBodyKind::binary, Language::text, ""},
      {"not UTF-8, charset in the type", latin1, "text/html; charset=ISO-8859-1", MitmBodyKind::binary, Language::text,
       "iso-8859-1"},
      {"charset in the markup", "<meta charset=\"GBK\">\xb0\xa1", "", MitmBodyKind::binary, Language::text, "gbk"},
      {"readable text keeps its charset", "plain", "text/plain; charset=windows-1252", MitmBodyKind::text,
       Language::text, "windows-1252"},
      {"ascii needs nothing", latin1, "text/plain; charset=us-ascii", MitmBodyKind::binary, Language::text, ""},
  };
  for (const auto& c : cases) {
    const MitmBodyContent content = readMitmBody(bodyOf(c.bytes), c.contentType);
    EXPECT_EQ(content.kind, c.kind) << c.what;
    EXPECT_EQ(content.language, c.language) << c.what;
    EXPECT_EQ(content.charset, c.charset) << c.what;
    EXPECT_EQ(content.bytes, c.bytes) << c.what;
    EXPECT_EQ(content.format, MitmBodyFormat::plain) << c.what;
    if (content.kind != MitmBodyKind::text) {
      EXPECT_TRUE(content.text.isEmpty()) << c.what;
    }
  }
}

TEST(MitmBody, AnEncodingTheCoreCouldNotUndoLeavesBytes) {
  const MitmBodyContent c = readMitmBody(bodyOf("{\"a\":1}", false, "br"), "application/json");
  EXPECT_EQ(c.kind, MitmBodyKind::binary);
  EXPECT_EQ(c.encoding, "br");
  EXPECT_TRUE(c.charset.empty());
}

TEST(MitmBody, JsonIsIndentedInItsOwnOrder) {
  const MitmBodyContent c = readMitmBody(bodyOf("{\"b\":1,\"a\":[2]}"), "application/json");
  EXPECT_EQ(c.text, QString("{\n  \"b\": 1,\n  \"a\": [\n    2\n  ]\n}"));
  const MitmBodyContent broken = readMitmBody(bodyOf("{\"b\":"), "application/json");
  EXPECT_EQ(broken.text, QString("{\"b\":")) << "not JSON: unchanged";
}

TEST(MitmBody, FewControlCharactersAreReplacedAndManyMakeBytes) {
  QByteArray few(200, 'x');
  few[10] = '\x01';
  few[11] = '\x02';
  const MitmBodyContent kept = readMitmBody(bodyOf(few), "text/plain");
  ASSERT_EQ(kept.kind, MitmBodyKind::text);
  EXPECT_EQ(kept.text[10], QChar(0xFFFD));
  EXPECT_EQ(kept.text[11], QChar(0xFFFD));
  few[12] = '\x03';
  EXPECT_EQ(readMitmBody(bodyOf(few), "text/plain").kind, MitmBodyKind::binary) << "3 in 200 is over one per cent";
}

TEST(MitmBody, ACutBodyMayEndInsideACharacter) {
  const QByteArray cut = QByteArray("caf\xc3", 4);
  EXPECT_EQ(readMitmBody(bodyOf(cut), "text/plain").kind, MitmBodyKind::binary);
  const MitmBodyContent c = readMitmBody(bodyOf(cut, /*truncated=*/true), "text/plain");
  EXPECT_EQ(c.kind, MitmBodyKind::text);
  EXPECT_TRUE(c.truncated);
  EXPECT_EQ(c.text, QString("caf") + QChar(0xFFFD));
}

TEST(MitmBody, ThePreviewHoldsAtMost30LinesAnd3000Units) {
  QByteArray lines;
  for (int i = 0; i < 40; ++i) lines += "line\n";
  const MitmBodyContent c = readMitmBody(bodyOf(lines), "text/plain");
  EXPECT_EQ(c.preview.count('\n'), 29);
  EXPECT_TRUE(c.text.startsWith(c.preview));
  const MitmBodyContent wide = readMitmBody(bodyOf(QByteArray(5000, 'y')), "text/plain");
  EXPECT_EQ(wide.preview.size(), 3000);
  EXPECT_EQ(wide.text.size(), 5000);
}

TEST(MitmBody, DataThatIsNotBase64FailsTheRead) {
  MitmBody b;
  b.data = "not base64!";
  EXPECT_THROW(readMitmBody(b, "text/plain"), FormatException);
}

TEST(MitmBody, ConvertedBytesBecomeTheTextAndTheSentBytesStay) {
  const QByteArray latin1 = QByteArray("caf\xe9", 4);
  const MitmBodyContent first = readMitmBody(bodyOf(latin1), "text/plain; charset=latin1");
  ASSERT_EQ(first.charset, "latin1");
  const MitmBodyContent read = readMitmCharsetText(first, QByteArray("caf\xc3\xa9"), "text/plain; charset=latin1");
  EXPECT_EQ(read.kind, MitmBodyKind::text);
  EXPECT_EQ(read.text, QString::fromUtf8("café"));
  EXPECT_EQ(read.bytes, latin1);
  EXPECT_TRUE(read.charset.empty()) << "never transcoded twice";
  EXPECT_EQ(readMitmCharsetText(first, QByteArray("a\0b", 3), "text/plain"), first) << "not readable: unchanged";
}

TEST(MitmBody, JsonNestedTooDeepIsShownAsSent) {
  // Two million levels: re-indenting would recurse once per level.
  const QByteArray deep = QByteArray(2000000, '[') + QByteArray(2000000, ']');
  const MitmBodyContent c = readMitmBody(bodyOf(deep), "application/json");
  EXPECT_EQ(c.kind, MitmBodyKind::text);
  EXPECT_EQ(c.language, Language::json);
  EXPECT_EQ(c.text.size(), deep.size());
  // Brackets inside a string, an escaped quote among them, are no nesting.
  const QByteArray brackets(600, '[');
  const QByteArray inString = "[\"" + brackets + "\\\"\",[1]]";
  EXPECT_EQ(readMitmBody(bodyOf(inString), "application/json").text,
            QString::fromUtf8("[\n  \"" + brackets + "\\\"\",\n  [\n    1\n  ]\n]"));
}

TEST(MitmBody, PlainTextForCopiesAndExports) {
  struct Case {
    const char* what;
    QByteArray bytes;
    bool truncated;
    std::optional<QString> text;
  };
  const Case cases[] = {
      {"clean text", "a\tb\r\nc", false, QString("a\tb\r\nc")},
      {"empty", "", false, QString()},
      {"one control character, unlike the display reading", QByteArray(99, 'x') + "\x01", false, std::nullopt},
      {"a NUL", QByteArray("a\0b", 3), false, std::nullopt},
      {"not UTF-8", QByteArray("caf\xe9", 4), false, std::nullopt},
      {"cut inside a character, not marked", QByteArray("caf\xc3", 4), false, std::nullopt},
      {"cut inside a character, marked truncated", QByteArray("caf\xc3", 4), true, QString("caf") + QChar(0xFFFD)},
      {"a control character even when truncated", QByteArray("a\x1b", 2), true, std::nullopt},
      {"a byte-order mark is kept", "\xef\xbb\xbfhi", false, QString(QChar(0xFEFF)) + "hi"},
  };
  for (const Case& c : cases) {
    const auto text = mitmBodyText(c.bytes, c.truncated);
    EXPECT_EQ(text.has_value(), c.text.has_value()) << c.what;
    if (text && c.text) {
      EXPECT_EQ(*text, *c.text) << c.what;
    }
  }

  EXPECT_EQ(mitmBodyCopyText(bodyOf("hello")), QString("hello"));
  EXPECT_EQ(mitmBodyCopyText(bodyOf(QByteArray("\x00\x01", 2))), QString("AAE="));
  EXPECT_EQ(mitmBodyCopyText(bodyOf("hello", false, "gzip")), QString("aGVsbG8=")) << "still encoded";
  EXPECT_EQ(mitmBodyCopyText(bodyOf(QByteArray("caf\xc3", 4), true)), QString("caf") + QChar(0xFFFD));
  MitmBody broken;
  broken.data = "not base64!";
  EXPECT_EQ(mitmBodyCopyText(broken), QString("not base64!")) << "copied as it came";
}

TEST(MitmBody, HeaderValueByNameInAnyCase) {
  const HeaderMap headers{{"X-Empty", {}}, {"content-type", {"text/plain", "text/html"}}, {"x-empty", {"late"}}};
  EXPECT_EQ(mitmHeaderValue(headers, "Content-Type"), "text/plain");
  EXPECT_EQ(mitmHeaderValue(headers, "X-EMPTY"), "late") << "an entry without values is skipped";
  EXPECT_EQ(mitmHeaderValue(headers, "Location"), "");
}

}  // namespace
