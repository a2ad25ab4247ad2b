#include "app/pages/settings/on_demand_page.h"

#include "app/common/app_path.h"
#include "app/common/collection_helpers.h"
#include "app/common/common_print.h"
#include "app/features/settings/network_settings.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/app_glyphs.h"
#include "app/views/null_status_illustration.h"
#include "app/views/scaffold.h"

#include <QDesktopServices>
#include <QResizeEvent>
#include <QUrl>

namespace quorvex::pages {

namespace {

QWidget* odText(const QString& text, int lines = 1) { return new ui::EmojiText(text, std::nullopt, lines); }

void openLocationSettings() {
#ifdef _WIN32
  QDesktopServices::openUrl(QUrl(QStringLiteral("ms-settings:privacy-location")));
#else
  // Only Windows has a settings page to send the user to.
  commonPrint().log("location settings are not available here", LogLevel::info);
#endif
}

}  // namespace

// ---- AuthorizeButton ----

AuthorizeButton::AuthorizeButton(bool granted, std::function<void()> onPressed, ui::ButtonStylePtr notGrantedStyle,
                                 QWidget* parent)
    : View(parent), granted_(granted) {
  const AppLocalizations& t = settingsTexts(parent);
  on_ = new ui::FilledButton(new ui::StyledText(t.authorized(), std::nullopt, 1), nullptr, onPressed, nullptr, this);
  off_ = new ui::FilledButton(new ui::StyledText(t.tapToAuthorize(), std::nullopt, 1), nullptr, onPressed,
                              std::move(notGrantedStyle), this);
  on_->setVisible(granted);
  off_->setVisible(!granted);
}

QSizeF AuthorizeButton::measure(const ui::BoxConstraints& constraints) const {
  const auto loose = ui::BoxConstraints::loose(QSizeF(ui::BoxConstraints::kInfinity, ui::BoxConstraints::kInfinity));
  const QSizeF a = ui::measureWidget(on_, loose), b = ui::measureWidget(off_, loose);
  return constraints.sane().constrain(QSizeF(std::max(a.width(), b.width()), std::max(a.height(), b.height())));
}

qreal AuthorizeButton::minIntrinsicWidth(qreal) const { return measure(ui::BoxConstraints{}).width(); }
qreal AuthorizeButton::maxIntrinsicWidth(qreal height) const { return minIntrinsicWidth(height); }

void AuthorizeButton::layoutChildren() {
  on_->setGeometry(rect());
  off_->setGeometry(rect());
}

// ---- OnDemandView ----

OnDemandView::OnDemandView(const views::AppServices& services, QWidget* parent)
    : PageHost(parent), services_(services), tag_(uniqueId()), asker_(showTextInput), openSettings_(openLocationSettings) {
  scaffold_ = new views::Scaffold(views::ScaffoldArgs{}, this);
  hostPage(scaffold_);
  auto changed = [this](const auto&) { rebuild(); };
  bindings_.onChange(state::excludeSSIDsProvider, changed);
  bindings_.onChange(state::itemsProvider(tag_), changed);
  bindings_.onFieldChange(
      state::locationPermissionsProvider, [](WifiSsidPermission p) { return p == WifiSsidPermission::granted; },
      changed);
  rebuild();
}

OnDemandView::~OnDemandView() { bindings_.clear(); }

TextList OnDemandView::ssids() const { return services_.cells.read(state::excludeSSIDsProvider); }

std::set<std::string> OnDemandView::selection() const {
  const state::ItemSet& set = services_.cells.read(state::itemsProvider(tag_));
  if (!set) return {};
  // Names deleted elsewhere drop out of the selection.
  std::set<std::string> out;
  for (const auto& s : ssids())
    if (set->count(s)) out.insert(s);
  return out;
}

bool OnDemandView::granted() const {
  return services_.cells.read(state::locationPermissionsProvider) == WifiSsidPermission::granted;
}

std::vector<QString> OnDemandView::headerActions() const {
  const AppLocalizations& t = settingsTexts(this);
  if (selection().empty()) return {t.add()};
  return {t.delete_(), t.selectAll()};
}

void OnDemandView::setSelection(std::set<std::string> names) {
  services_.cells.notifier(state::itemsProvider(tag_)).setValue(std::make_shared<const std::set<std::string>>(std::move(names)));
}

ui::InputDialogArgs OnDemandView::inputArgs(const std::optional<std::string>& old) const {
  const AppLocalizations& t = settingsTexts(this);
  ui::InputDialogArgs a;
  a.title = old ? t.editSsid() : t.addSsid();
  a.value = old ? QString::fromStdString(*old) : QString();
  a.maxLength = 32;
  a.keyboardType = ui::KeyboardType::text;
  a.selectAll = false;
  a.autovalidateMode = ui::AutovalidateMode::onUserInteraction;
  const TextList list = ssids();
  a.validator = [list, old](const QString& text) {
    return settings::ssidIssue(text, list, old, currentAppLocalizations());
  };
  return a;
}

Task<void> OnDemandView::handleAddOrUpdate(std::optional<std::string> old) {
  const TextList list = ssids();
  auto asked = asker_(this, inputArgs(old));
  const std::optional<QString> text = co_await asked;
  if (!text) co_return;
  // The dialog only closes on a text its check passed; a stale answer is
  // checked again against the list it was typed for.
  if (settings::ssidIssue(*text, list, old, currentAppLocalizations())) co_return;
  const std::string name = text->toStdString();
  services_.cells.notifier(state::excludeSSIDsProvider).update([&](const TextList& current) {
    return settings::ssidsAfterPut(current, old, name).value_or(current);
  });
}

void OnDemandView::handleDelete() {
  const std::set<std::string> selected = selection();
  services_.cells.notifier(state::excludeSSIDsProvider).update([&](const TextList& current) {
    return settings::withoutNames(current, selected);
  });
  setSelection({});
}

void OnDemandView::handleSelectAll() { setSelection(settings::selectAllToggled(ssids(), selection())); }

void OnDemandView::handleReorder(std::size_t from, std::size_t to) {
  services_.cells.notifier(state::excludeSSIDsProvider).update([&](const TextList& current) {
    if (from >= current.size() || to >= current.size()) return current;
    return copyAndReorder(current, from, to);
  });
}

void OnDemandView::toggle(const std::string& name) {
  std::set<std::string> s = selection();
  if (!s.erase(name)) s.insert(name);
  setSelection(std::move(s));
}

void OnDemandView::tapRow(const std::string& name) {
  if (!selection().empty()) {
    toggle(name);
    return;
  }
  detach(services_.run([this, name] { return handleAddOrUpdate(name); }));
}

Task<void> OnDemandView::promptLocationSettings() {
  const AppLocalizations& t = settingsTexts(this);
  DialogService* d = services_.dialogs();
  if (!d) co_return;
  MessageOptions o;
  o.title = t.locationPermissionRequired();
  o.confirmText = t.go();
  auto asked = d->showMessage(t.locationPermissionDeniedMessage(), o);
  const std::optional<bool> go = co_await asked;
  if (go && *go && openSettings_) openSettings_();
}

Task<void> OnDemandView::handleRequestLocationPermission() {
  const WifiSsidPermission now = services_.cells.read(state::locationPermissionsProvider);
  if (now == WifiSsidPermission::granted) co_return;
  if (now == WifiSsidPermission::permanentlyDenied) {
    co_await promptLocationSettings();
    co_return;
  }
  std::optional<WifiSsidPermission> answer;
  std::exception_ptr failure;
  try {
    auto requesting = services_.cells.notifier(state::locationPermissionsProvider).request();
    answer = co_await requesting;
  } catch (const PlatformException&) {
    failure = std::current_exception();
  }
  if (failure) {
    commonPrint().log("requestPermission error " + compactError(failure), LogLevel::warning);
    co_return;
  }
  if (!answer || *answer == WifiSsidPermission::granted) co_return;
  co_await promptLocationSettings();
}

QWidget* OnDemandView::ssidRow(std::size_t index, std::size_t count) {
  const TextList list = ssids();
  const std::string name = index < list.size() ? list[index] : std::string();
  const std::set<std::string> selected = selection();
  ui::SelectedDecorationListItem::Args a;
  a.selected = selected.count(name) != 0;
  a.selecting = !selected.empty();
  a.title = odText(QString::fromStdString(name), 2);
  a.onToggle = [this, name] { toggle(name); };
  a.onTap = [this, name] { tapRow(name); };
  auto* row = new ui::SelectedDecorationListItem(a);
  return new SettingsPlacedRow(new ui::ReorderDragStartListener(index, true, row), ui::itemPositionOf(index, count));
}

void OnDemandView::rebuild() {
  const AppLocalizations& t = settingsTexts(this);
  const TextList list = ssids();
  const bool isGranted = granted();

  // Prerequisites.
  // Not yet authorised, the button stands out in the error-container colours.
  ui::ButtonStylePtr style;
  if (auto scheme = ui::colorScheme(this)) {
    ui::ButtonStyle::FromArgs fa;
    fa.backgroundColor = scheme->errorContainer;
    style = std::make_shared<const ui::ButtonStyle>(ui::ButtonStyle::from(scheme->onErrorContainer, fa));
  }
  auto* button = new AuthorizeButton(
      isGranted,
      [this] { detach(services_.run([this] { return handleRequestLocationPermission(); })); },
      style, this);
  authorize_ = button;
  ui::DecorationListItem::Args p;
  p.title = odText(t.locationPermission(), 2);
  p.trailing = button;
  QWidget* prerequisites = ui::generateSection({new ui::DecorationListItem(p)}, t.prerequisites(),
                                               t.locationPermissionDesc());

  // The list header.
  std::vector<ui::IconButtonData> actions;
  if (selection().empty()) {
    actions.push_back({.glyph = views::AppGlyphs::plus(), .onPressed = [this] {
                         detach(services_.run([this] { return handleAddOrUpdate(std::nullopt); }));
                       }, .tooltip = t.add()});
  } else {
    actions.push_back({.glyph = views::AppGlyphs::trash(), .onPressed = [this] { handleDelete(); },
                       .tooltip = t.delete_()});
    actions.push_back({.glyph = ui::Glyphs::selectAll(), .onPressed = [this] { handleSelectAll(); },
                       .tooltip = t.selectAll()});
  }
  std::vector<QWidget*> head{prerequisites, new ui::ListHeader(t.excludeSsids(), std::move(actions))};
  if (list.empty())
    head.push_back(new SettingsFixedHeight(
        new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::wifi), t.ssidsEmpty()), 260));
  auto* header = new SettingsColumn();
  header->setChildren(head);

  ui::OrmellReorderableListView::Options o;
  o.itemCount = list.size();
  const std::size_t count = list.size();
  o.itemBuilder = [this, count](std::size_t i) -> QWidget* { return ssidRow(i, count); };
  o.onReorder = [this](std::size_t from, std::size_t to) { handleReorder(from, to); };
  o.header = header;
  o.footer = new ui::ListFooter(t.excludeSsidsDesc());
  o.padding = ui::EdgeInsets{16, ui::sectionsTopPadding(this), 16, ui::bottomInset(this) + 16};
  o.estimatedExtent = 56;
  auto* view = new ui::OrmellReorderableListView(std::move(o));
  list_ = view;
  views::ScaffoldArgs args;
  args.title = t.onDemand();
  args.body = view;
  scaffold_->setArgs(std::move(args));
}

void OnDemandView::dependenciesChanged() {
  View::dependenciesChanged();
  rebuild();
}

QWidget* onDemandView(const views::AppServices& services) { return new OnDemandView(services); }

}  // namespace quorvex::pages
