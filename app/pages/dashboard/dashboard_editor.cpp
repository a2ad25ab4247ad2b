/*
 * Lets the user add, remove and reorder dashboard cards in a reorderable list, with a footer
 * offering the kinds that can still be added. The editor borrows live card widgets through its
 * arguments: a list row adopts its kind's card while it exists and hands it back when destroyed.
 * Each change goes through the model, then to the saved settings, while one presence controller
 * per kind animates the row's height and the card's opacity. A removed row stays in the list until
 * its closing run ends and settles it. Rows reach into the editor's maps, so the editor cuts them
 * loose before it goes.
 */
#include "app/pages/dashboard/dashboard_editor.h"

#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/dashboard_registry.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/shapes/point.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

// One presence value drives two phases in turn: the part below this share opens the row's height,
// the remaining 200 ms fade the card in. Run backwards, the card fades first and the height closes
// after it.
constexpr double kRoomShare = 0.5652173913043478;  // 260 of the 460 ms
constexpr auto kPresence = std::chrono::milliseconds(460);
constexpr auto kSwayPeriod = std::chrono::milliseconds(3600);

// A 14-unit stroke centred on 12; built on the first call and shared by each later button.
const ui::GlyphPtr& minusGlyph() {
  static const ui::GlyphPtr g =
      std::make_shared<const ui::Glyph>(ui::Glyph{{ui::polyline(ui::GlyphRole::line, {{5, 12}, {19, 12}})}});
  return g;
}

const ui::GlyphPtr& plusGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{
      {ui::polyline(ui::GlyphRole::line, {{12, 5}, {12, 19}}), ui::polyline(ui::GlyphRole::line, {{5, 12}, {19, 12}})}});
  return g;
}

// The room opens with an ease-out cubic and closes with an ease-in cubic.
double roomCurve(double v, bool reversing) {
  // Only the part of the value up to kRoomShare counts: at 0.2826, half the share, t is 0.5, and
  // from 0.5652 on the room stays fully open.
  static const ui::Cubic easeInCubic(0.55, 0.055, 0.675, 0.19);
  const double t = std::clamp(v / kRoomShare, 0.0, 1.0);
  return reversing ? easeInCubic.transform(t) : ui::Curves::easeOutCubic()->transform(t);
}

// Stays 0 until the room is fully open, then covers the rest of the value: 0.7826 lies halfway
// between the share and 1, so t is 0.5 there. The card is therefore never visible in a row that is
// still too low for it.
double appearCurve(double v) {
  const double t = std::clamp((v - kRoomShare) / (1 - kRoomShare), 0.0, 1.0);
  return ui::Curves::easeOutCubic()->transform(t);
}

// A 28 × 28 round button: a 16 glyph on a filled circle.
constexpr int kBadgeSize = 28;
// How far a card's remove badge stands out of its top-end corner.
constexpr double kBadgeOverhang = 10;
// Above the badge: what the sway's turn lifts the row's end by.
constexpr double kSwayRoom = 4;
// The card's top in its row.
constexpr double kCardTop = kBadgeOverhang + kSwayRoom;
// The 28 is set on the style and on the widget alike, and place() positions the remove badge by
// kBadgeSize, so the literals and that constant have to change together. The tooltip doubles as
// the accessible name because the button shows no text.
QWidget* roundButton(const ui::GlyphPtr& glyph, const QString& tooltip, ui::Color background, ui::Color foreground,
                     std::function<void()> onPressed) {
  auto* icon = new ui::GlyphIcon(glyph);
  icon->setIconSize(16);
  icon->setColor(foreground);
  ui::ButtonStyleFromArgs from;
  from.backgroundColor = background;
  from.padding = ui::ButtonPadding{};
  from.fixedSize = QSizeF(28, 28);
  from.minimumSize = QSizeF(28, 28);
  from.iconSize = 16;
  ui::IconButtonArgs a;
  a.onPressed = std::move(onPressed);
  a.tooltip = tooltip;
  a.iconSize = 16;
  a.padding = ui::ButtonPadding{};
  a.filled = true;
  a.style = std::make_shared<const ui::ButtonStyle>(ui::ButtonStyle::from(foreground, from));
  auto* button = new ui::IconButton(icon, std::move(a));
  button->setFixedSize(28, 28);
  button->setAccessibleName(tooltip);
  return button;
}

