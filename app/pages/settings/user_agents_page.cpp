/*
 * Shows the user agent choices as one reorderable list with a "Default" row on top, and lets the
 * user pick, add, edit, delete and sort entries. The list lives in the app settings and the
 * selection in the patch config as globalUa, where no value means "Default". Handlers write to
 * these two cells and do not touch the widgets; the bindings set up in the constructor notice the
 * change and call rebuild, which makes a new list. Row numbers therefore come in two forms, list
 * items that count "Default" and entry indices that do not.
 */
#include "app/pages/settings/user_agents_page.h"

#include "app/common/collection_helpers.h"
#include "app/features/settings/network_settings.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/app_glyphs.h"
#include "app/views/scaffold.h"

#include <QResizeEvent>

namespace quorvex::pages {

namespace {

// Without a colour scheme the icon keeps its own colour for both states.
QWidget* uaCheckMark(QWidget* context, bool on) {
  auto* icon = new ui::GlyphIcon(ui::Glyphs::check());
  icon->setIconSize(20);
  // Unchecked rows keep the room, so every text ends at the same place.
  if (auto scheme = ui::colorScheme(context)) icon->setColor(on ? scheme->primary : scheme->primary.opacity0());
  return icon;
}

ui::ItemPosition uaPosition(std::size_t rowIndex, std::size_t rows) { return ui::itemPositionOf(rowIndex, rows); }

}  // namespace

UserAgentsView::UserAgentsView(const views::AppServices& services, QWidget* parent)
    : PageHost(parent), services_(services), asker_(showTextInput) {
  // The scaffold has to exist before the first rebuild, which passes its contents to setArgs.
  scaffold_ = new views::Scaffold(views::ScaffoldArgs{}, this);
  hostPage(scaffold_);
  // The parameter is generic because the two watched fields have different types. Both are needed:
  // the visible entries are computed from the saved list and the current selection together.
  auto changed = [this](const auto&) { rebuild(); };
  bindings_.onFieldChange(state::appSettingProvider, &AppSettingProps::userAgents, changed);
  bindings_.onFieldChange(state::patchDirarConfigProvider, &PatchDirarConfig::globalUa, changed);
  rebuild();
}

// The change callbacks capture this, so the bindings are cleared before the members are destroyed.
UserAgentsView::~UserAgentsView() { bindings_.clear(); }

// Read from the cells at every call, so a handler that resumes after a dialog sees the current
// list. The handlers save lists derived from this result, which means the visible list is what
// gets stored.
std::vector<std::string> UserAgentsView::entries() const {
  return settings::visibleUserAgents(services_.cells.read(state::appSettingProvider).userAgents, selected());
}

std::optional<std::string> UserAgentsView::selected() const {
  return services_.cells.read(state::patchDirarConfigProvider).globalUa;
}

// "Default" does not count here: with a single entry the list has two rows but nothing to sort.
bool UserAgentsView::offersSort() const { return entries().size() >= 2; }

// nullopt selects "Default". The update starts from the current config and changes one field, so
// the other settings stay as they are.
void UserAgentsView::select(const std::optional<std::string>& value) {
  services_.cells.notifier(state::patchDirarConfigProvider).update([&](PatchDirarConfig c) {
    c.globalUa = value;
    return c;
  });
}

void UserAgentsView::save(const TextList& list) {
  services_.cells.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
    p.userAgents = list;
    return p;
  });
}

// Serves both dialogs: nullopt asks for a new entry, a value edits that entry and prefills its
// text. The value also goes to userAgentIssue, so that the check knows which entry is being
// edited.
ui::InputDialogArgs UserAgentsView::inputArgs(const std::optional<std::string>& value) const {
  const AppLocalizations& t = settingsTexts(this);
  ui::InputDialogArgs a;
  a.title = value ? t.edit() : t.add();
  a.labelText = t.userAgent();
  a.value = value ? QString::fromStdString(*value) : QString();
  a.maxLength = 512;
  a.keyboardType = ui::KeyboardType::text;
  a.selectAll = false;
  a.autovalidateMode = ui::AutovalidateMode::onUserInteraction;
  const std::vector<std::string> shown = entries();
  // Works on copies taken when the dialog opens and does not reach back into the view. The list
  // may change while the dialog is open, which is why the handlers check the answer again against
  // fresh entries.
  a.validator = [shown, value](const QString& text) {
    return settings::userAgentIssue(text, shown, value, currentAppLocalizations());
  };
  return a;
}

