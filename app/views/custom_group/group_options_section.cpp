/*
 * Builds the editor section that lists a proxy group's options and lets the user change, add and
 * remove them. The group itself lives in a shared cell: rows and sheets write to it through its
 * notifier, and each row repaints from the cell's change signal rather than from its own edit. The
 * section holds the set of shown options and turns it into keyed, animated rows; that set has to
 * be current before the rows are rebuilt. A removed option's row is first frozen on a copy of the
 * group, so it keeps its old value while it animates out. Sheets return their pick as the route's
 * result, which is then applied to the group as it stands at that moment.
 */
#include "app/views/custom_group/group_options_section.h"

#include "app/l10n/app_localizations.h"
#include "app/models/enum_table.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/animated_entries.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/switch.h"
#include "app/views/custom_group/group_view_parts.h"
#include "app/views/custom_issues.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/selection_sheet.h"

#include <QEvent>

namespace quorvex::views {

using groups::GroupOption;
using groups::OptionRowKind;

namespace {

// The key follows the enum's numeric value, so option 3 gives "option-3". The prefix keeps option
// keys apart from the "add" key used in rebuild(), which is what makes the casts to GroupOptionRow
// there and in rowOf() valid.
QString optionKey(GroupOption o) { return QStringLiteral("option-") + QString::number(static_cast<int>(o)); }

// What a row shows of the group, as one comparable text: a row rebuilds
// only when this changes.
std::string shownKey(GroupOption o, const ProxyGroup& g) {
  switch (groups::rowKindOf(o)) {
    case OptionRowKind::toggle: return groups::switchShown(o, g) ? "on" : "off";
    case OptionRowKind::number: {
      const auto n = groups::numberOf(o, g);
      // A stored 0 gives "0" and an absent number gives "none", so going from one to the other
      // still counts as a change.
      return n ? std::to_string(*n) : std::string("none");
    }
    case OptionRowKind::text: {
      const auto t = groups::textOf(o, g);
      // The "=" keeps stored text apart from the absent marker: an unset option gives "none", a
      // stored "none" gives "=none", and a stored empty string gives "=".
      return t ? "=" + *t : std::string("none");
    }
    case OptionRowKind::picker:
      // Unlike the other kinds, the picker texts are also what show() puts on screen, so a change
      // here changes the visible row. An unset strategy reads as consistent hashing, the same
      // fallback the strategy sheet uses for its mark.
      if (o == GroupOption::emptyFallback) return groups::emptyFallbackOf(g);
      if (o == GroupOption::defaultSelected) return g.defaultSelected.value_or("");
      return std::string(enumWire(g.strategy.value_or(LoadBalanceStrategy::consistentHashing)));
  }
  return {};
}

// Bindings that last as long as the sheet they watch for.
class SheetBindings : public QObject {
 public:
  // Being a child of `owner`, the object is deleted by Qt together with it, which ends the
  // subscriptions; nothing else has to keep or free it.
  SheetBindings(QObject* owner, state::Container& cells) : QObject(owner), bindings(cells) {}
  CellBindings bindings;
};

}  // namespace

// ---- one option row ----

struct GroupOptionRow::Parts {
  // Only the members of the row's own kind are set: `toggle` for a switch, `controller`, `text`
  // and `trailing` for a number or text field, `value` and `trailing` for a picker. The rest stay
  // null, so code has to check rowKindOf() before using them.
  ui::Switch* toggle = nullptr;
  std::unique_ptr<ui::TextEditingController> controller;
  FormRowTextField* text = nullptr;
  ui::StyledText* value = nullptr;
  EndRow* trailing = nullptr;
  // While true, the row ignores changes of the group, and press() and write() do nothing.
  bool frozen = false;
};

GroupOptionRow::GroupOptionRow(GroupOptionsSection* section, GroupOption option, QWidget* parent)
    : View(parent),
      section_(section),
      option_(option),
      parts_(std::make_unique<Parts>()),
      bindings_(section->services().cells) {
  const AppLocalizations& t = groupTexts(section);
  auto* remove = new EntryButton(
      [this] {
        // `section_` is a QPointer, so a press that comes after the section is gone is dropped.
        if (section_) section_->removeOption(option_);
      },
      false);
  FormRowArgs a;
  a.title = groups::label(option, t);
  a.leading = remove;
  switch (groups::rowKindOf(option)) {
    case OptionRowKind::toggle: {
      // The initial off state is only a start value; show() at the end of the constructor sets the
      // real one.
      parts_->toggle = new ui::Switch(false);
      // The switch's own value is not used: a change toggles what is shown.
      parts_->toggle->setOnChanged([this](bool) { press(); });
      parts_->toggle->setSemanticLabel(a.title);
      a.trailing = parts_->toggle;
      a.onPressed = [this] { press(); };
      break;
    }
    case OptionRowKind::number:
    case OptionRowKind::text: {
      const bool number = groups::rowKindOf(option) == OptionRowKind::number;
      parts_->controller = std::make_unique<ui::TextEditingController>();
      FormRowTextFieldArgs f;
      f.controller = parts_->controller.get();
      f.hintText = t.optional();
      if (number) {
        f.keyboardType = ui::KeyboardType::number;
        f.inputFormatters = {optionDigitsFormatter(groups::kOptionNumberDigits)};
        f.onChanged = [this](const QString& text) {
          // The text is parsed to an optional number on every edit, and an empty result is passed
          // on as it is. The write then comes back through the row's binding to show(), which
          // leaves the field alone if its text already parses to the stored number.
          const auto n = groups::parseOptionNumber(text.toStdString());
          const GroupOption o = option_;
          write([o, n](ProxyGroup g) { return groups::withNumber(o, std::move(g), n); });
        };
      } else {
        const bool url = option == GroupOption::url;
        f.keyboardType = url ? ui::KeyboardType::url : ui::KeyboardType::text;
        f.inputFormatters = {std::make_shared<ui::LengthLimitingTextInputFormatter>(url ? 2048 : 128)};
        f.autocorrect = false;
        f.onChanged = [this](const QString& text) {
          const GroupOption o = option_;
          // Written as typed, not trimmed.
          std::optional<std::string> v;
          // An emptied field leaves `v` unset, so the option is passed on as absent rather than as
          // an empty string. show() draws both as an empty field.
          if (!text.isEmpty()) v = text.toStdString();
          write([o, v](ProxyGroup g) { return groups::withText(o, std::move(g), v); });
        };
      }
      parts_->text = new FormRowTextField(std::move(f));
      std::vector<QWidget*> children{parts_->text};
      QString suffix;
      if (option == GroupOption::interval) suffix = QStringLiteral("s");
      if (option == GroupOption::timeout || option == GroupOption::tolerance) suffix = QStringLiteral("ms");
      if (!suffix.isEmpty())
        children.push_back(new ui::StyledText(suffix, ui::textStyleOf(section, ui::AppTextStyle::subheadline), 1));
      parts_->trailing = new EndRow(children, parts_->text);
      a.trailing = parts_->trailing;
      break;
    }
    case OptionRowKind::picker: {
      parts_->value = new ui::StyledText(QString(), std::nullopt, 1);
      parts_->value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      parts_->trailing =
          new EndRow({new QWidget(), parts_->value, new ui::GlyphIcon(ui::Glyphs::chevronRight())}, parts_->value);
      // The placeholder only creates slot 0, which is then emptied. setIssues() later puts the
      // issue button there, so the order of the three children matters.
      parts_->trailing->setChild(0, nullptr);
      a.trailing = parts_->trailing;
      a.onPressed = [this] { press(); };
      break;
    }
  }
  // Has to exist before setIssues() is called below, because that marks `row_` as invalid.
  row_ = new FormRow(std::move(a), this);
  if (section_) {
    const GroupOption o = option_;
    show(section_->groupFor(o));
    // Listens for later changes only, since show() has just drawn the current value. The key
    // passed to the callback is ignored: it merely signals a change, and the group is read again
    // through groupFor().
    bindings_.onFieldChange(
        state::proxyGroupProvider, [o](const ProxyGroup& g) { return shownKey(o, g); },
        [this](const std::string&) {
          if (section_ && !parts_->frozen) show(section_->groupFor(option_));
        });
    // Issues may have been set while this option had no row, so a new row fetches the ones the
    // section has stored.
    if (o == GroupOption::emptyFallback) setIssues(section_->emptyFallbackIssues());
  }
}

GroupOptionRow::~GroupOptionRow() {
  // Ends the subscription first, so a change of the group cannot call show() on controls that are
  // being destroyed.
  bindings_.clear();
  // The field listens to the controller held in parts_: it goes first.
  delete row_;
}

void GroupOptionRow::show(const ProxyGroup& g) {
  const AppLocalizations& t = groupTexts(this);
  switch (groups::rowKindOf(option_)) {
    case OptionRowKind::toggle: {
      const bool on = groups::switchShown(option_, g);
      // Touches the switch only if it differs, so a change that leaves the value as shown does
      // nothing to the control.
      if (parts_->toggle->value() != on) parts_->toggle->setValue(on);
      break;
    }
    case OptionRowKind::number: {
      const auto n = groups::numberOf(option_, g);
      // The text the user is typing stays (and its caret) while it means
      // the same number.
      if (groups::parseOptionNumber(parts_->controller->text().toStdString()) != n)
        parts_->controller->setText(n ? QString::number(*n) : QString());
      break;
    }
    case OptionRowKind::text: {
      const QString text = QString::fromStdString(groups::textOf(option_, g).value_or(""));
      // After a keystroke the written text comes straight back here. If the user typed "ab", the
      // field already holds "ab", so it is not set again and typing goes on undisturbed.
      if (parts_->controller->text() != text) parts_->controller->setText(text);
      break;
    }
    case OptionRowKind::picker: {
      QString text = QString::fromStdString(shownKey(option_, g));
      // No default chosen is an empty string in the key, but the row shows the localized word for
      // it.
      if (option_ == GroupOption::defaultSelected && text.isEmpty()) text = t.defaultText();
      parts_->value->setText(text);
      break;
    }
  }
}

// Used for a row on its way out. The group passed in is the one from before the removal, so the
// row does not jump to an empty value during the animation.
void GroupOptionRow::freeze(const ProxyGroup& group) {
  parts_->frozen = true;
  show(group);
}

// Catches up on whatever changed while the row was frozen. The option must be back in the
// section's shown set first, or groupFor() would return the copy kept from before the removal.
void GroupOptionRow::resume() {
  parts_->frozen = false;
  if (section_) show(section_->groupFor(option_));
}

bool GroupOptionRow::frozen() const { return parts_->frozen; }

void GroupOptionRow::setIssues(const IssueList& issues) {
  // Only picker rows reserve a slot for the issue button; in number and text rows slot 0 is the
  // field itself, and switch rows have no `trailing` at all.
  if (groups::rowKindOf(option_) != OptionRowKind::picker) return;
  parts_->trailing->setChild(0, issues.empty() ? nullptr : new CustomIssueButton(issues, section_ ? section_->services().dialogs() : nullptr));
  row_->setInvalid(!issues.empty());
}

// Shared by the row and its switch. A toggle flips the value held by the group, not the one the
// switch reports, so both ways of pressing give the same result. On number and text rows it does
// nothing.
void GroupOptionRow::press() {
  if (!section_ || parts_->frozen) return;
  if (groups::rowKindOf(option_) == OptionRowKind::toggle) {
    const GroupOption o = option_;
    write([o](ProxyGroup g) { return groups::toggled(o, std::move(g)); });
  } else if (groups::rowKindOf(option_) == OptionRowKind::picker) {
    section_->openSheet(option_);
  }
}

QWidget* GroupOptionRow::field() const { return parts_->text; }

// Reads the controls and not the group, so a frozen row reports the value it still shows.
QString GroupOptionRow::shownValue() const {
  switch (groups::rowKindOf(option_)) {
    case OptionRowKind::toggle: return parts_->toggle->value() ? QStringLiteral("on") : QStringLiteral("off");
    case OptionRowKind::number:
    case OptionRowKind::text: return parts_->controller->text();
    case OptionRowKind::picker: return parts_->value->text();
  }
  return {};
}

// Field edits and toggles go through here. `change` is applied to the group as it is at the time
// of the update, so it alters one option without undoing edits made elsewhere.
void GroupOptionRow::write(std::function<ProxyGroup(ProxyGroup)> change) {
  if (!section_ || parts_->frozen) return;
  section_->services().cells.notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) { return change(g); });
}

