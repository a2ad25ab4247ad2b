/*
 * Edits one proxy group held in a cell of its own: fields, pickers and the quick edit write the
 * cell, and its watches rerun the checks and redraw the general rows. Check results are kept in
 * two members, from which one refresh feeds the banner, the name row and the options. A save
 * repeats both checks on a snapshot before it stores the group in the profile's list. The page
 * opens either in a nested sheet or under a host that first waits for the profile's data; both
 * seed the cell, so edits stay out of the profile until saved.
 */
#include "app/pages/profiles/custom_editors/edit_proxy_group_view.h"

#include "app/common/common_print.h"
#include "app/common/input_parsing.h"
#include "app/common/scheduler.h"
#include "app/features/editor/relaxed_yaml.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enum_table.h"
#include "app/pages/profiles/custom_editors/icon_picker_view.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/group_issues.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/snowflake.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/custom_group/group_options_section.h"
#include "app/views/custom_group/group_view_parts.h"
#include "app/views/custom_group/members_section.h"
#include "app/views/custom_issues.h"
#include "app/views/filter_texts.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/forms/quick_edit.h"
#include "app/views/null_status_illustration.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/selection_sheet.h"
#include "app/views/target_icon.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::pages {

namespace {

using views::EndRow;
using views::FormRow;

// Counted from the last filter change, as each change restarts the timer: edits at 0, 200 and 500
// ms lead to one check at 900 ms.
constexpr Duration kFilterCheckDelay = std::chrono::milliseconds(400);
constexpr std::size_t kNameMaxLength = 64;

QString qs(const std::string& s) { return QString::fromStdString(s); }

ui::TextInputFormatterPtr nameFormatter() {
  const std::vector<InputFilter> filters = TextInputLimits::policyName(kNameMaxLength);
  // An edit is taken whole or refused whole: if the filters would alter the new text in any way,
  // the old value stays, cursor included, rather than a trimmed version of the input.
  return ui::textInputFormatter([filters](const ui::TextEditingValue& oldValue, const ui::TextEditingValue& newValue) {
    const QString kept = QString::fromStdString(applyInputFilters(filters, newValue.text.toStdString()));
    return kept == newValue.text ? newValue : oldValue;
  });
}

// The issue banner above the scrolling list, so that it stays in view.
class PinnedColumn : public ui::View {
 public:
  // Takes over both widgets as Qt children, so they are deleted with the column and the two raw
  // pointers below own nothing.
  PinnedColumn(QWidget* top, QWidget* rest, QWidget* parent = nullptr) : View(parent), top_(top), rest_(rest) {
    top_->setParent(this);
    rest_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.biggest(); }
  // Kept apart from layoutChildren so that refreshIssues can call it right after the banner's text
  // changes, without waiting for a layout pass.
  void place() {
    // A banner whose text wraps has a height that depends on the width, so that is asked first;
    // other widgets are measured within the column's size.
    const int h = top_->hasHeightForWidth() ? top_->heightForWidth(width())
                                            : static_cast<int>(ui::measureWidget(top_, ui::BoxConstraints::loose(size())).height());
    // Both stay below the bar.
    const int top = static_cast<int>(std::max(0.0, ui::contentTopPadding(this)));
    top_->setGeometry(0, top, width(), h);
    // Clamped because a tall banner can use up the view: with a height of 300, a top of 50 and a
    // banner of 280, the rest would get -30 and gets 0 instead.
    rest_->setGeometry(0, top + h, width(), std::max(0, height() - top - h));
    top_->raise();
  }

 protected:
  // Also when the banner grows and shrinks as its text changes.
  void layoutChildren() override { place(); }

 private:
  QWidget* top_;
  QWidget* rest_;
};

// One replaceable child, measured as it.
class Holder : public ui::SingleChildView {
 public:
  explicit Holder(QWidget* parent = nullptr) : SingleChildView(parent) {}

