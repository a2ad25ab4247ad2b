// The external resources the core reports (proxy and rule providers): a
// header with update all, and one card row per provider with its count or
// subscription traffic, age, and a menu to edit, preview, upload, sync or
// show the subscription. Used on its own page and in the dashboard's
// profile sheet.
#pragma once

#include "app/common/task.h"
#include "app/features/resources/resources_model.h"
#include "app/models/group_results.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/subscription_views.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::views {

// What a provider's file holds (the probe's answer).
using ProviderFileKind = resources::ProviderFile;

// The provider's file as the app may touch it: its path with links
// resolved when it lies inside the app's home folder; none otherwise.
Task<std::optional<std::string>> providerFileInHome(std::optional<std::string> path);

// Decodes `bytes` strictly ("This external resource is not a text file"),
// hands the text to the core, and writes the file only once the core
// accepted it. Nothing for a provider without a path; a path outside the
// home folder is refused before the core is asked.
Task<void> sideLoadProvider(AppServices services, ExternalProvider provider, QByteArray bytes);

// The editor page over a provider file, which the resources family
// registers in the route table under kProviderFileRoute and builds from
// this request: `edit` opens the text editor with save, else the preview.
struct ProviderFileRequest {
  ExternalProvider provider;
  std::string path;
  ProviderFileKind kind = ProviderFileKind::text;
  bool edit = false;
};
inline constexpr const char* kProviderFileRoute = "resources/provider-file";

// A ChipTitle made once the view has a place: the chip title measures its
// text on creation, which needs the place's text scope.
class PlacedChipTitle : public ui::View {
 public:
  explicit PlacedChipTitle(ChipTitleArgs args, QWidget* parent = nullptr);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  ChipTitleArgs args_;
  QWidget* inner_ = nullptr;
};

class ExternalProvidersSliver : public ui::View {
 public:
  explicit ExternalProvidersSliver(const AppServices& services, QWidget* parent = nullptr);
  ~ExternalProvidersSliver() override;
  TaskScope& taskScope() { return tasks_; }

  const std::vector<ExternalProvider>& providers() const { return providers_; }
  bool updatingAll() const { return updatingAll_; }
  ProviderFileKind fileKindOf(const std::string& name) const;
  bool hasLibraryEntry(const std::string& name) const;
  bool syncable(const ExternalProvider& provider) const;
  std::vector<ui::PopupMenuItem> menuOf(const ExternalProvider& provider);
  void updateAll();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void changeEvent(QEvent* event) override;
  void dependenciesChanged() override;

 private:
  struct Probe {
    std::optional<std::string> path;
    DateTime updateAt;
    ProviderFileKind kind = ProviderFileKind::binary;
    bool library = false;
    std::optional<std::string> inside;
  };
  static Task<void> probe(ExternalProvidersSliver* self, ExternalProvider provider);
  static Task<void> runUpdateAll(ExternalProvidersSliver* self);
  static Task<void> runSync(ExternalProvidersSliver* self, ExternalProvider provider);
  static Task<void> runUpload(ExternalProvidersSliver* self, ExternalProvider provider);
  static Task<void> runSubscription(ExternalProvidersSliver* self, ExternalProvider provider);
  void reprobe();
  void open(const ExternalProvider& provider, bool edit);
  void rebuild();

  AppServices services_;
  CellBindings bindings_;
  std::vector<ExternalProvider> providers_;
  std::map<std::string, Probe> probes_;
  std::set<std::string> updating_;
  bool updatingAll_ = false;
  bool pending_ = false;
  QWidget* column_ = nullptr;
  TaskScope tasks_;  // last
};

}  // namespace quorvex::views
