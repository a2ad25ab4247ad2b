#include "app/pages/dashboard/dashboard_page.h"

#include "app/common/layout_constants.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enums.h"
#include "app/pages/dashboard/connection_cards.h"
#include "app/pages/dashboard/core_status_button.h"
#include "app/pages/dashboard/memory_card.h"
#include "app/pages/dashboard/network_speed_card.h"
#include "app/pages/dashboard/update_status.h"
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/outbound_mode_card.h"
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
#include <stdexcept>
#include <cmath>

namespace quorvex::pages {

namespace {

QualitySheetOpener& opener() {
  static QualitySheetOpener o;
  return o;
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
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    place();
  }
  bool event(QEvent* event) override {
    const bool taken = ui::View::event(event);
    if (event->type() == QEvent::LayoutRequest) {
      place();
      updateGeometry();
    }
    return taken;
  }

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

void setQualitySheetOpener(QualitySheetOpener o) { opener() = std::move(o); }

const QualitySheetOpener& qualitySheetOpener() {
  if (!opener()) {
    opener() = [](QWidget* context, const views::AppServices& services, const std::string& ip) {
      detach(views::showIpQualitySheet(context, services, ip));
    };
  }
  return opener();
}

views::DashboardDensityData dashboardDensityFor(QSizeF body, double textScale) {
  const double scale = views::dashboardScaleOf(textScale);
  return {views::dashboardDensityOf(body.width() / scale, body.height() / scale), scale};
}

// ---- body --------------------------------------------------------------------------------------------

DashboardBody::DashboardBody(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services) {
  scope_ = new views::DashboardDensityScope(this, {});
  scroll_ = new ui::ScrollView(this);
  auto* column = new DashboardColumn();
  column_ = column;
  outbound_ = new CurrentOutboundCard(services_);
  const views::AppServices s = services_;
  outbound_->openQualitySheet = [s](QWidget* context, const std::string& ip) { qualitySheetOpener()(context, s, ip); };
  // The cards this page has, in the dashboard's default order; the
  // connections table stands in the column from the desktop densities on.
  table_ = new ConnectionsTableCard(services_);
  column->setCards({new UpdateStatusSlot(services_, 0), outbound_, new NetworkSpeedCard(services_),
                    new OutboundModeCard(services_, false), new NetworkTakeoverCard(services_),
                    new IntranetIpCard(services_), new ConnectionStatsCard(services_), table_,
                    new MemoryInfo(services_)});
  sliver_ = std::make_unique<ui::WidgetSliver>(column, scroll_);
  scroll_->setSlivers({sliver_.get()});
}

DashboardBody::~DashboardBody() { scroll_->setSlivers({}); }

views::DashboardDensityData DashboardBody::density() const { return scope_->get(); }

void DashboardBody::place() {
  const double textScale = ui::mediaSettingsOf(this).textScale;
  scope_->set(dashboardDensityFor(QSizeF(size()), textScale));
  if (table_) table_->setVisible(scope_->get().density != views::DashboardDensity::mobile);
  const ViewMode mode = services_.cells.read(state::viewModeProvider);
  double top = 0, bottom = 0;
  try {
    top = ui::contentTopPadding(this);
    bottom = ui::bottomInset(this);
  } catch (const std::logic_error&) {
    // Not yet inside the app's frame: placed again once it is.
  }
  static_cast<DashboardColumn*>(column_)->setMetrics(cardSpacingOf(mode, textScale), top, bottom + 16);
  scroll_->setGeometry(rect());
  scroll_->relayout();
}

void DashboardBody::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  place();
}

void DashboardBody::dependenciesChanged() {
  place();
  ui::View::dependenciesChanged();
}

// ---- page --------------------------------------------------------------------------------------------

DashboardPage::DashboardPage(views::AppServices services, QWidget* parent)
    : views::Scaffold(views::ScaffoldArgs{}, parent), services_(services) {
  body_ = new DashboardBody(services_);
  setArgs(argsNow());
}

views::ScaffoldArgs DashboardPage::argsNow() {
  views::ScaffoldArgs args;
  args.body = body_;
  args.title = currentAppLocalizations().dashboard();
  args.backgroundColor = views::DashboardColors::of(this).page;
  const views::AppServices s = services_;
  args.trailing = {[s]() -> QWidget* { return new CoreStatusButton(s); }};
  if (s.cells.read(state::viewModeProvider) != ViewMode::mobile)
    args.trailing.insert(args.trailing.begin(), [s]() -> QWidget* { return new UpdateStatusButton(s); });
  return args;
}

void DashboardPage::openMemorySheetWhenShown() { pendingMemory_ = true; }

void DashboardPage::openQualitySheetWhenShown(std::string ip) {
  pendingQualityIp_ = std::move(ip);
}

void DashboardPage::showEvent(QShowEvent* event) {
  views::Scaffold::showEvent(event);
  if (pendingMemory_) {
    pendingMemory_ = false;
    QPointer<DashboardPage> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) detach(showMemoryDetailSheet(self, self->services_, MemorySnapshot{}));
    });
  }
  if (!pendingQualityIp_) return;
  const std::string ip = *pendingQualityIp_;
  pendingQualityIp_.reset();
  // After the page's route has been placed in its navigator.
  QPointer<DashboardPage> self(this);
  QTimer::singleShot(0, this, [self, ip] {
    if (self) qualitySheetOpener()(self, self->services_, ip);
  });
}

void DashboardPage::dependenciesChanged() {
  views::Scaffold::dependenciesChanged();
  // The page colour follows the theme in force.
  const ui::Color page = views::DashboardColors::of(this).page;
  if (args().backgroundColor != page) setArgs(argsNow());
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
}

}  // namespace quorvex::pages
