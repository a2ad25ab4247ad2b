/*
 * Lets the user pick, link or remove a group's icon in a sheet and hands the answer back as the
 * route's result. Icon sets and stored icon records arrive separately: refreshMatches() scores the
 * set icons against the group's name, in a worker when there are many, refreshSources() joins both
 * into the sources on offer, and rebuild() turns sources, search text and current value into a
 * fresh body. That body is a scroll view in which each SliverIconGrid builds rows of tiles.
 * select(), remove() and handleLink() all finish through close().
 */
#include "app/pages/profiles/custom_editors/icon_picker_view.h"

#include "app/common/common_print.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/resource_lists.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/views/custom_group/group_view_parts.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"
#include "app/views/null_status_illustration.h"
#include "app/views/scaffold.h"
#include "app/views/setting_text_card.h"
#include "app/views/target_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

// An upper bound, not the real width: columnsFor() picks enough columns to stay within it, and
// IconRow then shares the room out evenly.
constexpr double kTileMaxWidth = 88;
constexpr double kTileGap = 8;
// Used by the tile rows, the source bar and the current icon's card alike, so their left edges
// line up.
constexpr double kGridSide = 16;
constexpr double kSquare = 56;
constexpr double kBadge = 22;

QString text(const std::string& s) { return QString::fromStdString(s); }

// Made on first use and shared from then on, so a rebuild of the page does not make another.
ui::GlyphPtr linkGlyph() {
  // Two links of a chain, slanted.
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{
      {ui::polyline(ui::GlyphRole::body, {{10, 14}, {7.5, 16.5, 2.5}, {7.5, 19.5, 2.5}, {4.5, 16.5, 2.5}, {7.5, 13.5}}),
       ui::polyline(ui::GlyphRole::body, {{14, 10}, {16.5, 7.5, 2.5}, {19.5, 4.5, 2.5}, {16.5, 7.5, 2.5}, {13.5, 10.5}}),
       ui::polyline(ui::GlyphRole::detail, {{9.5, 14.5}, {14.5, 9.5}})},
      false});
  return g;
}

// The 56 px square of a tile: an ink press surface that selects on a tap
// and deletes on a secondary click or, when deleting is offered, on a long
// press.
class TileSquare : public ui::PressSurface {
 public:
  TileSquare(std::function<void()> onTap, std::function<void()> onDelete, QWidget* parent)
      : PressSurface(parent), onDelete_(std::move(onDelete)) {
    setLook(ui::PressLook::ink);
    setShape(ui::AppShape::all(16));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setOnPressed(std::move(onTap));
    themeFill();
    // Without a delete step no hold is recognised at all, and runDelete() does nothing on a
    // secondary click.
    if (onDelete_) {
      ui::GestureDetector* detector = ui::GestureDetector::of(this);
      if (!detector) detector = new ui::GestureDetector(this);
      auto& hold = detector->add<ui::LongPressGestureRecognizer>();
      hold.onLongPressStart = [this](QPointF) { runDelete(); };
    }
  }

 protected:
  // The fill is a colour taken from the scheme, not a link to it, so it has to be set again when
  // the theme changes.
  void dependenciesChanged() override {
    themeFill();
    PressSurface::dependenciesChanged();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The secondary button is kept from the press surface, which would otherwise get the press.
    // Accepting the event also keeps it from going on to the parent.
    if (event->button() == Qt::RightButton) {
      secondaryDown_ = true;
      event->accept();
      return;
    }
    PressSurface::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      // Deletes only when the press began on this square and the release is still inside it, so
      // sliding off before letting go cancels.
      const bool inside = secondaryDown_ && rect().contains(event->position().toPoint());
      secondaryDown_ = false;
      event->accept();
      // Last on purpose: the flag and the event are settled before a step that may destroy this
      // square.
      if (inside) runDelete();
      return;
    }
    PressSurface::mouseReleaseEvent(event);
  }

 private:
  void themeFill() {
    // With no scheme at hand the colour stays as it was; dependenciesChanged() tries again.
    if (const auto scheme = ui::colorScheme(this)) setColor(scheme->surfaceContainerHigh);
  }
  void runDelete() {
    // The step may close the page and take this square with it.
    if (const std::function<void()> step = onDelete_) step();
  }
  std::function<void()> onDelete_;
  bool secondaryDown_ = false;
};

