/*
 * Builds the resources screen as one scrolling column and keeps it in step with the stored lists,
 * the geo settings and the updates that are running. The members hold the state and the widgets
 * mirror it: a change first lands in a member, then rebuild() replaces the whole column. load()
 * fills the lists and the file information; until it is done rebuild() touches nothing but the
 * bar. A string key ties a row together: the same key finds its file reader, its stored file
 * information, its updating state and the widget at its end. An update started here comes back
 * through the set of updating keys, and a key leaving that set makes the file be read again.
 */
#include "app/pages/resources/resources_view.h"

#include "app/common/app_path.h"
#include "app/common/number_format.h"
#include "app/common/text_helpers.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/resources/resources_parts.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/geo_resource_action.h"
#include "app/providers/actions/resources_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/mitm_modules.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/lists/sliver.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/views/focus_return.h"
#include "app/views/list_item.h"
#include "app/views/null_status_illustration.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/subscription_views.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <filesystem>

namespace quorvex::pages {

namespace {

using resources::FileInfoMap;
using resources::ResourceLists;

QString sizeText(Int bytes) { return views::trafficText(bytes); }

// The chip at a row's end.
class ResourceChip : public ui::View {
 public:
  explicit ResourceChip(QString text) : text_(std::move(text)) { setObjectName(QStringLiteral("chip")); }
  // Once the chip exists it measures itself; before that the size is worked out from the text, so
  // the row can be laid out before there is a chip.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    if (chip_) return ui::measureWidget(chip_, c);
    // measure() is const, while the lookups below are given a plain widget pointer, hence the
    // cast.
    auto* self = const_cast<ResourceChip*>(this);
    // Not placed yet: sized again once the chip exists.
    if (!ui::MeasureScope::nearest(self)) return c.constrain(QSizeF(0, 24));
    // The same 24 as in the placeholder above, so finding a scope changes the wanted width but not
    // the wanted height.
    return c.constrain(QSizeF(ui::TonalChip::widthOf(self, text_), 24));
  }

 protected:
  void layoutChildren() override {
    if (chip_) chip_->setGeometry(rect());
  }
  // The chip gets its colours when it is made, so a change of theme or surface replaces it instead
  // of recolouring it. The colours are looked up from this widget's place, which is why nothing is
  // made before a scope is found.
  void dependenciesChanged() override {
    ui::View::dependenciesChanged();
    if (!ui::MeasureScope::nearest(this)) return;
    const ui::ColorSchemePtr scheme = ui::colorScheme(this);
    delete chip_;
    chip_ = new ui::TonalChip(text_, ui::colorOf(ui::raisedSurfaceLevel(this), *scheme), scheme->onSurfaceVariant,
                              nullptr, this);
    chip_->setGeometry(rect());
    chip_->show();
    // The size asked for may differ from the one given before the chip existed, so the layout has
    // to ask again.
    updateGeometry();
  }