// The dragged card: a picture of it on a raised surface that lifts with the drag.
class LiftedCard : public ui::View {
 public:
  // `at`: where the card stood in its row (below and beside its badge's room).
  LiftedCard(QPixmap picture, double gap, QPointF at) : picture_(std::move(picture)), gap_(gap), at_(at) {}
  // Takes the offset and the gap into its size, so the lifted copy fills the same space as the row
  // it stands for: a 120 high card with a gap of 16 gives 14 + 120 + 16 = 150.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QSizeF s = picture_.deviceIndependentSize();
    return c.constrain(QSizeF(at_.x() + s.width(), at_.y() + s.height() + gap_));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto deco = ui::ProxyDecoratorProvider::of(this);
    // The drag's progress, eased; without a decorator above it the card is drawn fully lifted, as
    // if t were 1.
    const double t = ui::Curves::easeOut()->transform(deco ? deco->t : 1.0);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF s = picture_.deviceIndependentSize();
    const QRectF r(at_, s);
    const double k = 1 + 0.03 * t;
    // Scaling happens about the card's own centre, so it grows evenly on each side: at t = 1 a 300
    // wide card is drawn 309 wide, 4.5 more at either end.
    p.translate(r.center());
    p.scale(k, k);
    p.translate(-r.center());
    const ui::CornerRadii radii = ui::AppRadius::all(34);
    const QPainterPath path = ui::roundedSuperellipsePath(r, radii);
    std::vector<ui::BoxShadow> shadows = views::DashboardShadows::e2(ui::colorScheme(this)->brightness);
    // The shadow fades in with the lift, so a card just picked up looks like the flat one it
    // replaces.
    for (ui::BoxShadow& sh : shadows) sh.color = sh.color.withAlpha(sh.color.alpha * t);
    views::DashboardShadows::paint(p, path, r, radii, shadows);
    // The clip comes after the shadows, which lie outside the path and would be cut off by it.
    p.setClipPath(path);
    p.drawPixmap(r.topLeft(), picture_);
  }

 private:
  QPixmap picture_;
  double gap_;
  QPointF at_;
};

}  // namespace

// Holds a row's card; the card's own size changes reach the row.
class CardSlot : public ui::View {
 public:
  // Called on each layout of the slot; may be empty.
  std::function<void()> onLayout;

 protected:
  void layoutChildren() override {
    if (onLayout) onLayout();
  }
};

// One list row: the kind's card under its remove button, swaying, inside
// the presence that opens and closes its room.
class EditableCard : public ui::View {
 public:
  EditableCard(DashboardEditor* editor, DashboardWidget kind, std::size_t index)
      : editor_(editor), kind_(kind), inner_(new ui::View(this)) {
    auto* slot = new CardSlot();
    // The list has to learn of the new row height first, then the row's own children are placed
    // for it. Without this a card that changes its height while edited would be cut off or leave a
    // hole.
    slot->onLayout = [this] {
      updateGeometry();
      place();
    };
    slot_ = slot;
    listener_ = new ui::ReorderDragStartListener(index, true, slot_, inner_);
    // The outbound card gets no remove button, in step with DashboardEditor::remove(), which
    // refuses that kind.
    if (kind != DashboardWidget::currentOutbound) {
      const AppLocalizations& t = currentAppLocalizations();
      const auto scheme = ui::colorScheme(editor);
      // The press goes through a guarded pointer, so it does nothing once the editor is gone.
      QPointer<DashboardEditor> ed(editor);
      remove_ = roundButton(minusGlyph(), t.remove() + QLatin1Char(' ') + dashboardWidgetLabelOf(kind),
                            scheme->errorContainer, scheme->onErrorContainer, [ed, kind] {
                              if (ed) ed->remove(kind);
                            });
      remove_->setParent(inner_);
      editor->removeButtons_[kind] = remove_;
    }
    // Needs slot_ to be set, since adopting reparents the card into it.
    editor->adopt(this);
    swayListener_ = editor->sway_.addListener([this] { applyLayer(); }, this);
    // Makes the controller if the kind has none: an arriving card starts closed at 0, one that was
    // already there starts open at 1. A controller that exists keeps its value, so a row rebuilt
    // in the middle of a run carries on from where it was.
    ui::AnimationController& presence = editor->presence(kind, editor->model_.isArriving(kind) ? 0.0 : 1.0);
    presenceListener_ = presence.addListener(
        [this] {
          updateGeometry();
          applyLayer();
        },
        this);
    // Set here as well as in refreshRowInput(), for a row that is rebuilt while its card is
    // leaving.
    setAttribute(Qt::WA_TransparentForMouseEvents, editor->model_.isLeaving(kind));
  }
  // After forget() there is nothing left to undo here. Otherwise the controller is looked up
  // afresh, because settle() may already have taken it out of the map, and the card goes back last
  // through release().
  ~EditableCard() override {
    if (editor_) {
      editor_->sway_.removeListener(swayListener_);
      auto it = editor_->presences_.find(kind_);
      if (it != editor_->presences_.end()) it->second->removeListener(presenceListener_);
      editor_->release(this);
    }
  }
  DashboardWidget kind() const { return kind_; }
  QWidget* slot() const { return slot_; }
  void setCard(QWidget* card) { card_ = card; }
  QWidget* card() const { return card_; }
  void forget() { editor_ = nullptr; }