// One icon: the pressable square with the icon, the selection badge on its
// corner when current, and the label under it.
class IconTile : public ui::View {
 public:
  IconTile(const IconSetIcon& icon, bool selected, QString label, std::function<void()> onTap,
           std::function<void()> onDelete, QWidget* parent = nullptr)
      : View(parent) {
    square_ = new TileSquare(std::move(onTap), std::move(onDelete), this);
    icon_ = new views::CommonTargetIcon(text(icon.url), label, this);
    icon_->setIconSize(40);
    // The icon lies over the square as a sibling, so without this it would take the clicks meant
    // for the square. The same holds for the badge.
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (selected) {
      badge_ = new ui::SelectionBadge(kBadge, ui::Glyphs::check(), false, this);
      badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    label_ = new ui::StyledText(label, ui::textStyleOf(this, ui::AppTextStyle::footnote), 1, this);
    label_->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label has little room under the square; the tooltip gives it in full.
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
  }
  bool selected() const { return badge_ != nullptr; }
  ui::PressSurface* square() const { return square_; }
  // Takes whatever room it is offered, as the size is decided by IconRow.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.biggest(); }

 protected:
  // Centred across the tile and flush with its top. In a tile 86 px wide it runs from x = 15 to
  // 71.
  QRectF squareRect() const { return QRectF((width() - kSquare) / 2, 0, kSquare, kSquare); }
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const QRectF sq = squareRect();
    square_->setGeometry(sq.toRect());
    icon_->setGeometry(QRectF(sq.center() - QPointF(20, 20), QSizeF(40, 40)).toRect());
    // Sticks out 4 px past the square's right edge: with the square ending at 71, the badge covers
    // x = 53 to 75.
    if (badge_) badge_->setGeometry(QRectF(sq.right() + 4 - kBadge, sq.top() - 4 + 4, kBadge, kBadge).toRect());
    label_->setGeometry(0, static_cast<int>(kSquare + 6), width(), height() - static_cast<int>(kSquare + 6));
  }

 private:
  TileSquare* square_ = nullptr;
  views::CommonTargetIcon* icon_ = nullptr;
  ui::SelectionBadge* badge_ = nullptr;
  ui::StyledText* label_ = nullptr;
};

// One line of tiles, the row gap below it.
class IconRow : public ui::View {
 public:
  IconRow(std::vector<IconTile*> tiles, int columns, double tileHeight)
      : tiles_(std::move(tiles)), columns_(columns), tileHeight_(tileHeight) {
    // The tiles come without a parent; from here on the row owns them.
    for (IconTile* t : tiles_) t->setParent(this);
  }
  const std::vector<IconTile*>& tiles() const { return tiles_; }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // Must equal the itemExtent given to the list by SliverIconGrid, which is also the tile height
    // plus the gap.
    return c.constrain(QSizeF(c.maxWidth, tileHeight_ + kTileGap));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const double room = std::max(0.0, width() - 2 * kGridSide);
    // Divides by the column count, not by the tiles present, so a short last row keeps in line
    // with those above. At 400 px and 4 columns the room is 368, each tile gets (368 - 24) / 4 =
    // 86 px, and the tiles start at 16, 110, 204 and 298.
    const double tileWidth = (room - (columns_ - 1) * kTileGap) / columns_;
    for (std::size_t i = 0; i < tiles_.size(); ++i)
      tiles_[i]->setGeometry(
          QRectF(kGridSide + static_cast<double>(i) * (tileWidth + kTileGap), 0, tileWidth, tileHeight_).toRect());
  }

 private:
  std::vector<IconTile*> tiles_;
  int columns_;
  double tileHeight_;
};

// Children one under another, each as tall as it asks at the width.
class Column : public ui::View {
 public:
  explicit Column(std::vector<QWidget*> children, QWidget* parent = nullptr) : View(parent), children_(std::move(children)) {
    for (QWidget* c : children_) c->setParent(this);
  }
  // The one source of a child's height: measure(), heightForWidth() and resizeEvent() all use it,
  // so the height asked for matches the height laid out. A child without height-for-width is
  // measured with a practically unlimited height and rounded up, so that nothing is cut off.
  int heightAt(QWidget* c, int w) const {
    if (c->hasHeightForWidth()) return c->heightForWidth(w);
    return static_cast<int>(std::ceil(ui::measureWidget(c, ui::BoxConstraints{0, static_cast<qreal>(w), 0, 1e6}).height()));
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const int w = static_cast<int>(c.maxWidth);
    int h = 0;
    for (QWidget* child : children_) h += heightAt(child, w);
    return c.constrain(QSizeF(w, h));
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    int h = 0;
    for (QWidget* child : children_) h += heightAt(child, w);
    return h;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    int y = 0;
    for (QWidget* child : children_) {
      const int h = heightAt(child, width());
      child->setGeometry(0, y, width(), h);
      y += h;
    }
  }

 private:
  std::vector<QWidget*> children_;
};

