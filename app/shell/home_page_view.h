// The home page's pager: one kept-alive page per navigation item, switched
// with a slide or a cross-fade. In the mobile layout a jump over several
// pages looks like a move to a neighbour: two positions of the display
// order swap for the length of the move. Each page gets its own navigator
// in the wide layouts, so that sub-pages stay beside the sidebar.
#pragma once

#include "app/ui_toolkit/navigation/tab_view.h"
#include "app/ui_toolkit/view.h"

#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <map>
#include <vector>

namespace quorvex {

namespace ui {
class LiquidGlassHost;
class PageActivityScope;
}  // namespace ui

struct HomePageEntry {
  QString key;  // the page label's name
  std::function<QWidget*()> builder;
};

// One page: the page's view, live at rest and a snapshot while it moves.
class FadeTabPage : public ui::View {
 public:
  // A page whose view `make` builds when the page is first needed.
  FadeTabPage(QString key, std::function<QWidget*()> make, QWidget* parent = nullptr);
  const QString& key() const { return key_; }
  // `view` or a navigator whose root page is `view`; none until built.
  QWidget* content() const { return content_; }
  // The page's own view; it outlives changes of the content around it.
  QWidget* view() const { return view_; }
  bool built() const { return !make_; }
  // Builds the view, with `wrap(view)` as its content; once.
  void build(const std::function<QWidget*(QWidget* view)>& wrap);
  // Replaces the content around the view with `wrap(view)` (a navigator
  // comes or goes); an old navigator goes with the sub-pages it held.
  void rewrap(const std::function<QWidget*(QWidget* view)>& wrap);
  // The layout the content was made for (a navigator around the view in
  // the wide ones, none in the mobile one).
  bool mobileContent() const { return mobileContent_; }
  void setMobileContent(bool mobile) { mobileContent_ = mobile; }
  // delta: page position − pager position, clamped to ±1.
  void sync(double delta, bool fade);
  bool showsSnapshot() const { return !snapshot_.isNull(); }
  const QPixmap& snapshot() const { return snapshot_; }
  double delta() const { return delta_; }
  void setActive(bool active);
  bool active() const { return active_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  QString key_;
  std::function<QWidget*()> make_;
  QPointer<QWidget> view_;
  QWidget* content_ = nullptr;
  ui::LiquidGlassHost* glass_;
  ui::PageActivityScope* activity_;
  QPixmap snapshot_;
  double delta_ = 0;
  bool fade_ = false;
  bool active_ = true;
  bool mobileContent_ = false;
};

// Paints the moving pages of a cross-fade in place over the whole pager: a
// page cannot paint outside its own moving box.
class FadeLayer : public QWidget {
 public:
  explicit FadeLayer(QWidget* parent);
  void setPages(std::vector<FadeTabPage*> pages) { pages_ = std::move(pages); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<FadeTabPage*> pages_;
};

class HomePageView : public ui::View {
 public:
  explicit HomePageView(QWidget* parent = nullptr);
  ~HomePageView() override;

  // A new list of pages; pages whose key stays keep their widgets. The order
  // is cleared and the view jumps to `shownKey` without animation.
  // With `mobile`, the pages take that layout as they go in (as setMobile
  // does): a page leaving is not made for it first.
  void setEntries(std::vector<HomePageEntry> entries, const QString& shownKey, std::optional<bool> mobile = std::nullopt);
  void setMobile(bool mobile);
  void setFade(bool fade) { fade_ = fade; }
  bool mobile() const { return mobile_; }

  // Moves to the page of `key`; unknown keys do nothing.
  void toPage(const QString& key, bool immediate = false);

  ui::PagerView* pager() const { return pager_; }
  const std::optional<std::vector<int>>& displayOrder() const { return order_; }
  int requestCounter() const { return requests_; }
  std::optional<int> indexOf(const QString& key) const;
  FadeTabPage* page(const QString& key) const;
  // The item index shown at each pager position now.
  std::vector<int> shownOrder() const;
  // The key of the active page.
  QString activeKey() const { return activeKey_; }
  // A swipe settled on another page (its key); the owner makes it the
  // current page, so that the navigation follows.
  std::function<void(const QString& key)> onSwiped;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Hands the pager the pages in their order; with `page`, standing there.
  void rebuild(std::optional<int> page = std::nullopt);
  void syncPages();
  void settled();
  void setOrder(std::optional<std::vector<int>> order);
  FadeTabPage* makePage(const HomePageEntry& entry);
  QWidget* contentFor(const QString& key, QWidget* view) const;
  // Rewraps the page's view when its content was made for the other layout.
  void wrapForLayout(FadeTabPage* page);

  std::vector<HomePageEntry> entries_;
  std::vector<FadeTabPage*> pages_;  // in item order
  // Pages whose key left the list, by key, out of sight until it returns.
  std::map<QString, QPointer<FadeTabPage>> retired_;
  std::optional<std::vector<int>> order_;
  ui::PagerView* pager_;
  FadeLayer* fadeLayer_;
  int requests_ = 0;
  bool mobile_ = false;
  bool fade_ = false;
  bool syncing_ = false;
  QString activeKey_;
};

}  // namespace quorvex
