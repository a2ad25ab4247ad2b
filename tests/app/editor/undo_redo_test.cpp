// The undo history on its own: merging by time and shape, the 1000-step
// cap, groups, inverses, and what happens to a step whose apply fails.
#include "app/editor/undo_redo_controller.h"
#include "tests/app/editor/editor_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorvex;
using namespace quorvex::editor_test;
using namespace std::chrono_literals;

namespace {

// Feeds hand-made operations into an undo history and looks at its stacks and at what it passes to
// the apply callback. The callback writes each operation down as a string and changes no text, so
// offsets need to make sense to the history alone. Time comes from the virtual scheduler, which
// lets tests place edits exactly on or just past the merge window. Document steps are the
// exception to plain strings: they own native ropes, and the tests follow when those are released.
class EditorUndo : public ::testing::Test {
 protected:
  // Document steps hold real ropes; loaded before the virtual clock is in.
  static void SetUpTestSuite() { initNativeLib(); }

  void SetUp() override {
    // The fixture's address serves as the owner of the binding, and releasing it later takes the
    // same pointer. The second function counts how often the history asks for a pending
    // composition to be committed.
    undo.setApplyEditCallback(this, [this](const EditOperation& op) { applied.push_back(describe(op)); },
                              [this] { ++commits; });
  }

  // Flattens compounds so the order of their members shows.
  static std::string describe(const EditOperation& op) {
    // The kind decides the cast below, so an operation that reports itself as compound must be a
    // CompoundOperation. Each member is followed by a space, which is why expected strings end in
    // " ]".
    if (op.kind() != EditOperationKind::compound) return op.toString();
    std::string out = "[";
    for (const auto& m : static_cast<const CompoundOperation&>(op).operations) out += describe(*m) + " ";
    return out + "]";
  }

  // The length is taken in UTF-16 units, which equals the scalar count as long as the texts hold
  // no surrogate pairs.
  void insert(std::int64_t at, const QString& text) {
    const auto n = static_cast<std::int64_t>(text.size());
    undo.recordEdit(std::make_shared<InsertOperation>(at, text, n, TextSelection::collapsed(at),
                                                      TextSelection::collapsed(at + n)));
  }
  // Records the carets of a Backspace: behind the text before, at its start after.
  void remove(std::int64_t at, const QString& text) {
    const auto n = static_cast<std::int64_t>(text.size());
    undo.recordEdit(std::make_shared<DeleteOperation>(at, text, n, TextSelection::collapsed(at + n),
                                                      TextSelection::collapsed(at)));
  }
  // Types a text one character at a time, `gap` apart.
  void typeSlowly(std::int64_t at, const QString& text, Duration gap) {
    // The clock also moves after the last character, so an edit that follows is already one gap
    // away.
    for (qsizetype i = 0; i < text.size(); ++i) {
      insert(at + i, text.mid(i, 1));
      vs.advance(gap);
    }
  }
  const InsertOperation& insertAt(std::size_t i) const {
    // The cast is unchecked, so the caller has to know that the step at this index is an insert;
    // the index itself is checked by at().
    return static_cast<const InsertOperation&>(*undo.undoStack().at(i));
  }

  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  UndoRedoController undo;
  std::vector<std::string> applied;
  int commits = 0;
};

}  // namespace

TEST_F(EditorUndo, TypingMergesIntoWordsAndBlanks) {
  typeSlowly(0, QStringLiteral("hello"), 100ms);
  ASSERT_EQ(undo.undoStack().size(), 1u);
  EXPECT_EQ(insertAt(0).text, QStringLiteral("hello"));
  // A merged step takes the selection before from its first part and the selection after from its
  // last, so one undo goes back to where typing began.
  EXPECT_EQ(insertAt(0).selectionBefore, TextSelection::collapsed(0));
  EXPECT_EQ(insertAt(0).selectionAfter, TextSelection::collapsed(5));

  undo.clear();
  typeSlowly(0, QStringLiteral("ab cd"), 100ms);
  // The blank breaks the run on both sides: "ab", " ", "cd".
  ASSERT_EQ(undo.undoStack().size(), 3u);
  EXPECT_EQ(insertAt(1).text, QStringLiteral(" "));

  // A pause past the window splits; exactly the window still merges.
  undo.clear();
  insert(0, QStringLiteral("a"));
  vs.advance(500ms);
  insert(1, QStringLiteral("b"));
  // The window is measured from the previous edit, not from the start of the step: "b" came at 500
  // ms and merged, and "c" comes 501 ms after it.
  vs.advance(501ms);
  insert(2, QStringLiteral("c"));
  ASSERT_EQ(undo.undoStack().size(), 2u);
  EXPECT_EQ(insertAt(0).text, QStringLiteral("ab"));

  // A line break, or an insert elsewhere, never merges.
  undo.clear();
  insert(0, QStringLiteral("a"));
  insert(1, QStringLiteral("\n"));
  // Follows the break directly and in the same instant, yet starts a new step: a break merges on
  // neither side.
  insert(2, QStringLiteral("b"));
  insert(9, QStringLiteral("c"));
  EXPECT_EQ(undo.undoStack().size(), 4u);
}

