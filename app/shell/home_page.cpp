#include "app/shell/home_page.h"

#include "app/pages/editor/editor_route.h"
#include "app/pages/editor/quick_edit_editor.h"

#include "app/common/scheduler.h"
#include "app/l10n/app_localizations.h"
#include "app/models/app_settings.h"
#include "app/models/enums.h"
#include "app/pages/profiles/profiles_view.h"
#include "app/pages/profiles/custom_editors/group_members_page.h"
#include "app/pages/proxies/proxies_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/shell/app_sidebar_container.h"
#include "app/shell/home_page_view.h"
#include "app/shell/home_shell.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/debug_samples.h"
#include "app/pages/mitm/mitm_routes.h"
#include "app/views/page_glyphs.h"
#include "app/pages/tools/custom_proxies/custom_proxies_routes.h"
#include "app/pages/tools/tools_routes.h"
#include "app/pages/tools/theme/theme_routes.h"
#include "app/pages/records/record_routes.h"
#include "app/pages/resources/resources_routes.h"
#include "app/pages/settings/settings_routes.h"
#include "app/views/forms/form_samples.h"
#include "app/views/route_table.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/profiles_card.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <map>

namespace quorvex {

namespace {

using ui::GlyphRole;

QString keyOf(PageLabel label) { return QString::fromLatin1(enumName(label).data(), int(enumName(label).size())); }

std::optional<PageLabel> labelOfKey(const QString& key) { return enumFromName<PageLabel>(key.toStdString()); }

const AppLocalizations& homeTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

SidebarViewMode sidebarModeOf(ViewMode mode) {
  switch (mode) {
    case ViewMode::mobile: return SidebarViewMode::mobile;
    case ViewMode::laptop: return SidebarViewMode::laptop;
    case ViewMode::desktop: return SidebarViewMode::desktop;
  }
  return SidebarViewMode::desktop;
}

}  // namespace

QString homePageTitle(PageLabel label, const AppLocalizations& t) {
  switch (label) {
    case PageLabel::dashboard: return t.dashboard();
    case PageLabel::proxies: return t.proxies();
    case PageLabel::profiles: return t.profiles();
    case PageLabel::tools: return t.tools();
    case PageLabel::logs: return t.logs();
    case PageLabel::requests: return t.requests();
    case PageLabel::resources: return t.resources();
    case PageLabel::dns: return t.dnsQueries();
  }
  return {};
}

ui::GlyphPtr homePageGlyph(const std::string& name) { return views::pageGlyph(name); }

void registerAppRoutes() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  // Every destination is a route of its family.
  registerEditorRoutes();
  pages::registerProfilesRoutes();
  pages::registerCustomEditorRoutes();
  pages::registerProxiesRoutes();
  pages::registerRecordRoutes();
  pages::registerMitmRoutes();
  pages::registerDashboardRoutes();
  pages::registerSettingsRoutes();
  pages::registerResourcesRoutes();
  pages::registerToolsRoutes();
  pages::registerThemeRoutes();
  pages::registerCustomProxiesRoutes();
  views::registerDebugRoutes();
  views::registerFormRoutes();
}

void installHomeNavigation(state::Container& container) {
  registerAppRoutes();
  state::Container* cells = &container;
  views::setQuickEditPageBuilder([cells](QString title, std::shared_ptr<views::QuickEditSession> session) {
    return quickEditEditorPage(views::AppServices{*cells}, std::move(title), std::move(session));
  });
  state::setNavigation(std::make_shared<const state::Navigation>([cells](PageLabel label) {
    state::Navigation::Page page;
    page.glyph = std::string(enumName(label));
    const std::string name(enumName(label));
    page.builder = [cells, name](QWidget* parent) -> QWidget* {
      const views::RouteEntry* entry = views::routeTable().find(name);
      QWidget* built = entry ? entry->builder(views::AppServices{*cells}, views::RouteArgs{}) : nullptr;
      if (built && parent) built->setParent(parent);
      return built;
    };
    return page;
  }));
}

// --- home page ---------------------------------------------------------------

// --- back ---------------------------------------------------------------------

HomeBackScopeContainer::HomeBackScopeContainer(HomePage* home)
    : ui::PopGuard(home), home_(home), homeObject_(home) {
  watchNavigator();
}

void HomeBackScopeContainer::watchNavigator() {
  ui::Navigator* navigator = route() ? route()->navigator() : nullptr;
  if (navigator == navigator_) return;
  if (navigator_) navigator_->removeEventFilter(this);
  navigator_ = navigator;
  navigatorObject_ = navigator;
  // Which key asked for Back is seen here before the navigator acts on it.
  if (navigator_) navigator_->installEventFilter(this);
}

