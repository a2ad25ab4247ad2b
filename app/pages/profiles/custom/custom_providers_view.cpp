/*
 * Lists the proxy providers and rule sets that a profile refers to, and edits the override options
 * of one proxy provider. The list page rebuilds its rows whenever a watched cell changes, and
 * reads the file times of rule sets in detached tasks that rebuild it once more. Tapping a valid
 * proxy row opens a nested sheet whose scope holds its own draft of the options, seeded from the
 * profile. The options page reads and writes that draft through one update function, and the
 * profile changes only when save runs. Which option rows are visible is kept apart from the draft,
 * so the two have to be changed together.
 */
#include "app/pages/profiles/custom/custom_providers_view.h"

#include "app/common/app_path.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enum_table.h"
#include "app/models/resources.h"
#include "app/pages/profiles/custom/custom_glyphs.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/resource_lists.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/switch.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/views/custom_group/members_section.h"
#include "app/views/custom_issues.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/forms/page_column.h"
#include "app/views/forms/quick_edit.h"
#include "app/views/null_status_illustration.h"
#include "app/views/record_views.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/selection_sheet.h"
#include "app/views/subscription_views.h"

#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace quorvex::pages {

namespace {

using custom_profiles::ProviderOption;
using custom_profiles::ProviderOptionEditor;

const AppLocalizations& providerTexts() { return currentAppLocalizations(); }

// Turns a stored time into local time for display. The microseconds are cut to milliseconds and
// read as UTC first. With 3,600,000,000 micros the wall time is 01:00: a value marked utc is
// converted, giving 03:00 in a zone two hours ahead, while an unmarked one already holds local
// digits and stays 01:00.
QDateTime providerTimeOf(const DateTime& value) {
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(value.micros / 1000, Qt::UTC);
  if (value.utc) return wall.toLocalTime();
  return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

// Profiles that may stand for a proxy provider, by their shown name.
std::map<std::string, Profile> providerProfiles(const state::ProfileList& list) {
  std::map<std::string, Profile> out;
  // A list that has not loaded yet gives an empty map, so the rows simply show no update time.
  if (!list) return out;
  for (const Profile& p : *list) {
    if (p.type == ProfileType::custom) continue;
    // Labels need not be unique: of two profiles with the same label, the later one in the list
    // wins.
    out[p.realLabel()] = p;
  }
  return out;
}

// A line that keeps its own width at the start of the space it is given.
class StartAligned : public ui::SingleChildView {
 public:
  explicit StartAligned(QWidget* child) { setChild(child); }
  // The child is measured with practically unlimited width to get its natural size, and only then
  // fitted to the constraints.
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    const QSizeF s = ui::measureWidget(child(), ui::BoxConstraints{0, 1e6, 0, c.maxHeight});
    return c.constrain(s);
  }

 protected:
  // The child gets its own width, capped at ours, but our full height. Space left over stays empty
  // on its right.
  void layoutChildren() override {
    if (!child()) return;
    const QSizeF s = ui::measureWidget(child(), ui::BoxConstraints{0, qreal(width()), 0, qreal(height())});
    child()->setGeometry(QRectF(0, 0, s.width(), height()).toAlignedRect());
  }
};

QWidget* updatedText(const QDateTime& time) { return new StartAligned(new views::LastUpdateTimeText(time, false)); }

QWidget* titleText(const std::string& name) {
  return new ui::TooltipText(new ui::StyledText(QString::fromStdString(name), std::nullopt, 1));
}

// The digits the number fields take, ten at most.
std::vector<ui::TextInputFormatterPtr> numberFormatters(int maxLength) {
  // One character outside 0 to 9 rejects the whole edit: with "12" in the field, typing or pasting
  // to "12x" leaves "12". Digits of other scripts are refused too. Empty text passes, so the field
  // can be cleared.
  auto digits = ui::textInputFormatter([](const ui::TextEditingValue& oldValue, const ui::TextEditingValue& newValue) {
    for (QChar c : newValue.text)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return oldValue;
    return newValue;
  });
  return ui::limitedFormatters({digits}, maxLength);
}

// A field and the unit after it.
class FieldWithUnit : public ui::View {
 public:
  // Both widgets are reparented here, so Qt deletes them along with this view.
  FieldWithUnit(QWidget* field, QWidget* unit) : field_(field), unit_(unit) {
    field_->setParent(this);
    unit_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    const QSizeF u = ui::measureWidget(unit_, ui::BoxConstraints());
    // The unit keeps its natural width and the field takes the rest after a gap of 4. With 200
    // available and a unit 20 wide, the field gets 176. Without a bounded width the field falls
    // back to 200, and in a very narrow space it shrinks to 0 rather than going negative.
    const double room = c.hasBoundedWidth() ? std::max(0.0, c.maxWidth - u.width() - 4) : 200;
    const QSizeF f = ui::measureWidget(field_, ui::BoxConstraints{0, qreal(room), 0, c.maxHeight});
    return c.constrain(QSizeF(room + 4 + u.width(), std::max(f.height(), u.height())));
  }

