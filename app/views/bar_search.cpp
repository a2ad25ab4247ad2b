/*
 * Turns the current search frame into geometry, opacity, blur and clipping for widgets that
 * callers supply. Three wrappers for the bar's own views and the bar search layer listen to a
 * shared SearchMotion: each tick runs their apply() or place(), which reads frame() afresh and
 * overwrites the previous look. The same functions run again on a resize wherever the result
 * depends on the size. The docked search has no SearchMotion; it runs its own tween from the focus
 * node and the text controller. The keyword strip is independent of both and places its chips from
 * a scroll offset.
 */
#include "app/views/bar_search.h"

#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/goo/goo_surface.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"
#include "app/views/app_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvex::views {

namespace {

using namespace std::chrono_literals;

bool rtl(const QWidget* w) { return w->layoutDirection() == Qt::RightToLeft; }

// What a view shows of its appearance channel: the opacity, and the blur
// while it is not fully in.
ui::LayerInfo appearanceLayer(double x, double opacityScale = 1) {
  const SearchAppearance a = blurredIn(x);
  ui::LayerInfo layer;
  layer.opacity = std::clamp(a.opacity * opacityScale, 0.0, 1.0);
  // A view at zero opacity gets no blur, whatever blurredIn() answers, as there is nothing to see.
  layer.blurSigma = layer.opacity > 0 ? a.blurSigma : 0;
  return layer;
}

// The widget laid out at `laid` and drawn onto `box`: scaled by the width
// ratio, moved by the corner offset, with the appearance `x`.
void drawOnto(QWidget* w, const QRectF& laid, const QRectF& box, double x) {
  // The widget keeps its resting rectangle and only the layer's transform follows the box, so a
  // row of buttons is not laid out again on each tick.
  w->setGeometry(laid.toAlignedRect());
  ui::LayerInfo layer = appearanceLayer(x);
  // The width ratio serves both axes, so the content keeps its proportions. A widget laid 200 wide
  // and drawn onto a box 100 wide gets 0.5; an empty `laid` gives 0 instead of dividing by zero.
  const double s = laid.width() > 0 ? box.width() / laid.width() : 0;
  layer.transform.translate(box.left() - laid.left(), box.top() - laid.top());
  layer.transform.scale(s, s);
  ui::setLayer(w, layer);
}

// What the field's goo pane holds: the field laid at its full width in the
// middle, and the search glyph over it while the field comes back into the
// lone button. The pane's fill is the goo surface's.
class FieldPill : public ui::View {
 public:
  explicit FieldPill(QWidget* field) : field_(field) {
    if (field) {
      field->setParent(this);
      field->show();
    }
    glyph_ = new ui::GlyphIcon(AppGlyphs::search(), this);
    glyph_->setIconSize(ui::iconSizeOf(ui::TonalButtonSize::bar));
    glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph_->hide();
  }
  // The three values are kept because resizeEvent() repeats the last look: the field's offset, the
  // clip and the glyph's place all depend on this view's current size.
  void setLook(double field, double glyph, double fullWidth) {
    field_x_ = field;
    glyph_x_ = glyph;
    fullWidth_ = fullWidth;
    if (field_) {
      // The field keeps its full width and is centred, so it overhangs a narrower pill on both
      // sides. With a pill 40 wide and a field of 300, r.left() is -130.
      const QRectF r((width() - fullWidth) / 2, 0, fullWidth, height());
      field_->setGeometry(r.toAlignedRect());
      ui::LayerInfo layer = appearanceLayer(field);
      // Cut to the pill's ends while the box is narrower than the field.
      if (width() + 0.5 < fullWidth && width() > 0) {
        const double radius = std::min(width(), height()) / 2;
        QPainterPath pill;
        // The clip is in the field's own coordinates, hence -r.left(): in the 40 and 300 case it
        // covers x 130 to 170 of the field, which is exactly what lies over the pill.
        pill.addRoundedRect(QRectF(-r.left(), 0, width(), height()), radius, radius);
        layer.clip = pill;
      }
      ui::setLayer(field_, layer);
      // A layer's opacity does not stop mouse events, so a field that has not begun to appear must
      // let them through explicitly.
      field_->setAttribute(Qt::WA_TransparentForMouseEvents, field <= 0);
    }
    glyph_->setVisible(glyph > 0);
    if (glyph > 0) {
      const double side = ui::sideOf(ui::TonalButtonSize::bar);
      glyph_->setGeometry(QRectF((width() - side) / 2, (height() - side) / 2, side, side).toAlignedRect());
      if (const auto scheme = ui::colorScheme(this)) glyph_->setColor(scheme->onSurface);
      ui::setLayer(glyph_, appearanceLayer(glyph));
    }
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    setLook(field_x_, glyph_x_, fullWidth_);
  }

