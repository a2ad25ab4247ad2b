// The clipboard transfer on the real loop (large texts go through workers):
// the direct and queued paths, the order of writes behind a pending one, a
// read waiting for the last write, failures, and the QClipboard backend.
#include "tests/app/editor_commands/commands_support.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace quorvex;
using namespace quorvex::editor_test;

namespace {

// The tests share the fake with the transfer code, so they can hold writes back, make them fail
// and count which path was taken. Pending writes belong to the transfer code and not to the
// fixture, so each test has to let its writes finish; the check at teardown runs while the fake is
// still installed and would show one left behind for the next test.
class ClipboardTransfer : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_FALSE(clipboardWritePending()); }

  std::shared_ptr<FakeClipboard> clip = std::make_shared<FakeClipboard>();
  ScopedClipboard installed{clip};
};

QString textOf(qsizetype units, char16_t fill = u'a') { return QString(units, QChar(fill)); }

}  // namespace

TEST_F(ClipboardTransfer, TextsFrom65536UnitsTakeTheQueuedPath) {
  // 65535 units is the last size handed to setText directly; one more unit and the text goes
  // through send as an encoded call.
  EXPECT_TRUE(waitFor(setClipboardText(textOf(65535))));
  EXPECT_EQ(clip->setTextCalls, 1);
  EXPECT_EQ(clip->sendCalls, 0);
  // The different letter shows that the second text replaced the first, beyond its length.
  EXPECT_TRUE(waitFor(setClipboardText(textOf(65536, u'b'))));
  EXPECT_EQ(clip->setTextCalls, 1);
  EXPECT_EQ(clip->sendCalls, 1);
  EXPECT_EQ(clip->held, textOf(65536, u'b'));
}

TEST_F(ClipboardTransfer, WritesLandInIssueOrderAndAReadWaitsForTheLast) {
  clip->holdWrites = true;
  const QString large = textOf(70000, u'L');
  Task<bool> first = setClipboardText(large);
  EXPECT_TRUE(clipboardWritePending());
  Task<bool> second = setClipboardText(QStringLiteral("small"));
  // The read is issued while both writes are still open, so it has to give the second text and not
  // the empty clipboard of this moment.
  Task<std::optional<QString>> read = getClipboardText();
  // The large write reaches the backend (after its encoding); the small one
  // waits behind it and has not reached it.
  ASSERT_TRUE(spinUntil([&] { return !clip->heldWrites.empty(); }));
  EXPECT_EQ(clip->setTextCalls, 0);
  clip->releaseOne();
  EXPECT_TRUE(waitFor(first));
  // The small write reaches the backend after the large one has landed, though it needs no
  // encoding itself.
  ASSERT_TRUE(spinUntil([&] { return !clip->heldWrites.empty(); }));
  EXPECT_FALSE(read.isDone());
  clip->releaseOne();
  EXPECT_TRUE(waitFor(second));
  EXPECT_EQ(clip->landed, (std::vector<QString>{large, QStringLiteral("small")}));
  EXPECT_EQ(waitFor(read), QStringLiteral("small"));
}

TEST_F(ClipboardTransfer, ALargeWriteThenAReadGivesTheNewText) {
  // Eight units repeated 10000 times make 80000, enough for the queued path, with an accent, a
  // surrogate pair and line breaks to carry through the encoding.
  const QString large = QString::fromUcs4(U"k\u00e9y: \U0001F600\n").repeated(10000);
  Task<bool> writing = setClipboardText(large);
  EXPECT_EQ(waitFor(getClipboardText()), large);
  EXPECT_TRUE(writing.isDone());
  EXPECT_TRUE(waitFor(writing));
}

TEST_F(ClipboardTransfer, FailuresYieldFalseAndFreeTheChain) {
  clip->failWrites = true;
  // Both paths turn a refused write into false; reads, further down, report their failures by
  // throwing.
  EXPECT_FALSE(waitFor(setClipboardText(QStringLiteral("x"))));
  EXPECT_FALSE(waitFor(setClipboardText(textOf(65536))));
  EXPECT_FALSE(clipboardWritePending());
  clip->failWrites = false;
  clip->noChannel = true;
  // Here send gives no reply at all, which a read reports as ClipboardUnavailable, unlike the
  // error reply below.
  EXPECT_FALSE(waitFor(setClipboardText(textOf(65536))));
  EXPECT_THROW(waitFor(getClipboardText()), ClipboardUnavailable);
  clip->noChannel = false;
  clip->failReads = true;
  EXPECT_THROW(waitFor(getClipboardText()), ClipboardException);
  // A failed queued write does not hold up what follows.
  clip->failReads = false;
  // Refusing by size lets the large write fail while the small one queued behind it can still
  // succeed.
  clip->refuses = [](const QString& t) { return t.size() >= kClipboardQueuedUnits; };
  Task<bool> failing = setClipboardText(textOf(65536));
  Task<bool> after = setClipboardText(QStringLiteral("next"));
  EXPECT_FALSE(waitFor(failing));
  EXPECT_TRUE(waitFor(after));
  EXPECT_EQ(waitFor(getClipboardText()), QStringLiteral("next"));
}

TEST_F(ClipboardTransfer, AnEmptyClipboardReadsAsNone) {
  EXPECT_EQ(waitFor(getClipboardText()), std::nullopt);
}

TEST(QtClipboard, RoundTripsSmallAndLargeTexts) {
  // A null backend selects the platform clipboard, which the direct checks on its text confirm.
  ScopedClipboard real{nullptr};
  QClipboard* platform = QGuiApplication::clipboard();
  ASSERT_NE(platform, nullptr);
  const QString small = QString::fromUcs4(U"a\nb \U0001F600");
  ASSERT_TRUE(waitFor(setClipboardText(small)));
  EXPECT_EQ(platform->text(), small);
  EXPECT_EQ(waitFor(getClipboardText()), small);
  // 18 units times 5000 make 90000, so the text is queued; the quotes, backslash and line break
  // need escaping in the JSON call.
  const QString large = QStringLiteral("line \"quoted\" \\ \u00e9\n").repeated(5000);
  ASSERT_TRUE(waitFor(setClipboardText(large)));
  EXPECT_EQ(platform->text(), large);
  EXPECT_EQ(waitFor(getClipboardText()), large);
  platform->clear();
  EXPECT_EQ(waitFor(getClipboardText()), std::nullopt);
}
