// DecorationListItem: the standard row of grouped lists, a ListRow on a
// tappable card whose corners follow the row's ItemPosition, with the
// hairline separator under it, adjusted while its list sorts or while it is
// the lifted copy of a drag. SelectedDecorationListItem adds a check box for
// multi-selection; DisclosureIndicator is the chevron of rows that open a page.
#pragma once

#include "app/ui_toolkit/view.h"

#include <QMarginsF>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

class Card;
class Checkbox;
class InteractionStatesController;
class ListRow;
class ListRowSeparator;
class SortableTrailing;

class DecorationListItem : public View {
 public:
  struct Args {
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    QWidget* leading = nullptr;
    QWidget* trailing = nullptr;
    bool selected = false;
    std::optional<double> horizontalGap;
    std::optional<QMarginsF> padding;
    std::function<void()> onTap;
    std::optional<double> minVerticalPadding;
    bool error = false;
  };
  explicit DecorationListItem(Args args, QWidget* parent = nullptr);
  ~DecorationListItem() override;

  void setSelected(bool selected);
  void setOnTap(std::function<void()> onTap);
  // The error look only: the row's views keep their parents, focus and
  // selection.
  void setError(bool error);

  Card* card() const { return card_; }
  ListRow* row() const { return row_; }
  ListRowSeparator* separator() const { return separator_; }
  SortableTrailing* sortableTrailing() const { return sortable_; }
  InteractionStatesController& states() { return *states_; }
  bool dragged() const { return dragged_; }
  bool sorting() const { return sorting_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void rebuild();
  Args args_;
  std::unique_ptr<InteractionStatesController> states_;
  QWidget* holder_ = nullptr;
  Card* card_ = nullptr;
  ListRow* row_ = nullptr;
  ListRowSeparator* separator_ = nullptr;
  SortableTrailing* sortable_ = nullptr;
  bool dragged_ = false, sorting_ = false;
  bool rebuilding_ = false;
};

class SelectedDecorationListItem : public DecorationListItem {
 public:
  struct Args {
    bool selected = false;
    bool selecting = false;
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    std::function<void()> onToggle;
    std::function<void()> onTap;
    std::optional<double> horizontalGap;
    bool error = false;
    std::optional<double> minVerticalPadding;
  };
  explicit SelectedDecorationListItem(Args args, QWidget* parent = nullptr);
  void setSelecting(bool selecting);
  void setItemSelected(bool selected);
  Checkbox* checkbox() const { return checkbox_; }

 private:
  SelectedDecorationListItem(const Args& args, Checkbox* checkbox, QWidget* parent);
  static DecorationListItem::Args itemArgs(const Args& args, Checkbox* checkbox);
  Args args_;
  Checkbox* checkbox_;
};

// A 48 × 48 box around the right-pointing chevron, mirrored in right-to-left text.
class DisclosureIndicator : public View {
 public:
  explicit DisclosureIndicator(QWidget* parent = nullptr);
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  QWidget* icon_;
};

}  // namespace quorvex::ui
