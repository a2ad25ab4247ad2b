// RecordGroupedList: a page's records in collapsible groups, each titled by
// its key ("Other" for the empty key) with its count, an optional icon and
// trailing text. Every group starts closed; a new grouping starts afresh.
#pragma once

#include "app/features/records/record_filter_state.h"
#include "app/ui_toolkit/lists/sliver.h"
#include "app/ui_toolkit/rows/collapsible_section.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QResizeEvent>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::views {

struct RecordGroupedOptions {
  ui::ScrollController* controller = nullptr;
  ui::EdgeInsets padding;
  double estimatedExtent = 100;
  // The title of the group with the empty key.
  QString otherTitle = QStringLiteral("Other");
};

template <class T>
class RecordGroupedList : public ui::View {
 public:
  using Groups = std::shared_ptr<const std::vector<RecordGroup<T>>>;
  using ItemBuilder = std::function<QWidget*(const T& record, std::size_t indexInGroup)>;
  using IconOf = std::function<ui::GlyphPtr(const RecordGroup<T>&)>;
  using TrailingOf = std::function<QString(const RecordGroup<T>&)>;

  RecordGroupedList(ItemBuilder itemBuilder, RecordGroupedOptions options, IconOf iconOf = nullptr,
                    TrailingOf trailingOf = nullptr, QWidget* parent = nullptr)
      : ui::View(parent), itemBuilder_(std::move(itemBuilder)), iconOf_(std::move(iconOf)),
        trailingOf_(std::move(trailingOf)), options_(std::move(options)) {}
  // The view goes before the members do: left to the QWidget base it would be deleted after
  // padding_, whose raw pointer it was given.
  ~RecordGroupedList() override { drop(); }

  // New groups; a different grouping builds the list anew (all closed).
  void setGroups(Groups groups, RecordGrouping grouping) {
    if (!groups) groups = std::make_shared<const std::vector<RecordGroup<T>>>();
    // Stored before the view hears of it: headers() and the entry builder both read groups_.
    groups_ = std::move(groups);
    // The same grouping keeps the view and only gives it new headers; the first call, or another
    // grouping, builds a view.
    if (!view_ || grouping_ != grouping) {
      grouping_ = grouping;
      build();
    } else {
      view_->setGroups(headers());
    }
  }
  void setPadding(const ui::EdgeInsets& padding) {
    // Kept in the options too, so that a later build() starts with it. padding_ and view_ are made
    // and dropped together, so testing one covers both.
    options_.padding = padding;
    if (padding_ && padding_->padding() != padding) {
      padding_->setPadding(padding);
      view_->relayout();
    }
  }
  const Groups& groups() const { return groups_; }
  std::optional<RecordGrouping> grouping() const { return grouping_; }
  ui::SliverCollapsibleGroups* view() const { return view_; }

  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, c.maxHeight)); }

 protected:
  void layoutChildren() override {
    if (view_) view_->setGeometry(rect());
  }

 private:
  std::vector<ui::CollapsibleGroup> headers() const {
    std::vector<ui::CollapsibleGroup> out;
    out.reserve(groups_->size());
    for (const auto& g : *groups_) {
      ui::CollapsibleGroup h;
      // The key tells groups apart; an empty key is a group of its own.
      h.key = QStringLiteral("k:") + QString::fromStdString(g.key);
      // With the default title, a group whose key is really "Other" looks like the empty one, but
      // their keys stay apart: "k:Other" and "k:".
      h.title = g.key.empty() ? options_.otherTitle : QString::fromStdString(g.key);
      h.count = g.records.size();
      if (iconOf_) h.icon = iconOf_(g);
      if (trailingOf_) h.trailing = trailingOf_(g);
      out.push_back(std::move(h));
    }
    return out;
  }
  void drop() {
    // The view first, as it was given a raw pointer to padding_; deleting it also clears view_,
    // and deleting a null one does nothing.
    delete view_.data();
    padding_.reset();
  }
  void build() {
    drop();
    auto* v = new ui::SliverCollapsibleGroups(
        headers(),
        [this](std::size_t group, std::size_t entry) -> QWidget* {
          // Reads groups_ when the view asks, not a copy from build(), so the same view serves
          // later groups. An index that the present groups don't have gives an empty widget rather
          // than a read past the end.
          if (!groups_ || group >= groups_->size() || entry >= (*groups_)[group].records.size()) return new QWidget();
          return itemBuilder_((*groups_)[group].records[entry], entry);
        },
        true, options_.estimatedExtent, this);
    padding_ = std::make_unique<ui::SliverPadding>(options_.padding, &v->sliver());
    v->setSlivers({padding_.get()});
    if (options_.controller) v->setController(options_.controller);
    // Placed and shown by hand: build() can run long after the last layoutChildren(), and Qt keeps
    // a child made under a visible parent hidden until show().
    v->setGeometry(rect());
    v->show();
    view_ = v;
  }

  ItemBuilder itemBuilder_;
  IconOf iconOf_;
  TrailingOf trailingOf_;
  RecordGroupedOptions options_;
  Groups groups_;
  std::optional<RecordGrouping> grouping_;
  QPointer<ui::SliverCollapsibleGroups> view_;
  std::unique_ptr<ui::SliverPadding> padding_;
};

}  // namespace quorvex::views
