// The page on which a proxy group's icon is chosen: suggestions matched to
// the group's name and the icons used before, one source per icon set, a
// search across them, a typed link and the current icon with its remove
// button. It answers the chosen URL, "" for Remove, or nothing.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/common/task.h"
#include "app/common/text_helpers.h"
#include "app/features/custom_groups/icon_sources.h"
#include "app/models/resources.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

class QWidget;

namespace quorvex::ui {
class ArrivalCacheExtent;
class PressSurface;
}  // namespace quorvex::ui

namespace quorvex::views {
class Scaffold;
}

namespace quorvex::pages {

// Icons in a grid of tiles at most 88 px wide, 8 px apart, 16 px from the
// sides, built a row at a time as the rows come into view; a tap selects,
// a secondary click or a long press deletes (each when given).
class SliverIconGrid {
 public:
  using Step = std::function<void(const IconSetIcon&)>;
  // Rows are children of `host`, the scroll view that shows the grid.
  SliverIconGrid(IconList icons, std::string value, Step onSelect, Step onDelete, std::string localImage,
                 QWidget* host);
  ~SliverIconGrid();
  SliverIconGrid(const SliverIconGrid&) = delete;
  SliverIconGrid& operator=(const SliverIconGrid&) = delete;

  static int columnsFor(double width);
  static double tileHeight();
  ui::Sliver& sliver();
  // The rows flow again when the width changes the column count.
  void setWidth(double width);
  int columns() const { return columns_; }
  std::size_t rowCount() const;
  const IconList& icons() const { return icons_; }
  // The tile of an icon while its row is built, else null.
  QWidget* tileAt(std::size_t index) const;
  ui::PressSurface* squareAt(std::size_t index) const;
  std::size_t builtTiles() const;

 private:
  QWidget* buildRow(std::size_t row);
  IconList icons_;
  std::string value_;
  Step onSelect_, onDelete_;
  std::string localImage_;
  int columns_ = 1;
  std::unique_ptr<ui::SliverOrmellList> list_;
};

// The picker's body: runs of widgets and icon grids, one under another.
class IconGridScrollView : public ui::ScrollView {
 public:
  struct GridPart {
    IconList icons;
    bool deletes = false;
  };
  using Part = std::variant<QWidget*, GridPart>;
  struct GridArgs {
    std::string value;
    std::string localImage;
    SliverIconGrid::Step onSelect, onDelete;
  };
  IconGridScrollView(std::vector<Part> parts, const GridArgs& args);
  ~IconGridScrollView() override;
  std::vector<SliverIconGrid*> grids() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<std::unique_ptr<ui::WidgetSliver>> widgets_;
  std::vector<std::unique_ptr<SliverIconGrid>> grids_;
  std::vector<ui::Sliver*> slivers_;
};

class IconPickerView : public views::PageHost {
 public:
  IconPickerView(views::AppServices services, std::optional<std::string> value, std::string groupName,
                 QWidget* parent = nullptr);
  ~IconPickerView() override;
  TaskScope& taskScope() { return tasks_; }

  const std::vector<groups::IconSource>& sources() const { return sources_; }
  std::optional<std::string> shownSource() const;
  bool loading() const { return !records_ || !setMatches_; }
  void chooseSource(const std::string& key);
  void setQuery(const QString& text);
  // The steps of the page; each choice closes it with its answer.
  void select(const IconSetIcon& icon);
  void remove();
  Task<void> handleDeleteRecord(IconSetIcon icon);
  Task<void> handleLink();
  views::Scaffold* scaffold() const { return scaffold_; }
  // The scrolling body, when the page shows more than an empty state.
  IconGridScrollView* body() const { return body_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refreshMatches();
  void refreshSources();
  void rebuild();
  void close(QVariant answer);
  std::vector<IconSet> sets() const;

  views::AppServices services_;
  std::string value_;
  std::string name_;
  std::optional<std::vector<std::string>> records_;
  std::optional<std::pair<std::vector<IconSet>, std::string>> matchInputs_;
  std::optional<std::vector<ScoredIcon>> setMatches_;
  std::vector<groups::IconSource> sources_;
  std::optional<std::string> chosen_;
  SearchQuery query_;
  QString queryText_;
  views::Scaffold* scaffold_ = nullptr;
  QPointer<IconGridScrollView> body_;
  ui::ArrivalCacheExtent* arrival_ = nullptr;
  // Zero while the page arrives; none (the default) after.
  std::optional<double> cacheExtent_ = 0.0;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

// Pushes the picker inside the editor's sheet; none when left without a
// choice.
Task<std::optional<std::string>> pickGroupIcon(QWidget* context, const views::AppServices& services,
                                               std::optional<std::string> current, std::string groupName);

}  // namespace quorvex::pages