 private:
  QString text_;
  ui::TonalChip* chip_ = nullptr;
};

// What a row shows and does, in one shape for geo databases, icon sets, rule providers and
// scripts. An absent value switches its part off: no detail means no chip, no url means no copy
// entry, and no onEdit means neither a tap nor an edit entry.
struct ResourceItem {
  QString label;
  std::optional<QString> url;
  std::optional<QString> detail;
  std::optional<QDateTime> time;
  bool loading = false;
  bool updating = false;
  std::function<Task<void>()> onUpdate;
  std::function<void()> onEdit;
};

// The trailing widget is handed in, not made here, because it outlives the row: the caller passes
// the same one for the same key on the next rebuild, and just its child is swapped.
QWidget* buildResourceItem(const views::AppServices& services, const ResourceItem& item, const AppLocalizations& t,
                           TrailingSwitcher* trailing) {
  ResourceRowArgs row;
  row.title = new ui::StyledText(item.label, std::nullopt, 1);
  // A row still waiting for its first read gets the age text even without a time. "Unknown" is for
  // a row that has no time and is not waiting for one.
  if (item.time || item.loading) {
    row.subtitle = new AgeText(item.time, false);
  } else {
    row.subtitle = new ui::StyledText(t.unknown());
  }
  // Updating wins over the detail, so the spinner takes the chip's place even when the size is
  // known.
  if (item.updating) {
    trailing->setChild(QStringLiteral("updating"), [] { return updatingIndicator(); });
  } else if (item.detail) {
    const QString detail = *item.detail;
    trailing->setChild(QStringLiteral("chip"), [detail] { return new ResourceChip(detail); });
  } else {
    trailing->setChild(QStringLiteral("none"), nullptr);
  }
  row.trailing = trailing;
  row.onTap = item.onEdit;
  // The sync entry is left out during an update, so the row can't start a second one; edit and
  // copy stay.
  if (!item.updating) {
    const std::string title = item.label.toStdString();
    // Copied out because the menu action runs long after the caller's item is gone.
    auto onUpdate = item.onUpdate;
    row.menu.push_back({.label = t.sync(), .glyph = ResourcesGlyphs::refresh(), .action = [services, onUpdate, title] {
                          SafeRunOptions o;
                          o.silence = false;
                          o.title = title;
                          // The row's end gives way to a spinner meanwhile.
                          views::detachReturningFocus([&] { return services.run(onUpdate, std::move(o)); });
                        }});
  }
  if (item.onEdit) row.menu.push_back({.label = t.edit(), .glyph = ResourcesGlyphs::edit(), .action = item.onEdit});
  if (item.url) {
    const QString link = *item.url;
    const QString done = t.copySuccess();
    row.menu.push_back({.label = t.copyLink(), .glyph = ResourcesGlyphs::copy(), .action = [services, link, done] {
                          QGuiApplication::clipboard()->setText(link);
                          // Without a dialog service the link is still copied, just without the
                          // banner.
                          if (DialogService* d = services.dialogs()) d->showBanner(done, BannerLevel::success);
                        }});
  }
  return resourceRow(std::move(row));
}

// Two cases fold into one: no file information at all, and information without a modification
// time.
std::optional<QDateTime> timeOf(const std::optional<FileInfo>& info) {
  if (!info || !info->lastModified) return std::nullopt;
  return resourceTime(*info->lastModified);
}

}  // namespace

// An empty text is tested first so that it gets its own message and not the one for a malformed
// URL. The messages are given an empty name, and trimmed() drops any blank this leaves at their
// ends. No value means the text is accepted.
std::optional<QString> geoUrlIssue(const QString& text) {
  const AppLocalizations& t = currentAppLocalizations();
  if (text.isEmpty()) return t.emptyTip(QString()).trimmed();
  if (!isUrl(text.toStdString())) return t.urlTip(QString()).trimmed();
  return std::nullopt;
}

Task<std::optional<QString>> showUpdateGeoUrlFormDialog(DialogService* dialogs, QWidget* context, QString title,
                                                         std::optional<QString> url, QString defaultUrl) {
  // The result is the same as for a cancel, so the caller needs no case of its own for a missing
  // dialog service.
  if (!dialogs) return Task<std::optional<QString>>::fromValue(std::nullopt);
  return dialogs->showTextInput({.title = std::move(title),
                                 .value = url.value_or(QString()),
                                 .resetValue = std::move(defaultUrl),
                                 .validator = [](const QString& text) { return geoUrlIssue(text); },
                                 .maxLength = 2048},
                                context);
}

