/*
 * Builds two sheets of the dashboard, the current profile's details and the list of profiles, with
 * one function to open each. The details page watches the current profile, the providers, the
 * updating keys and the configuration counts, and a change in any of them makes rebuild() compose
 * title, actions and body again from what the cells hold at that moment. The list sheet wraps one
 * routed child, keeps it at its own size and closes itself once the current page is no longer the
 * dashboard.
 */
#include "app/pages/dashboard/profiles_card.h"
#include "app/pages/dashboard/profiles_card_parts.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/decode_salvaging.h"
#include "app/common/number_format.h"
#include "app/features/dashboard/profile_figures.h"
#include "app/l10n/app_localizations.h"
#include "app/models/group_results.h"
#include "app/models/profile.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/custom_profile_entry.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/external_providers_sliver.h"
#include "app/views/focus_return.h"
#include "app/views/list_item.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/scoped_sheet.h"
#include "app/views/scroll_column.h"
#include "app/views/subscription_views.h"

#include <QDateTime>
#include <QFontMetricsF>
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <cmath>
#include <filesystem>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;
using profile_parts::ProfileStats;
using profile_parts::profileLine;
using profile_parts::statsOf;
using profile_parts::syncGlyph;
using profile_parts::syncProfile;

// ---- detail sheet -------------------------------------------------------------------------

namespace {

// Reads the current profile at each build instead of being given one, so a sheet that stays open
// follows a switch to another profile.
class ProfileDetailPage : public views::Scaffold {
 public:
  // The base starts with empty arguments because the real ones need members that are constructed
  // only after it; the closing rebuild() supplies them.
  explicit ProfileDetailPage(views::AppServices services)
      : views::Scaffold(views::ScaffoldArgs{}), services_(services), bindings_(services.cells) {
    // Has to exist before the first rebuild(), which reads through this pointer without a check.
    counts_ = std::make_unique<ConfigCountsWatch>(services_, [this] { rebuild(); });
    bindings_.watch(state::currentProfileProvider, [this](const auto&) { rebuild(); });
    bindings_.watch(state::providersProvider, [this](const auto&) { rebuild(); });
    bindings_.watch(state::updatingKeysProvider, [this](const auto&) { rebuild(); });
    rebuild();
  }

 protected:
  // The tiles and lines bake the theme's colours in: built again once the
  // page stands under another theme (it is first built before it is placed).
  void dependenciesChanged() override {
    views::Scaffold::dependenciesChanged();
    // The stamp was taken at the last rebuild(), so a notice that leaves the look as it was builds
    // nothing.
    if (look_.stale(this)) rebuild();
  }

 private:
  // No value: the counts are still loading, and a placeholder stands where
  // the figure comes (a 0 would read as a count).
  QWidget* statTile(const QString& label, const std::optional<QString>& value) {
    auto* col = new DashboardFlex(FlexAxis::column, 2, FlexCross::start);
    ui::TextStyle vs = ui::textStyleOf(this, ui::AppTextStyle::title2, true);
    vs.color = ui::colorScheme(this)->onSurface;
    // The skeleton is given the figure's own style and one and a half times its type size, 33 at
    // the fallback size of 22, so the tile changes little when the figure arrives.
    if (value) col->add(profileLine(*value, vs));
    else col->add(new ui::SkeletonText(1.5 * vs.fontSize.value_or(22), vs));
    ui::TextStyle ls = ui::textStyleOf(this, ui::AppTextStyle::footnote);
    ls.color = ui::colorScheme(this)->onSurfaceVariant;
    col->add(profileLine(label, ls));
    views::DashboardBlockArgs a;
    a.radius = 20;
    a.padding = QMarginsF(16, 14, 16, 14);
    a.color = ui::colorOf(ui::raisedSurfaceLevel(this), *ui::colorScheme(this));
    return new views::DashboardBlock(col, a);
  }

  QWidget* infoRow(const QString& label, QWidget* value) {
    views::ListItemViews v;
    v.title = profileLine(label, ui::textStyleOf(this, ui::AppTextStyle::body));
    v.trailing = value;
    return new views::ListItem(std::move(v));
  }