 protected:
  // Repeats the arithmetic of measure with the real width, so the gap of 4 must stay the same in
  // both places. The unit sits at the right edge, centred vertically.
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const QSizeF u = ui::measureWidget(unit_, ui::BoxConstraints());
    const double fw = std::max(0.0, width() - u.width() - 4);
    field_->setGeometry(QRectF(0, 0, fw, height()).toAlignedRect());
    unit_->setGeometry(QRectF(width() - u.width(), (height() - u.height()) / 2, u.width(), u.height()).toAlignedRect());
  }

 private:
  QWidget* field_;
  QWidget* unit_;
};

QWidget* unitText(const QString& unit) {
  return new views::RecordLineText(unit, [](QWidget* c) { return ui::textStyleOf(c, ui::AppTextStyle::subheadline); });
}

}  // namespace

// ---- the page ----

CustomProvidersView::CustomProvidersView(views::AppServices services, Int profileId, QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId), bindings_(services.cells) {
  views::ProfileIdProvider::place(this, profileId_);
  // This slot stays for the life of the page; refresh swaps only its child and leaves the scaffold
  // alone.
  body_ = new ui::SingleChildView();
  views::ScaffoldArgs a;
  a.title = providerTexts().providers();
  a.body = body_;
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
  setFocusProxy(scaffold_);
  auto changed = [this](const auto&) { refresh(); };
  bindings_.watch(state::customReferencedProvidersProvider(profileId_), changed);
  bindings_.watch(state::customProfileDataProvider(profileId_), changed);
  bindings_.watch(state::profilesProvider, changed);
  // A change in the rule provider library may bring new files, so the times are looked up before
  // the rows are rebuilt.
  bindings_.watch(state::dirarProvidersProvider, [this](const auto&) {
    lookUpTimes();
    refresh();
  });
  lookUpTimes();
  refresh();
}

// The watches are dropped first, so that no cell change calls refresh on a page being torn down.
CustomProvidersView::~CustomProvidersView() { bindings_.clear(); }

// Pairs each referenced name with a flag for "invalid". A name is invalid only when the profile
// data has loaded and does not define it: with references a and b and only a defined, the result
// is (a, false), (b, true). Before the data loads, nothing is flagged.
std::vector<std::pair<std::string, bool>> CustomProvidersView::proxyRows() const {
  const state::ReferencedProviders& refs = services_.cells.read(state::customReferencedProvidersProvider(profileId_));
  const std::optional<CustomProfileData>& data = services_.cells.read(state::customProfileDataProvider(profileId_));
  std::vector<std::pair<std::string, bool>> out;
  for (const std::string& n : refs.proxy) out.emplace_back(n, data && !data->proxyProviders.contains(n));
  return out;
}

// Works as proxyRows does, but checks the names against the rule providers of the profile data.
std::vector<std::pair<std::string, bool>> CustomProvidersView::ruleRows() const {
  const state::ReferencedProviders& refs = services_.cells.read(state::customReferencedProvidersProvider(profileId_));
  const std::optional<CustomProfileData>& data = services_.cells.read(state::customProfileDataProvider(profileId_));
  std::vector<std::pair<std::string, bool>> out;
  for (const std::string& n : refs.rule) out.emplace_back(n, data && !data->ruleProviders.contains(n));
  return out;
}

