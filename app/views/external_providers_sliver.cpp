/*
 * Draws the provider section from two watched cells, the provider list and the keys being updated,
 * and acts on rows through menu, tap and header button. A change in either cell updates the
 * members, and rebuild() then replaces the whole column instead of patching rows. What a row
 * offers depends on a Probe kept per provider name; probe() fills it in the background and asks
 * for another rebuild when its answer differs. Until the view has its scopes, rebuild() only marks
 * itself pending, and dependenciesChanged() repeats it.
 */
#include "app/views/external_providers_sliver.h"

#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/common/file_helpers.h"
#include "app/common/number_format.h"
#include "app/core/core_handler.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/scope.h"
#include "app/views/focus_return.h"
#include "app/views/route_table.h"
#include "app/views/subscription_views.h"

#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QResizeEvent>

#include <numbers>

namespace quorvex::views {

namespace {

// Takes the texts of the scope around `context`, or the current ones when it is null or has no
// such scope. sideLoadProvider() passes null because it has no widget at hand.
const AppLocalizations& sliverTexts(const QObject* context) {
  if (const AppLocalizations* l = context ? AppLocalizations::maybeOf(context) : nullptr) return *l;
  return currentAppLocalizations();
}

ui::GlyphPtr sliverGlyph(std::vector<ui::GlyphShapePtr> parts) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), false});
}

const ui::GlyphPtr& refreshGlyph() {
  constexpr double deg = std::numbers::pi / 180;
  // Two arcs start 180 degrees apart (205.92 and 25.92) and sweep 160.02 each, leaving two gaps of
  // 19.98. The second corner is the first one mirrored through the centre (12, 12), each
  // coordinate becoming 24 minus itself: (5, 8.6) gives (19, 15.4). Built once and shared.
  static const ui::GlyphPtr g =
      sliverGlyph({ui::arc(ui::GlyphRole::line, 12, 12, 7.78, 205.92 * deg, 160.02 * deg),
                   ui::polyline(ui::GlyphRole::line, {{5, 5}, {5, 8.6, 0.4}, {8.6, 8.6}}),
                   ui::arc(ui::GlyphRole::line, 12, 12, 7.78, 25.92 * deg, 160.02 * deg),
                   ui::polyline(ui::GlyphRole::line, {{19, 19}, {19, 15.4, 0.4}, {15.4, 15.4}})});
  return g;
}

// Reads the microseconds as a UTC clock first. A value marked `utc` is then shifted to the local
// zone; otherwise the same clock fields are taken as local already. With 3,600,000,000 micros in a
// zone two hours ahead, `utc` gives 03:00 and the other case 01:00.
QDateTime localTimeOf(const DateTime& value) {
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(value.micros / 1000, Qt::UTC);
  if (value.utc) return wall.toLocalTime();
  return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

bool hasUsage(const ExternalProvider& p) { return p.subscriptionInfo && p.subscriptionInfo->usage(); }

// Only the exact type "Proxy" is counted in proxies; any other type is counted in rules.
QString countText(const ExternalProvider& p, const AppLocalizations& t) {
  const QString compactCount = QString::fromStdString(compact(p.count));
  if (p.type == "Proxy") return t.proxiesCount(static_cast<qint64>(p.count), compactCount);
  return t.rulesCount(static_cast<qint64>(p.count), compactCount);
}

}  // namespace

PlacedChipTitle::PlacedChipTitle(ChipTitleArgs args, QWidget* parent) : ui::View(parent), args_(std::move(args)) {}

// Before the chip title exists there is nothing to measure, so the view claims the full width and
// a height of 22, within the constraints.
QSizeF PlacedChipTitle::measure(const ui::BoxConstraints& constraints) const {
  if (inner_) return ui::measureWidget(inner_, constraints);
  return constraints.constrain(QSizeF(constraints.maxWidth, 22));
}

void PlacedChipTitle::layoutChildren() {
  if (inner_) inner_->setGeometry(rect());
}

