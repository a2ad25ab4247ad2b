/*
 * Shows the state of an app update, read from one cell, as a button and as a card that opens and
 * closes inside a slot. The state is a variant: empty shows nothing, downloading shows progress,
 * ready offers the install. The button keeps its widget while the kind of state stays the same and
 * asks for confirmation before acting; the card is made anew for each state and acts at once. The
 * slot drives a single animation value, from which its height and the card's opacity and
 * visibility follow.
 */
#include "app/pages/dashboard/update_status.h"

#include "app/common/number_format.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/live_text.h"
#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/indicators/linear_progress.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/rows/fade_box.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/record_views.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

const ui::GlyphPtr& readyGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::circle(ui::GlyphRole::body, 12, 12, 8.8),
      ui::polyline(ui::GlyphRole::detail, {{7.59, 12.3}, {10.49, 15.2}, {16.41, 8.79}}),
  }});
  return g;
}

const ui::GlyphPtr& downloadingGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::pathData(ui::GlyphRole::body, "M7 19.4A4.2 4.2 0 0 1 5.06 11.47A6 6 0 1 1 16.95 9.83A4.8 4.8 0 0 1 16.4 19.4Z"),
      ui::polyline(ui::GlyphRole::detail, {{12, 8.4}, {12, 16}}),
      ui::polyline(ui::GlyphRole::detail, {{9, 13}, {12, 16, 0.4}, {15, 13}}),
  }});
  return g;
}

const ui::GlyphPtr& cancelGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::line, {{6, 6}, {18, 18}}),
      ui::polyline(ui::GlyphRole::line, {{18, 6}, {6, 18}}),
  }});
  return g;
}

QString shortBytes(std::int64_t bytes) {
  // A negative count is shown as zero.
  const TrafficShow t = traffic(double(std::max<std::int64_t>(0, bytes)));
  return QString::fromStdString(t.value + t.unit);
}

QString readyTip() {
  const AppLocalizations& t = currentAppLocalizations();
  return t.updateReadyTip() + QStringLiteral("\n") + t.updateRestartTip();
}

QString tagOf(const UpdateDownload& s) {
  if (const auto* d = std::get_if<UpdateDownloading>(&s)) return QString::fromStdString(d->tagName);
  if (const auto* r = std::get_if<UpdateReady>(&s)) return QString::fromStdString(r->tagName);
  return {};
}

// The services are captured by value, so the running task does not depend on the card that started
// it, which the slot may delete meanwhile.
void install(const views::AppServices& s) {
  detach(s.run([s] { return s.action(state::commonActionProvider).installUpdate(); }));
}

}  // namespace

QString updateButtonLabel(const UpdateDownloading& d) {
  if (d.total >= 1) {
    // Multiplying before the integer division keeps the fraction: 512 of 2048 gives 25. The result
    // rounds down, so 999 of 1000 is still 99%, and a count above the total stays at 100%. Without
    // a known total the label is the byte count.
    const std::int64_t percent = std::clamp<std::int64_t>(std::max<std::int64_t>(0, d.received), 0, d.total) * 100 / d.total;
    return QString::number(percent) + QStringLiteral("%");
  }
  return shortBytes(d.received);
}

QString updateProgressText(const UpdateDownloading& d) {
  QString text = shortBytes(d.received);
  if (d.total > 0) text += QStringLiteral(" / ") + shortBytes(d.total);
  return text;
}

std::optional<double> updateProgressValue(const UpdateDownloading& d) {
  // An unknown total gives no value at all, which differs from 0 (known, nothing received yet).
  // The test also keeps the division below from having a zero divisor.
  if (d.total < 1) return std::nullopt;
  return std::clamp(double(d.received) / double(d.total), 0.0, 1.0);
}

bool hasUpdate(const UpdateDownload& s) { return !std::holds_alternative<std::monostate>(s); }

// ---- button --------------------------------------------------------------------------------------

UpdateStatusButton::UpdateStatusButton(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  // Appearing, leaving and the switch to ready fade and scale.
  box_ = new ui::FadeScaleBox(nullptr, Qt::AlignRight | Qt::AlignVCenter, this);
  box_->show();
  bindings_.watch(state::updateDownloadStateProvider, [this](const UpdateDownload& s) { follow(s); });
}

