// The home page's shell: the pager of pages and, in the mobile layout, the
// bottom bar or the floating dock (by the floatingNavigationBar setting).
// The wide layouts have neither: the sidebar container frames the shell.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <vector>

namespace quorvex {

namespace ui {
class AnimatedVisibility;
class BottomInsetScope;
class NavigationBar;
class NavigationDock;
}  // namespace ui

struct HomeShellItem {
  QString key;
  ui::GlyphPtr glyph;
  QString title;
};

class HomeShell : public ui::View {
 public:
  HomeShell(QWidget* body, QWidget* parent = nullptr);

  void setItems(std::vector<HomeShellItem> items, int currentIndex);
  void setLayout(bool mobile, bool floating);
  // The bar or the dock picked a page.
  std::function<void(const QString& key)> onToPage;

  QWidget* body() const { return body_; }
  ui::NavigationBar* bar() const { return bar_; }
  ui::NavigationDock* dock() const { return dock_; }
  bool barShown() const;
  bool dockShown() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void dependenciesChanged() override;

 private:
  void place();
  void syncOpaque();
  void handleToPage(int index);

  QWidget* body_;
  ui::BottomInsetScope* inset_;
  ui::NavigationBar* bar_;
  ui::NavigationDock* dock_;
  ui::AnimatedVisibility* barVisibility_;
  ui::AnimatedVisibility* dockVisibility_;
  // The band's width when the dock began to leave.
  int leavingWidth_ = 0;
  std::vector<HomeShellItem> items_;
  bool mobile_ = false;
  bool floating_ = false;
};

}  // namespace quorvex