// A fixed-height strip with horizontal padding.
class Padded : public ui::View {
 public:
  Padded(QWidget* child, QMarginsF margins, QWidget* parent = nullptr) : View(parent), child_(child), margins_(margins) {
    child_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // The child is measured at the width left between the margins, the same width resizeEvent()
    // gives it; a strip narrower than its margins counts as 0.
    const double inner = std::max(0.0, c.maxWidth - margins_.left() - margins_.right());
    const QSizeF s = ui::measureWidget(child_, ui::BoxConstraints{0, inner, 0, c.maxHeight});
    return c.constrain(QSizeF(c.maxWidth, s.height() + margins_.top() + margins_.bottom()));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    child_->setGeometry(QRectF(QPointF(margins_.left(), margins_.top()),
                               QSizeF(width() - margins_.left() - margins_.right(),
                                      height() - margins_.top() - margins_.bottom()))
                            .toRect());
  }

 private:
  QWidget* child_;
  QMarginsF margins_;
};

// The source cards side by side, 8 px apart, scrolled by the wheel when
// they do not fit.
class SourceBar : public ui::View {
 public:
  explicit SourceBar(std::vector<QWidget*> cards, QWidget* parent = nullptr) : View(parent), cards_(std::move(cards)) {
    for (QWidget* c : cards_) c->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    double h = 0;
    // The tallest card sets the bar's height, and place() then stretches the others to it.
    for (QWidget* card : cards_) h = std::max(h, ui::measureWidget(card, ui::BoxConstraints::loose(QSizeF(1e6, 1e6))).height());
    return c.constrain(QSizeF(c.maxWidth, h));
  }

 protected:
  void layoutChildren() override { place(); }
  void wheelEvent(QWheelEvent* event) override {
    const QPoint d = event->angleDelta();
    // A sideways turn wins over a vertical one, and half the angle is used: a step of 120 moves
    // the cards 60 px. The upper bound is kept at 0 or more, so cards that fit do not move and the
    // clamp never gets a reversed range.
    offset_ = std::clamp(offset_ - (d.x() != 0 ? d.x() : d.y()) / 2.0, 0.0, std::max(0.0, content_ - width()));
    place();
  }
  void place() {
    double x = kGridSide - offset_;
    for (QWidget* card : cards_) {
      const QSizeF s = ui::measureWidget(card, ui::BoxConstraints::loose(QSizeF(1e6, height())));
      card->setGeometry(QRectF(x, 0, s.width(), height()).toRect());
      x += s.width() + 8;
    }
    // The full width of the cards, independent of the scroll: the offset is added back, the gap
    // after the last card taken off and the right margin added. Cards of 100 and 60 px leave x at
    // 192 when unscrolled, giving 192 - 8 + 16 = 200, so a bar 150 px wide scrolls by up to 50.
    content_ = x + offset_ - 8 + kGridSide;
  }

 private:
  std::vector<QWidget*> cards_;
  double offset_ = 0;
  double content_ = 0;
};

// The card of the current icon: the icon, its title and subtitle, Remove.
class CurrentIconCard : public ui::View {
 public:
  CurrentIconCard(const std::string& value, const groups::IconDescription& d, std::function<void()> onRemove,
                  QWidget* parent = nullptr)
      : View(parent) {
    icon_ = new views::CommonTargetIcon(text(value), {}, this);
    icon_->setIconSize(40);
    title_ = new ui::StyledText(text(d.title), ui::textStyleOf(this, ui::AppTextStyle::body), 1, this);
    title_->setToolTip(text(d.title));
    // A missing and an empty subtitle are treated alike: no second line is made, and the title is
    // centred alone.
    if (d.subtitle && !d.subtitle->empty()) {
      ui::TextStyle s = ui::textStyleOf(this, ui::AppTextStyle::footnote);
      if (const auto scheme = ui::colorScheme(this)) s.color = scheme->onSurfaceVariant;
      subtitle_ = new ui::StyledText(text(*d.subtitle), s, 1, this);
    }
    remove_ = new views::EntryButton(std::move(onRemove), false, this);
  }
  // Makes 80 px: 8 above the card and 72 for the card itself, which leaves 48 inside its 12 px
  // insets for the 40 px icon.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, 40 + 24 + 16)); }
  views::EntryButton* removeButton() const { return remove_; }

