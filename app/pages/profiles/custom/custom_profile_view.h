// The editor of one custom profile: the overview of its sections, its
// proxy groups, rename and runtime preview from the title, and the import
// of a whole configuration from a file or a URL. A new profile that the
// user leaves untouched is deleted again; one left with changes is marked
// updated and applied again when it is the current one.
#pragma once

#include "app/common/task.h"
#include "app/features/custom_profiles/custom_profile_rules.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <string>

namespace quorvex::ui {
class ArrivalHold;
class NullStatusSwitcher;
}  // namespace quorvex::ui

namespace quorvex::views {
class ListItem;
class Scaffold;
class ErrorBanner;
}  // namespace quorvex::views

namespace quorvex::pages {

class CustomProxyGroupsSection;

// Opens `builder`'s page from `context`: inside the sheet's own navigator
// when `context` sits in one, else as an ordinary page.
Task<QVariant> pushCustomPage(QWidget* context, std::function<QWidget*()> builder);

// The overview: the issues banner and the rows of rules, external
// resources, DNS and "More".
class CustomProfileOverview : public ui::View {
 public:
  CustomProfileOverview(views::AppServices services, Int profileId, QWidget* parent = nullptr);
  ~CustomProfileOverview() override;
  views::ErrorBanner* banner() const { return banner_; }
  // The trailing texts of the four rows, in order.
  std::vector<QString> rowTexts() const { return texts_; }
  std::optional<QString> bannerText() const;
  void openRow(int index);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  // The banner grows and shrinks over time: our height follows it.
  void layoutChildren() override { place(); }

 private:
  void rebuild();
  void place();
  views::AppServices services_;
  Int profileId_;
  views::CellBindings bindings_;
  views::ErrorBanner* banner_ = nullptr;
  QWidget* section_ = nullptr;
  std::vector<QString> texts_;
  std::vector<std::function<void()>> opens_;
  bool bound_ = false;
};

// The "More" page: dialer proxy, NTP, sniffer and TUN.
class CustomMoreSectionsView : public views::PageHost {
 public:
  CustomMoreSectionsView(views::AppServices services, Int profileId, QWidget* parent = nullptr);
  ~CustomMoreSectionsView() override;
  std::vector<QString> rowTexts() const { return texts_; }

 private:
  void rebuild();
  views::AppServices services_;
  Int profileId_;
  views::CellBindings bindings_;
  views::Scaffold* scaffold_ = nullptr;
  std::vector<QString> texts_;
  bool bound_ = false;
};

class CustomProfileView : public views::PageHost {
 public:
  CustomProfileView(views::AppServices services, Int profileId, bool isNew, QWidget* parent = nullptr);
  ~CustomProfileView() override;
  TaskScope& taskScope() { return tasks_; }

  Int profileId() const { return profileId_; }
  bool isNew() const { return isNew_; }
  bool ready() const { return ready_; }
  bool groupsShown() const { return groupsShown_; }
  bool importing() const { return importing_; }
  bool discarded() const { return discarded_; }
  bool isUntouched() const;
  bool isEmpty() const;
  custom_profiles::EditorInputs inputs() const;
  // Back on a new page asks for a name first.
  bool needsNameBeforeLeaving() const;
  views::Scaffold* scaffold() const { return scaffold_; }
  CustomProfileOverview* overview() const { return overview_; }
  CustomProxyGroupsSection* groups() const { return groups_; }

  void importFromFile();
  void importFromUrl();
  // The import of the bytes the reader gives.
  Task<void> importWith(std::function<Task<std::string>()> reader);
  void rename();
  void preview();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  void rebuildBar();
  void showGroupsNextFrame();
  void deactivate();
  std::optional<Profile> profileNow() const;
  Task<bool> nameBeforeLeaving();
  Task<void> discardIfUntouched();

  views::AppServices services_;
  Int profileId_;
  bool isNew_;
  views::CellBindings bindings_;
  std::optional<Profile> initialProfile_;
  views::Scaffold* scaffold_ = nullptr;
  ui::ArrivalHold* hold_ = nullptr;
  ui::NullStatusSwitcher* switcher_ = nullptr;
  CustomProfileOverview* overview_ = nullptr;
  CustomProxyGroupsSection* groups_ = nullptr;
  QString shownTitle_;
  bool ready_ = false;
  bool groupsScheduled_ = false;
  bool groupsShown_ = false;
  std::optional<custom_profiles::EditorInputs> openedInputs_;
  bool discarded_ = false;
  bool discardOnDispose_ = false;
  bool changedOnLeave_ = false;
  bool deactivated_ = false;
  bool importing_ = false;
  bool bound_ = false;
  TaskScope tasks_;
};

// The editor in a sheet of its own (never a new profile).
void openCustomProfileInSheet(QWidget* context, const views::AppServices& services, Int profileId);
// Installs the editor as the way every family opens it.
void installCustomProfileEditor();
// The pages under "profiles/<id>/custom": none, "more", "dialers",
// "providers" (with `?edit=NAME`: that provider's options over it).
QWidget* customProfileRoutePage(const views::AppServices& services, Int profileId, const std::vector<std::string>& sub,
                                const std::optional<std::string>& edit, bool isNew);

}  // namespace quorvex::pages
