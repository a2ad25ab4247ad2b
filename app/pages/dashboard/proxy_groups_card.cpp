/*
 * Draws the dashboard's proxy group card and opens the sheet behind it. A single build routine
 * reads the visible groups, core status, delays and selected proxies from the state cells and
 * creates the whole widget tree afresh, either as tiles with one per group or as a count beside
 * overlapping icons. Changes in those cells, in density or look, or in the number of tile columns
 * that fit lead back to that routine, so pointers into the tree last only until the next build.
 * Taps go the other way, starting a coroutine that shows the proxies sheet with an empty search
 * query and puts the old query back afterwards.
 */
#include "app/pages/dashboard/proxy_groups_card.h"

#include "app/features/dashboard/dashboard_layout.h"
#include "app/l10n/app_localizations.h"
#include "app/models/group_results.h"
#include "app/models/view_states.h"
#include "app/pages/dashboard/connections_table_card.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/route_table.h"
#include "app/views/scoped_sheet.h"
#include "app/views/target_icon.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <cmath>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

const ui::GlyphPtr& groupsGlyph() {
  // Built on the first call and shared from then on, so the header and the empty view draw the
  // same glyph object.
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::body, {{12, 3, 1.5}, {20.8, 7.6, 1.2}, {12, 12.2, 1.5}, {3.2, 7.6, 1.2}}, true),
      ui::polyline(ui::GlyphRole::line, {{3.2, 12, 0}, {12, 16.6, 1.5}, {20.8, 12, 0}}),
      ui::polyline(ui::GlyphRole::line, {{3.2, 16.4, 0}, {12, 21, 1.5}, {20.8, 16.4, 0}}),
  }});
  return g;
}

// The style is resolved from `context` because the new text has no parent yet to look one up from.
// It is resolved once, so a change of theme reaches the line only through a rebuild.
ui::StyledText* groupsLine(const QString& text, std::function<ui::TextStyle(QWidget*)> style, QWidget* context) {
  auto* t = new ui::StyledText(text, std::nullopt, 1);
  new ui::DefaultTextStyle(t, style(context));
  return t;
}

// The group's icon on the inset colour in a rounded square, the monogram
// when it has none; a ring outside the shape when given.
class GroupIcon : public ui::View {
 public:
  // The icon's box is 70 % of the square with 15 % left on each side, and the icon itself is 70 %
  // of that box. At size 40 the box is 28 wide at offset 6 and the icon size is 19.6.
  GroupIcon(const Group& group, double size, double radius, std::optional<ui::Color> ring = std::nullopt)
      : size_(size), radius_(radius), ring_(ring) {
    icon_ = new views::CommonTargetIcon(QString::fromStdString(group.icon), QString::fromStdString(group.name), this);
    const double inner = size * 0.7;
    icon_->setIconSize(inner * 0.7);
    icon_->setGeometry(QRectF(size * 0.15, size * 0.15, inner, inner).toRect());
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Neither the square nor the icon takes the mouse, so a press on them reaches the tile or card
    // underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(size_, size_)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = ui::roundedSuperellipsePath(QRectF(0, 0, size_, size_), ui::AppRadius::all(radius_));
    p.fillPath(shape, views::DashboardColors::of(this).inset.toQColor());
    // Set while painting because the constructor runs without a parent, before the theme around
    // this widget can be found. The child paints after its parent, so it already has the colour.
    icon_->setColor(ui::colorScheme(this)->onSurfaceVariant);
  }

 private:
  double size_;
  double radius_;
  std::optional<ui::Color> ring_;
  views::CommonTargetIcon* icon_;
};

// The tiles with the last rows faded out when they run past the card.
class GroupTiles : public ui::View {
 public:
  // `naturalHeight` has to be the full height of all rows with their spacing and bottom padding,
  // since both the overflow test and the grid's final height rest on it.
  explicit GroupTiles(QWidget* grid, double naturalHeight) : grid_(grid), natural_(naturalHeight) {
    grid_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, natural_)); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    // The half pixel of slack keeps a fractional natural height from counting as overflow: 196.4
    // in a height of 196 still fits.
    const bool overflow = natural_ > height() + 0.5;
    // The fade is made at the first overflow and kept, so later resizes only place it again. It
    // needs an explicit show() because Qt does not show a child added to a parent that is already
    // visible.
    if (overflow && !fade_) {
      fade_ = new views::DashboardFadeOut(grid_, this);
      fade_->show();
    }
    QWidget* top = fade_ ? static_cast<QWidget*>(fade_) : grid_;
    top->setGeometry(0, 0, width(), height());
    // Under the fade the grid keeps its full height, rounded up, instead of being squeezed into
    // the visible part. The rows past the edge are cut off rather than made smaller.
    if (fade_) grid_->setGeometry(0, 0, width(), static_cast<int>(std::ceil(natural_)));
  }

 private:
  QWidget* grid_;
  double natural_;
  views::DashboardFadeOut* fade_ = nullptr;
};

