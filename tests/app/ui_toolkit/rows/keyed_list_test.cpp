#include "app/ui_toolkit/rows/keyed_animated_list.h"

#include "rows_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <map>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

std::vector<QString> keysOf(const std::vector<KeyedEntry>& e) {
  std::vector<QString> out;
  for (const auto& x : e) out.push_back(x.key);
  return out;
}

std::vector<KeyedEntry> settled(std::initializer_list<const char*> keys) {
  std::vector<KeyedEntry> out;
  for (const char* k : keys) out.push_back({k, KeyedPhase::settled});
  return out;
}

std::vector<QString> many(const char* prefix, int n) {
  std::vector<QString> out;
  for (int i = 0; i < n; ++i) out.push_back(QString("%1%2").arg(prefix).arg(i));
  return out;
}

TEST(KeyedDiff, LeavingEntriesStayAboveTheirNextSurvivor) {
  const KeyedDiff d = keyedDiff(settled({"P", "Q", "R", "S"}), {"S", "P", "T"});
  EXPECT_EQ(keysOf(d.entries), (std::vector<QString>{"Q", "R", "S", "P", "T"}));
  EXPECT_EQ(d.entries[0].phase, KeyedPhase::leaving);
  EXPECT_EQ(d.entries[1].phase, KeyedPhase::leaving);
  EXPECT_EQ(d.entries[2].phase, KeyedPhase::settled);
  EXPECT_EQ(d.entries[4].phase, KeyedPhase::entering);
  EXPECT_TRUE(d.animate);
  // Removed from the end: they stay at the end.
  EXPECT_EQ(keysOf(keyedDiff(settled({"A", "B"}), {"A"}).entries), (std::vector<QString>{"A", "B"}));
  // A pure reorder: nothing enters or leaves, nothing to animate.
  const KeyedDiff moved = keyedDiff(settled({"A", "B", "C"}), {"C", "A", "B"});
  EXPECT_FALSE(moved.animate);
  EXPECT_EQ(keysOf(moved.entries), (std::vector<QString>{"C", "A", "B"}));
  EXPECT_EQ(keysOf(settleKeyed(d.entries)), (std::vector<QString>{"S", "P", "T"}));
}

TEST(KeyedDiff, MoreThanFiftyChangesReplaceTheList) {
  std::vector<KeyedEntry> old;
  for (const QString& k : many("old", 30)) old.push_back({k, KeyedPhase::settled});
  std::vector<QString> next21 = many("new", 21), next20 = many("new", 20), next22 = many("new", 22);
  EXPECT_TRUE(keyedDiff(old, next21).replaced);  // 51
  EXPECT_TRUE(keyedDiff(old, next22).replaced);  // 52
  const KeyedDiff fifty = keyedDiff(old, next20);
  EXPECT_FALSE(fifty.replaced);
  EXPECT_TRUE(fifty.animate);
  EXPECT_EQ(fifty.entries.size(), 50u);
}

TEST(KeyedDiff, DuplicateKeysKeepTheFirstOccurrence) {
  const KeyedDiff d = keyedDiff(settled({"A"}), {"B", "A", "B", "A"});
  EXPECT_EQ(keysOf(d.entries), (std::vector<QString>{"B", "A"}));
}

TEST(KeyedSlide, TranslationEasesOutAndHoldsOneFrame) {
  EXPECT_EQ(slideTranslation(-56, true, false, 0), -56);
  EXPECT_EQ(slideTranslation(-56, false, false, 0.5), 0);
  EXPECT_NEAR(slideTranslation(-56, false, true, 0.5), -56 * (1 - Curves::easeOutCubic()->transform(0.5)), 1e-9);
}