QSizeF GroupOptionRow::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(row_, constraints);
}

void GroupOptionRow::layoutChildren() { row_->setGeometry(rect()); }

// ---- the section ----

GroupOptionsSection::GroupOptionsSection(AppServices services, QWidget* parent)
    : View(parent), services_(services), bindings_(services.cells) {
  header_ = new ui::ListHeader(groupTexts(this).options());
  // The shown set must be filled before rebuild(), which derives both the rows and the options
  // left to add from it. The subscription comes after, as the first build has already used the
  // current type and strategy.
  shown_ = groups::shownIn(group());
  rebuild();
  // The section follows the group's type and strategy only; rows watch
  // their own values.
  bindings_.onFieldChange(
      state::proxyGroupProvider, [](const ProxyGroup& g) { return std::make_pair(g.type, g.strategy); },
      [this](const auto&) { rebuild(); });
}

GroupOptionsSection::~GroupOptionsSection() {
  // Ends the subscription before the members go, so no change of the group can start a rebuild()
  // on a section being destroyed. The scope behind the add sheet's callbacks is cancelled next.
  bindings_.clear();
  tasks_.cancel();
}

ProxyGroup GroupOptionsSection::group() const { return services_.cells.read(state::proxyGroupProvider); }

// Picks the group a row should draw from. If timeout was 5000 when removed, groupFor(timeout)
// returns the kept copy with 5000, while groupFor(url) returns the live group. Once timeout is
// shown again its copy is ignored, though it stays in the map until the next removal overwrites
// it.
ProxyGroup GroupOptionsSection::groupFor(GroupOption option) const {
  if (!groups::contains(shown_, option)) {
    auto it = beforeRemoval_.find(option);
    if (it != beforeRemoval_.end()) return it->second;
  }
  return group();
}