  // Height at exactly this width, with no upper limit. It is 0 for a row whose card has moved to a
  // newer row.
  double cardHeight(double width) const {
    if (!card_) return 0;
    return ui::measureWidget(card_, ui::BoxConstraints{width, width, 0, ui::BoxConstraints::kInfinity}).height();
  }
  // The card with the room its badge stands out into, in a row of `width`.
  double stackHeight(double width) const {
    return cardHeight(std::max(0.0, width - kBadgeOverhang)) + kCardTop;
  }
  double room() const { return editor_ ? editor_->roomOf(kind_) : 1.0; }
  // The card's opacity, which applyLayer() also turns into its scale; 1 when the kind has no
  // controller.
  double appear() const {
    if (!editor_) return 1.0;
    auto it = editor_->presences_.find(kind_);
    return it == editor_->presences_.end() ? 1.0 : appearCurve(it->second->value());
  }

  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 360;
    // The spacing is part of the height that the room scales, so the gap to the next row opens and
    // closes with the card. With a 120 high card and a spacing of 16 the full row is 120 + 14 + 16
    // = 150, and at half room it is 75.
    const double full = stackHeight(w) + (editor_ ? editor_->args_.spacing : 0);
    return c.constrain(QSizeF(w, full * room()));
  }

 protected:
  void layoutChildren() override { place(); }

 private:
  void place() {
    // In a row 360 wide, read left to right, the card spans 0 to 350 and the badge 332 to 360, so
    // 18 of the badge lie over the card and 10 beside it. Right to left, the card spans 10 to 360
    // and the badge 0 to 28. Vertically the badge starts at 4 and the card at 14.
    const double w = width();
    const double cw = std::max(0.0, w - kBadgeOverhang);
    const double h = cardHeight(cw);
    // Aligned to the top: the room clips the card as it opens and closes.
    inner_->setGeometry(0, 0, static_cast<int>(w), static_cast<int>(std::ceil(h + kCardTop)));
    // The badge sits over the card's top-end corner, half outside it: inside,
    // it would cover the header's own buttons (a chevron, a copy button).
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int o = static_cast<int>(kBadgeOverhang);
    listener_->setGeometry(rtl ? o : 0, static_cast<int>(kCardTop), static_cast<int>(cw), static_cast<int>(std::ceil(h)));
    slot_->setGeometry(listener_->rect());
    if (card_) card_->setGeometry(slot_->rect());
    if (remove_) remove_->move(rtl ? 0 : std::max(0, static_cast<int>(w) - kBadgeSize), static_cast<int>(kSwayRoom));
    applyLayer();
  }
  void applyLayer() {
    if (!editor_) return;
    // The transform and opacity go on the inner view, not on the row, so the row's own edge stands
    // still and clips while the card moves.
    const QSizeF s = inner_->size();
    const QPointF centre(s.width() / 2, s.height() / 2);
    QTransform tr;
    const double a = appear();
    // Grows from 92% to full size as the card appears; at half opacity it is at 96%.
    const double k = 0.92 + 0.08 * a;
    double dy = 0, angle = 0;
    if (editor_->swaying()) {
      // Keyed by the kind, not by the row's position, so a card keeps its own sway when the order
      // changes.
      const dashboard::SwayOffset off = dashboard::swayOffset(editor_->sway(), static_cast<int>(enumIndex(kind_)));
      dy = off.dy;
      angle = off.angle;
    }
    // Qt applies these to a point from the last to the first: the centre moves to the origin, then
    // come scale and turn, then the way back with the sway's lift. In another order the card would
    // turn about its corner.
    tr.translate(centre.x(), centre.y() + dy);
    tr.rotateRadians(angle);
    tr.scale(k, k);
    tr.translate(-centre.x(), -centre.y());
    ui::LayerInfo layer;
    layer.transform = tr;
    layer.opacity = a;
    ui::setLayer(inner_, layer);
  }

  QPointer<DashboardEditor> editor_;
  DashboardWidget kind_;
  ui::View* inner_;
  ui::View* slot_ = nullptr;
  ui::ReorderDragStartListener* listener_ = nullptr;
  QWidget* remove_ = nullptr;
  QPointer<QWidget> card_;
  int swayListener_ = 0;
  int presenceListener_ = 0;
};

