// The dashboard's card kit at its three densities (mobile, compact,
// standard), in light and dark: a card with a header, the three chip
// tones, a switch row with and without its badge, a connected group, the
// shape badges and a fitting text.
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QPainter>
#include <QResizeEvent>

namespace quorvex::gallery {
namespace {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;
using ui::shapes::MaterialShapes;

constexpr ui::Argb kKitSeed = 0xFF2F6FB0;

// One density's column of kit pieces; paints its cards' shadows.
class KitColumn : public DashboardFlex {
 public:
  // Builds the whole column at once. The parent is needed from the start and not just when the
  // column is added to its row, because the constructor already looks up colours and text styles
  // through it.
  KitColumn(QWidget* parent, DashboardDensity density, double width)
      : DashboardFlex(FlexAxis::column, 12, FlexCross::stretch, parent) {
    // The density is attached before the pieces are made, since the calls below that take `this`
    // look up their values from this column.
    new views::DashboardDensityScope(this, {density, 1});
    setPadding(QMarginsF(16, 16, 16, 16));
    // Indexed by the numeric value of the density, so the order must match the enum.
    const char* names[] = {"mobile", "compact", "standard"};
    auto* chips = new DashboardFlex(FlexAxis::row, 6, FlexCross::center);
    chips->add(new views::DashboardChip("Running", views::DashboardChipTone::ok, true));
    chips->add(new views::DashboardChip("Idle", views::DashboardChipTone::idle));
    chips->add(new views::DashboardChip("Suspended…", views::DashboardChipTone::warn, false, true));
    auto* body = new DashboardFlex(FlexAxis::column, 12, FlexCross::stretch);
    body->add(new views::DashboardCardHeader({.glyph = ui::Glyphs::search(),
                                              .title = QString("Card · ") + names[static_cast<int>(density)],
                                              .afterTitle = {},
                                              .trailing = {views::makeDashboardIconButton(ui::Glyphs::copy(), "Copy",
                                                                                          [] {})},
                                              .chevron = true}));
    body->add(chips);
    body->add(new views::DashboardFitText("203.0.113.77", views::DashboardText::figure(this, ui::AppTextStyle::title2)));
    const QMarginsF pad(10, 10, 12, 10);
    // One row is switched on and one off, so both looks of the switch and its badge show in one
    // card.
    for (bool on : {true, false}) {
      views::DashboardSwitchRowArgs a;
      a.glyph = ui::Glyphs::search();
      a.title = on ? "System proxy" : "TUN";
      a.subtitle = on ? QString("Port 7890") : QString("Disabled");
      a.value = on;
      a.onChanged = [](bool) {};
      a.padding = pad;
      // Both titles are passed for each row, so the two rows reach the same answer and keep or
      // drop their badges together. The result depends on the column's width, 328 for a column of
      // 400, and is fixed here, which is why a new width needs a new column.
      a.showBadge = views::DashboardSwitchRow::iconFits(this, pad, {"System proxy", "TUN"}, 38, width - 72);
      body->add(new views::DashboardSwitchRow(std::move(a)));
    }
    cards_.push_back(new views::DashboardCard(body));
    add(cards_.back());

    auto* group = new views::DashboardConnectedGroup();
    const char* modes[] = {"Rule", "Global", "Direct"};
    for (int i = 0; i < 3; ++i) {
      views::DashboardConnectedButtonArgs b;
      // The flags mark the ends of the group: "Rule" is first and selected, "Direct" is last, and
      // "Global" is neither.
      b.selected = i == 0;
      b.first = i == 0;
      b.last = i == 2;
      const QString label = modes[i];
      // The label is captured by value because the builder is kept in the arguments and may run
      // after this pass of the loop has ended. The foreground colour comes in as a parameter, so
      // the content does not choose it.
      b.content = [label](ui::Color fg) -> QWidget* {
        auto* box = new DashboardFlex(FlexAxis::column, 0, FlexCross::center);
        box->setCenterMain(true);
        ui::TextStyle s;
        s.color = fg;
        box->add(new views::DashboardFitText(label, s));
        return box;
      };
      auto* button = new views::DashboardConnectedButton(std::move(b));
      // The same 52 is given to the group when it is added to the card; change both together.
      button->setMinimumHeight(52);
      group->add(button);
    }
    auto* badges = new DashboardFlex(FlexAxis::row, 12, FlexCross::center);
    const auto scheme = ui::colorScheme(this);
    // The size appears both in the badge and in the space the row gives it, and the two 40s have
    // to agree.
    badges->add(new views::ShapeBadge(&MaterialShapes::cookie6Sided(), scheme->primary, 40), 0, 40.0);
    badges->add(new views::ShapeBadge(&MaterialShapes::circle(), views::DashboardColors::of(this).block, 40), 0, 40.0);
    auto* clover = new views::ShapeBadge(&MaterialShapes::clover4Leaf(), views::DashboardColors::of(this).inset, 40);
    // Borrows the side of the focus ring as a border, so one of the badges shows an outlined
    // shape.
    clover->setBorder(ui::focusRingSide(*scheme));
    badges->add(clover, 0, 40.0);
    badges->add(new views::ShapeBadge(&MaterialShapes::cookie12Sided(), scheme->primary.withAlpha(0.3), 40), 0, 40.0);
    auto* second = new DashboardFlex(FlexAxis::column, 12, FlexCross::stretch);
    second->add(new views::DashboardCardHeader({.glyph = ui::Glyphs::search(), .title = "Outbound mode"}));
    second->add(group, 0, 52.0);
    second->add(badges, 0, 40.0);
    cards_.push_back(new views::DashboardCard(second));
    add(cards_.back());
  }

 protected:
  // Qt clips a child to its own rectangle, so a card cannot paint a shadow outside itself. The
  // column behind the cards does it in the space around them.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    views::paintDashboardCardShadows(this, p);
  }

 private:
  std::vector<QWidget*> cards_;
};

class KitHalf : public ui::Surface {
 public:
  KitHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(b, kKitSeed)});
    new ui::Theme(this, theme_);
    // The page colour is derived from the scheme just made and not from a lookup through the
    // widget tree.
    setColor(views::DashboardColors::of(*theme_->colorScheme()).page);
    row_ = new DashboardFlex(FlexAxis::row, 0, FlexCross::start);
    setChild(row_);
  }
  // Builds the columns for this width and then measures them with the width fixed and the height
  // left open. The order matters: the row is empty until the first build and would be measured
  // without content.
  double heightFor(double width) {
    build(width);
    return ui::measureWidget(row_, ui::BoxConstraints{width, width, 0, ui::BoxConstraints::kInfinity}).height();
  }

 private:
  void build(double width) {
    // Repeated calls with the same width keep the existing columns. A different width discards
    // them, because the badge choice was made for the old one.
    if (builtFor_ == width) return;
    builtFor_ = width;
    row_->clearChildren();
    // Three equal weights match the third of the width passed to each column: 1200 gives 400 each.
    for (DashboardDensity d : {DashboardDensity::mobile, DashboardDensity::compact, DashboardDensity::standard})
      row_->add(new KitColumn(row_, d, width / 3), 1);
  }
  ui::ThemePtr theme_;
  DashboardFlex* row_;
  // Negative, so that it matches no real width and the first call builds.
  double builtFor_ = -1;
};

}  // namespace

QWidget* makeDashboardKitPage() { return namedPairPage<KitHalf>(1200, 100000); }

}  // namespace quorvex::gallery
