#include "app/pages/profiles/custom/custom_profile_view.h"

#include "app/common/app_exception.h"
#include "app/common/file_helpers.h"
#include "app/features/import/custom_import.h"
#include "app/l10n/app_localizations.h"
#include "app/net/request.h"
#include "app/pages/profiles/custom/custom_glyphs.h"
#include "app/pages/profiles/profiles_pages.h"
#include "app/pages/profiles/custom_editors/custom_rules_view.h"
#include "app/pages/profiles/custom/custom_providers_view.h"
#include "app/pages/profiles/custom/proxy_dialers_view.h"
#include "app/pages/profiles/custom/proxy_groups_section.h"
#include "app/providers/actions/custom_import_action.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_profile_issues_state.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/rule_lists.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/custom_profile_entry.h"
#include "app/views/error_banner.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/forms/page_column.h"
#include "app/views/list_item.h"
#include "app/views/null_status_illustration.h"
#include "app/views/profile_rename.h"
#include "app/views/record_views.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/settings_pages.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTimer>

namespace quorvex::pages {

namespace {

const AppLocalizations& customTexts() { return currentAppLocalizations(); }

QString customQs(const std::string& s) { return QString::fromStdString(s); }

// What a body that inflates past the import's cap fails with.
MessageException tooLargeImport() {
  const std::string limit = "The file is larger than " + std::to_string(CustomImportCaps::maxBytes / (1024 * 1024)) + " MB";
  return MessageException(customImportMessage(CustomImportException(CustomImportIssue::unreadable, {}, limit)));
}

}  // namespace

Task<QVariant> pushCustomPage(QWidget* context, std::function<QWidget*()> builder) {
  if (ui::isSheetPage(context)) return ui::showInSheet(context, std::move(builder));
  return ui::pushPage(context, std::move(builder));
}

// ---- the editor ----

CustomProfileView::CustomProfileView(views::AppServices services, Int profileId, bool isNew, QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId), isNew_(isNew), bindings_(services.cells) {
  views::ProfileIdProvider::place(this, profileId_);
  initialProfile_ = state::profileWithId(services_.cells.read(state::profilesProvider), profileId_);
  hold_ = new ui::ArrivalHold(this, false);
  overview_ = new CustomProfileOverview(services_, profileId_);
  groups_ = new CustomProxyGroupsSection(services_, profileId_, overview_);
  ui::NullStatusSwitcher::Parts parts;
  parts.content = groups_;
  parts.loading = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::profile));
  parts.deferLoading = true;
  switcher_ = new ui::NullStatusSwitcher(parts, true, false, false);
  views::ScaffoldArgs a;
  a.body = switcher_;
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
  setFocusProxy(scaffold_);

  const Int id = profileId_;
  bindings_.watchField(
      state::profilesProvider,
      [id](const state::ProfileList& l) -> std::optional<std::string> {
        const std::optional<Profile> p = state::profileWithId(l, id);
        if (!p) return std::nullopt;
        return p->realLabel();
      },
      [this](const auto&) {
        if (bound_) rebuildBar();
      });
  auto changed = [this](const auto&) {
    if (bound_) refresh();
  };
  bindings_.watchField(
      state::customProfileDataProvider(id), [](const std::optional<CustomProfileData>& d) { return d.has_value(); },
      changed);
  bindings_.watchField(
      state::profileRulesProvider(id), [](const auto& v) { return v.data != nullptr; }, changed);
  // Loaded for the leave checks, read when needed.
  bindings_.watch(state::proxyGroupsProvider(id), [](const auto&) {});
  bindings_.watch(state::proxyDialersProvider(id), [](const auto&) {});

  if (isNew_) {
    new ui::PopGuard(
        this, [this](QWidget*) -> Task<bool> { return nameBeforeLeaving(); },
        [this]() -> Task<void> { return discardIfUntouched(); });
  }
  bound_ = true;
  refresh();
}

