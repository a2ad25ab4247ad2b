// The sheet that picks one value out of a known set: titled sections, a
// check mark on every row equal to the current value (the first of them
// scrolled into view once), a search once the set is long, and the caller's
// action on every pick. In remove-on-select mode each picked row slides out
// and the sheet closes itself on the last one.
//
// Put it in a sheet with the toolkit's sheet routes. The current value is
// read through `selectedOf` on every rebuild; a caller that watches a cell
// calls refresh() when it changes.
#pragma once

#include "app/common/task.h"
#include "app/common/text_helpers.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/view.h"
#include "app/views/page_host.h"
#include "app/views/scaffold.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvex::ui {
class EntryTransitions;
class ListController;
class NullStatus;
class NullStatusSwitcher;
class ScrollController;
class ScrollView;
class SliverOrmellList;
class WidgetSliver;
class SliverPadding;
class Sliver;
}  // namespace quorvex::ui

namespace quorvex::views {

template <class T>
struct SelectionSection {
  std::optional<QString> title;  // none: a section gap, no header
  std::vector<T> items;
  // A second line per row; also searched.
  std::function<std::optional<QString>(QWidget* context, const T& item)> subtitleOf{};
};

template <class T>
struct SelectionSheetArgs {
  QString title;
  std::vector<SelectionSection<T>> sections;
  std::function<QString(const T&)> labelOf;
  // Replaces the label view (the font picker draws each label in its font).
  std::function<QWidget*(const T& item, QWidget* label)> itemDecorator{};
  // The current value, or none (remove-on-select callers return none).
  std::function<std::optional<T>()> selectedOf{};
  std::function<void(const T&)> onSelected;
  std::optional<QString> emptyText;
  // Shown instead of the list while the caller still loads its choices
  // (deferred 400 ms).
  std::function<ui::NullStatus*()> status{};
  bool removeOnSelect = false;
};

// The sheet without its item type: values are numbered by equality.
class SelectionSheetBase : public PageHost {
 public:
  ~SelectionSheetBase() override;

  Scaffold* scaffold() const { return scaffold_; }
  // Reads the current value and the status again.
  void refresh();
  // The text typed into the search (the scaffold calls it).
  void handleSearch(const QString& text);

  // What the sheet shows now (tests read these).
  bool offersSearch() const;
  std::size_t matchingCount() const;
  // Rows in view order: (section, item index, value number).
  struct ShownRow {
    std::size_t section;
    std::size_t index;
    std::size_t value;
  };
  std::vector<ShownRow> shownRows() const;
  // The row widget of a shown row (null while not built).
  QWidget* rowWidget(std::size_t section, std::size_t index) const;
  // Whether that row is marked and carries the focus target.
  bool rowSelected(std::size_t section, std::size_t index) const;
  bool rowIsFocusTarget(std::size_t section, std::size_t index) const;
  bool revealed() const { return revealed_; }
  bool leaving(std::size_t value) const;
  bool left(std::size_t value) const { return left_.count(value) != 0; }
  ui::ScrollView* scrollView() const { return scroll_; }
  ui::NullStatusSwitcher* switcher() const { return switcher_; }
  // How often the sheet asked to be closed (remove-on-select's last pick).
  int closeRequests() const { return closeRequests_; }
  // A pick as a tap on a row does it.
  void pick(std::size_t value);
  // Return in the search field: the first result is the pick.
  void submitSearch();

 protected:
  struct Section {
    std::optional<QString> title;
    std::vector<std::size_t> values;  // value numbers, in order
  };
  struct Model {
    QString title;
    std::vector<Section> sections;
    std::function<QString(std::size_t value)> label;
    std::function<std::optional<QString>(QWidget* context, std::size_t section, std::size_t value)> subtitle;
    std::function<QWidget*(std::size_t value, QWidget* label)> decorate;
    std::function<std::optional<std::size_t>()> selected;
    std::function<void(std::size_t value)> onSelected;
    std::optional<QString> emptyText;
    std::function<ui::NullStatus*()> status;
    bool removeOnSelect = false;
  };
  explicit SelectionSheetBase(QWidget* parent);
  void setModel(Model model);

