// The service status sheet and the service manager.
#include "app/common/text_helpers.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/service_status_card.h"
#include "app/providers/state/outbound_ip_probe.h"
#include "app/providers/state/service_status.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/values/switch.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/ip_quality_sheet.h"
#include "app/views/ip_quality_text.h"
#include "app/views/scaffold.h"
#include "app/views/scoped_sheet.h"

#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

namespace quorvex::pages {

// The definition sits beside the card's code and is not declared in the shared header, so this
// signature has to be kept equal to it by hand.
const ui::GlyphPtr& serviceCheckAllGlyph();

using dashboard::ServicePhase;
using dashboard::ServiceView;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

// Each line is broken around its circle with 1.6 to spare on both sides: the first circle spans 12
// to 17, and its line stops at 10.4 and goes on at 18.6. Moving a circle means moving the line
// ends with it.
const ui::GlyphPtr& manageGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::line, {{3.2, 5.5}, {10.4, 5.5}}),
      ui::polyline(ui::GlyphRole::line, {{18.6, 5.5}, {20.8, 5.5}}),
      ui::polyline(ui::GlyphRole::line, {{3.2, 12}, {4.4, 12}}),
      ui::polyline(ui::GlyphRole::line, {{12.6, 12}, {20.8, 12}}),
      ui::polyline(ui::GlyphRole::line, {{3.2, 18.5}, {11.4, 18.5}}),
      ui::polyline(ui::GlyphRole::line, {{19.6, 18.5}, {20.8, 18.5}}),
      ui::circle(ui::GlyphRole::body, 14.5, 5.5, 2.5),
      ui::circle(ui::GlyphRole::body, 8.5, 12, 2.5),
      ui::circle(ui::GlyphRole::body, 15.5, 18.5, 2.5),
  }});
  return g;
}

// The style reaches the text through a DefaultTextStyle attached to it. The text is returned
// without a parent; the row or list item it is put into takes it.
ui::StyledText* serviceLine(const QString& text, ui::TextStyle style, int lines = 1) {
  auto* t = new ui::StyledText(text, std::nullopt, lines);
  new ui::DefaultTextStyle(t, std::move(style));
  return t;
}

ui::TextStyle serviceFootnote(QWidget* context, bool emphasized = false) {
  ui::TextStyle s = ui::textStyleOf(context, ui::AppTextStyle::footnote, emphasized);
  s.color = ui::colorScheme(context)->onSurfaceVariant;
  return s;
}

// A row of the sheet: badge, name, how the check went out, its status.
class ServiceRow : public ui::View {
 public:
  // The row keeps the probe entry it was given and doesn't follow the status provider itself; a
  // new state reaches the sheet as a new row from the page's itemBuilder. What it does follow is
  // the outbound address and the "hide IP" setting, and both rebuild its content.
  ServiceRow(views::AppServices services, ServiceTarget target, state::ProbeEntry<ServiceCheck> entry)
      : services_(services), bindings_(services.cells), target_(target), entry_(std::move(entry)) {
    // Comes before the first build(), so that exitLine() already finds node_ set. A check without
    // chains leaves the row without a node.
    if (entry_.value && !entry_.value->chains.empty()) showNode(entry_.value->chains.front());
    bindings_.watch(state::outboundIpProbeProvider, [this](const auto&) { build(); });
    bindings_.watchField(state::appSettingProvider, &AppSettingProps::hideIp, [this](bool) { build(); });
    build();
  }
  // Gives back the address watch, if one is held.
  ~ServiceRow() override { showNode(std::nullopt); }
  QSizeF measure(const ui::BoxConstraints& c) const override { return ui::measureWidget(item_, c); }
  QString exitText() const { return exitText_; }

 protected:
  void layoutChildren() override {
    if (item_) item_->setGeometry(rect());
  }

