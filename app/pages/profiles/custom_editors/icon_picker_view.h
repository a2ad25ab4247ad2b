// The page on which a proxy group's icon is chosen: suggestions matched to
// the group's name and the icons used before, one source per icon set, a
// search across them, a typed link and the current icon with its remove
// button. It answers the chosen URL, "" for Remove, or nothing.
#pragma once

#include "app/common/task.h"
#include "app/common/text_helpers.h"
#include "app/features/custom_groups/icon_sources.h"
#include "app/models/resources.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex::views {
class Scaffold;
}

namespace quorvex::pages {

// Icons in a grid of tiles at most 88 px wide, 8 px apart, 16 px from the
// sides; a tap selects, a secondary click deletes (each when given).
class IconGrid : public ui::View {
 public:
  using Step = std::function<void(const IconSetIcon&)>;
  IconGrid(IconList icons, std::string value, Step onSelect, Step onDelete, std::string localImage,
           QWidget* parent = nullptr);
  static int columnsFor(double width);
  const IconList& icons() const { return icons_; }
  QWidget* tileAt(std::size_t index) const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double tileHeight() const;
  IconList icons_;
  std::vector<QWidget*> tiles_;
};

class IconPickerView : public ui::View {
 public:
  IconPickerView(views::AppServices services, std::optional<std::string> value, std::string groupName,
                 QWidget* parent = nullptr);
  ~IconPickerView() override;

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

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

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
  state::Subscription setsWatch_;
  TaskScope tasks_;
};

// Pushes the picker inside the editor's sheet; none when left without a
// choice.
Task<std::optional<std::string>> pickGroupIcon(QWidget* context, const views::AppServices& services,
                                               std::optional<std::string> current, std::string groupName);

}  // namespace quorvex::pages