TEST_F(EditorUndo, DeletionRunsMergeInDocumentOrder) {
  // Backspace from the end of "abcde".
  for (std::int64_t at = 4; at >= 0; --at) remove(at, QString(QChar(static_cast<char16_t>(u'a' + at))));
  ASSERT_EQ(undo.undoStack().size(), 1u);
  const auto& back = static_cast<const DeleteOperation&>(*undo.undoStack()[0]);
  EXPECT_EQ(back.text, QStringLiteral("abcde"));
  EXPECT_EQ(back.offset, 0);
  EXPECT_EQ(back.length, 5);
  // The caret before the first Backspace, behind the "e".
  EXPECT_EQ(back.selectionBefore, TextSelection::collapsed(5));

  undo.clear();
  // The offset stays at 3 because the rest of the text moves up after each removal; here the new
  // characters go at the end.
  for (char ch : std::string("abcde")) remove(3, QString(QChar(ch)));  // Delete at 3
  ASSERT_EQ(undo.undoStack().size(), 1u);
  EXPECT_EQ(static_cast<const DeleteOperation&>(*undo.undoStack()[0]).text, QStringLiteral("abcde"));

  undo.clear();
  remove(3, QStringLiteral("x"));
  remove(3, QStringLiteral("\n"));
  // No break is involved, but offset 7 neither touches nor continues the earlier removal.
  remove(7, QStringLiteral("y"));
  EXPECT_EQ(undo.undoStack().size(), 3u);
}

TEST_F(EditorUndo, UndoAndRedoHandTheOperationsToTheCallback) {
  insert(0, QStringLiteral("ab"));
  undo.recordEdit(std::make_shared<ReplaceOperation>(0, QStringLiteral("ab"), QStringLiteral("xyz"), 2, 3,
                                                     TextSelection::collapsed(2), TextSelection::collapsed(3)));
  ASSERT_TRUE(undo.undo());
  // The callback gets the inverse, ready to apply: undoing "ab" to "xyz" arrives as "xyz" to "ab",
  // and undoing an insert arrives as a delete.
  EXPECT_EQ(applied.back(), "Replace(0, \"xyz\" -> \"ab\")");
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(applied.back(), "Delete(0, \"ab\")");
  EXPECT_FALSE(undo.undo());
  EXPECT_EQ(commits, 3);  // the composition is committed even with nothing to undo
  ASSERT_TRUE(undo.redo());
  EXPECT_EQ(applied.back(), "Insert(0, \"ab\")");
  EXPECT_EQ(undo.undoStack().size(), 1u);
  EXPECT_EQ(undo.redoStack().size(), 1u);
  // A new edit empties the redo stack.
  insert(7, QStringLiteral("q"));
  EXPECT_FALSE(undo.canRedo());

  // Without a bound callback nothing happens.
  undo.releaseApplyEditCallback(&applied);  // not the owner: stays bound
  EXPECT_TRUE(undo.undo());
  undo.releaseApplyEditCallback(this);
  // An undo that cannot be applied must leave the stacks alone; the first insert is still there to
  // undo.
  EXPECT_FALSE(undo.undo());
  EXPECT_TRUE(undo.canUndo());
}

TEST_F(EditorUndo, ACompoundUndoesInReverseAndEndsOnce) {
  insert(0, QStringLiteral("x"));
  CompoundOperationHandle group = undo.beginCompoundOperation();
  insert(1, QStringLiteral("a"));  // would merge with "x" outside a group
  insert(2, QStringLiteral("b"));
  remove(0, QStringLiteral("x"));
  group.end();
  ASSERT_EQ(undo.undoStack().size(), 2u);
  // The two inserts merge with each other inside the group, but not with the "x" recorded before
  // it opened. That leaves one insert and one delete.
  EXPECT_EQ(undo.undoStack()[1]->toString(), "Compound(2 operations)");
  // Ending a group twice has no further effect; without that, the steps on top could be wrapped
  // again.
  group.end();
  EXPECT_EQ(undo.undoStack().size(), 2u);
  EXPECT_EQ(undo.undoStack()[1]->toString(), "Compound(2 operations)");
  EXPECT_EQ(undo.undoStack()[1]->selectionBefore, TextSelection::collapsed(1));
  EXPECT_EQ(undo.undoStack()[1]->selectionAfter, TextSelection::collapsed(0));

  ASSERT_TRUE(undo.undo());
  // Order matters: the text is "ab" at this point, so "x" has to return at 0 before the delete at
  // offset 1 meets "ab". The other way round it would hit the wrong characters.
  EXPECT_EQ(applied.back(), "[Insert(0, \"x\") Delete(1, \"ab\") ]");
  ASSERT_TRUE(undo.redo());
  EXPECT_EQ(applied.back(), "[Insert(1, \"ab\") Delete(0, \"x\") ]");
}