 private:
  QPointer<QWidget> field_;
  ui::GlyphIcon* glyph_;
  double field_x_ = 0;
  double glyph_x_ = 0;
  double fullWidth_ = 0;
};

// The trailing views side by side, 8 apart.
class TrailingRow : public ui::View {
 public:
  explicit TrailingRow(std::vector<QWidget*> views, double side) : side_(side) {
    for (QWidget* v : views) {
      v->setParent(this);
      v->show();
      views_.push_back(v);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    double x = 0;
    for (auto& v : views_) {
      // The views are held by QPointer, so one deleted elsewhere is skipped and the next takes its
      // place without a hole. With a side of 40 the views start at 0, 48 and 96.
      if (!v) continue;
      v->setGeometry(QRectF(x, 0, side_, height()).toAlignedRect());
      x += side_ + 8;
    }
  }

 private:
  std::vector<QPointer<QWidget>> views_;
  double side_;
};

}  // namespace

// ---- SearchMotionWrap --------------------------------------------------------------

SearchMotionWrap::SearchMotionWrap(SearchMotion* motion, LookOf look, QWidget* child, bool inertWhileSearching,
                                   std::function<bool()> searching, QWidget* parent)
    : ui::View(parent),
      motion_(motion),
      lookOf_(std::move(look)),
      child_(child),
      inert_(inertWhileSearching),
      searching_(std::move(searching)) {
  if (child) {
    child->setParent(this);
    child->show();
  }
  if (motion_) motion_->addListener([this] { apply(); }, this);
  // Takes the look of the current frame at once, since the motion may be at rest and send no tick
  // for a long time.
  apply();
}

QSizeF SearchMotionWrap::measure(const ui::BoxConstraints& c) const {
  return child_ ? ui::measureWidget(child_, c) : QSizeF(c.constrainWidth(0), c.constrainHeight(0));
}

void SearchMotionWrap::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  // The scale is about the centre, which moves with the size, so the transform has to be worked
  // out again.
  apply();
}

void SearchMotionWrap::layoutChildren() {
  if (child_) child_->setGeometry(rect());
}

void SearchMotionWrap::apply() {
  if (!motion_ || !lookOf_) return;
  // Stored before the check for a child, so look() follows the motion even after the child is
  // gone.
  look_ = lookOf_(motion_->frame());
  const bool searching = searching_ && searching_();
  // In Qt this attribute covers the children too, so the wrapped view takes no mouse events during
  // a search, while it may still be fading.
  setAttribute(Qt::WA_TransparentForMouseEvents, inert_ && searching);
  if (inert_) setFocusPolicy(searching ? Qt::NoFocus : Qt::NoFocus);
  if (!child_) return;
  ui::LayerInfo layer;
  layer.opacity = std::clamp(look_.opacity, 0.0, 1.0);
  if (look_.scale != 1 || look_.dx != 0) {
    const QPointF c(width() / 2.0, height() / 2.0);
    // Reads from the last call to the first: the centre goes to the origin, the scale applies
    // there, then the centre goes back, shifted by dx. A child 40 wide at scale 1.2 and dx 0 spans
    // -4 to 44.
    layer.transform.translate(c.x() + look_.dx, c.y());
    layer.transform.scale(look_.scale, look_.scale);
    layer.transform.translate(-c.x(), -c.y());
  }
  ui::setLayer(child_, layer);
}