  void rebuild() {
    // Taken before any style is read, so that the stamp describes the look this body is made with.
    look_.take(this);
    const AppLocalizations& t = currentAppLocalizations();
    const std::optional<Profile> P = services_.cells.read(state::currentProfileProvider);
    views::ScaffoldArgs a;
    auto* column = new DashboardFlex(FlexAxis::column, 8, FlexCross::stretch);
    const double top = ui::contentTopPadding(this);
    column->setPadding(QMarginsF(16, top + 8, 16, 20));
    // Without a current profile the body is empty, and title and actions vanish too, as the
    // arguments start fresh at each build. Past this return P may be dereferenced freely.
    if (!P) {
      a.body = column;
      setArgs(std::move(a));
      return;
    }
    a.title = QString::fromStdString(P->realLabel());
    const views::AppServices services = services_;
    // Only url profiles get the sync action. Its loading state is a plain value read here; the
    // watch on the updating keys is what brings a new one.
    if (P->type == ProfileType::url) {
      ui::IconButtonData sync;
      sync.glyph = syncGlyph();
      sync.tooltip = t.sync();
      sync.isLoading = services_.cells.read(state::isUpdatingProvider(P->updatingKey()));
      const Profile profile = *P;
      sync.onPressed = [services, profile] { syncProfile(services, profile); };
      a.actions.push_back(sync);
    }
    ui::IconButtonData preview;
    preview.glyph = ui::Glyphs::visibility();
    preview.tooltip = t.runtimeConfig();
    const Profile profile = *P;
    // The navigator is looked up at the press, since the page may be built before it is placed.
    // The route's builder leaves `this` out and holds its own copies, so it does not depend on the
    // page when it runs.
    preview.onPressed = [this, services, profile] {
      if (ui::Navigator* nav = ui::Navigator::maybeOf(this))
        detach(nav->push(new ui::FadePageRoute([services, profile]() -> QWidget* {
          return views::buildRoute(services, "profiles/" + std::to_string(profile.id) + "/preview");
        })));
    };
    a.actions.push_back(preview);

    const std::optional<ConfigCounts>& counts = counts_->counts();
    const auto& providers = services_.cells.read(state::providersProvider);
    // A provider list that is not there yet counts as an empty one, both for the figures and for
    // the section at the end.
    const std::vector<ExternalProvider> list = providers ? *providers : std::vector<ExternalProvider>{};
    std::optional<ProfileStats> stats;
    if (counts) stats = statsOf(*counts, list);
    // A figure once the counts are there, a dash when they failed, no value while they load, which
    // statTile() turns into a skeleton. Counts already held win over a failure.
    auto valueText = [&](Int ProfileStats::*field) -> std::optional<QString> {
      if (stats) return QString::number((*stats).*field);
      if (counts_->failed()) return QStringLiteral("—");
      return std::nullopt;
    };
    // The labels want a number for their wording even before there is one; 0 serves for that and
    // does not reach the figure, which comes from valueText().
    const auto shown = [&](Int ProfileStats::*field) -> Int { return stats ? (*stats).*field : 0; };
    // Each label is paired with a pointer to its field, so one loop serves all four tiles.
    const std::pair<QString, Int ProfileStats::*> tiles[2][2] = {
        {{t.proxyGroupCountLabel(shown(&ProfileStats::groups)), &ProfileStats::groups},
         {t.proxyCountLabel(shown(&ProfileStats::proxies)), &ProfileStats::proxies}},
        {{t.ruleCountLabel(shown(&ProfileStats::rules)), &ProfileStats::rules}, {t.providers(), &ProfileStats::providers}},
    };
    for (const auto& pair : tiles) {
      // Tiles at their natural height: a stretched row in the scrolling
      // column would take any height it is offered.
      auto* row = new DashboardFlex(FlexAxis::row, 8, FlexCross::start);
      for (const auto& [label, field] : pair) row->add(statTile(label, valueText(field)), 1);
      column->add(row);
    }
    // A total of 0 gives nothing to measure the usage against, so the section goes together with
    // its heading.
    if (P->subscriptionInfo && P->subscriptionInfo->total > 0) {
      column->gap(8);
      column->add(profileLine(t.subscriptionInfo(), ui::textStyleOf(this, ui::AppTextStyle::footnote, true)));
      column->add(new views::SubscriptionInfoView(*P->subscriptionInfo));
    }
    column->gap(8);
    column->add(profileLine(t.profile(), ui::textStyleOf(this, ui::AppTextStyle::footnote, true)));
    column->add(infoRow(t.lastUpdated(),
                        new views::LastUpdateTimeText(P->lastUpdateDate ? std::optional<QDateTime>(views::qDateTimeOf(*P->lastUpdateDate))
                                                                        : std::nullopt,
                                                      false)));
    // Custom profiles have no such row; for the others anything but a script reads as standard.
    if (P->type != ProfileType::custom)
      column->add(infoRow(t.extendMode(), profileLine(P->extendType == ExtendType::script ? t.script() : t.standard(),
                                                      ui::textStyleOf(this, ui::AppTextStyle::subheadline))));
    if (!list.empty()) column->add(new views::ExternalProvidersSliver(services_));
    a.body = new views::ScrollColumn(column);  // scrolls when the sheet is shorter
    setArgs(std::move(a));
  }