QString UpdateStatusButton::label() const { return label_; }

void UpdateStatusButton::follow(const UpdateDownload& next) {
  // Must be read before state_ is overwritten; together with `had` it decides whether the present
  // button can stay.
  const bool wasReady = std::holds_alternative<UpdateReady>(state_);
  const bool had = button_ != nullptr;
  state_ = next;
  const AppLocalizations& t = currentAppLocalizations();
  if (!hasUpdate(state_)) {
    // The box is told to drop its child and button_ is cleared with it, so the next state makes a
    // new button and does not write its label into one that is leaving.
    if (button_) box_->setChild(nullptr);
    button_ = nullptr;
    label_.clear();
    updateGeometry();
    return;
  }
  const bool ready = std::holds_alternative<UpdateReady>(state_);
  // The empty state has returned above, so a state that is not ready can only be downloading, and
  // std::get finds it.
  label_ = ready ? t.updateReady() : updateButtonLabel(std::get<UpdateDownloading>(state_));
  // Progress can arrive often; a new button for each step would restart the fade and lose hover or
  // focus.
  if (had && wasReady == ready) {
    // Progress of the same state changes the label alone.
    if (auto* text = button_->findChild<ui::StyledText*>()) text->setText(label_);
    updateGeometry();
    return;
  }
  const double glyphSize = ui::rampOf(ui::AppTextStyle::subheadline).lineHeight;
  auto* icon = new ui::GlyphIcon(ready ? readyGlyph() : downloadingGlyph());
  icon->setIconSize(glyphSize);
  icon->setFill(1);
  auto* text = new ui::StyledText(label_, std::nullopt, 1);
  auto* button = new ui::FilledButton(text, icon, [this] { press(); }, buttonStyle(ready));
  button->setTooltip(ready ? t.updateReady() : t.downloadingUpdate());
  button_ = button;
  box_->setChild(button);
  box_->setGeometry(rect());
  updateGeometry();
}

ui::ButtonStylePtr UpdateStatusButton::buttonStyle(bool ready) {
  ui::ButtonStyle style;
  style.pressLook = ui::PressLook::none;
  // Reset first, so that it stays false for the downloading look, which returns before the
  // surroundings are asked.
  glass_ = false;
  if (!ready) return std::make_shared<const ui::ButtonStyle>(style);
  const ui::ColorScheme& scheme = *ui::colorScheme(this);
  const views::DashboardColors colors = views::DashboardColors::of(scheme);
  style.foregroundColor = ui::ButtonStyle::byEnabled(colors.onSuccessContainer, std::nullopt);
  glass_ = ui::TonalButtonTheme::glassOf(this);
  if (!glass_) {
    style.backgroundColor = ui::ButtonStyle::byEnabled(colors.successContainer, std::nullopt);
    return std::make_shared<const ui::ButtonStyle>(style);
  }
  // Among glass bar buttons the fill is a pane of glass in the success tint.
  style.backgroundColor = ui::ButtonStyle::byEnabled(ui::kTransparent, std::nullopt);
  const ui::LiquidGlassStyle tint = ui::LiquidGlassStyle::tinted(scheme, colors.successContainer);
  // The builder runs later, when the button builds its background, so it holds its own copy of the
  // tint.
  style.backgroundBuilder = [tint](QWidget* context, const ui::ControlStates&, QWidget* content) -> QWidget* {
    auto* pane = new ui::LiquidGlass(context);
    pane->setChild(content);
    pane->setGlassStyle(tint);
    return pane;
  };
  return std::make_shared<const ui::ButtonStyle>(style);
}

void UpdateStatusButton::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Placed in the bar (or the bar's glass or theme changed): the ready look
  // follows where the button now stands.
  auto* button = dynamic_cast<ui::StyledButton*>(button_);
  // The downloading look takes no colors from the theme or the bar here, so there is nothing to
  // renew for it.
  if (!button || !std::holds_alternative<UpdateReady>(state_)) return;
  button->setStyle(buttonStyle(true));
  ui::notifyDependenciesChanged(button);
}

