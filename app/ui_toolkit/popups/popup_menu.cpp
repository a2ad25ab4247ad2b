/*
 * Draws a menu and its open sub-levels as a stack of cards in one widget, and turns presses,
 * hover, wheel and keys into row actions. cards() works out the geometry from the levels, the
 * scroll offset and the unfold value; painting, hit testing, focus and accessibility all read it,
 * so they agree. unfold() pushes a step and springs the value from 0 to 1; fold() runs it back,
 * and the step is popped when that animation reports dismissed. Picking a plain entry closes the
 * route and leaves the action to it, while a toggle acts in place. The route also hands over the
 * press that opened the menu.
 */
#include "app/ui_toolkit/popups/popup_menu.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/glass/liquid_glass_rim.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/popups/popup_morph.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/simulation.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

// kMenuPad surrounds the rows inside a card and kRowInset lies inside a row, so a label without a
// glyph starts 8 + 12 = 20 from the card's edge.
constexpr double kMenuPad = 8;
constexpr double kRowInset = 12;

double menuSpan(double t, double begin, double end) { return std::clamp((t - begin) / (end - begin), 0.0, 1.0); }

const SpringDescription& unfoldSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(420), 0.15);
  return s;
}
const SpringDescription& foldSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(340), 0.0);
  return s;
}

// A style that sets neither value gives 14 * 1.2 = 16.8.
double lineOf(const TextStyle& s) { return s.fontSize.value_or(14) * s.height.value_or(1.2); }

// How far around the menu the parent is repainted. A shadow reaching farther than this would leave
// stale pixels there.
constexpr int kShadowReach = 64;

}  // namespace

PopupMenu::PopupMenu(std::vector<PopupMenuItem> items, QWidget* parent)
    : View(parent),
      items_(std::move(items)),
      // Unbounded in practice: the unfold spring overshoots 1.
      unfold_(std::make_unique<AnimationController>(
          this, AnimationController::Options{.value = 1.0, .lowerBound = -1.0, .upperBound = 2.0})),
      selection_(std::make_unique<MenuPressSelection>([this](QPointF p) { return rowAt(p); }, this)) {
  // Without tracking, Qt sends moves only while a button is down, and hover in mouseMoveEvent()
  // would not work.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  unfold_->addListener([this] {
    update();
    updateShadows();
  }, this);
  unfold_->addStatusListener([this](AnimationStatus s) {
    // The spring may come to rest slightly off its target; this pins the settled geometry at
    // exactly 1.
    if (s == AnimationStatus::completed && !folding_) unfold_->setValue(1.0);
    // Setting the value to 0 in unfold() may report dismissed as well. folding_ is false there, so
    // the step just pushed is not popped.
    if (s != AnimationStatus::dismissed || !folding_) return;
    folding_ = false;
    int opener = -1;
    if (!steps_.empty()) {
      opener = steps_.back().rowIndex;
      steps_.pop_back();
    }
    // -1 meant the header of the level just removed, so a highlight on it has to go.
    if (selection_->pressed() == std::optional<int>(-1)) selection_->cancel();
    // Focus on the removed header returns to the row that had opened the level.
    if (focused_ == std::optional<int>(-1)) focused_ = opener;
    // The level below is on top now, and cards() applies this value to the top level; left at 0 it
    // would be drawn folded.
    unfold_->setValue(1.0);
    resized();
  }, this);
  selection_->onChanged = [this] { update(); };
  installMenuAccessibility();
}

PopupMenu::~PopupMenu() {
  for (auto& pane : panes_) pane->dispose();
  if (!route_) return;
  // Takes back what bindRoute() put on the route, so that a route outliving the menu holds no
  // callbacks of it.
  route_->carriedPress() = CarriedPress{};
  route_->topCard() = nullptr;
}

void PopupMenu::bindRoute(AnchoredPopupRoute* route) {
  route_ = route;
  if (!route) return;
  QPointer<PopupMenu> self(this);
  route->carriedPress() = CarriedPress{
      .slide = [self](QPointF g) { if (self) self->slideCarried(g); },
      .release = [self](QPointF g) { if (self) self->releaseCarried(g); },
      .cancel = [self] { if (self) self->cancelCarried(); }};
  route->topCard() = [self]() -> std::optional<QRectF> { return self ? self->topCardRect() : std::nullopt; };
  // The platter decides whether glass and covered cards are painted, so each change of it needs a
  // repaint.
  route->platterNotifier()->addListener([self] { if (self) self->update(); }, this);

}

std::optional<QRectF> PopupMenu::topCardRect() const {
  const std::vector<QRectF> rects = cardRects();
  // With just the root open there is no card above the others to report.
  if (rects.size() < 2) return std::nullopt;
  return rects.back();
}

void PopupMenu::slideCarried(QPointF global) {
  // The press takes over only once the morph has handed the menu over.
  if (!carrying_ && !(route_ && route_->platter())) {
    // The first move after the platter is gone starts the stretch and later ones drag it;
    // carrying_ tells the two apart.
    carrying_ = true;
    if (press_) press_->press(global);
  } else if (carrying_ && press_) {
    press_->drag(global);
  }
  // The selection follows each move in the menu's own coordinates, even while the platter shows
  // and the stretch still waits.
  selection_->slide(mapFromGlobal(global));
}

void PopupMenu::releaseCarried(QPointF global) {
  carrying_ = false;
  if (press_) press_->release();
  QPointer<PopupMenu> self(this);
  // May run an entry's action, which can delete the menu; the guard is checked before anything
  // more is touched.
  selection_->end(mapFromGlobal(global));
  if (self) update();
}