 protected:
  // The column around hears of the new child even while the holder is
  // hidden (updateGeometry tells only a shown one's parent).
  void childChanged() override {
    if (child()) ui::postLayoutRequest(parentWidget());
  }
};

}  // namespace

// Decides which group issues stop a save. Kinds not listed, such as CoreRejectedIssue, are shown
// but do not stop it, and that is also what happens to a kind added later until it is named here.
// Filter errors are not listed because handleSaveProxyGroup adds them to the blocking issues
// itself.
bool groupIssueBlocksSave(const CustomIssue& issue) {
  return std::visit(
      [](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        return std::is_same_v<C, EmptyNameIssue> || std::is_same_v<C, ReservedNameIssue> ||
               std::is_same_v<C, DuplicateNameIssue> || std::is_same_v<C, NoProxySourceIssue> ||
               std::is_same_v<C, GroupLoopIssue> || std::is_same_v<C, DialerLoopIssue> ||
               std::is_same_v<C, InvalidEmptyFallbackIssue>;
      },
      issue.value);
}

// The position is the key under which errors come back: 0 for the filter, 1 for the exclude
// filter. Both entries are present even when unset, so the positions do not shift, and
// groupFilterIssues relies on the same two numbers.
std::vector<std::string> groupFiltersOf(const ProxyGroup& group) {
  return {group.filter.value_or(""), group.excludeFilter.value_or("")};
}

// Turns errors keyed by position into labelled issues: {1: "x"} gives one issue with the exclude
// filter's label and the detail "x". Other keys are ignored.
IssueList groupFilterIssues(const AppLocalizations& t, const std::map<Int, std::string>& errors) {
  IssueList out;
  if (auto it = errors.find(0); it != errors.end())
    out.push_back(InvalidFilterIssue{t.filter().toStdString(), it->second});
  if (auto it = errors.find(1); it != errors.end())
    out.push_back(InvalidFilterIssue{t.excludeFilter().toStdString(), it->second});
  return out;
}

// Holds back the issues a new group has simply because it is not filled in yet, until the first
// save attempt. For a new, unsubmitted group with a missing proxy source, a reserved name and one
// bad filter, the last two are shown. Filter issues are appended without that test.
IssueList visibleGroupIssues(const IssueList& groupIssues, const IssueList& filterIssues, bool isNew, bool submitted) {
  IssueList out;
  const bool hideFresh = isNew && !submitted;
  for (const CustomIssue& i : groupIssues) {
    if (hideFresh && (i.as<NoProxySourceIssue>() || i.as<CoreRejectedIssue>() || i.as<EmptyNameIssue>())) continue;
    out.push_back(i);
  }
  out.insert(out.end(), filterIssues.begin(), filterIssues.end());
  return out;
}

ProxyGroup newProxyGroup(Int profileId) {
  ProxyGroup g;
  // -1 marks a group that is not stored yet. The page takes its "new" state from it, and the save
  // replaces it with a generated id.
  g.id = -1;
  g.profileId = profileId;
  g.type = GroupType::Selector;
  return g;
}

EditProxyGroupView::EditProxyGroupView(const views::AppServices& services, Int profileId, QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId) {
  const ProxyGroup opened = group();
  // Decided once at opening. A save writes the real id into the cell, but the title, the delete
  // row and the hiding of early issues keep following this flag.
  isNew_ = opened.id == -1;
  // One controller outlives the fields built on it, so a rebuild of the general rows gives the new
  // field the text typed so far.
  name_ = std::make_unique<ui::TextEditingController>(qs(opened.name));
  // The filter check hangs on the two filter texts alone, while the next watch reruns the group
  // check for a change anywhere in the group.
  bindings_.watchField(state::proxyGroupProvider, groupFiltersOf, [this](const auto&) { scheduleFilterCheck(); });
  bindings_.onChange(state::proxyGroupProvider, [this](const auto&) { checkGroup(); });
  // Names and references are checked against the rest of the profile, so its changes can raise or
  // settle issues while this group stays the same.
  bindings_.onChange(state::customProfileDataProvider(profileId_), [this](const auto&) { checkGroup(); });
  // The general rows follow the type and the icon; the name field owns the name.
  bindings_.onFieldChange(
      state::proxyGroupProvider, [](const ProxyGroup& g) { return std::make_pair(g.type, g.icon); },
      [this](const auto&) { rebuildGeneral(); });
  rebuild();
  checkGroup();
}