// Lets callers tell "not loaded yet" from "loaded and not there", which the flags of the rows
// alone cannot show.
bool CustomProvidersView::loaded() const {
  return services_.cells.read(state::customProfileDataProvider(profileId_)).has_value();
}

bool CustomProvidersView::showsEmpty() const { return proxyRows().empty() && ruleRows().empty(); }

// Starts a file lookup for each library entry whose file name is new for its label. The results
// arrive later, each followed by its own refresh, so the rows may first appear without a time.
void CustomProvidersView::lookUpTimes() {
  const auto& library = services_.cells.read(state::dirarProvidersProvider);
  if (!library.data) return;
  std::map<std::string, DirarProvider> byLabel;
  // When entries share a label the last one wins. Each label is thus compared with its remembered
  // key once per call, and duplicates cannot keep replacing each other's key.
  for (const DirarProvider& p : *library.data) byLabel[p.label] = p;
  for (const auto& [label, provider] : byLabel) {
    // Looked up again only when the entry itself changed.
    const std::string key = provider.fileName();
    auto it = ruleTimeKeys_.find(label);
    if (it != ruleTimeKeys_.end() && it->second == key) continue;
    // The key is noted before the task starts. A second call while the file is still being read
    // then finds the same key and starts no second lookup.
    ruleTimeKeys_[label] = key;
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine and survive the wait, whereas captures would vanish with the temporary lambda,
    // and the label and provider with the local map.
    detach([](CustomProvidersView* view, std::string l, DirarProvider p) -> Task<void> {
      auto dir = appPath().ruleProviderCacheDirPath();
      const std::string folder = co_await dir;
      const std::optional<FileInfo> info = getFileInfo(p.path(folder));
      // A missing file or one without a time is stored as an empty value, which refresh treats
      // like no entry: the row has no subtitle.
      view->ruleTimes_[l] =
          info && info->lastModified ? std::optional(providerTimeOf(*info->lastModified)) : std::nullopt;
      view->refresh();
    }(this, label, provider));
  }
}

// Builds both sections from scratch out of the current cells and the times found so far. It keeps
// no row between calls, so anything a row should show has to come from the cells or from
// ruleTimes_.
void CustomProvidersView::refresh() {
  const AppLocalizations& t = providerTexts();
  const std::map<std::string, Profile> profiles = providerProfiles(services_.cells.read(state::profilesProvider));
  DialogService* dialogs = services_.dialogs();
  std::vector<QWidget*> proxyRowsOut;
  const auto proxies = proxyRows();
  for (std::size_t i = 0; i < proxies.size(); ++i) {
    const auto& [name, invalid] = proxies[i];
    ui::DecorationListItem::Args r;
    r.title = titleText(name);
    // The update time comes from a profile whose shown label equals the provider's name. Without
    // such a profile, or when it was never updated, the row has no subtitle.
    auto found = profiles.find(name);
    if (!invalid && found != profiles.end() && found->second.lastUpdateDate)
      r.subtitle = updatedText(providerTimeOf(*found->second.lastUpdateDate));
    // An invalid row gets an explanation button in place of the pencil and no tap action, so its
    // options cannot be opened from here.
    if (invalid) {
      r.trailing = new views::InfoMessageButton(t.invalidProxyProvider(QString::fromStdString(name)), dialogs);
      r.error = true;
    } else {
      // The handlers run long after the local list of rows is gone, so they need their own copy of
      // the name.
      const std::string n = name;
      ui::IconButtonArgs b;
      b.onPressed = [this, n] { editOptions(n); };
      b.tooltip = t.edit();
      r.trailing = new ui::IconButton(new ui::GlyphIcon(CustomGlyphs::pencil()), std::move(b));
      r.onTap = [this, n] { editOptions(n); };
    }
    auto* row = new ui::DecorationListItem(std::move(r));
    ui::ItemPositionProvider::place(row, ui::itemPositionOf(i, proxies.size()));
    proxyRowsOut.push_back(row);
  }
  std::vector<QWidget*> ruleRowsOut;
  const auto rules = ruleRows();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const auto& [name, invalid] = rules[i];
    ui::DecorationListItem::Args r;
    r.title = titleText(name);
    if (auto it = ruleTimes_.find(name); it != ruleTimes_.end() && it->second)
      r.subtitle = updatedText(*it->second);
    if (invalid) {
      r.trailing = new views::InfoMessageButton(t.invalidRuleSet(QString::fromStdString(name)), dialogs);
      r.error = true;
    }
    auto* row = new ui::DecorationListItem(std::move(r));
    ui::ItemPositionProvider::place(row, ui::itemPositionOf(i, rules.size()));
    ruleRowsOut.push_back(row);
  }
  std::vector<QWidget*> sections;
  // A section without rows is left out altogether, header included.
  if (!proxyRowsOut.empty()) sections.push_back(ui::generateSection(std::move(proxyRowsOut), t.proxies()));
  if (!ruleRowsOut.empty()) sections.push_back(ui::generateSection(std::move(ruleRowsOut), t.rules()));
  ui::NullStatusSwitcher::Parts parts;
  parts.content = new views::PageColumn(std::move(sections));
  parts.empty = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::proxies), t.noExternalResourcesYet());
  body_->setChild(new ui::NullStatusSwitcher(parts, false, showsEmpty(), false));
}

