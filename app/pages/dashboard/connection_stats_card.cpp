/*
 * Builds a card with three pressable columns, one for each feed, each a figure above its label.
 * The connections figure comes from a poll of the core every two seconds, while the other two
 * follow count cells through a throttled view. Each figure is rebuilt from its number by the same
 * function, and a press opens that feed's page. The constructor builds the whole tree first and
 * starts the polling last; after that the card only measures and lays out its single child.
 */
#include "app/pages/dashboard/connection_stats_card.h"

#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/connection_kit.h"
#include "app/pages/dashboard/throttled_count.h"
#include "app/providers/state/record_buffers.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QPointer>
#include <QResizeEvent>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

QWidget* statCount(Int count) {
  // The style is passed as a function of the widget, not as a finished value, so it can be worked
  // out again for that widget.
  return liveLine(views::dashboardCount(count), [](QWidget* c) {
    ui::TextStyle s = views::DashboardText::figure(c, ui::AppTextStyle::title2);
    s.letterSpacing = 0;
    return s;
  });
}

}  // namespace

namespace {

// A label that wraps between its words into a second line rather than lose
// its end ("Активные соединения"); its text and looks follow the language
// and the theme.
class WrappedLabel : public ui::StyledText {
 public:
  // The base is initialised before text_, so text() is called while the parameter still holds the
  // function; only then is it moved into the member. The 2 is the line limit.
  explicit WrappedLabel(std::function<QString()> text) : ui::StyledText(text(), std::nullopt, 2), text_(std::move(text)) {
    setTextAlignment(Qt::AlignHCenter);
    style_ = new ui::DefaultTextStyle(this, views::DashboardText::label(this));
  }

 protected:
  void dependenciesChanged() override {
    // Style and text are set only when they differ, and the base runs last so that it already
    // finds the new ones.
    const ui::TextStyle s = views::DashboardText::label(this);
    if (!(*style_->value() == s)) style_->setStyle(s);
    const QString now = text_();
    if (now != text()) setText(now);
    ui::StyledText::dependenciesChanged();
  }

 private:
  std::function<QString()> text_;
  ui::DefaultTextStyle* style_;
};

}  // namespace

ConnectionStatsCard::ConnectionStatsCard(views::AppServices services, QWidget* parent)
    : ui::View(parent), services_(services) {
  // No list sink is given, so each poll asks the core for the number of connections alone.
  connections_ = std::make_unique<ConnectionsPolling>(this, services_.cells, "_ConnectionStatsCardState",
                                                      [] { return Duration(2000); });
  const AppLocalizations& t = currentAppLocalizations();
  const DashboardDensity density = views::DashboardDensityScope::of(this);
  auto* row = new DashboardFlex(FlexAxis::row, 0, FlexCross::stretch);
  for (DashboardFeed feed : {DashboardFeed::connections, DashboardFeed::requests, DashboardFeed::dns}) {
    QWidget* count = nullptr;
    if (feed == DashboardFeed::connections) {
      count = new ConnectionCountView(*connections_, [](Int n) { return statCount(n); });
    } else {
      const state::Cell<Int>& cell =
          feed == DashboardFeed::requests ? state::requestCountProvider : state::dnsQueryCountProvider;
      count = new ThrottledCount(services_.cells, cell, [](Int n) { return statCount(n); });
    }
    auto* column = new DashboardFlex(FlexAxis::column, 2, FlexCross::center);
    column->setCenterMain(true);
    column->add(count);
    column->add(new WrappedLabel([feed] { return dashboardFeedLabel(feed); }));
    auto* press = new ui::PressSurface();
    press->setColor(ui::kTransparent);
    press->setLook(ui::PressLook::ink);
    // The 8 equals the card's padding below, so the inner corners run parallel to the card's: a
    // card radius of 20 would give 12 here.
    press->setShape(ui::AppShape::all(views::dashboardCardRadius(density) - 8));
    press->setPadding(QMarginsF(0, 10, 0, 10));
    press->setChild(column);
    const views::AppServices s = services_;
    // The press holds its own callback.
    press->setOnPressed([press, s, feed] { openDashboardFeed(press, s, feed); });
    row->add(press, 1);
    stats_.push_back(press);
  }
  views::DashboardCardArgs args;
  args.padding = QMarginsF(8, 8, 8, 8);
  args.semanticLabel = t.connectionStats();
  card_ = new views::DashboardCard(row, args, this);
  card_->show();
  // By now the count view has shown the initial 0 and registered its listener, so it hears the
  // first change.
  connections_->polling().startPolling();
}

ConnectionStatsCard::~ConnectionStatsCard() = default;

QSizeF ConnectionStatsCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

void ConnectionStatsCard::layoutChildren() { card_->setGeometry(rect()); }

}  // namespace quorvex::pages
