// The icon sets page: the user's named lists of icon URLs in their order,
// imported from a URL or a file, synced, renamed, reordered and deleted,
// and a searchable grid of one set's icons.
#pragma once

#include "app/models/resources.h"
#include "app/pages/resources/library_page.h"
#include "app/common/text_helpers.h"
#include "app/views/page_host.h"

#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {
class NullStatusSwitcher;
class ScrollView;
class WidgetSliver;
class SliverPadding;
}  // namespace quorvex::ui

namespace quorvex::views {
class Scaffold;
}

namespace quorvex::pages {

class IconSetsView : public LibraryPage {
 public:
  explicit IconSetsView(const views::AppServices& services, QWidget* parent = nullptr);
  std::vector<ui::PopupMenuItem> addEntries() override;
  const std::vector<IconSet>& sets() const { return sets_; }
  std::vector<ui::PopupMenuItem> menuOf(const IconSet& set);
  void openPreview(Int id);
  void sync(const IconSet& set);
  void importUrl();
  void importFile();
  // What the URL form's answer runs: the import under the loading mark.
  Task<void> importFromUrl(std::string url, std::string name);
  void options(const IconSet& set);
  void confirmDelete(const IconSet& set);

 protected:
  std::optional<std::size_t> count() const override;
  QWidget* buildRow(std::size_t index) override;
  void reorder(std::size_t from, std::size_t to) override;

 private:
  // The task under the page's loading mark; a failure is an alert titled
  // `title` ("Tip" when none).
  Task<void> run(std::function<Task<IconSet>()> op, std::optional<std::string> title);
  static Task<void> runImportUrl(IconSetsView* self);
  static Task<void> runImportFile(IconSetsView* self);
  static Task<void> runOptions(IconSetsView* self, IconSet set);
  static Task<void> runDelete(IconSetsView* self, IconSet set);

  bool loaded_ = false;
  std::vector<IconSet> sets_;
};

// Tiles of at most 88 pixels, 8 apart, 16 in from both sides, filling the
// width: the rectangles of `count` tiles of `tileHeight`.
std::vector<QRectF> iconGridRects(double width, double tileHeight, std::size_t count);

// One set's icons, searched over their labels.
class IconSetPreviewView : public views::PageHost {
 public:
  IconSetPreviewView(const views::AppServices& services, Int id, QWidget* parent = nullptr);
  ~IconSetPreviewView() override;
  void setQuery(const QString& text);
  // The icons shown now, in the set's order.
  const IconList& shown() const { return shown_; }
  const std::optional<IconSet>& set() const { return set_; }
  views::Scaffold* scaffold() const { return scaffold_; }
  ui::NullStatusSwitcher* switcher() const { return switcher_; }

 protected:
  void layoutChildren() override;

 private:
  void refresh();
  void place();
  views::AppServices services_;
  Int id_;
  views::CellBindings bindings_;
  SearchQuery query_;
  QString queryText_;
  std::optional<IconSet> set_;
  IconList shown_;
  views::Scaffold* scaffold_ = nullptr;
  ui::NullStatusSwitcher* switcher_ = nullptr;
  ui::ScrollView* scroll_ = nullptr;
  class IconGrid* grid_ = nullptr;
  std::unique_ptr<ui::WidgetSliver> sliver_;
  std::unique_ptr<ui::SliverPadding> padded_;
};

}  // namespace quorvex::pages
