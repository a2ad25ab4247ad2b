#include "app/views/scaffold.h"

#include "app/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>

#include "app/ui_toolkit/sheets/sheet_viewport.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/forms/search_field.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/view_moves.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/bar_item_presence.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/app_glyphs.h"
#include "app/views/scaffold_fold.h"
#include "app/views/bar_search.h"
#include "app/views/search_motion.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"

#include <QApplication>

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QResizeEvent>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvex::views {

namespace {

using namespace std::chrono_literals;

constexpr double kPressReach = 16;

// The toolkit's texts where the scaffold stands; English while it has no
// place yet (it is built again once it has one).
const ui::UiLocalizations& textsAt(const QWidget* context) {
  if (auto* scope = ui::Scope<ui::UiLocalizations>::nearest(context); scope && scope->value()) return *scope->value();
  return ui::UiLocalizations::english();
}


// A box that lays its one child over its area less its contents margins.
class FillBox : public ui::View {
 public:
  explicit FillBox(QWidget* parent = nullptr) : ui::View(parent) {}
  void setChild(QWidget* child) {
    child_ = child;
    child->setParent(this);
    child->setGeometry(contentsRect());
    child->show();
  }
  QWidget* child() const { return child_; }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QMargins m = contentsMargins();
    const double mw = m.left() + m.right(), mh = m.top() + m.bottom();
    if (!child_) return QSizeF(c.constrainWidth(mw), c.constrainHeight(mh));
    const ui::BoxConstraints inner{std::max(0.0, c.minWidth - mw), std::max(0.0, c.maxWidth - mw),
                                   std::max(0.0, c.minHeight - mh), std::max(0.0, c.maxHeight - mh)};
    const QSizeF s = ui::measureWidget(child_, inner);
    return QSizeF(c.constrainWidth(s.width() + mw), c.constrainHeight(s.height() + mh));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    place();
  }
  bool event(QEvent* event) override {
    // Its size follows the child's.
    if (event->type() == QEvent::LayoutRequest) {
      place();
      updateGeometry();
    }
    return ui::View::event(event);
  }
  void place() {
    if (child_) child_->setGeometry(contentsRect());
  }

 private:
  QPointer<QWidget> child_;
};

// The docked search's place at the page's foot: inside the bottom safe
// area, 16 from the sides and the bottom.
class DockedFoot : public FillBox {
 public:
  DockedFoot() { follow(); }

 protected:
  void dependenciesChanged() override {
    FillBox::dependenciesChanged();
    follow();
  }

 private:
  void follow() {
    const QMarginsF safe = ui::mediaDataOf(this).padding;
    auto side = [](double v) { return int(std::lround(16 + (std::isfinite(v) ? std::max(0.0, v) : 0.0))); };
    const QMargins m(side(safe.left()), 0, side(safe.right()), side(safe.bottom()));
    if (m == contentsMargins()) return;
    setContentsMargins(m);
    place();
    updateGeometry();
  }
};

// The bar's content: it is made before the bar is placed, so its button
// theme reads the app's theme again once it stands in the window.
class BarHolder : public FillBox {
 public:
  void setTheme(ui::TonalButtonTheme* theme) { theme_ = theme; }
  // The bar search layer over the bar.
  void setOverlay(QWidget* overlay) {
    overlay_ = overlay;
    overlay->setParent(this);
    overlay->setGeometry(rect());
    overlay->show();
    overlay->raise();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    FillBox::resizeEvent(event);
    if (overlay_) overlay_->setGeometry(rect());
  }
  void dependenciesChanged() override {
    FillBox::dependenciesChanged();
    if (theme_) theme_->rebuild();
  }

 private:
  QPointer<ui::TonalButtonTheme> theme_;
  QPointer<QWidget> overlay_;
};

// A bar presence and a pressed view each lay a layer effect on the widget
// they move; a widget holds one effect, so the presence gets a box of its own
// around the pressed view.
ui::BarItemPresence* presenceOf(ui::PresenceKind kind, QWidget* view) {
  auto* box = new FillBox();
  box->setChild(view);
  return new ui::BarItemPresence(kind, box);
}

QWidget* pressable(QWidget* child, bool enabled = true) {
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

// The first two as one group, each further one on its own. `first`, when
// given, learns the first button inside the group.
std::vector<QWidget*> groupedButtons(const std::vector<ui::IconButtonData>& actions, QPointer<QWidget>* first = nullptr,
                                     SearchMotion* lead = nullptr) {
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

}  // namespace

// ---- decisions --------------------------------------------------------------------

SheetForm sheetFormOf(const SheetPlace& place, bool hasConfirm, bool keepSearchInBar, bool hasSearch) {
  SheetForm form;
  form.inBottomOrFormSheet = place.inBottomOrFormSheet;
  if (hasSearch) {
    if (place.inBottomOrFormSheet) form.dockedSearch = true;
    else if (keepSearchInBar || place.inSideSheet) form.dockedSearch = false;
    else form.dockedSearch = place.mobile && place.canGoBack;
  }
  if (place.inSheet) {
    SheetPop pop;
    pop.closesSheet = !place.sheetHasNestedPages || !place.canGoBack;
    pop.showsFootActions = pop.closesSheet && place.inFormSheet && hasConfirm && !hasSearch;
    form.pop = pop;
  }
  return form;
}

LeadingKind leadingKindOf(const SheetPlace& place, const SheetForm& form) {
  if (!form.pop) return place.canGoBack ? LeadingKind::back : LeadingKind::none;
  if (form.pop->showsFootActions) return LeadingKind::none;
  return form.pop->closesSheet ? LeadingKind::close : LeadingKind::back;
}

int selectionSlots(std::size_t n) { return n == 0 ? 0 : 1 + static_cast<int>(n > 2 ? n - 2 : 0); }

ui::IconButtonData sortModeAction(QWidget* context, std::function<void()> onPressed, bool selected) {
  ui::IconButtonData d;
  d.glyph = AppGlyphs::sort();
  d.onPressed = std::move(onPressed);
  d.tooltip = context ? textsAt(context).sort() : ui::UiLocalizations::english().sort();
  d.isSelected = selected;
  return d;
}

// ---- Scaffold ----------------------------------------------------------------------

Scaffold::Scaffold(ScaffoldArgs args, QWidget* parent)
    : ui::View(parent),
      args_(std::move(args)),
      searchFocus_(std::make_unique<ui::FocusNode>()),
      leadingFade_(this, ui::AnimationController::Options{1.0, 200ms}) {
  appBarState_ = args_.searchState;
  titleLocale_ = AppLocalizations::localeName();
  loading_.setValue(args_.isLoading);
  // The body keeps one host across rebuilds: the sort flag is placed on it.
  auto* host = new FillBox();
  if (args_.body) host->setChild(args_.body);
  bodyHost_ = host;
  ui::SortModeScope::place(host, false);
  leadingFade_.addListener([this] { applyLeadingFade(); }, this);
  setFocusPolicy(Qt::StrongFocus);
  // On a window bar a field left empty closes the search. Checked after the
  // frame: a rebuilt bar hands the focus to its new field meanwhile.
  // Only a field that had the focus can lose it: one that never got it (a
  // window in the background) stays open.
  searchFocus_->addListener(
      [this] {
        const bool focused = searchFocus_->hasFocus();
        const bool lost = searchFocused_ && !focused;
        searchFocused_ = focused;
        if (!lost) return;
        ui::FrameScheduler::instance().addPostFrameCallback(
            [this](ui::Duration) {
              if (!appBarState_ || !appBarState_->searching() || compactBar_ || form_.dockedSearch) return;
              if (searchFocus_->hasFocus() || !query_.text().isEmpty()) return;
              handleExitSearching();
            },
            this);
        ui::FrameScheduler::instance().scheduleFrame();
      },
      this);
  if (qApp) qApp->installEventFilter(this);
  // Built without a place (a page made before it is pushed): the frame is
  // made once the scaffold is in its window.
  if (hasViewScope()) rebuildFrame();
}

Scaffold::~Scaffold() {
  if (qApp) qApp->removeEventFilter(this);
  // The frame's search fields and buttons use this object's controller,
  // focus node and motion: they go first, while those still exist. Frames
  // replaced earlier wait in deleteLater and go the same way.
  const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) delete child;
  frame_ = nullptr;
}

BarSearchLayer* Scaffold::barSearchLayer() const { return static_cast<BarSearchLayer*>(layer_.data()); }
KeywordStrip* Scaffold::keywordStrip() const { return static_cast<KeywordStrip*>(strip_.data()); }

SearchMotion& Scaffold::searchMotion() {
  if (!motion_) {
    motion_ = std::make_unique<SearchMotion>(this);
    motion_->addStatusListener(
        [this](ui::AnimationStatus status) {
          if (status != ui::AnimationStatus::completed) return;
          const bool shown = appBarState_ && appBarState_->searching();
          if (shown == searchShown_) return;
          searchShown_ = shown;
          rebuild();
        },
        this);
  }
  return *motion_;
}

void Scaffold::setArgs(ScaffoldArgs args) {
  // A page that sets new args as the user types (its results changed) keeps
  // the keys in the search field: hiding the old body or bar would hand the
  // focus to the next control, a result row.
  const bool typing = searchFocus_->hasFocus();
  QWidget* oldBody = args_.body;
  const bool wasSortable = args_.sortable;
  args_ = std::move(args);
  titleLocale_ = AppLocalizations::localeName();
  if (args_.searchState) {
    // The page's new state carries on with the query already running.
    appBarState_ = args_.searchState->withQuery(appBarState_ ? appBarState_->query : std::nullopt);
  } else {
    // Closed at once, no motion.
    appBarState_.reset();
    if (motion_) motion_->jumpTo(false);
    searchShown_ = false;
    openPending_ = false;
  }
  loading_.setValue(args_.isLoading);
  if (wasSortable && !args_.sortable && sorting_) {
    sorting_ = false;
    ui::SortModeScope::place(bodyHost_, false);
    leadingFade_.setValue(1);
  }
  if (args_.body != oldBody) {
    if (oldBody) {
      // Gone from the screen now, not at the next turn of the loop: until
      // then it would lie under the new body.
      oldBody->hide();
      oldBody->deleteLater();
    }
    if (args_.body) static_cast<FillBox*>(bodyHost_.data())->setChild(args_.body);
  }
  syncBackLayer();
  if (frame_) rebuildFrame();
  if (typing && appBarState_ && !searchFocus_->hasFocus()) searchFocus_->requestFocus();
}

bool Scaffold::hasViewScope() const {
  return ui::ScopeBase::find(this, typeid(ui::ViewScope)) != nullptr &&
         ui::Scope<ui::UiLocalizations>::nearest(this) != nullptr;
}

SheetPlace Scaffold::placeNow() {
  SheetPlace p;
  const ui::ScaffoldSurface surface = ui::ScaffoldSurface::of(this);
  p.inSheet = surface.inSheet;
  p.inBottomOrFormSheet = surface.compactSheet;
  if (surface.provider) {
    p.inSideSheet = surface.provider->type == ui::SheetType::sideSheet;
    p.inFormSheet = surface.provider->type == ui::SheetType::formSheet;
    p.sheetHasNestedPages = static_cast<bool>(surface.provider->nestedPop);
  }
  if (ui::Route* route = ui::Route::of(this)) {
    // An active route below, or local history that implies a dismissal.
    p.canGoBack = !route->isFirst() || route->willHandlePopInternally();
  }
  // Built before it has a place: no view scope yet, and the next show or
  // dependency change decides again.
  p.mobile = hasViewScope() && ui::ViewScope::isMobileOf(this, true);
  return p;
}

bool Scaffold::searchInBar() const { return appBarState_.has_value() && !form_.dockedSearch; }

void Scaffold::rebuildFrame() {
  if (building_) return;
  building_ = true;
  look_.take(this);
  if (args_.titleText) {
    args_.title = args_.titleText();
  } else if (const QString now = AppLocalizations::localeName(); now != titleLocale_) {
    if (args_.title)
      if (auto again = currentAppLocalizations().retranslated(*args_.title, titleLocale_)) args_.title = *again;
    titleLocale_ = now;
  }
  place_ = placeNow();
  form_ = sheetFormOf(place_, args_.confirmAction.has_value(), args_.keepSearchInBar, args_.searchState.has_value());
  compactBar_ = ui::isCompactBar(this, place_.mobile);
  leading_ = leadingKindOf(place_, form_);

  ui::OrmellScaffoldArgs frameArgs;
  ui::ScaffoldBarArgs barArgs;
  barArgs.compact = form_.inBottomOrFormSheet;
  barArgs.listenable = &barRevision_;
  barArgs.loading = &loading_;
  barArgs.color = args_.backgroundColor;
  barArgs.builder = [this](QWidget* context) { return buildBar(context); };
  frameArgs.bar = new ui::ScaffoldBar(std::move(barArgs));
  // The body and its box move out and into the new frame: they learn where
  // they land once, when they are in it, not on every step of the way.
  std::optional<ui::ScopedRelocation> relocation;
  relocation.emplace();
  bodyHost_->setParent(nullptr);
  frameArgs.body = bodyHost_;
  if (args_.keywords) {
    frameArgs.listenable = args_.keywords;
    frameArgs.headerBuilder = [this](QWidget*) { return buildKeywords(); };
  }
  docked_ = nullptr;
  if (form_.dockedSearch) {
    ui::IconButtonData cancel;
    cancel.glyph = AppGlyphs::close();
    cancel.tooltip = textsAt(this).cancel();
    cancel.onPressed = [this] {
      clearSearch();
      searchFocus_->unfocus();
    };
    auto* docked = new DockedSearch(buildSearchField(true), barButton(cancel), searchFocus_.get(), &query_);
    new ui::TonalButtonTheme(docked, {false, ui::LiquidGlassScope::of(this), ui::TonalButtonSize::docked});
    auto* foot = new DockedFoot();
    foot->setChild(docked);
    docked_ = foot;
  }
  frameArgs.foot = docked_;
  frameArgs.hideFoot = sorting_;
  frameArgs.footHeight = 64;
  footRow_ = form_.pop && form_.pop->showsFootActions ? buildFootRow() : nullptr;
  frameArgs.footer = footRow_;
  frameArgs.background = args_.backgroundColor;
  frameArgs.avoidKeyboard = args_.resizeForKeyboard;

  // A new frame shows every view it is given, hidden ones too: the page's
  // body (whose empty panel or rows may be hidden on purpose) joins it
  // only once it is built.
  QPointer<QWidget> body = args_.body;
  auto* bodyBox = static_cast<FillBox*>(bodyHost_.data());
  if (body && body->parentWidget() == bodyBox) {
    body->hide();
    body->setParent(this);
  }
  ui::OrmellScaffold* old = frame_;
  frame_ = new ui::OrmellScaffold(std::move(frameArgs), this);
  if (body) bodyBox->setChild(body);
  relocation.reset();
  frame_->setGeometry(rect());
  frame_->show();
  if (old) {
    old->hide();
    old->deleteLater();
  }
  syncBackLayer();
  building_ = false;
  // A sheet that fits its content measured this page before it had a frame
  // (a page built before it is placed): the views between here and the
  // sheet pass no layout request on, so the sheet hears of it directly.
  if (place_.inSheet) {
    updateGeometry();
    for (QWidget* up = parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
      QEvent request(QEvent::LayoutRequest);
      QCoreApplication::sendEvent(up, &request);
      if (dynamic_cast<ui::SheetContent*>(up)) break;
    }
  }
}

QWidget* Scaffold::buildKeywords() {
  strip_ = nullptr;
  if (!args_.keywords || args_.keywords->value().empty()) return nullptr;
  auto* strip = new KeywordStrip(args_.keywords->value());
  strip_ = strip;
  auto* box = new FillBox();
  box->setContentsMargins(0, 4, 0, 16);
  box->setChild(strip);
  box->setFixedHeight(int(ui::sideOf(ui::TonalButtonSize::section)) + 20);
  return box;
}

void Scaffold::rebuild() { barRevision_.setValue(barRevision_.value() + 1); }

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

std::optional<QRectF> Scaffold::rectInBar(const QWidget* view) const {
  if (!view || !barStack_ || view->width() <= 0 || view->height() <= 0) return std::nullopt;
  // While a route moves, the bar's items may be drawn from a layer over the
  // window rather than inside the bar: measured on screen either way.
  if (view->window() != barStack_->window()) return std::nullopt;
  const QPoint at = barStack_->isAncestorOf(view)
                        ? view->mapTo(barStack_.data(), QPoint(0, 0))
                        : barStack_->mapFromGlobal(view->mapToGlobal(QPoint(0, 0)));
  return QRectF(at, QSizeF(view->size()));
}

bool Scaffold::barLaidOut() const { return barStack_ && barStack_->width() > 0 && rectInBar(leadView_).has_value(); }

std::optional<SearchOrigin> Scaffold::measureOrigin() const {
  const std::optional<QRectF> lead = rectInBar(leadView_);
  if (!lead) return std::nullopt;
  return searchOriginOf(*lead, rectInBar(searchLeadView_), rectInBar(leadingBox_), ui::sideOf(ui::TonalButtonSize::bar));
}

void Scaffold::startSearchMove() {
  const bool searching = appBarState_ && appBarState_->searching();
  searchShown_ = false;
  SearchMotion& motion = searchMotion();
  if (ui::motionDuration(this, std::chrono::seconds(1)) == ui::Duration{0}) {
    motion.jumpTo(searching);
    searchShown_ = searching;
    return;
  }
  motion.moveTo(searching, searchReturnOf(origin_, compactBar_));
}

void Scaffold::openSearch() {
  if (!appBarState_ || appBarState_->searching()) return;
  if (form_.dockedSearch || !frame_) {
    if (form_.dockedSearch) searchFocus_->requestFocus();
    else openPending_ = true;  // opened once the bar stands in its window
    return;
  }
  // The origin is measured from the bar as laid out: wait for its layout.
  if (!barLaidOut()) {
    if (openPending_) return;
    openPending_ = true;
    ui::FrameScheduler::instance().addPostFrameCallback(
        [this](ui::Duration) {
          if (!openPending_) return;
          openPending_ = false;
          if (++openTries_ > 30) return;  // the bar never got laid out
          openSearch();
        },
        this);
    ui::FrameScheduler::instance().scheduleFrame();
    return;
  }
  openPending_ = false;
  origin_ = measureOrigin();
  appBarState_ = appBarState_->withQuery(QString());  // opening calls no one
  startSearchMove();
  syncBackLayer();
  rebuild();
}

void Scaffold::clearSearch() {
  query_.setText(QString());
  if (appBarState_ && appBarState_->onChanged) appBarState_->onChanged(QString());
}

void Scaffold::handleExitSearching() {
  if (!appBarState_ || !appBarState_->searching()) return;
  if (origin_ && layer_) {
    if (auto field = rectInBar(barSearchLayer()->fieldBox())) origin_ = origin_->withField(field);
  }
  clearSearch();
  searchFocus_->unfocus();
  appBarState_ = appBarState_->withQuery(std::nullopt);
  startSearchMove();
  syncBackLayer();
  rebuild();
  // The bar has its actions again after the frame: measure where the
  // search goes back to, keeping the old origin when that fails.
  ui::FrameScheduler::instance().addPostFrameCallback(
      [this](ui::Duration) {
        const std::optional<QRectF> field = origin_ ? origin_->field : std::nullopt;
        if (auto measured = measureOrigin()) origin_ = measured->withField(field);
      },
      this);
  ui::FrameScheduler::instance().scheduleFrame();
}

void Scaffold::setSorting(bool sorting) {
  if (sorting && !args_.sortable) return;
  if (sorting_ == sorting) return;
  sorting_ = sorting;
  ui::SortModeScope::place(bodyHost_, sorting_);
  leadingFade_.setDuration(ui::motionDuration(this, 200ms));
  if (sorting_) leadingFade_.reverse();
  else leadingFade_.forward();
  if (frame_) frame_->setHideFoot(sorting_);
  syncBackLayer();
  rebuild();
}

void Scaffold::syncBackLayer() {
  // While searching or sorting, the platform's back leaves both.
  const bool wanted = sorting_ || (appBarState_ && appBarState_->searching() && !form_.dockedSearch);
  if (wanted && !backLayer_) {
    backLayer_ = new ui::BackLayerScope(this, [this] {
      QPointer<Scaffold> self(this);
      backLayer_ = nullptr;
      handleExitSearching();
      if (self) setSorting(false);
    });
  } else if (!wanted && backLayer_) {
    backLayer_->deleteLater();
    backLayer_ = nullptr;
  }
}

void Scaffold::goBack() {
  if (place_.inSheet && place_.sheetHasNestedPages) {
    ui::safeNestedPop(this);
    return;
  }
  if (ui::Navigator* navigator = ui::Navigator::maybeOf(this)) navigator->maybePop();
}

void Scaffold::closeSheet() {
  const ui::ScaffoldSurface surface = ui::ScaffoldSurface::of(this);
  if (surface.provider && surface.provider->popSheet) {
    surface.provider->popSheet(QVariant());
    return;
  }
  if (ui::safeNestedPop(this)) return;
  // A plain form sheet offers no pop of its own: its route goes, as
  // Escape takes it.
  ui::Route* route = ui::Route::of(this);
  if (route && route->isCurrent() && route->navigator()) route->navigator()->maybePop();
}

bool Scaffold::isFrontmost() const {
  auto* self = const_cast<Scaffold*>(this);
  if (!ui::PageActivityScope::isActiveOf(self)) return false;
  const QWidget* w = this;
  while (w) {
    ui::Route* route = ui::Route::of(w);
    if (!route) break;
    if (!route->isCurrent()) return false;
    const QWidget* navigator = route->navigator();
    w = navigator ? navigator->parentWidget() : nullptr;
  }
  return true;
}

bool Scaffold::handleSearchShortcut(QKeyEvent* event) {
  if (event->key() != Qt::Key_F || !(event->modifiers() & Qt::ControlModifier)) return false;
  if (!appBarState_ || sorting_ || !isVisible() || !isFrontmost()) return false;
  if (appBarState_->searching() || form_.dockedSearch) {
    searchFocus_->requestFocus();
    query_.setSelection(ui::TextSelection{0, static_cast<int>(query_.text().size())});
  } else {
    openSearch();
  }
  event->accept();
  return true;
}

bool Scaffold::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched && watched->isWidgetType()) {
    auto* target = static_cast<QWidget*>(watched);
    // Once per key: the first widget the key reaches inside this window.
    if (target->window() == window() && handleSearchShortcut(static_cast<QKeyEvent*>(event))) return true;
  }
  return ui::View::eventFilter(watched, event);
}