// Makes the chip title anew on each change of scope, since its text was measured under the old
// one. Without a measure scope the view keeps what it has; on the first run `inner_` is null and
// the delete does nothing.
void PlacedChipTitle::dependenciesChanged() {
  ui::View::dependenciesChanged();
  if (!ui::MeasureScope::nearest(this)) return;
  delete inner_;
  inner_ = new ChipTitle(args_, this);
  inner_->setGeometry(rect());
  inner_->show();
  updateGeometry();
}

Task<std::optional<std::string>> providerFileInHome(std::optional<std::string> path) {
  if (!path || path->empty()) co_return std::nullopt;
  const std::string home = co_await appPath().homeDirPath();
  // The path check runs on a worker with its own copies of both strings, so the calling thread
  // isn't held up by the file system.
  auto pending1 = runInWorker([path, home] { return resources::pathUnderHome(path, home); });
  auto awaited = co_await std::move(pending1);
  co_return std::move(awaited);
}

Task<void> sideLoadProvider(AppServices services, ExternalProvider provider, QByteArray bytes) {
  if (!provider.path || provider.path->empty()) co_return;
  // A binary file fails here, before anything is sent.
  const QString text = resources::decodeProviderFile(bytes);
  // The path is checked before the core call, and the write below uses this resolved path, not
  // `provider.path`.
  const std::optional<std::string> inside = co_await providerFileInHome(provider.path);
  if (!inside) throw MessageException(sliverTexts(nullptr).nonTextProviderFile().toStdString());
  ProxiesAction& proxies = services.action(state::proxiesActionProvider);
  co_await proxies.sideLoadExternalProvider(provider, text.toStdString());
  // Reached only when the core call did not throw. The picked bytes are stored as they came, not
  // the decoded text encoded again.
  co_await safeWriteAsBytes(*inside, bytes.toStdString());
}

ExternalProvidersSliver::ExternalProvidersSliver(const AppServices& services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  bindings_.watch(state::providersProvider, [this](const state::ProviderList& list) {
    // A cell without a list counts as an empty one. Probes are brought in line before the rows are
    // built, because rebuild() looks up each row's file kind.
    providers_ = list ? *list : std::vector<ExternalProvider>{};
    reprobe();
    rebuild();
  });
  bindings_.watch(state::updatingKeysProvider, [this](const state::KeySet& keys) {
    // Keeps only the keys that belong to this section's providers, so that updates elsewhere cause
    // no rebuild: with providers a and b, the keys {a, x} come down to {a}.
    std::set<std::string> mine;
    if (keys)
      for (const ExternalProvider& p : providers_)
        if (keys->count(p.updatingKey())) mine.insert(p.updatingKey());
    if (mine == updating_) return;
    updating_ = std::move(mine);
    rebuild();
  });
}

// `bindings_` is declared before the list, the probes and the column, so by member order it would
// outlive them. Clearing it here happens while everything its callbacks touch still exists.
ExternalProvidersSliver::~ExternalProvidersSliver() { bindings_.clear(); }

// Builds a new map from the current list, so entries of providers that left are dropped. An entry
// is reused without reading the file again only if both path and update time are unchanged.
void ExternalProvidersSliver::reprobe() {
  std::map<std::string, Probe> kept;
  for (const ExternalProvider& p : providers_) {
    auto it = probes_.find(p.name);
    if (it != probes_.end() && it->second.path == p.path && it->second.updateAt == p.updateAt) {
      kept[p.name] = it->second;
      continue;
    }
    // A new or changed file: the last answer stays until the probe ends.
    Probe next = it != probes_.end() ? it->second : Probe{};
    // The new path and time are stored before the probe starts: probe() compares them at its end
    // to tell whether its answer is still wanted.
    next.path = p.path;
    next.updateAt = p.updateAt;
    kept[p.name] = next;
    detach(probe(this, p));
  }
  probes_ = std::move(kept);
}

