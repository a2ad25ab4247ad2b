// The rope handle, documents made from texts, bytes and files, text
// offsets, and reading a document back, over the real native library.
#include "app/common/app_exception.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/code_forge_document.h"
#include "app/editor/edited_content.h"
#include "app/editor/rope.h"
#include "app/editor/text_offsets.h"
#include "tests/app/editor/editor_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quorvex;
using namespace quorvex::editor_test;

namespace {

// Checks the text layer from the bottom up: scalar and UTF-16 offset conversion, the native rope,
// documents built from strings, bytes or files, and reading back through a controller.
// Asynchronous results are awaited on the spot with valueOf or waitFor, and failures are caught as
// exception pointers so that failsWith can test their type. Sizes are chosen just below, at and
// just above the limits where loading or reading takes a different route, because both routes must
// give the same text.
class EditorRope : public ::testing::Test {
 protected:
  // Runs for every test but does its work once, since a loaded library is left as it is. No
  // virtual scheduler is installed here, so waits run in real time.
  void SetUp() override { initNativeLib(); }
};

CodeForgeDocument documentOf(const QString& text) { return valueOf(CodeForgeDocument::fromText(text)); }

// A base class matches its derived exceptions too, so telling two related types apart takes two
// calls. A null pointer, meaning nothing failed, gives false, as does an error of another type.
template <class E>
bool failsWith(const std::exception_ptr& e) {
  try {
    // The null check is required: rethrowing a null exception_ptr is undefined behaviour.
    if (e) std::rethrow_exception(e);
  } catch (const E&) {
    return true;
  } catch (...) {
  }
  return false;
}

}  // namespace

TEST(EditorTextOffsets, PairsCountAsOneScalarLoneSurrogatesAsOne) {
  const QString s = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b");  // 4 units, 3 scalars
  const TextOffsets t(s);
  // Scalar 2 is "b", behind one unit for "a" and two for the pair. Offsets past the end, like 9
  // here, stop at the length.
  EXPECT_EQ(t.toUtf16Offset(2), 3);
  EXPECT_EQ(t.toUtf16Offset(3), 4);
  EXPECT_EQ(t.toUtf16Offset(9), 4);
  EXPECT_EQ(t.toScalarOffset(2), 2);  // inside the pair counts the pair
  EXPECT_EQ(t.toScalarOffset(4), 3);
  EXPECT_EQ(t.toScalarOffset(40), 3);
  // The end is exclusive, so the range 1 to 2 returns both units of the pair and never half of it.
  EXPECT_EQ(t.scalarSubstring(1, 2), QString::fromUcs4(U"\U0001F600"));
  EXPECT_EQ(t.scalarSubstring(2), QStringLiteral("b"));
  EXPECT_EQ(t.utf16After(1, 5), 4);
  EXPECT_TRUE(t.isLowSurrogateAt(2));
  EXPECT_FALSE(t.isLowSurrogateAt(1));
  EXPECT_EQ(scalarLength(s), 3);

  QString lone = QStringLiteral("x");
  // Appended as a raw code unit, because an escape such as \U cannot name a surrogate in a C++
  // literal.
  lone.append(QChar(0xD83D));
  lone.append(u'y');
  EXPECT_EQ(scalarLength(lone), 3);
  EXPECT_EQ(TextOffsets(lone).toUtf16Offset(2), 2);
  EXPECT_EQ(TextOffsets(lone).toScalarOffset(3), 3);
}

TEST(EditorTextOffsets, ScalarRangesResetTheCursorWhenGoingBack) {
  const QString s = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("bc");
  // The units are a, two for the pair, b and c. Unit range 3 to 4 is scalar 2 to 3, and the range
  // after it starts further left, so a cursor that moved only forward would miscount. Results are
  // flat start and end pairs in the order asked for.
  EXPECT_EQ(TextOffsets(s).toScalarRanges({{3, 4}, {0, 1}}), (std::vector<std::int32_t>{2, 3, 0, 1}));
  EXPECT_EQ(TextOffsets(s).toScalarRanges({{0, 1}, {1, 3}, {4, 5}}), (std::vector<std::int32_t>{0, 1, 1, 2, 3, 4}));
}