// Everything that could call back into the page is stopped first: the timer, the watches, the
// guarded tasks and the issue check. Only then are the widgets taken down.
EditProxyGroupView::~EditProxyGroupView() {
  if (filterTimer_) scheduler().cancelTimer(*filterTimer_);
  bindings_.clear();
  tasks_.cancel();
  issueCheck_.reset();
  // Deleted by hand instead of being left to the Qt parent, because the list's callbacks hold a
  // raw pointer to the members section, which must therefore go after it.
  delete scaffold_;
  scaffold_ = nullptr;
  members_.reset();
}

ProxyGroup EditProxyGroupView::group() const { return services_.cells.read(state::proxyGroupProvider); }

const std::optional<CustomProfileData>& EditProxyGroupView::data() const {
  return services_.cells.read(state::customProfileDataProvider(profileId_));
}

// Runs the change on a copy and hands the cell the finished group, so watchers do not see it half
// changed.
void EditProxyGroupView::update(const std::function<void(ProxyGroup&)>& change) {
  services_.cells.notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) {
    ProxyGroup next = g;
    change(next);
    return next;
  });
}

void EditProxyGroupView::setName(const QString& name) {
  const std::string v = name.toStdString();
  update([&](ProxyGroup& g) { g.name = v; });
}

void EditProxyGroupView::setType(GroupType type) {
  update([type](ProxyGroup& g) { g.type = type; });
}

void EditProxyGroupView::setIcon(std::optional<std::string> icon) {
  // An empty answer from the picker means no icon, so it is stored as unset rather than as an
  // empty string.
  if (icon && icon->empty()) icon.reset();
  update([&](ProxyGroup& g) { g.icon = icon; });
}

// ---- checks ----

void EditProxyGroupView::checkGroup() {
  // Created on first use and then reused for later checks. Its answer goes through the task scope,
  // as it may arrive after the page is gone.
  if (!issueCheck_) {
    issueCheck_ = std::make_unique<state::ProxyGroupIssueCheck>(
        tasks_.guard([this](IssueList issues) { handleGroupIssues(std::move(issues)); }));
  }
  const auto& d = data();
  if (!d) {
    // A check started on earlier data must not report now that the data is absent, so it is
    // cancelled before the issues are cleared.
    issueCheck_->cancel();
    handleGroupIssues({});
    return;
  }
  issueCheck_->check(*d, group());
}

void EditProxyGroupView::handleGroupIssues(IssueList issues) {
  // An unchanged result causes no redraw and is not counted in issueUpdates_.
  if (issues == groupIssues_) return;
  groupIssues_ = std::move(issues);
  ++issueUpdates_;
  refreshIssues();
}

void EditProxyGroupView::scheduleFilterCheck() {
  if (filterTimer_) scheduler().cancelTimer(*filterTimer_);
  filterTimer_.reset();
  // Raised before the test for empty filters, so clearing both fields also outdates a check that
  // is still running; its late answer would otherwise bring back errors for text that is gone.
  const std::uint64_t generation = ++filterGeneration_;
  const std::vector<std::string> filters = groupFiltersOf(group());
  // With both filters empty there is nothing to check, so old errors go at once instead of after
  // the delay.
  if (std::all_of(filters.begin(), filters.end(), [](const std::string& f) { return f.empty(); })) {
    if (!filterErrors_.empty()) {
      filterErrors_.clear();
      refreshIssues();
    }
    return;
  }
  filterTimer_ = scheduler().startTimer(kFilterCheckDelay, tasks_.guard([this, generation, filters] {
    filterTimer_.reset();
    detach(runFilterCheck(generation, filters));
  }));
}