// Answers two separate questions, what the file holds and whether the library knows the provider.
// Each has its own try block, so a failure in one falls back to binary or false and leaves the
// other answer usable.
Task<void> ExternalProvidersSliver::probe(ExternalProvidersSliver* self, ExternalProvider provider) {
  ProviderFileKind kind = ProviderFileKind::binary;
  std::optional<std::string> inside;
  bool library = false;
  try {
    inside = co_await providerFileInHome(provider.path);
    // A path that is missing or outside the home folder is never read, and the kind stays binary.
    if (inside) {
      auto probing = runInWorker([inside] { return resources::probeProviderFile(inside); });
      kind = co_await std::move(probing);
    }
  } catch (...) {
    kind = ProviderFileKind::binary;
    inside.reset();
  }
  try {
    DirarProvidersAction* action = self->services_.cells.read(state::dirarProvidersActionProvider);
    if (action) library = (co_await action->remoteProviderOf(provider)).has_value();
  } catch (...) {
    library = false;
  }
  // The list may have changed during the awaits, so the entry is looked up again by name. If it is
  // gone, or carries another path or update time, this answer is out of date and is dropped.
  auto it = self->probes_.find(provider.name);
  if (it == self->probes_.end() || it->second.path != provider.path || !(it->second.updateAt == provider.updateAt))
    co_return;
  // An unchanged answer must not rebuild the column, which would replace all rows for nothing.
  if (it->second.kind == kind && it->second.library == library && it->second.inside == inside) co_return;
  it->second.kind = kind;
  it->second.library = library;
  it->second.inside = inside;
  self->rebuild();
}

// A name without a probe counts as binary, the kind that offers neither edit, preview nor tap.
ProviderFileKind ExternalProvidersSliver::fileKindOf(const std::string& name) const {
  auto it = probes_.find(name);
  return it == probes_.end() ? ProviderFileKind::binary : it->second.kind;
}

bool ExternalProvidersSliver::hasLibraryEntry(const std::string& name) const {
  auto it = probes_.find(name);
  return it != probes_.end() && it->second.library;
}

// Can turn from false to true after the row first appears, because the library entry is known only
// once the probe has ended.
bool ExternalProvidersSliver::syncable(const ExternalProvider& p) const {
  return p.vehicleType == "HTTP" || hasLibraryEntry(p.name);
}

void ExternalProvidersSliver::open(const ExternalProvider& provider, bool edit) {
  auto it = probes_.find(provider.name);
  // Does nothing without a resolved path or while no page is registered for the route. The request
  // holds copies, so the page doesn't depend on `probes_`, which reprobe() replaces.
  if (it == probes_.end() || !it->second.inside || !routeTable().find(kProviderFileRoute)) return;
  const AppServices s = services_;
  const ProviderFileRequest request{provider, *it->second.inside, it->second.kind, edit};
  detach(ui::pushPage(this, [s, request]() -> QWidget* { return buildRoute(s, kProviderFileRoute, request); }));
}

std::vector<ui::PopupMenuItem> ExternalProvidersSliver::menuOf(const ExternalProvider& provider) {
  std::vector<ui::PopupMenuItem> items;
  // No entries while this provider is being updated. Otherwise text offers edit, a rule set offers
  // preview, binary offers neither, and upload is there for all three.
  if (updating_.count(provider.updatingKey())) return items;
  const AppLocalizations& t = sliverTexts(this);
  const ProviderFileKind kind = fileKindOf(provider.name);
  // A menu's item may be chosen after the section went.
  if (kind == ProviderFileKind::text)
    items.push_back({.label = t.edit(), .action = tasks_.guard([this, provider] { open(provider, true); })});
  if (kind == ProviderFileKind::ruleSet)
    items.push_back({.label = t.preview(), .action = tasks_.guard([this, provider] { open(provider, false); })});
  items.push_back({.label = t.upload(), .action = tasks_.guard([this, provider] {
                     detach(services_.run([&] { return runUpload(this, provider); }));
                   })});
  if (syncable(provider))
    items.push_back({.label = t.sync(), .glyph = refreshGlyph(), .action = tasks_.guard([this, provider] {
                       // The row is rebuilt as its updating key comes and goes, which would lose
                       // the keyboard focus; hence the road through detachReturningFocus().
                       detachReturningFocus([&] { return services_.run([&] { return runSync(this, provider); }); });
                     })});
  if (provider.subscriptionInfo && provider.subscriptionInfo->total > 0)
    items.push_back({.label = t.subscriptionInfo(), .action = tasks_.guard([this, provider] {
                       detach(services_.run([&] { return runSubscription(this, provider); }));
                     })});
  return items;
}

