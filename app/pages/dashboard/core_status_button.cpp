/*
 * Shows the core's connection state as a button and restarts the core when pressed and confirmed.
 * Status changes go from the cell into hold_, which decides what is displayed and calls rebuild().
 * That method gathers all it depends on into a Shown value and replaces the button only if the
 * value differs from the built one. A press runs handleConnection() as a coroutine, which asks
 * first and then awaits the restart action.
 */
#include "app/pages/dashboard/core_status_button.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/actions/core_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/rows/fade_box.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"

#include <QResizeEvent>

#include <stdexcept>

namespace quorvex::pages {

namespace {

const ui::GlyphPtr& restartGlyph() {
  // The arc starts at about 34 degrees and sweeps about 300, which ends it at (19, 8.6), the
  // corner of the arrowhead drawn by the polyline. Moving one means moving the other.
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::arc(ui::GlyphRole::line, 12, 12, 7.78, 0.5969026041820606, 5.233893360880595),
      ui::polyline(ui::GlyphRole::line, {{19, 5}, {19, 8.6, 0.4}, {15.4, 8.6}}),
  }});
  return g;
}

const ui::GlyphPtr& checkGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(
      ui::Glyph{{ui::polyline(ui::GlyphRole::line, {{4.8, 12.5}, {9.6, 17.3}, {19.4, 6.7}})}});
  return g;
}

}  // namespace

CoreStatusButton::CoreStatusButton(views::AppServices services, QWidget* parent)
    : ui::View(parent),
      services_(services),
      bindings_(services.cells),
      hold_(services.cells.read(state::coreStatusProvider), [this] { rebuild(); }) {
  // Must exist before rebuild(), which puts the button into it.
  box_ = new ui::FadeScaleBox(nullptr, Qt::AlignRight | Qt::AlignVCenter, this);
  bindings_.onChange(state::coreStatusProvider, [this](CoreStatus s) { hold_.take(s); });
  rebuild();
}

// Members are destroyed in reverse order, hold_ before bindings_, so the binding that feeds hold_
// is ended here first.
CoreStatusButton::~CoreStatusButton() { bindings_.clear(); }

void CoreStatusButton::press() {
  detach(services_.run([this] { return handleConnection(this); }));
}

Task<void> CoreStatusButton::handleConnection(CoreStatusButton* self) {
  // Two checks are needed: the button may still display "connecting" after the cell has moved on,
  // and the cell may say so itself. In both cases a press does nothing.
  if (self->hold_.holding()) co_return;
  // Read before the question, as a connected core is asked about with the stronger text for a
  // forced restart.
  const CoreStatus now = self->services_.cells.read(state::coreStatusProvider);
  if (now == CoreStatus::connecting) co_return;
  const AppLocalizations& t = currentAppLocalizations();
  const QString ask = now == CoreStatus::connected ? t.forceRestartCoreTip() : t.restartCoreTip();
  auto asking = self->services_.dialogs()->showMessage(ask);
  // The answer is optional: an empty one counts as a no, just like false.
  const std::optional<bool> answer = co_await asking;
  // The scope ends this coroutine when the button has gone meanwhile.
  if (answer != true) co_return;
  CoreAction& action = self->services_.action(state::coreActionProvider);
  auto restarting = self->services_.run([&action] { return action.restartCore(); });
  co_await restarting;
}

// Whatever rebuild() takes from its surroundings has to be part of this value, or a change of it
// will not reach the button.
CoreStatusButton::Shown CoreStatusButton::shownNow() {
  Shown shown;
  shown.status = hold_.displayed();
  // Outside the app's frame (a test, a gallery): the desktop form. The
  // narrow form differs only in leaving the label out.
  const bool mobile = ui::ViewScope::maybeOf(this) && ui::ViewScope::isMobileOf(this);
  shown.labelled = shown.status != CoreStatus::connected && !mobile;
  shown.glass = ui::TonalButtonTheme::glassOf(this);
  shown.scheme = ui::colorScheme(this);
  shown.locale = AppLocalizations::localeName();
  // Measured only for the labelled form, so a change of text size does not rebuild a button that
  // shows just an icon. Without a measure scope the side is 18.
  if (shown.labelled)
    shown.textSide = ui::MeasureScope::nearest(this) ? ui::MeasureScope::of(this).textHeight(ui::AppTextStyle::subheadline) : 18;
  return shown;
}

