/*
 * Builds the icon-set library list and the page that previews one set as a searchable grid. Both
 * pages watch the same stored list of sets: list edits go to its notifier, or to the icon-sets
 * action for downloads and imports, and the pages redraw from the value the watch delivers. Menu
 * entries start detached coroutines, which ask the user first where input or consent is needed and
 * stop quietly if there is no answer. The preview finds its set by id, filters the icons by the
 * query and hands the result to a grid that computes its own tile positions.
 */
#include "app/pages/resources/icon_sets_view.h"

#include "app/common/file_helpers.h"
#include "app/common/number_format.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/resources/resources_parts.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/icon_sets_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/resource_lists.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/forms/named_url_form.h"
#include "app/views/null_status_illustration.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/subscription_views.h"
#include "app/views/target_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace quorvex::pages {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr double kTileMaxWidth = 88;
constexpr double kTileGap = 8;
constexpr double kGridSide = 16;

// Malformed sequences become replacement characters: an icon set is read
// for its URLs, and a stray byte in a name should not refuse the file.
QString lenientUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  return decoder.decode(bytes);
}

// 62 is where IconTile puts its label, so the height is that offset plus one footnote line at the
// user's text scale; change the two together. Without a context the scale is 1.
double tileHeightOf(QWidget* context) {
  const double scale = context ? ui::mediaDataOf(context).settings.textScale : 1.0;
  return ui::rampOf(ui::AppTextStyle::footnote).lineHeight * scale + 62;
}

}  // namespace

// ---- IconSetsView ----

IconSetsView::IconSetsView(const views::AppServices& services, QWidget* parent)
    : LibraryPage(services, resourceTexts(nullptr).iconSets(),
                  resourceTexts(nullptr).noIconSetsYet(),
                  views::NullStatusIllustration::icons, parent) {
  // A value that is reloading but still carries data counts as loaded, so the rows stay during a
  // reload. One that has stopped loading without data counts as loaded and empty.
  bindings_.watch(state::iconSetsProvider, [this](const state::StoreValue<std::vector<IconSet>>& v) {
    loaded_ = !v.loading || v.hasValue();
    sets_ = v.data ? *v.data : std::vector<IconSet>{};
    refresh();
  });
  bindings_.watch(state::loadingProvider(LoadingTag::iconSets), [this](bool on) { setLoading(on); });
}

// nullopt says the sets are not known yet, which differs from 0 for a loaded, empty library.
std::optional<std::size_t> IconSetsView::count() const {
  if (!loaded_) return std::nullopt;
  return sets_.size();
}

std::vector<ui::PopupMenuItem> IconSetsView::addEntries() {
  const AppLocalizations& t = resourceTexts(this);
  return {
      {.label = t.importUrl(), .glyph = ResourcesGlyphs::copy(), .action = taskScope().guard([this] { importUrl(); })},
      {.label = t.importFile(), .glyph = ResourcesGlyphs::upload(), .action = taskScope().guard([this] {
         importFile();
       })}};
}

// The index must be below the count given by count(). The tap handler keeps only the id, so the
// preview looks the set up again and shows its current contents, while the menu entries hold a
// copy of the set as it was when the row was built.
QWidget* IconSetsView::buildRow(std::size_t index) {
  const AppLocalizations& t = resourceTexts(this);
  const IconSet set = sets_[index];
  ResourceRowArgs row;
  auto* cover = new views::CommonTargetIcon(qs(set.cover()));
  cover->setIconSize(32);
  row.leading = cover;
  views::ChipTitleArgs title;
  title.title = qs(set.name);
  title.chipLabel = qs(compact(static_cast<std::int64_t>(set.icons.size())));
  title.style = ui::AppTextStyle::body;
  row.title = new views::ChipTitle(std::move(title));
  row.subtitle = new ui::StyledText(set.isRemote() ? t.remote() : t.local());
  row.trailing = new ui::GlyphIcon(ui::Glyphs::chevronRight());
  const Int id = set.id;
  row.onTap = [this, id] { openPreview(id); };
  row.menu = menuOf(set);
  QWidget* w = resourceRow(std::move(row));
  w->setObjectName(QString::number(set.id));
  return w;
}