void UpdateStatusButton::press() {
  // A press can still arrive when the state has become empty; there is then nothing to confirm.
  if (!hasUpdate(state_)) return;
  // start binds the free step itself (it is no member): the button's going
  // stops it where it waits.
  detach(services_.run([this] { return tasks_.start([this] { return confirmUpdateStep(services_, state_); }); }));
}

// Both arguments are copies, as the coroutine waits on the dialog after the caller's statement has
// ended. `shown` is the state at the press, so the question and the action that follows refer to
// the same kind of state even if the cell moves on.
Task<void> confirmUpdateStep(views::AppServices s, UpdateDownload shown) {
  {
    const AppLocalizations& t = currentAppLocalizations();
    DialogService* dialogs = s.dialogs();
    // Without a dialog service nobody can confirm, so nothing is installed or cancelled.
    if (!dialogs) co_return;
    const bool ready = std::holds_alternative<UpdateReady>(shown);
    MessageOptions o;
    if (ready) {
      o.title = t.updateReady();
      o.confirmText = t.update();
    } else {
      o.title = t.downloadingUpdate();
      o.destructive = true;
    }
    Task<std::optional<bool>> asking = dialogs->showMessage(ready ? readyTip() : t.stopUpdateDownloadTip(), o);
    const std::optional<bool> answer = co_await asking;
    // A dialog closed without an answer gives an empty optional, which counts as a no, just like
    // false.
    if (answer != true) co_return;
    if (ready) {
      auto installing = s.run([s] { return s.action(state::commonActionProvider).installUpdate(); });
      co_await installing;
    } else {
      s.action(state::commonActionProvider).cancelUpdateDownload();
    }
  }
}

QSizeF UpdateStatusButton::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(box_, c); }

void UpdateStatusButton::layoutChildren() { box_->setGeometry(rect()); }

// ---- card ----------------------------------------------------------------------------------------

UpdateStatusCard::UpdateStatusCard(views::AppServices services, UpdateDownload state, QWidget* parent)
    : ui::View(parent), services_(services), state_(std::move(state)) {
  const AppLocalizations& t = currentAppLocalizations();
  const bool ready = std::holds_alternative<UpdateReady>(state_);
  // The callbacks below capture this copy and not the card: their action changes the update state,
  // and the slot deletes the card in response.
  const views::AppServices s = services_;
  QWidget* cancel = views::makeDashboardIconButton(cancelGlyph(), t.cancel(), [s, ready] {
    if (ready)
      detach(s.run([s] { return s.action(state::commonActionProvider).discardUpdate(); }));
    else
      s.action(state::commonActionProvider).cancelUpdateDownload();
  });
  views::DashboardCardHeaderArgs h;
  h.glyph = ready ? readyGlyph() : downloadingGlyph();
  h.title = ready ? t.updateReady() : t.downloadingUpdate();
  h.afterTitle = {new views::DashboardChip(tagOf(state_), views::DashboardChipTone::idle)};
  h.trailing = {cancel};
  auto* column = new DashboardFlex(FlexAxis::column, 12, FlexCross::stretch);
  column->add(new views::DashboardCardHeader(std::move(h)));
  const LiveStyle label = [](QWidget* c) { return views::DashboardText::label(c); };
  if (const auto* d = std::get_if<UpdateDownloading>(&state_)) {
    auto* progress = new DashboardFlex(FlexAxis::column, 8, FlexCross::stretch);
    // With an unknown total the bar is given no value, while the text below it still shows the
    // bytes received.
    auto* bar = new ui::LinearProgressIndicator(updateProgressValue(*d));
    bar->setMinHeight(4);
    progress->add(bar, 0, 4.0);
    progress->add(liveTextLine(updateProgressText(*d), label));
    column->add(progress);
  } else {
    column->add(new views::RecordLineText(readyTip(), label, Qt::AlignLeft, 4));
  }
  views::DashboardCardArgs args;
  // A card that is still downloading gets no tap action. The ready one installs directly, without
  // the question the button asks.
  if (ready) args.onTap = [s] { install(s); };
  card_ = new views::DashboardCard(column, args, this);
  card_->show();
}

QSizeF UpdateStatusCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void UpdateStatusCard::layoutChildren() { card_->setGeometry(rect()); }