TEST_F(EditorUndo, ResumeLastGroupsTheLastStepWithTheNext) {
  EXPECT_FALSE(undo.resumeLast().has_value());
  insert(0, QStringLiteral("a"));
  // Takes the step already on the stack as the first member of a new group. With an empty history
  // there is nothing to take, hence the optional.
  std::optional<CompoundOperationHandle> group = undo.resumeLast();
  ASSERT_TRUE(group.has_value());
  insert(1, QStringLiteral("b"));  // does not merge, although it could
  group->end();
  ASSERT_EQ(undo.undoStack().size(), 1u);
  EXPECT_EQ(undo.undoStack()[0]->toString(), "Compound(2 operations)");

  // An empty group adds nothing; a group of one is a compound of one.
  CompoundOperationHandle empty = undo.beginCompoundOperation();
  empty.end();
  EXPECT_EQ(undo.undoStack().size(), 1u);
  CompoundOperationHandle one = undo.beginCompoundOperation();
  insert(5, QStringLiteral("c"));
  one.end();
  EXPECT_EQ(undo.undoStack()[1]->toString(), "Compound(1 operations)");
}

TEST_F(EditorUndo, TheCapDropsTheOldestAndKeepsOpenGroupsInPlace) {
  // Line breaks do not merge, so this makes 999 separate steps with offsets 0 to 9980.
  for (std::int64_t i = 0; i < 999; ++i) insert(i * 10, QStringLiteral("\n"));
  CompoundOperationHandle group = undo.beginCompoundOperation();
  insert(20000, QStringLiteral("\n"));  // the 1000th
  EXPECT_EQ(undo.dropped(), 0);
  // Dropping the oldest step moves the rest down by one, and the start of the open group has to
  // move with them from 999 to 998. Otherwise the group would close around its second insert
  // alone.
  insert(30000, QStringLiteral("\n"));  // the 1001st drops the first
  EXPECT_EQ(undo.undoStack().size(), kUndoLimit);
  EXPECT_EQ(undo.dropped(), 1);
  EXPECT_EQ(insertAt(0).offset, 10);
  group.end();
  // 998 single steps remain, and the two grouped inserts fold into one more.
  ASSERT_EQ(undo.undoStack().size(), 999u);
  EXPECT_EQ(undo.undoStack().back()->toString(), "Compound(2 operations)");
  EXPECT_EQ(insertAt(997).offset, 9980);
}

TEST_F(EditorUndo, AFailingApplyDropsTheStepAndReleasesItsRopes) {
  auto before = std::make_shared<Rope>(Rope::create(QStringLiteral("old")));
  auto after = std::make_shared<Rope>(Rope::create(QStringLiteral("new")));
  undo.recordEdit(std::make_shared<DocumentOperation>(before, after, TextSelection{}, TextSelection{}));
  // Replaces the recording callback from SetUp with one that fails.
  undo.setApplyEditCallback(this, [](const EditOperation&) { throw std::runtime_error("native failure"); });
  EXPECT_THROW(undo.undo(), std::runtime_error);
  // The exception must not leave the history marked as applying. The step ends up on neither
  // stack, as it is unknown how much of it took effect.
  EXPECT_FALSE(undo.isApplying());
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());
  // The test holds its own shared pointers, so the ropes can still be inspected after the step is
  // gone.
  EXPECT_TRUE(before->isDisposed());
  EXPECT_TRUE(after->isDisposed());
}

TEST_F(EditorUndo, DocumentStepsReleaseTheirRopesWhenTheyLeave) {
  auto makeStep = [] {
    return std::make_shared<DocumentOperation>(std::make_shared<Rope>(Rope::create(QStringLiteral("a"))),
                                               std::make_shared<Rope>(Rope::create(QStringLiteral("b"))),
                                               TextSelection{}, TextSelection{});
  };
  auto undone = makeStep();
  undo.recordEdit(undone);
  ASSERT_TRUE(undo.undo());
  // An undone step may be redone and then needs both ropes, so they have to survive the move to
  // the redo stack.
  EXPECT_FALSE(undone->ropeBefore->isDisposed());  // on the redo stack
  insert(0, QStringLiteral("x"));                  // empties the redo stack
  EXPECT_TRUE(undone->ropeBefore->isDisposed());
  EXPECT_TRUE(undone->ropeAfter->isDisposed());

  auto grouped = makeStep();
  CompoundOperationHandle g = undo.beginCompoundOperation();
  undo.recordEdit(grouped);
  g.end();
  // The step sits inside a compound by now, so clearing has to reach the members of groups as
  // well.
  undo.clear();
  EXPECT_TRUE(grouped->ropeAfter->isDisposed());

  auto kept = makeStep();
  undo.recordEdit(kept);
  undo.dispose();
  EXPECT_TRUE(kept->ropeBefore->isDisposed());
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(EditorUndo, ListenersHearEveryChangeOfTheStacks) {
  int heard = 0;
  const auto id = undo.addListener([&] { ++heard; });
  insert(0, QStringLiteral("a"));
  insert(1, QStringLiteral("b"));  // merged: still a change
  ASSERT_TRUE(undo.undo());
  undo.clear();
  // Two inserts, one undo and one clear. The second insert leaves the stack at one step, so
  // comparing sizes would miss it.
  EXPECT_EQ(heard, 4);
  undo.removeListener(id);
  insert(0, QStringLiteral("a"));
  EXPECT_EQ(heard, 4);
}