// settingUp_ is true from the start and keeps rebuild() and refreshResources() idle while the
// bindings are registered. A callback that runs in that time just stores its value, and the first
// column is built from all of them together.
ResourcesView::ResourcesView(const views::AppServices& services, QWidget* parent)
    : PageHost(parent), services_(services), bindings_(services.cells) {
  scroll_ = new ui::ScrollView();
  ui::NullStatusSwitcher::Parts parts;
  parts.content = scroll_;
  parts.empty = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::data));
  parts.loading = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::data));
  parts.deferLoading = true;
  // Starts with the first flag set; rebuild() clears it once the lists are there.
  switcher_ = new ui::NullStatusSwitcher(parts, true, false, false);
  views::ScaffoldArgs a;
  a.body = switcher_;
  a.title = resourceTexts(this).resources();
  scaffold_ = new views::Scaffold(std::move(a), this);
  setFillsOnly();
  hostPage(scaffold_);

  // The lists are watched without a rebuild of their own: a change re-reads
  // what is shown (and keeps the lists alive while the screen is).
  bindings_.watch(state::iconSetsProvider, [this](const auto&) { refreshResources(); });
  bindings_.watch(state::dirarProvidersProvider, [this](const auto&) { refreshResources(); });
  bindings_.watch(state::scriptsProvider, [this](const auto&) { refreshResources(); });
  bindings_.watch(state::mitmModulesProvider, [this](const auto&) { refreshResources(); });
  bindings_.watchField(state::patchDirarConfigProvider, &PatchDirarConfig::geoAutoUpdate, [this](bool on) {
    autoUpdate_ = on;
    rebuild();
  });
  bindings_.watchField(state::patchDirarConfigProvider, &PatchDirarConfig::geoUpdateInterval, [this](Int hours) {
    interval_ = hours;
    rebuild();
  });
  bindings_.watchField(state::patchDirarConfigProvider, &PatchDirarConfig::geoXUrl, [this](const GeoUrlMap& urls) {
    geoUrls_ = urls;
    rebuild();
  });
  // The set may be absent, which counts as nothing being updated.
  bindings_.watch(state::updatingKeysProvider, [this](const state::KeySet& keys) {
    onUpdatingKeys(keys ? *keys : std::set<std::string>{});
  });
  // Has to be cleared before load() starts: with the flag still set, the rebuild() at the end of
  // load() would return at once and the list would not appear.
  settingUp_ = false;
  rebuildBar();
  detach(load(this));
}

// The bindings go first, so no callback reaches a view that is being torn down. The scroll view is
// a child widget and outlives the members, while the slivers it points to are owned by members, so
// it must let go of them here.
ResourcesView::~ResourcesView() {
  bindings_.clear();
  scroll_->setSlivers({});
}

// Before load() is done this refers to one shared empty value, so callers need no check.
// Afterwards it refers into resources_, which refreshResources() replaces: don't keep the
// reference across a co_await.
const ResourceLists& ResourcesView::shown() const {
  static const ResourceLists empty;
  return resources_ ? *resources_ : empty;
}

// Both load() and refreshResources() take the lists from here, so the comparison between old and
// new is made on lists put together in the same way.
ResourceLists ResourcesView::readResources() const {
  return resources::listedResources(services_.cells.notifier(state::iconSetsProvider).value(),
                                    services_.cells.notifier(state::dirarProvidersProvider).value(),
                                    services_.cells.notifier(state::scriptsProvider).value());
}