bool HomeBackScopeContainer::eventFilter(QObject* watched, QEvent* event) {
  // The guard follows the home page into its route.
  ui::PopGuard::eventFilter(watched, event);
  if (watched == homeObject_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) watchNavigator();
  if (watched == navigatorObject_) {
    if (event->type() == QEvent::KeyPress) systemBack_ = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Back;
    else if (event->type() == QEvent::MouseButtonRelease) systemBack_ = false;
  }
  return false;
}

void HomeBackScopeContainer::onPopInvoked(bool didPop, const QVariant&) {
  const bool close = systemBack_;
  systemBack_ = false;
  if (didPop || !home_) return;
  home_->handleBack(close);
}

HomePage::HomePage(state::Container& container, QWidget* parent)
    : ui::View(parent), container_(container), back_(new HomeBackScopeContainer(this)) {
  size_ = container_.listen(
      state::viewSizeProvider,
      [this](const state::ViewSize* before, const state::ViewSize& size) {
        viewSized(size.width, size.height, before != nullptr);
      },
      true);
  syncOpaque();
}

HomePage::~HomePage() {
  navigation_.reset();
  settings_.reset();
  size_.reset();
}

bool HomePage::framed() const { return frame_ && !frame_->isHidden(); }

void HomePage::viewSized(double width, double height, bool changing) {
  const bool sized = width > 0 && height > 0;
  if (sized && !frame_ && changing) {
    // Told while the size is still changing, the navigation state has not
    // seen it yet: built now, the pages would be made for the layout of the
    // old size (the mobile one for none) and all wrapped again a turn
    // later. They are built once the change has gone through.
    if (!buildPosted_) {
      buildPosted_ = true;
      QPointer<HomePage> self(this);
      scheduler().post([self] {
        if (!self) return;
        self->buildPosted_ = false;
        const state::ViewSize& now = self->container_.read(state::viewSizeProvider);
        self->viewSized(now.width, now.height, false);
      });
    }
    return;
  }
  if (sized && !frame_) build();
  // A window without a size (minimised at start) gets only the page colour.
  if (frame_) frame_->setVisible(sized);
  update();
}

void HomePage::build() {
  pages_ = new HomePageView;
  shell_ = new HomeShell(pages_);
  frame_ = new AppSidebarContainer(shell_, this);
  frame_->setGeometry(rect());
  shell_->onToPage = [this](const QString& key) {
    if (auto label = labelOfKey(key)) toPage(*label);
  };
  pages_->onSwiped = [this](const QString& key) {
    if (auto label = labelOfKey(key)) toPage(*label);
  };
  frame_->onSelected = [this](int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < items_.size()) toPage(items_[std::size_t(index)].label);
  };
  frame_->onExpandedChanged = [this](bool expanded) {
    container_.notifier(state::appSettingProvider).update([expanded](const AppSettingProps& props) {
      AppSettingProps next = props;
      next.sidebarExpanded = expanded;
      return next;
    });
  };
  frame_->onSideWidth = [this](double width) { container_.notifier(state::sideWidthProvider).setValue(width); };
  navigation_ = container_.listen(
      state::navigationStateProvider,
      [this](const state::NavigationState*, const state::NavigationState& s) { apply(s); }, true);
  // The layout settings are no part of the navigation state.
  settings_ = container_.listen(state::appSettingProvider, [this](const AppSettingProps* before, const AppSettingProps& now) {
    if (before && before->floatingNavigationBar == now.floatingNavigationBar && before->tabAnimation == now.tabAnimation &&
        before->sidebarExpanded == now.sidebarExpanded)
      return;
    apply(container_.read(state::navigationStateProvider));
  });
  frame_->show();
}

void HomePage::toPage(PageLabel label) { container_.notifier(state::currentPageLabelProvider).setValue(label); }