TEST(KeyedAnimatedList, AnimatesTheDifferenceThenSettles) {
  ScopedVirtualClock clock;
  KeyedAnimatedList::Args a;
  a.keys = {"P", "Q", "R", "S"};
  a.itemBuilder = [](const QString&) { return new rows_test::FixedRow(40); };
  KeyedAnimatedList list(a);
  list.resize(300, 400);
  list.show();
  list.relayout();
  ASSERT_NE(list.rowOf("P"), nullptr);
  QWidget* p = list.rowOf("P");
  EXPECT_EQ(p->y(), 0);

  list.setKeys({"S", "P", "T"});
  EXPECT_EQ(keysOf(list.entries()), (std::vector<QString>{"Q", "R", "S", "P", "T"}));
  EXPECT_TRUE(list.transitionRunning());
  EXPECT_EQ(list.rowOf("P"), p);  // the row kept its widget
  // P moved down from 0 in the content: it is held where it was, then slides.
  EXPECT_TRUE(list.rowOf("P")->holding());
  EXPECT_LT(list.rowOf("P")->startTranslation(), -1);
  clock->pumpFor(milliseconds(150));
  EXPECT_FALSE(list.rowOf("P")->holding());
  ASSERT_TRUE(list.rowOf("T")->presence());
  EXPECT_GT(*list.rowOf("T")->presence(), 0);
  EXPECT_LT(*list.rowOf("T")->presence(), 1);
  clock->pumpFor(milliseconds(400));
  EXPECT_EQ(keysOf(list.entries()), (std::vector<QString>{"S", "P", "T"}));
  EXPECT_FALSE(list.transitionRunning());
  EXPECT_EQ(list.rowOf("P")->y(), 40);
  EXPECT_EQ(list.rowOf("T")->height(), 40);
}

