#include "app/pages/dashboard/dashboard_page.h"

#include "app/common/layout_constants.h"
#include "app/common/scheduler.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enums.h"
#include "app/pages/dashboard/connections_table_card.h"
#include "app/pages/dashboard/core_status_button.h"
#include "app/pages/dashboard/dashboard_editor.h"
#include "app/pages/dashboard/dashboard_registry.h"
#include "app/pages/dashboard/desktop_dashboard.h"
#include "app/models/view_states.h"
#include "app/providers/state/navigation_state.h"
#include "app/providers/state/profiles.h"
#include "app/ui_toolkit/buttons/focus_traversal.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/pages/dashboard/memory_card.h"
#include "app/pages/dashboard/network_speed_card.h"
#include "app/pages/dashboard/update_status.h"
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/outbound_mode_card.h"
#include "app/pages/dashboard/profiles_card.h"
#include "app/pages/dashboard/service_status_card.h"
#include "app/pages/dashboard/takeover_cards.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/ip_quality_sheet.h"
#include "app/views/route_table.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <cmath>

namespace quorvex::pages {

namespace {

const ui::GlyphPtr& doneGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(
      ui::Glyph{{ui::polyline(ui::GlyphRole::line, {{4.8, 12.5}, {9.6, 17.3}, {19.4, 6.7}})}});
  return g;
}

// The cards in a column at most 560 wide, centred, painting their shadows.
class DashboardColumn : public ui::View {
 public:
  void setCards(std::vector<QWidget*> cards) {
    for (QWidget* c : cards) {
      c->setParent(this);
      c->show();
    }
    cards_ = std::move(cards);
    // The same cards in another order keep the column's size: no resize
    // would place them.
    place();
  }
  void setMetrics(double spacing, double top, double bottom) {
    spacing_ = spacing;
    top_ = top;
    bottom_ = bottom;
    place();
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 560;
    const double inner = innerWidth(w);
    double h = top_ + bottom_;
    bool first = true;
    for (QWidget* card : cards_) {
      if (card->isHidden()) continue;
      const double ch = ui::measureWidget(card, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity}).height();
      if (ch <= 0) continue;
      if (!first) h += spacing_;
      h += ch;
      first = false;
    }
    return c.constrain(QSizeF(w, h));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    views::paintDashboardCardShadows(this, p);
  }
  void layoutChildren() override { place(); }

 private:
  static double inset(double w) { return std::max(16.0, (w - 560) / 2); }
  static double innerWidth(double w) { return std::max(0.0, w - 2 * inset(w)); }
  void place() {
    const double w = width();
    const double x = inset(w);
    const double inner = innerWidth(w);
    double y = top_;
    for (QWidget* c : cards_) {
      if (c->isHidden()) continue;
      const double h =
          ui::measureWidget(c, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity}).height();
      c->setGeometry(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)),
                     static_cast<int>(std::round(inner)), static_cast<int>(std::ceil(h)));
      // An empty slot (no update) takes no gap.
      if (h > 0) y += h + spacing_;
    }
    update();
  }
  std::vector<QWidget*> cards_;
  double spacing_ = 12;
  double top_ = 0;
  double bottom_ = 16;
};

}  // namespace

void openQualitySheet(QWidget* context, const views::AppServices& services, const std::string& ip) {
  detach(views::showIpQualitySheet(context, services, ip));
}

views::DashboardDensityData dashboardDensityFor(QSizeF body, double textScale) {
  const double scale = views::dashboardScaleOf(textScale);
  return {views::dashboardDensityOf(body.width() / scale, body.height() / scale), scale};
}

// ---- body --------------------------------------------------------------------------------------------

DashboardBody::DashboardBody(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  scope_ = new views::DashboardDensityScope(this, {});
  holder_ = new QWidget(this);
  holder_->hide();
  holderScope_ = new views::DashboardDensityScope(holder_, {});
  scroll_ = new ui::ScrollView(this);
  columnScope_ = new views::DashboardDensityScope(scroll_, {});
  auto* column = new DashboardColumn();
  column_ = column;
  // Held by the body until the column shows it: the column is filled only
  // in the phone form.
  slot_ = new UpdateStatusSlot(services_, 0, holder_);
  sliver_ = std::make_unique<ui::WidgetSliver>(column, scroll_);
  scroll_->setSlivers({sliver_.get()});
  bindings_.watch(state::dashboardStateProvider, [this](const auto&) {
    fillColumn();
    if (editor_) editor_->setCards(shown_);
  });
  bindings_.watchField(
      state::profilesProvider, [](const state::ProfileList& l) { return l && l->empty(); },
      [this](bool none) {
        if (noProfiles_ == none) return;
        noProfiles_ = none;
        fillColumn();
      });
  fillColumn();
}