struct FigureMetrics {
  double icon;
  ui::AppTextStyle style;
};
// The icon size and the count's text style are chosen as a pair so that both shrink together in
// the compact density. Only the forms without tiles use them.
FigureMetrics figureMetricsOf(DashboardDensity d) {
  return d == DashboardDensity::compact ? FigureMetrics{34, ui::AppTextStyle::largeTitle}
                                        : FigureMetrics{40, ui::AppTextStyle::display};
}

}  // namespace

// ---- sheet --------------------------------------------------------------------------------

Task<void> showProxiesSheet(QWidget* context, views::AppServices services, std::optional<std::string> groupName) {
  QPointer<QWidget> alive(context);
  state::Container& cells = services.cells;
  // The group is chosen before the sheet is requested, so the sheet's content can start from it.
  // Without a name the current group stays as it is.
  if (groupName) services.action(state::proxiesActionProvider).updateCurrentGroupName(*groupName);
  // Kept as a copy, since the cell is emptied on the next line and the old text is needed once the
  // sheet has closed.
  const std::string remembered = cells.read(state::queryProvider(QueryTag::proxies));
  cells.notifier(state::queryProvider(QueryTag::proxies)).setValue(std::string());
  Task<QVariant> sheet =
      views::showSheet(context, [services]() -> QWidget* { return views::buildRoute(services, "proxies/sheet"); });
  // The query is restored on both ways out. If the sheet fails, the old text goes back first and
  // the exception then carries on to whoever awaits this task.
  try {
    co_await sheet;
  } catch (...) {
    cells.notifier(state::queryProvider(QueryTag::proxies)).setValue(remembered);
    throw;
  }
  cells.notifier(state::queryProvider(QueryTag::proxies)).setValue(remembered);
}

// ---- icon stack ---------------------------------------------------------------------------

GroupIconStack::GroupIconStack(const std::vector<Group>& groups, double size, QWidget* parent)
    : ui::View(parent), size_(size) {
  const dashboard::IconStackLayout l = dashboard::iconStackLayout(static_cast<int>(groups.size()), size);
  shown_ = l.shown;
  rest_ = l.rest;
  offsets_ = l.offsets;
  width_ = l.width;
  // Only the first `shown_` groups get an icon widget; the others are counted in `rest_`. Qt
  // stacks later siblings on top, so each icon overlaps the one before it.
  for (int i = 0; i < shown_; ++i) {
    auto* icon = new GroupIcon(groups[static_cast<std::size_t>(i)], size, 14);
    icon->setParent(this);
    icon->setGeometry(QRectF(offsets_[static_cast<std::size_t>(i)], 0, size, size).toRect());
  }
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF GroupIconStack::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(width_, size_)); }

void GroupIconStack::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Color ring = views::DashboardColors::of(this).card;
  // Rings are painted here, behind each icon, so that later icons cover
  // the earlier ones' edges with the card colour.
  const std::size_t items = offsets_.size();
  // Each ring reaches 3 px past its icon on every side, and its radius of 17 is the icon's 14 plus
  // those 3, which keeps the border even around the corners.
  for (std::size_t i = 0; i < items; ++i) {
    const QRectF r(offsets_[i] - 3, -3, size_ + 6, size_ + 6);
    p.fillPath(ui::roundedSuperellipsePath(r, ui::AppRadius::all(17)), ring.toQColor());
  }
  if (rest_ < 1) return;
  // The badge takes the last offset. When `rest_` is positive the layout must therefore supply one
  // offset more than there are icons, because an icon at the same place is a child widget and
  // would paint over the badge.
  const QRectF badge(offsets_.back(), 0, size_, size_);
  p.fillPath(ui::roundedSuperellipsePath(badge, ui::AppRadius::all(14)),
             views::DashboardColors::of(this).block.toQColor());
  ui::TextStyle st = ui::toTabular(ui::textStyleOf(this, ui::AppTextStyle::caption1, true));
  p.setFont(st.toQFont(ui::mediaSettingsOf(this).textScale));
  p.setPen(ui::colorScheme(this)->onSurfaceVariant.toQColor());
  p.drawText(badge, Qt::AlignCenter, QStringLiteral("+") + QString::number(rest_));
}