// Waits for the stored lists, reads the information of all their files in one worker run, and then
// publishes both at once. Up to that point resources_ is empty and the screen counts as not
// loaded.
Task<void> ResourcesView::load(ResourcesView* self) {
  views::PendingLoad pending;
  state::Container& cells = self->services_.cells;
  // The lambda captures nothing and takes its task by value. Captures live in the lambda object,
  // not in the coroutine's frame, while parameters are kept in the frame across a suspension.
  auto waitFor = [](Task<void> ready) -> Task<void> {
    try {
      co_await std::move(ready);
    } catch (...) {
      // A list that fails to load reads as empty.
    }
  };
  // All four ready() calls are made before the first await, so no list is first asked for after
  // another has finished.
  std::vector<Task<void>> waits;
  waits.push_back(waitFor(cells.notifier(state::iconSetsProvider).ready()));
  waits.push_back(waitFor(cells.notifier(state::dirarProvidersProvider).ready()));
  waits.push_back(waitFor(cells.notifier(state::scriptsProvider).ready()));
  waits.push_back(waitFor(cells.notifier(state::mitmModulesProvider).ready()));
  for (Task<void>& w : waits) co_await std::move(w);

  // A copy of its own, because the lists may change during the awaits below.
  const ResourceLists lists = self->readResources();
  FileInfoMap infos;
  try {
    resources::FileInfoRequest request;
    request.home = co_await appPath().homeDirPath();
    for (const DirarProvider& p : lists.ruleProviders) request.ruleProviders.emplace_back(p.id, p.url);
    request.ruleProviderCacheDir = co_await appPath().ruleProviderCacheDirPath();
    for (const Script& s : lists.scripts) request.scriptIds.push_back(s.id);
    request.scriptsDir = co_await appPath().scriptsDirPath();
    // The request is complete before the worker starts and is copied into it, so the worker
    // doesn't touch the view.
    auto read = runInWorker([request] { return resources::readFileInfos(request); });
    const std::vector<std::optional<FileInfo>> found = co_await std::move(read);
    // The results carry no keys, so they have to be matched with the very request they were read
    // for.
    infos = resources::fileInfoMap(request, found);
  } catch (...) {
    // One failure drops the whole batch but not the screen: startMissingReads() then finds no
    // entry for a file and reads each one by itself.
    infos.clear();
  }
  self->fileInfos_ = std::move(infos);
  // The lists are read anew instead of using the copy above. refreshResources() ignores changes
  // until resources_ is set, so a record added while the files were being read would otherwise be
  // missed; the next call reads its file.
  self->resources_ = self->readResources();
  self->startMissingReads();
  self->rebuild();
}

void ResourcesView::refreshResources() {
  // Nothing is lost by returning before the load is done, as load() takes the current lists at its
  // end.
  if (settingUp_ || !resources_) return;
  ResourceLists next = readResources();
  if (next == *resources_) return;
  // A record that changed may name another file: its row reads again.
  std::vector<std::string> changed;
  // Records are matched by id. A provider that keeps its id but has another URL is read again; one
  // with a new id has no match here and is left to startMissingReads().
  for (const DirarProvider& p : next.ruleProviders)
    for (const DirarProvider& old : resources_->ruleProviders)
      if (old.id == p.id && !(old == p)) changed.push_back(p.updatingKey());
  for (const Script& s : next.scripts)
    for (const Script& old : resources_->scripts)
      if (old.id == s.id && !(old == s)) changed.push_back(s.updatingKey());
  // Must come before the loop: loaderOf() searches the shown lists, and the reader has to capture
  // the new record to open the new file.
  resources_ = std::move(next);
  for (const std::string& key : changed) {
    if (auto loader = loaderOf(key)) detach(readRow(this, key, loader));
  }
  startMissingReads();
  rebuild();
}

// Finds the reader for a key, or an empty function when the key belongs to no listed file, as with
// an icon set or a record that was removed. Callers have to test it. The reader holds its own copy
// of the record and looks up the directory on each run.
std::function<Task<std::optional<FileInfo>>()> ResourcesView::loaderOf(const std::string& key) const {
  for (GeoResource g : resources::kGeoResources) {
    if (resources::geoUpdatingKey(g) != key) continue;
    return [g]() -> Task<std::optional<FileInfo>> {
      const std::string home = co_await appPath().homeDirPath();
      co_return getFileInfo((std::filesystem::path(home) / resources::geoFileName(g)).string());
    };
  }
  for (const DirarProvider& p : shown().ruleProviders) {
    if (p.updatingKey() != key) continue;
    return [p]() -> Task<std::optional<FileInfo>> {
      const std::string dir = co_await appPath().ruleProviderCacheDirPath();
      co_return getFileInfo(p.path(dir));
    };
  }
  for (const Script& s : shown().scripts) {
    if (s.updatingKey() != key) continue;
    return [s]() -> Task<std::optional<FileInfo>> {
      const std::string dir = co_await appPath().scriptsDirPath();
      co_return getFileInfo(s.path(dir));
    };
  }
  return nullptr;
}