TEST_F(EditorRope, QueriesAndCachesFollowEdits) {
  Rope rope = Rope::create(QStringLiteral("one\ntwo\nthree"));
  EXPECT_EQ(rope.length(), 13);
  EXPECT_EQ(rope.lineCount(), 3);
  EXPECT_EQ(rope.substring(5), QStringLiteral("wo\nthree"));
  EXPECT_EQ(rope.substring(4, 7), QStringLiteral("two"));
  EXPECT_EQ(rope.getLineAtOffset(8), 2);
  EXPECT_EQ(rope.getLineStartOffset(1), 4);
  EXPECT_EQ(rope.getLineText(2), QStringLiteral("three"));
  EXPECT_EQ(rope.cachedLinesRange(1, 3), (std::vector<QString>{QStringLiteral("two"), QStringLiteral("three")}));

  rope.insert(3, QStringLiteral("\nöne"));
  // Length and line count were already read before this edit, so a remembered value would show up
  // here as 13 and 3. The "ö" counts once although it takes two bytes in UTF-8.
  EXPECT_EQ(rope.length(), 17);
  EXPECT_EQ(rope.lineCount(), 4);
  rope.remove(0, 4);
  // The length is 13 again but the text is not the old one, hence the check of the full text as
  // well.
  EXPECT_EQ(rope.length(), 13);
  EXPECT_EQ(rope.getText(), QStringLiteral("öne\ntwo\nthree"));

  // A snapshot keeps the text of its moment; later edits to the source rope must not show in it.
  Rope snap = rope.snapshot();
  rope.insert(0, QStringLiteral("x"));
  EXPECT_EQ(snap.getText(), QStringLiteral("öne\ntwo\nthree"));
  EXPECT_EQ(snap.length(), 13);

  // A moved rope leaves nothing behind to release twice.
  Rope moved = std::move(snap);
  EXPECT_TRUE(snap.isDisposed());
  EXPECT_FALSE(moved.isDisposed());
  moved.dispose();
  EXPECT_TRUE(moved.isDisposed());
  // Queries on a released rope raise an error instead of reaching the native side.
  EXPECT_THROW(moved.length(), StateError);
}

TEST_F(EditorRope, SameTextComparesWithTheSplice) {
  Rope seven = Rope::create(QStringLiteral("abcdefg"));
  Rope same = Rope::create(QStringLiteral("abcdefg"));
  Rope spliced = Rope::create(QStringLiteral("abXYfg"));
  EXPECT_TRUE(seven.sameText(same));
  EXPECT_FALSE(seven.sameText(spliced));
  // Asks whether the first rope would equal the second once 3 scalars from offset 2 are replaced:
  // "ab" + "XY" + "fg". The first rope itself is not edited.
  EXPECT_TRUE(seven.sameText(spliced, 2, 3, QStringLiteral("XY")));
  EXPECT_FALSE(seven.sameText(spliced, 2, 3, QStringLiteral("XZ")));
}

TEST_F(EditorRope, ShortTextsAreMadeAtOnceWithBreaksNormalised) {
  CodeForgeDocument empty = documentOf(QString());
  EXPECT_EQ(empty.rope.length(), 0);
  EXPECT_EQ(empty.rope.lineCount(), 1);
  // Present but empty, which is different from the missing initialText of documents that come from
  // bytes.
  EXPECT_EQ(empty.initialText, QString());

  struct Case {
    QString in, stored;
    std::int64_t lines;
  };
  // Each "\r\n" becomes one break, while a lone "\r" stays and starts no line. The third case thus
  // has two breaks and 3 lines.
  for (const Case& c : {Case{"a\r\nb", "a\nb", 2}, Case{"a\rb", "a\rb", 1}, Case{"x\r\n\r\ny\r", "x\n\ny\r", 3}}) {
    CodeForgeDocument doc = documentOf(c.in);
    EXPECT_EQ(doc.rope.getText(), c.stored);
    EXPECT_EQ(doc.rope.lineCount(), c.lines);
    EXPECT_EQ(doc.initialText, c.stored);
  }
}

