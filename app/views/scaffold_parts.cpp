#include "app/views/scaffold_parts.h"

#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/app_glyphs.h"
#include "app/views/bar_search.h"

namespace quorvex::views::scaffold_parts {

namespace {

constexpr double kPressReach = 16;

// `lead`, when given, is the search motion the first button leaves the
// group with.
QWidget* buttonGroup(const std::vector<ui::IconButtonData>& pair, QPointer<QWidget>* first = nullptr,
                     SearchMotion* lead = nullptr) {
  return new ui::TonalButtonGroup(ui::TonalButtonSize::bar, [pair, first, lead](QWidget* row) {
    std::vector<QWidget*> out;
    for (const auto& d : pair) out.push_back(new ui::AppBarActionButton(d, nullptr, row));
    if (lead && !out.empty()) out.front() = new SearchLead(lead, out.front(), ui::sideOf(ui::TonalButtonSize::bar), row);
    if (first && !out.empty()) *first = out.front();
    return out;
  });
}

}  // namespace

// The toolkit's texts where the scaffold stands; English while it has no
// place yet (it is built again once it has one).
const ui::UiLocalizations& textsAt(const QWidget* context) {
  if (auto* scope = ui::Scope<ui::UiLocalizations>::nearest(context); scope && scope->value()) return *scope->value();
  return ui::UiLocalizations::english();
}

// A bar presence and a pressed view each lay a layer effect on the widget
// they move; a widget holds one effect, so the presence gets a box of its own
// around the pressed view.
ui::BarItemPresence* presenceOf(ui::PresenceKind kind, QWidget* view) {
  auto* box = new FillBox();
  box->setChild(view);
  return new ui::BarItemPresence(kind, box);
}

QWidget* pressable(QWidget* child, bool enabled) {
  auto* press = new ui::ElasticPress(child);
  press->setReach(kPressReach);
  press->setPressEnabled(enabled);
  return press;
}

// One bar action: a spinner while loading, a primary fill while selected.
QWidget* barButton(const ui::IconButtonData& data) {
  const bool enabled = !data.isLoading && data.onPressed != nullptr;
  return pressable(new ui::AppBarActionButton(data), enabled);
}

// The first two as one group, each further one on its own. `first`, when
// given, learns the first button inside the group.
std::vector<QWidget*> groupedButtons(const std::vector<ui::IconButtonData>& actions, QPointer<QWidget>* first,
                                     SearchMotion* lead) {
  std::vector<QWidget*> out;
  if (actions.empty()) return out;
  if (actions.size() == 1) {
    if (lead) {
      // A lone search button: only its glyph leaves with the motion.
      auto* glyph = new SearchGlyph(lead, new ui::GlyphIcon(actions.front().glyph));
      const bool enabled = !actions.front().isLoading && actions.front().onPressed != nullptr;
      out.push_back(pressable(new ui::AppBarActionButton(actions.front(), glyph), enabled));
      if (first) *first = nullptr;
      return out;
    }
    out.push_back(barButton(actions.front()));
    return out;
  }
  out.push_back(buttonGroup({actions[0], actions[1]}, first, lead));
  for (std::size_t i = 2; i < actions.size(); ++i) out.push_back(barButton(actions[i]));
  return out;
}

QWidget* overflowButton(std::vector<ui::PopupMenuItem> items, QWidget* context) {
  const QString tooltip = textsAt(context).more();
  return pressable(new ui::PopupAnchor(
      [tooltip](std::function<void()> open) -> QWidget* {
        ui::IconButtonArgs args;
        args.onPressed = std::move(open);
        args.tooltip = tooltip;
        return new ui::IconButton(new ui::GlyphIcon(AppGlyphs::more()), std::move(args));
      },
      [items = std::move(items)](QWidget*) -> QWidget* { return new ui::PopupMenu(items); },
      ui::PopupPlacement::overAnchorEnd));
}

bool isGap(QWidget* w) { return dynamic_cast<ui::SizedBox*>(w) || dynamic_cast<ui::ActionEdgeGap*>(w); }

}  // namespace quorvex::views::scaffold_parts