// ---- SearchLead --------------------------------------------------------------------

SearchLead::SearchLead(SearchMotion* motion, QWidget* button, double side, QWidget* parent)
    : ui::View(parent), motion_(motion), button_(button), side_(side) {
  if (button) {
    button->setParent(this);
    button->show();
  }
  if (motion_) motion_->addListener([this] { apply(); }, this);
  apply();
}

QSizeF SearchLead::measure(const ui::BoxConstraints& c) const {
  // The button is measured without limits, so the factor applies to its natural width and not to
  // one already narrowed by an earlier frame.
  const QSizeF s = button_ ? ui::measureWidget(button_, ui::BoxConstraints{}.loosen()) : QSizeF(side_, side_);
  return c.constrain(QSizeF(s.width() * factor_, s.height()));
}

void SearchLead::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  apply();
}

void SearchLead::apply() {
  if (!motion_) return;
  const SearchFrame& f = motion_->frame();
  // The clamp keeps the width between nothing and the whole button if originMorph leaves 0 to 1.
  // At 0.25 the factor is 0.75, and a button 40 wide measures 30.
  const double factor = std::clamp(1 - f.originMorph, 0.0, 1.0);
  if (factor != factor_) {
    factor_ = factor;
    // A new layout is requested only when the factor changes. The resize that follows runs apply()
    // again, which then places the button against the new width.
    updateGeometry();
  }
  if (!button_) return;
  // Laid out at its whole width against the group's other button (the
  // row is never mirrored: that one is always to its right); what lies
  // outside this view while it narrows is cut off.
  const double full = ui::measureWidget(button_, ui::BoxConstraints{}.loosen()).width();
  // The left edge goes negative as the view narrows: a 40 wide button in a view 30 wide sits at
  // -10, so its right edge stays at the view's edge.
  button_->setGeometry(QRectF(width() - full, 0, full, height()).toAlignedRect());
  ui::setLayer(button_, appearanceLayer(f.searchButton));
}

// ---- SearchGlyph -------------------------------------------------------------------

SearchGlyph::SearchGlyph(SearchMotion* motion, QWidget* glyph, QWidget* parent)
    : ui::View(parent), motion_(motion), glyph_(glyph) {
  if (glyph) {
    glyph->setParent(this);
    glyph->show();
  }
  if (motion_) motion_->addListener([this] { apply(); }, this);
  apply();
}

QSizeF SearchGlyph::measure(const ui::BoxConstraints& c) const {
  return glyph_ ? ui::measureWidget(glyph_, c) : QSizeF(c.constrainWidth(0), c.constrainHeight(0));
}

void SearchGlyph::layoutChildren() {
  if (glyph_) glyph_->setGeometry(rect());
}

void SearchGlyph::apply() {
  // Only opacity and blur change here, never the measured size, so a tick needs no layout and a
  // resize needs no new layer.
  if (motion_ && glyph_) ui::setLayer(glyph_, appearanceLayer(motion_->frame().searchButton));
}

// ---- BarSearchLayer ----------------------------------------------------------------

