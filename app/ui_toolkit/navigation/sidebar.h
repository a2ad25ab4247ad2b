// The side navigation of wide windows: a rail of destination rows with a
// toggle at its top, 48 wide collapsed and 220 expanded. With an onToggle
// callback the host flips `expanded` and the rail grows in place; without
// it the toggle floats an expanded copy over the page, which closes on a
// tap outside, Escape, the toggle or a pick.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class Tooltip;
class ScrollView;

struct SidebarDestination {
  GlyphPtr glyph;
  QString label;
};

// The pane's sizes for a size width and the text-scaled subheadline growth.
struct SidebarGeometry {
  double railWidth = 48;   // W0
  double inset = 4;        // d
  double rowHeight = 40;   // r
  double glyphInset = 8;   // g
  double labelWidth = 156;
  double pitch() const { return rowHeight + 4; }
  bool operator==(const SidebarGeometry&) const = default;
};

namespace sidebar {

inline constexpr double kExpandedWidth = 220;
inline constexpr Duration kExpansion = std::chrono::milliseconds(250);
inline constexpr Duration kIndicatorRun = std::chrono::milliseconds(320);

// `subheadlineGrowth`: the subheadline size after text scaling less its size.
SidebarGeometry geometryFor(double sizeWidth, double subheadlineGrowth = 0);
double paneWidth(const SidebarGeometry& g, double t);
double labelOpacity(double t);
// Where the indicator's top sits at rest on row i.
double indicatorTopOf(int row, double pitch);
// The bar's top and bottom while it moves from row `from` to row `to`, at
// run value p: the leading end races ahead, the trailing one follows.
std::pair<double, double> indicatorSpan(int from, int to, double pitch, double p);
// The one row offset of the list's top inside the pane (4 + r + 8).
double listTop(const SidebarGeometry& g);
// Whether a row's label needs a tooltip.
bool rowNeedsTooltip(bool expandedFlag, double t, bool fitsOneLine);

}  // namespace sidebar

class SidebarPane;
class SidebarOverlay;

class NavigationSidebar : public View {
 public:
  explicit NavigationSidebar(QWidget* parent = nullptr);
  ~NavigationSidebar() override;

  void setDestinations(std::vector<SidebarDestination> destinations);
  void setSelectedIndex(int index);
  void setExpanded(bool expanded);
  // A host that expands the rail in place; none floats a copy instead.
  void setOnToggle(std::function<void()> onToggle);
  void setSizeWidth(double width);
  std::function<void(int)> onSelected;
  // The rail's width moved (its host lays out again).
  std::function<void()> onWidthChanged;

  bool expanded() const { return expanded_; }
  int selectedIndex() const { return selectedIndex_; }
  double expansion() const;
  // The rail's width once its expansion motion ends.
  double settledWidth() const;
  SidebarPane* pane() const { return pane_; }
  // The floating copy while it is shown (opening, open or closing).
  SidebarOverlay* overlay() const { return overlay_; }
  double overlayProgress() const;
  void toggle();

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  friend class SidebarOverlay;
  void handleToggle();
  void closeOverlay();
  void hideIfDismissed();
  void showOverlay();
  void syncPane();

  std::vector<SidebarDestination> destinations_;
  int selectedIndex_ = 0;
  bool expanded_ = false;
  std::function<void()> onToggle_;
  double sizeWidth_ = 0;
  double lastWidth_ = -1;
  std::unique_ptr<AnimationController> inPlace_;
  std::unique_ptr<AnimationController> overlayExpansion_;
  SidebarPane* pane_;
  QPointer<SidebarOverlay> overlay_;
};

// One rail: toggle row, destination rows and the selection indicator.
class SidebarPane : public View {
 public:
  explicit SidebarPane(QWidget* parent = nullptr);
  struct Config {
    double t = 0;
    double sizeWidth = 0;
    bool expanded = false;
    std::vector<SidebarDestination> destinations;
    int selectedIndex = 0;
    std::function<void(int)> onSelect;
    std::function<void()> onToggle;
  };
  void configure(Config config);
  const Config& config() const { return config_; }
  SidebarGeometry sizes() const;
  // The row widgets, toggle first.
  const std::vector<View*>& rows() const { return rows_; }
  QString tooltipOf(int row) const;
  // The indicator's rectangle in pane coordinates, moved with the rows as
  // they scroll (empty: none).
  QRectF indicatorRect() const;
  // The scrolling list of destination rows below the toggle.
  ScrollView* list() const;
  // Scrolls the list the least that shows destination row `index` whole.
  void reveal(int index);
  double indicatorRun() const { return indicator_ ? indicator_->value() : 1.0; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Row;
  class Indicator;
  class Rows;
  class List;
  void rebuildRows();
  void place();
  void placeRows();
  // The indicator in the rows' own coordinates.
  QRectF indicatorInRows() const;

  Config config_;
  std::vector<View*> rows_;
  std::vector<Tooltip*> tooltips_;
  List* list_ = nullptr;
  Rows* rowsBox_ = nullptr;
  Indicator* indicatorView_ = nullptr;
  std::unique_ptr<AnimationController> indicator_;
  int from_ = 0;
  int shownSelected_ = -1;
};

// The floating copy over the window: barrier, pane, Escape.
class SidebarOverlay : public View {
 public:
  SidebarOverlay(NavigationSidebar* owner, QWidget* host);
  SidebarPane* pane() const { return pane_; }
  void dismiss();
  void sync(double progress);
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<NavigationSidebar> owner_;
  SidebarPane* pane_;
  double progress_ = 0;
};

}  // namespace quorvex::ui