 protected:
  QRectF card() const { return QRectF(kGridSide, 8, width() - 2 * kGridSide, height() - 8); }
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const QRectF c = card().adjusted(12, 12, -12, -12);
    icon_->setGeometry(QRectF(c.left(), c.center().y() - 20, 40, 40).toRect());
    // The text gets what the icon and the remove button leave. At a width of 400 the inner card
    // spans 28 to 372, so the text runs from 80 to 336 and the button from 348 to 372.
    const double textLeft = c.left() + 40 + 12, textRight = c.right() - 24 - 12;
    const double th = ui::measureWidget(title_, ui::BoxConstraints::loose(QSizeF(textRight - textLeft, 100))).height();
    const double sh =
        subtitle_ ? ui::measureWidget(subtitle_, ui::BoxConstraints::loose(QSizeF(textRight - textLeft, 100))).height() : 0;
    // Title and subtitle are centred as one block, so their measured heights are added before
    // either is placed.
    const double top = c.center().y() - (th + sh) / 2;
    title_->setGeometry(QRectF(textLeft, top, textRight - textLeft, th).toRect());
    if (subtitle_) subtitle_->setGeometry(QRectF(textLeft, top + th, textRight - textLeft, sh).toRect());
    remove_->setGeometry(QRectF(c.right() - 24, c.center().y() - 12, 24, 24).toRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(card(), 24, 24);
    const auto scheme = ui::colorScheme(this);
    // The light grey is used only when no scheme is at hand.
    p.fillPath(path, scheme ? scheme->surfaceContainer.toQColor() : QColor(245, 245, 245));
  }

 private:
  views::CommonTargetIcon* icon_ = nullptr;
  ui::StyledText* title_ = nullptr;
  ui::StyledText* subtitle_ = nullptr;
  views::EntryButton* remove_ = nullptr;
};

class SectionHeader : public ui::View {
 public:
  explicit SectionHeader(const QString& label, QWidget* parent = nullptr) : View(parent) {
    ui::TextStyle s = ui::textStyleOf(this, ui::AppTextStyle::subheadline);
    if (const auto scheme = ui::colorScheme(this)) s.color = scheme->onSurfaceVariant;
    text_ = new ui::StyledText(label, s, 1, this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // The 16 px are the 8 above and 8 below the text that resizeEvent() leaves free.
    return c.constrain(QSizeF(c.maxWidth, ui::measureWidget(text_, ui::BoxConstraints::loose(c.biggest())).height() + 16));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    text_->setGeometry(static_cast<int>(kGridSide + 4), 8, width() - static_cast<int>(2 * kGridSide), height() - 16);
  }

 private:
  ui::StyledText* text_;
};

// Empty vertical space between the parts of the page.
class Gap : public ui::View {
 public:
  explicit Gap(double h, QWidget* parent = nullptr) : View(parent), h_(h) {}
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, h_)); }

 private:
  double h_;
};

}  // namespace

// ---- the grid ----

SliverIconGrid::SliverIconGrid(IconList icons, std::string value, Step onSelect, Step onDelete, std::string localImage,
                               QWidget* host)
    : icons_(std::move(icons)),
      value_(std::move(value)),
      onSelect_(std::move(onSelect)),
      onDelete_(std::move(onDelete)),
      localImage_(std::move(localImage)) {
  ui::SliverOrmellList::Options o;
  o.itemCount = rowCount();
  // A fixed extent per row, which has to agree with the height IconRow asks for.
  o.itemExtent = tileHeight() + kTileGap;
  // The builder holds this grid by pointer, so the list must not outlive it; the grid owns the
  // list for that reason.
  o.itemBuilder = [this](std::size_t row, QWidget*) { return buildRow(row); };
  list_ = std::make_unique<ui::SliverOrmellList>(std::move(o), host);
}

SliverIconGrid::~SliverIconGrid() = default;

// Rounds up, so tiles come out at kTileMaxWidth or narrower. At 400 px the room is 368 and (368 +
// 8) / 96 = 3.9 gives 4 columns. The last gap is counted in because each tile is taken with a gap
// after it. A width with no room still gives 1 column, which keeps the divisions by it valid.
int SliverIconGrid::columnsFor(double width) {
  const double room = std::max(0.0, width - 2 * kGridSide);
  return std::max(1, static_cast<int>(std::ceil((room + kTileGap) / (kTileMaxWidth + kTileGap))));
}

double SliverIconGrid::tileHeight() {
  const ui::TextRamp ramp = ui::rampOf(ui::AppTextStyle::footnote);
  // The 62 px are the 56 px square and the 6 px between it and the label, matching IconTile's
  // layout.
  return std::ceil(ramp.lineHeight) + 62;
}

ui::Sliver& SliverIconGrid::sliver() { return *list_; }

std::size_t SliverIconGrid::rowCount() const {
  const auto cols = static_cast<std::size_t>(columns_);
  // Rounds up without floating point: 10 icons in 4 columns give 13 / 4 = 3 rows, and no icons
  // give 0.
  return (icons_.size() + cols - 1) / cols;
}