// ---- slot ----------------------------------------------------------------------------------------

UpdateStatusSlot::UpdateStatusSlot(views::AppServices services, double gap, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells), gap_(gap),
      controller_(this, {.value = 0, .duration = Duration(300)}) {
  // An update that exists at construction appears fully open. This happens before the listeners
  // are attached, so it does not animate.
  shown_ = services_.cells.read(state::updateDownloadStateProvider);
  if (hasUpdate(shown_)) {
    controller_.setValue(1);
    show(shown_);
  }
  controller_.addListener(
      [this] {
        // The slot's height depends on the animation value, so each step asks the parent for a new
        // layout. The card is then placed directly, because its opacity must change even if the
        // slot's size does not.
        updateGeometry();
        ui::postLayoutRequest(parentWidget());
        resizeEvent(nullptr);
      },
      this);
  controller_.addStatusListener(
      [this](ui::AnimationStatus status) {
        // Only a close that ran to its end removes the card. closing_ is cleared when a new state
        // arrives midway, and that state's card must stay.
        if (status != ui::AnimationStatus::dismissed || !closing_) return;
        closing_ = false;
        show(UpdateDownload{});
      },
      this);
  // The watch calls back at once with the state just shown.
  bindings_.watch(state::updateDownloadStateProvider, [this](const UpdateDownload& s) {
    if (watching_) follow(s);
  });
  watching_ = true;
}

void UpdateStatusSlot::show(const UpdateDownload& state) {
  shown_ = state;
  // Replaces the card outright, even for a progress step of the same download. The new card takes
  // the current opening from the resizeEvent(nullptr) call below.
  delete card_;
  card_ = nullptr;
  if (!hasUpdate(shown_)) {
    updateGeometry();
    return;
  }
  card_ = new UpdateStatusCard(services_, shown_, this);
  card_->show();
  resizeEvent(nullptr);
  updateGeometry();
}

void UpdateStatusSlot::follow(const UpdateDownload& next) {
  // A duration of zero means that motion is turned off; the slot then jumps to its end value.
  const bool instant = ui::motionDuration(this, Duration(300)) == Duration(0);
  if (!hasUpdate(next)) {
    if (instant) {
      controller_.setValue(0);
      show(next);
      return;
    }
    // Set before reverse(), since the status listener checks it. shown_ and the card keep the last
    // state, so the slot closes over its old content.
    closing_ = true;
    controller_.reverse();
    return;
  }
  // A new state while closing keeps the card.
  closing_ = false;
  show(next);
  if (instant)
    controller_.setValue(1);
  else
    controller_.forward();
}

QSizeF UpdateStatusSlot::measure(const ui::BoxConstraints& c) const {
  if (!card_) return c.constrain(QSizeF());
  const QSizeF card = ui::measureWidget(card_, c);
  const double t = ui::Curves::easeInOut()->transform(controller_.value());
  // The gap opens together with the card: a card 100 high with a gap of 12 asks for 56 at t = 0.5,
  // and for nothing at 0. With no card the slot leaves no stray gap.
  return c.constrain(QSizeF(card.width(), (card.height() + gap_) * t));
}

void UpdateStatusSlot::resizeEvent(QResizeEvent* e) {
  // show() and the animation listener call this with a null event to place the card again; the
  // base class gets real events only.
  if (e) ui::View::resizeEvent(e);
  if (!card_) return;
  // Measured at the slot's width with unlimited height, so the card keeps its full height while
  // the slot is still partly open and is not squeezed.
  const QSizeF card = ui::measureWidget(card_, ui::BoxConstraints{double(width()), double(width()), 0, ui::BoxConstraints::kInfinity});
  card_->setGeometry(QRectF(0, 0, width(), card.height()).toAlignedRect());
  const double t = ui::Curves::easeInOut()->transform(controller_.value());
  // At zero the card is hidden and not just transparent, so it takes no clicks.
  card_->setVisible(t > 0);
  // The card fades with the slot's opening.
  ui::LayerInfo layer = ui::layerOf(card_);
  // Changes the opacity in the layer just read, so the card's other layer settings are kept.
  layer.opacity = t;
  ui::setLayer(card_, layer);
}

}  // namespace quorvex::pages
