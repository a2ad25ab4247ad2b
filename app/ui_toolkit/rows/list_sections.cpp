/*
 * Builds sections of rows in two forms: a plain widget column through generateSection, and a set
 * of slivers through SliverSection that builds rows on demand. Both give each row its position
 * from its index and the item count, and both put a header or gap before the rows and an optional
 * footer after them. The views size themselves in measure and set child geometry in a separate
 * placing step; the two must use the same padding, gaps and constraints, or children no longer fit
 * the height that was reported.
 */
#include "app/ui_toolkit/rows/list_sections.h"

#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/typography.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

// ---- GroupColumn

GroupColumn::GroupColumn(std::vector<QWidget*> children, QWidget* parent) : View(parent) {
  for (QWidget* c : children) addChild(c);
}

void GroupColumn::addChild(QWidget* child) {
  if (!child) return;
  child->setParent(this);
  // setParent hides a widget in Qt, so it has to be shown again; this also shows a child the
  // caller had hidden.
  child->show();
  // Stored as a QPointer, so a child deleted elsewhere turns null and is skipped when measuring
  // and placing.
  children_.emplace_back(child);
  updateGeometry();
}

QSizeF GroupColumn::measure(const BoxConstraints& constraints) const {
  const double w = constraints.hasBoundedWidth() ? constraints.maxWidth : 0;
  double h = 0;
  for (const auto& c : children_)
    if (c && !c->isHidden()) h += measureWidget(c, BoxConstraints{w, w, 0, BoxConstraints::kInfinity}).height();
  return constraints.constrain({w, h});
}

void GroupColumn::place() {
  double y = 0;
  for (const auto& c : children_) {
    if (!c || c->isHidden()) continue;
    const double h = measureWidget(c, BoxConstraints{double(width()), double(width()), 0, BoxConstraints::kInfinity}).height();
    // Both edges are rounded from the running sum, not the height on its own, so rows meet without
    // gaps or overlaps. Three rows of 10.4 get tops 0, 10, 21 and heights 10, 11, 10.
    c->setGeometry(0, static_cast<int>(std::lround(y)), width(), static_cast<int>(std::lround(y + h) - std::lround(y)));
    y += h;
  }
}

void GroupColumn::layoutChildren() { place(); }

void GroupColumn::dependenciesChanged() {
  notifyDescendants(this);
  View::dependenciesChanged();
}

// The returned column has no parent yet; the caller has to give it one or delete it.
GroupColumn* generateGroup(std::vector<QWidget*> items) {
  const std::size_t n = items.size();
  for (std::size_t i = 0; i < n; ++i) ItemPositionProvider::place(items[i], itemPositionOf(i, n));
  return new GroupColumn(std::move(items));
}

GroupColumn* generateSection(std::vector<QWidget*> items, std::optional<QString> title, std::optional<QString> footer) {
  auto* column = new GroupColumn;
  // Read before items is moved from below. Without items the title and footer are dropped, and the
  // column holds just an empty group.
  const bool any = !items.empty();
  if (any) {
    if (title)
      column->addChild(new ListHeader(*title));
    else
      column->addChild(new ListSectionGap);
  }
  column->addChild(generateGroup(std::move(items)));
  if (any && footer) column->addChild(new ListFooter(*footer));
  return column;
}

// ---- ListHeader

namespace {

QWidget* headerActionButton(const IconButtonData& a, QWidget* parent) {
  return new AppBarActionButton(a, nullptr, parent);
}

// Lays its children out in a row at their own sizes, 4 apart, centred.
class HeaderActionRow : public View {
 public:
  explicit HeaderActionRow(QWidget* parent = nullptr) : View(parent) {}
  void add(QWidget* w) {
    w->setParent(this);
    items_.push_back(w);
  }
  QSizeF measure(const BoxConstraints& c) const override {
    double w = 0, h = 0;
    for (QWidget* i : items_) {
      const QSizeF s = measureWidget(i, BoxConstraints{});
      w += s.width();
      h = std::max(h, s.height());
    }
    // The guard matters because size() is unsigned and size() - 1 would wrap for an empty row.
    // Three children 32 wide take 96 + 8 = 104.
    if (!items_.empty()) w += 4.0 * double(items_.size() - 1);
    return c.constrain({w, h});
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = 0;
    for (QWidget* i : items_) {
      const QSizeF s = measureWidget(i, BoxConstraints{});
      // x counts from the start edge and is mirrored for right-to-left: in a width of 104,
      // children 32 wide land at 72, 36 and 0.
      const double left = rtl ? width() - x - s.width() : x;
      i->setGeometry(QRectF(QPointF(left, (height() - s.height()) / 2), s).toAlignedRect());
      x += s.width() + 4;
    }
  }