namespace {

// A row under "Available to add".
class AddRow : public ui::View {
 public:
  // Colours and text styles are read from the context, not from the row, which has no parent yet.
  // They are fixed here, so a theme change needs new rows, which rebuildFooter() makes.
  AddRow(QWidget* context, DashboardWidget kind, std::function<void()> onAdd) {
    const AppLocalizations& t = currentAppLocalizations();
    const auto scheme = ui::colorScheme(context);
    const views::DashboardColors colors = views::DashboardColors::of(*scheme);
    card_ = colors.card;
    button_ = roundButton(plusGlyph(), t.add() + QLatin1Char(' ') + dashboardWidgetLabelOf(kind), scheme->primary,
                          scheme->onPrimary, std::move(onAdd));
    button_->setParent(this);
    glyph_ = new ui::GlyphIcon(dashboardWidgetGlyph(kind), this);
    glyph_->setIconSize(20);
    glyph_->setColor(scheme->onSurfaceVariant);
    ui::TextStyle ls = ui::textStyleOf(context, ui::AppTextStyle::subheadline, true);
    label_ = new ui::StyledText(dashboardWidgetLabelOf(kind), ls, 1, this);
    if (const auto d = dashboardWidgetDescription(kind))
      description_ = new ui::StyledText(*d, views::DashboardText::label(context), 1, this);
    setObjectName(QStringLiteral("add-") + QString::number(enumIndex(kind)));
  }
  QWidget* button() const { return button_; }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 320, 64));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    p.fillPath(ui::roundedSuperellipsePath(r, ui::AppRadius::all(22)), card_.withAlpha(card_.alpha * 0.55).toQColor());
    // The tile behind the glyph starts at 52, after a 12 margin, the 28 button and a 12 gap.
    // resizeEvent() works out the same start for the glyph, so both sums must change together.
    const QRectF tile(12 + 28 + 12, (r.height() - 40) / 2, 40, 40);
    p.fillPath(ui::roundedSuperellipsePath(tile, ui::AppRadius::all(14)), card_.toQColor());
  }
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    const int h = height();
    button_->move(12, (h - 28) / 2);
    const int tileX = 12 + 28 + 12;
    glyph_->setGeometry(tileX + 10, (h - 20) / 2, 20, 20);
    const int textX = tileX + 40 + 12;
    // Text starts at 104 and leaves 8 at the end: a row 360 wide has 248 for it. In a narrower row
    // than 112 the width stops at 0 instead of going negative.
    const int textW = std::max(0, width() - textX - 8);
    const ui::BoxConstraints tc{0, static_cast<double>(textW), 0, ui::BoxConstraints::kInfinity};
    const int lh = static_cast<int>(std::ceil(ui::measureWidget(label_, tc).height()));
    const int dh = description_ ? static_cast<int>(std::ceil(ui::measureWidget(description_, tc).height())) : 0;
    // Label and description are centred as one block: heights of 20 and 16 in a 64 row start at
    // 14. Without a description its height is 0 and the label alone is centred.
    int y = (h - lh - dh) / 2;
    label_->setGeometry(textX, y, textW, lh);
    if (description_) description_->setGeometry(textX, y + lh, textW, dh);
  }

 private:
  ui::Color card_;
  QWidget* button_;
  ui::GlyphIcon* glyph_;
  ui::StyledText* label_;
  ui::StyledText* description_ = nullptr;
};

}  // namespace

