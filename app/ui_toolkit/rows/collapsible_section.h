// Collapsible groups: a list of groups, each a header row followed by its
// entry rows; a header opens and closes its group in 240 ms, the chevron
// turning while the group's first screenful of entries unfolds or folds as
// one block before the real rows replace it.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/view.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvex::ui {

struct CollapsibleGroup {
  QString key;
  QString title;
  std::size_t count = 0;
  GlyphPtr icon;          // shown before the title
  QString trailing;       // shown after the title, in tabular figures
};

enum class CollapsibleRowKind { header, unfolding, entry };
struct CollapsibleRow {
  CollapsibleRowKind kind;
  std::size_t group;
  std::size_t entry = 0;
  bool operator==(const CollapsibleRow&) const = default;
};

// The rows of the list: a header per group, then one unfolding block while
// the group animates, else its entries when it is open.
std::vector<CollapsibleRow> collapsibleRows(const std::vector<CollapsibleGroup>& groups,
                                            const std::set<QString>& open, const std::set<QString>& animating,
                                            bool collapsible);
// The unfolding block: n entries built, spread as a run of `total`.
struct UnfoldBlock {
  std::size_t entries;
  double total;
};
UnfoldBlock unfoldBlockFor(std::size_t count, double screenHeight, double estimatedExtent);

inline constexpr int kCollapsibleMs = 240;

// The header row: title, " (count)", optional icon and trailing text, and a
// chevron that points right when closed and down when open.
class CollapsibleHeader : public View {
 public:
  CollapsibleHeader(CollapsibleGroup group, std::function<void()> onToggle, QWidget* parent = nullptr);
  void setAnimationValue(double value);  // 0 closed … 1 open
  double animationValue() const { return value_; }
  // The chevron's turn: −0.25 closed … 0 open.
  double chevronTurns() const { return -0.25 * (1 - value_); }
  bool enabled() const { return onToggle_ != nullptr; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  CollapsibleGroup group_;
  std::function<void()> onToggle_;
  double value_ = 0;
  bool focusHighlight_ = false;
};

class SliverCollapsibleGroups : public ScrollView {
 public:
  using EntryBuilder = std::function<QWidget*(std::size_t group, std::size_t entry)>;
  SliverCollapsibleGroups(std::vector<CollapsibleGroup> groups, EntryBuilder builder, bool collapsible,
                          double estimatedExtent, QWidget* parent = nullptr);
  ~SliverCollapsibleGroups() override;

  void setCollapsible(bool collapsible);
  void setGroups(std::vector<CollapsibleGroup> groups);
  void toggle(const QString& key);
  bool isOpen(const QString& key) const;
  const std::vector<CollapsibleRow>& rows() const { return rows_; }
  std::size_t controllerCount() const { return controllers_.size(); }
  const AnimationController* controllerOf(const QString& key) const;
  // The entries the unfolding block of a group builds now, and its total.
  std::optional<UnfoldBlock> unfoldingBlock(const QString& key) const;
  SliverOrmellList& sliver() { return *list_; }

 private:
  bool openWith(const QString& key, bool collapsible) const;
  void move(const QString& key, bool open);
  void settle(const QString& key);
  void rebuildRows();
  QString rowKeyOf(std::size_t index) const;
  std::vector<QVariant> headerDependencies(const CollapsibleGroup& group) const;
  static CollapsibleHeader* headerIn(QWidget* row);
  QWidget* buildRow(std::size_t index);
  QWidget* buildEntry(std::size_t group, std::size_t entry);
  std::vector<CollapsibleGroup> groups_;
  EntryBuilder builder_;
  bool collapsible_;
  double estimate_;
  std::set<QString> open_;
  std::map<QString, std::unique_ptr<AnimationController>> controllers_;
  std::vector<CollapsibleRow> rows_;
  std::map<QString, std::size_t> rowIndex_;
  int generation_ = 0;
  std::unique_ptr<SliverOrmellList> list_;
  std::unique_ptr<SliverPadding> padding_;
};

}  // namespace quorvex::ui
