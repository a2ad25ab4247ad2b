// Lists: 10,000 rows of seeded mixed heights in the toolkit's lazy list, in
// light and dark, with the toolkit scrollbar. Side by side when wide, stacked
// when narrow. `--dump` jumps to row 5000 and reports the live rows.
// List forms: a horizontal strip, sections in one scroll view, a reversed
// list and a shrink-wrapped one, in both themes.
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/app_shape.h"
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

// Builds two list pages, each with a light and a dark half that sit side by side from 760 pixels
// up and stacked below that. The first page puts a long list of mixed-height rows in each half and
// jumps to a fixed row on its first resize. The second combines four list forms in a half and
// divides the space between them by hand. Builders refill a row or cell they are handed and make a
// new one only when there is none. The dump jumps the first page's light list to a set row, lets
// events run and counts rows around the viewport.
constexpr ui::Argb kListsSeed = 0xFF3F5F9F;
constexpr std::size_t kListsRows = 10000;
constexpr double kListsWideFrom = 760;

// The fixed seed repeats the same heights on each run: 42, 64, 86 or 108 for one to four lines.
// The standard leaves the distribution's algorithm open, so another standard library may give a
// different sequence.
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
    // Undoes the height formula of the builders: 86 gives (86 - 20) / 22 = 3 lines. A builder with
    // another formula would make the row show a wrong count.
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
    // Filled once, when the first half is made, and shared by both. Being static, it can be used
    // in the builder below without a capture.
    static const std::vector<int> heights = listsHeights();
    ui::OrmellListView::Options o;
    o.itemCount = kListsRows;
    o.estimatedExtent = 64;
    o.controller = &controller_;
    o.itemBuilder = [](std::size_t index, QWidget* reuse) {
      // The cast relies on this builder making nothing but ListsRow, so a widget offered for reuse
      // is one too.
      auto* row = reuse ? static_cast<ListsRow*>(reuse) : new ListsRow();
      row->item = index;
      row->rowHeight = heights[index];
      // Changing the fields does not repaint by itself; without this a reused row could go on
      // showing its old number.
      row->update();
      return row;
    };
    list_ = new ui::OrmellListView(o);
    list_->setObjectName(b == ui::Brightness::dark ? "dark.list" : "light.list");
    list_->setController(&scroll_);
    list_->setScrubHint([](double fraction) {
      // Maps 0 to row 0 and 1 to row 9999. Half way is 4999.5, which lround takes up to 5000.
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
    // The second half takes what the division leaves, so an odd width loses no pixel: 961 splits
    // into 480 and 481.
    if (width() >= kListsWideFrom) {
      light_->setGeometry(0, 0, width() / 2, height());
      dark_->setGeometry(width() / 2, 0, width() - width() / 2, height());
    } else {
      light_->setGeometry(0, 0, width(), height() / 2);
      dark_->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
    // Stand somewhere in the middle once, so the bar shows.
    if (!placed_) {
      // Set on the first resize and never cleared, so later resizes do not throw away the user's
      // scroll position. The jumps come after the halves have been given their geometry.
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

class FormsLabel : public QWidget {
 public:
  FormsLabel(QString text, QWidget* parent, ui::AppTextStyle style = ui::AppTextStyle::footnote)
      : QWidget(parent), text_(std::move(text)), style_(style) {}
  // The 24 matches the label height that placeChildren uses; the taller size is for the section
  // headings inside the scroll view.
  QSize sizeHint() const override { return {200, style_ == ui::AppTextStyle::footnote ? 24 : 32}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    QPainter p(this);
    ui::TextStyle style = ui::textStyleOf(*theme, style_, true);
    style.color = style_ == ui::AppTextStyle::footnote ? theme->colorScheme()->onSurfaceVariant : theme->colorScheme()->onSurface;
    ui::TextPainter t({ui::TextRun{text_, style}}, 1);
    t.layout();
    t.paint(&p, QPointF(16, (height() - t.size().height()) / 2));
  }

 private:
  QString text_;
  ui::AppTextStyle style_;
};

// A cell of the horizontal strip: as wide as its text.
class FormsCell : public QWidget {
 public:
  std::size_t item = 0;
  // Estimates the width from the character count instead of measuring the font: "Item 7" has 6
  // characters and gets 110, "Item 100" has 8 and gets 128.
  QSize sizeHint() const override { return {static_cast<int>(56 + 9 * text().size()), 40}; }
  QString text() const { return QStringLiteral("Item %1").arg(item); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    const auto& scheme = *theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(4, 8, -4, -8);
    p.setPen(Qt::NoPen);
    p.setBrush((item % 2 ? scheme.secondaryContainer : scheme.surfaceContainerHigh).toQColor());
    // A corner radius of half the height makes the ends round.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    ui::TextStyle style = ui::textStyleOf(*theme, ui::AppTextStyle::footnote, true);
    style.color = item % 2 ? scheme.onSecondaryContainer : scheme.onSurface;
    ui::TextPainter t({ui::TextRun{text(), style}}, 1);
    t.layout();
    t.paint(&p, QPointF(r.left() + (r.width() - t.size().width()) / 2, r.top() + (r.height() - t.size().height()) / 2));
  }
};

// Makes a builder for ListsRow whose numbering starts at offset. The offset is captured by value,
// so the builder can outlive this call.
ui::SliverOrmellList::ItemBuilder formsRows(int offset) {
  return [offset](std::size_t index, QWidget* reuse) {
    auto* row = reuse ? static_cast<ListsRow*>(reuse) : new ListsRow();
    row->item = index + static_cast<std::size_t>(offset);
    // The height depends only on index and offset, so a row keeps it when it is built again. The
    // term cycles through three sizes: with offset 100 the first four rows get 64, 86, 42 and 64.
    row->rowHeight = 20 + 22 * static_cast<int>(1 + (index * 7 + static_cast<std::size_t>(offset)) % 3);
    row->update();
    return row;
  };
}

class FormsHalf : public ui::Surface {
 public:
  FormsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(b, kListsSeed)});
    new ui::Theme(this, theme_);
    setColor(theme_->scaffoldBackgroundColor());
    const QString suffix = b == ui::Brightness::dark ? QStringLiteral(".dark") : QStringLiteral(".light");

    stripLabel_ = new FormsLabel(QStringLiteral("Horizontal, padded"), this);
    ui::OrmellListView::Options strip;
    strip.itemCount = 200;
    strip.scrollDirection = ui::ScrollAxis::horizontal;
    strip.padding = {12, 0, 12, 0};
    strip.estimatedExtent = 90;
    strip.itemBuilder = [](std::size_t index, QWidget* reuse) {
      auto* cell = reuse ? static_cast<FormsCell*>(reuse) : new FormsCell();
      cell->item = index;
      cell->update();
      return cell;
    };
    strip_ = new ui::OrmellListView(strip, this);
    strip_->setObjectName("strip" + suffix);

    sectionsLabel_ = new FormsLabel(QStringLiteral("Sections, one scroll view"), this);
    sections_ = new ui::ScrollView(this);
    sections_->setObjectName("sections" + suffix);
    headerA_ = std::make_unique<ui::WidgetSliver>(new FormsLabel(QStringLiteral("Earlier"), nullptr, ui::AppTextStyle::headline), sections_);
    listA_ = std::make_unique<ui::SliverOrmellList>(ui::SliverOrmellList::Options{.itemCount = 12, .itemBuilder = formsRows(0)}, sections_);
    headerB_ = std::make_unique<ui::WidgetSliver>(new FormsLabel(QStringLiteral("Later"), nullptr, ui::AppTextStyle::headline), sections_);
    // Offset 12 carries on the numbering after the 12 rows of the first section, which are 0 to
    // 11.
    listB_ = std::make_unique<ui::SliverOrmellList>(ui::SliverOrmellList::Options{.itemCount = 400, .itemBuilder = formsRows(12), .spacing = 6}, sections_);
    padB_ = std::make_unique<ui::SliverPadding>(ui::EdgeInsets{0, 0, 0, 16}, listB_.get());
    // The second list goes in through its padding, so listB_ itself is not named here. The scroll
    // view gets plain pointers, while the unique_ptr members keep ownership.
    sections_->setSlivers({headerA_.get(), listA_.get(), headerB_.get(), padB_.get()});

    reversedLabel_ = new FormsLabel(QStringLiteral("Reversed"), this);
    ui::OrmellListView::Options rev;
    rev.itemCount = 300;
    rev.reverse = true;
    rev.itemBuilder = formsRows(0);
    reversed_ = new ui::OrmellListView(rev, this);
    reversed_->setObjectName("reversed" + suffix);

    wrapLabel_ = new FormsLabel(QStringLiteral("Shrink-wrapped"), this);
    card_ = new ui::Surface(this);
    card_->setColor(theme_->colorScheme()->surfaceContainer);
    card_->setShape(ui::AppShape::all(16));
    ui::OrmellListView::Options wrap;
    wrap.itemCount = 4;
    wrap.shrinkWrap = true;
    wrap.padding = {0, 6, 0, 6};
    wrap.itemBuilder = formsRows(100);
    // A child of the card, so its geometry is relative to the card.
    wrapped_ = new ui::OrmellListView(wrap, card_);
    wrapped_->setObjectName("shrinkWrapped" + suffix);
  }

  // Places the strip across the top, then the sections, the reversed list and the card, in two
  // columns or one. It can be run again at any size, since it works everything out from the
  // current width and height.
  void placeChildren() {
    const int w = width(), h = height();
    int y = 8;
    stripLabel_->setGeometry(0, y, w, 24);
    y += 24;
    strip_->setGeometry(0, y, w, 56);
    y += 64;
    const bool wide = w >= 360;  // two columns down to a phone's width
    const int colW = wide ? w / 2 : w;
    const int rest = h - y;
    const int sectionsH = wide ? rest : rest / 2;
    sectionsLabel_->setGeometry(0, y, colW, 24);
    // The 32 is the label's 24 plus 8 of space below. At height 640 in two columns, y is 96 and
    // the rest 544, so the view is 512 high and ends at 632.
    sections_->setGeometry(0, y + 24, colW, sectionsH - 32);
    const int x2 = wide ? colW : 0;
    int y2 = wide ? y : y + sectionsH;
    const int col2 = wide ? w - colW : w;
    const int colRest = h - y2;
    // The shrink-wrapped card takes what its rows need; the reversed list the rest.
    const double cardH = wrapped_->measure(ui::BoxConstraints{0, static_cast<qreal>(col2 - 32), 0, static_cast<qreal>(colRest / 2)}).height();
    // The three 24s are the two labels, plus the 8 between the list and the next label and 16
    // below the card. With 544 to share and a card of 200, the reversed list gets 272.
    const int revH = colRest - static_cast<int>(std::ceil(cardH)) - 24 - 24 - 24;
    reversedLabel_->setGeometry(x2, y2, col2, 24);
    reversed_->setGeometry(x2, y2 + 24, col2, std::max(0, revH));
    y2 += 24 + std::max(0, revH) + 8;
    wrapLabel_->setGeometry(x2, y2, col2, 24);
    card_->setGeometry(x2 + 16, y2 + 24, col2 - 32, static_cast<int>(std::ceil(cardH)));
    wrapped_->setGeometry(0, 0, col2 - 32, static_cast<int>(std::ceil(cardH)));
    // Lays the four views out once their final geometry is set. The casts give the braces a single
    // element type, which the loop needs.
    for (ui::ScrollView* v : {static_cast<ui::ScrollView*>(strip_), sections_, static_cast<ui::ScrollView*>(reversed_),
                              static_cast<ui::ScrollView*>(wrapped_)})
      v->relayout();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    placeChildren();
  }

 private:
  ui::ThemePtr theme_;
  FormsLabel* stripLabel_;
  ui::OrmellListView* strip_;
  FormsLabel* sectionsLabel_;
  ui::ScrollView* sections_;
  std::unique_ptr<ui::WidgetSliver> headerA_, headerB_;
  std::unique_ptr<ui::SliverOrmellList> listA_, listB_;
  // Declared after listB_, which it points to, so it is destroyed first.
  std::unique_ptr<ui::SliverPadding> padB_;
  FormsLabel* reversedLabel_;
  ui::OrmellListView* reversed_;
  FormsLabel* wrapLabel_;
  ui::Surface* card_;
  ui::OrmellListView* wrapped_;

 public:
  // The slivers are members and die before the base class deletes the child scroll view. Emptying
  // its list first keeps it from holding pointers to destroyed slivers.
  ~FormsHalf() override { sections_->setSlivers({}); }
};

// Splits its space like ListsPage but leaves the scroll positions alone.
class FormsPage : public QWidget {
 public:
  FormsPage() {
    light_ = new FormsHalf(this, ui::Brightness::light);
    dark_ = new FormsHalf(this, ui::Brightness::dark);
  }
  QSize sizeHint() const override { return {960, 640}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (width() >= kListsWideFrom) {
      light_->setGeometry(0, 0, width() / 2, height());
      dark_->setGeometry(width() / 2, 0, width() - width() / 2, height());
    } else {
      light_->setGeometry(0, 0, width(), height() / 2);
      dark_->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
  }

 private:
  FormsHalf* light_;
  FormsHalf* dark_;
};

}  // namespace

QWidget* makeListsPage() { return new ListsPage(); }
QWidget* makeListFormsPage() { return new FormsPage(); }

// The page must be one made by makeListsPage, since the cast is not checked at run time. The call
// moves the light list and leaves it at row 5000.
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
    // Turns the row's place in the list into a distance from the viewport's top. With no paint
    // offset, a row at 990 under a scroll offset of 1000 gets -10; if it is 64 high, 54 pixels
    // still show, so it counts as visible.
    const double y = list->list().paintOffset() + c.layoutOffset.value_or(0) - list->list().constraints().scrollOffset;
    if (y + c.extent > 0 && y < h) ++visible;
    // The same test with the viewport stretched by the cache extent at both ends, so visible rows
    // are counted here too.
    if (y + c.extent > -ui::ListViewport::kDefaultCacheExtent && y < h + ui::ListViewport::kDefaultCacheExtent) ++cached;
  }
  nlohmann::ordered_json out;
  out["page"] = "list10k";
  // Written as JSON null when the list has no centre row, so the key is present either way.
  out["centreIndex"] = list->centreIndex() ? nlohmann::json(*list->centreIndex()) : nlohmann::json();
  out["liveRows"] = list->liveRowCount();
  out["visibleRows"] = visible;
  out["visiblePlusCacheRows"] = cached;
  out["pixels"] = list->position().pixels();
  return out.dump();
}

}  // namespace quorvex::gallery