void GroupOptionsSection::seedShown() {
  shown_ = groups::shownIn(group());
  rebuild();
}

void GroupOptionsSection::setEmptyFallbackIssues(IssueList issues) {
  if (issues == fallbackIssues_) return;
  // Stored even if the option has no row at the moment; the row's constructor reads it from here
  // when the row appears.
  fallbackIssues_ = std::move(issues);
  if (auto* row = rowOf(GroupOption::emptyFallback)) row->setIssues(fallbackIssues_);
}

// Computes the complete list of entries again from the type, the strategy and the shown set, and
// reuses existing rows by key. A reused row keeps its controls, and with them the text being
// typed. Callers that change the shown set must do so before calling this.
void GroupOptionsSection::rebuild() {
  const ProxyGroup g = group();
  const auto rows = groups::optionRows(g.type, g.strategy, shown_);
  const auto addable = groups::addableOptions(g.type, g.strategy, shown_);
  std::vector<ui::AnimatedEntries::Entry> entries;
  for (GroupOption o : rows) {
    const QString key = optionKey(o);
    ui::EntryTransition* existing = rows_ ? rows_->rowOf(key) : nullptr;
    auto* row = existing ? static_cast<GroupOptionRow*>(existing->child()) : nullptr;
    if (!row) row = new GroupOptionRow(this, o);
    // A row still leaving after its removal comes back with the value on add.
    else if (row->frozen()) row->resume();
    optionRows_[o] = row;
    entries.push_back({key, row});
  }
  // With nothing left to add, the entry is simply not listed, and the "Add setting" row goes away.
  if (!addable.empty()) {
    const QString key = QStringLiteral("add");
    ui::EntryTransition* existing = rows_ ? rows_->rowOf(key) : nullptr;
    // Unlike an option row, an "add" row that is already leaving is not taken back; a new one is
    // built in its place.
    if (existing && !rows_->transitions().isLeaving(key)) {
      entries.push_back({key, existing->child()});
    } else {
      // One handler serves both the button and the whole row. A press handler cannot wait for the
      // sheet, so the task is detached.
      auto open = [this] { detach(services_.run([&] { return showAddSheet(); })); };
      ui::TextStyle style;
      if (auto scheme = ui::contextColorScheme(this)) style.color = scheme->primary;
      addRow_ = new FormRow({.title = groupTexts(this).addSettingEntry(),
                             .titleStyle = style,
                             .leading = new EntryButton(open, true),
                             .onPressed = open});
      entries.push_back({key, addRow_});
    }
  }
  // Null only during the constructor's call. Later calls hand the new entries to the same widget,
  // so rows can animate in and out.
  if (!rows_) {
    // What the page opens with is there at once.
    rows_ = new ui::AnimatedEntries(std::move(entries), true);
    column_ = new ui::GroupColumn({header_, rows_}, this);
    column_->setGeometry(rect());
    column_->show();
  } else {
    rows_->setEntries(std::move(entries));
  }
  // The number of rows may have changed, so the parent layout has to ask for the size again.
  updateGeometry();
}