 private:
  struct Matching {
    std::size_t section;  // in the model
    std::vector<std::size_t> indices;  // item indices kept, in order
    bool operator==(const Matching&) const = default;
  };
  std::vector<Matching> matchingSections() const;
  void rebuild();
  void rebuildBody();
  void refreshRows();
  QWidget* buildRow(std::size_t m, std::size_t k, QWidget* recycled);
  void revealSelected(std::size_t index);
  void handleLeft(const QString& key);
  void closeSheet();
  std::size_t totalCount() const;

  Model model_;
  SearchQuery query_;
  std::set<std::size_t> left_;
  bool revealed_ = false;
  std::vector<Matching> matching_;
  std::optional<std::size_t> selected_;
  std::optional<std::pair<std::size_t, std::size_t>> located_;  // (matching section, position)
  Scaffold* scaffold_ = nullptr;
  QPointer<ui::NullStatusSwitcher> switcher_;
  QPointer<ui::ScrollView> scroll_;
  std::unique_ptr<ui::ListController> listController_;
  std::unique_ptr<ui::ScrollController> scrollController_;
  int closeRequests_ = 0;
  std::vector<ui::SliverOrmellList*> lists_;
  QPointer<QWidget> focusRow_;
  std::unique_ptr<ui::EntryTransitions> transitions_;
  bool building_ = false;
  TaskScope tasks_;
};

template <class T>
class SelectionSheet : public SelectionSheetBase {
 public:
  explicit SelectionSheet(SelectionSheetArgs<T> args, QWidget* parent = nullptr) : SelectionSheetBase(parent) {
    setArgs(std::move(args));
  }

  // New choices or callbacks; what was picked and typed stays.
  void setArgs(SelectionSheetArgs<T> args) {
    args_ = std::move(args);
    values_.clear();
    Model m;
    m.title = args_.title;
    for (const auto& s : args_.sections) {
      Section out;
      out.title = s.title;
      for (const T& item : s.items) out.values.push_back(numberOf(item, true));
      m.sections.push_back(std::move(out));
    }
    m.label = [this](std::size_t v) { return args_.labelOf ? args_.labelOf(values_[v]) : QString(); };
    m.subtitle = [this](QWidget* context, std::size_t s, std::size_t v) -> std::optional<QString> {
      const auto& fn = args_.sections[s].subtitleOf;
      if (!fn) return std::nullopt;
      return fn(context, values_[v]);
    };
    if (args_.itemDecorator)
      m.decorate = [this](std::size_t v, QWidget* label) { return args_.itemDecorator(values_[v], label); };
    m.selected = [this]() -> std::optional<std::size_t> {
      if (!args_.selectedOf) return std::nullopt;
      const std::optional<T> value = args_.selectedOf();
      if (!value) return std::nullopt;
      const std::size_t n = numberOf(*value, false);
      if (n == values_.size()) return std::nullopt;
      return n;
    };
    m.onSelected = [this](std::size_t v) {
      // A copy: the action may replace this sheet's arguments.
      const T value = values_[v];
      if (args_.onSelected) args_.onSelected(value);
    };
    m.emptyText = args_.emptyText;
    m.status = args_.status;
    m.removeOnSelect = args_.removeOnSelect;
    setModel(std::move(m));
  }
  const SelectionSheetArgs<T>& args() const { return args_; }
  const T& valueOf(std::size_t number) const { return values_[number]; }

 private:
  // The number of the first equal value (added when `add`, else size()).
  std::size_t numberOf(const T& value, bool add) {
    for (std::size_t i = 0; i < values_.size(); ++i)
      if (values_[i] == value) return i;
    if (!add) return values_.size();
    values_.push_back(value);
    return values_.size() - 1;
  }

  SelectionSheetArgs<T> args_;
  std::vector<T> values_;
};

}  // namespace quorvex::views
