// The memory card: how much memory the app's process and the proxy core
// hold, as a total, a two-coloured bar and a legend, read every 2 s while
// it can be seen; and its detail sheet with the core's own statistics and
// the release action (a garbage collection in the core).
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/theme.h"
#include "app/models/core_results.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"
#include "app/views/active_polling.h"
#include "app/views/app_services.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/scaffold.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::pages {

class LiveSpans;

struct MemorySnapshot {
  Int appBytes = 0;
  Int coreBytes = 0;
  std::optional<CoreMemoryStats> coreStats;
  bool operator==(const MemorySnapshot&) const = default;

  static MemorySnapshot resolve(std::optional<CoreMemoryStats> stats, Int appBytes);
  // The core's bytes its statistics do not name, at least 0.
  Int coreOther() const;
  Int total() const { return appBytes + coreBytes; }
};

// The detail button's tooltip: "Memory info details", or the title alone
// where it already names the details.
QString memoryDetailsTooltip(const AppLocalizations& t);

// bytes x 100 / total with one decimal place ("33.3%", "50%"); 0 % when
// the total is 0.
QString memoryShareText(Int bytes, Int total);
// The core section's rows: label and bytes; "Other" only when positive.
std::vector<std::pair<QString, Int>> memoryCoreRows(const MemorySnapshot& snapshot);
// The banner after a release that freed `freed` bytes.
QString memoryReleasedText(Int freed);

// Reads the app's resident size, and the core's statistics while the core
// is connected. Failures reach the caller.
Task<MemorySnapshot> readMemorySnapshot(state::Container& cells);
// The same, with a failure logged ("updateMemory error: ...") and none.
Task<std::optional<MemorySnapshot>> readMemory(state::Container& cells);

struct MemoryBarSegment {
  Int bytes = 0;
  ui::Color color;
};
// The whole percentage each segment takes of the positive bytes (all 0
// when they add up to nothing).
std::vector<double> memoryBarShares(const std::vector<MemoryBarSegment>& segments);

// The bar: one run of segments, each easing to its new share; a gap of 2
// between segments that both hold memory; the inset colour when empty.
class MemoryBar : public ui::View {
 public:
  explicit MemoryBar(QWidget* parent = nullptr);
  void setSegments(std::vector<MemoryBarSegment> segments);
  // The shares as drawn now.
  std::vector<double> shownShares() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<MemoryBarSegment> segments_;
  std::vector<double> from_, to_;
  ui::AnimationController move_;
};

class MemoryInfo : public ui::View {
 public:
  explicit MemoryInfo(views::AppServices services, QWidget* parent = nullptr);
  ~MemoryInfo() override;
  TaskScope& taskScope() { return tasks_; }
  const MemorySnapshot& reading() const { return reading_; }
  views::ActivePolling& polling() { return *polling_; }
  bool detailOpen() const { return detailOpen_; }
  void showDetail();
  // Shows a reading (the next poll replaces it).
  void setReading(const MemorySnapshot& reading) { show(reading); }
  QString totalText() const;
  MemoryBar* bar() const { return bar_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void build();
  void show(const MemorySnapshot& reading);
  Task<void> poll(views::ActivePolling::StillCurrent current);
  Task<void> whileDetailShows(MemorySnapshot reading);
  views::AppServices services_;
  MemorySnapshot reading_;
  bool detailOpen_ = false;
  QWidget* card_ = nullptr;
  LiveSpans* total_ = nullptr;
  MemoryBar* bar_ = nullptr;
  LiveSpans* appLegend_ = nullptr;
  LiveSpans* coreLegend_ = nullptr;
  views::DashboardDensity builtDensity_ = views::DashboardDensity::mobile;
  // The theme and texts the children were built with.
  ui::LookStamp look_;
  std::unique_ptr<views::ActivePolling> polling_;
  TaskScope tasks_;
};

class MemoryDetailSheet : public views::Scaffold {
 public:
  MemoryDetailSheet(views::AppServices services, MemorySnapshot reading, QWidget* parent = nullptr);
  ~MemoryDetailSheet() override;
  TaskScope& taskScope() { return tasks_; }
  const MemorySnapshot& reading() const { return reading_; }
  bool busy() const { return busy_; }
  views::ActivePolling& polling() { return *polling_; }
  // The broom action.
  void handleRelease();

 private:
  Task<Int> release();
  // The release, taking at least half a second.
  Task<Int> releaseShown();
  Task<void> runRelease();
  Task<void> poll(views::ActivePolling::StillCurrent current);
  void setReading(MemorySnapshot reading);
  void rebuild();
  views::ScaffoldArgs argsNow();
  views::AppServices services_;
  MemorySnapshot reading_;
  bool busy_ = false;
  QWidget* body_ = nullptr;
  std::unique_ptr<views::ActivePolling> polling_;
  TaskScope tasks_;
};

// Opens the detail sheet over `context`; ends when it closes.
Task<QVariant> showMemoryDetailSheet(QWidget* context, views::AppServices services, MemorySnapshot reading);

}  // namespace quorvex::pages