CustomProfileView::~CustomProfileView() {
  deactivate();
  bindings_.clear();
  const Int id = profileId_;
  if (discardOnDispose_) {
    // Later, not awaited: the page is gone by then.
    ProfilesAction* action = &services_.action(state::profilesActionProvider);
    QTimer::singleShot(0, QCoreApplication::instance(), [action, id] { detach(action->deleteProfile(id)); });
  } else if (!discarded_ && changedOnLeave_) {
    ProfilesAction* action = &services_.action(state::profilesActionProvider);
    SetupAction* setup = services_.cells.read(state::setupActionProvider);
    QTimer::singleShot(0, QCoreApplication::instance(), [action, setup, id] {
      action->touchProfile(id);
      if (setup) setup->autoApplyProfile();
    });
  }
}

std::optional<Profile> CustomProfileView::profileNow() const {
  return state::profileWithId(services_.cells.read(state::profilesProvider), profileId_);
}

custom_profiles::EditorInputs CustomProfileView::inputs() const {
  custom_profiles::EditorInputs in;
  in.profile = profileNow();
  in.data = services_.cells.read(state::customProfileDataProvider(profileId_));
  const auto& rules = services_.cells.read(state::profileRulesProvider(profileId_));
  if (rules.data) in.rules = *rules.data;
  return in;
}

bool CustomProfileView::isUntouched() const {
  const std::optional<Profile> p = profileNow();
  custom_profiles::TouchState s;
  s.ready = ready_;
  s.importing = importing_;
  s.profile = p ? &*p : nullptr;
  s.initialLabel = initialProfile_ ? initialProfile_->label : std::string();
  const auto& groups = services_.cells.read(state::proxyGroupsProvider(profileId_));
  if (groups.data) s.groupCount = groups.data->size();
  const auto& rules = services_.cells.read(state::profileRulesProvider(profileId_));
  if (rules.data) s.ruleCount = rules.data->size();
  return custom_profiles::isUntouched(s);
}

bool CustomProfileView::isEmpty() const {
  const std::optional<Profile> p = profileNow();
  custom_profiles::EmptyState s;
  s.profile = p ? &*p : nullptr;
  const auto& groups = services_.cells.read(state::proxyGroupsProvider(profileId_));
  if (groups.data) s.groupCount = groups.data->size();
  const auto& rules = services_.cells.read(state::profileRulesProvider(profileId_));
  if (rules.data) s.ruleCount = rules.data->size();
  const auto& dialers = services_.cells.read(state::proxyDialersProvider(profileId_));
  if (dialers.data) s.dialerCount = dialers.data->size();
  return custom_profiles::isEmpty(s);
}

bool CustomProfileView::needsNameBeforeLeaving() const {
  const std::optional<Profile> p = profileNow();
  return p && initialProfile_ && p->label == initialProfile_->label && !isUntouched();
}

Task<bool> CustomProfileView::nameBeforeLeaving() {
  if (!needsNameBeforeLeaving()) co_return true;
  const Profile p = *profileNow();
  auto renaming = views::renameProfile(this, services_, p, true);
  co_await renaming;
  co_return true;
}

Task<void> CustomProfileView::discardIfUntouched() {
  if (!isNew_ || discarded_ || !isUntouched()) co_return;
  discarded_ = true;
  ProfilesAction& action = services_.action(state::profilesActionProvider);
  auto deleting = services_.run([&action, id = profileId_] { return action.deleteProfile(id); });
  co_await deleting;
}

void CustomProfileView::deactivate() {
  if (deactivated_) return;
  deactivated_ = true;
  discardOnDispose_ = isNew_ && !discarded_ && isUntouched();
  changedOnLeave_ = openedInputs_ && !(*openedInputs_ == inputs());
}

void CustomProfileView::hideEvent(QHideEvent* event) { View::hideEvent(event); }

void CustomProfileView::refresh() {
  if (!ready_) {
    const bool hasData = services_.cells.read(state::customProfileDataProvider(profileId_)).has_value();
    const bool rulesLoaded = hasData && services_.cells.read(state::profileRulesProvider(profileId_)).data != nullptr;
    if (hasData && rulesLoaded) ready_ = true;
  }
  if (ready_) {
    if (!openedInputs_) openedInputs_ = inputs();
    showGroupsNextFrame();
  }
  switcher_->update(!ready_, false, false);
  rebuildBar();
}

void CustomProfileView::showGroupsNextFrame() {
  if (groupsScheduled_) return;
  groupsScheduled_ = true;
  ui::FrameScheduler::instance().addPostFrameCallback(tasks_.guard([this](ui::Duration) {
    groupsShown_ = true;
    groups_->setShown(true);
    hold_->setReady(true);
  }),
                                                      this);
}