void PopupMenu::cancelCarried() {
  carrying_ = false;
  if (press_) press_->release();
  selection_->cancel();
}

void PopupMenu::setItems(std::vector<PopupMenuItem> items) {
  // Dropped first, while the list that the highlighted index refers to is still in place.
  selection_->cancel();
  items_ = std::move(items);
  // steps_ holds row indices and toggled_ holds addresses of entries in the old list. Both are
  // meaningless for the new one.
  steps_.clear();
  toggled_.clear();
  folding_ = false;
  unfold_->setValue(1.0);
  hovered_ = -1;
  focused_.reset();
  // Lets the next resize event scroll to the checked row again.
  revealed_ = false;
  scroll_ = 0;
  resized();
}

void PopupMenu::setMaxVisibleItems(std::optional<int> limit) {
  maxVisible_ = limit;
  resized();
}

bool PopupMenu::buildsLazily() const { return maxVisible_.has_value() && menuBuildsLazily(items_); }

bool PopupMenu::checkedItem(const PopupMenuItem& item) const {
  // An entry with sub-items shows a chevron in that place, so it does not count as checked
  // whatever its own state says.
  if (!item.subItems.empty()) return false;
  // toggled_ flips the state the entry came with: checked and toggled gives false, unchecked and
  // toggled gives true.
  return item.checked.value_or(false) != (toggled_.count(&item) > 0);
}

bool PopupMenu::isChecked(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  return checkedItem(items_[static_cast<std::size_t>(index)]);
}

// ---- measuring ----

double PopupMenu::rowExtent() const {
  const ThemePtr theme = Theme::peek(this);
  const MediaSettings media = mediaSettingsOf(const_cast<PopupMenu*>(this));
  // The 24 is 12 above and 12 below the line, and paintRow() relies on that split. A line of 16.8
  // at a text scale of 1 makes a row of 40.8.
  return 24 + lineOf(textStyleOf(*theme, AppTextStyle::subheadline)) * media.textScale;
}

namespace {

// The room of a row's label and subtitle: the row less its insets, the
// leading glyph and the trailing chevron or tick.
double menuTextWidth(const PopupMenuItem& item, double rowWidth, bool ticked) {
  const bool trailing = !item.subItems.empty() || ticked;
  // A 200 wide row with a glyph and a chevron leaves 200 - 12 - 32 - 32 = 124; with neither it
  // leaves 200 - 12 - 12 = 176.
  return rowWidth - kRowInset - (item.glyph ? 32 : 0) - (trailing ? 8 + 16 + 8 : kRowInset);
}

}  // namespace

double PopupMenu::rowHeightOf(const PopupMenuItem& item, double width) const {
  if (!item.subtitle) return rowExtent();
  const ThemePtr theme = Theme::peek(this);
  const MediaSettings media = mediaSettingsOf(const_cast<PopupMenu*>(this));
  const TextStyle foot = textStyleOf(*theme, AppTextStyle::footnote);
  // Whole: a note cut short would hide what the entry does.
  TextPainter t({TextRun{*item.subtitle, foot}}, std::nullopt, media.textScale);
  // width is that of the card, so the padding comes off first. The floor of 1 keeps the layout
  // width positive in a very narrow card.
  t.layout(std::max(1.0, menuTextWidth(item, width - 2 * kMenuPad, checkedItem(item))));
  return rowExtent() + t.size().height();
}

double PopupMenu::headerHeightOf(const PopupMenuLevel& level, double width) const {
  // A sub-level's header repeats the entry it was opened from, subtitle included; the root has
  // none.
  return level.parent ? rowHeightOf(*level.parent, width) : 0;
}

MenuLevelRows PopupMenu::rowsOf(const PopupMenuLevel& level, double width) const {
  const ThemePtr theme = Theme::peek(this);
  const MediaSettings media = mediaSettingsOf(const_cast<PopupMenu*>(this));
  const double title = lineOf(textStyleOf(*theme, AppTextStyle::footnote)) * media.textScale;
  // Subtitles wrap to the card's width, so the width has to be settled before the rows are laid
  // out; callers clamp it first.
  return layoutMenuRows(*level.items, level.step.has_value(), headerHeightOf(level, width),
                        [&](const PopupMenuItem& item) { return rowHeightOf(item, width); }, title);
}

double PopupMenu::rootViewport(const MenuLevelRows& rows, double room) const {
  // A plain list (a pick list, which may be long) keeps its window of rows;
  // a menu of actions with notes, sections or sub-menus is as tall as its
  // entries up to the room it is given, so none hides below the fold.
  const double limit = menuBuildsLazily(items_) ? std::min(room, kMenuVisibleRows * rowExtent()) : room;
  // Room smaller than the padding comes in negative and gives an empty window.
  return std::max(0.0, std::min(rows.height, limit));
}

