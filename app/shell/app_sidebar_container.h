// The home page's frame on wide windows: the navigation sidebar at the
// start side, the page content beside it, and the width the sidebar takes
// reported after each layout.
#pragma once

#include "app/ui_toolkit/navigation/sidebar.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvex {

namespace ui {
class AnimatedVisibility;
class SettledWidthScope;
}

enum class SidebarViewMode { mobile, laptop, desktop };

class AppSidebarContainer : public ui::View {
 public:
  AppSidebarContainer(QWidget* content, QWidget* parent = nullptr);

  void setDestinations(std::vector<ui::SidebarDestination> destinations, int currentIndex);
  void setViewMode(SidebarViewMode mode);
  // The stored `sidebarExpanded` setting; it expands the rail in the
  // desktop mode only.
  void setExpandedSetting(bool expanded);
  void setBlur(std::optional<double> blur);

  // A destination was picked (the host sets the current page).
  std::function<void(int)> onSelected;
  // The desktop toggle flipped the setting (the host stores it).
  std::function<void(bool)> onExpandedChanged;
  // The width the sidebar takes, after each layout (0 when hidden).
  std::function<void(double)> onSideWidth;

  ui::NavigationSidebar* sidebar() const { return sidebar_; }
  QWidget* content() const { return content_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  void apply();
  void syncOpaque();
  void place();
  // The rail's area with its divider, inside this widget.
  QRect sideAndDivider(const QRect& side) const;
  void reportSideWidth();
  void select(int index);

  QWidget* content_;
  ui::NavigationSidebar* sidebar_;
  ui::AnimatedVisibility* visibility_;
  ui::SettledWidthScope* settled_;
  SidebarViewMode mode_ = SidebarViewMode::desktop;
  bool expandedSetting_ = false;
  std::optional<double> blur_;
  bool reportQueued_ = false;
};

}  // namespace quorvex