// Writes the options of one provider into the profile's overrides. The change is applied to the
// profile handed to the callback, not to a copy taken when the sheet opened, so other overrides
// edited meanwhile are kept. The container must outlive the task, since it is held by reference.
Task<void> saveProviderOptions(state::Container& cells, Int profileId, std::string name, ProxyProviderOptions options) {
  auto writing = cells.notifier(state::profilesProvider).updateProfile(profileId, [name, options](const Profile& p) {
    Profile next = p;
    next.overrides = custom_profiles::withProviderOptions(p.overrides, name, options);
    return next;
  });
  co_await writing;
}

// Opens the options sheet on a draft. The nested scope overrides the options cell with the stored
// options, or with default ones when the profile or its entry is missing, so edits in the sheet do
// not touch the profile until they are saved.
void CustomProvidersView::editOptions(const std::string& name) {
  const std::optional<Profile> profile = state::profileWithId(services_.cells.read(state::profilesProvider), profileId_);
  ProxyProviderOptions start;
  if (profile)
    if (const ProxyProviderOptions* o = profile->overrides.proxyProviders.find(name)) start = *o;
  const Int id = profileId_;
  std::function<ProxyProviderOptions(state::Container&)> select = [](state::Container& scope) {
    return scope.read(state::proxyProviderOptionsProvider);
  };
  detach(views::showNestedFormSheet<ProxyProviderOptions>(
      this, services_, select,
      [id, name](const views::AppServices& inner) -> QWidget* { return new ProxyProviderOptionsView(inner, id, name); },
      {{&state::proxyProviderOptionsProvider, [start] { return std::any(start); }}}, id));
}

QWidget* customProvidersView(const views::AppServices& services, Int profileId) {
  return new CustomProvidersView(services, profileId);
}

void openProviderOptionsLater(QWidget* providersPage, const std::string& name) {
  QPointer<QWidget> page(providersPage);
  // The page is also the timer's context object, so the call is dropped if the page is destroyed
  // before the delay ends.
  QTimer::singleShot(300, providersPage, [page, name] {
    auto* v = dynamic_cast<CustomProvidersView*>(page.data());
    if (!v) return;
    // A name the profile's groups do not use opens no options sheet.
    const auto rows = v->proxyRows();
    // The name is refused only once the profile data has loaded. Before that the list cannot prove
    // the name wrong, and the sheet opens anyway.
    if (v->loaded() && std::none_of(rows.begin(), rows.end(), [&](const auto& row) { return row.first == name; })) {
      views::refuseLoadedRoute("no such proxy provider: " + name);
      return;
    }
    v->editOptions(name);
  });
}

// ---- the options of one provider ----