double PopupMenu::naturalWidth(const std::vector<PopupMenuItem>& items) const {
  const ThemePtr theme = Theme::peek(this);
  const MediaSettings media = mediaSettingsOf(const_cast<PopupMenu*>(this));
  const TextStyle style = textStyleOf(*theme, AppTextStyle::subheadline);
  auto labelWidth = [&](const QString& label) { return menuLabelWidth(label, style, media.textScale, media.boldText); };
  // Compared by address: the estimate serves the root list alone, and sub-lists are measured entry
  // by entry.
  if (&items == &items_ && buildsLazily()) return menuLazyWidth(items, labelWidth) + 2 * kMenuPad;
  double widest = 0;
  for (const PopupMenuItem& item : items) {
    // Room for the tick is kept for an entry that can be checked even when it is not, so ticking
    // it does not widen the menu.
    const bool trailing = !item.subItems.empty() || item.checked.has_value();
    // A label of 80.3 with a glyph and a tick takes 12 + 32 + 81 + 32 = 157, which makes a card of
    // 173 with the padding.
    const double w = kRowInset + (item.glyph ? 32 : 0) + std::ceil(labelWidth(item.label)) +
                     (trailing ? 8 + 16 + 8 : kRowInset);
    widest = std::max(widest, w);
  }
  return 2 * kMenuPad + widest;
}

std::vector<PopupMenu::Card> PopupMenu::cards(double width) const {
  std::vector<Card> out;
  const std::vector<PopupMenuLevel> ls = levels();
  const double u = unfold_->value();
  for (std::size_t i = 0; i < ls.size(); ++i) {
    const PopupMenuLevel& l = ls[i];
    const bool top = i + 1 == ls.size();
    // Only the top level is in motion; the ones beneath are taken as fully open.
    const WidthRange range = menuLevelWidths(l, top ? u : 1.0);
    // std::clamp needs its upper bound not to be below its lower one, hence the inner max.
    const double w = std::clamp(naturalWidth(*l.items), range.min, std::max(range.min, range.max));
    Card c{l, {}, std::nullopt, 1.0, rowsOf(l, w), 0, 0};
    // The room is the height the menu was laid out at (none before that).
    const double room = height() > 0 ? height() - 2 * kMenuPad - l.top : c.rows.height;
    // Sub-levels show all their rows and do not scroll; only the root has a window.
    c.viewport = l.step ? c.rows.height : rootViewport(c.rows, room);
    // scroll_ may lie past the end after the size has changed, so the card takes a clamped copy.
    if (!l.step) c.scroll = std::clamp(scroll_, 0.0, std::max(0.0, c.rows.height - c.viewport));
    // Cards share the right edge: a 180 wide card in a 240 wide menu starts at 60.
    c.box = QRectF(width - w, l.top, w, 2 * kMenuPad + c.viewport);
    if (l.step && top) {
      // Steps keep the opener row in menu coordinates; less the level's top, it becomes a position
      // within this card.
      c.origin = MenuCardOrigin{l.step->rowHeight, l.step->rowTop - l.top};
      c.progress = u;
    }
    out.push_back(std::move(c));
  }
  return out;
}

QSizeF PopupMenu::measure(const BoxConstraints& constraints) const {
  // The settled size of the levels now open: a growing menu keeps its
  // top-right corner through the route's pin.
  double w = 0;
  double h = 0;
  for (const PopupMenuLevel& l : levels()) {
    const double natural = std::clamp(naturalWidth(*l.items), l.minWidth, std::max(l.minWidth, l.maxWidth));
    const MenuLevelRows rows = rowsOf(l, natural);
    // Without a bounded height the root gets all the room its rows need.
    const double room = constraints.hasBoundedHeight() ? constraints.maxHeight - 2 * kMenuPad - l.top : rows.height;
    const double viewport = l.step ? rows.height : rootViewport(rows, room);
    w = std::max(w, natural);
    // The menu has to reach the lowest card's bottom: a level at 60 with 120 of rows asks for 60 +
    // 16 + 120 = 196.
    h = std::max(h, l.top + 2 * kMenuPad + viewport);
  }
  return constraints.sane().constrain(QSizeF(w, h));
}

std::vector<QRectF> PopupMenu::cardRects() const {
  std::vector<QRectF> out;
  // The rectangle as shown at this moment of the unfolding, which can differ from the settled box.
  for (const Card& c : cards(width())) out.push_back(menuCardRect(c.box.size(), c.origin, c.progress).translated(c.box.topLeft()));
  return out;
}

QRectF PopupMenu::slotRect(const Card& c, const MenuRowSlot& slot) const {
  // Slots are placed in the scrolled content: in a card at 0, a slot at 100 with a scroll of 30 is
  // shown at 0 + 8 + 100 - 30 = 78.
  return QRectF(c.box.left() + kMenuPad, c.box.top() + kMenuPad + slot.top - c.scroll, c.box.width() - 2 * kMenuPad,
                slot.height);
}

QRectF PopupMenu::levelRowRect(int level, int row) const {
  const std::vector<Card> cs = cards(width());
  // An unknown level, or a row missing from it, gives an empty rectangle; unfold() tests for that.
  if (level < 0 || level >= static_cast<int>(cs.size())) return {};
  const Card& c = cs[static_cast<std::size_t>(level)];
  for (const MenuRowSlot& s : c.rows.rows) {
    if (s.index == row) return slotRect(c, s);
  }
  return {};
}

QRectF PopupMenu::rowRect(int index) const { return levelRowRect(0, index); }

void PopupMenu::setScrollOffset(double offset) {
  const std::vector<Card> cs = cards(width());
  const Card& root = cs.front();
  // 500 of rows in a window of 300 can scroll from 0 to 200; content that fits stays at 0.
  const double clamped = std::clamp(offset, 0.0, std::max(0.0, root.rows.height - root.viewport));
  if (clamped == scroll_) return;
  scroll_ = clamped;
  update();
}

