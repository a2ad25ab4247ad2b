#include "app/pages/dashboard/outbound_mode_card.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QResizeEvent>

namespace quorvex::pages {

using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

const ui::GlyphPtr& modeTitleGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::line, {{6, 4}, {6, 8, 3}, {12, 13, 3}, {12, 20}}),
      ui::polyline(ui::GlyphRole::line, {{18, 4}, {18, 8, 3}, {12, 13}}),
  }});
  return g;
}

const ui::GlyphPtr& modeGlyph(Mode mode) {
  static const ui::GlyphPtr rule = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::box(ui::GlyphRole::body, 3.5, 4, 20.5, 20, 4),
      ui::circle(ui::GlyphRole::detail, 7.8, 8.5, 1, true),
      ui::circle(ui::GlyphRole::detail, 7.8, 12, 1, true),
      ui::circle(ui::GlyphRole::detail, 7.8, 15.5, 1, true),
      ui::polyline(ui::GlyphRole::detail, {{10.8, 8.5}, {16.5, 8.5}}),
      ui::polyline(ui::GlyphRole::detail, {{10.8, 12}, {16.5, 12}}),
      ui::polyline(ui::GlyphRole::detail, {{10.8, 15.5}, {16.5, 15.5}}),
  }});
  static const ui::GlyphPtr global = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::circle(ui::GlyphRole::body, 12, 12, 8.8),
      std::make_shared<ui::GlyphOval>(ui::GlyphRole::detail, 8.2, 3.2, 15.8, 20.8),
      ui::polyline(ui::GlyphRole::detail, {{3.2, 12}, {20.8, 12}}),
  }});
  static const ui::GlyphPtr direct = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::arc(ui::GlyphRole::line, 12, 12, 7.5, 2.4, 1.9),
      ui::arc(ui::GlyphRole::line, 12, 12, 7.5, -0.7, 1.9),
      ui::circle(ui::GlyphRole::detail, 12, 12, 2.2, true),
  }});
  switch (mode) {
    case Mode::rule: return rule;
    case Mode::global: return global;
    case Mode::direct: return direct;
  }
  return rule;
}

QString modeLabel(Mode mode, const AppLocalizations& t) {
  switch (mode) {
    case Mode::rule: return t.rule();
    case Mode::global: return t.global();
    case Mode::direct: return t.direct();
  }
  return {};
}

ui::StyledText* styledLine(const QString& text, ui::TextStyle style) {
  auto* t = new ui::StyledText(text, std::nullopt, 1);
  new ui::DefaultTextStyle(t, std::move(style));
  return t;
}

}  // namespace

void changeOutboundMode(const views::AppServices& services, Mode mode) {
  if (services.cells.read(state::patchDirarConfigProvider).mode == mode) return;
  services.action(state::setupActionProvider).changeMode(mode);
}

OutboundModeCard::OutboundModeCard(views::AppServices services, bool bar, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells), bar_(bar) {
  mode_ = services_.cells.read(state::patchDirarConfigProvider).mode;
  build();
  bindings_.watchField(state::patchDirarConfigProvider, &PatchDirarConfig::mode, [this](Mode m) {
    mode_ = m;
    const Mode modes[] = {Mode::rule, Mode::global, Mode::direct};
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(modes[i] == m);
  });
}

void OutboundModeCard::build() {
  delete card_;
  title_ = nullptr;
  barRow_ = nullptr;
  builtDensity_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  buttons_.clear();
  const views::DashboardDensity density = views::DashboardDensityScope::of(this);
  const AppLocalizations& t = currentAppLocalizations();
  auto* group = new views::DashboardConnectedGroup();
  const Mode modes[] = {Mode::rule, Mode::global, Mode::direct};
  for (int i = 0; i < 3; ++i) {
    const Mode m = modes[i];
    const QString label = modeLabel(m, t);
    views::DashboardConnectedButtonArgs a;
    a.selected = m == mode_;
    a.first = i == 0;
    a.last = i == 2;
    a.outerRadius = bar_ ? views::dashboardCardRadius(density) - 8 : 26;
    a.innerRadius = bar_ ? 10 : 12;
    a.semanticLabel = label;
    a.onPressed = [this, m] { changeOutboundMode(services_, m); };
    const bool bar = bar_;
    a.content = [this, m, label, bar](ui::Color fg) -> QWidget* {
      auto* icon = new ui::GlyphIcon(modeGlyph(m));
      icon->setIconSize(18);
      icon->setColor(fg);
      ui::TextStyle s = ui::textStyleOf(this, bar ? ui::AppTextStyle::subheadline : ui::AppTextStyle::footnote, true);
      s.color = fg;
      auto* text = styledLine(label, s);
      if (bar) {
        auto* row = new DashboardFlex(FlexAxis::row, 6, FlexCross::center);
        row->setCenterMain(true);
        row->add(icon, 0, 18.0);
        row->add(text);
        return row;
      }
      auto* column = new DashboardFlex(FlexAxis::column, 2, FlexCross::center);
      column->setCenterMain(true);
      column->setFixedHeight(52);
      column->add(icon, 0, 18.0);
      column->add(text);
      return column;
    };
    auto* button = new views::DashboardConnectedButton(std::move(a));
    if (!bar_) button->setMinimumHeight(52);
    group->add(button);
    buttons_.push_back(button);
  }
  QWidget* content = nullptr;
  if (bar_) {
    auto* row = new DashboardFlex(FlexAxis::row, 16, FlexCross::center);
    auto* icon = new ui::GlyphIcon(modeTitleGlyph());
    icon->setIconSize(18);
    icon->setColor(ui::colorScheme(this)->onSurfaceVariant);
    row->add(icon, 0, 18.0);
    auto* title = styledLine(t.outboundMode(), views::DashboardText::cardTitle(this));
    title_ = title;
    barRow_ = row;
    row->add(title);
    row->add(group, 1, std::nullopt, FlexCross::stretch);
    content = row;
  } else {
    auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
    column->add(new views::DashboardCardHeader({.glyph = modeTitleGlyph(), .title = t.outboundMode()}));
    column->gap(12);
    column->add(group, 0, 52.0);
    content = column;
  }
  views::DashboardCardArgs args;
  args.semanticLabel = t.outboundMode();
  if (bar_) args.padding = QMarginsF(views::dashboardCardPadding(density).left(), 8, 8, 8);
  card_ = new views::DashboardCard(content, args, this);
  card_->show();
  card_->setGeometry(rect());
}

QSizeF OutboundModeCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void OutboundModeCard::resizeEvent(QResizeEvent* event) {
  if (event) ui::View::resizeEvent(event);
  if (bar_ && title_ && barRow_) {
    // The title takes a quarter of the width at the most.
    const double w = barRow_->width() > 0 ? barRow_->width() : width();
    const double natural = ui::measureWidget(title_, ui::BoxConstraints{}).width();
    barRow_->setMain(title_, std::min(natural, w / 4));
  }
  card_->setGeometry(rect());
  if (bar_ && title_ && barRow_) {
    const double natural = ui::measureWidget(title_, ui::BoxConstraints{}).width();
    barRow_->setMain(title_, std::min(natural, barRow_->width() / 4.0));
  }
}

void OutboundModeCard::dependenciesChanged() {
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) {
    build();
    resizeEvent(nullptr);
  }
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::pages