std::vector<ui::PopupMenuItem> IconSetsView::menuOf(const IconSet& set) {
  const AppLocalizations& t = resourceTexts(this);
  std::vector<ui::PopupMenuItem> items;
  // Only a remote set has a URL to download again, so a local one gets just options and delete.
  if (set.isRemote())
    items.push_back({.label = t.sync(), .glyph = ResourcesGlyphs::refresh(), .action = taskScope().guard([this, set] {
                       sync(set);
                     })});
  items.push_back({.label = t.options(), .glyph = ResourcesGlyphs::options(), .action = taskScope().guard([this, set] {
                     options(set);
                   })});
  items.push_back({.label = t.delete_(),
                   .glyph = views::FormPageGlyphs::trash(),
                   .action = taskScope().guard([this, set] { confirmDelete(set); }),
                   .destructive = true});
  return items;
}

// sets_ is left alone here; it is only ever replaced by the watch in the constructor.
void IconSetsView::reorder(std::size_t from, std::size_t to) {
  detach(services_.cells.notifier(state::iconSetsProvider).order(from, to));
}

void IconSetsView::openPreview(Int id) {
  // A local copy lets the page builder capture the services by value instead of the view.
  const views::AppServices services = services_;
  detach(ui::pushPage(this, [services, id]() -> QWidget* { return new IconSetPreviewView(services, id); }));
}

// Shared path of sync and both imports. The tag is the one the constructor watches for setLoading,
// so the page shows as busy meanwhile. Without a title the generic tip text is used. The outcome
// of the run is dropped, so callers cannot tell success from failure.
Task<void> IconSetsView::run(std::function<Task<IconSet>()> op, std::optional<std::string> title) {
  const std::string shownTitle = title ? *title : resourceTexts(this).tip().toStdString();
  auto running = services_.loadingRun(std::move(op), LoadingTag::iconSets, false, shownTitle);
  co_await std::move(running);
}

void IconSetsView::sync(const IconSet& set) {
  IconSetsAction* action = &services_.action(state::iconSetsActionProvider);
  // Copied because the task may still run after the caller's reference is gone.
  const IconSet s = set;
  detach(services_.run([this, action, s] { return run([action, s] { return action->sync(s); }, s.name); }));
}

// The lambdas are not coroutines themselves: they return the task of a static one that takes the
// view and the set as parameters. Its frame therefore holds its own copies and does not depend on
// the lambda's captures staying alive.
void IconSetsView::importUrl() { detach(services_.run([this] { return runImportUrl(this); })); }
void IconSetsView::importFile() { detach(services_.run([this] { return runImportFile(this); })); }
void IconSetsView::options(const IconSet& set) {
  detach(services_.run([this, set] { return runOptions(this, set); }));
}
void IconSetsView::confirmDelete(const IconSet& set) {
  detach(services_.run([this, set] { return runDelete(this, set); }));
}

Task<void> IconSetsView::runImportUrl(IconSetsView* self) {
  const AppLocalizations& t = resourceTexts(self);
  auto form = views::showNamedUrlForm(self, t.importUrl());
  const std::optional<views::NamedUrl> entry = co_await std::move(form);
  // A form closed without an entry ends the import before anything is started.
  if (!entry) co_return;
  auto importing = self->importFromUrl(entry->url.trimmed().toStdString(), entry->label.toStdString());
  co_await std::move(importing);
}

// The strings are taken by value and copied again into the operation, since both must outlive the
// suspension points.
Task<void> IconSetsView::importFromUrl(std::string url, std::string name) {
  IconSetsAction* action = &services_.action(state::iconSetsActionProvider);
  std::function<Task<IconSet>()> op = [action, url, name] { return action->importUrl(url, name); };
  auto running = run(std::move(op), std::nullopt);
  co_await std::move(running);
}