 private:
  // Keeps exactly one watch for the name in node_ and none when it is empty. The early return
  // matters for that balance: the same name twice must not add a second watch. The new name is
  // watched before the old one is let go.
  void showNode(std::optional<std::string> name) {
    if (name == node_) return;
    std::optional<std::string> old = node_;
    node_ = std::move(name);
    auto& ips = services_.cells.notifier(state::outboundIpProbeProvider);
    if (node_) ips.watch(*node_);
    if (old) ips.unwatch(*old);
  }

  // Shows the best that is known about the exit: the address, a skeleton while it is awaited, the
  // node's name when the probe failed, or a dash when there is neither node nor country. A country
  // flag goes in front of the first three. exitText_ is filled along the way with the same text.
  QWidget* exitLine() {
    ui::TextStyle style = serviceFootnote(this);
    std::optional<IpInfo> info;
    bool loading = false;
    if (node_) {
      const auto e = services_.cells.read(state::outboundIpProbeProvider).entryOf(*node_);
      info = e.value;
      // Any phase but `failed` counts as loading while there is no value, including one where the
      // probe has not started. An address that is already known stays visible during a new probe.
      loading = e.phase != state::ProbePhase::failed && !e.value;
    }
    // The country found for the address comes first, then the region reported by the check itself.
    std::string country = info ? info->countryCode : entry_.value && entry_.value->region ? *entry_.value->region : "";
    exitText_.clear();
    if (country.empty() && !info && !loading && !node_) {
      exitText_ = QStringLiteral("—");
      auto* none = serviceLine(exitText_, style);
      none->setAccessibleName(QString());
      return none;
    }
    auto* row = new DashboardFlex(FlexAxis::row, 4, FlexCross::center);
    if (!country.empty()) {
      ui::TextStyle flag = style;
      // The flag gets a font family of its own, since the text font may have no glyphs for flags.
      flag.fontFamily = QStringLiteral("Twemoji");
      const QString f = QString::fromStdString(countryFlagEmoji(country));
      row->add(serviceLine(f, flag));
      exitText_ += f;
    }
    if (info) {
      // "Hide IP" covers the address here as on the card.
      if (services_.cells.read(state::appSettingProvider).hideIp) {
        row->add(serviceLine(QStringLiteral("*****"), style), 1);
        // The mask goes into exitText_ too, so exitText() doesn't give out the hidden address.
        exitText_ += QStringLiteral("*****");
      } else {
        auto* text = new views::IpQualityText(services_, info->ip, style);
        row->add(text, 1);
        exitText_ += QString::fromStdString(info->ip);
      }
      row->setToolTip(currentAppLocalizations().outboundIp());
    } else if (loading) {
      row->add(new ui::SkeletonPill(88, 12));
    } else if (node_) {
      // Reached when the address probe failed without a value. With no node and only a region from
      // the check, the flag stands alone.
      row->add(serviceLine(QString::fromStdString(*node_), style), 1);
      exitText_ += QString::fromStdString(*node_);
    }
    return row;
  }