TEST_F(EditorRope, LongTextsGoThroughBytesAndStoreTheSameBreaks) {
  // 131071 units: made at once; 131072: encoded on a worker and decoded by
  // the library, which also turns "\r\n" into "\n".
  const QString head = QStringLiteral("k: v\r\n");
  // 21845 copies of 6 units make 131070, so one "z" fills up to the exact limit. Cutting the text
  // instead could split a "\r\n".
  QString shortText = head.repeated(131071 / head.size());
  shortText += QString(131071 - shortText.size(), u'z');
  ASSERT_EQ(shortText.size(), 131071);
  QString longText = shortText + QStringLiteral("z");

  CodeForgeDocument shortDoc = documentOf(shortText);
  CodeForgeDocument longDoc = documentOf(longText);
  // Whether initialText is set shows which route was taken; without these two checks both texts
  // could go the same way unnoticed.
  EXPECT_TRUE(shortDoc.initialText.has_value());
  EXPECT_FALSE(longDoc.initialText.has_value());
  const QString expected = CodeForgeController::normalizeLineBreaks(longText);
  EXPECT_EQ(longDoc.rope.getText(), expected);
  EXPECT_EQ(shortDoc.rope.getText() + QStringLiteral("z"), expected);
}

TEST_F(EditorRope, BytesAtTheChunkSizeAndAPairSplitAtTheChunkEdge) {
  // Exactly one chunk: decoded in one call.
  QByteArray one(kRopeUploadChunk, 'a');
  Rope whole = valueOf(Rope::fromUtf8(one));
  EXPECT_EQ(whole.length(), kRopeUploadChunk);

  // One byte more: an upload of a full chunk and a 1-byte one, with "\r" the
  // last byte of the first chunk and "\n" the first of the second.
  QByteArray split(kRopeUploadChunk + 1, 'b');
  // Neither chunk holds a complete "\r\n", so the pair can be joined only if the upload carries
  // state across the edge. One of the two characters disappears, which leaves a length of exactly
  // one chunk.
  split[static_cast<qsizetype>(kRopeUploadChunk - 1)] = '\r';
  split[static_cast<qsizetype>(kRopeUploadChunk)] = '\n';
  Rope uploaded = valueOf(Rope::fromUtf8(split));
  EXPECT_EQ(uploaded.length(), kRopeUploadChunk);
  EXPECT_EQ(uploaded.lineCount(), 2);
  EXPECT_EQ(uploaded.getLineText(1), QString());
  EXPECT_FALSE(uploaded.getLineText(0).contains(u'\r'));

  // A multi-byte character cut by the chunk edge still decodes.
  QByteArray cut(kRopeUploadChunk - 1, 'c');
  cut += QByteArray("\xC3\xA9tail");
  Rope accented = valueOf(Rope::fromUtf8(cut));
  EXPECT_EQ(accented.getText().right(5), QStringLiteral("étail"));
}

TEST_F(EditorRope, BytesThatAreNotUtf8FailAsAFormatError) {
  QByteArray bad(kRopeUploadChunk * 2, 'a');
  // The bad byte lies in the second chunk, so the error turns up after a first chunk of good
  // bytes.
  bad[static_cast<qsizetype>(kRopeUploadChunk + 3)] = '\xFF';
  EXPECT_TRUE(failsWith<FormatException>(failureOf(CodeForgeDocument::fromUtf8(bad))));
  // Short enough to be decoded in one call, so both routes are seen to end in the same exception
  // type.
  EXPECT_TRUE(failsWith<FormatException>(failureOf(CodeForgeDocument::fromUtf8(QByteArray("\xC0\x80")))));
  // The raw rope call reports the library's own error.
  EXPECT_TRUE(failsWith<EditorOpenError>(failureOf(Rope::fromUtf8(QByteArray("\xC0\x80")))));
}