Task<void> ExternalProvidersSliver::runSync(ExternalProvidersSliver* self, ExternalProvider provider) {
  // Asked again here because the probe's answer may have changed since the menu was built.
  if (!self->syncable(provider)) co_return;
  // The services are copied so that nothing after the await has to go through `self`.
  const AppServices services = self->services_;
  SafeRunOptions o;
  o.silence = false;
  o.title = sliverTexts(self).tip().toStdString();
  auto pending2 = services.run([services, provider] { return services.action(state::proxiesActionProvider).updateProvider(provider); },
                        std::move(o));
  co_await std::move(pending2);
  services.action(state::proxiesActionProvider).updateGroupsDebounce();
}

Task<void> ExternalProvidersSliver::runUpload(ExternalProvidersSliver* self, ExternalProvider provider) {
  const AppServices services = self->services_;
  DialogService* d = services.dialogs();
  auto pending3 = services.run([services, provider, d]() -> Task<void> {
    // Without a dialog service, or when the user picks no file, the inner task just ends and
    // nothing is sent to the core.
    if (!d) co_return;
    const std::optional<QString> picked = co_await d->pickFile();
    if (!picked) co_return;
    const QString path = *picked;
    // Reads the file on a worker. A file that can't be opened throws with Qt's error text, which
    // ends the inner task before the core is asked.
    auto reading = runInWorker([path]() -> QByteArray {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
      return f.readAll();
    });
    const QByteArray bytes = co_await std::move(reading);
    co_await sideLoadProvider(services, provider, bytes);
  });
  co_await std::move(pending3);
  services.action(state::proxiesActionProvider).updateGroupsDebounce();
}

Task<void> ExternalProvidersSliver::runSubscription(ExternalProvidersSliver* self, ExternalProvider provider) {
  if (!provider.subscriptionInfo) co_return;
  const AppLocalizations& t = sliverTexts(self);
  // The info and both texts are copied here, because the dialog's builder and button may run after
  // the provider list or language has changed.
  const SubscriptionInfo info = *provider.subscriptionInfo;
  const QString title = t.subscriptionInfo();
  const QString confirm = t.confirm();
  QWidget* at = ui::Navigator::root() ? static_cast<QWidget*>(ui::Navigator::root()) : self;
  auto pending4 = ui::showFloatingDialogValue(at, [info, title, confirm](QWidget* parent) -> QWidget* {
    // The button's action can only close a dialog that still exists; the QPointer turns null once
    // the host is destroyed.
    QPointer<QWidget> host(parent);
    ui::AlertDialogArgs a;
    a.title = title;
    a.content = new SubscriptionInfoDetailView(info);
    a.actions.push_back(new ui::TextButton(new ui::EmojiText(confirm), nullptr, [host] {
      if (host) ui::closeDialog(host);
    }));
    return new ui::AlertDialog(a, parent);
  });
  co_await std::move(pending4);
}

void ExternalProvidersSliver::updateAll() {
  // `updatingAll_` is set by runUpdateAll() and stays true until the last provider is done, so a
  // second press meanwhile starts nothing.
  if (updatingAll_) return;
  // The button gives way to a spinner meanwhile.
  detachReturningFocus([this] { return services_.run([this] { return runUpdateAll(this); }); });
}

Task<void> ExternalProvidersSliver::runUpdateAll(ExternalProvidersSliver* self) {
  self->updatingAll_ = true;
  self->rebuild();
  const AppServices services = self->services_;
  ProxiesAction& proxies = services.action(state::proxiesActionProvider);
  auto failures = std::make_shared<std::vector<FailedItem>>();
  std::vector<Task<void>> running;
  for (const ExternalProvider& p : self->providers_) {
    // The lambda captures nothing on purpose. A coroutine's parameters are copied into its frame,
    // while captures stay in the closure, which is a temporary here and dies at the end of this
    // statement.
    running.push_back([](ProxiesAction& a, ExternalProvider provider, std::shared_ptr<std::vector<FailedItem>> out) -> Task<void> {
      try {
        co_await a.updateProvider(provider);
      } catch (...) {
        // Each task catches its own failure. Otherwise the first one would leave the loop of
        // awaits below early, skipping the other waits and the reset of `updatingAll_`.
        out->push_back({provider.name, userFacingErrorMessage(std::current_exception())});
      }
    }(proxies, p, failures));
  }
  for (Task<void>& r : running) co_await std::move(r);
  self->updatingAll_ = false;
  self->rebuild();
  proxies.updateGroupsDebounce();
  services.cells.read(state::actionContextProvider)->showFailures(*failures);
}

