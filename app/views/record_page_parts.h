// What the live record pages share around their lists: the filter menu and
// the keyword strip of a filter state, the scope through which a chip deep
// in a row adds a filter, and the wiring of a live list (the position at
// the newest record, following the end, pausing and resuming, and the
// throttled refresh that waits while the page's route moves).
#pragma once

#include "app/common/task.h"
#include "app/features/records/record_filter_state.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enums.h"
#include "app/ui_toolkit/lists/scroll_notifications.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/scope.h"
#include "app/views/record_glyphs.h"
#include "app/views/record_views.h"

#include <QPointer>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::views {

// Whether the page is laid out wide (not the mobile layout); wide until it
// stands under a view scope.
bool recordLayoutIsWide(QWidget* context);

// The section title of a facet in the filter menu; none for an untitled break.
std::optional<QString> recordFacetTitle(RecordFacetKind kind, const AppLocalizations& t);
QString recordGroupingLabel(RecordGrouping grouping, const AppLocalizations& t);

// The page menu's entries: "Filter" (unless hidden or nothing is offered)
// with a section per facet, and "Group by" when the page groups.
template <class T>
std::vector<ui::PopupMenuItem> recordFilterMenuItems(RecordFilters<T>& filters, bool hideFilter,
                                                     const AppLocalizations& t) {
  std::vector<ui::PopupMenuItem> out;
  if (!hideFilter && !filters.options().value().empty()) {
    ui::PopupMenuItem filter;
    filter.label = t.filter();
    filter.glyph = RecordGlyphs::filter();
    for (const auto& [kind, values] : filters.options().value()) {
      bool first = true;
      for (const auto& value : values) {
        const RecordFilter f{kind, value};
        ui::PopupMenuItem item;
        item.label = filters.labelOf(f);
        item.checked = filters.isActive(f);
        item.toggle = true;
        item.action = [&filters, f] { filters.toggle(f); };
        if (first) item.section = ui::PopupMenuSection{recordFacetTitle(kind, t)};
        first = false;
        filter.subItems.push_back(std::move(item));
      }
    }
    out.push_back(std::move(filter));
  }
  if (!filters.groupers().empty()) {
    ui::PopupMenuItem group;
    group.label = t.groupBy();
    group.glyph = RecordGlyphs::layers();
    ui::PopupMenuItem none;
    none.label = t.none();
    none.checked = !filters.state().grouping.has_value();
    none.action = [&filters] { filters.setGrouping(std::nullopt); };
    group.subItems.push_back(std::move(none));
    for (const auto& g : filters.groupers()) {
      ui::PopupMenuItem item;
      item.label = recordGroupingLabel(g.grouping, t);
      item.checked = filters.state().grouping == g.grouping;
      item.action = [&filters, grouping = g.grouping] { filters.setGrouping(grouping); };
      group.subItems.push_back(std::move(item));
    }
    out.push_back(std::move(group));
  }
  return out;
}

// The chips under the bar: toggles and removable chips; a section start
// gets a wider gap.
class RecordKeywordStrip : public ui::View {
 public:
  explicit RecordKeywordStrip(QWidget* parent = nullptr);
  void setKeywords(const std::vector<RecordKeyword>& keywords);
  const std::vector<RecordKeyword>& keywords() const { return keywords_; }
  bool isEmpty() const { return keywords_.empty(); }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<RecordKeyword> keywords_;
  RecordWrap* wrap_;
};

// Placed around a page's body: chips inside rows add filters through it.
// Finding it never makes a row depend on it.
struct RecordFilterAdder {
  std::function<void(const RecordFilter&)> add;
};
class RecordFilterScope {
 public:
  static void place(QWidget* host, std::function<void(const RecordFilter&)> add);
  // Adds through the nearest scope above `context`; nothing without one.
  static void add(const QWidget* context, const RecordFilter& filter);
};

// A scroll controller whose views start at the largest position: a
// reversed feed opens at its newest record.
class EndScrollController : public ui::ScrollController {
 public:
  std::unique_ptr<ui::ScrollPosition> createScrollPosition(const ui::ScrollPhysics* physics,
                                                           std::optional<double> initialPixels) const override;
};

// The live wiring of one page's list.
class LiveRecordWiring : public QObject {
 public:
  struct Options {
    // A sheet's controller, else the wiring makes one.
    ui::ScrollController* controller = nullptr;
    std::function<bool()> following;
    std::function<void()> onLeaveEnd;
    std::function<void()> onReachEnd;
    // Reads the buffer and refreshes the page.
    std::function<void()> refresh;
    FunctionTag tag = FunctionTag::logs;
  };
  static constexpr Duration kRefreshThrottle = std::chrono::milliseconds(300);

  LiveRecordWiring(QWidget* page, Options options);
  ~LiveRecordWiring() override;

  ui::ScrollController* controller() const { return controller_; }
  const std::shared_ptr<const ui::ScrollPhysics>& physics() const { return physics_; }
  const std::function<bool()>& following() const { return options_.following; }
  // Called once the list exists: the box listens on `host` for its scrolls.
  void attach(QWidget* host, ui::ScrollView* list);
  void setFollowing(bool following);
  // A change of the buffer: a refresh within 300 ms, held while the route moves.
  void bufferChanged();

 private:
  QPointer<QWidget> page_;
  Options options_;
  std::unique_ptr<EndScrollController> own_;
  ui::ScrollController* controller_;
  std::shared_ptr<const ui::ScrollPhysics> physics_;
  std::vector<QPointer<ui::ScrollToEndBox>> boxes_;
  std::unique_ptr<ui::RouteMotionHold> hold_;
  // The throttler and the hold call back after the page may have gone.
  TaskScope tasks_;
};

}  // namespace quorvex::views