TEST_F(EditorRope, OpeningFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missing = dir.filePath(QStringLiteral("missing.yaml"));
  const QString binary = dir.filePath(QStringLiteral("binary.yaml"));
  const QString text = dir.filePath(QStringLiteral("text.yaml"));
  for (auto [path, bytes] : {std::pair{binary, QByteArray("ok\xFF\xFE")}, std::pair{text, QByteArray("a: 1\r\nb: 2\n")}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file object goes out of scope at the end of the iteration, which closes it and writes
    // its bytes out before anything is opened for reading.
    f.write(bytes);
  }

  CodeForgeDocument opened = valueOf(CodeForgeDocument::openFile(text));
  EXPECT_EQ(opened.rope.getText(), QStringLiteral("a: 1\nb: 2\n"));
  EXPECT_FALSE(opened.initialText.has_value());

  const auto notFound = failureOf(CodeForgeDocument::openFile(missing));
  try {
    // Rethrown by hand because the fields are checked here, not just the type.
    std::rethrow_exception(notFound);
  } catch (const PathNotFoundException& e) {
    EXPECT_EQ(e.path(), missing.toStdString());
    EXPECT_EQ(e.message(), "");
    EXPECT_EQ(e.osError(), -1);
    EXPECT_FALSE(e.osMessage().empty());
  } catch (...) {
    ADD_FAILURE() << "expected PathNotFoundException";
  }
  EXPECT_TRUE(failsWith<FormatException>(failureOf(CodeForgeDocument::openFile(binary))));
  // A directory exists but cannot be read as a document. It must not look like a missing path,
  // since openEditorFile answers a missing path with a new text.
  const auto unreadable = failureOf(CodeForgeDocument::openFile(dir.path()));
  EXPECT_TRUE(failsWith<DocumentFileException>(unreadable));
  EXPECT_FALSE(failsWith<PathNotFoundException>(unreadable));

  EXPECT_EQ(valueOf(openEditorFile(missing)).rope.getText(), QString());
  EXPECT_EQ(valueOf(openEditorFile(missing, QStringLiteral("rules: []\n"))).rope.getText(),
            QStringLiteral("rules: []\n"));
  // The fallback covers the missing path; content that cannot be decoded still fails, so it is not
  // replaced by an empty document.
  EXPECT_TRUE(failsWith<FormatException>(failureOf(openEditorFile(binary))));
}

TEST_F(EditorRope, LongDocumentsReadBackThroughBytesFromASnapshot) {
  // 30 scalars times 5000, plus the emoji, make 150001. The "ß" keeps byte and scalar counts
  // apart, and the emoji does the same for units and scalars.
  QString big = QStringLiteral("- DOMAIN-SUFFIX,example.com,ß\n").repeated(5000);
  big += QString::fromUcs4(U"\U0001F600");
  // Guards the premise: a shorter text would be answered by another route and the snapshot would
  // go untested.
  ASSERT_GE(scalarLength(big), kLongTextUnits);
  CodeForgeDocument doc = documentOf(big);
  CodeForgeController c;
  c.load(doc);
  doc.dispose();
  c.handleInsertion(0, QStringLiteral("x"), TextSelection::collapsed(1));  // buffered, not yet in the rope
  const QString expected = QStringLiteral("x") + big;
  EXPECT_EQ(waitFor(c.readText()), expected);
  EXPECT_EQ(c.text(), expected);

  // Edits after the bytes were asked for do not reach them.
  Task<QByteArray> bytes = c.readBytes();
  // Removes the buffered "x" while the byte request is still open; the result awaited below has to
  // contain it all the same.
  c.edit(0, 1, QString(), TextSelection::collapsed(0));
  c.flushBuffer();
  EXPECT_EQ(waitFor(bytes), expected.toUtf8());
  EditedContent content(c);
  // This request comes after the edit, so it gives the loaded text without the "x".
  EXPECT_EQ(waitFor(content.readBytes()), big.toUtf8());

  // Short documents answer from the text.
  CodeForgeController small;
  CodeForgeDocument smallDoc = documentOf(QStringLiteral("héllo"));
  small.load(smallDoc);
  EXPECT_EQ(waitFor(small.readBytes()), QByteArray("h\xC3\xA9llo"));
  EXPECT_EQ(waitFor(small.readText()), QStringLiteral("héllo"));
}