BarSearchLayer::BarSearchLayer(Parts parts, QWidget* parent) : ui::View(parent), parts_(std::move(parts)) {
  goo_ = new ui::GooSurface(this);
  stage_ = new ui::View();
  // The nesting is surface, stage, press, pane, pill, field. The trailing row and the cancel
  // button are children of the stage as well, so the opacity set on the surface in place() fades
  // them together with the field.
  goo_->setChild(stage_);
  pill_ = new FieldPill(parts_.field);
  auto* pane = new ui::GooPane();
  pane->setChild(pill_);
  auto* press = new ui::ElasticPress(pane, stage_);
  press->setReach(16);
  fieldBox_ = press;
  if (!parts_.trailing.empty()) {
    trailing_ = new TrailingRow(parts_.trailing, parts_.buttonSide);
    trailing_->setParent(stage_);
  }
  if (parts_.cancel) parts_.cancel->setParent(stage_);
  if (parts_.motion) {
    parts_.motion->addListener([this] { place(); }, this);
    // The rest at the end of a move: the press area narrows to the boxes.
    parts_.motion->addStatusListener([this](ui::AnimationStatus) { place(); }, this);
  }
  restyle();
  place();
}

void BarSearchLayer::dependenciesChanged() {
  ui::View::dependenciesChanged();
  restyle();
}

void BarSearchLayer::restyle() {
  const auto scheme = ui::colorScheme(this);
  // Without a colour scheme the surface is left as it is; dependenciesChanged() calls this again
  // once the inherited values change.
  if (!scheme) return;
  goo_->setColor(ui::raisedFillOf(this));
  if (ui::LiquidGlassScope::of(this)) goo_->setGlass(ui::LiquidGlassStyle::regular(*scheme));
  else goo_->setGlass(std::nullopt);
}

// The resting rectangles for the present size, independent of the frame. place() feeds them to
// barSearchBoxes(), which yields the boxes of the current frame, and uses them as the layout size
// of what it scales.
BarSearchGeometry BarSearchLayer::geometry() const {
  BarSearchInput in;
  in.width = width();
  in.height = height();
  in.cancelButton = parts_.cancel != nullptr;
  in.trailingWidth = trailingWidthOf(static_cast<int>(parts_.trailing.size()), parts_.buttonSide);
  in.buttonSide = parts_.buttonSide;
  in.rightToLeft = rtl(this);
  return barSearchGeometry(in);
}

bool BarSearchLayer::drawing() const {
  // The second half keeps the closing move visible: searching() may already be false while the
  // field is still shrinking back.
  return (parts_.searching && parts_.searching()) || (parts_.motion && parts_.motion->isAnimating());
}

void BarSearchLayer::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  goo_->setGeometry(rect());
  place();
}

void BarSearchLayer::place() {
  const bool searching = parts_.searching && parts_.searching();
  // Follows searching() and not drawing(), so presses reach the bar underneath as soon as the
  // search ends, even while the closing move is still drawn.
  setAttribute(Qt::WA_TransparentForMouseEvents, !searching);
  const bool draw = drawing();
  goo_->setVisible(draw);
  if (!draw || !parts_.motion) {
    // A mask left from the last rest would otherwise still cut the layer when it is next shown.
    // boxes_ keeps the values of the last drawn frame.
    clearMask();
    return;
  }
  const SearchFrame& f = parts_.motion->frame();
  const BarSearchGeometry g = geometry();
  boxes_ = barSearchBoxes(f, g, parts_.origin ? parts_.origin() : std::nullopt, trailing_ != nullptr,
                          parts_.buttonSide, rtl(this));
  // The whole layer fades with the over-bar channel.
  ui::LayerInfo over;
  over.opacity = std::clamp(f.overBar, 0.0, 1.0);
  ui::setLayer(goo_, over);
  // Set before setLook(), which works from the pill's own width. Should the pill be resized only
  // later, its resizeEvent() repeats the look with the right size.
  fieldBox_->setGeometry(boxes_.field.toAlignedRect());
  static_cast<FieldPill*>(pill_)->setLook(f.field, f.fieldGlyph, g.field.width());
  if (trailing_ && boxes_.trailing) drawOnto(trailing_, g.trailing, *boxes_.trailing, f.sideItems);
  if (parts_.cancel && g.cancel && boxes_.cancel) drawOnto(parts_.cancel, *g.cancel, *boxes_.cancel, f.sideItems);
  // At rest, the layer takes presses on its boxes only: the title and the
  // leading button beside the field stay pressable (a title menu opens
  // while searching). While it moves it keeps the whole bar, which its
  // goo may cross.
  if (searching && !parts_.motion->isAnimating()) setMask(barSearchPressArea(boxes_));
  else clearMask();
}