Task<void> EditProxyGroupView::runFilterCheck(std::uint64_t generation, std::vector<std::string> filters) {
  auto checking = views::checkFilters(services_.cells, std::move(filters));
  const auto answer = co_await checking;
  // Only the newest scheduled check may land.
  if (filterGeneration_ != generation) co_return;
  // No answer is treated as no errors, the same way the save treats it.
  filterErrors_ = answer.value_or(std::map<Int, std::string>{});
  refreshIssues();
}

IssueList EditProxyGroupView::visibleIssues() const {
  return visibleGroupIssues(groupIssues_, groupFilterIssues(views::groupTexts(this), filterErrors_), isNew_, submitted_);
}

bool EditProxyGroupView::nameInvalid() const {
  // Works on the visible issues, so the empty name of a new group is not marked before the first
  // save attempt.
  const IssueList shown = visibleIssues();
  return std::any_of(shown.begin(), shown.end(), [](const CustomIssue& i) {
    return i.as<DuplicateNameIssue>() || i.as<ReservedNameIssue>() || i.as<EmptyNameIssue>();
  });
}

// The widgets are tested one by one because results can arrive, and rebuild can run, while some of
// them do not exist.
void EditProxyGroupView::refreshIssues() {
  const IssueList shown = visibleIssues();
  if (banner_) {
    banner_->setIssues(shown);
    // A different text can change the banner's height, and the list below has to move with it.
    if (auto* column = dynamic_cast<PinnedColumn*>(body_)) column->place();
  }
  if (nameRow_) nameRow_->setInvalid(nameInvalid());
  if (options_) {
    IssueList fallback;
    for (const CustomIssue& i : shown)
      if (i.as<InvalidEmptyFallbackIssue>()) fallback.push_back(i);
    // Also called with an empty list, which is what clears a fallback issue that has been settled.
    options_->setEmptyFallbackIssues(std::move(fallback));
  }
}

// ---- the page ----

void EditProxyGroupView::start(Task<void> (EditProxyGroupView::*step)()) {
  // Buttons and rows call this from plain callbacks that cannot await, so the step's task is
  // detached here.
  detach(services_.run([this, step] { return (this->*step)(); }));
}

// Replaces the three general rows inside their holder and leaves the members, the options and the
// list alone. The row members point to new widgets afterwards, so a pointer to an old row must not
// be kept across this call.
void EditProxyGroupView::rebuildGeneral() {
  if (!generalHolder_) return;
  const AppLocalizations& t = views::groupTexts(this);
  const ProxyGroup g = group();
  const auto scheme = ui::colorScheme(this);
  auto chevron = [] { return new ui::GlyphIcon(ui::Glyphs::chevronRight()); };

  auto* field = new views::FormRowTextField({.controller = name_.get(),
                                             .hintText = t.inputProxyGroupName(),
                                             .keyboardType = ui::KeyboardType::name,
                                             .inputFormatters = {nameFormatter()},
                                             .autofocus = false,
                                             .onChanged =
                                                 [this](const QString& text) {
                                                   // Kept as typed, not trimmed.
                                                   setName(text);
                                                 },
                                             .onSubmitted = [this] { start(&EditProxyGroupView::handleSave); }});
  field->setObjectName(QStringLiteral("name"));
  // The mark is set at creation, since no refresh of the issues has to follow a rebuild of these
  // rows.
  nameRow_ = new FormRow({.title = t.name(), .trailing = field, .invalid = nameInvalid()});

  ui::TextStyle valueStyle;
  if (scheme) valueStyle.color = scheme->onSurfaceVariant;
  auto* typeValue = new ui::StyledText(qs(std::string(enumName(g.type))), valueStyle, 1);
  typeValue->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  typeRow_ = new FormRow({.title = t.proxyType(),
                          .trailing = new EndRow({typeValue, chevron()}, typeValue),
                          .onPressed = [this] { start(&EditProxyGroupView::showTypeOptions); }});

  QWidget* iconValue = nullptr;
  // setIcon does not store an empty string, but the seed and the quick edit write the cell without
  // passing through it, so both forms of "no icon" are handled.
  if (g.icon && !g.icon->empty()) {
    auto* icon = new views::CommonTargetIcon(qs(*g.icon), qs(g.name));
    icon->setFixedSize(28, 28);
    iconValue = icon;
  } else {
    ui::TextStyle muted = ui::textStyleOf(this, ui::AppTextStyle::body);
    if (scheme) muted.color = scheme->onSurfaceVariant;
    auto* text = new ui::StyledText(t.optional(), muted, 1);
    text->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    iconValue = text;
  }
  iconRow_ =
      new FormRow({.title = t.icon(), .trailing = new EndRow({iconValue, chevron()}, nullptr), .onPressed = [this] {
                     start(&EditProxyGroupView::showIconPicker);
                   }});
  // The cast holds because rebuild is the one place that sets this pointer to a widget, and it
  // creates a Holder.
  static_cast<Holder*>(generalHolder_)->setChild(ui::generateSection({nameRow_, typeRow_, iconRow_}, t.general()));
}

