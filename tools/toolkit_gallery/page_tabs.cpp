// Tabs: a tab view at rest, one dragged half way between two tabs (both
// pages show, the strip's indicator follows the pages), and one whose page
// holds a sideways list of its own. Long tab titles are cut with an
// ellipsis. Light and dark side by side when wide, stacked when narrow.
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/navigation/tab_view.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include <vector>

namespace quorvex::gallery {
namespace {

// Shows three tab demos per theme, each with one TabController shared by a painted strip and a tab
// view. The strip repaints as the controller's animation moves, so its indicator tracks a drag of
// the pages. TabsHalf builds the demos in its constructor and stacks them at fixed heights. It
// then puts the second demo's drag back after being shown or resized, since the distance depends
// on the pager's width.
constexpr double kTabsWideFrom = 900;
constexpr int kTabsPad = 16;
constexpr int kStripHeight = 40;
constexpr int kTabsViewHeight = 150;

// Built once on first use. The controllers take their length from this list, which is what keeps
// the strip's index lookup within range.
const std::vector<QString>& tabTitles() {
  static const std::vector<QString> titles{"Auto select", "Proxy groups with a very long name in this language",
                                           "Fallback", "Load balance"};
  return titles;
}

// A plain strip of tab titles with an indicator at the controller's
// continuous position.
class TabsStrip : public ui::View {
 public:
  TabsStrip(QWidget* parent, ui::TabController* controller) : ui::View(parent), controller_(controller) {
    controller_->animation()->addListener([this] { update(); }, this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = ui::colorScheme(this);
    const int n = controller_->length();
    // Guards the division when there are no tabs.
    const double cell = n > 0 ? static_cast<double>(width()) / n : 0;
    p.setFont(ui::textStyleOf(this, ui::AppTextStyle::footnote).toQFont());
    for (int i = 0; i < n; ++i) {
      // Leaves 4 free on both sides of a title, so a cell of 100 elides its text at 92.
      const QRectF r(i * cell + 4, 0, cell - 8, height() - 4);
      p.setPen((i == controller_->index() ? scheme->primary : scheme->onSurfaceVariant).toQColor());
      p.drawText(r, Qt::AlignCenter, p.fontMetrics().elidedText(tabTitles()[static_cast<std::size_t>(i)], Qt::ElideRight,
                                                                static_cast<int>(r.width())));
    }
    // The value can lie between two tabs. With cells of 100 and a value of 1.5, the pill spans 170
    // to 230, centred on the border between the second and third tab.
    const double at = controller_->animation() ? controller_->animation()->value() : controller_->index();
    QPainterPath pill;
    pill.addRoundedRect(QRectF(at * cell + cell * 0.2, height() - 4, cell * 0.6, 3), 1.5, 1.5);
    p.fillPath(pill, scheme->primary.toQColor());
  }

 private:
  ui::TabController* controller_;
};

// One tab's page: a card with its title, and a strip of content below it.
class TabsPage : public ui::View {
 public:
  TabsPage(QString title, int shade) : title_(std::move(title)), shade_(shade) {}
  // Stays null on pages without a nested list; when set, resizeEvent keeps it below the title.
  QWidget* content = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    // A page narrower than 32 gives the content zero width instead of a negative one.
    if (content) content->setGeometry(16, 70, std::max(0, width() - 32), 56);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = ui::colorScheme(this);
    // Even and odd pages differ in colour, so both can be told apart while a drag shows them
    // together.
    const ui::Color fill = shade_ % 2 ? scheme->secondaryContainer : scheme->primaryContainer;
    const ui::Color ink = shade_ % 2 ? scheme->onSecondaryContainer : scheme->onPrimaryContainer;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 16, 16);
    p.fillPath(card, fill.toQColor());
    p.setPen(ink.toQColor());
    p.setFont(ui::textStyleOf(this, ui::AppTextStyle::headline).toQFont());
    p.drawText(QRectF(rect()).adjusted(24, 16, -24, -16), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
  }

 private:
  QString title_;
  int shade_;
};

// A chip of the sideways list inside a page.
class TabsChip : public ui::View {
 public:
  using ui::View::View;
  // Zero-based and set again on reuse; the painted text adds one, so item 0 reads "Node 1".
  std::size_t item = 0;
  // Takes the full height offered, so the list decides how tall a chip is.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(96, c.maxHeight)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = ui::colorScheme(this);
    QPainterPath chip;
    chip.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 12, 12);
    p.fillPath(chip, scheme->surfaceContainerHighest.toQColor());
    p.setPen(scheme->onSurface.toQColor());
    p.drawText(rect(), Qt::AlignCenter, QString("Node %1").arg(item + 1));
  }
};