// ---- DockedSearch ------------------------------------------------------------------

DockedCancelLook dockedCancelLookAt(double v, double width, bool rightToLeft) {
  DockedCancelLook look;
  // The curve may leave 0 to 1. Below 0 the scale and the inset stop at 0, since a negative scale
  // would mirror the button; above 1 they overshoot with it, so v = 1.1 gives a scale of 1.1 and
  // an inset of 66.
  const double b = std::max(0.0, v);
  const double shift = 24 * (1 - v);
  // The button slides in over 24 from beyond the end edge. In a row 300 wide it goes from x = 276
  // at v = 0 to 252 at v = 1; right to left it goes from -24 to 0.
  double x = width - 48 + shift;
  if (rightToLeft) x = -shift;
  look.box = QRectF(x, 0, 48, 48);
  look.scale = b;
  // Invisible for the first half, then full at v = 0.9; v = 0.7 gives 0.5.
  look.opacity = std::clamp((v - 0.5) / 0.4, 0.0, 1.0);
  // At v = 1 the inset of 60 is the 48 of the button and a gap of 12 between it and the field.
  look.fieldEndInset = 60 * b;
  return look;
}

DockedSearch::DockedSearch(QWidget* field, QWidget* cancel, ui::FocusNode* focus, ui::TextEditingController* text,
                           QWidget* parent)
    : ui::View(parent),
      field_(field),
      cancel_(cancel),
      focus_(focus),
      text_(text),
      tween_(this, ui::AnimationController::Options{0.0, 450ms, std::nullopt, -1.0, 2.0}) {
  goo_ = new ui::GooSurface(this);
  row_ = new QWidget();
  goo_->setChild(row_);
  // The field's pane swells under a press; the cancel button's background
  // is a pane of the same surface.
  press_ = new ui::ElasticPress(nullptr, row_);
  press_->setReach(16);
  auto* pane = new ui::GooPane(press_);
  press_->setChild(pane);
  pane->setChild(field);
  // Qt hides a widget when its parent changes, so the field and the cancel button are shown
  // explicitly after moving in.
  field->show();
  cancel_->setParent(row_);
  cancel_->show();
  // The pill's shadow fades out well beyond this view and its foot, so an
  // ancestor with room for it paints it, under the foot.
  shadow_ = new ui::ShadowUnderlay(this, [this] { return outline(); });
  // Has to come after the underlay is made, because restyle() and place() both use shadow_ without
  // a check.
  restyle();
  tween_.addListener([this] { place(); }, this);
  if (focus_) focusListener_ = focus_->addListener([this] { follow(); }, this);
  if (text_) textListener_ = text_->addListener([this] { follow(); }, this);
  // Picks up a field that is focused or filled already, which would otherwise stay in the unused
  // look until the next notification.
  follow();
}

// The field inside tells the focus node it goes while this view is being
// destroyed; its guard is still alive then, so the listeners go first.
DockedSearch::~DockedSearch() {
  // The underlay calls outline() through `this`, which reads the goo surface, so it goes while
  // both are whole. The QPointer is null if the underlay is gone already, and deleting null does
  // nothing.
  delete shadow_.data();
  if (focus_) focus_->removeListener(focusListener_);
  if (text_) text_->removeListener(textListener_);
}

QSizeF DockedSearch::measure(const ui::BoxConstraints& c) const { return QSizeF(c.constrainWidth(c.maxWidth), c.constrainHeight(48)); }

