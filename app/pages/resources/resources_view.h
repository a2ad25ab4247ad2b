// The resources screen: the auto-update settings, the four geo databases
// and every icon set, library rule provider and script that has a URL,
// each with its size (or icon count), age and a menu to update it now;
// update all in the bar.
#pragma once

#include "app/common/task.h"
#include "app/features/resources/resources_model.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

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

class TrailingSwitcher;

class ResourcesView : public views::PageHost {
 public:
  explicit ResourcesView(const views::AppServices& services, QWidget* parent = nullptr);
  ~ResourcesView() override;
  TaskScope& taskScope() { return tasks_; }

  bool loaded() const { return resources_.has_value(); }
  const resources::ResourceLists& shown() const;
  const resources::FileInfoMap& fileInfos() const { return fileInfos_; }
  // The file information a row shows now (none: unknown).
  std::optional<FileInfo> rowInfo(const std::string& key) const;
  bool rowLoading(const std::string& key) const;
  bool busy() const { return busy_; }
  views::Scaffold* scaffold() const { return scaffold_; }
  // The end of the row of `key`, kept while the row is listed.
  TrailingSwitcher* trailingOf(const std::string& key) const;

  void updateAll();
  void updateInterval();
  void setAutoUpdate(bool on);

 protected:
  void changeEvent(QEvent* event) override;
  void dependenciesChanged() override;

 private:
  static Task<void> load(ResourcesView* self);
  static Task<void> readRow(ResourcesView* self, std::string key, std::function<Task<std::optional<FileInfo>>()> loader);
  static Task<void> runUpdateAll(ResourcesView* self);
  static Task<void> runInterval(ResourcesView* self);
  static Task<void> runGeoUrl(ResourcesView* self, GeoResource resource, std::string current);
  resources::ResourceLists readResources() const;
  void refreshResources();
  void onUpdatingKeys(const std::set<std::string>& keys);
  void startMissingReads();
  std::function<Task<std::optional<FileInfo>>()> loaderOf(const std::string& key) const;
  void rebuild();
  void rebuildBar();
  QWidget* buildColumn();
  TrailingSwitcher* trailingFor(const std::string& key);

  views::AppServices services_;
  views::CellBindings bindings_;
  std::optional<resources::ResourceLists> resources_;
  resources::FileInfoMap fileInfos_;
  // Values read by the rows themselves (missing from the first pass, or
  // read again after an update).
  std::map<std::string, std::optional<FileInfo>> rowInfos_;
  std::set<std::string> reading_;
  std::set<std::string> updatingKeys_;
  bool autoUpdate_ = false;
  Int interval_ = 24;
  GeoUrlMap geoUrls_;
  bool busy_ = false;
  bool settingUp_ = true;
  bool pending_ = false;
  views::Scaffold* scaffold_ = nullptr;
  ui::NullStatusSwitcher* switcher_ = nullptr;
  ui::ScrollView* scroll_ = nullptr;
  std::unique_ptr<ui::WidgetSliver> sliver_;
  std::unique_ptr<ui::SliverPadding> padded_;
  QWidget* column_ = nullptr;
  // Row ends by row key: each moves into the row built for it next.
  std::map<std::string, QPointer<TrailingSwitcher>> trailing_;
  TaskScope tasks_;  // last
};

// The geo URL dialog: the confirmed text, the default URL for Reset, none
// for a cancel.
Task<std::optional<QString>> showUpdateGeoUrlFormDialog(DialogService* dialogs, QWidget* context, QString title,
                                                         std::optional<QString> url, QString defaultUrl);
// The geo URL dialog's check: empty, else not a URL.
std::optional<QString> geoUrlIssue(const QString& text);

}  // namespace quorvex::pages