// Covers files the first pass gave nothing for, and records that were added later.
void ResourcesView::startMissingReads() {
  if (!resources_) return;
  std::vector<std::string> keys;
  for (GeoResource g : resources::kGeoResources) keys.push_back(resources::geoUpdatingKey(g));
  for (const DirarProvider& p : resources_->ruleProviders) keys.push_back(p.updatingKey());
  for (const Script& s : resources_->scripts) keys.push_back(s.updatingKey());
  for (const std::string& key : keys) {
    // Presence is what counts, not the value: a file that was read and not found has an entry too,
    // so it isn't tried again at each refresh. A key in reading_ already has a read under way.
    if (fileInfos_.count(key) || rowInfos_.count(key) || reading_.count(key)) continue;
    if (auto loader = loaderOf(key)) detach(readRow(this, key, loader));
  }
}

// The loader is taken by value on purpose: it is a coroutine lambda with captures, and the copy in
// this frame keeps them alive until the read is over.
Task<void> ResourcesView::readRow(ResourcesView* self, std::string key,
                                  std::function<Task<std::optional<FileInfo>>()> loader) {
  self->reading_.insert(key);
  std::optional<FileInfo> info;
  try {
    info = co_await loader();
  } catch (...) {
    // A failed read is stored as "no information", so the row ends up as unknown instead of
    // loading for good.
    info.reset();
  }
  self->reading_.erase(key);
  self->rowInfos_[key] = info;
  self->rebuild();
}

// The row's own read wins over the first pass. If load() found 10 KB and a read after an update
// found 12 KB, fileInfos_ still holds 10 and the row shows 12. An entry without a value wins as
// well, so a file that has gone doesn't show its old size.
std::optional<FileInfo> ResourcesView::rowInfo(const std::string& key) const {
  if (auto it = rowInfos_.find(key); it != rowInfos_.end()) return it->second;
  if (auto it = fileInfos_.find(key); it != fileInfos_.end()) return it->second;
  return std::nullopt;
}

// True just for the first read of a key. When a file is read again there is an older entry, and
// the row goes on showing that.
bool ResourcesView::rowLoading(const std::string& key) const {
  return reading_.count(key) && !rowInfos_.count(key) && !fileInfos_.count(key);
}

// Compares the old set with the new one to find what has finished: with {a, b} before and {b} now,
// a has ended.
void ResourcesView::onUpdatingKeys(const std::set<std::string>& keys) {
  std::vector<std::string> ended;
  for (const std::string& k : updatingKeys_)
    if (!keys.count(k)) ended.push_back(k);
  // Stored after the comparison, which needs the old set.
  updatingKeys_ = keys;
  // A finished update means a new file: read it again, keeping the old
  // value on show until the new one arrives.
  for (const std::string& k : ended) {
    // Icon sets have no file and so no reader; their new values arrive with the list itself.
    if (auto loader = loaderOf(k)) detach(readRow(this, k, loader));
  }
  rebuild();
}

// Writes the configuration and nothing else. The switch on screen follows through the binding on
// the same field.
void ResourcesView::setAutoUpdate(bool on) {
  services_.cells.notifier(state::patchDirarConfigProvider).update([on](PatchDirarConfig c) {
    c.geoAutoUpdate = on;
    return c;
  });
}

void ResourcesView::updateInterval() { detach(services_.run([this] { return runInterval(this); })); }

// The new interval isn't stored in the view; it comes back through the binding once the
// configuration has changed.
Task<void> ResourcesView::runInterval(ResourcesView* self) {
  const AppLocalizations& t = resourceTexts(self);
  DialogService* dialogs = self->services_.dialogs();
  if (!dialogs) co_return;
  auto asking = dialogs->showTextInput({.title = t.resourceUpdateInterval(),
                                        .value = QString::number(self->interval_),
                                        .suffix = t.hours(self->interval_),
                                        .validator = [](const QString& text) { return resources::validateInterval(text); },
                                        .filters = TextInputLimits::digitsOnly(6),
                                        .keyboard = TextInputKeyboard::number},
                                       self);
  const std::optional<QString> answer = co_await asking;
  const std::optional<Int> hours = resources::parseInterval(answer);
  // Without a usable number the configuration stays as it is.
  if (!hours) co_return;
  const Int h = *hours;
  self->services_.cells.notifier(state::patchDirarConfigProvider).update([h](PatchDirarConfig c) {
    c.geoUpdateInterval = h;
    return c;
  });
}