void CustomProfileView::rebuildBar() {
  const AppLocalizations& t = customTexts();
  const std::optional<Profile> p = profileNow();
  const QString title = p ? customQs(p->realLabel()) : initialProfile_ ? customQs(initialProfile_->realLabel()) : QString();
  views::ScaffoldArgs a = scaffold_->args();
  a.body = nullptr;
  a.title = title;
  a.isLoading = importing_;
  // A menu's items may be chosen after the page went.
  a.titleMenuItems = {ui::PopupMenuItem{.label = t.rename(), .action = tasks_.guard([this] { rename(); })},
                      ui::PopupMenuItem{.label = t.runtimeConfig(), .action = tasks_.guard([this] { preview(); })}};
  const bool enabled = ready_ && !importing_;
  const QString label = t.import_();
  const std::vector<ui::PopupMenuItem> items{ui::PopupMenuItem{.label = t.importUrl(),
                                                               .glyph = CustomGlyphs::chainLink(),
                                                               .action = tasks_.guard([this] { importFromUrl(); })},
                                             ui::PopupMenuItem{.label = t.importFile(),
                                                               .glyph = CustomGlyphs::importArrow(),
                                                               .action = tasks_.guard([this] { importFromFile(); })}};
  a.trailing = {[enabled, label, items]() -> QWidget* {
    return new ui::PopupAnchor(
        [enabled, label](std::function<void()> open) -> QWidget* {
          return new ui::FilledButton(new ui::StyledText(label, std::nullopt, 1), nullptr,
                                      enabled ? std::move(open) : std::function<void()>());
        },
        [items](QWidget*) -> QWidget* { return new ui::PopupMenu(items); }, ui::PopupPlacement::overAnchorEnd);
  }};
  // Only the bar changes: the body stays.
  a.body = scaffold_->body();
  scaffold_->setArgs(std::move(a));
}

void CustomProfileView::rename() {
  const std::optional<Profile> p = profileNow();
  if (!p) return;
  detach(views::renameProfile(this, services_, *p));
}

void CustomProfileView::preview() {
  const std::optional<Profile> p = profileNow();
  if (!p) return;
  const views::AppServices services = services_;
  const Profile profile = *p;
  detach(pushCustomPage(this, [services, profile]() -> QWidget* { return makePreviewProfileView(services, profile); }));
}

void CustomProfileView::importFromFile() {
  if (!ready_ || importing_) return;
  detach(services_.run([this] {
    return [](CustomProfileView* view) -> Task<void> {
      DialogService* dialogs = view->services_.dialogs();
      if (!dialogs) co_return;
      auto picking = view->services_.run([dialogs] { return dialogs->pickFile(); });
      const std::optional<std::optional<QString>> path = co_await picking;
      if (!path || !*path) co_return;
      const QString file = **path;
      auto importing = view->importWith([file]() -> Task<std::string> {
        return [](QString f) -> Task<std::string> {
          auto reading = readBytes(std::move(f));
          const QByteArray bytes = co_await reading;
          co_return bytes.toStdString();
        }(file);
      });
      co_await importing;
    }(this);
  }));
}

void CustomProfileView::importFromUrl() {
  if (!ready_ || importing_) return;
  detach(services_.run([this] {
    return [](CustomProfileView* view) -> Task<void> {
      DialogService* dialogs = view->services_.dialogs();
      if (!dialogs) co_return;
      auto asking = dialogs->showUrlInput(customTexts().importUrl());
      const std::optional<QString> url = co_await asking;
      if (!url || url->isEmpty()) co_return;
      const std::string link = url->toStdString();
      auto importing = view->importWith([link]() -> Task<std::string> {
        return [](std::string u) -> Task<std::string> {
          auto fetching = request().getFileResponseForUrl(u);
          const HttpResponse response = co_await fetching;
          const QByteArray body = response.body.value_or(QByteArray());
          if (body.size() > static_cast<qsizetype>(CustomImportCaps::maxBytes)) throw tooLargeImport();
          QByteArray inflated;
          try {
            // Inflated only up to what an import may hold.
            inflated = decompressUnlabeled(body, CustomImportCaps::maxBytes);
          } catch (const DecompressLimitError&) {
            throw tooLargeImport();
          }
          co_return inflated.toStdString();
        }(link);
      });
      co_await importing;
    }(this);
  }));
}