void DockedSearch::follow() {
  const bool use = (focus_ && focus_->hasFocus()) || (text_ && !text_->text().isEmpty());
  // The text controller notifies while the user types, and restarting the tween each time would
  // hold it back. So nothing happens if the state is the same and the tween is running or already
  // at its end; a tween stopped halfway is started again.
  if (use == inUse_ && (tween_.isAnimating() || tween_.value() == (use ? 1.0 : 0.0))) return;
  inUse_ = use;
  const ui::Duration d = ui::motionDuration(this, 450ms);
  // With a zero duration the tween jumps to its end value without any animation.
  if (d == ui::Duration{0}) {
    tween_.setValue(use ? 1 : 0);
  } else {
    tween_.animateTo(use ? 1 : 0, d, searchCurve());
  }
  // inUse_ has changed even if the tween has not ticked yet, and place() is what turns the cancel
  // button's mouse and focus handling on or off.
  place();
}

void DockedSearch::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  goo_->setGeometry(rect());
  place();
}

void DockedSearch::dependenciesChanged() {
  ui::View::dependenciesChanged();
  restyle();
}

void DockedSearch::restyle() {
  const auto scheme = ui::colorScheme(this);
  if (!scheme) return;
  const bool dark = ui::Theme::brightnessOf(this) == ui::Brightness::dark;
  goo_->setColor(ui::colorOf(dark ? ui::SurfaceLevel::block : ui::SurfaceLevel::card, *scheme));
  if (ui::LiquidGlassScope::of(this)) {
    goo_->setGlass(ui::LiquidGlassStyle::pill(*scheme));
    shadow_->setShadows({});
  } else {
    goo_->setGlass(std::nullopt);
    shadow_->setShadows(ui::dockShadows(*scheme));
  }
  // The surface itself never casts a shadow; the underlay alone does, and only where glass is off.
  goo_->setShadows({});
}

// The panes as pills: the shadow is too soft to show the necks between them.
QPainterPath DockedSearch::outline() const {
  QPainterPath path;
  // With winding fill, an overlap of two pills counts as inside; the default odd-even rule would
  // make it a hole. simplified() then merges them into one contour.
  path.setFillRule(Qt::WindingFill);
  for (const ui::GooSurface::PaneRecord& r : goo_->gatherPanes()) {
    const double radius = std::min(r.rect.width(), r.rect.height()) / 2;
    // The pane rectangles are relative to the surface, so its position is added to get this view's
    // coordinates.
    path.addRoundedRect(r.rect.translated(goo_->pos()), radius, radius);
  }
  return path.simplified();
}

void DockedSearch::place() {
  const double v = tween_.value();
  const DockedCancelLook look = dockedCancelLookAt(v, width(), rtl(this));
  const double inset = look.fieldEndInset;
  // The field gives way at its end side: in a row 300 wide at v = 1 it spans 0 to 240, or 60 to
  // 300 right to left. The width stops at 0 in a row narrower than the inset.
  press_->setGeometry(QRectF(rtl(this) ? inset : 0, 0, std::max(0.0, width() - inset), 48).toAlignedRect());
  cancel_->setGeometry(look.box.toAlignedRect());
  ui::LayerInfo layer;
  // Scaled about its start-centre point.
  const double ax = rtl(this) ? 48.0 : 0.0;
  // The fixed point is the middle of the side facing the field: x = 0 left to right, x = 48 right
  // to left, so the button grows away from the field.
  layer.transform.translate(ax, 24);
  layer.transform.scale(look.scale, look.scale);
  layer.transform.translate(-ax, -24);
  layer.opacity = look.opacity;
  ui::setLayer(cancel_, layer);
  cancel_->setAttribute(Qt::WA_TransparentForMouseEvents, !inUse_);
  // While the button is not in use it is invisible or fading out, so the Tab key must not stop on
  // it either.
  cancel_->setFocusPolicy(inUse_ ? Qt::StrongFocus : Qt::NoFocus);
  // The outline depends on the panes just moved, so the underlay is told to follow on every tick.
  shadow_->refresh();
  update();
}

// ---- KeywordStrip ------------------------------------------------------------------

