// The proxies page in list style: every shown group as a foldable section
// in one to three columns, its header pinned while its section scrolls,
// which groups are open stored per profile.
#pragma once

#include <QPointer>

#include "app/features/proxies/proxies_geometry.h"
#include "app/models/group_results.h"
#include "app/models/profile.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::ui {
class NullStatus;
class ScrollController;
class ScrollView;
}  // namespace quorvex::ui

namespace quorvex::pages {

class ListHeader;
class ProxyCardRow;

class ProxiesListView : public ui::View {
 public:
  explicit ProxiesListView(const views::AppServices& services, QWidget* parent = nullptr);
  ~ProxiesListView() override;

  // Toggles a group's fold, first keeping its header in view.
  void handleChange(const std::string& group);
  void scrollToGroupSelected(const std::string& group);
  proxies::GroupOffsets groupOffsets() const;

  ui::ScrollView* scrollView() const { return scroll_; }
  const proxies::ListColumns& columns() const { return columns_; }
  ListHeader* headerOf(const std::string& group) const;
  // The backing of a group's open body (hidden while folded).
  QWidget* bodyOf(const std::string& group) const;
  ui::NullStatus* emptyStatus() const { return empty_; }
  // The live rows of a group's open body.
  std::vector<ProxyCardRow*> rowsOf(const std::string& group) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  friend class SectionsSliver;
  struct Section;
  void apply();
  void relayout();
  void showEmpty();
  double rowExtent() const;
  ProxyCardRow* takeRow();
  void giveRow(ProxyCardRow* row);

  views::AppServices services_;
  views::CellBindings bindings_;
  std::vector<Group> groups_;
  TextSet unfold_;
  ProxyCardType cardType_ = ProxyCardType::standard;
  ProxiesLayout layout_ = ProxiesLayout::standard;
  ProxiesIconStyle iconStyle_ = ProxiesIconStyle::filled;
  bool mobile_ = false;
  bool searching_ = false;
  proxies::ListColumns columns_;
  std::vector<std::unique_ptr<Section>> sections_;
  std::vector<ProxyCardRow*> pool_;
  // A row or section was made (on top of all) since the sections were
  // last stacked.
  bool restack_ = false;
  ui::ScrollView* scroll_ = nullptr;
  std::unique_ptr<ui::ScrollController> controller_;
  std::unique_ptr<class SectionsSliver> sliver_;
  ui::NullStatus* empty_ = nullptr;
};

// A section's header card: icon, name and selection, actions, the fold
// button; it floats and lifts while its section scrolls under it.
class ListHeader : public ui::View {
 public:
  struct Input {
    Group group;
    bool unfolded = false;
    bool fullyOpen = false;
    double floating = 0;
    double lift = 0;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::filled;
  };
  ListHeader(const views::AppServices& services, std::function<void()> onToggle,
             std::function<void()> onScrollToSelected, QWidget* parent = nullptr);
  ~ListHeader() override;
  void setInput(Input input);
  const Input& input() const { return input_; }
  bool testing() const { return testing_; }
  QString expandTooltip() const;
  void toggle();
  void delayTest();
  // The header's stops for the keys in reading order: the card, then its
  // buttons from left to right.
  std::vector<QWidget*> keyStops() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void applyIconColor();
  void rebuildActions();
  views::AppServices services_;
  views::CellBindings bindings_;
  std::function<void()> onToggle_;
  std::function<void()> onScrollToSelected_;
  Input input_;
  std::optional<std::string> selected_;
  bool testing_ = false;
  bool hasInput_ = false;
  QWidget* card_ = nullptr;
  QWidget* content_ = nullptr;
  QPointer<QWidget> testButton_;
  QPointer<QWidget> scrollButton_;
  bool testKeepsFocus_ = false;
};

}  // namespace quorvex::pages