void PopupMenu::revealChecked() {
  revealed_ = true;
  if (buildsLazily()) {
    // Such a list is placed from one common row height, without looking up the entry's slot.
    setScrollOffset(menuInitialOffset(items_, rowExtent()));
    return;
  }
  const auto it = std::find_if(items_.begin(), items_.end(), [](const PopupMenuItem& i) { return i.checked.value_or(false); });
  if (it == items_.end()) return;
  const std::vector<Card> cs = cards(width());
  const Card& root = cs.front();
  const int index = static_cast<int>(it - items_.begin());
  for (const MenuRowSlot& s : root.rows.rows) {
    if (s.index == index) setScrollOffset(menuRevealOffset(s.top, s.height, root.viewport, root.rows.height));
  }
}

void PopupMenu::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  // Runs once for each list, at the first resize with a real width; later ones keep the user's
  // scroll position.
  if (!revealed_ && width() > 0) revealChecked();
}

// ---- rows and actions ----

std::function<void()> PopupMenu::actionFor(const Card& card, int row) const {
  QPointer<const PopupMenu> self(this);
  auto* me = const_cast<PopupMenu*>(this);
  // Negative means the header, and pressing it folds the level.
  if (row < 0) return [me, self] { if (self) me->fold(); };
  const PopupMenuItem& item = (*card.level.items)[static_cast<std::size_t>(row)];
  if (!item.enabled()) return nullptr;
  if (!item.subItems.empty()) return [me, self, row] { if (self) me->unfold(row); };
  // The address points into the list held by the menu, so the closure must not be run after
  // setItems() has replaced that list. The guard covers just the menu itself.
  const PopupMenuItem* p = &item;
  return [me, self, p] { if (self) me->pick(*p); };
}

std::optional<MenuRowHit> PopupMenu::rowAt(QPointF shown) const {
  // The press stretches the menu: a point on what is shown maps back to
  // where the rows are laid out.
  QPointF p = shown;
  if (press_ && width() > 0 && height() > 0) {
    // Scales from the stretched bounds to the laid-out size: in a 200 wide menu shown 210 wide
    // from -5, a point at 100 gives (100 + 5) * 200 / 210 = 100.
    const QRectF r = ElasticPress::paintBoundsOf(this);
    if (r.width() > 0 && r.height() > 0)
      p = QPointF((shown.x() - r.left()) * width() / r.width(), (shown.y() - r.top()) * height() / r.height());
  }
  const std::vector<Card> cs = cards(width());
  if (cs.empty()) return std::nullopt;
  const Card& top = cs.back();
  // Only the top level takes presses, and only inside its grown rectangle.
  if (!menuCardHits(top.box.size(), top.origin, top.progress, p - top.box.topLeft())) return std::nullopt;
  // Measured from the window's top and tested before the scroll is added, so rows scrolled out of
  // sight and the padding cannot be hit.
  const double y = p.y() - top.box.top() - kMenuPad;
  if (y < 0 || y >= top.viewport || p.x() < top.box.left() + kMenuPad || p.x() >= top.box.right() - kMenuPad)
    return std::nullopt;
  const std::optional<MenuRowSlot> slot = menuRowAt(top.rows, y + top.scroll);
  if (!slot) return std::nullopt;
  const int row = slot->index;
  MenuRowHit hit{row, actionFor(top, row), false};
  // During a fold a hold on the header is off, because fold() called then would spring the level
  // open again.
  if (row < 0) hit.holdable = !folding_;
  else hit.holdable = !(*top.level.items)[static_cast<std::size_t>(row)].subItems.empty();
  return hit;
}

void PopupMenu::unfold(int row) {
  const std::vector<Card> cs = cards(width());
  // Asked before the step is pushed, while the level that holds the row is still the top one.
  const QRectF r = levelRowRect(static_cast<int>(cs.size()) - 1, row);
  // A row that is not laid out opens its level from the top of the menu with a width of 160.
  const bool measured = !r.isEmpty();
  // Menu coordinates: a row under a scrolled root opens at its shown place.
  steps_.push_back(PopupMenuStep{row, measured ? r.top() : 0, measured ? r.height() : 0,
                                 measured ? r.width() + 2 * kMenuPad : 160});
  // Cleared before the value is set to 0, or the status listener could take that for the end of a
  // fold and pop the new step.
  folding_ = false;
  if (route_) route_->notifyUnfolded();
  unfold_->setValue(0.0);
  unfold_->animateWith(std::make_shared<SpringSimulation>(unfoldSpring(), 0.0, 1.0, 0.0));
  // A focused menu moves on to the new level's header; one without focus stays without.
  if (focused_) focused_ = -1;
  resized();
}

void PopupMenu::transitionChanged() { updateShadows(); }

bool PopupMenu::platterShows() const { return route_ && route_->platter(); }

void PopupMenu::updateShadows() {
  // Shadows lie outside this widget and are drawn on the parent, so update() on the menu alone
  // does not refresh them.
  if (QWidget* parent = parentWidget())
    parent->update(geometry().adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach));
}

bool PopupMenu::event(QEvent* e) {
  const QRect before = geometry();
  const bool handled = View::event(e);
  // Qt repaints the widget's own area on these events; the shadow around it has to be asked for
  // separately.
  switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      if (QWidget* parent = parentWidget())
        parent->update(before.adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach));
      updateShadows();
      break;
    default: break;
  }
  return handled;
}

