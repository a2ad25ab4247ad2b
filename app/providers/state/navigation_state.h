// Which pages the navigation offers, which fit the window, which one is
// shown when the requested one is not offered, the dashboard's card order,
// the tools page's entries for pages not in the bar, and where overlays
// start.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex {

struct DashboardState;
enum class PageLabel;
enum class NavigationItemMode;
enum class ViewMode;

namespace state {

template <class T>
class Provider;

// Makes a page's view under the given parent.
using PageBuilder = std::function<QWidget*(QWidget* parent)>;

struct NavigationItem {
  std::string glyph;
  PageLabel label{};
  PageBuilder builder;
  std::optional<std::string> path;
  std::vector<NavigationItemMode> modes;
  // The builder is no part of the value.
  bool operator==(const NavigationItem& o) const {
    return glyph == o.glyph && label == o.label && path == o.path && modes == o.modes;
  }
};

struct NavigationItemsState {
  std::vector<NavigationItem> value;
  bool operator==(const NavigationItemsState&) const = default;
};

struct NavigationState {
  PageLabel pageLabel{};
  std::vector<NavigationItem> navigationItems;
  ViewMode viewMode{};
  std::optional<std::string> locale;
  std::size_t currentIndex = 0;
  bool operator==(const NavigationState&) const = default;
};

struct MoreToolsSelectorState {
  std::vector<NavigationItem> navigationItems;
  bool operator==(const MoreToolsSelectorState&) const = default;
};

// The app's pages; the UI gives each page's glyph, builder and path.
class Navigation {
 public:
  struct Page {
    std::string glyph;
    PageBuilder builder;
    std::optional<std::string> path;
  };
  // Pages without an entry get no glyph and no builder.
  explicit Navigation(std::function<Page(PageLabel)> pageOf = nullptr) : pageOf_(std::move(pageOf)) {}
  // The eight pages in bar order, with the modes they appear in.
  std::vector<NavigationItem> getItems(bool hasProxies, bool openLogs) const;

 private:
  std::function<Page(PageLabel)> pageOf_;
};

// Set once by the start-up; none before.
void setNavigation(std::shared_ptr<const Navigation> navigation);
std::shared_ptr<const Navigation> navigation();

// The label itself when the items offer it (or there are none), else the
// first item's.
PageLabel shownPageLabelOf(PageLabel label, const std::vector<NavigationItem>& items);

extern const Provider<NavigationItemsState> navigationItemsStateProvider;
extern const Provider<NavigationItemsState> currentNavigationItemsStateProvider;
extern const Provider<PageLabel> shownPageLabelProvider;
extern const Provider<NavigationState> navigationStateProvider;
extern const Provider<DashboardState> dashboardStateProvider;
extern const Provider<MoreToolsSelectorState> moreToolsSelectorStateProvider;
extern const Provider<double> overlayTopOffsetProvider;

}  // namespace state
}  // namespace quorvex
