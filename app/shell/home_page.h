// The home page bound to the app's state: the navigation state picks the
// pages, the layout (sidebar, bottom bar or floating dock) and the shown
// page; a pick in any of them sets the current page label. Until a page's
// screen exists it shows its localised title.
#pragma once

#include "app/providers/state/cell.h"
#include "app/providers/state/navigation_state.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/view.h"
#include "app/views/scaffold.h"

#include <QPointer>

#include <QString>

#include <functional>
#include <optional>

#include <string>
#include <vector>

namespace quorvex {

class AppLocalizations;
class AppSidebarContainer;
class HomePageView;
class HomeShell;

// The localised title of a page.
QString homePageTitle(PageLabel label, const AppLocalizations& texts);
// The glyph of a navigation item's glyph name (the page label's name).
ui::GlyphPtr homePageGlyph(const std::string& name);

// Puts every destination into the route table (and the developer
// samples); a second call does nothing.
void registerAppRoutes();

// Gives the app's navigation its pages: each one's glyph and its builder,
// taken from the route table with the services of `container`.
void installHomeNavigation(state::Container& container);

class HomePage;

// The pop guard on the home route: it never lets the route go, and turns a
// Back that reached it into HomePage::handleBack. Only the platform's own
// Back key closes the window; Escape, Alt+Left and the mouse's back button
// just pop inside the shown page.
class HomeBackScopeContainer : public ui::PopGuard {
 public:
  explicit HomeBackScopeContainer(HomePage* home);
  bool canPop() const override { return false; }
  void onPopInvoked(bool didPop, const QVariant& result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchNavigator();
  QPointer<HomePage> home_;
  QPointer<ui::Navigator> navigator_;
  // The same two for telling the watched object apart: no cast to a type
  // an object part way through its teardown no longer is.
  QPointer<QObject> homeObject_;
  QPointer<QObject> navigatorObject_;
  bool systemBack_ = false;
};

class HomePage : public ui::View {
 public:
  explicit HomePage(state::Container& container, QWidget* parent = nullptr);
  ~HomePage() override;

  // Null until the view has a size.
  AppSidebarContainer* sidebarContainer() const { return frame_; }
  HomeShell* shell() const { return shell_; }
  HomePageView* pageView() const { return pages_; }
  // Whether the frame is shown (the view has a width and a height).
  bool framed() const;
  // Back: pops inside the shown page when it has something to pop, else
  // (when `close`) runs the window's close handling. The home page itself
  // never pops.
  void handleBack(bool close = true);
  void setOnBackClose(std::function<void()> onClose) { onBackClose_ = std::move(onClose); }
  // The destinations' titles as last handed to the navigation controls.
  const std::vector<QString>& titles() const { return titles_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dependenciesChanged() override;

 private:
  void syncOpaque();
  // `changing`: called from the size's own change, before the cells that
  // follow it have been brought up to date.
  void viewSized(double width, double height, bool changing);
  void build();
  void apply(const state::NavigationState& s);
  void toPage(PageLabel label);
  void noteFormFocus();
  void returnFormFocus(int frames);

  state::Container& container_;
  HomeBackScopeContainer* back_;
  AppSidebarContainer* frame_ = nullptr;
  HomeShell* shell_ = nullptr;
  HomePageView* pages_ = nullptr;
  std::vector<state::NavigationItem> items_;
  std::vector<PageLabel> labels_;
  std::vector<QString> titles_;
  std::optional<PageLabel> shown_;
  std::function<void()> onBackClose_;
  bool appliedOnce_ = false;
  bool buildPosted_ = false;
  // The control that had the keys before the window crossed between the
  // phone and wide forms, and the one given them after it: the forms hide
  // or rebuild what stood there, and Qt hands the keys down the tab chain.
  ui::FocusSpot formFocus_;
  QPointer<QWidget> formPlaced_;
  std::optional<bool> mobile_;
  bool formSwitching_ = false;
  state::Subscription navigation_;
  state::Subscription settings_;
  state::Subscription size_;
};

}  // namespace quorvex