void HomePage::apply(const state::NavigationState& s) {
  const AppSettingProps& settings = container_.read(state::appSettingProvider);
  const bool mobile = s.viewMode == ViewMode::mobile;
  const bool crossed = mobile_ && *mobile_ != mobile;
  mobile_ = mobile;
  if (crossed && !formFocus_.empty()) returnFormFocus(2);
  const AppLocalizations& texts = homeTexts(this);

  std::vector<PageLabel> labels;
  std::vector<HomePageEntry> entries;
  std::vector<HomeShellItem> shellItems;
  std::vector<ui::SidebarDestination> destinations;
  titles_.clear();
  for (const auto& item : s.navigationItems) {
    labels.push_back(item.label);
    const PageLabel label = item.label;
    auto builder = item.builder;
    entries.push_back({keyOf(label), [builder]() -> QWidget* {
                         // A destination whose family gave no page shows an empty one.
                         if (QWidget* built = builder ? builder(nullptr) : nullptr) return built;
                         return new QWidget();
                       }});
    const ui::GlyphPtr glyph = homePageGlyph(item.glyph);
    const QString title = homePageTitle(label, texts);
    shellItems.push_back({keyOf(label), glyph, title});
    destinations.push_back({glyph, title});
    titles_.push_back(title);
  }
  items_ = s.navigationItems;
  const int current = static_cast<int>(s.currentIndex);

  pages_->setFade(settings.tabAnimation == TabAnimation::fade);
  if (!appliedOnce_ || labels != labels_) {
    // Another set or order of pages: no animation, straight to the shown
    // one, in the new layout (the pages leaving are not made for it).
    pages_->setEntries(std::move(entries), keyOf(s.pageLabel), mobile);
    labels_ = std::move(labels);
  } else {
    pages_->setMobile(mobile);
    if (shown_ != s.pageLabel) pages_->toPage(keyOf(s.pageLabel));
  }
  shown_ = s.pageLabel;
  appliedOnce_ = true;

  shell_->setItems(std::move(shellItems), current);
  shell_->setLayout(mobile, settings.floatingNavigationBar);
  frame_->setDestinations(std::move(destinations), current);
  frame_->setViewMode(sidebarModeOf(s.viewMode));
  frame_->setExpandedSetting(settings.sidebarExpanded);
}

void HomePage::handleBack(bool close) {
  // The shown page's own navigator (wide layouts); none in the mobile one.
  FadeTabPage* page = pages_ && shown_ ? pages_->page(keyOf(*shown_)) : nullptr;
  ui::Navigator* navigator = page ? ui::Navigator::maybeOf(page->content()) : nullptr;
  if (navigator && navigator->canPop()) {
    navigator->maybePop();
    return;
  }
  if (close && onBackClose_) onBackClose_();
}

void HomePage::keyPressEvent(QKeyEvent* event) {
  // The platform's Back key that no page navigator took. Escape stays a
  // pop inside pages only: on a desktop it must not hide the window.
  if (event->key() == Qt::Key_Back) {
    handleBack();
    event->accept();
    return;
  }
  ui::View::keyPressEvent(event);
}

void HomePage::resizeEvent(QResizeEvent* event) {
  // Before the size reaches the cells and the forms change over.
  noteFormFocus();
  ui::View::resizeEvent(event);
  if (frame_) frame_->setGeometry(rect());
}

void HomePage::noteFormFocus() {
  if (formSwitching_) return;
  QWidget* focus = QApplication::focusWidget();
  // Still where the last crossing put it: the control before that stands,
  // so that crossing back finds it again.
  if (focus && focus == formPlaced_) return;
  formPlaced_ = nullptr;
  formFocus_ = focus && window()->isAncestorOf(focus) ? ui::FocusSpot::of(focus) : ui::FocusSpot();
}

// Once the new form's pages stand (a frame or two after the crossing).
void HomePage::returnFormFocus(int frames) {
  formSwitching_ = true;
  QPointer<HomePage> self(this);
  ui::FrameScheduler::instance().addPostFrameCallback(
      [self, frames](ui::Duration) {
        if (!self) return;
        if (frames > 1) {
          self->returnFormFocus(frames - 1);
          return;
        }
        self->formSwitching_ = false;
        if (!ui::FocusMovedByKey::instance().moved()) return;
        if (QWidget* target = self->formFocus_.target()) {
          if (QApplication::focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
          self->formPlaced_ = target;
        }
      },
      this);
  ui::FrameScheduler::instance().scheduleFrame();
}

// It fills all of itself with the page colour, so the window's own fill
// under it is left out; the frame, filled the same, covers it in turn.
void HomePage::syncOpaque() {
  setAttribute(Qt::WA_OpaquePaintEvent, ui::colorScheme(this)->surface.alpha >= 1);
}

void HomePage::dependenciesChanged() {
  syncOpaque();
  ui::View::dependenciesChanged();
}

void HomePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::colorScheme(this)->surface.toQColor());
}

}  // namespace quorvex