Task<void> UserAgentsView::handleAdd() {
  auto asked = asker_(this, inputArgs(std::nullopt));
  const std::optional<QString> text = co_await asked;
  // A dismissed dialog gives no text and nothing is written.
  if (!text) co_return;
  const std::string v = text->trimmed().toStdString();
  // The trimmed text is what gets stored, so it is checked in that form. An issue at this point
  // ends the action without a message.
  if (settings::userAgentIssue(QString::fromStdString(v), entries(), std::nullopt, currentAppLocalizations()))
    co_return;
  save(settings::userAgentAdded(entries(), v).list);
}

// The entry is taken by value: the coroutine keeps its own copy across the co_await, after the
// caller's string may be gone.
Task<void> UserAgentsView::handleEdit(std::string entry) {
  auto asked = asker_(this, inputArgs(entry));
  const std::optional<QString> text = co_await asked;
  if (!text) co_return;
  const std::string v = text->trimmed().toStdString();
  if (settings::userAgentIssue(QString::fromStdString(v), entries(), entry, currentAppLocalizations())) co_return;
  const auto change = settings::userAgentEdited(entries(), selected(), entry, v);
  // No result means there is nothing to write, so neither cell is updated.
  if (!change) co_return;
  save(change->list);
  // An empty choice leaves the selection alone. Otherwise it is moved along with the list, so that
  // globalUa does not have to keep the old text.
  if (change->choice) select(*change->choice);
}

Task<void> UserAgentsView::handleDelete(std::string entry) {
  const AppLocalizations& t = settingsTexts(this);
  MessageOptions o;
  o.title = t.tip();
  o.confirmText = t.delete_();
  o.destructive = true;
  DialogService* d = services_.dialogs();
  // Deleting requires a confirmation, so without a dialog service nothing is removed.
  if (!d) co_return;
  auto asked = d->showMessage(t.deleteTip(t.userAgent()), o);
  const std::optional<bool> ok = co_await asked;
  // Both a dismissed dialog and an explicit no cancel the deletion. The list is computed after
  // this point, from the entries as they are then.
  if (!ok || !*ok) co_return;
  const auto change = settings::userAgentDeleted(entries(), selected(), entry);
  save(change.list);
  if (change.choice) select(*change.choice);
}

// Takes entry indices, without the "Default" row. Unsigned indices need an upper bound check only,
// and with an empty list every index is rejected.
void UserAgentsView::handleReorder(std::size_t from, std::size_t to) {
  const std::vector<std::string> shown = entries();
  if (from >= shown.size() || to >= shown.size()) return;
  save(copyAndReorder(shown, from, to));
}

QWidget* UserAgentsView::defaultRow(std::size_t count) {
  const AppLocalizations& t = settingsTexts(this);
  ui::DecorationListItem::Args h;
  h.title = new ui::EmojiText(t.defaultText(), std::nullopt, 1);
  // Checked when no user agent is selected.
  h.trailing = uaCheckMark(this, !selected());
  h.onTap = [this] { select(std::nullopt); };
  // The card has one row more than there are entries. With count 0 this row is the first and the
  // last at once, which itemPositionOf can tell from the pair 0 and 1.
  return new SettingsPlacedRow(new ui::DecorationListItem(h), uaPosition(0, count + 1));
}