ProxyProviderOptionsView::ProxyProviderOptionsView(views::AppServices services, Int profileId, std::string name,
                                                   QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId), name_(std::move(name)), bindings_(services.cells) {
  views::ProfileIdProvider::place(this, profileId_);
  // Options that already hold a value start out visible. From here on the set changes only through
  // addOption and removeOption, so a row whose text is emptied stays in place.
  for (ProviderOption o : custom_profiles::setOptions(options())) shown_.insert(o);
  views::ScaffoldArgs a;
  a.title = QString::fromStdString(name_);
  // An empty view stands in as the body until the list is built further down; the list replaces it
  // through the scaffold's arguments.
  a.body = new ui::View();
  a.actions = {views::customSaveAction(this, [this] { detach(services_.run([&] { return save(); })); })};
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
  setFocusProxy(scaffold_);
  // The sheet may outlive the page: past it, the hook saves nothing.
  views::NestedFormSheet::bindSave(this, [this, life = tasks_.watch()]() -> Task<void> {
    if (!life) return Task<void>::done();
    return save();
  });
  bindings_.watch(state::proxyProviderOptionsProvider, [this](const auto&) { syncValues(); });
  // The provider's filters above the options, one list with them.
  filters_ = views::proxyProviderFiltersSliver(services_, this);
  optionsSlot_ = new ui::SingleChildView();
  ui::OrmellReorderableListView::Options o;
  o.itemCount = filters_->itemCount();
  // The list's callbacks borrow the section through this plain pointer while filters_ stays the
  // owner. The section therefore has to live as long as the list does.
  views::MembersSection* filters = filters_.get();
  o.itemBuilder = [filters](std::size_t i) { return filters->buildItem(i); };
  o.onReorder = [filters](std::size_t from, std::size_t to) { filters->reorder(from, to); };
  o.header = filters_->header();
  // The options are the footer of the reorderable list, so they scroll with the filters but cannot
  // be dragged among them. Later rebuilds replace only the content of optionsSlot_.
  o.footer = new ui::GroupColumn({filters_->addRow(), new ui::ListSectionGap(), optionsSlot_});
  o.padding = ui::EdgeInsets{16, ui::contentTopPadding(this), 16, ui::mediaDataOf(this).padding.bottom() + 24};
  auto* list = new ui::OrmellReorderableListView(std::move(o));
  filters_->attach(list);
  views::ScaffoldArgs body = scaffold_->args();
  body.body = list;
  scaffold_->setArgs(std::move(body));
  rebuildRows();
}

ProxyProviderOptionsView::~ProxyProviderOptionsView() {
  bindings_.clear();
  // The filter rows use the section: they go first.
  delete scaffold_;
  scaffold_ = nullptr;
  filters_.reset();
}

ProxyProviderOptions ProxyProviderOptionsView::options() const {
  return services_.cells.read(state::proxyProviderOptionsProvider);
}

// The single way this page itself changes the draft. An unchanged result is not written, so
// choosing the current value again wakes no watchers.
void ProxyProviderOptionsView::update(const std::function<ProxyProviderOptions(ProxyProviderOptions)>& change) {
  auto& n = services_.cells.notifier(state::proxyProviderOptionsProvider);
  ProxyProviderOptions next = change(n.state());
  if (!(next == n.state())) n.setValue(std::move(next));
}

// Puts the option at its reset value in the draft and then shows its row. The draft must be
// changed before the rows are rebuilt, because a new row takes its starting content from it.
void ProxyProviderOptionsView::addOption(ProviderOption option) {
  update([option](ProxyProviderOptions v) { return custom_profiles::reset(option, std::move(v)); });
  std::set<ProviderOption> next = shown_;
  next.insert(option);
  shown_ = std::move(next);
  rebuildRows();
}

// Clears the value as well as hiding the row. Hiding alone would leave the option in the draft,
// and it would still be saved.
void ProxyProviderOptionsView::removeOption(ProviderOption option) {
  update([option](ProxyProviderOptions v) { return custom_profiles::clear(option, std::move(v)); });
  std::set<ProviderOption> next = shown_;
  next.erase(option);
  shown_ = std::move(next);
  rebuildRows();
}

// Runs on each edit of a text or number field. The rows are not rebuilt, so the field being typed
// in stays the same widget.
void ProxyProviderOptionsView::setText(ProviderOption option, const QString& text) {
  update([option, text](ProxyProviderOptions v) { return custom_profiles::withFieldText(option, std::move(v), text); });
}

