// What the app's window shows: the app root with the app's light and dark
// themes, theme mode, text scale and language from the settings, holding
// the window header (when there is a window to drive) above the root
// navigator, whose first route is the home page.
#pragma once

#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <memory>

namespace quorvex {

class DesktopWindow;
class HomePage;
class LocalizationScope;
class WindowHeader;

namespace ui {
class Navigator;
class OrmellApp;
}  // namespace ui

class AppWindow : public ui::View {
 public:
  // `window` drives the header's caption buttons (none: no header);
  // `onClose` is the close button's action.
  AppWindow(state::Container& container, DesktopWindow* window, std::function<void()> onClose,
            QWidget* parent = nullptr);
  ~AppWindow() override;

  // Builds the window's content into `view` and keeps it filling `view`.
  static AppWindow* install(state::Container& container, QWidget* view, DesktopWindow* window,
                            std::function<void()> onClose);

  state::Container& container() const { return container_; }
  ui::OrmellApp* root() const { return root_; }
  HomePage* home() const { return home_; }
  ui::Navigator* navigator() const { return navigator_; }
  WindowHeader* header() const { return header_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The menus open over the window close (a dialog or sheet stays).
  void closeAnchoredMenus();

  state::Container& container_;
  ui::OrmellApp* root_;
  ui::Navigator* navigator_ = nullptr;
  HomePage* home_ = nullptr;
  WindowHeader* header_ = nullptr;
  LocalizationScope* locale_;
  std::vector<state::Subscription> subscriptions_;
};

}  // namespace quorvex