Task<void> IconSetsView::runImportFile(IconSetsView* self) {
  DialogService* d = self->services_.dialogs();
  if (!d) co_return;
  auto picking = self->services_.run([d] { return d->pickFile(); });
  const std::optional<std::optional<QString>> picked = co_await std::move(picking);
  // Two layers: the outer optional comes from the runner, the inner one from the picker. Either
  // being empty means there is no path to read.
  if (!picked || !*picked) co_return;
  const QString path = **picked;
  auto reading = self->services_.run([path] { return readBytes(path); });
  const std::optional<QByteArray> bytes = co_await std::move(reading);
  if (!bytes) co_return;
  // The action gets the bare name with its extension, so "sets/icons.json" arrives as
  // "icons.json".
  const std::string fileName = std::filesystem::path(path.toStdString()).filename().string();
  const std::string text = lenientUtf8(*bytes).toStdString();
  IconSetsAction* action = &self->services_.action(state::iconSetsActionProvider);
  std::function<Task<IconSet>()> op = [action, fileName, text] { return action->importContent(fileName, text); };
  auto running = self->run(std::move(op), std::nullopt);
  co_await std::move(running);
}

// Three outcomes: a remote set with an unchanged URL is just stored under its new name, one with a
// new URL goes through a sync, and a local set only has its name to edit.
Task<void> IconSetsView::runOptions(IconSetsView* self, IconSet set) {
  const AppLocalizations& t = resourceTexts(self);
  if (set.isRemote()) {
    auto form = views::showNamedUrlForm(self, t.options(), qs(set.name), qs(set.url));
    const std::optional<views::NamedUrl> entry = co_await std::move(form);
    if (!entry) co_return;
    IconSet next = set;
    const std::string name = entry->label.toStdString();
    // A blank label keeps the old name instead of clearing it.
    if (!name.empty()) next.name = name;
    const std::string url = entry->url.trimmed().toStdString();
    // Compared after trimming, so spaces around the same URL do not cause a download.
    if (url == set.url) {
      detach(self->services_.cells.notifier(state::iconSetsProvider).put(next));
      co_return;
    }
    // The edited set is passed to the sync and not stored here first.
    next.url = url;
    IconSetsAction* action = &self->services_.action(state::iconSetsActionProvider);
    std::function<Task<IconSet>()> op = [action, next] { return action->sync(next); };
    auto running = self->run(std::move(op), next.name);
    co_await std::move(running);
    co_return;
  }
  DialogService* dialogs = self->services_.dialogs();
  if (!dialogs) co_return;
  const QString emptyName = t.emptyTip(t.name());
  auto asking = dialogs->showTextInput({.title = t.options(),
                                        .value = qs(set.name),
                                        .hint = t.name(),
                                        .validator = [emptyName](const QString& s) -> std::optional<QString> {
                                          if (s.trimmed().isEmpty()) return emptyName;
                                          return std::nullopt;
                                        },
                                        .maxLength = 64},
                                       self);
  const std::optional<QString> answer = co_await std::move(asking);
  // The validator already refuses blank names; this also covers a dialog closed without an answer.
  if (!answer || answer->trimmed().isEmpty()) co_return;
  IconSet next = set;
  next.name = answer->trimmed().toStdString();
  detach(self->services_.cells.notifier(state::iconSetsProvider).put(next));
}

Task<void> IconSetsView::runDelete(IconSetsView* self, IconSet set) {
  DialogService* d = self->services_.dialogs();
  if (!d) co_return;
  const AppLocalizations& t = resourceTexts(self);
  MessageOptions o;
  o.title = t.tip();
  o.destructive = true;
  o.confirmText = t.delete_();
  auto asking = d->showMessage(t.deleteTip(qs(set.name)), o);
  const std::optional<bool> answer = co_await std::move(asking);
  // True only for an explicit yes: both false and a dismissed dialog (nullopt) differ from true
  // and leave the set in place.
  if (answer != true) co_return;
  detach(self->services_.cells.notifier(state::iconSetsProvider).del(set.id));
}

// ---- the preview ----

