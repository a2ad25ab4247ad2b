// The list views the app's screens use: SliverOrmellList is the list as a
// sliver (for scroll views made of several slivers), OrmellListView a whole
// scrolling list whose only sliver is one, inside its padding. Rows are real
// widgets; collected rows are recycled, rows under a KeepScope are kept.
#pragma once

#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/lists/sliver_child_list.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvex::ui {

class SliverOrmellList : public Sliver {
 public:
  // Returns the row for an item, re-using a collected row when given one.
  using ItemBuilder = std::function<QWidget*(std::size_t index, QWidget* recycled)>;

  struct Options {
    std::size_t itemCount = 0;
    ItemBuilder itemBuilder = {};
    // The gap between neighbouring items (negative counts as 0).
    double spacing = 0;
    // A fixed extent for every item: with spacing 0 the list takes the
    // fixed-extent path (nothing measured, no controller).
    std::optional<double> itemExtent = std::nullopt;
    double estimatedExtent = 64;
    // After the items changed (itemsChanged), finds an item's new index by
    // the key it was built with, so that a moved row keeps its widget.
    std::function<std::optional<std::size_t>(const QString& key)> findChildIndexCallback = {};
    // The key of the item at an index, read when its row is built.
    std::function<QString(std::size_t index)> keyOf = {};
    ListController* controller = nullptr;
  };

  // Rows are children of `host` (the scroll view that shows the list).
  SliverOrmellList(Options options, QWidget* host);
  ~SliverOrmellList() override;
  SliverOrmellList(const SliverOrmellList&) = delete;
  SliverOrmellList& operator=(const SliverOrmellList&) = delete;

  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;
  void visitChildren(const std::function<void(Sliver&)>& visit) override;
  int placeWidgets(WidgetPlacer& placer) override;

  const Options& options() const { return options_; }
  std::size_t itemCount() const { return count_; }
  // A new count; items that stay keep their rows and extents.
  void setItemCount(std::size_t count);
  // The items changed (moved, inserted, removed) and there are `count` now.
  // With findChildIndexCallback a live row whose key stays among the rows
  // shown moves with it, and the places left take the other rows, rebound
  // for the items now there; when most keys moved together (items arrived
  // before them) the rows shown move with them. Without it every live row
  // is built again for the item now at its index. `followMoves` false: the
  // rows shown stay at their places even then (a list about to show its
  // start again).
  void itemsChanged(std::size_t count, bool followMoves = true);

  // The layout object: a variable-extent list, or the fixed-extent one.
  SliverChildList& list() { return *list_; }
  const SliverChildList& list() const { return *list_; }
  SuperSliverList* superList() const { return super_; }
  bool isFixedExtent() const { return super_ == nullptr; }

  QWidget* rowFor(std::size_t item) const;
  // The item whose row covers `main` (from the viewport's leading edge).
  std::optional<std::size_t> itemAtPaintOffset(double main) const;
  // The list's children are items and, with spacing, gaps (odd children).
  std::size_t childIndexForItem(std::size_t item) const { return gaps() ? item * 2 : item; }
  // The accessibility index of child k: its item, none for a gap.
  std::optional<std::size_t> semanticIndexForChild(std::size_t k) const;
  std::size_t semanticChildCount() const { return count_; }
  // The live item rows in item order, with their items.
  std::vector<std::pair<std::size_t, QWidget*>> liveRows() const;
  // The item of a live or kept row.
  std::optional<std::size_t> itemOfRow(const QWidget* row) const;

 private:
  class Source;
  bool gaps() const { return options_.spacing > 0; }

  Options options_;
  QWidget* host_;
  std::size_t count_ = 0;
  std::unique_ptr<Source> source_;
  std::unique_ptr<SliverChildList> list_;
  SuperSliverList* super_ = nullptr;
};

// A box sliver showing one widget (a section header): its extent is the
// widget's measured size along the axis at the tight cross-axis extent.
class WidgetSliver : public Sliver {
 public:
  // The widget becomes a child of `host`.
  WidgetSliver(QWidget* widget, QWidget* host);
  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;
  int placeWidgets(WidgetPlacer& placer) override;
  QWidget* widget() const { return widget_; }

 private:
  QWidget* widget_;
  double extent_ = 0;
};

// A lazily built list of row widgets: one SliverOrmellList inside a padding.
class OrmellListView : public ScrollView {
 public:
  using ItemBuilder = SliverOrmellList::ItemBuilder;

  struct Options : SliverOrmellList::Options {
    EdgeInsets padding;
    ScrollAxis scrollDirection = ScrollAxis::vertical;
    // Item 0 at the bottom (or right) edge, offsets growing towards the top.
    bool reverse = false;
    bool shrinkWrap = false;
    std::optional<double> cacheExtent;
    // When the items change, rows keep their place on screen so that a
    // reader's rows do not jump. With this set a list resting at its start
    // stays there instead: for a ranking, whose first rows are the ones to
    // see, and whose top rows would otherwise be followed far down.
    bool keepStart = false;
    // The same at the end, while this holds: a feed following its newest
    // records there, whose rows would otherwise stay on the records they
    // showed once as many leave the other end as join this one.
    std::function<bool()> keepEnd;
    // Scrolled anywhere, the offset stays when the same items only change
    // places: in a ranking by a value that changes at every poll, the rows
    // on screen may all move together (two halves trading places) without
    // anything arriving before them, and following them would jump the
    // reader a hundred rows away.
    bool stillOnReorder = false;
  };

  explicit OrmellListView(Options options, QWidget* parent = nullptr);
  ~OrmellListView() override;

  void setItemCount(std::size_t count);
  // `reordered`: the same items in a new order, none came or went.
  void itemsChanged(std::size_t count, bool reordered = false);
  SliverOrmellList& sliver() { return *sliver_; }
  const SliverOrmellList& sliver() const { return *sliver_; }
  SliverChildList& list() { return sliver_->list(); }
  SliverPadding& padding() { return *padding_; }
  // The item whose row covers the viewport's centre, or none.
  std::optional<std::size_t> centreIndex() const;
  QWidget* rowFor(std::size_t item) const { return sliver_->rowFor(item); }
  std::size_t semanticChildCount() const { return sliver_->semanticChildCount(); }

 private:
  std::unique_ptr<SliverOrmellList> sliver_;
  std::unique_ptr<SliverPadding> padding_;
  bool keepStart_ = false;
  std::function<bool()> keepEnd_;
  bool stillOnReorder_ = false;
};

// Accessibility of the toolkit's lists: a list whose children are its live
// item rows in item order (gaps, the scrollbar and the pill are not there).
void installListAccessibility();

}  // namespace quorvex::ui