// The bar's button gives way to a spinner meanwhile.
void ResourcesView::updateAll() {
  views::detachReturningFocus([this] { return services_.run([this] { return runUpdateAll(this); }); });
}

Task<void> ResourcesView::runUpdateAll(ResourcesView* self) {
  ResourcesAction& action = self->services_.action(state::resourcesActionProvider);
  // Taken before the await and held by shared ownership, so the failures can be shown at the end
  // without using the view, which may have been closed during a long update.
  const std::shared_ptr<ActionContext> context = self->services_.cells.read(state::actionContextProvider);
  const std::vector<UpdatingMessage> failed = co_await action.updateAll();
  std::vector<FailedItem> items;
  for (const UpdatingMessage& m : failed) items.push_back({m.label, m.message});
  context->showFailures(items);
}

// `current` is the URL from the time the row was built. It fills the dialog and is what the answer
// is compared with.
Task<void> ResourcesView::runGeoUrl(ResourcesView* self, GeoResource resource, std::string current) {
  const std::string name(enumName(resource));
  std::string fallback;
  if (const std::string* d = defaultGeoXUrl().find(resource)) fallback = *d;
  const std::optional<QString> answer = co_await showUpdateGeoUrlFormDialog(
      self->services_.dialogs(), self, QString::fromStdString(name), QString::fromStdString(current), QString::fromStdString(fallback));
  // A cancel and an unchanged URL both leave the configuration alone.
  if (!answer || answer->toStdString() == current) co_return;
  // The message is carried out of the catch block because C++ doesn't allow co_await inside a
  // handler.
  std::optional<std::string> refused;
  try {
    self->services_.action(state::geoResourceActionProvider).updateGeoResourceUrl(resource, answer->toStdString());
  } catch (...) {
    refused = userFacingErrorMessage(std::current_exception());
  }
  if (!refused) co_return;
  if (DialogService* d = self->services_.dialogs()) {
    AlertOptions o;
    o.title = QString::fromStdString(name);
    co_await d->showAlert(QString::fromStdString(*refused), o);
  }
}

void ResourcesView::rebuildBar() {
  // A language change could arrive before the constructor has made the scaffold.
  if (!scaffold_) return;
  const AppLocalizations& t = resourceTexts(this);
  views::ScaffoldArgs a;
  a.title = t.resources();
  // setArgs() takes a complete set, so the present body is handed back along with the new title
  // and button.
  a.body = scaffold_->body();
  ui::IconButtonData update;
  update.glyph = ResourcesGlyphs::refresh();
  update.tooltip = t.update();
  update.isLoading = busy_;
  update.onPressed = [this] { updateAll(); };
  a.actions.push_back(update);
  scaffold_->setArgs(std::move(a));
}