std::vector<QRectF> iconGridRects(double width, double tileHeight, std::size_t count) {
  // Fills rows from left to right with equal tiles. The x positions include the side margins, but
  // y starts at 0, since the vertical padding belongs to the surrounding sliver. No icons, or a
  // width of 32 or less, gives no rectangles.
  std::vector<QRectF> out;
  const double inner = std::max(0.0, width - 2 * kGridSide);
  if (count == 0 || inner <= 0) return out;
  // Rounding up picks enough columns that no tile need exceed 88. For width 400, inner is 368 and
  // 376 / 96 = 3.9 gives 4 columns; each tile is (368 - 24) / 4 = 86 wide. Icon 5 then lands in
  // column 1, row 1, at x = 16 + 94 = 110.
  const std::size_t columns =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((inner + kTileGap) / (kTileMaxWidth + kTileGap))));
  const double tileWidth =
      std::min(kTileMaxWidth, (inner - kTileGap * static_cast<double>(columns - 1)) / static_cast<double>(columns));
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double col = static_cast<double>(i % columns), row = static_cast<double>(i / columns);
    out.emplace_back(kGridSide + col * (tileWidth + kTileGap), row * (tileHeight + kTileGap), tileWidth, tileHeight);
  }
  return out;
}

namespace {

// The icon at 40 on a rounded 56 square, the label under it on one line.
class IconTile : public ui::View {
 public:
  explicit IconTile(const IconSetIcon& icon, QWidget* parent = nullptr) : View(parent) {
    icon_ = new views::CommonTargetIcon(qs(icon.url), {}, this);
    icon_->setIconSize(40);
    label_ = new ui::StyledText(qs(icon.label()), std::nullopt, 1, this);
    label_->setTextAlignment(Qt::AlignHCenter);
    // The label is held to one line, so the tooltip carries the full text.
    setToolTip(qs(icon.label()));
  }
  // A nominal size only: IconGrid sets tile geometry directly from its rectangles.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.sane().constrain(QSizeF(88, 80)); }

 protected:
  // The 40 icon sits 8 inside the 56 square on each side. In a tile 86 wide the square starts at
  // 15 and the icon at 23. The label's height is clamped so a very short tile cannot make it
  // negative.
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const double x = (width() - 56) / 2;
    icon_->setGeometry(QRectF(x + 8, 8, 40, 40).toAlignedRect());
    label_->setGeometry(QRectF(0, 62, width(), std::max(0.0, height() - 62.0)).toAlignedRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Must match the square assumed in resizeEvent. Qt paints a parent before its children, so the
    // icon appears on top of it.
    path.addRoundedRect(QRectF((width() - 56) / 2, 0, 56, 56), 14, 14);
    p.fillPath(path, ui::colorScheme(this)->surfaceContainerHigh.toQColor());
  }

 private:
  views::CommonTargetIcon* icon_ = nullptr;
  ui::StyledText* label_ = nullptr;
};

}  // namespace

// Measuring and placing both go through iconGridRects with the same tile height, so the reported
// height fits the rows actually laid out at that width.
class IconGrid : public ui::View {
 public:
  explicit IconGrid(QWidget* parent = nullptr) : View(parent) {}
  void setIcons(const IconList& icons) {
    // The old tiles go at once and tiles_ is cleared with them, so place() never meets a deleted
    // pointer.
    for (QWidget* t : tiles_) delete t;
    tiles_.clear();
    for (const IconSetIcon& icon : icons) {
      auto* tile = new IconTile(icon, this);
      // Qt does not show a child added to an already visible parent by itself.
      tile->show();
      tiles_.push_back(tile);
    }
    // Placed right away because new icons need not change the grid's size, in which case no resize
    // would follow. updateGeometry then reports that the wanted height may differ.
    place();
    updateGeometry();
  }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
    const std::vector<QRectF> rects = iconGridRects(w, tileHeightOf(const_cast<IconGrid*>(this)), tiles_.size());
    // Tiles run row by row, so the last one is in the lowest row and its bottom is the full
    // height. Five tiles at width 400 take two rows: twice the tile height plus 8.
    const double h = rects.empty() ? 0 : rects.back().bottom();
    return c.constrain(QSizeF(w, h));
  }

 protected:
  void layoutChildren() override { place(); }

 private:
  void place() {
    const std::vector<QRectF> rects = iconGridRects(width(), tileHeightOf(this), tiles_.size());
    for (std::size_t i = 0; i < tiles_.size() && i < rects.size(); ++i) tiles_[i]->setGeometry(rects[i].toAlignedRect());
  }
  // Not owning: the tiles are Qt children of the grid.
  std::vector<QWidget*> tiles_;
};