KeywordStrip::KeywordStrip(std::vector<ScaffoldKeyword> keywords, QWidget* parent) : ui::View(parent) {
  setKeywords(std::move(keywords));
}

void KeywordStrip::setKeywords(std::vector<ScaffoldKeyword> keywords) {
  keywords_ = std::move(keywords);
  // Chips are kept by key, so a chip keeps its state while the list changes.
  std::vector<std::pair<QString, QPointer<QWidget>>> next;
  for (const ScaffoldKeyword& k : keywords_) {
    QPointer<QWidget> chip;
    for (auto& [key, w] : chips_) {
      if (key == k.key && w) {
        chip = w;
        // Emptying the old entry keeps a second keyword with the same key from matching it again.
        w = nullptr;
        break;
      }
    }
    // A chip's callbacks and look are fixed at construction: a changed one
    // is made again.
    if (chip) {
      delete chip.data();
      chip = nullptr;
    }
    auto* c = new ui::Chip(k.label, k.onDeleted, k.onPressed, k.selected, this);
    c->show();
    next.emplace_back(k.key, c);
  }
  // What still stands in the old list belongs to keywords that are no longer there.
  for (auto& [key, w] : chips_)
    if (w) delete w.data();
  // chips_ must match keywords_ index by index before place() runs, as it pairs each chip with the
  // gap of the same index.
  chips_ = std::move(next);
  place();
}

QWidget* KeywordStrip::chipOf(const QString& key) const {
  for (const auto& [k, w] : chips_)
    if (k == key) return w;
  return nullptr;
}

QSizeF KeywordStrip::measure(const ui::BoxConstraints& c) const {
  return QSizeF(c.constrainWidth(c.maxWidth), c.constrainHeight(ui::sideOf(ui::TonalButtonSize::section)));
}

void KeywordStrip::layoutChildren() { place(); }

void KeywordStrip::wheelEvent(QWheelEvent* e) {
  const QPoint d = e->angleDelta();
  // A sideways movement wins over a vertical one, so a plain wheel scrolls the strip too.
  const double delta = d.x() != 0 ? d.x() : d.y();
  const double maxOffset = std::max(0.0, contentWidth_ - width());
  // Wheel steps are taken as pixels. With content 500 wide in a strip of 360 the offset stays
  // within 0 to 140: a delta of -120 moves it from 0 to 120, and a second one only to 140.
  const double next = std::clamp(offset_ - delta, 0.0, maxOffset);
  // At either end, or when all chips fit, the event goes to the base class unaccepted by the
  // strip.
  if (next == offset_) return ui::View::wheelEvent(e);
  offset_ = next;
  place();
  e->accept();
}

void KeywordStrip::place() {
  const double h = ui::sideOf(ui::TonalButtonSize::section);
  const double maxW = keywordMaxWidth(width());
  std::vector<bool> starts;
  for (const auto& k : keywords_) starts.push_back(k.startsSection);
  const std::vector<double> gaps = keywordGaps(starts);
  const bool mirrored = rtl(this);
  double x = 16;
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    QWidget* chip = chips_[i].second;
    if (!chip) continue;
    x += gaps[i];
    // The height is fixed and the width is free up to maxW, so a long label cannot make a chip
    // wider than keywordMaxWidth() allows.
    const QSizeF s = ui::measureWidget(chip, ui::BoxConstraints{0, maxW, h, h});
    const double w = std::min(s.width(), maxW);
    const double left = x - offset_;
    // x and `left` count from the start edge, and only this line mirrors them: right to left in a
    // strip 360 wide, a chip 80 wide with left = 16 is placed at 264.
    chip->setGeometry(QRectF(mirrored ? width() - left - w : left, 0, w, h).toAlignedRect());
    x += w;
  }
  // Measured without the scroll offset and with the same 16 margin at the end as at the start;
  // wheelEvent() takes its limit from it.
  contentWidth_ = x + 16;
}

}  // namespace quorvex::views