// Keys that only moved skip the diff: the list still ends as the diff says,
// every key finds its own row, and a moved row slides from where it was.
TEST(KeyedAnimatedList, KeysThatOnlyMoveEndAsTheDiffSays) {
  struct Case {
    const char* name;
    std::vector<QString> keys;
  };
  const Case cases[] = {
      {"the same order", {"A", "B", "C", "D", "E"}},
      {"two swapped", {"B", "A", "C", "D", "E"}},
      {"reversed", {"E", "D", "C", "B", "A"}},
      {"as many keys, one twice", {"A", "A", "B", "C", "D"}},
      {"as many keys, one new", {"A", "B", "C", "D", "X"}},
      {"one fewer", {"B", "C", "D", "E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVirtualClock clock;
    KeyedAnimatedList::Args a;
    a.keys = {"A", "B", "C", "D", "E"};
    a.itemBuilder = [](const QString&) { return new rows_test::FixedRow(40); };
    KeyedAnimatedList list(a);
    list.resize(300, 400);
    list.show();
    list.relayout();
    const KeyedDiff expected = keyedDiff(list.entries(), c.keys);
    QWidget* a0 = list.rowOf("A");
    list.setKeys(c.keys);
    EXPECT_EQ(list.entries(), expected.entries);
    EXPECT_EQ(list.transitionRunning(), expected.animate);
    if (c.keys[0] == "E") {
      EXPECT_TRUE(list.rowOf("A")->holding()) << "A moved down: it slides there";
    }
    EXPECT_EQ(list.rowOf("A"), a0) << "A kept its row";
    clock->pumpFor(milliseconds(600));
    for (const QString& k : keysOf(list.entries())) {
      ASSERT_NE(list.rowOf(k), nullptr) << k.toStdString();
      EXPECT_EQ(list.rowOf(k)->key(), k);
    }
    for (std::size_t i = 0; i < list.entries().size(); ++i)
      EXPECT_EQ(list.rowOf(list.entries()[i].key)->y(), 40 * static_cast<int>(i)) << i;
  }
}

// The list re-indexes its keys from the diff's one look-up a key: through
// replacements, small animated changes, changes while one runs, keys given
// twice and plain moves, every key keeps finding its own row in its place.
TEST(KeyedAnimatedList, KeysFindTheirRowsThroughChangesOfEveryKind) {
  auto keysFrom = [](int first, int count) {
    std::vector<QString> out;
    for (int i = first; i < first + count; ++i) out.push_back(QString::number(i));
    return out;
  };
  struct Step {
    const char* name;
    std::vector<QString> keys;
    bool pump;  // let the transition end before the next step
  };
  std::vector<QString> reversed = keysFrom(60, 40);
  std::reverse(reversed.begin(), reversed.end());
  std::vector<QString> twice = keysFrom(60, 40);
  twice.insert(twice.begin() + 5, twice[20]);
  const Step steps[] = {
      {"most keys replaced", keysFrom(60, 40), true},
      {"two leave, two enter", keysFrom(62, 40), false},
      {"more change while that runs", keysFrom(58, 40), false},
      {"replaced while it runs", keysFrom(0, 40), true},
      {"reversed", [&] { auto k = keysFrom(0, 40); std::reverse(k.begin(), k.end()); return k; }(), true},
      {"back to the earlier keys", keysFrom(60, 40), true},
      {"one given twice", twice, true},
      {"moved only", reversed, true},
      {"fewer", keysFrom(70, 10), true},
  };
  ScopedVirtualClock clock;
  KeyedAnimatedList::Args a;
  a.keys = keysFrom(0, 40);
  a.itemBuilder = [](const QString&) { return new rows_test::FixedRow(10); };
  KeyedAnimatedList list(a);
  list.resize(300, 800);
  list.show();
  list.relayout();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    list.setKeys(step.keys);
    for (const KeyedEntry& e : list.entries()) {
      ASSERT_NE(list.rowOf(e.key), nullptr) << e.key.toStdString();
      EXPECT_EQ(list.rowOf(e.key)->key(), e.key);
    }
    if (!step.pump) continue;
    clock->pumpFor(milliseconds(600));
    std::vector<QString> unique;
    for (const QString& k : step.keys)
      if (std::find(unique.begin(), unique.end(), k) == unique.end()) unique.push_back(k);
    EXPECT_EQ(keysOf(list.entries()), unique);
    for (std::size_t i = 0; i < list.entries().size(); ++i) {
      const KeyedRow* row = list.rowOf(list.entries()[i].key);
      ASSERT_NE(row, nullptr) << i;
      EXPECT_EQ(row->key(), list.entries()[i].key);
      EXPECT_EQ(row->y(), 10 * static_cast<int>(i)) << i;
    }
  }
}

// A caller's guess of each key's index in the last keys changes nothing
// but the cost: right, wrong or stale guesses, with changes that replace,
// animate, run into a running change, repeat a key or only move, leave the
// same entries and rows as no guess.
TEST(KeyedAnimatedList, GuessedIndicesEndAsTheLookUpDoes) {
  auto keysFrom = [](int first, int count) {
    std::vector<QString> out;
    for (int i = first; i < first + count; ++i) out.push_back(QString::number(i));
    return out;
  };
  std::vector<QString> reversed = keysFrom(58, 40);
  std::reverse(reversed.begin(), reversed.end());
  std::vector<QString> twice = keysFrom(58, 40);
  twice.insert(twice.begin() + 5, twice[20]);
  const std::vector<std::pair<std::vector<QString>, bool>> steps{
      {keysFrom(60, 40), true},  {keysFrom(62, 40), false}, {keysFrom(58, 40), false}, {reversed, true},
      {twice, true},             {keysFrom(58, 40), true},  {keysFrom(0, 40), false},  {keysFrom(0, 40), true},
      {keysFrom(1, 39), true},   {{}, true},                {keysFrom(5, 3), true},
  };
  enum class Guess { right, offByOne, allNew, outOfRange };
  for (const Guess guess : {Guess::right, Guess::offByOne, Guess::allNew, Guess::outOfRange}) {
    SCOPED_TRACE(int(guess));
    ScopedVirtualClock clock;
    KeyedAnimatedList::Args a;
    a.keys = keysFrom(0, 40);
    a.itemBuilder = [](const QString&) { return new rows_test::FixedRow(10); };
    KeyedAnimatedList plain(a), guessed(a);
    for (KeyedAnimatedList* l : {&plain, &guessed}) {
      l->resize(300, 800);
      l->show();
      l->relayout();
    }
    std::vector<QString> last = a.keys;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      SCOPED_TRACE(s);
      const auto& [keys, pump] = steps[s];
      std::vector<std::size_t> at;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto it = std::find(last.begin(), last.end(), keys[i]);
        const std::size_t right = it == last.end() ? KeyedAnimatedList::kNewKey : std::size_t(it - last.begin());
        switch (guess) {
          case Guess::right: at.push_back(right); break;
          case Guess::offByOne: at.push_back(right == KeyedAnimatedList::kNewKey ? 0 : right + 1); break;
          case Guess::allNew: at.push_back(KeyedAnimatedList::kNewKey); break;
          case Guess::outOfRange: at.push_back(last.size() + i); break;
        }
      }
      plain.setKeys(keys);
      guessed.setKeys(keys, at);
      ASSERT_EQ(guessed.entries(), plain.entries());
      for (const KeyedEntry& e : guessed.entries()) {
        ASSERT_NE(guessed.rowOf(e.key), nullptr) << e.key.toStdString();
        EXPECT_EQ(guessed.rowOf(e.key)->key(), e.key);
      }
      // Settled entries are the keys given once each: the next guess is made against those.
      last.clear();
      for (const QString& k : keys)
        if (std::find(last.begin(), last.end(), k) == last.end()) last.push_back(k);
      if (pump) clock->pumpFor(milliseconds(600));
      ASSERT_EQ(guessed.entries(), plain.entries());
      for (std::size_t i = 0; i < guessed.entries().size(); ++i) {
        const KeyedRow* row = guessed.rowOf(guessed.entries()[i].key);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->key(), guessed.entries()[i].key);
      }
    }
  }
}