  void build() {
    delete item_;
    // Uses the entry's phase directly; the card, in contrast, passes it through its hold first.
    const bool probing = entry_.phase == state::ProbePhase::probing;
    ServiceView view{target_, servicePhaseOf(entry_.phase), entry_.value};
    auto* badge = new ServiceBadge(target_, 40, 12);
    badge->setFill(ui::colorOf(ui::raisedSurfaceLevel(this), *ui::colorScheme(this)));
    // A running probe has a neutral dot; otherwise the dot follows the status, and a status
    // without a tone leaves the badge uncut.
    if (probing)
      badge->setDot(ui::colorScheme(this)->onSurfaceVariant);
    else if (auto tone = dashboard::dotOf(view))
      badge->setDot(statusToneColor(this, *tone));
    ui::DecorationListItem::Args a;
    a.leading = badge;
    a.title = serviceLine(serviceLabelOf(target_), ui::textStyleOf(this, ui::AppTextStyle::body));
    a.subtitle = probing ? static_cast<QWidget*>(new ui::SkeletonPill(96, 12)) : exitLine();
    if (probing) {
      a.trailing = new ui::SkeletonPill(44, 12);
    } else {
      const dashboard::StatusText s = dashboard::statusOf(currentAppLocalizations(), view);
      ui::TextStyle st = ui::toTabular(ui::textStyleOf(this, ui::AppTextStyle::footnote, true));
      st.color = statusToneColor(this, s.tone);
      auto* status = serviceLine(s.text, st, 2);
      status->setTextAlignment(Qt::AlignRight);
      // The status may take half the row but not less than 80 is allowed: 360 wide gives 180, 150
      // wide gives 80.
      status->setMaximumWidth(std::max(80, width() / 2));
      a.trailing = status;
      statusText_ = s.text;
    }
    a.padding = QMarginsF(12, 0, 16, 0);
    a.horizontalGap = 12;
    const ServiceTarget t = target_;
    // No tap handler while probing, so a tap can't ask for another check of a service that is
    // being checked.
    if (!probing)
      a.onTap = [this, t] { services_.cells.notifier(state::serviceStatusProvider).refresh({t}); };
    item_ = new ui::DecorationListItem(std::move(a), this);
    item_->setGeometry(rect());
    item_->show();
    updateGeometry();
  }

  views::AppServices services_;
  views::CellBindings bindings_;
  ServiceTarget target_;
  state::ProbeEntry<ServiceCheck> entry_;
  std::optional<std::string> node_;
  QWidget* item_ = nullptr;
  QString exitText_;
  QString statusText_;
};

class ServiceStatusSheetPage : public views::Scaffold {
 public:
  // The scaffold starts with empty arguments because the list doesn't exist yet; setArgs() at the
  // end supplies list, title and actions.
  explicit ServiceStatusSheetPage(views::AppServices services)
      : views::Scaffold(views::ScaffoldArgs{}), services_(services), bindings_(services.cells) {
    ui::OrmellListView::Options o;
    o.itemCount = targets().size();
    o.estimatedExtent = 64;
    o.padding = ui::EdgeInsets{16, 0, 16, 16};
    // The builder reads the cells when a row is made, not when the page is.
    o.itemBuilder = [this](std::size_t i, QWidget*) -> QWidget* {
      const state::ServiceTargets& list = targets();
      // The list may have become shorter than the count last given to the list view; such an index
      // gets an empty widget.
      if (i >= list.size()) return new QWidget();
      const ServiceTarget t = list[i];
      auto* row = new ServiceRow(services_, t, services_.cells.read(state::serviceStatusProvider).entryOf(t));
      ui::ItemPositionProvider::place(row, ui::itemPositionOf(i, list.size()));
      return row;
    };
    list_ = new ui::OrmellListView(std::move(o));
    bindings_.watch(state::enabledServiceTargetsProvider, [this](const auto&) { refresh(); });
    // Probe changes need refresh() as well as target changes: the rows hold copies of their
    // entries, and the check button shows whether a service is loading.
    bindings_.watch(state::serviceStatusProvider, [this](const auto&) { refresh(); });
    setArgs(argsNow());
  }

 protected:
  void layoutChildren() override {
    views::Scaffold::layoutChildren();
    // The first row starts below the sheet's own bar, the last one clears
    // what floats at the bottom; both are known once the scaffold is laid out.
    const ui::EdgeInsets want{16, ui::contentTopPadding(list_), 16, ui::bottomInset(list_) + 16};
    // Only a changed padding leads to relayout(), so a layout pass that follows from it ends here
    // instead of asking for the next one.
    if (list_->padding().padding() == want) return;
    list_->padding().setPadding(want);
    list_->relayout();
  }