void EditProxyGroupView::rebuild() {
  const AppLocalizations& t = views::groupTexts(this);
  // Order matters: the list inside the scaffold calls into the members section, so the scaffold
  // goes first and members_ last. The pointers between them are into the deleted tree and are
  // nulled so that the null tests elsewhere skip them.
  delete scaffold_;
  scaffold_ = nullptr;
  body_ = nullptr;
  banner_ = nullptr;
  list_ = nullptr;
  generalHolder_ = nullptr;
  nameRow_ = typeRow_ = iconRow_ = deleteRow_ = nullptr;
  options_ = nullptr;
  members_.reset();

  // A quick edit changes the name in the cell without telling the controller, so the text is
  // synced here before a new field is built on it.
  name_->setText(qs(group().name));
  // Must exist before rebuildGeneral runs, which returns at once without a holder.
  generalHolder_ = new Holder();
  rebuildGeneral();
  members_ = views::proxyGroupMembersSliver(services_, this);
  options_ = new views::GroupOptionsSection(services_, this);
  // As part of the footer, the add row and the options scroll with the members but are not list
  // items, so an item's index is the member's index.
  std::vector<QWidget*> footer{members_->addRow(), new ui::ListSectionGap(), options_};
  // A new group has nothing stored to delete, so it gets no delete row.
  if (!isNew_) {
    ui::TextStyle danger;
    if (const auto scheme = ui::colorScheme(this)) danger.color = scheme->error;
    deleteRow_ = new FormRow({.title = t.delete_(), .titleStyle = danger, .onPressed = [this] {
                                start(&EditProxyGroupView::handleDelete);
                              }});
    footer.push_back(ui::generateSection({deleteRow_}, t.action()));
  }

  ui::OrmellReorderableListView::Options o;
  o.itemCount = members_->itemCount();
  views::MembersSection* members = members_.get();
  o.itemBuilder = [members](std::size_t i) { return members->buildItem(i); };
  o.onReorder = [members](std::size_t from, std::size_t to) { members->reorder(from, to); };
  o.header = new ui::GroupColumn({generalHolder_, new ui::ListSectionGap(), members_->header()});
  o.footer = new ui::GroupColumn(footer);
  o.padding = ui::EdgeInsets{16, 8, 16, ui::mediaDataOf(this).padding.bottom() + 24};
  list_ = new ui::OrmellReorderableListView(std::move(o));
  // The list and the section need each other: the list is built from the section's callbacks, and
  // the section learns of the list once it exists.
  members_->attach(list_);
  banner_ = new views::SliverCustomIssuesBanner(visibleIssues());
  body_ = new PinnedColumn(banner_, list_);
  body_->setObjectName(QStringLiteral("form-%1").arg(formGeneration_));

  views::ScaffoldArgs a;
  a.title = isNew_ ? t.addProxyGroup() : t.editProxyGroup();
  a.actions = {views::customQuickEditAction(this, [this] { start(&EditProxyGroupView::handleQuickEdit); }),
               views::customSaveAction(this, [this] { start(&EditProxyGroupView::handleSave); })};
  a.body = body_;
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
  setFocusProxy(scaffold_);
  // The options section has just been built without its fallback issues, so the known issues are
  // handed out again.
  refreshIssues();
}