void PopupMenu::paintShadows(QPainter& p) const {
  if (!isVisible() || platterShows()) return;
  // Until the morph hands over, the menu draws no shadow of its own.
  if (route_ && route_->morph() && !route_->morph()->handedOver()) return;
  p.save();
  // The painter works in the parent's coordinates, the cards in the menu's.
  p.translate(pos());
  const ColorScheme& s = *Theme::peek(this)->colorScheme();
  for (const CardLook& look : cardLooks(cards(width()))) {
    if (!look.shown || look.rect.isEmpty()) continue;
    p.save();
    p.setTransform(look.transform, true);
    const QPainterPath outline = roundedSuperellipsePath(look.rect, AppRadius::all(look.radius));
    for (const BoxShadow& sh : menuShadows(s, look.strength)) paintBlurredShape(p, outline, sh);
    p.restore();
  }
  p.restore();
}

// Changes to the list, the row limit or the open levels end here, so that the layout, the shadows
// and the route all hear of the new size.
void PopupMenu::resized() {
  updateGeometry();
  update();
  updateShadows();
  if (PopupRoute* route = PopupRoute::of(this)) route->contentChanged();
}

void PopupMenu::fold() {
  if (steps_.empty()) return;
  if (folding_) {
    // The header tapped while folding: it springs open again from here.
    folding_ = false;
    // Starts from the present value and speed, so the turn back shows no jump.
    unfold_->animateWith(std::make_shared<SpringSimulation>(unfoldSpring(), unfold_->value(), 1.0, unfold_->velocity()));
    return;
  }
  folding_ = true;
  // The step stays in steps_ until the animation is dismissed, so the card can still be drawn on
  // its way back.
  unfold_->animateBackWith(std::make_shared<SpringSimulation>(foldSpring(), unfold_->value(), 0.0, unfold_->velocity()));
}

void PopupMenu::pick(const PopupMenuItem& item) {
  if (item.toggle) {
    // erase() returns 0 when the entry was not flipped: the first pick adds it, the second takes
    // it out again.
    if (!toggled_.erase(&item)) toggled_.insert(&item);
    // Requested before the action, which may delete the menu; nothing follows it for the same
    // reason.
    update();
    if (item.action) item.action();
    return;
  }
  // Copied now, since closing the route may destroy the menu and the entry with it.
  std::function<void()> action = item.action;
  PopupRoute* route = PopupRoute::of(this);
  if (!route || !route->isActive() || !route->navigator()) {
    if (action) action();
    return;
  }
  QPointer<PopupRoute> guard(route);
  // pop() is for the route on top; one lying under another is removed by name, so the wrong popup
  // does not close.
  if (route->isCurrent()) route->navigator()->pop();
  else route->navigator()->remove(route);
  if (guard) guard->runPicked(std::move(action));
}

void PopupMenu::activate(int index) {
  // Refuses -1 too, so the header cannot be run this way. The index is that of a root entry even
  // while a level is open.
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const std::vector<Card> cs = cards(width());
  if (std::function<void()> a = actionFor(cs.front(), index)) a();
}

std::vector<PopupMenu::AccessibleRow> PopupMenu::accessibleRows() const {
  std::vector<AccessibleRow> out;
  const std::vector<Card> cs = cards(width());
  const Card& top = cs.back();
  for (const MenuRowSlot& slot : top.rows.rows) {
    const PopupMenuItem& item =
        slot.index >= 0 ? (*top.level.items)[static_cast<std::size_t>(slot.index)] : *top.level.parent;
    AccessibleRow r{item.label, item.subtitle, slotRect(top, slot), actionFor(top, slot.index) != nullptr, std::nullopt};
    // Stays none for an entry without a check state, which differs from one that is unchecked.
    if (slot.index >= 0 && item.checked) r.checked = *item.checked != (toggled_.count(&item) > 0);
    out.push_back(std::move(r));
  }
  return out;
}

void PopupMenu::activateAccessibleRow(int slot) {
  const std::vector<Card> cs = cards(width());
  const Card& top = cs.back();
  // slot is a position in accessibleRows(), not a row index: with a header in slot 0, slot 1 is
  // row 0.
  if (slot < 0 || slot >= static_cast<int>(top.rows.rows.size())) return;
  if (std::function<void()> a = actionFor(top, top.rows.rows[static_cast<std::size_t>(slot)].index)) a();
}

int PopupMenu::hoveredIndex() const {
  if (!steps_.empty()) return -1;
  // The pressed row wins over the one last hovered.
  if (const std::optional<int> p = selection_->pressed()) return *p;
  return hovered_;
}

// ---- input ----

void PopupMenu::mousePressEvent(QMouseEvent* event) {
  // A second button joining a press, or a press with another one held, is ignored.
  if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) return;
  tracking_ = selection_->start(event->position());
  if (tracking_) return;
  // A press on a covered level folds the top one back.
  const std::vector<QRectF> rects = cardRects();
  // The last card is left out, so a press on the top card's padding does nothing.
  for (std::size_t i = 0; i + 1 < rects.size(); ++i) {
    if (rects[i].contains(event->position())) {
      fold();
      return;
    }
  }
}

void PopupMenu::mouseMoveEvent(QMouseEvent* event) {
  if (tracking_) {
    selection_->slide(event->position());
    return;
  }
  const std::optional<MenuRowHit> hit = rowAt(event->position());
  // A disabled row has no action and gives -1, the same as no row, so it does not light up.
  const int at = hit && hit->action ? hit->index : -1;
  if (at != hovered_) {
    hovered_ = at;
    update();
  }
}

void PopupMenu::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tracking_) return;
  // Cleared before end(), which may run an action that deletes the menu.
  tracking_ = false;
  QPointer<PopupMenu> self(this);
  selection_->end(event->position());
  if (self) update();
}

