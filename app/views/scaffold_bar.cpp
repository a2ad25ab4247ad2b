// The bar, its title, leading button and actions, the search field and the
// foot row, built anew on every rebuild of the bar.
#include "app/views/scaffold.h"

#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/forms/search_field.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/bar_item_presence.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/app_glyphs.h"
#include "app/views/bar_search.h"
#include "app/views/scaffold_fold.h"
#include "app/views/scaffold_parts.h"
#include "app/views/search_motion.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>

namespace quorvex::views {

using namespace scaffold_parts;

QWidget* Scaffold::buildKeywords() {
  strip_ = nullptr;
  if (!args_.keywords || args_.keywords->value().empty()) return nullptr;
  auto* strip = new KeywordStrip(args_.keywords->value());
  strip_ = strip;
  orderKeyStopsLater();
  auto* box = new FillBox();
  box->setContentsMargins(0, 4, 0, 16);
  box->setChild(strip);
  box->setFixedHeight(int(ui::sideOf(ui::TonalButtonSize::section)) + 20);
  return box;
}

QWidget* Scaffold::buildBar(QWidget* context) {
  const bool small = form_.inBottomOrFormSheet || (place_.mobile && !place_.inSheet && place_.canGoBack);
  const bool inBar = searchInBar();
  // Once the search is fully shown on a compact bar, it is the whole bar.
  const bool hideEnds = inBar && searchShown_ && compactBar_;

  auto* holder = new BarHolder();
  barStack_ = holder;
  holder->setTheme(new ui::TonalButtonTheme(holder, {false, ui::LiquidGlassScope::of(context), ui::TonalButtonSize::bar}));

  SearchMotion* motion = inBar ? &searchMotion() : nullptr;
  auto searching = [this] { return appBarState_ && appBarState_->searching(); };
  ui::AppBarArgs bar;
  bar.leading = hideEnds ? nullptr : buildLeading();
  QWidget* title = hideEnds ? nullptr : buildTitle(small);
  if (motion && compactBar_) {
    const double side = ui::sideOf(ui::TonalButtonSize::bar);
    if (bar.leading) {
      bar.leading = new SearchMotionWrap(
          motion,
          [side](const SearchFrame& f) {
            const double k = std::min(0.25, 16 / side);
            return SearchMotionWrap::Look{f.leading, 1 + f.lift * k, 0};
          },
          bar.leading, true, searching);
    }
    if (title) {
      title = new SearchMotionWrap(
          motion, [](const SearchFrame& f) { return SearchMotionWrap::Look{f.title, 1, 0}; }, title, true, searching);
    }
  }
  bar.title = title;
  bar.actions = buildActions();
  bar.centerTitle = form_.inBottomOrFormSheet;
  if (bar.leading) bar.titleSpacing = 0;
  bar.toolbarHeight = form_.inBottomOrFormSheet ? 48.0 : 72.0;
  bar.titleTextStyle = ui::textStyleOf(context, small ? ui::AppTextStyle::headline : ui::AppTextStyle::pageTitle);
  bar.clipBehavior = ui::Clip::none;
  bar_ = new ui::AppBar(std::move(bar));
  holder->setChild(bar_);
  layer_ = nullptr;
  if (inBar) holder->setOverlay(buildBarSearch(buildSearchField(false)));
  orderKeyStopsLater();
  return holder;
}

QWidget* Scaffold::buildBarSearch(QWidget* field) {
  FoldedBarActions f = foldBarActions(compactBar_, args_.searchActions, selectionSlots(args_.selectionActions.size()));
  std::vector<QWidget*> trailing;
  for (QWidget* v : groupedButtons(args_.selectionActions)) trailing.push_back(v);
  for (const auto& a : f.kept) trailing.push_back(barButton(a));
  if (!f.overflow.empty()) trailing.push_back(overflowButton(f.overflow, this));
  QWidget* cancel = nullptr;
  if (compactBar_) {
    ui::IconButtonData d;
    d.glyph = AppGlyphs::close();
    d.tooltip = textsAt(this).cancel();
    d.onPressed = [this] {
      // Leaving the search may close (and delete) the page.
      QPointer<Scaffold> self(this);
      handleExitSearching();
      if (self) setSorting(false);
    };
    cancel = barButton(d);
  }
  BarSearchLayer::Parts parts;
  parts.motion = &searchMotion();
  parts.origin = [this] { return origin_; };
  parts.searching = [this] { return appBarState_ && appBarState_->searching(); };
  parts.field = field;
  parts.trailing = std::move(trailing);
  parts.cancel = cancel;
  parts.buttonSide = ui::sideOf(ui::TonalButtonSize::bar);
  auto* layer = new BarSearchLayer(std::move(parts));
  layer_ = layer;
  return layer;
}

QWidget* Scaffold::buildLeading() {
  leadingBox_ = nullptr;
  if (leading_ == LeadingKind::none) return nullptr;
  const ui::UiLocalizations& texts = textsAt(this);
  ui::IconButtonData d;
  if (leading_ == LeadingKind::back) {
    d.glyph = AppGlyphs::back();
    d.tooltip = texts.back();
    d.onPressed = [this] { goBack(); };
  } else {
    d.glyph = AppGlyphs::close();
    d.tooltip = texts.close();
    d.onPressed = [this] { closeSheet(); };
  }
  QWidget* button = presenceOf(ui::PresenceKind::item, pressable(new ui::AppBarActionButton(d)));
  auto* box = new FillBox();
  box->setChild(button);
  box->setAttribute(Qt::WA_TransparentForMouseEvents, sorting_);
  leadingBox_ = box;
  applyLeadingFade();
  return box;
}

void Scaffold::applyLeadingFade() {
  if (!leadingBox_) return;
  // Only while it fades: an opacity effect around views with layer effects
  // of their own (the presence, the press) stops those from painting.
  const double opacity = leadingFade_.value();
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(leadingBox_->graphicsEffect());
  if (opacity >= 1.0) {
    if (effect) leadingBox_->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(leadingBox_);
    leadingBox_->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

QWidget* Scaffold::buildTitle(bool small) {
  QWidget* title = nullptr;
  if (args_.titleView) {
    title = args_.titleView();
  } else {
    const QString text = args_.title.value_or(QString());
    const ui::TextStyle style = ui::textStyleOf(this, small ? ui::AppTextStyle::headline : ui::AppTextStyle::pageTitle, true);
    if (args_.titleMenuItems.empty()) {
      title = new ui::EmojiText(text, style);
    } else {
      const double glyphSize = small ? 16 : 20;
      const double gap = small ? 2 : 4;
      auto items = args_.titleMenuItems;
      title = new ui::PopupAnchor(
          [text, style, glyphSize, gap](std::function<void()> open) -> QWidget* {
            auto* row = new ui::TonalRow();
            row->addChild(new ui::EmojiText(text, style));
            row->addChild(new ui::SizedBox(gap, 1));
            auto* chevron = new ui::GlyphIcon(AppGlyphs::titleChevron());
            chevron->setFixedSize(int(glyphSize), int(glyphSize));
            row->addChild(chevron);
            auto* region = new ui::PressRegion();
            region->setChild(row);
            region->setShape(ui::RoundedSuperellipseBorder{ui::CornerRadii{8, 8, 8, 8}});
            // Reached by Tab, it shows the focus colour; a pointer's press
            // and hover stay unmarked.
            region->setOverlay(ui::StateOverlay{.hovers = false, .presses = false});
            region->setOnPressed(std::move(open));
            return region;
          },
          [items](QWidget*) -> QWidget* { return new ui::PopupMenu(items); }, ui::PopupPlacement::overAnchorStart);
    }
  }
  return new ui::BarItemPresence(ui::PresenceKind::title, title);
}

std::vector<QWidget*> Scaffold::buildActions() {
  shown_.clear();
  overflow_.clear();
  leadView_ = nullptr;
  searchLeadView_ = nullptr;
  std::vector<QWidget*> views;
  const bool inBar = searchInBar();
  bool searchFirst = false;
  bool searchGrouped = false;

  if (sorting_) {
    shown_.push_back(sortModeAction(this, [this] { setSorting(false); }, true));
    views.push_back(barButton(shown_.front()));
  } else if (inBar && searchShown_) {
    // The search field fills the bar: its own actions stand beside it.
    return {};
  } else {
    std::vector<ui::IconButtonData> foldable;
    if (args_.sortable) foldable.push_back(sortModeAction(this, [this] { setSorting(true); }, false));
    foldable.insert(foldable.end(), args_.actions.begin(), args_.actions.end());
    std::optional<ui::IconButtonData> confirm = args_.confirmAction;
    if (form_.pop && form_.pop->showsFootActions) confirm.reset();
    const int reserved = selectionSlots(args_.selectionActions.size()) + static_cast<int>(args_.trailing.size());
    FoldedBarActions f = foldBarActions(inBar, foldable, reserved, args_.primaryAction, confirm, args_.menuItems);
    if (inBar) {
      ui::IconButtonData search;
      search.glyph = AppGlyphs::search();
      search.tooltip = textsAt(this).search();
      search.onPressed = [this] { openSearch(); };
      shown_.push_back(search);
      searchFirst = true;
    }
    shown_.insert(shown_.end(), f.kept.begin(), f.kept.end());
    overflow_ = f.overflow;
    searchGrouped = searchFirst && shown_.size() >= 2;
    for (QWidget* v : groupedButtons(shown_, searchGrouped ? &searchLeadView_ : nullptr,
                                     searchFirst ? &searchMotion() : nullptr))
      views.push_back(v);
    for (QWidget* v : groupedButtons(args_.selectionActions)) views.push_back(v);
    for (const auto& make : args_.trailing) {
      if (QWidget* v = make ? make() : nullptr) views.push_back(pressable(v));
    }
    if (!overflow_.empty()) views.push_back(overflowButton(overflow_, this));
  }

  // Under the search each view fades with the motion; the first one (the
  // search button or its group) swells as the search leaves it.
  if (inBar && !views.empty()) {
    SearchMotion* motion = &searchMotion();
    auto searching = [this] { return appBarState_ && appBarState_->searching(); };
    const double side = ui::sideOf(ui::TonalButtonSize::bar);
    for (std::size_t i = 0; i < views.size(); ++i) {
      if (i == 0 && searchFirst) {
        const double extent = searchGrouped ? 2 * side : side;
        const double collapse = searchGrouped ? side : 0;
        const bool standalone = !searchGrouped;
        views[i] = new SearchMotionWrap(
            motion,
            [this, extent, collapse, standalone](const SearchFrame& f) {
              const double k = std::min(0.25, 16 / std::max(1.0, extent - collapse * f.originMorph));
              double scale = 1 + (f.lift + f.actionSwell) * k;
              double dx = 0;
              if (standalone && origin_) {
                scale *= f.buttonScale;
                dx = origin_->toField() * f.shift;
              }
              return SearchMotionWrap::Look{f.lead, scale, dx};
            },
            views[i], true, searching);
        leadView_ = views[i];
      } else {
        views[i] = new SearchMotionWrap(
            motion, [](const SearchFrame& f) { return SearchMotionWrap::Look{f.actions, 1, 0}; }, views[i], true,
            searching);
      }
    }
  }

  std::vector<QWidget*> out;
  for (QWidget* v : ui::genActions(std::move(views)))
    out.push_back(isGap(v) ? v : presenceOf(ui::PresenceKind::item, v));
  return out;
}

QWidget* Scaffold::buildSearchField(bool docked) {
  ui::SearchFieldArgs a;
  a.controller = &query_;
  a.focusNode = searchFocus_.get();
  a.autofocus = !docked;
  a.glyph = AppGlyphs::search();
  if (docked) a.height = 48;
  a.onChanged = [this](const QString& text) {
    if (appBarState_ && appBarState_->onChanged) appBarState_->onChanged(text);
  };
  a.onSubmitted = [this] {
    if (appBarState_ && appBarState_->onSubmitted) appBarState_->onSubmitted();
  };
  return new ui::SearchField(std::move(a));
}

QWidget* Scaffold::buildFootRow() {
  const ui::IconButtonData& confirm = *args_.confirmAction;
  auto* cancel = new ui::TextButton(new ui::EmojiText(textsAt(this).cancel()), nullptr,
                                    [this] { closeSheet(); });
  QWidget* label = confirm.isLoading ? static_cast<QWidget*>(new ui::ActivityIndicator())
                                     : new ui::EmojiText(confirm.tooltip.value_or(QString()));
  auto* ok = new ui::TextButton(label, nullptr, confirm.isLoading ? nullptr : confirm.onPressed);
  auto* actions = new ui::AlertActions({cancel, ok}, std::nullopt, false);
  auto* row = new FillBox();
  row->setContentsMargins(16, 8, 16, 16);
  row->setChild(actions);
  row->setMinimumHeight(int(ui::measureWidget(actions, ui::BoxConstraints::loose(QSizeF(400, 200))).height()) + 24);
  return row;
}

}  // namespace quorvex::views