void SliverIconGrid::setWidth(double width) {
  const int cols = columnsFor(width);
  // A resize that keeps the column count needs no new rows, as the ones there only lay out their
  // tiles again. A new count regroups the icons, so the list is told that its items changed.
  if (cols == columns_) return;
  columns_ = cols;
  list_->itemsChanged(rowCount());
}

QWidget* SliverIconGrid::buildRow(std::size_t row) {
  std::vector<IconTile*> tiles;
  // Row 2 of 10 icons in 4 columns starts at 8 and stops at 10, so the last row holds just two
  // tiles.
  const std::size_t from = row * static_cast<std::size_t>(columns_);
  const std::size_t to = std::min(icons_.size(), from + static_cast<std::size_t>(columns_));
  for (std::size_t i = from; i < to; ++i) {
    const IconSetIcon& icon = icons_[i];
    std::function<void()> tap, del;
    // Each closure carries its own copy of the step and the icon, so a running copy of it does not
    // depend on the tile or on icons_. An unset step leaves the tile's callback empty instead of
    // wrapping nothing.
    if (onSelect_) tap = [step = onSelect_, icon] { step(icon); };
    if (onDelete_) del = [step = onDelete_, icon] { step(icon); };
    // An empty value means no icon is set, so it marks no tile, not even one whose address is
    // empty.
    tiles.push_back(new IconTile(icon, !value_.empty() && icon.url == value_, text(groups::iconLabel(icon, localImage_)),
                                 std::move(tap), std::move(del)));
  }
  return new IconRow(std::move(tiles), columns_, tileHeight());
}

// Finds tiles only in rows that are built: index 9 with 4 columns is tile 1 of row 2. Null when
// that row is not live or the index lies past its last tile.
QWidget* SliverIconGrid::tileAt(std::size_t index) const {
  const auto cols = static_cast<std::size_t>(columns_);
  const auto* row = dynamic_cast<const IconRow*>(list_->rowFor(index / cols));
  if (!row || index % cols >= row->tiles().size()) return nullptr;
  return row->tiles()[index % cols];
}

ui::PressSurface* SliverIconGrid::squareAt(std::size_t index) const {
  const auto* tile = dynamic_cast<const IconTile*>(tileAt(index));
  return tile ? tile->square() : nullptr;
}

// Counts the tiles of the live rows only, which can be far fewer than the icons in the grid.
std::size_t SliverIconGrid::builtTiles() const {
  std::size_t n = 0;
  for (const auto& [row, widget] : list_->liveRows())
    if (const auto* r = dynamic_cast<const IconRow*>(widget)) n += r->tiles().size();
  return n;
}

// ---- the body ----

IconGridScrollView::IconGridScrollView(std::vector<Part> parts, const GridArgs& args) {
  std::vector<QWidget*> run;
  // Widgets that follow one another are gathered into one Column and become a single sliver. A
  // grid ends the run, so the slivers keep the order of the parts: gap, card, gap, grid, gap gives
  // three of them.
  auto flush = [&] {
    if (run.empty()) return;
    auto* column = new Column(std::move(run));
    run.clear();
    widgets_.push_back(std::make_unique<ui::WidgetSliver>(column, this));
    slivers_.push_back(widgets_.back().get());
  };
  for (Part& part : parts) {
    if (auto* widget = std::get_if<QWidget*>(&part)) {
      run.push_back(*widget);
      continue;
    }
    flush();
    GridPart& g = std::get<GridPart>(part);
    // Grids that do not allow deleting get an empty step, which reaches the tiles as no delete at
    // all.
    grids_.push_back(std::make_unique<SliverIconGrid>(std::move(g.icons), args.value, args.onSelect,
                                                      g.deletes ? args.onDelete : SliverIconGrid::Step{},
                                                      args.localImage, this));
    slivers_.push_back(&grids_.back()->sliver());
  }
  flush();
  setSlivers(slivers_);
}

IconGridScrollView::~IconGridScrollView() {
  // The view holds plain pointers to the slivers, so it has to let go of them before the grids and
  // widget slivers that own them are cleared.
  setSlivers({});
  grids_.clear();
  widgets_.clear();
}

std::vector<SliverIconGrid*> IconGridScrollView::grids() const {
  std::vector<SliverIconGrid*> out;
  for (const auto& g : grids_) out.push_back(g.get());
  return out;
}

void IconGridScrollView::resizeEvent(QResizeEvent* event) {
  // The rows follow the column count before the view lays them out.
  for (const auto& g : grids_) g->setWidth(event->size().width());
  ScrollView::resizeEvent(event);
}

// ---- the page ----

