#include "app/ui_toolkit/popups/popup_menu.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

constexpr double kRow = 36;
constexpr double kPad = 8;
constexpr Duration kUnfold = std::chrono::milliseconds(450);

}  // namespace

PopupMenu::PopupMenu(std::vector<PopupMenuItem> items, QWidget* parent)
    : View(parent),
      items_(std::move(items)),
      unfold_(std::make_unique<AnimationController>(this, AnimationController::Options{.value = 1.0,
                                                                                         .duration = kUnfold})),
      selection_(std::make_unique<MenuPressSelection>([this](QPointF p) { return rowAt(p); }, this)) {
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  unfold_->addListener([this] { update(); }, this);
  unfold_->addStatusListener([this](AnimationStatus s) {
    if (s != AnimationStatus::dismissed || !folding_) return;
    folding_ = false;
    if (!steps_.empty()) steps_.pop_back();
    unfold_->setValue(1.0);
    resized();
  }, this);
  selection_->onChanged = [this] { update(); };
}

PopupMenu::~PopupMenu() {
  if (!route_) return;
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
}

std::optional<QRectF> PopupMenu::topCardRect() const {
  const std::vector<QRectF> rects = cardRects();
  if (rects.size() < 2) return std::nullopt;
  return rects.back();
}

void PopupMenu::slideCarried(QPointF global) {
  // The press takes over only once the morph has handed the menu over.
  if (!carrying_ && !(route_ && route_->platter())) carrying_ = true;
  selection_->slide(mapFromGlobal(global));
}

void PopupMenu::releaseCarried(QPointF global) {
  carrying_ = false;
  QPointer<PopupMenu> self(this);
  selection_->end(mapFromGlobal(global));
  if (self) update();
}

void PopupMenu::cancelCarried() {
  carrying_ = false;
  selection_->cancel();
}

void PopupMenu::setItems(std::vector<PopupMenuItem> items) {
  selection_->cancel();
  items_ = std::move(items);
  steps_.clear();
  toggled_.clear();
  folding_ = false;
  unfold_->setValue(1.0);
  hovered_ = -1;
  resized();
}

bool PopupMenu::checkedItem(const PopupMenuItem& item) const {
  if (!item.subItems.empty()) return false;
  return item.checked.value_or(false) != (toggled_.count(&item) > 0);
}

bool PopupMenu::isChecked(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  return checkedItem(items_[static_cast<std::size_t>(index)]);
}

double PopupMenu::naturalWidth(const std::vector<PopupMenuItem>& items) const {
  const TextStyle style = textStyleOf(*Theme::peek(this), AppTextStyle::callout);
  double widest = 0;
  for (const PopupMenuItem& item : items) {
    TextPainter t({TextRun{item.label, style}}, 1);
    widest = std::max(widest, t.maxIntrinsicWidth());
  }
  // Glyph 20 with 12 around it, the label, room for a check or chevron.
  return 2 * kPad + 12 + 20 + 12 + std::ceil(widest) + 12 + 20 + 12;
}

std::vector<PopupMenu::Card> PopupMenu::cards(double width) const {
  std::vector<Card> out;
  const std::vector<PopupMenuLevel> ls = levels();
  const double u = unfold_->value();
  for (std::size_t i = 0; i < ls.size(); ++i) {
    const PopupMenuLevel& l = ls[i];
    const bool top = i + 1 == ls.size();
    const WidthRange range = menuLevelWidths(l, top ? u : 1.0);
    const double w = std::clamp(naturalWidth(*l.items), range.min, std::max(range.min, range.max));
    const int rows = static_cast<int>(l.items->size()) + (l.step ? 1 : 0);
    Card c{l, QRectF(width - w, l.top, w, 2 * kPad + kRow * rows), std::nullopt, 1.0, rows};
    if (l.step) {
      c.origin = MenuCardOrigin{l.step->rowHeight, l.step->rowTop - l.top};
      c.progress = top ? u : 1.0;
    }
    out.push_back(c);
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
    const double rows = static_cast<double>(l.items->size()) + (l.step ? 1 : 0);
    w = std::max(w, natural);
    h = std::max(h, l.top + 2 * kPad + kRow * rows);
  }
  return constraints.sane().constrain(QSizeF(w, h));
}

std::vector<QRectF> PopupMenu::cardRects() const {
  std::vector<QRectF> out;
  for (const Card& c : cards(width())) out.push_back(menuCardRect(c.box.size(), c.origin, c.progress).translated(c.box.topLeft()));
  return out;
}