Task<void> EditProxyGroupView::showTypeOptions() {
  const AppLocalizations& t = views::groupTexts(this);
  views::SelectionSheetArgs<std::string> a;
  a.title = t.proxyType();
  std::vector<std::string> names;
  for (GroupType type : selectableGroupTypes()) names.emplace_back(enumName(type));
  a.sections.push_back({std::nullopt, names});
  a.labelOf = [](const std::string& v) { return qs(v); };
  state::Container* cells = &services_.cells;
  a.selectedOf = [cells]() -> std::optional<std::string> {
    return std::string(enumName(cells->read(state::proxyGroupProvider).type));
  };
  // onSelected is set up before the sheet exists, so both closures share this slot, which the
  // builder fills. The QPointer inside turns null when the sheet is deleted, and a late selection
  // then does nothing.
  auto sheet = std::make_shared<QPointer<QWidget>>();
  a.onSelected = [sheet](const std::string& v) {
    if (*sheet) views::closeRouteWith(*sheet, QVariant(qs(v)));
  };
  auto shown = ui::showInSheet(this, [a, sheet]() -> QWidget* {
    auto* s = new views::SelectionSheet<std::string>(a);
    *sheet = s;
    return s;
  });
  const QVariant v = co_await shown;
  // An invalid value means the sheet was closed without a choice; otherwise the value is the
  // type's name, turned back into the enum below. A name that matches no type leaves the group as
  // it was.
  if (!v.isValid()) co_return;
  if (auto type = enumFromName<GroupType>(v.toString().toStdString())) setType(*type);
}

Task<void> EditProxyGroupView::showIconPicker() {
  const ProxyGroup g = group();
  auto picking = pickGroupIcon(this, services_, g.icon, g.name);
  const std::optional<std::string> answer = co_await picking;
  // No value means the picker was left without a choice and the icon stays. That differs from an
  // empty string, with which setIcon removes the icon.
  if (!answer) co_return;
  setIcon(*answer);
}

void EditProxyGroupView::applyDefinitionText(const QString& text) {
  const ProxyGroup current = group();
  // The text is read completely before the cell is touched, so if reading throws, the group and
  // the page stay as they were.
  ProxyGroup next = readRelaxed(text, EditorSchema::proxyGroup,
                                [&](const QString& t) { return current.withDefinitionYaml(t.toStdString()); });
  services_.cells.notifier(state::proxyGroupProvider).setValue(std::move(next));
  // Every row and field shows the new values.
  ++formGeneration_;
  rebuild();
  // rebuild has replaced the options section, so this reaches the new one.
  if (options_) options_->seedShown();
}

Task<void> EditProxyGroupView::handleQuickEdit() {
  const AppLocalizations& t = views::groupTexts(this);
  const ProxyGroup g = group();
  // The sheet may outlive the page: past it, the text is applied to nothing.
  views::QuickEditApply apply = [this, life = tasks_.watch()](const QString& text) -> Task<void> {
    if (life) applyDefinitionText(text);
    return Task<void>::done();
  };
  views::QuickEditOptions options;
  options.invalidMessage = t.definitionNotMap();
  options.schema = EditorSchema::proxyGroup;
  options.dialogs = services_.dialogs();
  auto editing = views::showQuickEdit(this, std::move(apply), qs(g.definitionYaml()),
                                      g.name.empty() ? t.quickEdit() : qs(g.name), std::move(options));
  co_await editing;
}

// ---- save and delete ----