IconPickerView::IconPickerView(views::AppServices services, std::optional<std::string> value, std::string groupName,
                               QWidget* parent)
    : PageHost(parent), services_(services), value_(value.value_or("")), name_(std::move(groupName)) {
  // Matches depend on the icon sets, so a change there starts at refreshMatches(); the records
  // only matter from refreshSources() on.
  bindings_.onChange(state::iconSetsProvider, [this](const auto&) { refreshMatches(); });
  db::Database* database = services_.cells.read(state::databaseProvider);
  if (database) {
    detach([](IconPickerView* view, db::Database* d) -> Task<void> {
      auto reading = d->iconRecordsDao().query();
      const std::vector<db::IconRecord> records = co_await reading;
      std::vector<std::string> urls;
      for (const db::IconRecord& r : records) urls.push_back(r.url);
      view->records_ = std::move(urls);
      view->refreshSources();
    }(this, database));
  } else {
    // An empty list, not an unset one: unset means the records are still being read, and without a
    // database nothing will be.
    records_.emplace();
  }
  refreshMatches();
}

IconPickerView::~IconPickerView() {
  // Callbacks are cut off before the scaffold goes, because they rebuild it or reach the grid view
  // inside it.
  bindings_.clear();
  tasks_.cancel();
  delete scaffold_;
}

// Empty while the sets have not loaded, so callers cannot tell that from having no sets.
std::vector<IconSet> IconPickerView::sets() const {
  const auto& v = services_.cells.read(state::iconSetsProvider);
  return v.data ? *v.data : std::vector<IconSet>{};
}

void IconPickerView::refreshMatches() {
  std::pair<std::vector<IconSet>, std::string> inputs{sets(), name_};
  // The same sets and name would give the same matches, so scoring is skipped, and a worker
  // already busy with them is not started twice.
  if (matchInputs_ && *matchInputs_ == inputs) {
    refreshSources();
    return;
  }
  // Set before the matching starts, as it also tells which request a worker's answer belongs to.
  matchInputs_ = inputs;
  const IconList icons = groups::joinedSetIcons(inputs.first);
  if (icons.size() < groups::kIconMatchWorkerFrom) {
    setMatches_ = groups::setMatchesOf(inputs.first, name_);
    refreshSources();
    return;
  }
  // Many icons: matched off the loop; the earlier matches stay until then.
  TextList names;
  names.reserve(icons.size());
  // The names keep the order of the icons, because a match comes back as an index into this list.
  for (const IconSetIcon& i : icons) names.push_back(i.name);
  detach([](IconPickerView* view, std::pair<std::vector<IconSet>, std::string> asked, IconList all,
            TextList names) -> Task<void> {
    std::vector<ScoredIcon> scored;
    try {
      auto matching = runInWorker([names, query = asked.second] { return matchIconNames(names, query); });
      const std::vector<IconMatch> matches = co_await matching;
      for (const IconMatch& m : matches)
        if (m.index < all.size()) scored.push_back({all[m.index], m.length, m.score});
    } catch (...) {
      commonPrint().log("icon match error " + compactError(std::current_exception()), LogLevel::warning);
    }
    // While the worker ran, the sets may have changed and a newer request taken over; an answer to
    // older inputs is dropped so it cannot replace newer matches.
    if (!view->matchInputs_ || !(*view->matchInputs_ == asked)) co_return;
    // After an error this is an empty list, yet it is set, so the page goes on with no matches
    // instead of waiting for them.
    view->setMatches_ = std::move(scored);
    view->refreshSources();
  }(this, std::move(inputs), icons, std::move(names)));
  // Shows the new sets at once with the earlier matches, or no sources if there were none yet.
  refreshSources();
}

// Works with what has arrived: without matches there are no sources, with matches but no records
// the sources are made from the sets alone, and once the records are in they are joined.
void IconPickerView::refreshSources() {
  const AppLocalizations& t = views::groupTexts(this);
  std::vector<groups::IconSource> next;
  if (records_ && setMatches_)
    next = groups::iconSources(sets(), *records_, name_, *setMatches_, t.recommendedIcons().toStdString());
  else if (setMatches_)
    next = groups::iconSources(sets(), {}, name_, *setMatches_, t.recommendedIcons().toStdString());
  sources_ = std::move(next);
  rebuild();
}

// The user's choice counts only while its source is on offer. It is not forgotten when the source
// is gone, so it applies again if the source returns; until then the default source for the
// current value is shown.
std::optional<std::string> IconPickerView::shownSource() const {
  if (chosen_)
    for (const auto& s : sources_)
      if (s.key == *chosen_) return chosen_;
  return groups::initialSourceKey(sources_, value_);
}

