// The tools destination: the navigation rows of the destinations the bar
// or sidebar does not show now, the "Settings" section (language, theme,
// hot keys, backup, advanced configuration, general) and the "Other"
// section (developer mode while it is on, about). Also the advanced
// configuration hub, a page of eight navigation rows.
#pragma once

#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/list_item.h"
#include "app/views/page_host.h"

#include <QPointer>

namespace quorvex::views {
class Scaffold;
}  // namespace quorvex::views

namespace quorvex::pages {

class ToolsList;

class ToolsView : public views::PageHost {
 public:
  explicit ToolsView(views::AppServices services, QWidget* parent = nullptr);
  ~ToolsView() override;

  // The language row as last built (tests choose through it).
  views::ListItem* localeRow() const { return localeRow_; }
  // The titles of the rows shown now, block by block.
  std::vector<std::vector<QString>> rowTitles() const;
  views::Scaffold* scaffold() const { return scaffold_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildBlock(std::size_t index);
  QWidget* navigationBlock();
  QWidget* settingsSection();
  QWidget* otherSection();

  views::AppServices services_;
  views::Scaffold* scaffold_ = nullptr;
  ToolsList* list_ = nullptr;
  QPointer<views::ListItem> localeRow_;
  std::vector<std::vector<QString>> titles_{3};
  views::CellBindings bindings_{services_.cells};
};

QWidget* advancedConfigView(const views::AppServices& services);

}  // namespace quorvex::pages
