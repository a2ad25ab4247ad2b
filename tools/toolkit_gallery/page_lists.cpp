// Lists: 10,000 rows of seeded mixed heights in the toolkit's lazy list, in
// light and dark, with the toolkit scrollbar. Side by side when wide, stacked
// when narrow. `--dump` jumps to row 5000 and reports the live rows.
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QCoreApplication>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <cmath>
#include <random>

namespace quorvex::gallery {
namespace {

constexpr ui::Argb kListsSeed = 0xFF3F5F9F;
constexpr std::size_t kListsRows = 10000;
constexpr double kListsWideFrom = 760;

std::vector<int> listsHeights() {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> lines(1, 4);
  std::vector<int> h(kListsRows);
  for (int& v : h) v = 20 + 22 * lines(rng);
  return h;
}

class ListsRow : public QWidget {
 public:
  std::size_t item = 0;
  int rowHeight = 40;
  QSize sizeHint() const override { return {200, rowHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const auto& scheme = *theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(12, 3, -16, -3);
    p.setPen(Qt::NoPen);
    p.setBrush((item % 2 ? scheme.surfaceContainerHigh : scheme.surfaceContainerLow).toQColor());
    p.drawRoundedRect(card, 10, 10);
    p.setBrush(scheme.primary.toQColor());
    p.drawRoundedRect(QRectF(card.left() + 8, card.top() + 8, 4, card.height() - 16), 2, 2);
    ui::TextStyle style = ui::textStyleOf(*theme, ui::AppTextStyle::body);
    style.color = scheme.onSurface;
    const int lines = (rowHeight - 20) / 22;
    ui::TextPainter t({ui::TextRun{QStringLiteral("Row %1 · %2 line%3").arg(item).arg(lines).arg(lines > 1 ? "s" : ""), style}}, 1);
    t.layout();
    t.paint(&p, QPointF(card.left() + 22, card.top() + 6));
  }
};

class ListsHalf : public ui::Surface {
 public:
  ListsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    const auto scheme = ui::seededColorScheme(b, kListsSeed);
    theme_ = ui::ThemeData::make({.colorScheme = scheme});
    new ui::Theme(this, theme_);
    setColor(theme_->scaffoldBackgroundColor());
    static const std::vector<int> heights = listsHeights();
    ui::OrmellListView::Options o;
    o.itemCount = kListsRows;
    o.estimatedExtent = 64;
    o.controller = &controller_;
    o.itemBuilder = [](std::size_t index, QWidget* reuse) {
      auto* row = reuse ? static_cast<ListsRow*>(reuse) : new ListsRow();
      row->item = index;
      row->rowHeight = heights[index];
      row->update();
      return row;
    };
    list_ = new ui::OrmellListView(o);
    list_->setObjectName(b == ui::Brightness::dark ? "dark.list" : "light.list");
    list_->setController(&scroll_);
    list_->setScrubHint([](double fraction) {
      return QStringLiteral("Row %1").arg(std::lround(fraction * static_cast<double>(kListsRows - 1)));
    });
    setChild(list_);
  }
  ui::OrmellListView* list() const { return list_; }
  void jumpTo(std::size_t item) { controller_.jumpToItem(item, scroll_); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    list_->setGeometry(rect());
    // Lay out at the new size now, not on the list's own (deferred) resize.
    list_->relayout();
  }

 private:
  ui::ThemePtr theme_;
  ui::ListController controller_;
  ui::ScrollController scroll_;
  ui::OrmellListView* list_;
};

class ListsPage : public QWidget {
 public:
  ListsPage() {
    light_ = new ListsHalf(this, ui::Brightness::light);
    dark_ = new ListsHalf(this, ui::Brightness::dark);
  }
  QSize sizeHint() const override { return {960, 640}; }
  ListsHalf* light() const { return light_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (width() >= kListsWideFrom) {
      light_->setGeometry(0, 0, width() / 2, height());
      dark_->setGeometry(width() / 2, 0, width() - width() / 2, height());
    } else {
      light_->setGeometry(0, 0, width(), height() / 2);
      dark_->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
    // Stand somewhere in the middle once, so the bar shows.
    if (!placed_) {
      placed_ = true;
      light_->jumpTo(120);
      dark_->jumpTo(7777);
    }
  }

 private:
  ListsHalf* light_;
  ListsHalf* dark_;
  bool placed_ = false;
};

}  // namespace

QWidget* makeListsPage() { return new ListsPage(); }

std::string dumpListsLine(QWidget* page) {
  auto* lists = static_cast<ListsPage*>(page);
  ListsHalf* half = lists->light();
  half->jumpTo(5000);
  QCoreApplication::processEvents();  // the layout pass ends, the cache fills
  QCoreApplication::processEvents();
  ui::OrmellListView* list = half->list();
  const double h = list->height();
  int visible = 0, cached = 0;
  for (const ui::SliverChild& c : list->list().children()) {
    const double y = list->list().paintOffset() + c.layoutOffset.value_or(0) - list->list().constraints().scrollOffset;
    if (y + c.extent > 0 && y < h) ++visible;
    if (y + c.extent > -ui::ListViewport::kDefaultCacheExtent && y < h + ui::ListViewport::kDefaultCacheExtent) ++cached;
  }
  nlohmann::ordered_json out;
  out["page"] = "lists";
  out["centreIndex"] = list->centreIndex() ? nlohmann::json(*list->centreIndex()) : nlohmann::json();
  out["liveRows"] = list->liveRowCount();
  out["visibleRows"] = visible;
  out["visiblePlusCacheRows"] = cached;
  out["pixels"] = list->position().pixels();
  return out.dump();
}

}  // namespace quorvex::gallery