// ---- card ---------------------------------------------------------------------------------

ProxyGroupsCard::ProxyGroupsCard(views::AppServices services, bool summary, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells), summary_(summary) {
  // These two watches live as long as the card and may call build() directly. The per-group
  // watches are replaced inside build(), so they have to queue it instead.
  bindings_.watch(state::visibleGroupsStateProvider, [this](const GroupsState&) { build(); });
  bindings_.watch(state::coreStatusProvider, [this](CoreStatus) { build(); });
  build();
}

ProxyGroupsCard::~ProxyGroupsCard() = default;

void ProxyGroupsCard::build() {
  // The group watches below answer at once while they are set up: only a
  // later change rebuilds, else every build would queue the next.
  building_ = true;
  // Clears the flag on every way out of build(), an exception included. If it stayed set, later
  // delay and selection changes would be ignored.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{building_};
  // Deleting the card takes its child widgets with it, so every pointer into the old tree is reset
  // here before anything can use it.
  delete card_;
  card_ = nullptr;
  tilesBox_ = nullptr;
  tiles_.clear();
  timeoutChip_ = nullptr;
  stack_ = nullptr;
  // Zero means that there is no tile grid. resizeEvent relies on this to leave the empty and
  // summary forms alone.
  columns_ = 0;
  // Replacing the bindings drops the watches of the previous build, so groups that have gone no
  // longer trigger rebuilds and the remaining ones are not watched twice.
  groupBindings_ = std::make_unique<views::CellBindings>(services_.cells);
  builtDensity_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  builtWidth_ = width();
  const DashboardDensity d = builtDensity_;
  const bool mobile = d == DashboardDensity::mobile;
  const bool full = !summary_ && !mobile;
  const double scale = views::DashboardDensityScope::scaleOf(this);
  const AppLocalizations& t = currentAppLocalizations();
  const std::vector<Group>& groups = services_.cells.read(state::visibleGroupsStateProvider).value;
  const bool connected = services_.cells.read(state::coreStatusProvider) == CoreStatus::connected;
  const views::AppServices services = services_;
  // The sheet gets this widget as its context rather than `card_`, which a rebuild may delete
  // while the sheet is open. The handlers below keep copies of this lambda, as they outlive the
  // build.
  auto open = [this, services](std::optional<std::string> group) {
    detach(showProxiesSheet(this, services, std::move(group)));
  };

  // Header: count chip (full form), timeout chip, the open chevron.
  views::DashboardCardHeaderArgs h;
  h.glyph = groupsGlyph();
  h.title = t.proxyGroup();
  if (full && !groups.empty()) {
    auto* count = new views::DashboardChip(QString::number(groups.size()), views::DashboardChipTone::idle);
    count->setToolTip(t.groupCount(static_cast<int>(groups.size())));
    h.afterTitle.push_back(count);
  }
  int timedOut = 0;
  for (const Group& g : groups) {
    const state::DelayKey key{g.name, g.testUrl};
    const std::optional<Int> delay = services_.cells.read(state::delayProvider(key));
    // A negative delay counts as a timeout, while a group without a measurement does not. Delays
    // of 120, -1 and none give a count of 1.
    if (delay && *delay < 0) ++timedOut;
    groupBindings_->watch(state::delayProvider(key), [this](const std::optional<Int>&) {
      // The rebuild is queued because build() destroys the binding whose callback is running here.
      // With `this` as the context, Qt drops the call if the card is deleted first.
      if (!building_) QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
    });
  }
  if (timedOut > 0) {
    auto* chip = new views::DashboardChip(t.groupTimeoutCount(timedOut), views::DashboardChipTone::warn);
    timeoutChip_ = chip;
    h.afterTitle.push_back(chip);
  }
  if (!mobile) {
    // With no groups the button stays in the header but gets an empty callback.
    auto* button = views::makeDashboardIconButton(
        ui::Glyphs::chevronRight(), t.proxyGroup(),
        groups.empty() ? std::function<void()>() : std::function<void()>([open] { open(std::nullopt); }));
    auto* shifted = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
    shifted->setPadding(QMarginsF(0, 0, -8, 0));
    shifted->add(button);
    h.trailing.push_back(shifted);
  }
  // On mobile there is no button; the chevron marks the whole card as tappable, under the same
  // condition that sets `args.onTap` further down.
  h.chevron = mobile && !groups.empty();

  // Gives the message for an empty list in two shapes: two plain lines for the summary form
  // outside mobile, or a centred badge with text for the full form and mobile. The second line,
  // about starting the core, appears only while it is not connected.
  auto emptyView = [&](bool summaryForm) -> QWidget* {
    const QString title = connected ? t.noProxyGroupsYet() : t.memoryCoreNotRunning();
    const std::optional<QString> second = connected ? std::nullopt : std::optional<QString>(t.proxyGroupsAfterStart());
    if (summaryForm) {
      auto* col = new DashboardFlex(FlexAxis::column, 0, FlexCross::start);
      col->add(groupsLine(title, [](QWidget* c) { return views::DashboardText::mobileCardTitle(c); }, this));
      if (second) col->add(groupsLine(*second, [](QWidget* c) { return views::DashboardText::label(c); }, this));
      return col;
    }
    auto* col = new DashboardFlex(FlexAxis::column, 6, FlexCross::center);
    col->setPadding(QMarginsF(24, 12, 24, 24));
    auto* glyph = new ui::GlyphIcon(groupsGlyph());
    glyph->setIconSize(26);
    glyph->setColor(ui::colorScheme(this)->onSurfaceVariant);
    col->add(new views::ShapeBadge(&ui::shapes::MaterialShapes::cookie9Sided(), views::DashboardColors::of(this).block,
                                   64, glyph));
    col->gap(6);
    ui::TextStyle ts = ui::textStyleOf(this, ui::AppTextStyle::subheadline, true);
    auto* titleText = new ui::StyledText(title, std::nullopt, 2);
    titleText->setTextAlignment(Qt::AlignHCenter);
    new ui::DefaultTextStyle(titleText, ts);
    col->add(titleText);
    if (second) {
      ui::TextStyle fs = ui::textStyleOf(this, ui::AppTextStyle::footnote);
      fs.color = ui::colorScheme(this)->onSurfaceVariant;
      auto* s = new ui::StyledText(*second, std::nullopt, 2);
      s->setTextAlignment(Qt::AlignHCenter);
      new ui::DefaultTextStyle(s, fs);
      col->add(s);
    }
    return col;
  };

  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
  column->add(new views::DashboardCardHeader(std::move(h)));
  views::DashboardCardArgs args;
  args.semanticLabel = t.proxyGroup();

  if (full) {
    const QMarginsF pad = views::dashboardCardPadding(d);
    // There is no bottom padding, so tiles that overflow run right to the card's edge. The grid
    // carries that space itself, below its last row.
    args.padding = QMarginsF(pad.left(), pad.top(), pad.right(), 0);
    if (groups.empty()) {
      column->add(emptyView(false), 1);
    } else {
      const bool compact = d == DashboardDensity::compact;
      const double tileHeight = (compact ? 52 : 60) * scale;
      const double spacing = compact ? 6 : 8;
      const double inner = std::max(0.0, width() - pad.left() - pad.right());
      // The count has to be at least 1, because it is both the step of the loop over the groups
      // and the divisor for the number of rows.
      columns_ = dashboard::groupTileColumns(inner, scale, compact);
      // With a header 24 units high before scaling, this gap starts the tiles at the offset that
      // connectionsTableTop gives. It is held at zero when the padding and header already reach
      // further.
      column->gap(std::max(0.0, connectionsTableTop(d, scale) - pad.top() - 24 * scale));
      auto* grid = new DashboardFlex(FlexAxis::column, spacing, FlexCross::stretch);
      grid->setPadding(QMarginsF(0, 0, 0, pad.top()));
      for (std::size_t i = 0; i < groups.size(); i += static_cast<std::size_t>(columns_)) {
        auto* row = new DashboardFlex(FlexAxis::row, spacing, FlexCross::stretch);
        for (std::size_t j = i; j < i + static_cast<std::size_t>(columns_); ++j) {
          // Empty places in the last row are filled with stretch of the same weight, so its tiles
          // keep the column width. Five groups in three columns end in two tiles and one spacer.
          if (j >= groups.size()) {
            row->space(1);
            continue;
          }
          const Group& g = groups[j];
          auto* content = new DashboardFlex(FlexAxis::row, 12, FlexCross::center);
          content->add(new GroupIcon(g, tileHeight - 20, 10));
          auto* texts = new DashboardFlex(FlexAxis::column, 0, FlexCross::start);
          texts->add(groupsLine(QString::fromStdString(g.name),
                                [](QWidget* c) { return views::DashboardText::mobileCardTitle(c); }, this));
          const std::optional<std::string>& selected = services_.cells.read(state::selectedProxyNameProvider(g.name));
          // An unset selection and an empty name both show as a dash, so the second line never
          // collapses.
          const QString selectedText =
              selected && !selected->empty() ? QString::fromStdString(*selected) : QStringLiteral("—");
          texts->add(groupsLine(selectedText, [](QWidget* c) { return views::DashboardText::label(c); }, this));
          texts->setCenterMain(true);
          content->add(texts, 1);
          groupBindings_->watch(state::selectedProxyNameProvider(g.name), [this](const std::optional<std::string>&) {
            if (!building_) QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
          });
          views::DashboardBlockArgs ba;
          ba.radius = 20;
          ba.padding = QMarginsF(10, 0, 12, 0);
          ba.semanticLabel = QString::fromStdString(g.name);
          // Copied because the tap handler outlives this build, and `g` refers into the state's
          // group list, which may have changed by then.
          const std::string name = g.name;
          ba.onTap = [open, name] { open(name); };
          auto* tile = new views::DashboardBlock(content, ba);
          tiles_.push_back(tile);
          row->add(tile, 1);
        }
        grid->add(row, 0, tileHeight);
      }
      // Rounds up: 7 groups in 3 columns give (7 + 2) / 3 = 3 rows. This branch has at least one
      // group, so `rows - 1` below cannot wrap around.
      const std::size_t rows = (groups.size() + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_);
      // Must match how the grid is laid out above. Three rows of 60 with a spacing of 8 take 180 +
      // 16, plus the bottom padding.
      const double natural = static_cast<double>(rows) * tileHeight + static_cast<double>(rows - 1) * spacing + pad.top();
      auto* tilesBox = new GroupTiles(grid, natural);
      tilesBox_ = tilesBox;
      column->add(tilesBox, 1);
    }
  } else {
    const FigureMetrics m = figureMetricsOf(d);
    QWidget* figure;
    if (groups.empty()) {
      figure = emptyView(!mobile);
    } else {
      auto* texts = new DashboardFlex(FlexAxis::row, 0, FlexCross::end);
      const ui::AppTextStyle style = m.style;
      texts->add(groupsLine(QString::number(groups.size()),
                            [style](QWidget* c) { return views::DashboardText::figure(c, style); }, this));
      // The row has no spacing of its own, so the leading space is what separates the unit from
      // the number.
      texts->add(groupsLine(QStringLiteral(" ") + t.groupCountUnit(static_cast<qint64>(groups.size())),
                            [](QWidget* c) { return views::DashboardText::unit(c); }, this));
      stack_ = new GroupIconStack(groups, m.icon);
      figure = new views::DashboardCappedRow(texts, stack_, 0.5, 8);
    }
    if (mobile) {
      column->gap(12);
      column->add(figure);
      if (!groups.empty()) args.onTap = [open] { open(std::nullopt); };
    } else {
      // Equal stretch above and below centres the figure in the height left under the header.
      column->space(1);
      column->add(figure);
      column->space(1);
    }
  }
  card_ = new views::DashboardCard(column, args, this);
  card_->setGeometry(rect());
  // A rebuild usually happens while this widget is visible, and Qt leaves a child added then
  // hidden until it is shown. The updateGeometry() call after it reports that the preferred size
  // may have changed.
  card_->show();
  updateGeometry();
}

// Relies on `card_` being set, which holds after construction because each completed build ends by
// creating one.
QSizeF ProxyGroupsCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void ProxyGroupsCard::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  // The tile columns follow the width.
  if (!summary_ && builtDensity_ != DashboardDensity::mobile && e->size().width() != e->oldSize().width()) {
    const QMarginsF pad = views::dashboardCardPadding(builtDensity_);
    const int columns = dashboard::groupTileColumns(std::max(0.0, width() - pad.left() - pad.right()),
                                                    views::DashboardDensityScope::scaleOf(this),
                                                    builtDensity_ == DashboardDensity::compact);
    // Only a different column count is worth a rebuild; other widths just stretch the existing
    // tiles. The constructor may build before the layout has given a real width, and the first
    // resize then corrects the count here. build() places the new card itself, hence the early
    // return.
    if (columns_ != 0 && columns != columns_) {
      build();
      return;
    }
  }
  if (card_) card_->setGeometry(rect());
}

void ProxyGroupsCard::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Fonts, colours, texts and sizes are fixed at build time, so a changed density or a stale look
  // needs a new tree and not just a repaint. Other notifications leave the card as it is.
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) build();
}

}  // namespace quorvex::pages
