// KeyedAnimatedList: a list the app replaces wholesale from time to time;
// the difference by key is animated: new rows unfold and fade in, removed
// rows fold and fade out just above the row that followed them, and rows
// that changed place slide there. More than 50 rows entering and leaving
// together are shown at once instead.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

enum class KeyedPhase { settled, entering, leaving };

struct KeyedEntry {
  QString key;
  KeyedPhase phase = KeyedPhase::settled;
  bool operator==(const KeyedEntry&) const = default;
};

struct KeyedDiff {
  std::vector<KeyedEntry> entries;
  bool replaced = false;  // too many changes: shown at once
  bool animate = false;   // some entry enters or leaves
};

inline constexpr std::size_t kKeyedMaxAnimatedChanges = 50;

// The entries after `current` (already settled) meets the new keys. A key
// given twice counts once, at its first place.
KeyedDiff keyedDiff(const std::vector<KeyedEntry>& current, const std::vector<QString>& next);
// The same with `byKey`, the index of each key in `current`.
KeyedDiff keyedDiff(const std::vector<KeyedEntry>& current, const std::vector<QString>& next,
                    const std::unordered_map<QString, std::size_t>& byKey);
// Drops leaving entries and settles the rest.
std::vector<KeyedEntry> settleKeyed(const std::vector<KeyedEntry>& entries);

// How a row that moved in the content slides: the shift at the start,
// eased out to 0 over the slide.
double slideTranslation(double startTranslation, bool holding, bool running, double controllerValue);

class KeyedRow;

class KeyedAnimatedList : public OrmellListView {
 public:
  using RowBuilder = std::function<QWidget*(const QString& key)>;
  struct Args {
    std::vector<QString> keys;
    RowBuilder itemBuilder;
    // Shows the item of `key` in content built for another key, in place;
    // false (or none): a row is built anew. A row the list let go (scrolled
    // away, its key gone) is offered this way before one is made.
    std::function<bool(QWidget* content, const QString& key)> rebind;
    // Placed below every row but the last (made per row).
    std::function<QWidget*()> separator;
    double estimatedExtent = 56;
    int durationMs = 300;
    EdgeInsets padding;
    // A list resting at its start stays there as its rows move (a ranking).
    bool keepStart = false;
    // Its offset stays wherever it is when the keys only change places (a
    // ranking by a value that changes at every poll): OrmellListView.
    bool stillOnReorder = false;
  };
  explicit KeyedAnimatedList(Args args, QWidget* parent = nullptr);
  ~KeyedAnimatedList() override;

  // A new list of keys: the difference animates.
  void setKeys(const std::vector<QString>& keys);
  // The same with `lastIndex`, for each key its index in the keys given
  // last (kNewKey: not among them), as a caller that tracks its keys knows
  // it: a right guess costs a pointer compare instead of a hash look-up,
  // and a wrong one (or kNewKey) falls back to the look-up. Only keys that
  // enter or leave are hashed then.
  static constexpr std::size_t kNewKey = static_cast<std::size_t>(-1);
  void setKeys(const std::vector<QString>& keys, const std::vector<std::size_t>& lastIndex);
  const std::vector<KeyedEntry>& entries() const { return entries_; }
  int generation() const { return generation_; }
  bool transitionRunning() const;
  double entering() const;
  double leaving() const;
  KeyedRow* rowOf(const QString& key) const;

 private:
  static OrmellListView::Options listOptions(KeyedAnimatedList* self, const Args& args);
  using Positions = std::unordered_map<QString, std::size_t>;
  // Applies keys that are the entries' own, at most reordered (answers
  // false, doing nothing, for any other change); `indexOf`: each key's
  // index in the entries.
  bool movedOnly(const std::vector<QString>& keys, const std::vector<std::size_t>& indexOf);
  // `positionsIndexed`: positions_ and where_ already tell where each
  // entry now is; `reordered`: the same keys in a new order.
  void replaceEntries(std::vector<KeyedEntry> next, bool positionsIndexed = false, bool reordered = false);
  void settle();
  // Drops the leaving entries and settles the rest, their positions moved
  // through where_ (only the leaving keys are hashed).
  void settleInPlace();
  void indexPositions();
  void tick();
  QWidget* buildRow(std::size_t index, QWidget* recycled);
  // Tab reads the rows as they stand, whatever order they were made or
  // taken again in.
  void orderRowStops();
  // The row with the keys, if any: its item and key.
  std::optional<std::pair<std::size_t, QString>> focusedRow() const;
  // The keys were in the row of `was`: when that row leaves (or went), they
  // go to its neighbour, the row after it (else the one before).
  void keepFocusNear(const std::pair<std::size_t, QString>& was);
  Args args_;
  std::vector<KeyedEntry> entries_;
  Positions positions_;
  // Per entry, its value in positions_ (nodes stay put as the map grows):
  // positions are moved without hashing the keys again.
  std::vector<std::size_t*> where_;
  int generation_ = 0;
  std::unique_ptr<AnimationController> transition_;
};

// One row: its presence (height × a, faded) and its slide after a move.
class KeyedRow : public View {
 public:
  KeyedRow(QString key, QWidget* content, QWidget* separator, QWidget* parent = nullptr);
  ~KeyedRow() override;
  const QString& key() const { return key_; }
  // Taken for another key: no slide from where it stood for the old one.
  void rekey(QString key);
  void setPresence(std::optional<double> presence);
  std::optional<double> presence() const { return presence_; }
  void setSeparatorShown(bool shown);
  // A new generation: remember where the row was.
  void setGeneration(int generation, double contentOffset);
  // After the list placed the row: starts a slide when it moved.
  // `shifted`: how far the scroll offset moved since the generation began,
  // with the rows it kept on screen (where they were moves as much).
  void settlePendingMove(double contentOffset, double shifted = 0);
  double translation() const;
  bool holding() const { return holding_; }
  double startTranslation() const { return start_; }
  QWidget* content() const { return content_; }
  // Where the list rests the row (its slide moves it from there).
  void setBase(double y);
  int base() const { return baseY_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void applyTranslation();
  QString key_;
  QWidget* content_;
  QWidget* separator_;
  bool separatorShown_ = true;
  std::optional<double> presence_;
  int generation_ = 0;
  std::optional<double> lastOffset_, pendingOld_;
  double start_ = 0;
  bool holding_ = false;
  std::unique_ptr<AnimationController> slide_;
  int baseY_ = 0;
};

}  // namespace quorvex::ui