void PopupMenu::leaveEvent(QEvent*) {
  hovered_ = -1;
  update();
}

void PopupMenu::wheelEvent(QWheelEvent* event) {
  if (!steps_.empty()) return;
  // Devices without pixel deltas report 120 for one notch, which moves three rows: 120 with rows
  // of 40.
  const double dy = event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 * 3 * rowExtent()
                                                 : static_cast<double>(event->pixelDelta().y());
  const double before = scroll_;
  setScrollOffset(scroll_ - dy);
  // At either end nothing moves and the event is left unaccepted, so that Qt offers it to the
  // parent.
  event->setAccepted(scroll_ != before);
}

// The top level's rows that act, in order, with their row indices.
std::vector<std::function<void()>> PopupMenu::focusActions(std::vector<int>* rows) const {
  std::vector<std::function<void()>> out;
  const std::vector<Card> cs = cards(width());
  const Card& top = cs.back();
  for (const MenuRowSlot& s : top.rows.rows) {
    // Disabled rows are passed over, while a header stays in since it folds. Both lists grow
    // together, so an index fits either.
    if (std::function<void()> a = actionFor(top, s.index)) {
      out.push_back(std::move(a));
      rows->push_back(s.index);
    }
  }
  return out;
}

void PopupMenu::moveFocus(int by) {
  std::vector<int> rows;
  focusActions(&rows);
  if (rows.empty()) return;
  const auto at = focused_ ? std::find(rows.begin(), rows.end(), *focused_) : rows.end();
  // Adding the size keeps the remainder from going negative: of five rows, 4 moves down to 0 and 0
  // moves up to 4. A focused row that is not in the list starts over at the near end.
  int i = at == rows.end() ? (by > 0 ? 0 : static_cast<int>(rows.size()) - 1)
                           : (static_cast<int>(at - rows.begin()) + by + static_cast<int>(rows.size())) %
                                 static_cast<int>(rows.size());
  focused_ = rows[static_cast<std::size_t>(i)];
  // Keep it in view when the root scrolls.
  if (steps_.empty()) {
    const std::vector<Card> cs = cards(width());
    const Card& root = cs.front();
    for (const MenuRowSlot& s : root.rows.rows) {
      if (s.index != *focused_) continue;
      // Scrolls no farther than needed: a row above the window goes to its top, one below it to
      // its bottom.
      if (s.top < scroll_) setScrollOffset(s.top);
      else if (s.top + s.height > scroll_ + root.viewport) setScrollOffset(s.top + s.height - root.viewport);
    }
  }
  update();
}

void PopupMenu::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab: moveFocus(1); return;
    case Qt::Key_Up:
    case Qt::Key_Backtab: moveFocus(-1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
      // Auto-repeat is ignored, or a held key would run the entry again and again.
      if (!focused_ || event->isAutoRepeat()) return;
      std::vector<int> rows;
      std::vector<std::function<void()>> actions = focusActions(&rows);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == *focused_) {
          // Works on a local copy and returns at once, as the action may close the menu.
          actions[i]();
          return;
        }
      }
      return;
    }
    case Qt::Key_Right: {
      // Into the focused entry's own level, as Return does there.
      if (!focused_ || *focused_ < 0 || event->isAutoRepeat()) return;
      // Checked here rather than through actionFor(), because Right must not pick a plain entry.
      const std::vector<Card> cs = cards(width());
      const Card& top = cs.back();
      const auto row = static_cast<std::size_t>(*focused_);
      if (row < top.level.items->size() && !(*top.level.items)[row].subItems.empty() &&
          (*top.level.items)[row].enabled())
        unfold(*focused_);
      return;
    }
    case Qt::Key_Left:
      if (!steps_.empty()) fold();
      return;
    case Qt::Key_Escape:
      // Back: the deepest level folds first; the root closes the popup.
      if (!steps_.empty()) {
        fold();
      } else if (PopupRoute* route = PopupRoute::of(this); route && route->isCurrent()) {
        route->navigator()->pop();
      }
      return;
    default: View::keyPressEvent(event);
  }
}

// ---- painting ----

std::vector<PopupMenu::CardLook> PopupMenu::cardLooks(const std::vector<Card>& cs) const {
  // Used for the cards and for their shadows, so both get the same outline and transform.
  std::vector<CardLook> out;
  const int n = static_cast<int>(cs.size()) - 1;
  // The spring's overshoot is cut off here, so the covered cards do not shrink past their resting
  // size.
  const double u = std::clamp(unfold_->value(), 0.0, 1.0);
  const bool platter = platterShows();
  for (int i = 0; i <= n; ++i) {
    const Card& c = cs[static_cast<std::size_t>(i)];
    const int depth = n - i;
    CardLook look;
    look.covered = depth > 0;
    look.topSub = !look.covered && c.level.step.has_value();
    // Covered while the morph paints: the platter stands for the menu.
    look.shown = !(look.covered && platter);
    look.rect = menuCardRect(c.box.size(), c.origin, c.progress).translated(c.box.topLeft());
    look.radius = menuCardRadius(c.origin, c.progress);
    // How many levels lie over the card, the topmost counted by how far it has unfolded: with
    // three cards at 0.5 the root has 1.5, the middle one 0.5 and the top 0.
    look.cover = look.covered ? (depth - 1) + u : 0;
    // A covered card's shadow weakens by a third per level, 0.5 at a cover of 1.5, and stops at a
    // sixth. A new level's shadow grows in with it.
    look.strength = look.covered ? std::max(1 - look.cover / 3, 1.0 / 6) : look.topSub ? u : 1.0;
    if (look.covered && static_cast<std::size_t>(i) < steps_.size()) {
      // Shrinks 5 % per covering level toward the right end of its open row.
      const double k = std::max(1 - 0.05 * look.cover, 0.0);
      // Step i was opened from level i and made level i + 1, so it describes the open row of this
      // card.
      const PopupMenuStep& opened = steps_[static_cast<std::size_t>(i)];
      const QPointF pivot(look.rect.right(), look.rect.top() + (opened.rowTop - c.level.top));
      // Scaling around the pivot keeps the right edge and the open row in place; a cover of 2
      // gives a scale of 0.9.
      look.transform = QTransform().translate(pivot.x(), pivot.y()).scale(k, k).translate(-pivot.x(), -pivot.y());
    }
    out.push_back(look);
  }
  return out;
}