QWidget* UserAgentsView::entryRow(std::size_t index, std::size_t count) {
  const std::vector<std::string> shown = entries();
  // The entries are read again here, while count dates from the last rebuild, so the index is
  // checked before use.
  const std::string entry = index < shown.size() ? shown[index] : std::string();
  const bool on = selected() && *selected() == entry;
  const AppLocalizations& t = settingsTexts(this);
  // The actions hold the entry's text and not its index, so they still mean the same entry if the
  // order changes before they run.
  auto edit = [this, entry] { detach(services_.run([this, entry] { return handleEdit(entry); })); };
  auto remove = [this, entry] { detach(services_.run([this, entry] { return handleDelete(entry); })); };
  auto* editButton = new ui::IconButton(new ui::GlyphIcon(ui::Glyphs::edit()), {.onPressed = edit, .tooltip = t.edit()});
  ui::DecorationListItem::Args a;
  a.title = new ui::EmojiText(QString::fromStdString(entry), std::nullopt, 2);
  a.trailing = new SettingsRowBox({uaCheckMark(this, on), editButton});
  a.onTap = [this, entry] { select(entry); };
  auto* row = new ui::DecorationListItem(a);
  // The menu may outlive the page: its items are guarded by the page's scope.
  std::vector<ui::PopupMenuItem> menu{{.label = t.edit(), .glyph = ui::Glyphs::edit(), .action = tasks_.guard(edit)},
                                      {.label = t.delete_(),
                                       .glyph = views::AppGlyphs::trash(),
                                       .action = tasks_.guard(remove),
                                       .destructive = true}};
  // The list's item index: "Default" is item 0.
  QWidget* wrapped = new ui::SortableItem(index + 1, new ui::ContextMenuRegion(std::move(menu), row));
  return new SettingsPlacedRow(wrapped, uaPosition(index + 1, count + 1));
}

// Builds a new list and hands it to the existing scaffold. Texts, colours and paddings are read
// from the context on the way, so a change to any of them needs another rebuild.
void UserAgentsView::rebuild() {
  const AppLocalizations& t = settingsTexts(this);
  const std::vector<std::string> shown = entries();
  // "Default" is the list's first item, so that it and the entries form one
  // card; it never moves and nothing lands above it.
  ui::OrmellReorderableListView::Options o;
  o.itemCount = shown.size() + 1;
  const std::size_t count = shown.size();
  // Item i shows entry i - 1: with 3 entries there are 4 items, and item 2 is entry 1.
  o.itemBuilder = [this, count](std::size_t i) -> QWidget* {
    return i == 0 ? defaultRow(count) : entryRow(i - 1, count);
  };
  o.onReorder = [this](std::size_t from, std::size_t to) {
    // Converts item indices to entry indices. Dragging item 0 is ignored, and a drop on item 0 is
    // treated as a drop on the first entry: moving item 3 to 0 or to 1 both become
    // handleReorder(2, 0).
    if (from > 0) handleReorder(from - 1, to > 0 ? to - 1 : 0);
  };
  o.padding = ui::EdgeInsets{16, ui::contentTopPadding(this), 16, ui::bottomInset(this) + 16};
  o.estimatedExtent = 56;
  auto* list = new ui::OrmellReorderableListView(std::move(o));

  views::ScaffoldArgs args;
  args.title = t.userAgent();
  args.body = list;
  args.actions = {ui::IconButtonData{.glyph = views::AppGlyphs::plus(),
                                     .onPressed =
                                         [this] { detach(services_.run([this] { return handleAdd(); })); },
                                     .tooltip = t.add()}};
  // The same condition as offersSort, taken from the list already read here.
  args.sortable = shown.size() >= 2;
  list_ = list;
  scaffold_->setArgs(std::move(args));
}

// The base class handles the change first, then the page is rebuilt because its texts, colours and
// insets were fixed when the widgets were made.
void UserAgentsView::dependenciesChanged() {
  View::dependenciesChanged();
  rebuild();
}

QWidget* userAgentsView(const views::AppServices& services) { return new UserAgentsView(services); }

}  // namespace quorvex::pages