// Keys are turned back into options by comparing them with the key of every known option. The
// "add" key matches none and so drops out, and the on-screen order is kept.
std::vector<GroupOption> GroupOptionsSection::displayedRows() const {
  std::vector<GroupOption> out;
  for (const QString& k : rows_->displayedKeys())
    for (GroupOption o : groups::kGroupOptions)
      if (optionKey(o) == k) out.push_back(o);
  return out;
}

bool GroupOptionsSection::isLeaving(GroupOption option) const {
  return rows_->transitions().isLeaving(optionKey(option));
}

GroupOptionRow* GroupOptionsSection::rowOf(GroupOption option) const {
  ui::EntryTransition* row = rows_->rowOf(optionKey(option));
  return row ? static_cast<GroupOptionRow*>(row->child()) : nullptr;
}

// Writes the option's reset value into the group first, then shows the option. As the shown set is
// updated before rebuild(), a row that is still leaving resumes on the live group with the new
// value and not on its old copy.
void GroupOptionsSection::addOption(GroupOption option) {
  const ProxyGroup next = groups::reset(option, group());
  services_.cells.notifier(state::proxyGroupProvider).update([&](const ProxyGroup&) { return next; });
  shown_ = groups::withOption(shown_, option);
  rebuild();
}

// The order matters: the group is copied, the row is frozen on the copy, and only then is the
// option cleared, because an unfrozen row would react to the clearing and go blank. groupFor()
// starts to use the copy once the option has left the shown set.
void GroupOptionsSection::removeOption(GroupOption option) {
  const ProxyGroup before = group();
  beforeRemoval_[option] = before;
  if (auto* row = rowOf(option)) row->freeze(before);
  services_.cells.notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) {
    return groups::clear(option, g);
  });
  shown_ = groups::withoutOption(shown_, option);
  rebuild();
}