void ExternalProvidersSliver::rebuild() {
  // Rows read the scopes of their place: wait until the section has one.
  if (!ui::ScopeBase::find(this, typeid(ui::ViewScope)) || !ui::MeasureScope::nearest(this)) {
    // Remembered for dependenciesChanged(), which repeats the call when the scopes arrive.
    pending_ = true;
    return;
  }
  pending_ = false;
  const AppLocalizations& t = sliverTexts(this);
  ui::IconButtonData update;
  update.glyph = refreshGlyph();
  update.tooltip = t.update();
  update.isLoading = updatingAll_;
  update.onPressed = tasks_.guard([this] { updateAll(); });
  std::vector<QWidget*> rows;
  for (const ExternalProvider& p : providers_) {
    const bool updating = updating_.count(p.updatingKey()) != 0;
    ChipTitleArgs ct;
    ct.title = QString::fromStdString(p.name);
    // With usage known, the subtitle shows the traffic and the count moves into the chip; without
    // it, the subtitle shows the count and there is no chip label.
    if (hasUsage(p)) ct.chipLabel = QString::fromStdString(compact(p.count));
    if (p.subscriptionInfo) ct.expireDate = expireDateOf(*p.subscriptionInfo);
    ct.style = ui::AppTextStyle::body;
    ui::DecorationListItem::Args a;
    a.title = new PlacedChipTitle(ct);
    if (hasUsage(p)) a.subtitle = new SubscriptionInfoView(*p.subscriptionInfo);
    else a.subtitle = new ui::StyledText(countText(p, t));
    if (updating) {
      auto* indicator = new ui::ActivityIndicator();
      indicator->setSize(24);
      a.trailing = indicator;
    } else {
      std::optional<QDateTime> time;
      // An update time of zero or less is passed on as no time at all, not as a date in 1970.
      if (p.updateAt.micros > 0) time = localTimeOf(p.updateAt);
      a.trailing = new LastUpdateTimeText(time, true);
    }
    // A tap opens the preview, never the editor, and needs a file kind other than binary. A row
    // being updated takes no tap, just as its menu is empty.
    if (!updating && fileKindOf(p.name) != ProviderFileKind::binary) {
      const ExternalProvider provider = p;
      a.onTap = [this, provider] { open(provider, false); };
    }
    auto* item = new ui::DecorationListItem(a);
    auto* region = new ui::ContextMenuRegion(menuOf(p), item);
    region->setObjectName(QString::fromStdString(p.name));
    rows.push_back(region);
  }
  std::vector<QWidget*> children;
  children.push_back(new ui::ListHeader(t.providers(), {update}));
  children.push_back(ui::generateGroup(rows));
  // The old column goes with all its rows, so no pointer to a row may be kept across a rebuild.
  // `column_` is null on the first run, which delete accepts.
  auto* column = new ui::GroupColumn(children, this);
  delete column_;
  column_ = column;
  column_->setGeometry(rect());
  column_->show();
  updateGeometry();
}

QSizeF ExternalProvidersSliver::measure(const ui::BoxConstraints& constraints) const {
  // Takes no height until the first rebuild has made a column.
  return column_ ? ui::measureWidget(column_, constraints) : QSizeF(constraints.minWidth, 0);
}

void ExternalProvidersSliver::layoutChildren() {
  if (column_) column_->setGeometry(rect());
}

void ExternalProvidersSliver::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Only a rebuild that had to wait is repeated here; other scope changes leave the rows standing.
  if (pending_) rebuild();
}

void ExternalProvidersSliver::changeEvent(QEvent* event) {
  ui::View::changeEvent(event);
  // Titles, counts and menu labels are fixed when the rows are made, so a new language needs new
  // rows.
  if (event->type() == QEvent::LanguageChange) rebuild();
}

}  // namespace quorvex::views