void CoreStatusButton::rebuild() {
  // Told of every change around it (a move into another navigator at a
  // breakpoint too): built again only when what it shows differs.
  Shown shown = shownNow();
  // button_ is a guarded pointer, so a button deleted from outside is made again even if nothing
  // else changed.
  if (built_ && *built_ == shown && button_) return;
  const CoreStatus status = shown.status;
  const auto scheme = shown.scheme;
  const double side = shown.textSide;
  built_ = std::move(shown);
  const AppLocalizations& t = currentAppLocalizations();
  // Both stay empty while connecting, which leads to the spinner, no glass and, without a label,
  // an unfilled icon button.
  std::optional<ui::Color> bg, fg;
  ui::GlyphPtr glyph;
  QString label;
  switch (status) {
    case CoreStatus::disconnected:
      bg = scheme->errorContainer;
      fg = scheme->onErrorContainer;
      glyph = restartGlyph();
      label = t.disconnected();
      break;
    case CoreStatus::connected:
      bg = scheme->successContainer();
      fg = scheme->onSuccessContainer();
      glyph = checkGlyph();
      break;
    case CoreStatus::connecting: label = t.connecting(); break;
  }
  labelled_ = built_->labelled;
  ui::ButtonStyleFromArgs args;
  args.backgroundColor = bg;
  args.pressLook = ui::PressLook::none;
  // Among glass bar buttons the fill is a pane of glass in the status tint.
  glass_ = bg && ui::TonalButtonTheme::glassOf(this);
  if (glass_) {
    // The pane supplies the colour, so the button's own background must not cover or double it.
    args.backgroundColor = ui::kTransparent;
    const ui::LiquidGlassStyle tint = ui::LiquidGlassStyle::tinted(*scheme, *bg);
    args.backgroundBuilder = [tint](QWidget* context, const ui::ControlStates&, QWidget* content) -> QWidget* {
      auto* pane = new ui::LiquidGlass(context);
      pane->setChild(content);
      pane->setGlassStyle(tint);
      return pane;
    };
  }
  auto style = std::make_shared<const ui::ButtonStyle>(ui::ButtonStyle::from(fg, args));
  auto onPressed = [this] { press(); };
  QWidget* icon = nullptr;
  if (glyph) {
    auto* g = new ui::GlyphIcon(glyph);
    if (fg) g->setColor(fg);
    icon = g;
  } else {
    auto* spinner = new ui::ActivityIndicator();
    if (labelled_) spinner->setColor(scheme->onPrimary);
    icon = spinner;
  }
  QWidget* button = nullptr;
  if (!labelled_) {
    ui::IconButtonArgs a;
    a.onPressed = onPressed;
    a.tooltip = t.coreStatus();
    a.style = style;
    a.filled = bg.has_value();
    button = new ui::IconButton(icon, std::move(a));
  } else {
    // The icon is as high as the label's line of text.
    icon->setFixedSize(static_cast<int>(side), static_cast<int>(side));
    auto* b = new ui::FilledButton(new ui::StyledText(label, std::nullopt, 1), icon, onPressed, style);
    b->setToolTip(t.coreStatus());
    button = b;
  }
  button_ = button;
  box_->setChild(button);
  // The labelled and the icon form differ in width, so the parent has to measure again.
  updateGeometry();
}

QSizeF CoreStatusButton::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(box_, c); }

void CoreStatusButton::layoutChildren() { box_->setGeometry(rect()); }

void CoreStatusButton::dependenciesChanged() {
  // Cheap when nothing relevant changed, since the comparison in rebuild() returns early.
  rebuild();
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::pages