DashboardBody::~DashboardBody() {
  bindings_.clear();
  delete editor_;
  editor_ = nullptr;
  scroll_->setSlivers({});
  if (gridScroll_) gridScroll_->setSlivers({});
}

views::DashboardDensityData DashboardBody::density() const { return scope_->get(); }

int DashboardBody::columns() const { return phoneForm() ? 1 : wasColumns_; }

QWidget* DashboardBody::cardOf(DashboardWidget kind) {
  QPointer<QWidget>& card = cards_[kind];
  if (!card) {
    card = dashboardCardView(kind, services_, holder_);
    card->setObjectName(QStringLiteral("dashboard-card-") + QString::number(enumIndex(kind)));
  }
  return card;
}

CurrentOutboundCard* DashboardBody::outboundCard() const {
  if (!phoneForm() && grid_) return grid_->outboundCard();
  auto it = cards_.find(DashboardWidget::currentOutbound);
  if (it != cards_.end() && it->second) return static_cast<CurrentOutboundCard*>(it->second.data());
  return grid_ ? grid_->outboundCard() : nullptr;
}

void DashboardBody::fillColumn() {
  shown_ = dashboard::supportedWidgets(services_.cells.read(state::dashboardStateProvider).dashboardWidgets);
  if (editor_) return;
  // The column is the phone form's; the desktop grid has cards of its own.
  // Its cards are built once the body is placed in the phone form.
  if (!formSettled_ || !wasPhone_) {
    columnPending_ = true;
    return;
  }
  columnPending_ = false;
  std::vector<QWidget*> cards = {slot_};
  std::set<QWidget*> used;
  for (DashboardWidget kind : shown_) {
    QWidget* card = cardOf(kind);
    // Nothing runs without a profile: the card that adds one ("Add
    // profile") comes first, on the first screen; the stored order stays.
    if (noProfiles_ && kind == DashboardWidget::profiles)
      cards.insert(cards.begin() + 1, card);
    else
      cards.push_back(card);
    used.insert(card);
  }
  for (auto& [kind, card] : cards_) {
    (void)kind;
    if (card && !used.count(card)) {
      card->hide();
      card->setParent(holder_);
    }
  }
  static_cast<DashboardColumn*>(column_)->setCards(std::move(cards));
  column_->updateGeometry();
  scroll_->relayout();
}

void DashboardBody::setEditing(bool editing) {
  if (editing && !phoneForm()) editing = false;
  if (editing == editing_) return;
  editing_ = editing;
  place();
  if (onFormChanged) onFormChanged();
}