void IconPickerView::chooseSource(const std::string& key) {
  // Copied before the rebuild, as the key passed in belongs to a card of the body that is about to
  // be replaced.
  chosen_ = key;
  rebuild();
}

void IconPickerView::setQuery(const QString& q) {
  // Both forms are kept: the raw text goes back into the search field on a rebuild, the parsed one
  // filters the icons.
  queryText_ = q;
  query_ = SearchQuery(q.toStdString());
  rebuild();
}

void IconPickerView::close(QVariant answer) { views::closeRouteWith(this, answer); }

void IconPickerView::select(const IconSetIcon& icon) { close(QVariant(text(icon.url))); }

// An empty text is still a valid QVariant, and that is how pickGroupIcon() tells removing the icon
// from a sheet that was dismissed.
void IconPickerView::remove() { close(QVariant(QString())); }

// Takes the icon by value, since the tile it came from may be gone by the time the question is
// answered. An icon that is not among the stored records, or whose record was already deleted, is
// left alone without asking.
Task<void> IconPickerView::handleDeleteRecord(IconSetIcon icon) {
  if (!records_ || std::find(records_->begin(), records_->end(), icon.url) == records_->end()) co_return;
  const AppLocalizations& t = views::groupTexts(this);
  MessageOptions o;
  o.title = t.tip();
  o.destructive = true;
  o.confirmText = t.delete_();
  auto asking = services_.dialogs()->showMessage(
      t.deleteTip(text(groups::iconLabel(icon, t.localImage().toStdString()))), o);
  const std::optional<bool> yes = co_await asking;
  // Dismissing the question gives no value, which also differs from true, so only a clear yes
  // deletes.
  if (yes != true) co_return;
  db::Database* database = services_.cells.read(state::databaseProvider);
  if (database) {
    auto deleting = database->iconRecordsDao().del(icon.url);
    co_await deleting;
  }
  if (!records_) co_return;
  // Removes each entry with this address. value_ is not touched, so a deleted record that is the
  // current icon stays on its card.
  records_->erase(std::remove(records_->begin(), records_->end(), icon.url), records_->end());
  // Matches come from the icon sets alone, so they need no new scoring here.
  refreshSources();
}

Task<void> IconPickerView::handleLink() {
  const AppLocalizations& t = views::groupTexts(this);
  DialogService* dialogs = services_.dialogs();
  if (!dialogs) co_return;
  // The field starts with the current value only when that is a web address; another kind of value
  // would fail the validator straight away.
  auto asking = dialogs->showTextInput(
      {.title = t.iconUrl(),
       .value = isUrl(value_) ? text(value_) : QString(),
       .hint = t.url(),
       .validator = [](const QString& v) -> std::optional<QString> {
         const AppLocalizations& tt = currentAppLocalizations();
         const QString trimmed = v.trimmed();
         // Emptiness is tested first so that a blank field gets its own message and not the one
         // about a malformed address.
         if (trimmed.isEmpty()) return tt.emptyTip(tt.url());
         if (!isUrl(trimmed.toStdString())) return tt.urlTip(tt.url());
         return std::nullopt;
       },
       .maxLength = 2048,
       .keyboard = TextInputKeyboard::url},
      this);
  const std::optional<QString> answer = co_await asking;
  if (!answer) co_return;
  // The validator checks a trimmed copy, so the answer is trimmed again to return the same text
  // that was checked.
  const QString trimmed = answer->trimmed();
  // The dialog's own check; an answer that slipped past it is not taken.
  if (trimmed.isEmpty() || !isUrl(trimmed.toStdString())) co_return;
  close(QVariant(trimmed));
}