// Reached from press() for picker rows. Any option other than the two named opens the
// empty-fallback sheet.
void GroupOptionsSection::openSheet(GroupOption option) {
  auto run = [this, option]() -> Task<void> {
    switch (option) {
      case GroupOption::strategy: return showStrategyOptions();
      case GroupOption::defaultSelected: return showDefaultSelectedOptions();
      default: return showEmptyFallbackOptions();
    }
  };
  detach(services_.run(run));
}

Task<void> GroupOptionsSection::showAddSheet() {
  const AppLocalizations& t = groupTexts(this);
  const ProxyGroup g = group();
  SelectionSheetArgs<GroupOption> a;
  a.title = t.addSettingEntry();
  // The choices are worked out once, when the sheet opens, from the options not yet shown, and
  // split into a health-check section and one for the rest.
  for (const groups::OptionGroup& og : groups::addSheetGroups(groups::addableOptions(g.type, g.strategy, shown_))) {
    SelectionSection<GroupOption> s;
    s.title = og.section == groups::OptionSection::healthCheck ? t.healthCheck() : t.other();
    s.items = og.options;
    a.sections.push_back(std::move(s));
  }
  // The sheet may outlive the section: its labels then take the current texts.
  a.labelOf = [this, life = tasks_.watch()](const GroupOption& o) {
    return groups::label(o, groupTexts(life ? this : nullptr));
  };
  // Each pick adds its row at once while the sheet stays open; a pick after
  // the editor has gone changes nothing.
  a.onSelected = tasks_.guard([this](const GroupOption& o) { addOption(o); });
  // The list is not computed again while the sheet is open, so a picked option has to leave it;
  // otherwise the sheet would keep offering one that is already shown.
  a.removeOnSelect = true;
  // Held before it is awaited: the builder, with the arguments it holds,
  // lives in the route once and goes with it.
  auto showing = ui::showInSheet(this, [a]() -> QWidget* { return new SelectionSheet<GroupOption>(a); });
  co_await showing;
}

