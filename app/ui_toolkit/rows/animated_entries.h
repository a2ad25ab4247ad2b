// Entries that animate in and out: EntryTransitions keeps one controller
// per key; keepLeaving keeps removed entries at their old place until they
// are gone; AnimatedEntries is a column of keyed views whose additions grow
// and fade in and whose removals fade and collapse; generateAnimatedSection
// is the animated form of a grouped section. UnfoldEntryTransition spreads
// rows out from under a header.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvex::ui {

// Removed keys stay right before the key that followed them in `old`;
// removed keys at the end stay at the end. A key given twice counts once.
std::vector<QString> keepLeaving(const std::vector<QString>& old, const std::vector<QString>& next);

class EntryTransitions {
 public:
  explicit EntryTransitions(QObject* owner, std::function<void(const QString&)> onLeft);
  ~EntryTransitions();
  EntryTransitions(const EntryTransitions&) = delete;
  EntryTransitions& operator=(const EntryTransitions&) = delete;

  std::vector<QString> sync(const std::vector<QString>& old, const std::vector<QString>& next, Duration duration);
  void leave(const QString& key, Duration duration);
  bool isLeaving(const QString& key) const { return leaving_.count(key) != 0; }
  AnimationController* animationOf(const QString& key) const;
  ItemPosition positionOf(const QString& key) const;
  void place(const std::vector<QString>& keys, std::size_t trailing = 0);
  std::size_t controllerCount() const { return controllers_.size(); }
  void dispose();

 private:
  AnimationController* take(const QString& key, double value);
  QObject* owner_;
  std::function<void(const QString&)> onLeft_;
  std::map<QString, std::unique_ptr<AnimationController>> controllers_;
  std::set<QString> leaving_;
  std::map<QString, ItemPosition> positions_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// A row's enter/leave look: height × ease-in-out cubic of the value from the
// top, content faded in over the second half; no input while leaving.
class AnimatedEntries;

class EntryTransition : public View {
 public:
  EntryTransition(QWidget* child, QWidget* parent = nullptr);
  void setAnimation(AnimationController* controller, bool leaving);
  QWidget* child() const { return child_; }
  double heightFactor() const;
  double opacity() const;
  QSizeF measure(const BoxConstraints& constraints) const override;
  void sync();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  QWidget* child_;
  AnimationController* controller_ = nullptr;
  bool leaving_ = false;
};

// Index i of a run of `count` rows unfolding from a header along `value`.
struct UnfoldLook {
  double dy;       // in the row's own heights (−(i + 0.5) … 0)
  double opacity;
};
UnfoldLook unfoldLookAt(double value, std::size_t index, double count);
// The unfolding curve: ease-out cubic forward, ease-in cubic in reverse.
double unfoldCurveValue(const AnimationController& controller);

class UnfoldEntryTransition : public View {
 public:
  UnfoldEntryTransition(const AnimationController* animation, std::size_t index, double count, QWidget* child,
                        QWidget* parent = nullptr);
  QSizeF measure(const BoxConstraints& constraints) const override;
  UnfoldLook look() const;
  void sync();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  const AnimationController* animation_;
  std::size_t index_;
  double count_;
  QWidget* child_;
};

class AnimatedEntries : public View {
 public:
  struct Entry {
    QString key;
    QWidget* view = nullptr;
  };
  AnimatedEntries(std::vector<Entry> entries, bool grouped, QWidget* parent = nullptr);
  ~AnimatedEntries() override;
  void setEntries(std::vector<Entry> entries);
  // The keys on screen, leaving ones included, in order.
  std::vector<QString> displayedKeys() const;
  EntryTransition* rowOf(const QString& key) const;
  EntryTransitions& transitions() { return transitions_; }
  // A row's height changed: lay the column out again.
  void relayoutRows();
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void handleLeft(const QString& key);
  void rebuild();
  void place();
  bool grouped_;
  EntryTransitions transitions_;
  std::vector<QString> displayed_;
  std::vector<QString> current_;
  std::map<QString, EntryTransition*> rows_;
};

// The animated twin of generateSection.
QWidget* generateAnimatedSection(std::vector<AnimatedEntries::Entry> entries, std::optional<QString> title,
                                 std::optional<QString> footer = std::nullopt);

}  // namespace quorvex::ui
