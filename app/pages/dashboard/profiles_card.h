// The profile card: the current profile's name, days left or source, when
// it was updated, and either its traffic use as a wavy bar or the counts of
// the running configuration; and the profile detail sheet.
#pragma once

#include "app/common/config_build.h"
#include "app/ui_toolkit/theme.h"
#include "app/common/task.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"

#include <QVariant>

#include <array>
#include <utility>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex {
struct Profile;
}

namespace quorvex::pages {

// The usage bar: a sine wave up to the fraction, the straight rest of the
// track, and a stop dot at the end.
class WavyProgress : public ui::View {
 public:
  explicit WavyProgress(double fraction, QWidget* parent = nullptr);
  double fraction() const { return fraction_; }
  ui::Color activeColor() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_;
};

// The width the meta text (days left or source) gets beside the profile's
// title, of natural widths `title` and `meta`, in `room` (the row less the
// switch button and the gap): whole while both fit; then the meta's type
// shrinks (to 75 %), then the title's; 0 (the meta on a line of its own
// under the title, which takes the row) when even both at 75 % do not fit.
double profileMetaWidth(double title, double meta, double room);

// The card's other width choices, of natural widths, in the card's `inner`
// width: "Updated …" whole beside the meta text (else the time alone); the
// gap between the counts' columns, whose labels' longest words need
// `needed` together.
bool profileUpdatedWordFits(double full, double meta, double inner);
// The type scale of the " used" word after the percentage and of the
// traffic beside them: 1 while they fit whole, then down in steps of 5 %
// to 75 %; 0 (the traffic whole on a line of its own under them) past that.
double profileUsedScale(double percent, double used, double traffic, double inner);
// The same, of the word and the traffic together as they measure at each
// step's type (1, 0.95 .. 0.75): text does not narrow in proportion to its
// type, so a width scaled from the whole one may not fit.
inline constexpr int kProfileUsedSteps = 6;
double profileUsedScale(double percent, const std::array<double, kProfileUsedSteps>& usedAndTraffic, double inner);
double profileStatsGap(double needed, double inner);

// The counts of the running configuration for a view: the ones the set-up
// recorded, the cache for the applied MD5, or a worker's read of the
// configuration file; the newest load alone lands.
class ConfigCountsWatch {
 public:
  ConfigCountsWatch(views::AppServices services, std::function<void()> changed);
  ~ConfigCountsWatch();
  const std::optional<ConfigCounts>& counts() const { return counts_; }
  bool failed() const { return failed_; }
  TaskScope& taskScope() { return tasks_; }
  // Where the configuration is read from (tests point it at a fixture).
  static void setConfigPathForTesting(std::optional<std::string> path);
  static void resetCacheForTesting();

 private:
  void onGroups();
  void reload();
  Task<void> load(std::uint64_t generation);
  views::AppServices services_;
  views::CellBindings bindings_;
  std::function<void()> changed_;
  std::optional<ConfigCounts> counts_;
  bool failed_ = false;
  std::uint64_t generation_ = 0;
  TaskScope tasks_;
};

class ProfilesCard : public ui::View {
 public:
  explicit ProfilesCard(views::AppServices services, QWidget* parent = nullptr);
  ~ProfilesCard() override;
  // What the counts line shows, left to right ("—" when reading failed).
  QStringList countTexts() const;
  QString metaText() const { return metaText_; }
  QString updateText() const { return updateText_; }
  WavyProgress* usageBar() const { return bar_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void build();
  // What the width-dependent choices are at `width`, from the widths the
  // last build measured: a width that changes none of them re-places the
  // card instead of building it again.
  struct Fit {
    bool updatedWord = false;
    double usedScale = 0;
    double statsGap = 0;
    bool operator==(const Fit&) const = default;
  };
  struct Widths {
    std::optional<std::pair<double, double>> updated;  // the whole line, the meta
    // The percent, and " used" with the traffic at each step's type.
    std::optional<std::pair<double, std::array<double, kProfileUsedSteps>>> usage;
    std::optional<double> statsNeeded;
  };
  Fit fitAt(double width) const;
  views::AppServices services_;
  views::CellBindings bindings_;
  std::unique_ptr<ConfigCountsWatch> counts_;
  QWidget* card_ = nullptr;
  QWidget* statsBox_ = nullptr;
  WavyProgress* bar_ = nullptr;
  QString metaText_;
  QString updateText_;
  QStringList countTexts_;
  Widths widths_;
  Fit builtFit_;
  views::DashboardDensity builtDensity_ = views::DashboardDensity::mobile;
  // The theme and texts the children were built with.
  ui::LookStamp look_;
};

// The current profile's statistics, subscription, update time and extend
// mode, with sync and runtime-config actions.
QWidget* makeProfileDetailSheet(views::AppServices services);
Task<QVariant> showProfileDetailSheet(QWidget* context, views::AppServices services);
Task<QVariant> showProfilesSheet(QWidget* context, views::AppServices services);

}  // namespace quorvex::pages