Task<void> GroupOptionsSection::showStrategyOptions() {
  const AppLocalizations& t = groupTexts(this);
  SelectionSheetArgs<LoadBalanceStrategy> a;
  a.title = t.strategy();
  a.sections.push_back({std::nullopt,
                        {LoadBalanceStrategy::consistentHashing, LoadBalanceStrategy::roundRobin,
                         LoadBalanceStrategy::stickySessions}});
  a.labelOf = [](const LoadBalanceStrategy& s) { return QString::fromStdString(std::string(enumWire(s))); };
  // The sheet's callbacks hold the container rather than `this`, so drawing the mark does not
  // depend on the section.
  state::Container* cells = &services_.cells;
  a.selectedOf = [cells]() -> std::optional<LoadBalanceStrategy> {
    return cells->read(state::proxyGroupProvider).strategy.value_or(LoadBalanceStrategy::consistentHashing);
  };
  // The pick handler is set up before the sheet widget exists, so both share this pointer and the
  // builder fills it in. It turns null when the widget is destroyed, and a late pick then does
  // nothing.
  auto sheet = std::make_shared<QPointer<QWidget>>();
  a.onSelected = [sheet](const LoadBalanceStrategy& s) {
    if (*sheet) closeRouteWith(*sheet, QVariant(static_cast<int>(s)));
  };
  auto showing = ui::showInSheet(this, [a, sheet, cells]() -> QWidget* {
    auto* s = new SelectionSheet<LoadBalanceStrategy>(a);
    *sheet = s;
    // The holder of the subscription is deleted as a child, after the sheet's own destructor has
    // run, so the callback checks this pointer before it touches the sheet.
    QPointer<SelectionSheet<LoadBalanceStrategy>> live(s);
    // The mark follows the group while the sheet is open.
    (new SheetBindings(s, *cells))
        ->bindings.onFieldChange(state::proxyGroupProvider, &ProxyGroup::strategy, [live](const auto&) {
          if (live) live->refresh();
        });
    return s;
  });
  const QVariant v = co_await showing;
  // A dismissed sheet gives an invalid QVariant. A pick is the enum's integer value, which is
  // valid even when it is 0.
  if (!v.isValid()) co_return;
  const auto picked = static_cast<LoadBalanceStrategy>(v.toInt());
  // Copies the group as it is now, not as it was when the sheet opened, so edits made in between
  // survive. A different strategy also changes the pair the section listens to, which leads to a
  // rebuild() of the rows that depend on it.
  services_.cells.notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) {
    ProxyGroup next = g;
    next.strategy = picked;
    return next;
  });
}

namespace {

// A pick sheet over names; `sectionsOf` is read again whenever `watch`
// reports a change, so the choices and the mark follow the data.
Task<QVariant> showNamePicker(QWidget* context, state::Container* cells, SelectionSheetArgs<std::string> base,
                              std::function<std::vector<SelectionSection<std::string>>()> sectionsOf,
                              std::function<void(CellBindings&, std::function<void()>)> watch) {
  auto sheet = std::make_shared<QPointer<QWidget>>();
  base.onSelected = [sheet](const std::string& name) {
    // Closing the route with the name is what delivers the pick. An empty name still makes a valid
    // QVariant, so the caller can tell it from a dismissal.
    if (*sheet) closeRouteWith(*sheet, QVariant(QString::fromStdString(name)));
  };
  base.sections = sectionsOf();
  // Returns the route's task without awaiting it, so this is a plain function and its locals end
  // here. The builder therefore captures copies of everything it needs.
  return ui::showInSheet(context, [cells, base, sheet, sectionsOf, watch]() -> QWidget* {
    auto* s = new SelectionSheet<std::string>(base);
    *sheet = s;
    QPointer<SelectionSheet<std::string>> live(s);
    watch((new SheetBindings(s, *cells))->bindings, [live, sectionsOf] {
      if (!live) return;
      // Starts from the arguments the sheet has now and replaces only the sections, so the title,
      // labels and callbacks stay as they were.
      SelectionSheetArgs<std::string> next = live->args();
      next.sections = sectionsOf();
      live->setArgs(std::move(next));
    });
    return s;
  });
}

}  // namespace