// Move-only because of the unique_ptr. Strip and view hold the controller's raw address, which
// stays the same when the vector moves its elements.
struct TabsDemo {
  std::unique_ptr<ui::TabController> controller;
  GalleryCaption* caption = nullptr;
  TabsStrip* strip = nullptr;
  ui::TabBarView* view = nullptr;
};

class TabsHalf : public ui::Surface {
 public:
  TabsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    const auto theme = ui::ThemeData::make({.brightness = b});
    new ui::Theme(this, theme);
    setColor(theme->scaffoldBackgroundColor());
    add("At rest on the first tab", 0, false);
    add("Dragged half way from the second tab toward the third", 1, false);
    add("A page with a sideways list of its own", 2, true);
  }
  double heightFor(double) const {
    // Must match the steps in resizeEvent: a demo takes 24 + 40 + 150 + 12 = 226, so three with
    // both pads need 710.
    return kTabsPad + static_cast<double>(demos_.size()) * (24 + kStripHeight + kTabsViewHeight + 12) + kTabsPad;
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    int y = kTabsPad;
    const int w = width() - 2 * kTabsPad;
    for (TabsDemo& d : demos_) {
      d.caption->setGeometry(kTabsPad, y, w, 24);
      d.strip->setGeometry(kTabsPad, y + 24, w, kStripHeight);
      d.view->setGeometry(kTabsPad, y + 24 + kStripHeight, w, kTabsViewHeight);
      y += 24 + kStripHeight + kTabsViewHeight + 12;
    }
    // A new width changes what half way means. While hidden this is left to showEvent.
    if (isVisible()) holdHalfWay();
  }
  // Children hear of their sizes when shown: hold the drag after that.
  void showEvent(QShowEvent* e) override {
    ui::Surface::showEvent(e);
    holdHalfWay();
  }

 private:
  // The index is both the tab shown first and, with nestedList, the page that receives the list.
  void add(const QString& caption, int index, bool nestedList) {
    TabsDemo d;
    d.controller = std::make_unique<ui::TabController>(index, static_cast<int>(tabTitles().size()), this);
    d.caption = new GalleryCaption(this, caption);
    d.strip = new TabsStrip(this, d.controller.get());
    std::vector<QWidget*> pages;
    for (std::size_t i = 0; i < tabTitles().size(); ++i) pages.push_back(new TabsPage(tabTitles()[i], static_cast<int>(i)));
    if (nestedList) {
      ui::OrmellListView::Options o;
      o.scrollDirection = ui::ScrollAxis::horizontal;
      o.itemCount = 30;
      o.itemBuilder = [](std::size_t i, QWidget* reuse) {
        // The cast holds because this builder makes nothing but TabsChip widgets for its list.
        auto* chip = reuse ? static_cast<TabsChip*>(reuse) : new TabsChip();
        chip->item = i;
        return chip;
      };
      auto* page = static_cast<TabsPage*>(pages[static_cast<std::size_t>(index)]);
      auto* list = new ui::OrmellListView(o, page);
      page->content = list;
      // The list gets a size before the jump, ahead of the page's own layout. With chips 96 wide,
      // offset 150 falls inside the second one, so the list visibly starts part way.
      list->resize(600, 56);
      list->jumpTo(150);
    }
    d.view = new ui::TabBarView(d.controller.get(), pages, this);
    demos_.push_back(std::move(d));
  }

  // The second demo stays held half way, as under a finger.
  void holdHalfWay() {
    // Tied to the order of the add calls in the constructor: index 1 is the half-way demo.
    ui::PagerView* pager = demos_[1].view->pager();
    // Starts again from the whole page, so repeated calls do not add up their drags.
    pager->jumpToPage(1);
    pager->dragStart();
    // A negative distance pulls the next page in; a pager 400 wide is moved by -200. No drag end
    // follows, so the pages do not settle.
    pager->dragUpdate(-pager->width() / 2.0);
  }

  std::vector<TabsDemo> demos_;
};

}  // namespace

QWidget* makeTabsPage() { return new ThemePairPage<TabsHalf>(1200, kTabsWideFrom); }

}  // namespace quorvex::gallery