void ProxyProviderOptionsView::toggle(ProviderOption option) {
  update([option](ProxyProviderOptions v) {
    // The new value is derived from the draft, not from the switch. If the draft says off, on is
    // written, and syncValues then moves the switch to match.
    const bool on = custom_profiles::toggleValue(option, v);
    return custom_profiles::withToggle(option, std::move(v), !on);
  });
}

void ProxyProviderOptionsView::setIpVersion(IpVersion version) {
  update([version](ProxyProviderOptions v) {
    v.proxyOverride.ipVersion = version;
    return v;
  });
}

// Brings the switches and the IP version text in line with the draft. Text fields are left out:
// they are the source of their own changes and take a value from the draft only when their row is
// built.
void ProxyProviderOptionsView::syncValues() {
  const ProxyProviderOptions v = options();
  for (auto& [option, sw] : switches_) sw->setValue(custom_profiles::toggleValue(option, v));
  if (ipText_) ipText_->setText(QString::fromStdString(std::string(enumWire(custom_profiles::ipVersionOf(v)))));
}

// Builds the row for one option with the editor its kind calls for, and records the widgets that
// syncValues and rowOf need later. The minus button, the field and the row tap all lead back to
// the methods above.
QWidget* ProxyProviderOptionsView::optionRow(ProviderOption option) {
  const AppLocalizations& t = providerTexts();
  const ProxyProviderOptions v = options();
  views::FormRowArgs r;
  r.title = custom_profiles::labelOf(t, option);
  r.leading = new views::EntryButton([this, option] { removeOption(option); }, false);
  switch (custom_profiles::editorOf(option)) {
    case ProviderOptionEditor::text:
    case ProviderOptionEditor::number: {
      const bool number = custom_profiles::editorOf(option) == ProviderOptionEditor::number;
      const int limit = custom_profiles::maxLengthOf(option);
      auto* field = new views::FormRowTextField(
          {.initialContent = custom_profiles::fieldText(option, v),
           .hintText = t.optional(),
           .keyboardType = number ? ui::KeyboardType::number : ui::KeyboardType::text,
           .inputFormatters = number ? numberFormatters(limit) : ui::limitedFormatters({}, limit),
           .onChanged = [this, option](const QString& text) { setText(option, text); }});
      if (number) r.trailing = new FieldWithUnit(field, unitText(custom_profiles::unitOf(option)));
      else r.trailing = field;
      break;
    }
    case ProviderOptionEditor::toggle: {
      auto* sw = new ui::Switch(custom_profiles::toggleValue(option, v));
      // The state the switch reports is ignored. The switch and a tap on the row share one path,
      // so both flip the value exactly once.
      sw->setOnChanged([this, option](bool) { toggle(option); });
      switches_[option] = sw;
      r.trailing = sw;
      r.onPressed = [this, option] { toggle(option); };
      break;
    }
    case ProviderOptionEditor::choice: {
      ipText_ = new ui::StyledText(QString::fromStdString(std::string(enumWire(custom_profiles::ipVersionOf(v)))),
                                   std::nullopt, 1);
      r.trailing = ipText_;
      r.onPressed = [this] { detach(services_.run([&] { return pickIpVersion(); })); };
      break;
    }
  }
  auto* row = new views::FormRow(std::move(r));
  rows_[option] = row;
  return row;
}

// Gives null for an option that is not visible. The pointer holds only until the next rebuildRows.
views::FormRow* ProxyProviderOptionsView::rowOf(ProviderOption option) const {
  auto it = rows_.find(option);
  return it == rows_.end() ? nullptr : it->second;
}

void ProxyProviderOptionsView::rebuildRows() {
  const AppLocalizations& t = providerTexts();
  // These maps and ipText_ point into the rows about to be replaced. They are emptied first so
  // that syncValues cannot reach a widget of an option that is no longer shown.
  switches_.clear();
  rows_.clear();
  ipText_ = nullptr;
  std::vector<QWidget*> rows;
  // Rows follow the fixed order of all options, not the order in which the user added them.
  for (ProviderOption o : custom_profiles::allProviderOptions())
    if (shown_.count(o)) rows.push_back(optionRow(o));
  // The row for adding an entry disappears once every option is visible, as the sheet would have
  // nothing to offer.
  if (shown_.size() < custom_profiles::allProviderOptions().size()) {
    views::FormRowArgs r;
    r.title = t.addSettingEntry();
    ui::TextStyle style;
    if (auto scheme = ui::contextColorScheme(this)) style.color = scheme->primary;
    r.titleStyle = style;
    r.leading = new views::EntryButton([this] { openAddSheet(); }, true);
    r.onPressed = [this] { openAddSheet(); };
    auto* add = new views::FormRow(std::move(r));
    rows.push_back(add);
  }
  // Positions are given after the add row is in the list, so that row, when present, counts as the
  // last one.
  for (std::size_t i = 0; i < rows.size(); ++i) ui::ItemPositionProvider::place(rows[i], ui::itemPositionOf(i, rows.size()));
  optionsSlot_->setChild(ui::generateSection(std::move(rows), t.options()));
}

