// Compositions: composing text stays out of the document until it is
// committed, goes in once, and undoes as one step.
#include "app/editor/find_controller.h"
#include "tests/app/editor_ime/ime_rig.h"

using namespace quorvex;
using namespace quorvex::editor_test;
using namespace std::chrono_literals;

namespace {

class EditorImeComposition : public ImeRig {
 protected:
  void composeAll(const QStringList& shown) {
    for (const QString& s : shown) send(platform.compose(s));
  }
};

}  // namespace

TEST_F(EditorImeComposition, PinyinKeysCommitAsTypedWhenTheEditorInterrupts) {
  struct Case {
    const char* name;
    QStringList shown;  // what the input method shows after each key
    QString commits;
  };
  const std::vector<Case> cases = {
      {"keys n i h a o", {"n", "ni", "ni'h", "ni'ha", "ni'hao"}, "nihao"},
      {"with a typed apostrophe", {"n", "ni", "ni'", "ni'h", "ni'ha", "ni'hao"}, "ni'hao"},
      {"a conversion replaces the keys", {"k", QString::fromUtf8("か")}, QString::fromUtf8("か")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    load("ab|cd");
    composeAll(k.shown);
    ASSERT_TRUE(c.isComposing());
    // Nothing composed is in the document; the caret waits at the composition.
    EXPECT_EQ(showMarked(c), "ab|cd");
    EXPECT_EQ(c.imeComposition()->offset, 2);
    EXPECT_EQ(c.imeComposition()->text, k.shown.back());
    EXPECT_EQ(c.imeComposition()->commitText, k.commits);
    EXPECT_TRUE(c.isModified());
    c.commitComposition();
    EXPECT_FALSE(c.isComposing());
    EXPECT_EQ(showMarked(c), "ab" + k.commits + "|cd");
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(c.text(), "abcd");
  }
}

TEST_F(EditorImeComposition, SettingTheSelectionCommitsAndKeepsThePositionsOnTheirText) {
  load("ab|cd");
  composeAll({"n", "ni"});
  // A click on "d" (offset 3 of the text as shown without the composition).
  c.setSelection(TextSelection::collapsed(3));
  EXPECT_FALSE(c.isComposing());
  EXPECT_EQ(showMarked(c), "abnic|d");
  // The platform is given the new window.
  ASSERT_FALSE(connection.sent.empty());
  EXPECT_EQ(connection.sent.back().text, "abnicd");
}

TEST_F(EditorImeComposition, ThePlatformsCommitGoesInOnceAsOneUndoStep) {
  load("ab|cd");
  composeAll({"n", "ni", "ni'h", "ni'ha", "ni'hao"});
  send(platform.commit(QString::fromUtf8("你好")));
  EXPECT_FALSE(c.isComposing());
  EXPECT_EQ(showMarked(c), QString::fromUtf8("ab你好|cd"));
  EXPECT_EQ(connection.sent.back().text, QString::fromUtf8("ab你好cd"));
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(c.text(), "abcd");
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(EditorImeComposition, ComposingOverASelectionThePlatformStillShowsRemovesItAtOnce) {
  load("hello ^world|!");
  // The platform composes after the selection it still shows.
  const QString w = platform.shown.text;
  send(TextDelta::insertion(w, 11, "n", TextSelection::collapsed(12), {11, 12}));
  EXPECT_EQ(c.text(), "hello !");
  EXPECT_EQ(c.imeComposition()->offset, 6);
  send(TextDelta::replacement(w.left(11) + "n!", {11, 12}, "ni", TextSelection::collapsed(13), {11, 13}));
  // Later values that still show "world" do not bring it back.
  EXPECT_EQ(c.text(), "hello !");
  send(TextDelta::replacement(w.left(11) + "ni!", {11, 13}, QString::fromUtf8("你"), TextSelection::collapsed(12)));
  EXPECT_EQ(showMarked(c), QString::fromUtf8("hello 你|!"));
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(showMarked(c), "hello ^world|!");
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(EditorImeComposition, TypingAfterAHangulSyllableCommitsItFirst) {
  load("a|");
  send(platform.compose(QString::fromUtf8("한")));
  ASSERT_TRUE(c.isComposing());
  // The input method ends the syllable by passing the full stop on as typing.
  const QString shown = platform.shown.text;
  send(TextDelta::insertion(shown, 2, ".", TextSelection::collapsed(3)));
  EXPECT_FALSE(c.isComposing());
  EXPECT_EQ(showMarked(c), QString::fromUtf8("a한.|"));
  // The syllable is its own step, the full stop another.
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(c.text(), QString::fromUtf8("a한"));
}

TEST_F(EditorImeComposition, AnEmptyBatchCommitsWhatIsShownWithoutResending) {
  load("x|");
  send(platform.compose(QString::fromUtf8("か")));
  const std::size_t sent = connection.sent.size();
  send(std::vector<TextDelta>{});
  EXPECT_EQ(showMarked(c), QString::fromUtf8("xか|"));
  EXPECT_EQ(connection.sent.size(), sent) << "the platform already shows this text";
}

TEST_F(EditorImeComposition, CancellingTheCompositionInsertsNothing) {
  load("x|");
  composeAll({"n", "ni"});
  // The input method removes its composing text (Escape).
  const TextRange r = platform.shown.composing;
  send(TextDelta::deletion(platform.shown.text, r, TextSelection::collapsed(r.start)));
  EXPECT_FALSE(c.isComposing());
  EXPECT_EQ(showMarked(c), "x|");
  EXPECT_FALSE(c.isModified());
}

TEST_F(EditorImeComposition, CarriageReturnsInAComposingValueAreSentBackWithout) {
  load("a|");
  // The platform shows a committed line break as "\r\n" while it composes.
  c.updateEditingValue({"a\r\nk", {4, 4}, {3, 4}});
  ASSERT_TRUE(c.isComposing());
  EXPECT_EQ(c.text(), "a\n");
  ASSERT_FALSE(connection.sent.empty());
  EXPECT_EQ(connection.sent.back(), (EditingValue{"a\nk", {3, 3}, {2, 3}}));
}

TEST_F(EditorImeComposition, LoadingADocumentDropsTheComposition) {
  load("ab|");
  composeAll({"n"});
  load("other|");
  EXPECT_FALSE(c.isComposing());
  EXPECT_EQ(c.text(), "other");
}

TEST_F(EditorImeComposition, UndoCommitsTheCompositionFirst) {
  load("ab|");
  send(platform.type("c"));
  composeAll({"n", "ni"});
  ASSERT_TRUE(undo.undo());
  EXPECT_FALSE(c.isComposing());
  // The composition was the last step and went first.
  EXPECT_EQ(c.text(), "abc");
}

TEST_F(EditorImeComposition, FindsReplacementsCommitTheCompositionFirst) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "replace all" : "replace");
    load("ab|");
    FindController find(c);
    find.setActive(true);
    find.find(QStringLiteral("b"), false);
    ASSERT_EQ(find.matchCount(), 1);
    c.setSelection(TextSelection::collapsed(2));
    platform.shown = c.currentEditingValue();
    composeAll({"k"});
    find.replaceInput().setText(QStringLiteral("B"));
    if (all) {
      const Task<void> replacing = find.replaceAll();
      vs.runUntilIdle();
      ASSERT_TRUE(replacing.isDone());
      EXPECT_FALSE(replacing.hasError());
    } else {
      find.replace();
    }
    EXPECT_FALSE(c.isComposing());
    EXPECT_EQ(c.text(), "aBk");
  }
}