void PopupMenu::paintRow(QPainter& p, const Card& c, const MenuRowSlot& slot, const PopupMenuItem& item, bool lit,
                         bool active, double rowsOpacity) const {
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& s = *theme->colorScheme();
  const MediaSettings media = mediaSettingsOf(const_cast<PopupMenu*>(this));
  const QRectF rr = slotRect(c, slot);
  const bool header = slot.index < 0;
  // A header still folds its level, whatever its entry's own state.
  const bool enabled = header || item.enabled();
  p.save();
  // Rows fade in with a new level, but its header stands in for the row it grew from and is drawn
  // in full.
  p.setOpacity(p.opacity() * (header ? 1.0 : rowsOpacity));
  if (lit) {
    const QColor hl = s.isDark() ? QColor(204, 204, 204, 64) : QColor(188, 188, 188, 102);
    p.fillPath(roundedSuperellipsePath(rr, AppRadius::all(16)), hl);
    if (item.destructive && !header) p.fillPath(roundedSuperellipsePath(rr, AppRadius::all(16)), s.error.withAlpha(0.1).toQColor());
  }
  if (active && focused_ == std::optional<int>(slot.index) && hasFocus()) {
    p.setPen(QPen(s.primary.toQColor(), 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the path, so an inset of 1 keeps the ring within the row.
    p.drawPath(roundedSuperellipsePath(rr.adjusted(1, 1, -1, -1), AppRadius::all(15)));
  }
  Color content = item.destructive ? s.error : s.onSurface;
  if (!enabled) content = content.withAlpha(0.3);
  double x = rr.left() + kRowInset;
  const double line = rowExtent() - 24;
  const double labelTop = rr.top() + 12;
  if (item.glyph) {
    p.save();
    // Centred on the label's line rather than on the row, which a subtitle makes taller.
    p.translate(x, labelTop + line / 2 - 10);
    GlyphPainter(item.glyph, 0.0, content).paint(p, QSizeF(20, 20));
    p.restore();
    x += 32;
  }
  const bool chevron = !item.subItems.empty();
  const bool tick = !chevron && checkedItem(item);
  // Must match menuTextWidth(): a narrower space here would wrap a subtitle to more lines than
  // rowHeightOf() allowed for.
  const double right = rr.right() - (chevron || tick ? 8 + 16 + 8 : kRowInset);
  TextStyle st = textStyleOf(*theme, AppTextStyle::subheadline);
  st.color = content;
  // One line, ellipsised at the end.
  const QString label = QFontMetricsF(st.toQFont(media.textScale))
                            .elidedText(item.label, layoutDirection() == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight,
                                        std::max(0.0, right - x));
  TextPainter t({TextRun{label, st}}, 1, media.textScale);
  t.layout(std::max(0.0, right - x));
  t.paint(&p, QPointF(x, labelTop));
  if (item.subtitle) {
    TextStyle foot = textStyleOf(*theme, AppTextStyle::footnote);
    foot.color = enabled ? s.onSurfaceVariant : s.onSurfaceVariant.withAlpha(0.3);
    TextPainter d({TextRun{*item.subtitle, foot}}, std::nullopt, media.textScale);
    d.layout(std::max(0.0, right - x));
    d.paint(&p, QPointF(x, labelTop + line));
  }
  if (chevron || tick) {
    p.save();
    // The trailing 32 is 8, an icon of 16 and 8, so the icon's centre is 16 from the row's edge.
    p.translate(rr.right() - 8 - 16 + 8, labelTop + line / 2);
    if (chevron) {
      // The header's chevron turns a quarter as its level unfolds.
      const double turns = header ? (active ? 0.25 * menuSpan(unfold_->value(), 0, 1) : 0.25) : 0.0;
      // A quarter is 90 degrees; half way through the unfolding the chevron stands at 45. On a
      // covered level it stays fully turned.
      p.rotate(turns * 360);
      if (layoutDirection() == Qt::RightToLeft) p.scale(-1, 1);
    }
    // Moves the 16 wide icon so that it turns and mirrors around its own centre.
    p.translate(-8, -8);
    GlyphPainter(chevron ? Glyphs::chevronRight() : Glyphs::check(), 0.0, content).paint(p, QSizeF(16, 16));
    p.restore();
  }
  p.restore();
}

void PopupMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& s = *theme->colorScheme();
  const bool dark = s.isDark();
  const Color fill = colorOf(dark ? SurfaceLevel::block : SurfaceLevel::card, s);
  const bool glass = LiquidGlassScope::of(this);
  const bool platter = route_ && route_->platter();
  const std::vector<Card> cs = cards(width());
  const int n = static_cast<int>(cs.size()) - 1;
  const double a = unfold_->value();
  while (panes_.size() < cs.size()) panes_.push_back(std::make_unique<LiquidGlassPane>([this] { update(); }));
  const std::vector<CardLook> looks = cardLooks(cs);
  for (int i = 0; i <= n; ++i) {
    const Card& c = cs[static_cast<std::size_t>(i)];
    const CardLook& look = looks[static_cast<std::size_t>(i)];
    LiquidGlassPane& pane = *panes_[static_cast<std::size_t>(i)];
    const bool covered = look.covered;
    const bool topSub = look.topSub;
    const QRectF r = look.rect;
    if (!look.shown || r.isEmpty()) {
      // A card not drawn this time also clears its pane.
      pane.clear();
      continue;
    }
    const double cover = look.cover;
    p.save();
    // Applied before the fill, the clips and the rows, so the whole card shrinks as one.
    p.setTransform(look.transform, true);
    const double radius = look.radius;
    const QPainterPath outline = roundedSuperellipsePath(r, AppRadius::all(radius));
    if (glass) {
      if (platter) {
        // The platter takes the place of the glass here; the rows are still drawn over it.
        pane.clear();
      } else {
        LiquidGlassStyle style = LiquidGlassStyle::menu(s);
        LiquidGlassRim rim = LiquidGlassRim::menu(dark);
        if (topSub) {
          // The glass of a new level comes in over the first 35 % of the unfolding: at 0.07 it is
          // at 0.2.
          style = style.scale(menuSpan(a, 0, 0.35));
          rim = rim.scale(menuSpan(a, 0, 0.35));
        }
        LiquidGlassPaneOptions options;
        options.hold = c.box;
        options.rim = rim;
        pane.paint(p, r, LiquidGlassCorners::circular(radius), style, options);
        rim.paintLine(p, r, radius);
      }
    } else {
      p.fillPath(outline, fill.toQColor());
    }
    // Two clips add up: the rounded outline, then the band between the top and bottom padding, so
    // scrolled rows do not run into the padding.
    p.setClipPath(outline, Qt::IntersectClip);
    // The root's rows scroll inside their window.
    p.setClipRect(QRectF(c.box.left(), c.box.top() + kMenuPad, c.box.width(), c.viewport), Qt::IntersectClip);
    // The rows wait for the first 5 % and are full at 40 %, so at 0.225 they are half visible.
    const double rowsOpacity = topSub ? menuSpan(a, 0.05, 0.4) : 1.0;
    // -2 matches no slot, as the header is -1 and entries start at 0. The open row is left out
    // below because the next card's header stands in its place.
    const int openRow = covered ? steps_[static_cast<std::size_t>(i)].rowIndex : -2;
    p.save();
    p.setOpacity(rowsOpacity);
    const Color line = s.outlineVariant.withAlpha(0.6);
    for (const MenuSectionMark& m : c.rows.sections) {
      if (m.divider) {
        // The line sits in the middle of the gap that the layout keeps for it.
        const double y = c.box.top() + kMenuPad + *m.divider + kMenuDivider / 2 - c.scroll;
        p.fillRect(QRectF(c.box.left() + kMenuPad + kRowInset, y, c.box.width() - 2 * (kMenuPad + kRowInset), 1),
                   line.toQColor());
      }
      if (m.title) {
        TextStyle foot = textStyleOf(*theme, AppTextStyle::footnote);
        foot.color = s.onSurfaceVariant;
        TextPainter t({TextRun{*m.title, foot}}, 1, mediaSettingsOf(this).textScale);
        t.layout(std::max(0.0, c.box.width() - 2 * kMenuPad - 2 * kRowInset));
        t.paint(&p, QPointF(c.box.left() + kMenuPad + kRowInset, c.box.top() + kMenuPad + m.titleTop - c.scroll));
      }
    }
    if (c.rows.headerDivider) {
      // No scroll is subtracted here: headers belong to sub-levels, which do not scroll.
      const double y = c.box.top() + kMenuPad + *c.rows.headerDivider + kMenuDivider / 2;
      p.fillRect(QRectF(c.box.left() + kMenuPad, y, c.box.width() - 2 * kMenuPad, 1), line.toQColor());
    }
    p.restore();
    for (const MenuRowSlot& slot : c.rows.rows) {
      if (slot.index == openRow) continue;
      // Only the rows in the window.
      if (slot.top + slot.height < c.scroll || slot.top > c.scroll + c.viewport) continue;
      const PopupMenuItem& item = slot.index >= 0 ? (*c.level.items)[static_cast<std::size_t>(slot.index)] : *c.level.parent;
      // The pressed index belongs to the top level. Covered cards may have the same index, so the
      // call below rules them out.
      const bool pressed = selection_->pressed() == std::optional<int>(slot.index);
      // Hover lights rows of the root alone, and gives way to a press.
      const bool hovered = !selection_->pressed() && hovered_ == slot.index && slot.index >= 0 && !c.level.step;
      paintRow(p, c, slot, item, !covered && (pressed || hovered), !covered, rowsOpacity);
    }
    if (covered) {
      // The veil over a covered card is 0.2 for one full level and 0.4 for two or more.
      const double alpha = std::min(0.2 * cover, 0.4);
      if (alpha > 0) p.fillPath(outline, s.surface.withAlpha(alpha).toQColor());
    }
    p.restore();
  }
}

}  // namespace quorvex::ui
