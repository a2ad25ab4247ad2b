#include "app/views/scaffold.h"

#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/buttons/focus_traversal.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/sheets/sheet_viewport.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/view_moves.h"
#include "app/views/app_glyphs.h"
#include "app/views/bar_search.h"
#include "app/views/scaffold_parts.h"
#include "app/views/search_motion.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace quorvex::views {

using namespace scaffold_parts;

namespace {
using namespace std::chrono_literals;
}  // namespace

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
  // A click on the page takes the keys off a field; Tab passes the page
  // itself by, as it draws no ring.
  setFocusPolicy(Qt::ClickFocus);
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
  // The same body with new bar items (the dashboard at a width breakpoint)
  // keeps its frame when nothing else of it differs. A tab out of sight
  // (the logs page while the phone form has no tab for it) builds again
  // once it is shown or becomes the shown tab: built now, its whole frame
  // would go up again and every row of its body hear of its new place.
  if (frame_ && args_.body == oldBody && !isVisible() && !ui::PageActivityScope::isActiveOf(this)) {
    framePending_ = true;
  } else if (frame_) {
    rebuildFrame(args_.body == oldBody);
  }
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
    p.canGoBack = route->impliesAppBarDismissal();
  }
  // Built before it has a place: no view scope yet, and the next show or
  // dependency change decides again.
  p.mobile = hasViewScope() && ui::ViewScope::isMobileOf(this, true);
  return p;
}

void Scaffold::rebuildFrame(bool keepFrame) {
  if (building_) return;
  building_ = true;
  framePending_ = false;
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

  // Only the bar differs (the window crossed the phone width, the page got
  // a back button, new actions): the frame and the body in it stay and the
  // bar builds again. A new frame moves the body, and every view in it
  // hears of its new place and builds or lays itself out again. A page out
  // of sight builds the whole frame: its bar's lifted items stay behind
  // when only the bar's content goes.
  const FrameShape shape = frameShapeNow();
  // A new theme or page colour alone (the title the same) recolours the
  // frame it has: the bar it builds again bakes the new look in, and the
  // body's views hear of the theme themselves.
  FrameShape recoloured = frameShape_;
  recoloured.background = shape.background;
  if (keepFrame && frame_ && isVisible() && shape == recoloured && shape.plain()) {
    if (shape.background != frameShape_.background) frame_->setBackground(shape.background);
    frameShape_ = shape;
    frame_->setHideFoot(sorting_);
    rebuild();
    syncBackLayer();
    orderKeyStopsLater();
    building_ = false;
    return;
  }
  frameShape_ = shape;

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
  // A control of the body that has the keys keeps them: moved with the
  // focus, the body would hand it down the tab chain (to an open menu, the
  // old bar) on its way out.
  QPointer<QWidget> focused = QApplication::focusWidget();
  if (focused && bodyHost_->isAncestorOf(focused)) focused->clearFocus();
  else focused = nullptr;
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
  if (focused && focused->isVisible() && !QApplication::focusWidget()) focused->setFocus(Qt::OtherFocusReason);
  syncBackLayer();
  orderKeyStopsLater();
  building_ = false;
  // A sheet that fits its content measured this page before it had a frame
  // (a page built before it is placed): the views between here and the
  // sheet pass no layout request on, so the sheet hears of it directly.
  if (place_.inSheet) {
    updateGeometry();
    for (QWidget* up = parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
      ui::sendLayoutRequest(up);
      if (dynamic_cast<ui::SheetContent*>(up)) break;
    }
  }
}

Scaffold::FrameShape Scaffold::frameShapeNow() const {
  FrameShape f;
  f.inSheet = place_.inSheet;
  f.compact = form_.inBottomOrFormSheet;
  f.dockedSearch = form_.dockedSearch;
  f.footRow = form_.pop && form_.pop->showsFootActions;
  f.keywords = args_.keywords;
  f.background = args_.backgroundColor;
  f.resizeForKeyboard = args_.resizeForKeyboard;
  f.title = args_.title;
  return f;
}

void Scaffold::rebuild() {
  barRevision_.setValue(barRevision_.value() + 1);
  orderKeyStopsLater();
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
      // Leaving the search may close (and delete) the page.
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

void Scaffold::showEvent(QShowEvent* event) {
  ui::View::showEvent(event);
  if (!frame_) {
    rebuildFrame();
  } else {
    // Where the page is shown is known once it is in its route.
    const SheetPlace now = placeNow();
    if (framePending_ || now.canGoBack != place_.canGoBack || now.inSheet != place_.inSheet ||
        now.mobile != place_.mobile)
      rebuildFrame(true);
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
  const bool hidden = outOfSight();
  const SheetPlace now = placeNow();
  if (now.canGoBack != place_.canGoBack || now.inSheet != place_.inSheet || now.mobile != place_.mobile ||
      now.inBottomOrFormSheet != place_.inBottomOrFormSheet || look_.stale(this))
    framePending_ = true;
  if (!framePending_) return;
  // A tab out of sight builds its frame again when it is next shown (or
  // becomes the shown tab, before its picture is taken for the move).
  if (hidden) return;
  framePending_ = false;
  rebuildFrame(true);
}

bool Scaffold::outOfSight() {
  const bool active = ui::PageActivityScope::isActiveOf(this);
  return !active && !isVisible();
}

void Scaffold::layoutChildren() {
  if (frame_) frame_->setGeometry(rect());
}

namespace {

bool takesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus; }

}  // namespace

// The bar and the strip are built after the body they stand over (and a new
// frame moves the body to the end of the window's chain), while new widgets
// join the chain's end: left alone, Tab would cross the body before the bar.
void Scaffold::orderKeyStops() {
  orderPending_ = false;
  if (!frame_ || !bodyHost_) return;
  // A page's widgets follow it in the chain: it was made before them, or
  // moved with them into its window.
  std::vector<QWidget*> bar, strip;
  QWidget* firstBody = nullptr;
  bool misplaced = false;
  QWidget* const top = window();
  for (QWidget* w = nextInFocusChain(); w && w != top && w != this; w = w->nextInFocusChain()) {
    if (!takesTab(w) || !isAncestorOf(w)) continue;
    if (bodyHost_->isAncestorOf(w)) {
      if (!firstBody) firstBody = w;
      continue;
    }
    const bool inStrip = strip_ && strip_->isAncestorOf(w);
    if (!inStrip && !(barStack_ && barStack_->isAncestorOf(w))) continue;  // the foot stays after the body
    if (firstBody || (!inStrip && !strip.empty())) misplaced = true;
    (inStrip ? strip : bar).push_back(w);
  }
  if (!firstBody || !misplaced) return;
  bar.insert(bar.end(), strip.begin(), strip.end());
  QWidget* anchor = firstBody->previousInFocusChain();
  while (anchor && anchor != this && std::find(bar.begin(), bar.end(), anchor) != bar.end())
    anchor = anchor->previousInFocusChain();
  ui::placeInTabOrderAfter(anchor, bar);
}

void Scaffold::orderKeyStopsLater() {
  if (orderPending_) return;
  orderPending_ = true;
  QTimer::singleShot(0, this, [this] { orderKeyStops(); });
}

bool Scaffold::focusNextPrevChild(bool next) {
  orderKeyStops();
  return ui::View::focusNextPrevChild(next);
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