QRectF PopupMenu::levelRowRect(int level, int row) const {
  const std::vector<Card> cs = cards(width());
  if (level < 0 || level >= static_cast<int>(cs.size())) return {};
  const Card& c = cs[static_cast<std::size_t>(level)];
  const int slot = row + (c.level.step ? 1 : 0);
  return QRectF(c.box.left() + kPad, c.box.top() + kPad + slot * kRow, c.box.width() - 2 * kPad, kRow);
}

QRectF PopupMenu::rowRect(int index) const { return levelRowRect(0, index); }

std::function<void()> PopupMenu::actionFor(const Card& card, int row) const {
  QPointer<const PopupMenu> self(this);
  auto* me = const_cast<PopupMenu*>(this);
  if (row < 0) return [me, self] { if (self) me->fold(); };
  const PopupMenuItem& item = (*card.level.items)[static_cast<std::size_t>(row)];
  if (!item.enabled()) return nullptr;
  if (!item.subItems.empty()) return [me, self, row] { if (self) me->unfold(row); };
  const PopupMenuItem* p = &item;
  return [me, self, p] { if (self) me->pick(*p); };
}

std::optional<MenuRowHit> PopupMenu::rowAt(QPointF p) const {
  const std::vector<Card> cs = cards(width());
  if (cs.empty()) return std::nullopt;
  const Card& top = cs.back();
  // Only the top level takes presses, and only inside its grown rectangle.
  if (!menuCardHits(top.box.size(), top.origin, top.progress, p - top.box.topLeft())) return std::nullopt;
  const double y = p.y() - top.box.top() - kPad;
  if (y < 0 || p.x() < top.box.left() + kPad || p.x() >= top.box.right() - kPad) return std::nullopt;
  const int slot = static_cast<int>(y / kRow);
  if (slot >= top.rows) return std::nullopt;
  const int row = slot - (top.level.step ? 1 : 0);
  MenuRowHit hit{row, actionFor(top, row), false};
  if (row < 0) hit.holdable = !folding_;
  else hit.holdable = !(*top.level.items)[static_cast<std::size_t>(row)].subItems.empty();
  return hit;
}

void PopupMenu::unfold(int row) {
  const std::vector<Card> cs = cards(width());
  const Card& top = cs.back();
  const QRectF r = levelRowRect(static_cast<int>(cs.size()) - 1, row);
  steps_.push_back(PopupMenuStep{row, r.top(), r.height(), r.width() + 2 * kPad});
  (void)top;
  folding_ = false;
  if (route_) route_->notifyUnfolded();
  unfold_->setValue(0.0);
  unfold_->animateTo(1.0, kUnfold, Curves::fastOutSlowIn());
  resized();
}

void PopupMenu::resized() {
  updateGeometry();
  update();
  if (PopupRoute* route = PopupRoute::of(this)) route->contentChanged();
}

void PopupMenu::fold() {
  if (steps_.empty()) return;
  if (folding_) {
    // Folding again while folding opens it back.
    folding_ = false;
    unfold_->animateTo(1.0, kUnfold, Curves::fastOutSlowIn());
    return;
  }
  folding_ = true;
  unfold_->animateBack(0.0, kUnfold, Curves::fastOutSlowIn());
}

void PopupMenu::pick(const PopupMenuItem& item) {
  if (item.toggle) {
    if (!toggled_.erase(&item)) toggled_.insert(&item);
    update();
    if (item.action) item.action();
    return;
  }
  std::function<void()> action = item.action;
  PopupRoute* route = PopupRoute::of(this);
  if (!route || !route->isActive() || !route->navigator()) {
    if (action) action();
    return;
  }
  QPointer<PopupRoute> guard(route);
  if (route->isCurrent()) route->navigator()->pop();
  else route->navigator()->remove(route);
  if (guard) guard->runPicked(std::move(action));
}

void PopupMenu::activate(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const std::vector<Card> cs = cards(width());
  if (std::function<void()> a = actionFor(cs.front(), index)) a();
}

int PopupMenu::hoveredIndex() const {
  if (!steps_.empty()) return -1;
  if (const std::optional<int> p = selection_->pressed()) return *p;
  return hovered_;
}

void PopupMenu::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) return;
  tracking_ = selection_->start(event->position());
  if (tracking_) return;
  // A press on a covered level folds the top one back.
  const std::vector<QRectF> rects = cardRects();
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
  const int at = hit && hit->action ? hit->index : -1;
  if (at != hovered_) {
    hovered_ = at;
    update();
  }
}