// Makes all rows anew from the members. Call it once the list has its place, as rebuild() makes
// sure, because the paddings and the texts are looked up from there.
QWidget* ResourcesView::buildColumn() {
  const AppLocalizations& t = resourceTexts(this);
  const ResourceLists& lists = shown();
  std::vector<QWidget*> sections;
  sections.push_back(new ui::SizedBox(0, ui::contentTopPadding(this)));

  std::vector<QWidget*> settings;
  settings.push_back(
      views::ListItem::toggle([this](bool on) { setAutoUpdate(on); }, new ui::StyledText(t.autoUpdate()), autoUpdate_));
  // The interval has no effect to show while auto-update is off, so its row is there just when it
  // is on.
  if (autoUpdate_) {
    views::ListItemViews v;
    v.title = new ui::StyledText(t.resourceUpdateInterval());
    v.subtitle = new ui::StyledText(QString::number(interval_) + QStringLiteral(" ") + t.hours(interval_));
    settings.push_back(new views::ListItem(v, [this] { updateInterval(); }));
  }
  sections.push_back(ui::generateSection(settings));

  // The row actions capture this copy, not the view, so an update can go on after the screen is
  // closed.
  const views::AppServices services = services_;
  std::vector<QWidget*> geo;
  // The geo section is there at all times; the three below appear when they have entries.
  for (GeoResource g : resources::kGeoResources) {
    const std::string key = resources::geoUpdatingKey(g);
    const std::optional<FileInfo> info = rowInfo(key);
    ResourceItem item;
    item.label = QString::fromStdString(std::string(enumName(g)));
    if (const std::string* u = geoUrls_.find(g)) item.url = QString::fromStdString(*u);
    if (info) item.detail = sizeText(info->size);
    item.time = timeOf(info);
    item.loading = rowLoading(key);
    item.updating = updatingKeys_.count(key) != 0;
    item.onUpdate = [services, g]() { return services.action(state::geoResourceActionProvider).updateGeoResource(g); };
    // Without a configured URL there is nothing to edit, so the row can't be tapped.
    if (item.url) {
      const std::string current = item.url->toStdString();
      item.onEdit = [this, g, current] {
        detach(services_.run([this, g, current] { return runGeoUrl(this, g, current); }));
      };
    }
    geo.push_back(buildResourceItem(services, item, t, trailingFor(key)));
  }
  sections.push_back(ui::generateSection(geo, t.geoResources()));

  if (!lists.iconSets.empty()) {
    std::vector<QWidget*> rows;
    for (const IconSet& s : lists.iconSets) {
      ResourceItem item;
      item.label = QString::fromStdString(s.name);
      item.url = QString::fromStdString(s.url);
      // An icon set has no file to measure: its chip is the number of icons and its age comes from
      // the record.
      item.detail = QString::fromStdString(compact(static_cast<std::int64_t>(s.icons.size())));
      if (s.lastUpdateTime) item.time = resourceTime(*s.lastUpdateTime);
      item.updating = updatingKeys_.count(s.updatingKey()) != 0;
      item.onUpdate = [services, s]() { return services.action(state::resourcesActionProvider).updateIconSet(s); };
      QWidget* row = buildResourceItem(services, item, t, trailingFor(s.updatingKey()));
      row->setObjectName(QString::fromStdString(s.updatingKey()));
      rows.push_back(row);
    }
    sections.push_back(ui::generateSection(rows, t.iconSets()));
  }
  if (!lists.ruleProviders.empty()) {
    std::vector<QWidget*> rows;
    // Size and age both come from the cached file, so a provider that was never downloaded reads
    // as unknown.
    for (const DirarProvider& p : lists.ruleProviders) {
      const std::optional<FileInfo> info = rowInfo(p.updatingKey());
      ResourceItem item;
      item.label = QString::fromStdString(p.label);
      item.url = QString::fromStdString(p.url);
      if (info) item.detail = sizeText(info->size);
      item.time = timeOf(info);
      item.loading = rowLoading(p.updatingKey());
      item.updating = updatingKeys_.count(p.updatingKey()) != 0;
      item.onUpdate = [services, p]() { return services.action(state::resourcesActionProvider).updateRuleProvider(p); };
      QWidget* row = buildResourceItem(services, item, t, trailingFor(p.updatingKey()));
      row->setObjectName(QString::fromStdString(p.updatingKey()));
      rows.push_back(row);
    }
    sections.push_back(ui::generateSection(rows, t.ruleProviders()));
  }
  if (!lists.scripts.empty()) {
    std::vector<QWidget*> rows;
    for (const Script& s : lists.scripts) {
      const std::optional<FileInfo> info = rowInfo(s.updatingKey());
      ResourceItem item;
      item.label = QString::fromStdString(s.label);
      if (s.url) item.url = QString::fromStdString(*s.url);
      if (info) item.detail = sizeText(info->size);
      // A script's own time, not its file's.
      item.time = resourceTime(s.lastUpdateTime);
      item.updating = updatingKeys_.count(s.updatingKey()) != 0;
      item.onUpdate = [services, s]() { return services.action(state::resourcesActionProvider).updateScript(s); };
      QWidget* row = buildResourceItem(services, item, t, trailingFor(s.updatingKey()));
      row->setObjectName(QString::fromStdString(s.updatingKey()));
      rows.push_back(row);
    }
    sections.push_back(ui::generateSection(rows, t.script()));
  }
  sections.push_back(new ui::SizedBox(0, ui::mediaDataOf(this).padding.bottom() + 24));
  return new ui::GroupColumn(sections);
}