// The model is filled from args_, not from the parameter, which has been moved from by then; args_
// therefore has to be declared ahead of model_.
DashboardEditor::DashboardEditor(views::AppServices services, DashboardEditorArgs args, QWidget* parent)
    : ui::View(parent),
      services_(services),
      args_(std::move(args)),
      model_(args_.cards),
      sway_(this, ui::AnimationController::Options{0.0, kSwayPeriod}) {
  ui::OrmellReorderableListView::Options o;
  o.itemCount = model_.cards().size();
  // The list and the back layer are the editor's children: their hooks
  // end with it.
  o.itemBuilder = [this](std::size_t i) -> QWidget* {
    // An index past the end yields an empty view, so the builder always returns a widget.
    if (i >= model_.cards().size()) return new ui::View();
    const DashboardWidget kind = model_.cards()[i];
    // The list asks for a second row as the lifted copy of the one dragged.
    if (list_ && list_->isDragging() && list_->draggedIndex() == i) {
      // The copy is a picture because the card itself can have only one parent: a second
      // EditableCard would adopt it and leave the dragged row empty. The offset matches where
      // place() puts the card, so the picture starts exactly over it.
      QWidget* card = args_.cardOf ? args_.cardOf(kind) : nullptr;
      QPixmap picture = card ? card->grab() : QPixmap();
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      return new LiftedCard(std::move(picture), args_.spacing, QPointF(rtl ? kBadgeOverhang : 0, kCardTop));
    }
    return new EditableCard(this, kind, i);
  };
  o.onReorder = [this](std::size_t from, std::size_t to) { reorder(from, to); };
  o.padding = ui::EdgeInsets{args_.horizontal, args_.top, args_.horizontal, args_.bottom};
  // Handed to the list once and kept; rebuildFooter() only swaps its children, so the list never
  // needs a new footer.
  footer_ = new views::DashboardFlex(views::FlexAxis::column, 0, views::FlexCross::stretch);
  o.footer = footer_;
  list_ = new ui::OrmellReorderableListView(std::move(o), this);
  // Content stays built well beyond the viewport, so a revealed card exists.
  list_->setCacheExtent(11 * 900);
  back_ = new ui::BackLayerScope(this, [this] {
    if (args_.onEnd) args_.onEnd();
  });
  rebuildFooter();
}

// Cards outlive the editor, but a card still parented to a slot would be deleted along with it, so
// each one goes back to the holder, hidden and taking mouse input again.
DashboardEditor::~DashboardEditor() {
  // All rows are cut loose first. They are the editor's descendants and are destroyed after its
  // members, when release() would work on maps that no longer exist.
  for (auto& [kind, hosts] : hosts_)
    for (EditableCard* h : hosts) h->forget();
  for (auto& [kind, hosts] : hosts_) {
    (void)kind;
    for (EditableCard* h : hosts) {
      QWidget* card = h->card();
      if (card && card->parentWidget() == h->slot() && args_.holder) {
        card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        card->hide();
        card->setParent(args_.holder);
      }
    }
  }
  hosts_.clear();
}

void DashboardEditor::adopt(EditableCard* host) {
  hosts_[host->kind()].push_back(host);
  QWidget* card = args_.cardOf ? args_.cardOf(host->kind()) : nullptr;
  if (!card) return;
  // The newest row of a kind holds its card.
  for (EditableCard* other : hosts_[host->kind()])
    if (other != host) other->setCard(nullptr);
  // Qt hides a widget when its parent changes, hence the show() below. The card lets the mouse
  // through while it is edited, so a press on it starts a drag and does not work the card's own
  // controls.
  card->setParent(host->slot());
  card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  card->show();
  host->setCard(card);
}