void DashboardBody::place() {
  // A rebuild of the page's frame re-parents the body, which stands at 0x0
  // for a moment: a density read from that would flip the form, and the
  // flipped form rebuilds the frame again, for ever. The resize that
  // follows places it.
  if (width() <= 0 || height() <= 0) return;
  // A page is built before it is placed, detached at a default size and
  // under no scopes: the cards wait for the place it is shown in instead of
  // being built for that size and look and again for the real ones.
  if (const QWidget* top = window(); top != this && !top->isVisible() && !top->testAttribute(Qt::WA_WState_Created))
    return;
  const double textScale = ui::mediaSettingsOf(this).textScale;
  // The form follows the width the page settles at: while the rail slides
  // or opens beside it, each frame's width would build every card again
  // for a density it leaves a few frames later.
  const double settled = ui::SettledWidthScope::settledWidthOf(this);
  const views::DashboardDensityData wanted = dashboardDensityFor(QSizeF(settled, height()), textScale);
  const auto columnsFor = [&](const views::DashboardDensityData& data) {
    return data.density == views::DashboardDensity::mobile ? 1 : dashboard::desktopColumnsFor(settled / data.scale);
  };
  // In the app's shell a new form found here waits for the shell's own: at
  // a breakpoint the shell changes its form (the rail comes, goes, opens or
  // shuts) once the window's new size has reached the app, which moves the
  // width the page settles at. The cards are then built once, for the form
  // that stays, instead of for the one the old shell's width gives and
  // again for the right one. Anywhere else the form follows at once.
  const bool inShell = ui::Scope<ui::SettledWidth>::nearest(this) != nullptr;
  const auto waitForShell = [this] {
    formWait_ = true;
    // The window tells its new size to the app a turn after the resize (a
    // zero timer), and the shell takes its form from the change that
    // queues: placed after that.
    scheduler().startTimer(Duration(0), tasks_.guard([this] {
      scheduler().post(tasks_.guard([this] {
        if (!formWait_) return;
        formWait_ = false;
        formNow_ = true;
        place();
        formNow_ = false;
      }));
    }));
  };
  // The first form in the shell waits for the shell's too, with nothing
  // built meanwhile: built now, the cards would be for a width the page
  // leaves a turn later.
  if (inShell && !formSettled_ && !formNow_) {
    if (!formWait_) waitForShell();
    return;
  }
  if (inShell && formSettled_ && !formWait_ && !formNow_ &&
      (!(wanted == scope_->get()) || columnsFor(wanted) != wasColumns_))
    waitForShell();
  if (!formWait_) scope_->set(wanted);
  formSettled_ = true;
  const views::DashboardDensityData d = scope_->get();
  const bool phone = d.density == views::DashboardDensity::mobile;
  const views::DashboardDensityData phoneData{views::DashboardDensity::mobile, d.scale};
  holderScope_->set(phoneData);
  columnScope_->set(phoneData);
  // Leaving phone form ends editing.
  if (!phone) editing_ = false;
  const ViewMode mode = services_.cells.read(state::viewModeProvider);
  const double spacing = cardSpacingOf(mode, textScale);
  const double top = ui::contentTopPadding(this);
  const double bottom = ui::bottomInset(this);
  const int columns = formWait_ ? wasColumns_ : columnsFor(d);
  const bool changed = phone != wasPhone_ || columns != wasColumns_;
  wasPhone_ = phone;
  wasColumns_ = columns;
  if (phone && columnPending_ && !editor_) fillColumn();

  if (phone && editing_) {
    if (!editor_) {
      DashboardEditorArgs a;
      a.cards = shown_;
      // The editor is the body's child and goes before it.
      a.cardOf = [this](DashboardWidget kind) -> QWidget* { return cardOf(kind); };
      a.holder = holder_;
      a.horizontal = dashboard::columnInset(width());
      a.top = top;
      a.bottom = bottom + 16;
      a.spacing = spacing;
      a.onEnd = [this] { setEditing(false); };
      // The column gives its cards back before the editor takes them.
      static_cast<DashboardColumn*>(column_)->setCards({slot_});
      editor_ = new DashboardEditor(services_, std::move(a), this);
      // Editing ends when phone form does: the cards it holds are phone
      // cards to the end.
      new views::DashboardDensityScope(editor_, phoneData);
      editor_->show();
      editor_->notifyDependencies();
    }
    editor_->setGeometry(rect());
    scroll_->hide();
    if (gridScroll_) gridScroll_->hide();
  } else {
    if (editor_) {
      delete editor_;
      editor_ = nullptr;
      fillColumn();
    }
    if (phone) {
      if (gridScroll_) gridScroll_->hide();
      scroll_->show();
      static_cast<DashboardColumn*>(column_)->setMetrics(spacing, top, bottom + 16);
      scroll_->setGeometry(rect());
      scroll_->relayout();
    } else {
      scroll_->hide();
      if (!grid_) {
        gridScroll_ = new ui::ScrollView(this);
        gridScope_ = new views::DashboardDensityScope(gridScroll_, d);
        // Made inside its scroll view, so its cards read the grid's density
        // as they are built instead of again once placed.
        grid_ = new DesktopDashboard(services_, gridScroll_);
        gridSliver_ = std::make_unique<ui::WidgetSliver>(grid_, gridScroll_);
        gridScroll_->setSlivers({gridSliver_.get()});
      }
      gridScope_->set(d);
      DesktopDashboard::Metrics m;
      m.columns = columns;
      m.spacing = spacing;
      m.scale = d.scale;
      m.compact = d.density == views::DashboardDensity::compact;
      m.top = top;
      m.bottom = bottom + 24;
      m.tableMinHeight = connectionsTableMinHeight(d.density, d.scale);
      grid_->setViewportHeight(height());
      grid_->setMetrics(m);
      gridScroll_->show();
      gridScroll_->setGeometry(rect());
      gridScroll_->relayout();
    }
  }
  if (changed && onFormChanged) onFormChanged();
}

void DashboardBody::layoutChildren() { place(); }

void DashboardBody::dependenciesChanged() {
  place();
  ui::View::dependenciesChanged();
}

// ---- page --------------------------------------------------------------------------------------------

DashboardPage::DashboardPage(views::AppServices services, QWidget* parent)
    : views::Scaffold(views::ScaffoldArgs{}, parent), services_(services) {
  // The cards build their controls as their data comes (an address, a
  // group's members, a profile): Tab reads the page as it stands instead.
  new ui::ReadingOrderChain(this);
  body_ = new DashboardBody(services_);
  // The body is the page's own and goes with it; the queued call is ended
  // by the page's going.
  body_->onFormChanged = [this] {
    // After the body's own layout pass.
    ui::FrameScheduler::instance().scheduleMicrotask([this] { setArgs(argsNow()); }, this);
  };
  setArgs(argsNow());
}