  views::AppServices services_;
  views::CellBindings bindings_;
  std::unique_ptr<ConfigCountsWatch> counts_;
  ui::LookStamp look_;
};

}  // namespace

QWidget* makeProfileDetailSheet(views::AppServices services) { return new ProfileDetailPage(services); }

// The builder holds the services by value, so the page can be made after this call has returned.
Task<QVariant> showProfileDetailSheet(QWidget* context, views::AppServices services) {
  return views::showSheet(context, [services]() -> QWidget* { return makeProfileDetailSheet(services); });
}

namespace {

// The profile list over the dashboard. An action that moves to another page
// (the add form's Submit goes to Profiles) takes the sheet with it: it sits
// on the dashboard tab's own navigator, which popping the root's routes does
// not reach, and would come back over the dashboard.
class DashboardProfilesSheet : public QWidget {
 public:
  explicit DashboardProfilesSheet(views::AppServices services) : bindings_(services.cells) {
    child_ = views::buildRoute(services, "profiles/sheet");
    if (child_) {
      // Parented so that it is destroyed with the sheet; setParent() hides a widget, hence the
      // show() after it.
      child_->setParent(this);
      child_->show();
    }
    bindings_.watch(state::currentPageLabelProvider, [this](PageLabel label) {
      if (label != PageLabel::dashboard) leave();
    });
  }
  QSize sizeHint() const override { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // No layout manages the child, so it is fitted to the sheet by hand at each resize.
    if (child_) child_->setGeometry(rect());
  }

 private:
  void leave() {
    // The handler runs inside the sheet: it goes after the event.
    QTimer::singleShot(0, this, [this] {
      ui::Route* route = ui::Route::of(this);
      // A sheet's page navigator is carried by the sheet's route.
      while (route && route->navigator() && route->navigator()->carriesOuterRoute())
        route = ui::Route::of(route->navigator());
      // By the time the timer fires the sheet may already be closing or out of its navigator; then
      // there is nothing left to remove.
      if (!route || !route->isActive() || !route->navigator()) return;
      // pop() takes the topmost route, which is right only while that is this sheet. With another
      // route above it, the sheet's own is taken out from beneath and the upper one stays.
      if (route->isCurrent())
        route->navigator()->pop();
      else
        route->navigator()->removeRoute(route);
    });
  }
  views::CellBindings bindings_;
  // Null when the route gave no widget, and cleared by Qt if the child is destroyed first, so each
  // use checks it.
  QPointer<QWidget> child_;
};

}  // namespace

Task<QVariant> showProfilesSheet(QWidget* context, views::AppServices services) {
  return views::showSheet(context, [services]() -> QWidget* { return new DashboardProfilesSheet(services); });
}
}  // namespace quorvex::pages