Task<void> GroupOptionsSection::showDefaultSelectedOptions() {
  const AppLocalizations& t = groupTexts(this);
  state::Container* cells = &services_.cells;
  SelectionSheetArgs<std::string> a;
  a.title = t.defaultSelected();
  const QString defaultText = t.defaultText();
  // The empty string stands for "no default chosen" and is shown as the localized word. An unset
  // value in the group maps to the same empty string below, so that entry carries the mark.
  a.labelOf = [defaultText](const std::string& v) { return v.empty() ? defaultText : QString::fromStdString(v); };
  a.selectedOf = [cells]() -> std::optional<std::string> {
    return cells->read(state::proxyGroupProvider).defaultSelected.value_or("");
  };
  const QString proxiesTitle = t.proxies();
  auto sectionsOf = [cells, proxiesTitle]() {
    std::vector<SelectionSection<std::string>> s;
    s.push_back({std::nullopt, {std::string()}});
    const auto& proxies = cells->read(state::proxyGroupProvider).proxies;
    // A group without proxies of its own gets no second section, which leaves the default entry as
    // the only choice.
    if (proxies && !proxies->empty()) s.push_back({proxiesTitle, *proxies});
    return s;
  };
  auto watch = [](CellBindings& bindings, std::function<void()> changed) {
    // Watches two fields at once: the proxies decide the choices and the default decides the mark,
    // so a change of either refreshes the sheet.
    bindings.onFieldChange(
        state::proxyGroupProvider, [](const ProxyGroup& g) { return std::make_pair(g.proxies, g.defaultSelected); },
        [changed](const auto&) { changed(); });
  };
  const QVariant v = co_await showNamePicker(this, cells, std::move(a), sectionsOf, watch);
  if (!v.isValid()) co_return;
  const std::string picked = v.toString().toStdString();
  services_.cells.notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) {
    ProxyGroup next = g;
    // Picking the default entry stores an empty string and not an unset value. The row shows both
    // alike, since shownKey() reads an unset default as empty.
    next.defaultSelected = picked;
    return next;
  });
}

Task<void> GroupOptionsSection::showEmptyFallbackOptions() {
  const AppLocalizations& t = groupTexts(this);
  state::Container* cells = &services_.cells;
  // Read before the sheet opens and captured by value. Without a profile id the sheet offers only
  // the built-in names, and there is no profile data to watch.
  const std::optional<std::int64_t> profileId = ProfileIdProvider::maybeOf(this);
  SelectionSheetArgs<std::string> a;
  a.title = t.emptyFallback();
  a.labelOf = [](const std::string& v) { return QString::fromStdString(v); };
  a.selectedOf = [cells]() -> std::optional<std::string> {
    return groups::emptyFallbackOf(cells->read(state::proxyGroupProvider));
  };
  const QString basicTitle = t.basicStrategy(), proxiesTitle = t.proxies();
  auto sectionsOf = [cells, profileId, basicTitle, proxiesTitle]() {
    std::vector<SelectionSection<std::string>> s;
    s.push_back({basicTitle, {"DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE", "PASS", "PASS-RULE"}});
    std::vector<std::string> named;
    if (profileId) {
      // Empty while the profile's data loads.
      if (const auto& data = cells->read(state::customProfileDataProvider(*profileId)))
        for (const std::string& n : data->namedProxies()) named.push_back(n);
    }
    s.push_back({proxiesTitle, named});
    return s;
  };
  auto watch = [profileId](CellBindings& bindings, std::function<void()> changed) {
    // Once the profile's data arrives or changes, the sections are read again, so a sheet opened
    // during loading fills in its proxy names. The subscription lasts as long as the sheet.
    if (profileId) bindings.onChange(state::customProfileDataProvider(*profileId), [changed](const auto&) { changed(); });
  };
  const QVariant v = co_await showNamePicker(this, cells, std::move(a), sectionsOf, watch);
  if (!v.isValid()) co_return;
  const std::string picked = v.toString().toStdString();
  services_.cells.notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) {
    ProxyGroup next = g;
    next.emptyFallback = picked;
    return next;
  });
}

QSizeF GroupOptionsSection::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(column_, constraints);
}

void GroupOptionsSection::layoutChildren() { column_->setGeometry(rect()); }

}  // namespace quorvex::views