 private:
  std::vector<QWidget*> items_;
};

}  // namespace

ListHeader::ListHeader(QString title, std::vector<IconButtonData> actions, QWidget* extra, QWidget* parent)
    : View(parent), title_(new RowText(std::move(title), 2, this)), extra_(extra) {
  if (extra_) extra_->setParent(this);
  if (!actions.empty()) {
    auto* block = new HeaderActionRow(this);
    new TonalButtonTheme(block, TonalButtonThemeArgs{false, false, TonalButtonSize::section});
    std::size_t first = 0;
    if (actions.size() >= 2) {
      // The first two share one tonal pill.
      const IconButtonData a0 = actions[0], a1 = actions[1];
      block->add(new TonalButtonGroup(TonalButtonSize::section, [a0, a1](QWidget* row) {
        return std::vector<QWidget*>{headerActionButton(a0, row), headerActionButton(a1, row)};
      }));
      first = 2;
    }
    // Actions left over after the pill get a press effect of their own: with three actions that is
    // the third, with a single action it is that one.
    for (std::size_t i = first; i < actions.size(); ++i) {
      auto* press = new ElasticPress(headerActionButton(actions[i], nullptr));
      press->setReach(16);
      // An action without a handler, or one that is loading, does not react to presses.
      press->setPressEnabled(actions[i].onPressed && !actions[i].isLoading);
      block->add(press);
    }
    block_ = block;
  }
  // Comes last because it styles the title and calls place(), which reads block_ and extra_.
  dependenciesChanged();
}

QMarginsF ListHeader::headerPadding() const {
  auto* self = const_cast<ListHeader*>(this);
  const QMarginsF base = listHeaderPaddingOf(self);
  const double b = sideOf(TonalButtonSize::section);
  const double t = Measure(self, mediaSettingsOf(self).textScale).textHeight(AppTextStyle::headline);
  // The content is at least as tall as a section button, so a one-line title has k of empty space
  // above and below it. Taking k off the padding keeps the text at its themed distance: side 36
  // and text 20 give k = 8, so a top padding of 24 becomes 16. The bottom never goes under 6.
  const double k = (b - t) / 2;
  return QMarginsF(base.left(), std::max(0.0, base.top() - k), base.right(), std::max(6.0, base.bottom() - k));
}

// Reserved even without actions, so headers with and without buttons line up.
double ListHeader::minContentHeight() const { return sideOf(TonalButtonSize::section); }

QSizeF ListHeader::measure(const BoxConstraints& constraints) const {
  const QMarginsF p = headerPadding();
  const double w = constraints.hasBoundedWidth() ? constraints.maxWidth : 400;
  const double inner = std::max(0.0, w - p.left() - p.right());
  double fixed = 0, h = minContentHeight();
  for (QWidget* c : {extra_, block_}) {
    if (!c) continue;
    const QSizeF s = measureWidget(c, BoxConstraints{});
    // The 12 is the gap that place() leaves before each end widget. With an inner width of 328 and
    // a block 36 wide, the title is measured at up to 280.
    fixed += s.width() + 12;
    h = std::max(h, s.height());
  }
  h = std::max(h, measureWidget(title_, BoxConstraints{0, std::max(0.0, inner - fixed), 0, BoxConstraints::kInfinity}).height());
  return constraints.constrain({w, h + p.top() + p.bottom()});
}

void ListHeader::layoutChildren() { place(); }

void ListHeader::dependenciesChanged() {
  const ColorSchemePtr scheme = contextColorScheme(this);
  TextStyle style = textStyleOf(this, AppTextStyle::headline);
  if (scheme) style.color = scheme->onSurfaceVariant;
  static_cast<RowText*>(title_)->setStyle(style);
  // A new style can change the title's size and the padding, so the children are placed again at
  // once.
  place();
  View::dependenciesChanged();
}