// Makes all parts anew from the present state on each call; only the scaffold is kept and given
// new arguments. What has to survive, such as the query, the chosen source and the cache extent,
// therefore lives in fields.
void IconPickerView::rebuild() {
  const AppLocalizations& t = views::groupTexts(this);
  const std::string localImage = t.localImage().toStdString();
  IconGridScrollView::GridArgs grid;
  grid.value = value_;
  grid.localImage = localImage;
  grid.onSelect = [this](const IconSetIcon& icon) { select(icon); };
  grid.onDelete = [this](const IconSetIcon& icon) {
    detach(services_.run([this, icon] { return handleDeleteRecord(icon); }));
  };
  using Part = IconGridScrollView::Part;
  using GridPart = IconGridScrollView::GridPart;
  // Below the bar.
  std::vector<Part> parts{new Gap(std::max(0.0, ui::contentTopPadding(this)))};
  if (!value_.empty())
    parts.push_back(
        new CurrentIconCard(value_, groups::describeIcon(value_, sets(), localImage), [this] { remove(); }));
  QWidget* empty = nullptr;
  const bool searching = query_.isNotEmpty();
  if (searching) {
    // A search goes through all sources and hides the source bar. The chosen source is kept, so
    // clearing the query brings it back.
    const auto results = groups::iconSearchResults(sources_, query_, localImage);
    for (const auto& s : results) {
      parts.push_back(new SectionHeader(text(s.label)));
      // Only the suggested source offers deleting, and handleDeleteRecord() still passes over
      // those of its icons that are not stored records.
      parts.push_back(GridPart{s.icons, s.key == groups::kSuggestedSourceKey});
      parts.push_back(new Gap(8));
    }
    if (results.empty())
      empty = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::data), t.noSearchResults());
  } else if (!loading()) {
    // No key means there is no source to show, which gives the hint about icon sets. While
    // loading, neither this nor the search branch runs, so the page stays blank below the card.
    if (const auto key = shownSource()) {
      std::vector<QWidget*> cards;
      const groups::IconSource* shown = nullptr;
      for (const auto& s : sources_) {
        if (s.key == *key) shown = &s;
        const std::string k = s.key;
        cards.push_back(new views::SettingTextCard(text(s.label), s.key == *key, [this, k] { chooseSource(k); }));
      }
      parts.push_back(new Gap(8));
      parts.push_back(new SourceBar(std::move(cards)));
      parts.push_back(new Gap(16));
      if (shown) parts.push_back(GridPart{shown->icons, shown->key == groups::kSuggestedSourceKey});
    } else {
      empty = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::icons), t.iconSetsEmptyTip());
    }
  }
  parts.push_back(new Gap(ui::mediaDataOf(this).padding.bottom() + 24));

  QWidget* body = nullptr;
  // Cleared so that it cannot point to the old grid view if this pass ends without a new one.
  body_ = nullptr;
  // Two parts are just the top and bottom gaps, so the notice can be the whole body. With a
  // current icon there are three, and the notice has to go under the card instead.
  if (empty && parts.size() <= 2) {
    // These parts have no parent yet and will not be placed, so they are deleted here.
    for (Part& part : parts)
      if (auto* w = std::get_if<QWidget*>(&part)) delete *w;
    body = empty;
  } else {
    // Goes in before the last part, which is the bottom gap.
    if (empty) parts.insert(parts.end() - 1, new Padded(empty, QMarginsF(16, 48, 16, 0)));
    body_ = new IconGridScrollView(std::move(parts), grid);
    // A rebuild during the route's arrival makes a new view, which has to take over the limit
    // showEvent() recorded.
    body_->setCacheExtent(cacheExtent_.value_or(ui::ListViewport::kDefaultCacheExtent));
    body = body_;
  }

  views::ScaffoldArgs a;
  a.title = t.icon();
  views::AppBarSearchState search;
  search.onChanged = [this](const QString& q) { setQuery(q); };
  if (!queryText_.isEmpty()) search.query = queryText_;
  a.searchState = search;
  a.actions = {
      ui::IconButtonData{linkGlyph(), [this] { detach(services_.run([this] { return handleLink(); })); }, t.iconUrl()}};
  a.body = body;
  if (scaffold_) {
    scaffold_->setArgs(std::move(a));
    return;
  }
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
}

QSizeF IconPickerView::measure(const ui::BoxConstraints& c) const { return c.biggest(); }

void IconPickerView::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // A page can be shown more than once; the arrival is watched only from the first time.
  if (arrival_) return;
  // Shown inside its route: no tile beyond the visible rows until the
  // route has arrived and nothing animates.
  arrival_ = new ui::ArrivalCacheExtent(this, tasks_.guard([this](std::optional<double> extent) {
    // Stored as well as applied, because body_ may be null now or replaced later. No value means
    // the limit is lifted and the default extent applies.
    cacheExtent_ = extent;
    if (body_) body_->setCacheExtent(extent.value_or(ui::ListViewport::kDefaultCacheExtent));
  }));
}

// No value means the sheet was dismissed and the icon should stay, an empty text means remove it,
// and other text is the new icon's address.
Task<std::optional<std::string>> pickGroupIcon(QWidget* context, const views::AppServices& services,
                                               std::optional<std::string> current, std::string groupName) {
  // Copied before the first suspension and captured by value below, so the page's builder does not
  // rely on the caller's reference.
  views::AppServices s = services;
  auto shown = ui::showInSheet(context, [s, current, groupName]() -> QWidget* {
    return new IconPickerView(s, current, groupName);
  });
  const QVariant v = co_await shown;
  if (!v.isValid()) co_return std::nullopt;
  co_return v.toString().toStdString();
}

}  // namespace quorvex::pages