void ProxyProviderOptionsView::openAddSheet() {
  const AppLocalizations& t = providerTexts();
  views::SelectionSheetArgs<int> a;
  a.title = t.addSettingEntry();
  for (custom_profiles::ProviderOptionSection section :
       {custom_profiles::ProviderOptionSection::healthCheck, custom_profiles::ProviderOptionSection::name,
        custom_profiles::ProviderOptionSection::connection}) {
    std::vector<int> items;
    // Only options without a row are offered, and a section with none left is dropped with its
    // label.
    for (ProviderOption o : custom_profiles::allProviderOptions())
      if (custom_profiles::sectionOf(o) == section && !shown_.count(o)) items.push_back(static_cast<int>(o));
    if (!items.empty()) a.sections.push_back({custom_profiles::sectionLabel(t, section), items});
  }
  a.labelOf = [](const int& o) { return custom_profiles::labelOf(currentAppLocalizations(), static_cast<ProviderOption>(o)); };
  a.removeOnSelect = true;
  // The sheet may outlive the page.
  a.onSelected = tasks_.guard([this](const int& o) { addOption(static_cast<ProviderOption>(o)); });
  detach(ui::showInSheet(this, [a]() -> QWidget* { return new views::SelectionSheet<int>(a); }));
}

Task<void> ProxyProviderOptionsView::pickIpVersion() {
  const AppLocalizations& t = providerTexts();
  views::SelectionSheetArgs<int> a;
  a.title = t.ipVersion();
  std::vector<int> items;
  for (IpVersion v : enumValues<IpVersion>()) items.push_back(static_cast<int>(v));
  a.sections.push_back({std::nullopt, items});
  a.labelOf = [](const int& v) { return QString::fromStdString(std::string(enumWire(static_cast<IpVersion>(v)))); };
  state::Container* cells = &services_.cells;
  // Reads the draft at each call instead of keeping a copied value, so the mark follows the
  // current version.
  a.selectedOf = [cells]() -> std::optional<int> {
    return static_cast<int>(custom_profiles::ipVersionOf(cells->read(state::proxyProviderOptionsProvider)));
  };
  // The selection callback is set up before the sheet exists, so the two share this holder, which
  // the builder fills in. As a guarded pointer it turns null if the sheet is destroyed, and a late
  // selection then does nothing.
  auto sheet = std::make_shared<QPointer<QWidget>>();
  a.onSelected = [sheet](const int& v) {
    if (*sheet) views::closeRouteWith(*sheet, QVariant(v));
  };
  auto shown = ui::showInSheet(this, [a, sheet]() -> QWidget* {
    auto* s = new views::SelectionSheet<int>(a);
    *sheet = s;
    return s;
  });
  const QVariant v = co_await shown;
  // A sheet dismissed without a choice gives an invalid value, and the version stays as it was.
  if (!v.isValid()) co_return;
  setIpVersion(static_cast<IpVersion>(v.toInt()));
}

// Writes the draft into the profile and closes only after the write has finished, so an exception
// from the write leaves the page open with the draft intact. Inside a nested sheet the whole sheet
// closes; elsewhere just this page is popped.
Task<void> ProxyProviderOptionsView::save() {
  auto saving = saveProviderOptions(services_.cells, profileId_, name_, options());
  co_await saving;
  if (auto* sheet = views::NestedFormSheet::of(this); sheet && sheet->sheet()) sheet->sheet()->close();
  else ui::safeNestedPop(this);
}

}  // namespace quorvex::pages
