// The status card: whether the proxy runs, the exit address with its
// country and quality, the organisation, the run time, and the start
// toggle at its end, over a twelve-lobed cookie that grows and turns
// while the proxy runs.
#pragma once

#include "app/models/ip_info.h"
#include "app/ui_toolkit/theme.h"
#include "app/pages/dashboard/status_holds.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/lookup_pending.h"

#include <QMarginsF>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

namespace quorvex::views {
class DashboardCard;
class DashboardChip;
class DashboardFitText;
class DashboardFlex;
class ShapeBadge;
}  // namespace quorvex::views

namespace quorvex::pages {

class StartToggle;

// True exactly for the core's built-in outbounds (case-sensitive).
bool isBuiltinOutbound(const std::string& name);

struct OutboundMetrics {
  QMarginsF padding;
  double gap = 16;
  double headerGap = 10;
  double cellSpacing = 28;
  double badgeSize = 48;
  ui::AppTextStyle addressStyle = ui::AppTextStyle::title1;
  double toggleDiameter = 104;
  double toggleBox = 120;
  double shapeSize = 290;
  double shapeEnd = -64;
  double shapeTop = -87;
};
OutboundMetrics outboundMetricsOf(views::DashboardDensity density);

// What the card shows, derived from the cells it reads.
struct OutboundView {
  bool hasProfiles = false;
  bool running = false;
  bool suspended = false;
  std::optional<IpInfo> info;
  bool failed = false;
  bool loading = false;
  bool busy = false;
  std::optional<IpQuality> quality;
  bool hideIp = false;
  bool operator==(const OutboundView&) const = default;
};

class CountryBadge;

class CurrentOutboundCard : public ui::View {
 public:
  explicit CurrentOutboundCard(views::AppServices services, QWidget* parent = nullptr);
  ~CurrentOutboundCard() override;

  const OutboundView& view() const { return view_; }
  StartToggle* toggle() const { return toggle_; }
  views::DashboardCard* card() const { return card_; }
  // Opens the quality sheet of the shown address.
  std::function<void(QWidget* context, const std::string& ip)> openQualitySheet;
  // The retry of the country badge.
  void refresh(std::optional<std::string> ip);

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void recompute();
  void apply();
  void build();
  void placeBackground();
  void watchQuality(const std::optional<std::string>& ip);

  views::AppServices services_;
  views::CellBindings bindings_;
  ProbeStartHold hold_;
  // The address and its country while they are looked up.
  views::LookupPending lookup_;
  OutboundView view_;
  bool built_ = false;
  bool applied_ = false;
  views::DashboardDensity density_ = views::DashboardDensity::mobile;
  // The theme and texts the children were built with.
  ui::LookStamp look_;
  std::optional<std::string> qualityIp_;
  // Each made again for the address or the text shown now: bindings of
  // their own, beside the card's, which end only together.
  views::CellBindings quality_{services_.cells};
  views::CellBindings runTime_{services_.cells};

  ui::AnimationController background_;
  views::DashboardCard* card_ = nullptr;
  QWidget* stack_ = nullptr;
  QWidget* backLayer_ = nullptr;
  views::ShapeBadge* shape_ = nullptr;
  views::DashboardFlex* content_ = nullptr;
  views::DashboardChip* chip_ = nullptr;
  CountryBadge* badge_ = nullptr;
  QWidget* mainLine_ = nullptr;
  QWidget* subLine_ = nullptr;
  QWidget* cells_ = nullptr;
  StartToggle* toggle_ = nullptr;
  bool watching_ = false;
};

}  // namespace quorvex::pages