Task<void> EditProxyGroupView::handleSave() {
  // Enter in the name field, the save button and the sheet's own save all lead here. The flag is
  // set before the first wait, so a second request during a running save ends at once. Without the
  // profile's data there is nothing to check against, and the attempt does not count as submitted.
  if (saving_ || !data()) co_return;
  saving_ = true;
  // Stays set after a refused save, so the issues held back for a new group are shown from now on.
  submitted_ = true;
  refreshIssues();
  // Bound to the page's scope: the frame goes (and this runs) while the page lives.
  struct Clear {
    EditProxyGroupView* view;
    // Runs on each way out, an exception included; a flag left set would make later saves return
    // at once.
    ~Clear() { view->saving_ = false; }
  } clear{this};
  auto saving = handleSaveProxyGroup();
  const bool stored = co_await saving;
  // A refused save leaves the page open with the edits in place.
  if (stored) views::NestedFormSheet::closeSaved(this);
}

Task<bool> EditProxyGroupView::handleSaveProxyGroup() {
  const AppLocalizations& t = views::groupTexts(this);
  // A group changed while its checks ran is checked again before it is stored.
  for (;;) {
    const ProxyGroup start = group();
    // A copy rather than a reference, because the cell may change while the checks are awaited.
    const std::optional<CustomProfileData> d = data();
    if (!d) co_return false;
    auto issuesOf = state::ProxyGroupIssueCheck::checkOnce(*d, start);
    auto filtering = views::checkFilters(services_.cells, groupFiltersOf(start));
    const auto filterAnswer = co_await filtering;
    const IssueList issues = co_await issuesOf;
    // If the name goes from "A" to "AB" while "A" is being checked, the results are for a group
    // that no longer exists; the next round takes "AB" and reads the profile's data again.
    if (!(group() == start)) continue;
    IssueList blocking;
    for (const CustomIssue& i : issues)
      if (groupIssueBlocksSave(i)) blocking.push_back(i);
    // Without an answer from the filter check, the filters do not hold up the save.
    if (filterAnswer) {
      const IssueList filters = groupFilterIssues(t, *filterAnswer);
      blocking.insert(blocking.end(), filters.begin(), filters.end());
    }
    if (!blocking.empty()) {
      auto blocked = views::showSaveBlocked(services_.dialogs(), views::customIssuesMessage(blocking, t));
      co_await blocked;
      co_return false;
    }
    ProxyGroup next = start;
    // The id is given to the local copy, and the cell keeps -1 until the put succeeds, so after a
    // refusal the group still counts as not stored.
    if (next.id == -1) next.id = state::snowflake().id();
    if (!next.profileId) next.profileId = profileId_;
    auto putting = services_.cells.notifier(state::proxyGroupsProvider(profileId_)).put(next);
    const bool put = co_await putting;
    // The put can still refuse after the checks have passed, and a refusal is reported as a
    // duplicate name.
    if (!put) {
      auto blocked = views::showSaveBlocked(services_.dialogs(),
                                            views::customIssueMessage(DuplicateNameIssue{next.name}, t));
      co_await blocked;
      co_return false;
    }
    // The nested sheet takes its result from this cell, so the cell must hold the stored group,
    // new id included, before the page closes.
    services_.cells.notifier(state::proxyGroupProvider).setValue(next);
    co_return true;
  }
}

Task<void> EditProxyGroupView::handleDelete() {
  const AppLocalizations& t = views::groupTexts(this);
  const Int id = group().id;
  auto asking = services_.action(state::profilesActionProvider).groupsInUse(profileId_, {id});
  const NameSet inUse = co_await asking;
  QStringList names;
  for (const std::string& n : inUse) names << qs(n);
  // Names the affected groups when the profile still uses this one. That changes the question but
  // does not prevent the delete.
  const QString message = names.isEmpty() ? t.confirmDeleteProxyGroup() : t.proxyGroupInUse(names.join(", "));
  MessageOptions o;
  o.title = t.tip();
  o.destructive = true;
  o.confirmText = t.delete_();
  auto question = services_.dialogs()->showMessage(message, o);
  const std::optional<bool> yes = co_await question;
  // Covers both a no and a dialog closed without an answer.
  if (yes != true) co_return;
  auto deleting = services_.cells.notifier(state::proxyGroupsProvider(profileId_)).delAll({id});
  // Not awaited, so the page closes without waiting for the delete to finish.
  detach(std::move(deleting));
  views::NestedFormSheet::closeSaved(this);
}