Task<void> CustomProfileView::importWith(std::function<Task<std::string>()> reader) {
  importing_ = true;
  rebuildBar();
  struct Reset {
    CustomProfileView* view;
    ~Reset() {
      view->importing_ = false;
      view->rebuildBar();
    }
  } reset{this};
  const AppLocalizations& t = customTexts();
  ProfilesAction& action = services_.action(state::profilesActionProvider);
  SafeRunOptions o;
  o.silence = false;
  o.title = t.import_().toStdString();
  const Int id = profileId_;
  auto reading = services_.run(
      [reader, &action, id]() -> Task<CustomProfileImport> {
        return [](std::function<Task<std::string>()> r, ProfilesAction* a, Int profileId) -> Task<CustomProfileImport> {
          auto fetching = r();
          std::string bytes = co_await fetching;
          auto parsing = a->readCustomImport(profileId, std::move(bytes));
          co_return co_await parsing;
        }(reader, &action, id);
      },
      o);
  std::optional<CustomProfileImport> parsed = co_await reading;
  if (!parsed) co_return;
  if (!isEmpty()) {
    DialogService* dialogs = services_.dialogs();
    if (!dialogs) co_return;
    MessageOptions m;
    m.title = t.tip();
    m.destructive = true;
    m.confirmText = t.replace();
    auto asking = dialogs->showMessage(t.importConfigReplaceTip(), m);
    const std::optional<bool> answer = co_await asking;
    if (answer != true) co_return;
  }
  const Int dropped = parsed->droppedSubRules;
  auto storing = services_.run([&action, id, record = std::move(*parsed)]() mutable {
    return action.importCustomProfile(id, std::move(record));
  }, o);
  co_await storing;
  if (const std::optional<QString> note = custom_profiles::importNote(t, dropped)) {
    if (DialogService* dialogs = services_.dialogs()) {
      AlertOptions a;
      a.title = t.import_();
      auto alerting = dialogs->showAlert(*note, a);
      co_await alerting;
    }
  }
}

void CustomProfileView::resizeEvent(QResizeEvent* event) {
  PageHost::resizeEvent(event);
  hold_->setGeometry(0, 0, 0, 0);
}

// ---- ways in ----

void openCustomProfileInSheet(QWidget* context, const views::AppServices& services, Int profileId) {
  const views::AppServices s = services;
  detach(ui::showSnapSheet(context, [s, profileId]() -> QWidget* {
    return new ui::NestedPagedSheet([s, profileId]() -> QWidget* { return new CustomProfileView(s, profileId, false); });
  }));
}

void installCustomProfileEditor() {
  views::RouteEntry entry;
  entry.name = views::kCustomProfileRoute;
  entry.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    const std::optional<std::string> idText = args.value("id");
    if (!idText) throw views::RouteError("which custom profile: id=N");
    const Int id = views::routeProfileId(services, *idText);
    const std::optional<Profile> profile = state::profileWithId(services.cells.read(state::profilesProvider), id);
    if (profile->type != ProfileType::custom) throw views::RouteError("no such custom profile: " + *idText);
    return new CustomProfileView(services, id, args.value("new") == std::optional<std::string>("1"));
  };
  views::routeTable().add(std::move(entry));
}

QWidget* customProfileRoutePage(const views::AppServices& services, Int profileId, const std::vector<std::string>& sub,
                                const std::optional<std::string>& edit, bool isNew) {
  if (sub.empty()) return new CustomProfileView(services, profileId, isNew);
  if (sub.size() == 1 && sub[0] == "more") return new CustomMoreSectionsView(services, profileId);
  if (sub.size() == 1 && sub[0] == "dialers") return customProxyDialersView(services, profileId);
  if (sub.size() == 1 && sub[0] == "providers") {
    QWidget* page = customProvidersView(services, profileId);
    if (edit) openProviderOptionsLater(page, *edit);
    return page;
  }
  throw views::RouteError("unknown custom profile page (more, dialers, providers or rules)");
}

}  // namespace quorvex::pages
