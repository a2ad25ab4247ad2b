// The dashboard's live cards on fixture values, in light and dark: the
// upload and download speed cards with their charts, the mobile network
// speed card, the memory card with both shares, and an update at 50 %
// (its bar button and its card) beside a waiting update's bar button,
// plain and among glass bar buttons.
#include "app/pages/dashboard/memory_card.h"
#include "app/pages/dashboard/network_speed_card.h"
#include "app/pages/dashboard/update_status.h"
#include "app/providers/actions/common_action.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <cmath>

namespace quorvex::gallery {
namespace {

using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

constexpr ui::Argb kLiveSeed = 0xFF2F6FB0;

// The fixture values every half shows.
void seedLiveValues(state::Container& cells) {
  cells.notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
  auto& traffics = cells.notifier(state::trafficsProvider);
  // The samples come from formulas and not from a clock or random numbers, so the charts look the
  // same on each run. The small repeating term roughens the smooth wave.
  for (int i = 0; i < 30; ++i) {
    Traffic t;
    // The wave stays between 10000 and 70000 before the added steps, so the speed is never
    // negative. At i = 3 it is about 65244, plus 6000 from the step.
    t.up = 40000 + 30000 * std::sin(i / 3.0) + 2000 * (i % 4);
    // A longer period and a shifted start keep the download curve from following the upload curve.
    t.down = 900000 + 700000 * std::sin(i / 4.0 + 1) + 50000 * (i % 5);
    traffics.addTraffic(t);
  }
  Traffic total;
  total.up = 312.4 * 1024 * 1024;
  // The product starts with a floating-point number and is computed as one throughout; four times
  // 1024 cubed in plain int would overflow.
  total.down = 4.2 * 1024 * 1024 * 1024;
  cells.notifier(state::totalTrafficProvider).setValue(total);
  const std::int64_t mb = 1024 * 1024;
  // 50 of 100 MB puts the progress at exactly half.
  cells.notifier(state::updateDownloadStateProvider).setValue(UpdateDownload{UpdateDownloading{"v2.4.0", 50 * mb, 100 * mb}});
}

class LiveColumn : public DashboardFlex {
 public:
  // `ready` holds an update that waits: its bar button shows plain and,
  // among glass bar buttons, as tinted glass.
  LiveColumn(state::Container& cells, views::DashboardDensity density, state::Container* ready = nullptr)
      : DashboardFlex(FlexAxis::column, 12, FlexCross::stretch) {
    new views::DashboardDensityScope(this, {density, 1});
    setPadding(QMarginsF(16, 16, 16, 16));
    const views::AppServices services{cells};
    auto* bar = new DashboardFlex(FlexAxis::row, 8, FlexCross::center);
    // The flexible space takes the free width, which pushes the update buttons to the end of the
    // row.
    bar->space(1);
    // Without a second container the bar holds only the button of the running download.
    if (ready) {
      const views::AppServices readyServices{*ready};
      auto* plain = new pages::UpdateStatusButton(readyServices);
      plain->setObjectName("ready.plain");
      bar->add(plain);
      auto* host = new ui::LiquidGlassHost();
      // The glass scope hangs on the host, and the bar button theme on the row inside it. The
      // plain button is a sibling outside both and so keeps its normal look.
      new ui::LiquidGlassScope(host, true, ui::LiquidGlassQuality::standard);
      host->setGlassEnabled(true);
      auto* glassBar = new DashboardFlex(FlexAxis::row, 0, FlexCross::center);
      // Set on the row before the button is created and added, so the button joins a row that
      // already carries the theme.
      new ui::TonalButtonTheme(glassBar, {false, true, ui::TonalButtonSize::bar});
      auto* glass = new pages::UpdateStatusButton(readyServices);
      glass->setObjectName("ready.glass");
      glassBar->add(glass);
      host->setChild(glassBar);
      bar->add(host);
    }
    // Reads the first container, where the download is running, so it shows progress beside the
    // waiting update.
    bar->add(new pages::UpdateStatusButton(services));
    add(bar);
    // The mobile column shows the update as a card and has one network card. The other densities
    // get separate upload and download cards side by side.
    if (density == views::DashboardDensity::mobile) {
      cards_.push_back(new pages::UpdateStatusSlot(services, 0));
      cards_.push_back(new pages::NetworkSpeedCard(services));
    } else {
      auto* speeds = new DashboardFlex(FlexAxis::row, 12, FlexCross::stretch);
      auto* up = new pages::SpeedCard(services, pages::TrafficDirection::upload);
      auto* down = new pages::SpeedCard(services, pages::TrafficDirection::download);
      speeds->add(up, 1);
      speeds->add(down, 1);
      // The row has a fixed height and stretches its children, so both charts are equally tall.
      speeds->setFixedHeight(208);
      cards_.push_back(speeds);
    }
    auto* memory = new pages::MemoryInfo(services);
    CoreMemoryStats stats;
    stats.rss = 96 * 1024 * 1024;
    // The reading is set by hand from 96 MB and 180 MB, so the picture does not vary with the
    // memory the gallery itself uses.
    memory->setReading(pages::MemorySnapshot::resolve(stats, 180 * 1024 * 1024));
    cards_.push_back(memory);
    // Adding them in one place at the end makes the order of the list the order down the column.
    for (QWidget* c : cards_) add(c);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    views::paintDashboardCardShadows(this, p);
  }

 private:
  std::vector<QWidget*> cards_;
};

class LiveHalf : public ui::Surface {
 public:
  LiveHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    // The containers are filled before the columns exist, so the cards find their values when they
    // are built.
    seedLiveValues(cells_);
    // One provider holds one update state at a time. Showing a running download and a waiting
    // update together therefore takes a second container, which carries nothing but this value.
    ready_.notifier(state::updateDownloadStateProvider).setValue(UpdateDownload{UpdateReady{"v2.4.0", "", ""}});
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(b, kLiveSeed)});
    new ui::Theme(this, theme_);
    setColor(views::DashboardColors::of(*theme_->colorScheme()).page);
    row_ = new DashboardFlex(FlexAxis::row, 0, FlexCross::start);
    row_->add(new LiveColumn(cells_, views::DashboardDensity::mobile), 1);
    // Only the standard column is given the waiting update, so the plain and glass buttons appear
    // there and not in the mobile one.
    row_->add(new LiveColumn(cells_, views::DashboardDensity::standard, &ready_), 1);
    setChild(row_);
  }
  // Unlike a layout that is rebuilt per width, the columns are made once, and this only measures
  // them. The width is fixed and the height left open.
  double heightFor(double width) {
    return ui::measureWidget(row_, ui::BoxConstraints{width, width, 0, ui::BoxConstraints::kInfinity}).height();
  }

 private:
  state::Container cells_;
  state::Container ready_;
  ui::ThemePtr theme_;
  DashboardFlex* row_;
};

}  // namespace

QWidget* makeDashboardLivePage() {
  QWidget* page = namedPairPage<LiveHalf>(1100, 100000);
  // The bar buttons fade and scale in over 300 ms: let them arrive before
  // the page is pictured.
  QElapsedTimer waited;
  // The loop below runs the event loop while it waits, because a plain sleep would stop the
  // animation's timers too. 450 ms leaves 150 ms to spare, and each pass handles events for at
  // most about 20 ms before the clock is checked again.
  waited.start();
  while (waited.elapsed() < 450) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return page;
}

}  // namespace quorvex::gallery