 private:
  const state::ServiceTargets& targets() const { return services_.cells.read(state::enabledServiceTargetsProvider); }
  void refresh() {
    list_->itemsChanged(targets().size());
    setArgs(argsNow());
  }
  // The body is the same list_ each time, so a refresh renews the title and actions and leaves the
  // list in place.
  views::ScaffoldArgs argsNow() {
    const AppLocalizations& t = currentAppLocalizations();
    views::ScaffoldArgs a;
    a.body = list_;
    a.title = t.serviceStatus();
    const auto& probe = services_.cells.read(state::serviceStatusProvider);
    // A copy, because the check button's handler keeps the targets after this call has returned.
    const state::ServiceTargets all = targets();
    // With no enabled services this is false, so the button doesn't show as loading.
    const bool busy = std::any_of(all.begin(), all.end(), [&](ServiceTarget x) { return probe.isLoading(x); });
    ui::IconButtonData check;
    check.glyph = serviceCheckAllGlyph();
    check.tooltip = t.serviceCheckAll();
    check.isLoading = busy;
    check.onPressed = [this, all] { services_.cells.notifier(state::serviceStatusProvider).refresh(all); };
    ui::IconButtonData manage;
    manage.glyph = manageGlyph();
    manage.tooltip = t.serviceManage();
    // The route's builder gets its own copy of the services and so doesn't depend on this page.
    const views::AppServices s = services_;
    manage.onPressed = [this, s] {
      // Looked up at the press, when the page has its place in the tree. Without a navigator the
      // press does nothing.
      if (ui::Navigator* nav = ui::Navigator::maybeOf(this))
        detach(nav->push(new ui::PagedSheetRoute([s]() -> QWidget* { return makeServiceManageView(s); })));
    };
    a.actions = {check, manage};
    return a;
  }
  views::AppServices services_;
  views::CellBindings bindings_;
  ui::OrmellListView* list_;
};

// A manager row: badge, name, "Shown on the dashboard", a switch.
QWidget* manageRow(views::AppServices services, ServiceTarget target, std::size_t index, std::size_t count,
                   bool enabled, bool shown, bool only) {
  auto* badge = new ServiceBadge(target, 40, 12);
  badge->setActive(enabled);
  ui::DecorationListItem::Args a;
  a.leading = badge;
  a.title = new ui::StyledText(serviceLabelOf(target), std::nullopt, 1);
  if (!enabled) {
    ui::TextStyle muted;
    // The badge serves as the theme context, since the list item is only made further down.
    muted.color = ui::colorScheme(badge)->onSurfaceVariant;
    new ui::DefaultTextStyle(a.title, muted);
  }
  if (shown) a.subtitle = new ui::StyledText(currentAppLocalizations().serviceShownOnDashboard(), std::nullopt, 1);
  auto* sw = new ui::Switch(enabled);
  sw->setSemanticLabel(serviceLabelOf(target));
  state::Container* cells = &services.cells;
  std::function<void(bool)> toggle;
  // For the only enabled service `toggle` stays empty, which disables both ways of switching: the
  // switch gets no handler and the row no tap.
  if (!only)
    toggle = [cells, target](bool on) {
      // Changes the settings as they are at that moment, so other settings altered since the row
      // was built are kept.
      cells->notifier(state::appSettingProvider).update([target, on](AppSettingProps p) {
        p.disabledServices = dashboard::toggledDisabled(std::move(p.disabledServices), target, on);
        return p;
      });
    };
  sw->setOnChanged(toggle);
  a.trailing = sw;
  a.padding = QMarginsF(12, 0, 16, 0);
  a.horizontalGap = 12;
  // `enabled` is the state the row was built with, so the row has to be built again after each
  // change; the page's watches see to that.
  if (toggle) a.onTap = [toggle, enabled] { toggle(!enabled); };
  auto* item = new ui::DecorationListItem(std::move(a));
  // The drag reports the index given here, so it holds only for the order the row was built in.
  auto* handle = new ui::ReorderDragStartListener(index, true, item);
  ui::ItemPositionProvider::place(handle, ui::itemPositionOf(index, count));
  auto* padded = new DashboardFlex(FlexAxis::row, 0, FlexCross::stretch);
  padded->setPadding(QMarginsF(16, 0, 16, 0));
  padded->add(handle, 1);
  padded->setObjectName(QString::fromUtf8(serviceTargetId(target).data()));
  return padded;
}