void Scaffold::showEvent(QShowEvent* event) {
  ui::View::showEvent(event);
  if (!frame_) {
    rebuildFrame();
  } else {
    // Where the page is shown is known once it is in its route.
    const SheetPlace now = placeNow();
    if (now.canGoBack != place_.canGoBack || now.inSheet != place_.inSheet || now.mobile != place_.mobile) rebuildFrame();
  }
  if (openPending_) {
    openPending_ = false;
    openSearch();
  }
}

void Scaffold::dependenciesChanged() {
  ui::View::dependenciesChanged();
  if (building_) return;
  if (!frame_) {
    if (hasViewScope()) rebuildFrame();
    return;
  }
  const SheetPlace now = placeNow();
  if (now.canGoBack != place_.canGoBack || now.inSheet != place_.inSheet || now.mobile != place_.mobile ||
      now.inBottomOrFormSheet != place_.inBottomOrFormSheet || look_.stale(this))
    rebuildFrame();
}

void Scaffold::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  if (frame_) frame_->setGeometry(rect());
}

QSizeF Scaffold::measure(const ui::BoxConstraints& c) const {
  return frame_ ? ui::measureWidget(frame_, c) : ui::View::measure(c);
}

namespace {
ScaffoldArgs plainArgs(QString title, QWidget* body) {
  ScaffoldArgs args;
  args.title = std::move(title);
  args.body = body;
  return args;
}
}  // namespace

BaseScaffold::BaseScaffold(QString title, QWidget* body, QWidget* parent)
    : Scaffold(plainArgs(std::move(title), body), parent) {}

BaseScaffold::BaseScaffold(std::function<QString()> title, QWidget* body, QWidget* parent)
    : Scaffold(
          [&] {
            ScaffoldArgs args = plainArgs(title ? title() : QString(), body);
            args.titleText = std::move(title);
            return args;
          }(),
          parent) {}

}  // namespace quorvex::views