TEST_F(EditorImeComposition, ClosingTheConnectionCommitsAndNotifiesLaterWhenAsked) {
  load("ab|");
  int notified = 0;
  c.addListener([&] { ++notified; });
  composeAll({"n"});
  notified = 0;
  c.commitCompositionOnClose(true);
  EXPECT_EQ(c.text(), "abn");
  EXPECT_EQ(notified, 0);
  vs.runUntilIdle();
  EXPECT_EQ(notified, 1);
  // The platform closing it: acknowledged, committed, notified at once.
  platform.shown = c.currentEditingValue();
  composeAll({"k"});
  notified = 0;
  c.connectionClosed();
  EXPECT_EQ(connection.closesAcknowledged, 1);
  EXPECT_EQ(c.text(), "abnk");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(c.textInputConnection(), nullptr);
}

TEST(EditorImeLifetime, ALateNotificationAfterTheControllerWentDoesNothing) {
  initNativeLib();
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  auto c = std::make_unique<CodeForgeController>();
  RecordingConnection connection;
  c->setTextInputConnection(&connection);
  const EditingValue start = c->currentEditingValue();
  c->updateEditingValueWithDeltas({TextDelta::insertion(start.text, 0, "n", TextSelection::collapsed(1), {0, 1})});
  ASSERT_TRUE(c->isComposing());
  c->commitCompositionOnClose(true);
  c.reset();
  vs.runUntilIdle();
  SUCCEED();
}

// Accepting a suggestion or inserting a snippet edits on the editor's
// behalf: the composition goes in first, so nothing of it is lost.
TEST_F(EditorImeComposition, ASuggestionOrSnippetCommitsTheCompositionFirst) {
  load("x: |");
  composeAll({"p", "pr"});
  ASSERT_TRUE(c.isComposing());
  c.setSuggestions(std::vector<CodeForgeSuggestion>{{"proxies", std::nullopt, std::nullopt}});
  c.acceptSuggestion(0);
  EXPECT_FALSE(c.isComposing());
  // The composed "pr" was the start of the word the suggestion completes.
  EXPECT_TRUE(c.text().endsWith("proxies")) << c.text().toStdString();
  EXPECT_EQ(c.text().count("pr"), 1) << c.text().toStdString();

  load("a|");
  composeAll({"k"});
  ASSERT_TRUE(c.isComposing());
  c.insertSnippet(CodeForgeSnippet{"(${1:x})"}, c.selection().extentOffset);
  EXPECT_FALSE(c.isComposing());
  EXPECT_EQ(showMarked(c), "ak(^x|)") << c.text().toStdString();
}