IconSetPreviewView::IconSetPreviewView(const views::AppServices& services, Int id, QWidget* parent)
    : PageHost(parent), services_(services), id_(id), bindings_(services.cells) {
  scroll_ = new ui::ScrollView();
  grid_ = new IconGrid();
  sliver_ = std::make_unique<ui::WidgetSliver>(grid_, scroll_);
  padded_ = std::make_unique<ui::SliverPadding>(ui::EdgeInsets{0, 0, 0, 20}, sliver_.get());
  scroll_->setSlivers({padded_.get()});
  const AppLocalizations& t = resourceTexts(this);
  auto* empty = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::icons), t.noIconsYet());
  switcher_ = new ui::NullStatusSwitcher({.content = scroll_, .empty = empty}, false, true, false);
  views::ScaffoldArgs a;
  a.title = t.iconSets();
  a.body = switcher_;
  a.searchState = views::AppBarSearchState{[this](const QString& text) { setQuery(text); }, std::nullopt};
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
  // Set up last, because the callback uses the scaffold, grid, switcher and padding built above.
  bindings_.watch(state::iconSetsProvider, [this](const state::StoreValue<std::vector<IconSet>>& v) {
    std::optional<IconSet> found;
    if (v.data)
      for (const IconSet& s : *v.data)
        if (s.id == id_) found = s;
    // An unchanged set needs no redraw. The extra check on set_ lets the case where both are empty
    // go on to the next line.
    if (found == set_ && set_) return;
    // Refuses the route only when the list is there, lacks this id and no set is currently held.
    // While the list has no data yet the page just waits under the general title. If a set being
    // shown disappears, set_ is emptied, the title falls back and the grid clears.
    if (v.data && !found && !set_) views::refuseLoadedRoute("no such icon set: " + std::to_string(id_));
    set_ = std::move(found);
    views::ScaffoldArgs next = scaffold_->args();
    next.title = set_ ? qs(set_->name) : resourceTexts(this).iconSets();
    scaffold_->setArgs(std::move(next));
    refresh();
  });
}

// The order matters: the watch is dropped first so no callback reaches a half-destroyed page. The
// slivers are then detached because the scroll view holds plain pointers to them, and these
// members are destroyed before the base class deletes the child widgets.
IconSetPreviewView::~IconSetPreviewView() {
  bindings_.clear();
  scroll_->setSlivers({});
}

void IconSetPreviewView::setQuery(const QString& text) {
  if (text == queryText_) return;
  queryText_ = text;
  query_ = SearchQuery(text.toStdString());
  refresh();
}

void IconSetPreviewView::refresh() {
  IconList shown;
  if (set_)
    for (const IconSetIcon& icon : set_->icons) {
      std::string label = icon.label();
      // The unsigned char parameter is needed since std::tolower is undefined for negative values,
      // which bytes of a UTF-8 label can be where char is signed.
      std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::tolower(c); });
      if (!query_.isNotEmpty() || query_.matchesText(label)) shown.push_back(icon);
    }
  // Must be worked out before shown is moved from. An equal list keeps the existing tiles, so
  // typing that does not alter the matches avoids rebuilding the icons.
  const bool changed = !(shown == shown_);
  shown_ = std::move(shown);
  if (changed || grid_->children().isEmpty()) grid_->setIcons(shown_);
  // The last argument tells an empty search result apart from a set without icons.
  switcher_->update(false, shown_.empty(), query_.isNotEmpty());
  place();
}

// Replaces the fixed padding from the constructor with one that follows the current top padding
// and bottom inset, keeping 20 below the last row. It runs on each refresh and each layout, as
// those values can change with the page.
void IconSetPreviewView::place() {
  padded_->setPadding(ui::EdgeInsets{0, ui::contentTopPadding(this), 0, ui::bottomInset(this) + 20});
  scroll_->relayout();
}

void IconSetPreviewView::layoutChildren() {
  PageHost::layoutChildren();
  place();
}

}  // namespace quorvex::pages