void PopupMenu::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tracking_) return;
  tracking_ = false;
  QPointer<PopupMenu> self(this);
  selection_->end(event->position());
  if (self) update();
}

void PopupMenu::leaveEvent(QEvent*) {
  hovered_ = -1;
  update();
}

void PopupMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemePtr theme = Theme::peek(this);
  const ColorScheme& s = *theme->colorScheme();
  const Color fill = colorOf(s.isDark() ? SurfaceLevel::block : SurfaceLevel::card, s);
  const TextStyle base = textStyleOf(*theme, AppTextStyle::callout);
  const std::vector<Card> cs = cards(width());
  const int n = static_cast<int>(cs.size()) - 1;
  for (int i = 0; i <= n; ++i) {
    const Card& c = cs[static_cast<std::size_t>(i)];
    const int depth = n - i;
    const QRectF r = menuCardRect(c.box.size(), c.origin, c.progress).translated(c.box.topLeft());
    if (r.isEmpty()) continue;
    p.save();
    // Covered levels shrink 5 % per level toward their right end.
    if (depth > 0) {
      const double k = std::pow(0.95, depth);
      const QPointF pivot(r.right(), r.top());
      p.translate(pivot);
      p.scale(k, k);
      p.translate(-pivot);
    }
    const double radius = menuCardRadius(c.origin, c.progress);
    const QPainterPath outline = roundedSuperellipsePath(r, AppRadius::all(radius));
    QColor shadow = s.shadow.toQColor();
    shadow.setAlphaF(0.12 / (1 + depth));
    p.fillPath(outline.translated(0, 2), shadow);
    p.fillPath(outline, fill.toQColor());
    RoundedSuperellipseBorder{AppRadius::all(radius), BorderSide{s.outlineVariant, 1.0}}.paint(p, r);
    p.setClipPath(outline);
    const double rowsOpacity = depth == 0 && c.level.step ? std::clamp((c.progress - 0.05) / 0.35, 0.0, 1.0) : 1.0;
    p.setOpacity(rowsOpacity);
    for (int slot = 0; slot < c.rows; ++slot) {
      const int row = slot - (c.level.step ? 1 : 0);
      const QRectF rr(c.box.left() + kPad, c.box.top() + kPad + slot * kRow, c.box.width() - 2 * kPad, kRow);
      const PopupMenuItem* item = row >= 0 ? &(*c.level.items)[static_cast<std::size_t>(row)] : c.level.parent;
      const bool lit = depth == 0 && ((selection_->pressed() && *selection_->pressed() == row) ||
                                      (!selection_->pressed() && hovered_ == row && row >= 0 && !c.level.step));
      if (lit) p.fillPath(roundedSuperellipsePath(rr, AppRadius::all(16)), s.onSurface.withAlpha(0.08).toQColor());
      const Color content = !item->enabled() && row >= 0 ? s.onSurface.withAlpha(0.38)
                            : item->destructive         ? s.error
                                                        : s.onSurface;
      if (item->glyph) {
        p.save();
        p.translate(rr.left() + 12, rr.center().y() - 10);
        GlyphPainter(item->glyph, 0.0, content).paint(p, QSizeF(20, 20));
        p.restore();
      }
      TextStyle st = base;
      st.color = content;
      if (row < 0) st.fontWeight = 600;
      TextPainter t({TextRun{item->label, st}}, 1);
      t.layout(std::max(0.0, rr.width() - 44 - 44));
      t.paint(&p, QPointF(rr.left() + 44, rr.center().y() - t.size().height() / 2));
      const GlyphPtr trailing = row < 0                    ? Glyphs::chevronDown()
                                : !item->subItems.empty() ? Glyphs::chevronRight()
                                : checkedItem(*item)      ? Glyphs::check()
                                                          : nullptr;
      if (trailing) {
        p.save();
        p.translate(rr.right() - 32, rr.center().y() - 10);
        GlyphPainter(trailing, 0.0, row < 0 || !item->subItems.empty() ? content : s.primary).paint(p, QSizeF(20, 20));
        p.restore();
      }
    }
    p.setOpacity(1.0);
    if (depth > 0) {
      QColor dim = s.surface.toQColor();
      dim.setAlphaF(std::min(0.4, 0.2 * depth));
      p.fillPath(outline, dim);
    }
    p.restore();
  }
}

}  // namespace quorvex::ui
