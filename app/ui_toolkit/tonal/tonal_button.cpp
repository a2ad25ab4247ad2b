/*
 * Each tonal control nests an elastic press, a background and a host view whose button theme
 * styles the buttons inside. The theme derives its styles from the surroundings, and their
 * background builders wrap a button's content in glass, goo or nothing, and then in hover
 * feedback. A group can swap its background for another look while the press, host, stack and row
 * stay the same objects. Changes of place come down through dependenciesChanged, and a child's new
 * size goes up through the row to the group.
 */
#include "app/ui_toolkit/tonal/tonal_button.h"

#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/goo/goo_surface.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/hover_mark.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

namespace quorvex::ui {
namespace {

using GlassButtonsScope = ValueScope<GlassButtons>;

// Looks at the host's direct children only, so the scope of an outer tonal theme is never taken
// for this one. The theme's constructor adds the scope before its first rebuild, which relies on
// finding it.
GlassButtonsScope* ownGlassScope(QWidget* host) {
  // Scopes have no meta-object of their own: findChild cannot tell them apart.
  for (QObject* child : host->children()) {
    if (auto* s = dynamic_cast<GlassButtonsScope*>(child)) return s;
  }
  return nullptr;
}

// A glass pane around `content` whose style follows `test` on the button's
// states and which shows pressed while the button is.
ButtonBackgroundBuilder glassPaneOf(std::function<bool(const ControlStates&)> test) {
  return [test](QWidget* context, const ControlStates& states, QWidget* content) -> QWidget* {
    auto* pane = new LiquidGlass(context);
    pane->setChild(content);
    // The listener below holds a copy of this pointer, so a state change that comes after the pane
    // has gone does nothing.
    QPointer<LiquidGlass> guard(pane);
    auto apply = [guard, test, context](const ControlStates& s) {
      if (!guard) return;
      const ColorScheme& scheme = *Theme::peek(context)->colorScheme();
      guard->setGlassStyle(test(s) ? LiquidGlassStyle::tinted(scheme, scheme.primary)
                                   : LiquidGlassStyle::regular(scheme));
      guard->setPressed(s.has(ControlState::pressed));
    };
    // The listener only hears later changes, so the present states are applied by hand once.
    apply(states);
    if (auto* button = dynamic_cast<StyledButton*>(context)) {
      button->statesController().addListener([apply, button] { apply(button->states()); }, pane);
    }
    return pane;
  };
}

ButtonBackgroundBuilder gooPane() {
  return [](QWidget*, const ControlStates&, QWidget* content) -> QWidget* {
    return GooSurface::buttonBackground(content);
  };
}

// The hover feedback around a button's background: a slot of the group's
// mark when one is above, else a lift of the nearest elastic press.
ButtonBackgroundBuilder feedback(ButtonBackgroundBuilder background) {
  return [background](QWidget* context, const ControlStates& states, QWidget* content) -> QWidget* {
    // A null builder, as in the looks without a pane, and a builder that returns null both leave
    // the plain content, which still gets its hover feedback.
    QWidget* inner = background ? background(context, states, content) : content;
    if (!inner) inner = content;
    // The choice is made when the background is built. A button styled before the mark came into
    // scope has the lift instead, and has to be restyled to get a slot.
    if (HoverMark* mark = HoverMarkScope::maybeOf(context)) {
      auto* slot = new HoverSlot(mark, !states.has(ControlState::disabled), inner, context);
      if (auto* button = dynamic_cast<StyledButton*>(context)) {
        QPointer<HoverSlot> guard(slot);
        // The slot starts from the states given here and then follows the button, so a button
        // disabled under the pointer lets go of the mark.
        button->statesController().addListener(
            [guard, button] {
              if (guard) guard->setSlotEnabled(!button->states().has(ControlState::disabled));
            },
            slot);
      }
      return slot;
    }
    return new ElasticHover(inner, context);
  };
}

}  // namespace

Color raisedFillOf(QWidget* context) {
  return colorOf(raisedSurfaceLevel(context), *Theme::of(context)->colorScheme());
}

TonalButtonTheme::TonalButtonTheme(QWidget* host, TonalButtonThemeArgs args)
    : ButtonTheme(host, nullptr), args_(args) {
  // Has to stand on the host before the rebuild, which writes the resolved look into it.
  new GlassButtonsScope(host, GlassButtons{});
  rebuild();
}

// Reads the surroundings, resolves the look, builds both styles and publishes them last, so
// buttons below never see a half-made theme. It can run any number of times: nothing is carried
// over from the previous run but the arguments.
void TonalButtonTheme::rebuild() {
  QWidget* h = host();
  QPointer<TonalButtonTheme> self(this);
  auto again = [self] {
    if (self) self->rebuild();
  };
  ButtonThemeDataPtr outer = ButtonTheme::empty();
  // The outer button theme is looked up from the parent, since this theme stands on the host
  // itself. With no parent, or no theme above, an empty one serves as the base.
  if (QWidget* above = h->parentWidget()) {
    if (ButtonThemeDataPtr d = Scope<ButtonThemeData>::watch(above, this, again)) outer = d;
  }
  Scope<ThemeData>::watch(h, this, again);
  // The plain fill follows the level of the surface it stands on.
  Scope<SurfaceLevel>::watch(h, this, again);
  const ThemePtr theme = Theme::peek(h);
  const ColorScheme& scheme = *theme->colorScheme();
  look_ = tonalLookOf(args_.embedded, args_.glass, GooSurface::of(h));
  baseFill_ = look_.transparentFill ? kTransparent : colorOf(raisedSurfaceLevel(h), scheme);

  const double a = sideOf(args_.size), b = iconSizeOf(args_.size);
  // Called only within this rebuild, after the look is known. Null means no pane, which the
  // feedback wrapper accepts.
  auto paneOf = [this](std::function<bool(const ControlStates&)> test) -> ButtonBackgroundBuilder {
    return look_.glass ? glassPaneOf(std::move(test)) : nullptr;
  };
  // Goo goes before glass, and only for icon buttons. Under glass an icon button is tinted while
  // selected, a filled one as long as it is not disabled.
  const ButtonBackgroundBuilder iconBackground =
      look_.goo ? gooPane() : paneOf([](const ControlStates& s) { return s.has(ControlState::selected); });
  const ButtonBackgroundBuilder filledBackground =
      paneOf([](const ControlStates& s) { return !s.has(ControlState::disabled); });

  ButtonStyle icon = ButtonStyle::from(scheme.onSurface, {.backgroundColor = baseFill_,
                                                          .disabledForegroundColor = scheme.onSurface.opacity38(),
                                                          .disabledBackgroundColor = baseFill_,
                                                          .padding = ButtonPadding::all(0),
                                                          .minimumSize = QSizeF(a, a),
                                                          .fixedSize = QSizeF(a, a),
                                                          .iconSize = b,
                                                          .visualDensity = VisualDensity{0, 0},
                                                          .tapTargetSize = TapTargetSize::shrinkWrap,
                                                          .backgroundBuilder = feedback(iconBackground),
                                                          .pressLook = PressLook::none,
                                                          .ringStandsOff = look_.glass});
  // An embedded button shows the pill behind it and a glass one its pane, so its own fill has to
  // be clear. In the other looks these colours stay unset here.
  const bool clearFill = args_.embedded || look_.glass;
  std::optional<Color> filledForeground;
  if (args_.embedded) filledForeground = scheme.onSurface;
  else if (look_.glass) filledForeground = scheme.onPrimary;
  ButtonStyle filled = ButtonStyle::from(
      filledForeground,
      {.backgroundColor = clearFill ? std::optional<Color>(kTransparent) : std::nullopt,
       .disabledForegroundColor = args_.embedded ? std::optional<Color>(scheme.onSurface.opacity38()) : std::nullopt,
       .disabledBackgroundColor = clearFill ? std::optional<Color>(kTransparent) : std::nullopt,
       .padding = ButtonPadding{14, 0, 14, 0, 0, 0},
       .minimumSize = QSizeF(a, a),
       .visualDensity = VisualDensity{0, 0},
       .tapTargetSize = TapTargetSize::shrinkWrap,
       .backgroundBuilder = feedback(filledBackground),
       .pressLook = PressLook::none,
       .ringStandsOff = !args_.embedded});

  // Carries the look as resolved, not the glass flag from the arguments, so groups below choose
  // their background by what is in effect.
  ownGlassScope(h)->set(GlassButtons{look_.glass});
  mergeIconTheme(h, GlyphIconTheme{std::nullopt, std::nullopt, std::nullopt, 1.0});
  // Works on a copy of the outer data and replaces just the icon and filled styles; the rest of
  // the outer theme still reaches the buttons below.
  setData(std::make_shared<const ButtonThemeData>(
      outer->copyWith({.icon = std::make_shared<const ButtonStyle>(std::move(icon)),
                       .filled = std::make_shared<const ButtonStyle>(std::move(filled))})));
}

bool TonalButtonTheme::glassOf(QWidget* context) {
  const auto p = Scope<GlassButtons>::of(context);
  return p && p->glass;
}

TonalButton::TonalButton(TonalButtonSize size, GlyphPtr glyph, QString label, std::function<void()> onPressed,
                         QWidget* parent)
    : View(parent) {
  // Has to be read before the handler is moved into the button further down. Without a handler the
  // press does not swell.
  const bool enabled = static_cast<bool>(onPressed);
  press_ = new ElasticPress(nullptr, this);
  press_->setReach(16);
  press_->setPressEnabled(enabled);
  pill_ = new Surface(press_);
  pill_->setShape(AppShape::all(1000));
  pill_->setColor(raisedFillOf(this));
  host_ = new View(pill_);
  // Embedded, because the pill paints the fill and the button in it must stay clear. The theme
  // stands on the host before the button is built below it.
  theme_ = new TonalButtonTheme(host_, {.embedded = true, .glass = false, .size = size});
  QWidget* icon = nullptr;
  if (glyph) {
    auto* g = new GlyphIcon(std::move(glyph));
    g->setFill(1.0);
    icon = g;
  }
  button_ = new FilledButton(new StyledText(std::move(label), std::nullopt, 1), icon, std::move(onPressed), nullptr, host_);
  pill_->setChild(host_);
  press_->setChild(pill_);
}

// The pill's colour and the theme's styles both come from the place of this view, so they are
// renewed together; new styles may change the button's size.
void TonalButton::dependenciesChanged() {
  pill_->setColor(raisedFillOf(this));
  theme_->rebuild();
  updateGeometry();
}

// The button alone sets the size; press, pill and host add nothing and are stretched to it in the
// layout.
QSizeF TonalButton::measure(const BoxConstraints& constraints) const { return measureWidget(button_, constraints); }

void TonalButton::layoutChildren() {
  press_->setGeometry(rect());
  host_->setGeometry(QRect(QPoint(0, 0), size()));
  button_->setGeometry(QRect(QPoint(0, 0), size()));
}

TonalRow::TonalRow(QWidget* parent) : View(parent) {}

std::vector<QPointer<QWidget>> TonalRow::takeChildren() {
  // Only the list is emptied. The widgets keep the row as their parent, so the caller has to hide
  // or delete them, or they stay on screen where they were.
  auto out = std::move(children_);
  children_.clear();
  updateGeometry();
  return out;
}

void TonalRow::addChild(QWidget* child) {
  child->setParent(this);
  child->show();
  children_.emplace_back(child);
  updateGeometry();
}

QSizeF TonalRow::measure(const BoxConstraints& constraints) const {
  double w = 0, h = 0;
  for (const auto& c : children_) {
    // A child deleted elsewhere leaves a null pointer in the list, which takes no room.
    if (!c) continue;
    const QSizeF s = measureWidget(c, BoxConstraints{}.loosen());
    // Widths add up and the tallest child sets the height: 40 x 40 beside 60 x 36 gives 100 x 40.
    w += s.width();
    h = std::max(h, s.height());
  }
  return constraints.constrain(QSizeF(w, h));
}

void TonalRow::layoutChildren() { place(); }

bool TonalRow::event(QEvent* event) {
  // A child measured anew (a button narrowing as it leaves): the base
  // places the row again and has whoever holds it make room; the owner
  // hears of it after that.
  const QEvent::Type type = event->type();
  const bool taken = View::event(event);
  if (type == QEvent::LayoutRequest && onRemeasured) onRemeasured();
  return taken;
}

void TonalRow::place() {
  double x = 0;
  for (const auto& c : children_) {
    if (!c) continue;
    const QSizeF s = measureWidget(c, BoxConstraints{}.loosen());
    // Rounding happens per child while x stays exact, so errors don't add up: three children 40.4
    // wide start at 0, 40 and 81.
    c->setGeometry(QRectF(x, (height() - s.height()) / 2, s.width(), s.height()).toRect());
    x += s.width();
  }
}

TonalButtonGroup::TonalButtonGroup(TonalButtonSize size, Builder make, QWidget* parent)
    : View(parent), size_(size) {
  press_ = new ElasticPress(nullptr, this);
  press_->setReach(16);
  // Under the press until the background takes it.
  host_ = new View(press_);
  // The theme and the mark's scope are in place before the children are built, because the buttons
  // look both up from where they stand.
  theme_ = new TonalButtonTheme(host_, {.embedded = true, .glass = false, .size = size});
  stack_ = new View(host_);
  row_ = new TonalRow(stack_);
  row_->onRemeasured = [this] { updateGeometry(); };
  // Holds no mark yet; buildChildren sets one if there are enough children.
  markScope_ = new HoverMarkScope(row_, nullptr);
  applyBackground();
  buildChildren(make);
}

TonalButtonGroup::Look TonalButtonGroup::lookHere() {
  // Both answers come from above the group. The group's own theme sits on the host further down,
  // so it cannot answer for itself.
  if (GooSurface::of(this)) return Look::goo;
  return TonalButtonTheme::glassOf(this) ? Look::glass : Look::plain;
}

void TonalButtonGroup::applyBackground() {
  lookPending_ = false;
  const Look look = lookHere();
  // Empty before the first call, so that call builds a background whatever the look. Later, the
  // same look only has its colours renewed.
  if (look_ == look) {
    if (pill_) pill_->setColor(raisedFillOf(this));
    if (glass_) glass_->setGlassStyle(LiquidGlassStyle::regular(*Theme::of(this)->colorScheme()));
    return;
  }
  // Must be kept before the pointer is cleared, since it decides below whether the event filter is
  // added or removed.
  const bool wasGlass = glass_ != nullptr;
  look_ = look;
  pill_ = nullptr;
  glass_ = nullptr;
  // The new pane starts unpressed, so a press held across the swap is forgotten and its release
  // finds nothing to undo.
  pressedPointer_.reset();
  if (look == Look::goo) {
    auto* goo = new GooPane(press_);
    goo->setChild(host_);
    background_ = goo;
  } else if (look == Look::glass) {
    glass_ = new LiquidGlass(press_);
    glass_->setGlassStyle(LiquidGlassStyle::regular(*Theme::of(this)->colorScheme()));
    glass_->setChild(host_);
    background_ = glass_;
  } else {
    pill_ = new Surface(press_);
    pill_->setShape(AppShape::all(1000));
    pill_->setColor(raisedFillOf(this));
    pill_->setChild(host_);
    background_ = pill_;
  }
  // Presses land on the buttons inside: a glass group reads them on their
  // way there.
  if (glass_ && !wasGlass) qApp->installEventFilter(this);
  // The filter sees the whole application's events, so it stays installed only while there is a
  // pane to press.
  if (!glass_ && wasGlass) qApp->removeEventFilter(this);
  // The old background goes with the press's child; the buttons moved on.
  press_->setChild(background_);
  updateGeometry();
}

void TonalButtonGroup::buildChildren(const Builder& make) {
  const std::vector<QWidget*> children = make ? make(row_) : std::vector<QWidget*>{};
  // With a single button there is nowhere to glide to, so it keeps the lift of the elastic press.
  const bool marked = children.size() >= 2;
  if (marked && !mark_) {
    mark_ = new HoverMark(stack_, this);
    painter_ = new HoverMarkPainter(mark_, stack_);
    // Made after the row, it would otherwise lie on top of the buttons.
    painter_->lower();
    // A painter made by a later setChildren has missed the last layout, so it takes the stack's
    // size at once.
    painter_->setGeometry(stack_->rect());
  }
  // With fewer than two the row stands alone; a mark made earlier rests.
  if (painter_) painter_->setVisible(marked);
  // Has to be set before the children are notified below, or they would look the mark up too early
  // and find the old value.
  markScope_->setValue(std::make_shared<HoverMark* const>(marked ? mark_ : nullptr));
  for (QWidget* c : children) row_->addChild(c);
  // The buttons were built before the mark was in scope: restyle them.
  for (QWidget* c : children) {
    if (auto* v = dynamic_cast<View*>(c)) v->notifyDependencies();
  }
}

void TonalButtonGroup::setChildren(Builder make) {
  // Leaving the list first keeps the old children out of the row's next measure. They are hidden
  // now but deleted later, because the call may come from a handler of one of them.
  for (const QPointer<QWidget>& old : row_->takeChildren()) {
    if (!old) continue;
    old->hide();
    old->deleteLater();
  }
  buildChildren(make);
  updateGeometry();
  // Puts the new children in place within the present size, without waiting for the layout asked
  // for above.
  row_->place();
}

TonalButtonGroup::~TonalButtonGroup() {
  // The mark's springs stop with it, before the buttons it points at go.
  delete mark_;
  mark_ = nullptr;
}

void TonalButtonGroup::dependenciesChanged() {
  theme_->rebuild();
  updateGeometry();
  if (lookHere() == look_) {
    applyBackground();
    return;
  }
  // A new look moves the buttons into another background: not inside the
  // handler (maybe one of theirs) that changed the place.
  if (lookPending_) return;
  lookPending_ = true;
  FrameScheduler::instance().scheduleMicrotask([this] { applyBackground(); }, this);
}

void TonalButtonGroup::pointerDown(int pointer, Qt::MouseButtons buttons) {
  // The first pointer holds the pane. With pointer 0 down, a press of pointer 1 is ignored, and so
  // is its release, since pointerUp compares the number.
  if (pressedPointer_ || !(buttons & Qt::LeftButton)) return;
  pressedPointer_ = pointer;
  if (glass_) glass_->setPressed(true);
}

void TonalButtonGroup::pointerUp(int pointer) {
  // An empty optional equals no number, so a release without a press before it does nothing.
  if (pressedPointer_ != pointer) return;
  pressedPointer_.reset();
  if (glass_) glass_->setPressed(false);
}

bool TonalButtonGroup::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  // Only widgets inside the press count. Qt may offer one press to a button and then to its
  // parents; the repeat is harmless because pointer 0 is already held.
  if (glass_ && w && (w == press_ || press_->isAncestorOf(w))) {
    if (event->type() == QEvent::MouseButtonPress) {
      // The mouse always counts as pointer 0.
      pointerDown(0, static_cast<QMouseEvent*>(event)->buttons());
    } else if (event->type() == QEvent::MouseButtonRelease) {
      pointerUp(0);
    }
  }
  // The filter only watches: the event goes on to the button it was meant for.
  return View::eventFilter(watched, event);
}

QSizeF TonalButtonGroup::measure(const BoxConstraints& constraints) const {
  // The row's natural size decides; the background layers add nothing to it.
  return constraints.constrain(measureWidget(row_, BoxConstraints{}.loosen()));
}

void TonalButtonGroup::layoutChildren() {
  // All layers fill the group from the same origin, so the mark's rectangle, given in stack
  // coordinates, can be painted as it is.
  const QRect r(QPoint(0, 0), size());
  press_->setGeometry(r);
  host_->setGeometry(r);
  stack_->setGeometry(r);
  row_->setGeometry(r);
  if (painter_) painter_->setGeometry(r);
}

}  // namespace quorvex::ui
