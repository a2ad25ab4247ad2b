// The outbound mode switch (rule, global, direct) as a card of the single
// column and as the low bar of the desktop grid; both watch only the mode.
#pragma once

#include "app/models/enums.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"

#include <array>
#include <functional>
#include <vector>

namespace quorvex::views {
class DashboardConnectedButton;
class DashboardFlex;
}

namespace quorvex::pages {

// Asks the set-up to change the mode when it differs from the current one.
void changeOutboundMode(const views::AppServices& services, Mode mode);

// How the desktop bar fits its texts in a row `width` wide: the title takes
// at most a quarter (wrapping to a second line past it), and the three equal
// segments never cut a label: their glyphs go first, then the type shrinks
// from subheadline to footnote; only past that do the labels wrap.
struct ModeBarForm {
  double titleWidth = 0;
  // When the title cannot be shown whole beside the buttons it stands on
  // a header line of its own above them, and the buttons take the row.
  bool stacked = false;
  bool glyphs = true;
  bool smallType = false;
  bool wrapLabels = false;
  bool operator==(const ModeBarForm&) const = default;
};
// `titleTwoLines`: the narrowest the title goes on two lines at its
// smallest type, no word broken; `widestWordSmall`: the widest word of
// the labels in the small type (labels wrap only between words).
ModeBarForm modeBarFormOf(double width, double titleNatural, double titleTwoLines, const std::array<double, 3>& labels,
                          const std::array<double, 3>& smallLabels, double widestWordSmall);
// The narrowest width that holds `text` in two lines broken at a space
// (the whole width when it has none), by the widths `widthOf` gives.
double twoLineWidthOf(const QString& text, const std::function<double(const QString&)>& widthOf);

class OutboundModeCard : public ui::View {
 public:
  // `bar`: the desktop grid's low bar, else the single column's card.
  OutboundModeCard(views::AppServices services, bool bar, QWidget* parent = nullptr);
  const std::vector<views::DashboardConnectedButton*>& buttons() const { return buttons_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // The bar's form at a width of the card, from the texts' widths now.
  ModeBarForm barFormAt(double width) const;
  // What the bar needs beyond its row's height at `width`: a stacked
  // title's header line and the gap under it; 0 beside the buttons.
  double barExtraHeightAt(double width) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void fitTitle();
  void build();
  views::AppServices services_;
  views::CellBindings bindings_;
  bool bar_;
  Mode mode_ = Mode::rule;
  views::DashboardDensity builtDensity_ = views::DashboardDensity::mobile;
  // The theme and texts the children were built with.
  ui::LookStamp look_;
  QWidget* card_ = nullptr;
  QWidget* title_ = nullptr;
  views::DashboardFlex* barRow_ = nullptr;
  ModeBarForm form_;
  std::vector<views::DashboardConnectedButton*> buttons_;
};

}  // namespace quorvex::pages