void DashboardEditor::release(EditableCard* host) {
  auto& list = hosts_[host->kind()];
  // The row leaves the list first, so that the search for a successor below cannot find the one
  // being destroyed.
  list.erase(std::remove(list.begin(), list.end(), host), list.end());
  QWidget* card = host->card();
  // When a newer row has adopted the card already, its parent is that row's slot and it must stay
  // there.
  if (!card || card->parentWidget() != host->slot()) return;
  card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  card->hide();
  card->setParent(args_.holder);
  // Another row of the kind takes it back.
  if (!list.empty()) {
    EditableCard* next = list.back();
    card->setParent(next->slot());
    card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    card->show();
    next->setCard(card);
    card->setGeometry(next->slot()->rect());
  }
}

// The initial value counts only when the controller is made here; an existing one comes back
// unchanged, whatever value it stands at.
ui::AnimationController& DashboardEditor::presence(DashboardWidget kind, double initial) {
  auto it = presences_.find(kind);
  if (it != presences_.end()) return *it->second;
  auto c = std::make_unique<ui::AnimationController>(
      this, ui::AnimationController::Options{initial, ui::motionDuration(this, kPresence)});
  ui::AnimationController& ref = *c;
  presences_.emplace(kind, std::move(c));
  return ref;
}

// A kind without a controller counts as fully open. The direction matters too: the same value
// gives another height when closing than when opening.
double DashboardEditor::roomOf(DashboardWidget kind) const {
  auto it = presences_.find(kind);
  if (it == presences_.end()) return 1.0;
  const ui::AnimationController& c = *it->second;
  return roomCurve(c.value(), c.status() == ui::AnimationStatus::reverse);
}

// Opens or closes the kind's row from wherever its controller stands, then settles it. A card
// added back halfway through its removal turns round from its present value instead of jumping.
void DashboardEditor::run(DashboardWidget kind, bool leaving) {
  ui::AnimationController& c = presence(kind, leaving ? 1.0 : 0.0);
  c.setDuration(ui::motionDuration(this, kPresence));
  // Only the run that reaches its end settles the card.
  const int runId = ++runIds_[kind];
  // The listener is bound to the editor (it ends with it).
  auto finished = [this, kind, runId, leaving](ui::AnimationStatus s) {
    // A card removed and then added back has run id 2, so an end reported for run 1 is ignored and
    // cannot settle the card as gone.
    if (runIds_[kind] != runId) return;
    if ((leaving && s == ui::AnimationStatus::dismissed) || (!leaving && s == ui::AnimationStatus::completed))
      settle(kind);
  };
  if (statusListeners_.count(kind)) c.removeStatusListener(statusListeners_[kind]);
  statusListeners_[kind] = c.addStatusListener(finished, this);
  if (leaving) {
    // A controller already at its target has no way left to run, so the run is finished by hand;
    // otherwise the card might never settle.
    if (c.isDismissed()) return finished(ui::AnimationStatus::dismissed);
    c.reverse();
  } else {
    if (c.isCompleted()) return finished(ui::AnimationStatus::completed);
    c.forward();
  }
}

void DashboardEditor::add(DashboardWidget kind) {
  // Read before the model changes, since it decides between turning a running removal round and
  // building a new row.
  const bool wasLeaving = model_.isLeaving(kind);
  if (!model_.add(kind)) return;
  if (wasLeaving) {
    // It grows back at its old place.
    run(kind, false);
    refreshRowInput(kind);
  } else {
    // The controller has to stand at 0 before the list builds the row, or the card would show at
    // full height for a moment. The run starts only once the row has been asked for.
    presence(kind, 0.0).setValue(0.0);
    list_->itemsChanged(model_.cards().size());
    run(kind, false);
    // After the next frame, when the new row has its place.
    ui::FrameScheduler::instance().addPostFrameCallback([this, kind](ui::Duration) { reveal(kind); }, this);
  }
  rebuildFooter();
  save();
}