void ListHeader::place() {
  const QMarginsF p = headerPadding();
  const QRectF inner = QRectF(QPointF(), size()).marginsRemoved(p);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Distance from the start edge to the free space's end; each end widget uses it up from the
  // outside in. The block is placed first and so sits outermost, with extra beside it, and what
  // remains is the title's width.
  double end = inner.width();
  auto placeEnd = [&](QWidget* c) {
    if (!c) return;
    const QSizeF s = measureWidget(c, BoxConstraints{});
    end -= s.width();
    const double x = rtl ? inner.left() + inner.width() - end - s.width() : inner.left() + end;
    c->setGeometry(QRectF(QPointF(x, inner.top() + (inner.height() - s.height()) / 2), s).toAlignedRect());
    end -= 12;
  };
  placeEnd(block_);
  placeEnd(extra_);
  const double tw = std::max(0.0, end);
  const QSizeF ts = measureWidget(title_, BoxConstraints{0, tw, 0, BoxConstraints::kInfinity});
  const double x = rtl ? inner.right() - ts.width() : inner.left();
  title_->setGeometry(QRectF(QPointF(x, inner.top() + (inner.height() - ts.height()) / 2), QSizeF(tw, ts.height())).toAlignedRect());
}

// ---- ListFooter, ListSectionGap

ListFooter::ListFooter(QString text, QWidget* parent)
    : View(parent),
      text_(new RowText(std::move(text), std::nullopt, this)),
      style_(new DefaultTextStyle(this, listCaptionStyle(this))) {}

void ListFooter::dependenciesChanged() {
  style_->setStyle(listCaptionStyle(this));
  View::dependenciesChanged();
}

QMarginsF ListFooter::footerPadding() const {
  // The scale can shrink the padding but not enlarge it: 0.5 gives 8, 4, 8, and 2 still gives 16,
  // 8, 16.
  const double s = std::min(1.0, adaptiveScaleOf(const_cast<ListFooter*>(this)));
  return QMarginsF(16 * s, 8 * s, 16 * s, 0);
}

QSizeF ListFooter::measure(const BoxConstraints& constraints) const {
  const QMarginsF p = footerPadding();
  const double w = constraints.hasBoundedWidth() ? constraints.maxWidth : 400;
  // The text is measured at the width layoutChildren later gives it, so that its line breaks and
  // height agree.
  const QSizeF t = measureWidget(text_, BoxConstraints{0, std::max(0.0, w - p.left() - p.right()), 0, BoxConstraints::kInfinity});
  return constraints.constrain({w, t.height() + p.top() + p.bottom()});
}

void ListFooter::layoutChildren() {
  const QMarginsF p = footerPadding();
  const QRectF inner = QRectF(QPointF(), size()).marginsRemoved(p);
  text_->setGeometry(inner.toAlignedRect());
}

QSizeF ListSectionGap::measure(const BoxConstraints& constraints) const {
  return constraints.constrain({constraints.hasBoundedWidth() ? constraints.maxWidth : 0,
                                listHeaderPaddingOf(const_cast<ListSectionGap*>(this)).top()});
}

// ---- SliverSection

SliverSection::SliverSection(std::size_t count, ItemBuilder builder, QWidget* host, std::optional<QString> title,
                             std::optional<QString> footer) {
  // Leaves all three slivers null, and slivers() then returns an empty vector.
  if (count == 0) return;
  QWidget* head = title ? static_cast<QWidget*>(new ListHeader(*title)) : new ListSectionGap;
  header_ = std::make_unique<WidgetSliver>(head, host);
  SliverOrmellList::Options o;
  o.itemCount = count;
  o.estimatedExtent = 64;
  o.spacing = 0;
  // Runs long after the constructor, so builder and count are captured by value. The count is
  // fixed for the section's life; a different number of items needs a new section, or the row
  // positions would be wrong.
  o.itemBuilder = [builder, count](std::size_t index, QWidget*) -> QWidget* {
    QWidget* row = builder(index);
    if (row) ItemPositionProvider::place(row, itemPositionOf(index, count));
    return row;
  };
  list_ = std::make_unique<SliverOrmellList>(o, host);
  if (footer) footer_ = std::make_unique<WidgetSliver>(new ListFooter(*footer), host);
}

SliverSection::~SliverSection() = default;

// The pointers stay owned by this section, which must outlive their use in a scroll view.
std::vector<Sliver*> SliverSection::slivers() const {
  std::vector<Sliver*> out;
  for (Sliver* s : {static_cast<Sliver*>(header_.get()), static_cast<Sliver*>(list_.get()),
                    static_cast<Sliver*>(footer_.get())})
    if (s) out.push_back(s);
  return out;
}

}  // namespace quorvex::ui