QSizeF EditProxyGroupView::measure(const ui::BoxConstraints& c) const { return c.biggest(); }

void EditProxyGroupView::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // A widget can be shown many times; the hook is bound on the first show only.
  if (saveBound_) return;
  // The sheet's "save the changes?" saves the same way.
  saveBound_ = true;
  // The sheet may outlive the page: past it, the hook saves nothing.
  views::NestedFormSheet::bindSave(this, [this, life = tasks_.watch()]() -> Task<void> {
    if (!life) return Task<void>::done();
    return handleSave();
  });
}

// ---- opening ----

Task<void> openProxyGroupEditor(QWidget* context, const views::AppServices& services, Int profileId, Int groupId) {
  // Stays the seed for -1, and also when the id is not found or the list is not loaded, so in
  // those cases the sheet opens as a new group.
  ProxyGroup seed = newProxyGroup(profileId);
  if (groupId != -1) {
    const auto& stored = services.cells.read(state::proxyGroupsProvider(profileId));
    if (stored.data)
      for (const ProxyGroup& g : *stored.data)
        if (g.id == groupId) seed = g;
  }
  // The override gives the sheet its own group cell, seeded here, so two open editors do not share
  // one and an abandoned edit leaves the profile untouched.
  return views::showNestedFormSheet<ProxyGroup>(
      context, services, [](state::Container& scope) { return scope.read(state::proxyGroupProvider); },
      [profileId](const views::AppServices& s) -> QWidget* { return new EditProxyGroupView(s, profileId); },
      {state::seedOverride(state::proxyGroupProvider, seed)}, profileId);
}

ProxyGroupEditorHost::ProxyGroupEditorHost(views::AppServices services, Int profileId, std::optional<Int> groupId,
                                           QWidget* parent)
    : SingleChildView(parent), services_(services), profileId_(profileId) {
  views::ProfileIdProvider::place(this, profileId);
  loading_ = std::make_shared<views::PendingLoad>();
  // The profile's data must be loaded for the checks and the save.
  bindings_.watch(state::customProfileDataProvider(profileId), [this, groupId](const auto& value) {
    // Data changes keep arriving after the page is open. The first outcome, page or missing
    // notice, is final, so a later change does not replace the user's edits.
    if (page_ || missing_ || !value) return;
    if (!groupId) {
      open(newProxyGroup(profileId_));
      return;
    }
    for (const ProxyGroup& g : value->proxyGroups)
      if (g.id == *groupId) {
        open(g);
        return;
      }
    missing_ = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::data),
                                  views::groupTexts(this).noData());
    setChild(missing_);
    loading_.reset();
    views::refuseLoadedRoute("no such proxy group: " + std::to_string(*groupId));
  });
}

// Gives the page a container layered over the app's, in which only the edited group's cell is
// overridden.
void ProxyGroupEditorHost::open(const ProxyGroup& group) {
  scope_ = std::make_unique<state::Container>(
      services_.cells, std::vector<state::Container::Override>{state::seedOverride(state::proxyGroupProvider, group)});
  page_ = new EditProxyGroupView(views::AppServices{*scope_, services_.dialogService}, profileId_, this);
  setChild(page_);
  loading_.reset();
}

ProxyGroupEditorHost::~ProxyGroupEditorHost() {
  // Removed first, since the watch could otherwise still open a page while the host is being taken
  // down.
  bindings_.clear();
  // The page holds cells of the scope: it goes first.
  delete page_;
  scope_.reset();
}

QSizeF ProxyGroupEditorHost::measure(const ui::BoxConstraints& c) const { return c.biggest(); }

}  // namespace quorvex::pages