void DashboardEditor::remove(DashboardWidget kind) {
  if (kind == DashboardWidget::currentOutbound) return;
  // The model refuses first, so a second press on a card that is already leaving saves nothing and
  // starts no new run.
  if (!model_.remove(kind)) return;
  refreshRowInput(kind);
  rebuildFooter();
  save();
  // Comes last: a card that is already fully closed settles inside this call, which drops its
  // controller and updates the list.
  run(kind, true);
}

void DashboardEditor::reorder(std::size_t from, std::size_t to) {
  if (!model_.reorder(from, to)) return;
  save();
}

void DashboardEditor::settle(DashboardWidget kind) {
  // Read before the model settles. An arrived card keeps its controller, resting at 1, and its
  // row; only a card that has left is cleared away below.
  const bool wasLeaving = model_.isLeaving(kind);
  model_.settle(kind);
  if (wasLeaving) {
    // Settling runs inside the controller's own status callback: it goes
    // once that has returned.
    auto it = presences_.find(kind);
    if (it != presences_.end()) {
      ui::AnimationController* done = it->second.release();
      presences_.erase(it);
      ui::FrameScheduler::instance().scheduleMicrotask([done] { delete done; });
    }
    // Run and listener ids belong to the controller just dropped; a later add of this kind starts
    // with a new one.
    runIds_.erase(kind);
    statusListeners_.erase(kind);
    list_->itemsChanged(model_.cards().size());
  }
}

void DashboardEditor::refreshRowInput(DashboardWidget kind) {
  for (EditableCard* h : hosts_[kind]) h->setAttribute(Qt::WA_TransparentForMouseEvents, model_.isLeaving(kind));
}

// Stores the shown cards merged with the stored list instead of overwriting it. The callback holds
// the list by reference, so it has to run before this method returns.
void DashboardEditor::save() {
  const dashboard::Widgets shown = model_.shown();
  services_.cells.notifier(state::appSettingProvider).update([&shown](AppSettingProps p) {
    p.dashboardWidgets = dashboard::keepingOtherPlatforms(p.dashboardWidgets, shown);
    return p;
  });
}

// Takes a list from outside. If the model does not accept it, nothing is touched; otherwise
// running animations are dropped without settling, and the list and footer are built for the new
// cards. Nothing is saved here, as the change did not come from the editor.
void DashboardEditor::setCards(const dashboard::Widgets& cards) {
  if (!model_.incoming(cards)) return;
  presences_.clear();
  runIds_.clear();
  statusListeners_.clear();
  list_->itemsChanged(model_.cards().size());
  rebuildFooter();
}

// Builds the section anew from the kinds that can be added now. With none left it stays empty,
// without even its heading.
void DashboardEditor::rebuildFooter() {
  auto* footer = static_cast<views::DashboardFlex*>(footer_);
  footer->clearChildren();
  addRows_.clear();
  const dashboard::Widgets kinds = addable();
  if (kinds.empty()) {
    footer->updateGeometry();
    return;
  }
  const auto scheme = ui::colorScheme(this);
  footer->gap(14);
  ui::TextStyle ls = ui::textStyleOf(this, ui::AppTextStyle::footnote, true);
  ls.color = scheme->onSurfaceVariant;
  auto* label = new ui::StyledText(currentAppLocalizations().dashboardAddableSection(), ls, 1);
  auto* padded = new views::DashboardFlex(views::FlexAxis::column, 0, views::FlexCross::stretch);
  padded->setPadding(QMarginsF(8, 4, 8, 10));
  padded->add(label);
  footer->add(padded);
  for (DashboardWidget kind : kinds) {
    // The add rebuilds this footer, the pressed row with it: after the press
    // (a call the editor's going ends).
    auto* row = new AddRow(this, kind, [this, kind] {
      ui::FrameScheduler::instance().scheduleMicrotask([this, kind] { add(kind); }, this);
    });
    addRows_[kind] = row->button();
    footer->add(row);
    footer->gap(8);
  }
  footer->updateGeometry();
}

QWidget* DashboardEditor::addButtonFor(DashboardWidget kind) const {
  auto it = addRows_.find(kind);
  return it == addRows_.end() ? nullptr : it->second.data();
}