// The pointer turns null if the widget was destroyed along with its row, and then a new one is
// made. The view is its first parent; it moves into the row that is built with it.
TrailingSwitcher* ResourcesView::trailingFor(const std::string& key) {
  QPointer<TrailingSwitcher>& box = trailing_[key];
  if (!box) box = new TrailingSwitcher(this);
  return box;
}

// Looks without creating, so asking for a key that isn't listed leaves no empty entry behind.
TrailingSwitcher* ResourcesView::trailingOf(const std::string& key) const {
  const auto it = trailing_.find(key);
  return it == trailing_.end() ? nullptr : it->second.data();
}

// Safe to call at any moment is what the early returns provide for: during setup nothing happens,
// before the load just the bar follows, and without a place for the list the work is put off.
void ResourcesView::rebuild() {
  if (settingUp_) return;
  // Busy while anything listed is updating, whoever started it.
  bool busy = false;
  for (const std::string& k : resources::listedKeys(shown()))
    if (updatingKeys_.count(k)) busy = true;
  // The bar is remade when the state flips, not on each rebuild.
  if (busy != busy_) {
    busy_ = busy;
    rebuildBar();
  }
  if (!resources_) return;
  // The switcher places the list first: rows need the scopes of their place.
  switcher_->update(false, false, false);
  if (!ui::MeasureScope::nearest(scroll_)) {
    // The switcher may place the list a frame later: try again then.
    if (!pending_) {
      // One timer at a time: pending_ stays set while it runs, so three calls during the wait
      // start one timer. With `this` as its context Qt drops the timer when the view is destroyed.
      QTimer::singleShot(16, this, [this] {
        // dependenciesChanged() may have done the rebuild in the meantime and cleared the flag.
        if (pending_) {
          pending_ = false;
          rebuild();
        }
      });
    }
    pending_ = true;
    return;
  }
  pending_ = false;
  // The old column must still exist here: building the new rows moves the kept row ends out of the
  // old ones.
  QWidget* column = buildColumn();
  auto next = std::make_unique<ui::WidgetSliver>(column, scroll_);
  auto padded = std::make_unique<ui::SliverPadding>(ui::EdgeInsets{16, 0, 16, 0}, next.get());
  // The scroll view is switched to the new slivers before the assignments below destroy the old
  // ones it was pointing to.
  scroll_->setSlivers({padded.get()});
  // The padding goes first because it points to the sliver inside it.
  padded_ = std::move(padded);
  sliver_ = std::move(next);
  // Ends not placed in the new column belonged to rows that are gone.
  for (auto it = trailing_.begin(); it != trailing_.end();) {
    if (it->second && column->isAncestorOf(it->second)) {
      ++it;
    } else {
      if (it->second) it->second->deleteLater();
      it = trailing_.erase(it);
    }
  }
  // Comes last, as the ends that are still in use have left the old column by now; deleted
  // earlier, it would have taken them with it.
  delete column_;
  column_ = column;
  // A child added to a parent that is already visible stays hidden until it is shown.
  column_->show();
  scroll_->relayout();
}

void ResourcesView::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // The scope the list was waiting for may have arrived, which saves waiting for the timer.
  if (pending_) rebuild();
}

void ResourcesView::changeEvent(QEvent* event) {
  ui::View::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    // The texts are fixed when the widgets are made, so both parts are made again. rebuild() alone
    // would leave the bar in the old language unless the busy state flipped too.
    rebuildBar();
    rebuild();
  }
}

}  // namespace quorvex::pages