views::ScaffoldArgs DashboardPage::argsNow() {
  views::ScaffoldArgs args;
  args.body = body_;
  const AppLocalizations& t = currentAppLocalizations();
  const bool editing = body_->editing();
  const bool phone = body_->phoneForm();
  args.title = editing ? t.editDashboard() : t.dashboard();
  args.backgroundColor = views::DashboardColors::of(this).page;
  const views::AppServices s = services_;
  if (!phone) args.trailing.push_back([s]() -> QWidget* { return new UpdateStatusButton(s); });
  if (!editing) args.trailing.push_back([s]() -> QWidget* { return new CoreStatusButton(s); });
  QPointer<DashboardBody> body(body_);
  if (phone && !editing) {
    ui::IconButtonData edit;
    edit.glyph = ui::Glyphs::edit();
    edit.tooltip = t.editDashboard();
    edit.onPressed = [body] {
      if (body) body->setEditing(true);
    };
    args.actions = {edit};
  }
  if (editing) {
    ui::IconButtonData done;
    done.glyph = doneGlyph();
    done.tooltip = t.done();
    done.onPressed = [body] {
      if (body) body->setEditing(false);
    };
    args.confirmAction = done;
  }
  return args;
}

void DashboardPage::openMemorySheetWhenShown() { pendingMemory_ = true; }

void DashboardPage::whenShown(std::function<void(DashboardPage*)> open) { pendingOpen_ = std::move(open); }

void DashboardPage::openQualitySheetWhenShown(std::string ip) {
  pendingQualityIp_ = std::move(ip);
}

void DashboardPage::showEvent(QShowEvent* event) {
  views::Scaffold::showEvent(event);
  if (pendingMemory_) {
    pendingMemory_ = false;
    QTimer::singleShot(0, this, [this] { detach(showMemoryDetailSheet(this, services_, MemorySnapshot{})); });
  }
  if (pendingOpen_) {
    auto open = std::move(pendingOpen_);
    pendingOpen_ = nullptr;
    ui::FrameScheduler::instance().scheduleMicrotask([this, open] { open(this); }, this);
  }
  if (!pendingQualityIp_) return;
  const std::string ip = *pendingQualityIp_;
  pendingQualityIp_.reset();
  // After the page's route has been placed in its navigator.
  QTimer::singleShot(0, this, [this, ip] { openQualitySheet(this, services_, ip); });
}

void DashboardPage::dependenciesChanged() {
  // The page colour and the bar's texts follow the theme and language in
  // force. The new args rebuild the frame, which then takes the new look:
  // the scaffold's own check after finds nothing stale and builds it once.
  views::ScaffoldArgs now = argsNow();
  if (args().backgroundColor != now.backgroundColor || args().title != now.title) setArgs(std::move(now));
  views::Scaffold::dependenciesChanged();
}

void registerDashboardRoutes() {
  views::RouteEntry entry;
  entry.name = "dashboard";
  entry.isPage = true;
  entry.builder = [](const views::AppServices& services, const views::RouteArgs&) -> QWidget* {
    return new DashboardPage(services);
  };
  views::routeTable().add(std::move(entry));

  // The quality sheet of an address over the dashboard.
  views::RouteEntry sheet;
  sheet.name = "dashboard/ip-quality";
  sheet.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    const std::optional<std::string> ip = args.value("ip");
    if (!ip || !views::isIpAddress(*ip)) throw views::RouteError("bad route argument ip");
    auto* page = new DashboardPage(services);
    page->openQualitySheetWhenShown(*ip);
    return page;
  };
  views::routeTable().add(std::move(sheet));

  // The memory detail sheet over the dashboard.
  views::RouteEntry memory;
  memory.name = "dashboard/memory";
  memory.builder = [](const views::AppServices& services, const views::RouteArgs&) -> QWidget* {
    auto* page = new DashboardPage(services);
    page->openMemorySheetWhenShown();
    return page;
  };
  views::routeTable().add(std::move(memory));
  // The page in editing (phone form only) and the page under one of its sheets.
  const auto over = [](std::string name, std::function<void(DashboardPage*, const views::AppServices&)> open) {
    views::RouteEntry e;
    e.name = std::move(name);
    e.builder = [open](const views::AppServices& services, const views::RouteArgs&) -> QWidget* {
      auto* page = new DashboardPage(services);
      page->whenShown([open, services](DashboardPage* p) { open(p, services); });
      return page;
    };
    views::routeTable().add(std::move(e));
  };
  over("dashboard/edit", [](DashboardPage* p, const views::AppServices&) { p->dashboardBody()->setEditing(true); });
  over("dashboard/services",
       [](DashboardPage* p, const views::AppServices& s) { detach(showServiceStatusSheet(p, s, false)); });
  over("dashboard/services/manage",
       [](DashboardPage* p, const views::AppServices& s) { detach(showServiceStatusSheet(p, s, true)); });
  over("dashboard/profile",
       [](DashboardPage* p, const views::AppServices& s) { detach(showProfileDetailSheet(p, s)); });
}

}  // namespace quorvex::pages