// A ranking resting at its start stays there as its rows trade places (its
// top rows moving far down must not be followed); scrolled into its rows, it
// is not sent back to the start.
TEST(KeyedAnimatedList, AListAtItsStartStaysThereAsItsRowsMove) {
  struct Case {
    const char* name;
    double scrolledTo;
    std::function<std::vector<QString>(std::vector<QString>)> next;
  };
  const Case cases[] = {
      {"rotated by 100", 0,
       [](std::vector<QString> k) {
         std::rotate(k.begin(), k.begin() + 100, k.end());
         return k;
       }},
      {"reversed", 0,
       [](std::vector<QString> k) {
         std::reverse(k.begin(), k.end());
         return k;
       }},
      {"the first ten moved to the end, one new in front", 0,
       [](std::vector<QString> k) {
         std::rotate(k.begin(), k.begin() + 10, k.end());
         k.insert(k.begin(), "new");
         return k;
       }},
      {"scrolled, rotated by 100", 800,
       [](std::vector<QString> k) {
         std::rotate(k.begin(), k.begin() + 100, k.end());
         return k;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVirtualClock clock;
    KeyedAnimatedList::Args a;
    a.keys = many("k", 200);
    a.itemBuilder = [](const QString&) { return new rows_test::FixedRow(40); };
    a.keepStart = true;
    KeyedAnimatedList list(a);
    list.resize(300, 400);
    list.show();
    list.relayout();
    if (c.scrolledTo > 0) list.jumpTo(c.scrolledTo);
    clock->pumpFor(milliseconds(100));
    list.setKeys(c.next(a.keys));
    clock->pumpFor(milliseconds(600));
    if (c.scrolledTo > 0) {
      EXPECT_GT(list.position().pixels(), 0);
      continue;
    }
    EXPECT_EQ(list.position().pixels(), 0);
    const QString first = settleKeyed(list.entries()).front().key;
    ASSERT_NE(list.rowOf(first), nullptr) << "the first key has no row";
    EXPECT_EQ(list.rowOf(first)->mapTo(&list, QPoint()).y(), 0) << first.toStdString();
  }
}

// The same keys again while rows still fold and unfold (a poll that finds
// what the last one did): the folding rows go at once, the unfolding ones
// show whole, and the list holds the keys' rows only.
TEST(KeyedAnimatedList, TheSameKeysDuringATransitionEndIt) {
  ScopedVirtualClock clock;
  KeyedAnimatedList::Args a;
  a.keys = many("k", 10);
  a.itemBuilder = [](const QString&) { return new rows_test::FixedRow(40); };
  KeyedAnimatedList list(a);
  list.resize(300, 400);
  list.show();
  list.relayout();
  const std::vector<QString> next{"k0", "new"};
  list.setKeys(next);
  clock->pumpFor(milliseconds(100));
  ASSERT_TRUE(list.transitionRunning());
  list.setKeys(next);
  EXPECT_EQ(keysOf(list.entries()), next);
  EXPECT_EQ(list.sliver().itemCount(), 2u);
  std::vector<QString> live;
  for (const auto& [item, row] : list.sliver().liveRows())
    if (!row->isHidden()) live.push_back(static_cast<KeyedRow*>(row)->key());
  EXPECT_EQ(live, next);
  ASSERT_NE(list.rowOf("new"), nullptr);
  EXPECT_FALSE(list.rowOf("new")->presence().has_value());
  EXPECT_EQ(list.rowOf("new")->height(), 40);
  clock->pumpFor(milliseconds(600));
  EXPECT_EQ(list.rowOf("new")->y(), 40);
}

// The rows on screen, by their y in the list, with their keys.
std::map<int, QString> rowsOnScreen(KeyedAnimatedList& list) {
  std::map<int, QString> out;
  for (const auto& [item, row] : list.sliver().liveRows()) {
    auto* r = dynamic_cast<KeyedRow*>(row);
    if (r && !r->isHidden() && r->y() + r->height() > 0 && r->y() < list.height()) out[r->y()] = r->key();
  }
  return out;
}

// Scrolled away from its start, a list whose rows on screen all move
// together to other places follows them: the same rows stay where they
// are on screen, and each stands where the list says its item lies, so
// that the rest of the list is still there above and below them.
TEST(KeyedAnimatedList, RowsThatMoveTogetherAreFollowedWithTheListAroundThem) {
  struct Case {
    const char* name;
    double scrolledTo;  // none: the end
    std::function<std::vector<QString>(std::vector<QString>)> next;
  };
  const Case cases[] = {
      {"at the end, the last 30 moved to the front", -1,
       [](std::vector<QString> k) {
         std::rotate(k.begin(), k.end() - 30, k.end());
         return k;
       }},
      {"30 rows down, those from 25 to 55 moved to the end", 1200,
       [](std::vector<QString> k) {
         std::rotate(k.begin() + 25, k.begin() + 55, k.end());
         return k;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVirtualClock clock;
    KeyedAnimatedList::Args a;
    a.keys = many("k", 200);
    a.itemBuilder = [](const QString&) { return new rows_test::FixedRow(40); };
    a.keepStart = true;
    KeyedAnimatedList list(a);
    list.resize(300, 400);
    list.show();
    list.relayout();
    list.jumpTo(c.scrolledTo < 0 ? list.position().maxScrollExtent() : c.scrolledTo);
    clock->pumpFor(milliseconds(100));
    const std::map<int, QString> before = rowsOnScreen(list);
    ASSERT_GE(before.size(), 10u);
    const std::vector<QString> next = c.next(a.keys);
    list.setKeys(next);
    clock->pumpFor(milliseconds(600));
    EXPECT_EQ(rowsOnScreen(list), before) << "the rows read stay on screen";
    const double pixels = list.position().pixels();
    EXPECT_GE(pixels, list.position().minScrollExtent());
    EXPECT_LE(pixels, list.position().maxScrollExtent());
    for (const auto& [item, row] : list.sliver().liveRows()) {
      ASSERT_LT(item, next.size());
      EXPECT_EQ(static_cast<KeyedRow*>(row)->key(), next[item]);
      EXPECT_EQ(row->y(), std::lround(list.sliver().superList()->offsetForIndex(item) - pixels)) << item;
    }
    // Both ends are where the list says.
    for (const bool end : {false, true}) {
      list.jumpTo(end ? list.position().maxScrollExtent() : 0);
      clock->pumpFor(milliseconds(100));
      const std::map<int, QString> shown = rowsOnScreen(list);
      ASSERT_GE(shown.size(), 10u) << (end ? "end" : "start");
      EXPECT_EQ(shown.begin()->second, end ? next[190] : next[0]);
      EXPECT_EQ(shown.begin()->first, 0);
    }
  }
}

// A ranking that stays still on a reorder: scrolled 30 rows down, the two
// halves trade places (every row on screen moves 100 on), and the offset
// stays: the rows there show the new ranks, rebound, none destroyed.
TEST(KeyedAnimatedList, ARankingStillOnReorderKeepsItsOffsetWhenItsHalvesTrade) {
  ScopedVirtualClock clock;
  KeyedAnimatedList::Args a;
  a.keys = many("k", 200);
  a.itemBuilder = [](const QString&) { return new rows_test::FixedRow(40); };
  a.keepStart = true;
  a.stillOnReorder = true;
  a.rebind = [](QWidget*, const QString&) { return true; };
  KeyedAnimatedList list(a);
  list.resize(300, 400);
  list.show();
  list.relayout();
  list.jumpTo(1200);
  clock->pumpFor(milliseconds(100));
  // Where the jump landed (the extent is an estimate until measured).
  const double at = list.position().pixels();
  ASSERT_GT(at, 400);
  const std::map<int, QString> before = rowsOnScreen(list);
  ASSERT_GE(before.size(), 9u);
  const auto firstRow = std::size_t(std::find(a.keys.begin(), a.keys.end(), before.begin()->second) - a.keys.begin());
  int destroyed = 0;
  QObject counter;
  for (QWidget* w : list.findChildren<QWidget*>())
    QObject::connect(w, &QObject::destroyed, &counter, [&destroyed] { ++destroyed; });
  std::vector<QString> next = a.keys;
  for (int poll = 0; poll < 3; ++poll) {
    SCOPED_TRACE(poll);
    std::rotate(next.begin(), next.begin() + 100, next.end());
    list.setKeys(next);
    clock->pumpFor(milliseconds(600));
    EXPECT_EQ(list.position().pixels(), at);
    const std::map<int, QString> shown = rowsOnScreen(list);
    ASSERT_EQ(shown.size(), before.size());
    EXPECT_EQ(shown.begin()->first, before.begin()->first);
    EXPECT_EQ(shown.begin()->second, next[firstRow]);
  }
  EXPECT_EQ(destroyed, 0);
}


// Keyboard rows: a row that takes Tab, with a button of its own after it.
struct KeyRows {
  QWidget window;
  KeyedAnimatedList* list = nullptr;
  QWidget* before = nullptr;  // a control drawn above the list
  std::map<QString, QPointer<QWidget>> rows;

  explicit KeyRows(std::vector<QString> keys) {
    before = new QWidget(&window);
    before->setFocusPolicy(Qt::StrongFocus);
    before->setGeometry(0, 0, 300, 20);
    KeyedAnimatedList::Args a;
    a.keys = std::move(keys);
    a.itemBuilder = [this](const QString& key) {
      auto* row = new rows_test::FixedRow(40);
      row->setFocusPolicy(Qt::StrongFocus);
      auto* chip = new QWidget(row);
      chip->setFocusPolicy(Qt::StrongFocus);
      chip->setObjectName(key + " chip");
      chip->setGeometry(250, 5, 30, 30);
      row->setObjectName(key);
      rows[key] = row;
      return row;
    };
    list = new KeyedAnimatedList(a, &window);
    list->setGeometry(0, 20, 300, 400);
    window.resize(300, 420);
    window.show();
    QApplication::setActiveWindow(&window);
    list->relayout();
  }
  // The names of the Tab stops after `before`, as Tab reaches them.
  std::vector<QString> order(std::size_t n) const {
    std::vector<QString> out;
    for (QWidget* w = before->nextInFocusChain(); w && w != before && out.size() < n; w = w->nextInFocusChain())
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible()) out.push_back(w->objectName());
    return out;
  }
  QString focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
};

// Tab reads the rows as they stand, each row's own controls after it,
// however the rows were made and moved.
TEST(KeyedAnimatedList, TabReadsTheRowsInTheirShownOrder) {
  ScopedVirtualClock clock;
  KeyRows h({"A", "B", "C"});
  EXPECT_EQ(h.order(6), (std::vector<QString>{"A", "A chip", "B", "B chip", "C", "C chip"}));
  // A new row made last, shown first; then a ranking that turns them round.
  h.list->setKeys({"D", "A", "B", "C"});
  clock->pumpFor(milliseconds(500));
  EXPECT_EQ(h.order(4), (std::vector<QString>{"D", "D chip", "A", "A chip"}));
  h.list->setKeys({"C", "B", "A", "D"});
  clock->pumpFor(milliseconds(500));
  EXPECT_EQ(h.order(8), (std::vector<QString>{"C", "C chip", "B", "B chip", "A", "A chip", "D", "D chip"}));
}

// The row with the keys leaves: they go to the row after it, or to the one
// before when it was the last; a row that only moves keeps them.
TEST(KeyedAnimatedList, TheKeysOfALeavingRowGoToItsNeighbour) {
  struct Case {
    const char* name;
    const char* focused;
    std::vector<QString> next;
    const char* lands;
  };
  const Case cases[] = {
      {"middle row closes", "B", {"A", "C"}, "C"},
      {"its own control had them", "B chip", {"A", "C"}, "C"},
      {"last row closes", "C", {"A", "B"}, "B"},
      {"the row moves", "B", {"B", "C", "A"}, "B"},
      {"another row closes", "B", {"B", "C"}, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVirtualClock clock;
    KeyRows h({"A", "B", "C"});
    QWidget* start = h.window.findChild<QWidget*>(c.focused);
    ASSERT_NE(start, nullptr);
    start->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(h.focused(), c.focused);
    h.list->setKeys(c.next);
    EXPECT_EQ(h.focused(), c.lands);
    clock->pumpFor(milliseconds(500));
    EXPECT_EQ(h.focused(), c.lands);
  }
}

// More than fifty changes at once show the new rows at once: the keys go
// to the row now at the place of theirs.
TEST(KeyedAnimatedList, TheKeysOfARowReplacedAtOnceStayAtItsPlace) {
  ScopedVirtualClock clock;
  KeyRows h({"A", "B", "C"});
  h.rows["B"]->setFocus(Qt::TabFocusReason);
  std::vector<QString> next = many("n", 60);
  h.list->setKeys(next);
  clock->pumpFor(milliseconds(500));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(h.focused(), "n1");
}
}  // namespace
}  // namespace quorvex::ui