QWidget* DashboardEditor::removeButtonFor(DashboardWidget kind) const {
  auto it = removeButtons_.find(kind);
  return it == removeButtons_.end() ? nullptr : it->second.data();
}

// Scrolls a newly added card into view in step with the opening of its row. It needs the row laid
// out, and gives up if the row is missing or hidden or its controller is gone.
void DashboardEditor::reveal(DashboardWidget kind) {
  // The row that holds the kind's card.
  EditableCard* host = nullptr;
  for (EditableCard* h : hosts_[kind])
    if (h->card()) host = h;
  auto it = presences_.find(kind);
  if (!host || it == presences_.end() || !host->isVisibleTo(list_)) return;
  ui::ScrollPosition& pos = list_->position();
  const double viewport = list_->height();
  const double current = pos.pixels();
  const double full = host->stackHeight(host->width()) + args_.spacing;
  // The scroll offset at which the row stands just below the top padding; the row's place in the
  // list is relative to the current offset, hence the sum.
  const double rowTop = current + host->mapTo(list_, QPoint(0, 0)).y() - args_.top;
  const double bottomEdge = rowTop + args_.top + full + args_.bottom;
  const double topOffset = rowTop;
  const double bottomOffset = bottomEdge - viewport;
  // Scrolls no further than needed. Without padding, in a viewport of 600 at offset 0, a row at
  // 900 with a full height of 150 may sit at offsets 450 to 900, so the target is 450. A row too
  // tall to fit is shown from its top; the test also keeps the clamp's lower bound from exceeding
  // its upper one.
  double target = bottomOffset <= topOffset ? std::clamp(current, bottomOffset, topOffset) : topOffset;
  const double room = roomOf(kind);
  // The list can scroll only as far as its present content, and the row is not open yet. The
  // height still to come is added: at room 0 a full height of 150 allows 150 more.
  target = std::clamp(target, pos.minScrollExtent(), std::max(pos.minScrollExtent(), pos.maxScrollExtent() + full * (1 - room)));
  if (std::abs(target - current) < 1e-10) return;
  const double start = current;
  ui::AnimationController& c = *it->second;
  // The listeners and the frame's call are bound to the editor.
  const int id = c.addListener(
      [this, kind, start, target] {
        // The offset follows the room: from 0 to 450, half room means 225. The jump waits until
        // after the frame, when the list has been laid out with the grown row and can scroll that
        // far.
        const double r = roomOf(kind);
        ui::FrameScheduler::instance().addPostFrameCallback(
            [this, start, target, r](ui::Duration) { list_->jumpTo(start + (target - start) * r); }, this);
      },
      this);
  followers_[kind] = id;
  c.addStatusListener(
      [this, kind](ui::AnimationStatus s) {
        // Once the row is open the scroll stops following it, so later changes of the controller
        // no longer move the list.
        if (s != ui::AnimationStatus::completed) return;
        auto p = presences_.find(kind);
        auto f = followers_.find(kind);
        if (p != presences_.end() && f != followers_.end()) p->second->removeListener(f->second);
        followers_.erase(kind);
      },
      this);
}

QSizeF DashboardEditor::measure(const ui::BoxConstraints& c) const {
  // Fills the space it is given; 360 by 640 stands in where a side is unbounded.
  return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 360, c.hasBoundedHeight() ? c.maxHeight : 640));
}

void DashboardEditor::layoutChildren() { list_->setGeometry(rect()); }

void DashboardEditor::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // A duration of zero means no motion: the sway stops and returns to its start, so no card is
  // left tilted. Otherwise it starts only if it is not running, because a restart at each theme
  // change would make the cards jump.
  if (ui::motionDuration(this, kSwayPeriod).count() == 0) {
    sway_.stop();
    sway_.setValue(0);
  } else if (!sway_.isAnimating()) {
    sway_.repeat();
  }
  for (auto& [kind, c] : presences_) {
    (void)kind;
    c->setDuration(ui::motionDuration(this, kPresence));
  }
  // The footer rows hold the colours and texts they were built with, so they are made again.
  rebuildFooter();
}

}  // namespace quorvex::pages