class ServiceManagePage : public views::Scaffold {
 public:
  explicit ServiceManagePage(views::AppServices services)
      : views::Scaffold(views::ScaffoldArgs{}), services_(services), bindings_(services.cells) {
    ui::OrmellReorderableListView::Options o;
    // The same count goes to itemsChanged() below, so the two must be changed together. The
    // builder answers an index past the last service with an empty widget.
    o.itemCount = 13;
    o.itemExtent = 64;
    o.itemBuilder = [this](std::size_t i) -> QWidget* {
      // The rows come from all services, so one that is switched off keeps its place and can be
      // switched on again; the enabled list only decides the flags.
      const state::ServiceTargets& all = services_.cells.read(state::serviceTargetsProvider);
      const state::ServiceTargets& enabled = services_.cells.read(state::enabledServiceTargetsProvider);
      if (i >= all.size()) return new QWidget();
      const ServiceTarget t = all[i];
      const bool on = std::find(enabled.begin(), enabled.end(), t) != enabled.end();
      const std::size_t count =
          static_cast<std::size_t>(std::max<Int>(0, services_.cells.read(state::shownServiceCountProvider)));
      // Only the first `count` enabled services are on the dashboard: with a count of 2 and A, B,
      // C enabled, the range ends before C. The result is compared with shownEnd, not
      // enabled.end().
      const auto shownEnd = enabled.begin() + static_cast<std::ptrdiff_t>(std::min(count, enabled.size()));
      const bool shown = std::find(enabled.begin(), shownEnd, t) != shownEnd;
      return manageRow(services_, t, i, all.size(), on, shown, on && enabled.size() == 1);
    };
    state::Container* cells = &services_.cells;
    o.onReorder = [cells](std::size_t from, std::size_t to) {
      // `from` and `to` are positions in this order, so it is copied before the update changes the
      // setting.
      const state::ServiceTargets all = cells->read(state::serviceTargetsProvider);
      cells->notifier(state::appSettingProvider).update([&](AppSettingProps p) {
        p.serviceOrder = dashboard::reorderedServiceIds(all, from, to);
        return p;
      });
    };
    list_ = new ui::OrmellReorderableListView(std::move(o));
    const auto refresh = [this](const auto&) { list_->itemsChanged(13); };
    bindings_.watch(state::serviceTargetsProvider, refresh);
    bindings_.watch(state::enabledServiceTargetsProvider, refresh);
    // The card's applySync() sets this count, so a change in how many services the dashboard shows
    // also renews the subtitles here.
    bindings_.watch(state::shownServiceCountProvider, refresh);
    views::ScaffoldArgs a;
    a.body = list_;
    a.title = currentAppLocalizations().serviceManage();
    setArgs(std::move(a));
  }
  ui::OrmellReorderableListView* list() const { return list_; }

 private:
  views::AppServices services_;
  views::CellBindings bindings_;
  ui::OrmellReorderableListView* list_;
};

}  // namespace

QWidget* makeServiceStatusSheet(views::AppServices services) { return new ServiceStatusSheetPage(services); }
QWidget* makeServiceManageView(views::AppServices services) { return new ServiceManagePage(services); }

Task<QVariant> showServiceStatusSheet(QWidget* context, views::AppServices services, bool manage) {
  // Taken from the opener now and captured by value, since the builders below run separately from
  // this call and need them for the page.
  const views::OpenerScopes scopes(context);
  ui::SheetProps props;
  props.backgroundColor = Qt::transparent;
  return ui::showSheet(
      context,
      [services, scopes, manage]() -> QWidget* {
        auto* sheet = new ui::NestedPagedSheet([services, scopes, manage]() -> QWidget* {
          // With `manage` the manager is itself the first page of the stack, not one pushed on top
          // of the status page.
          return scopes.carry(manage ? makeServiceManageView(services) : makeServiceStatusSheet(services));
        });
        return sheet;
      },
      props);
}

}  // namespace quorvex::pages
