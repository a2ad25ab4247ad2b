/*
 * Shows a set of override entries, reached through a binding, as editable rows grouped in sections
 * with headers and footers. The binding is the one shared state: rows read from it and commit to
 * it, and its watch calls the views' sync(), which reads the entries again and adjusts what is on
 * screen. The page swaps the list for an empty panel when nothing is set, and offers an add sheet
 * and, where the binding has one, a text editor for the same data. A lighter section widget puts
 * the same rows into another list. Subscriptions capture raw this pointers, so each destructor
 * clears its bindings before anything else goes.
 */
#include "app/pages/settings/override_view.h"

#include "app/views/custom_issues.h"

#include "app/common/common_print.h"
#include "app/l10n/app_localizations.h"
#include "app/views/forms/editor_entry.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/rows/animated_entries.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/views/error_banner.h"
#include "app/views/forms/config_items.h"
#include "app/views/forms/edit_views.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/quick_edit.h"
#include "app/views/list_item.h"
#include "app/views/scaffold.h"
#include "app/views/selection_sheet.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTimer>
#include <QStringList>

namespace quorvex::pages {

using namespace overrides;

namespace {

// The texts found from the widget come first; the app-wide ones stand in when maybeOf finds none.
const AppLocalizations& textsOf(const QWidget* context) {
  if (const AppLocalizations* t = AppLocalizations::maybeOf(context)) return *t;
  return currentAppLocalizations();
}

// The decimal form of the key names a row in AnimatedEntries, so key 7 is "7". Building rows and
// finding them with rowOf must both go through this, or sync() would take a row on screen for a
// new one.
QString keyName(KeyId key) { return QString::number(key); }

// ---- value watches for the bound rows ----

template <class T>
views::ValueWatch<T> valueWatch(OverrideBindingPtr binding, KeyId key, std::function<T(const FieldValue&)> convert) {
  // Returns a function that subscribes a row to one key. The binding's watch is not given the key,
  // so fire may run for changes elsewhere; comparing the converted value with the last one keeps
  // the row quiet then.
  return [binding, key, convert](std::function<void(const T&)> changed) {
    // Shared between the first direct call of fire and the copy given to the watch. It starts
    // empty, so the first call reports even a default value such as false or an empty text.
    auto last = std::make_shared<std::optional<T>>();
    auto fire = [binding, key, convert, changed, last] {
      T v = convert(binding->value(key));
      if (*last && **last == v) return;
      *last = v;
      // Called after last is set: if the row's reaction makes the binding notify again with the
      // same value, that inner call returns early instead of looping.
      changed(v);
    };
    // Gives the row its present value before subscribing. The result of watch is the subscription
    // itself and must be held for as long as updates are wanted.
    fire();
    return binding->watch(fire);
  };
}

// An entry's value as a row sees it, committed back through the binding.
template <class T>
views::FieldSource<T> entryField(OverrideBindingPtr binding, KeyId key, std::function<T(const FieldValue&)> convert,
                                 std::function<void(const T&)> write) {
  // Three parts: read now, watch, write. Reading and watching use the same convert, so a row never
  // sees two forms of one value.
  return {[binding, key, convert] { return convert(binding->value(key)); }, valueWatch<T>(binding, key, convert),
          std::move(write)};
}

// A value of another type, or an unset one, reads as false: get_if gives null instead of throwing.
// The converters below fall back in the same way, to an empty option, text, list or map.
bool boolOf(const FieldValue& v) {
  const bool* b = std::get_if<bool>(&v);
  return b && *b;
}

views::ConfigOption optionOf(const FieldValue& v) {
  const auto* c = std::get_if<ChoiceValue>(&v);
  return c ? views::ConfigOption{c->index, c->name} : views::ConfigOption{};
}

// Anything but an Int shows as an empty text, which the number row's write in turn treats as "no
// number".
QString numberOf(const FieldValue& v) {
  const Int* n = std::get_if<Int>(&v);
  return n ? QString::number(*n) : QString();
}

TextList listOf(const FieldValue& v) {
  const auto* l = std::get_if<TextList>(&v);
  return l ? *l : TextList{};
}

TextMap mapOf(const FieldValue& v) {
  const auto* m = std::get_if<TextMap>(&v);
  return m ? *m : TextMap{};
}

QString textOf(const FieldValue& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s ? QString::fromStdString(*s) : QString();
}

// The optional always holds a value: blank input becomes an empty text, never nullopt.
std::optional<QString> trimmed(const QString& s) { return s.trimmed(); }

// The text layout breaks lines only at line separators, not at "\n".
QString footerLines(QString text) {
  text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  return text;
}

// ---- a plain column ----

}  // namespace

OverrideColumn::OverrideColumn(QMarginsF padding, QWidget* parent) : View(parent), padding_(padding) {}

// Replaces the list of children and takes them over as Qt parent. A widget left out of the new
// list is neither hidden nor deleted here; the caller has to see to it.
void OverrideColumn::setChildren(std::vector<QWidget*> children) {
  children_.clear();
  for (QWidget* c : children) {
    c->setParent(this);
    // setParent hides a widget, and measure() and place() skip hidden children, so without this
    // the child would take no room.
    c->show();
    children_.push_back(c);
  }
  relayout();
}

void OverrideColumn::setPadding(QMarginsF padding) {
  padding_ = padding;
  relayout();
}

// Adds up the heights of the visible children at the inner width. It must skip the same children
// and use the same constraints as place(), or the column would be given a height that does not fit
// its rows.
QSizeF OverrideColumn::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  // With no bound on the width there is nothing to fill, so 400 is assumed.
  const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
  // Never below zero: a width of 20 with 16 of padding on each side would otherwise give -12.
  const double inner = std::max(0.0, w - padding_.left() - padding_.right());
  double h = padding_.top() + padding_.bottom();
  for (const auto& child : children_)
    if (child && !child->isHidden())
      h += ui::measureWidget(child, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity}).height();
  return c.constrain(QSizeF(w, h));
}

// updateGeometry tells the parent that the wanted size may differ; place() arranges the children
// at once within the present width, without waiting for a resize.
void OverrideColumn::relayout() {
  updateGeometry();
  place();
}

void OverrideColumn::place() {
  const double inner = std::max(0.0, width() - padding_.left() - padding_.right());
  double y = padding_.top();
  for (const auto& child : children_) {
    if (!child || child->isHidden()) continue;
    const double h =
        ui::measureWidget(child, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity}).height();
    // Rounds outwards to whole pixels: y 10.5 and height 20 cover 10 to 31. The running y keeps
    // the exact sum, so rounding does not pile up down the column.
    child->setGeometry(QRectF(padding_.left(), y, inner, h).toAlignedRect());
    y += h;
  }
}

// A fixed gap in a column.
class OverrideGap : public ui::View {
 public:
  explicit OverrideGap(double height, QWidget* parent = nullptr) : View(parent), height_(height) {}
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    // Only the height matters: the gap takes the full width when there is a bound and none
    // otherwise.
    return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 0, height_));
  }

 private:
  double height_;
};

// One section of the page: its header, the rows by key and its footer.
class OverrideSectionBlock : public ui::View {
 public:
  explicit OverrideSectionBlock(QString title, QWidget* parent = nullptr) : View(parent) {
    column_ = new OverrideColumn(QMarginsF(), this);
    // An empty placeholder, replaced by the first setRows().
    rows_ = new ui::AnimatedEntries({}, true);
    header_ = new ui::ListHeader(title);
    column_->setChildren({header_, rows_});
  }
  ui::AnimatedEntries* rows() const { return rows_; }
  // The keys of the last setRows(), so a row still animating out is no longer among them.
  std::vector<KeyId> keys() const { return keys_; }
  const std::optional<QString>& footer() const { return footerText_; }
  // Takes the whole new list each time. The first call builds a new AnimatedEntries around the
  // rows; later calls hand the list to the existing one, which works out what came and went.
  void setRows(std::vector<ui::AnimatedEntries::Entry> entries, std::vector<KeyId> keys) {
    keys_ = std::move(keys);
    if (fresh_) {
      // A new section's rows come with it: only the section itself moves in.
      fresh_ = false;
      // The column still lists the old widget at this point, so setChildren below has to follow
      // before anything is laid out.
      delete rows_;
      rows_ = new ui::AnimatedEntries(std::move(entries), true);
      std::vector<QWidget*> children{header_, rows_};
      if (footer_) children.push_back(footer_);
      column_->setChildren(children);
    } else {
      rows_->setEntries(std::move(entries));
    }
    column_->relayout();
  }
  void setFooter(std::optional<QString> footer) {
    // Same text and a label that matches it: nothing to do. This spares a new label on every sync,
    // as OverrideList::sync() calls this for each section each time.
    if (footer == footerText_ && (footer_ != nullptr) == footer.has_value()) return;
    footerText_ = footer;
    // Deleted later from the event loop; until then it is still the column's child, but
    // setChildren below takes it out of the layout.
    if (footer_) footer_->deleteLater();
    footer_ = footer ? new ui::ListFooter(footerLines(*footer)) : nullptr;
    std::vector<QWidget*> children{header_, rows_};
    if (footer_) children.push_back(footer_);
    column_->setChildren(children);
  }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    return ui::measureWidget(column_, constraints);
  }

 protected:
  void layoutChildren() override {
    column_->setGeometry(rect());
    // An animated row does not hear of its child's new height by itself;
    // once the row has placed it at its height, there is nothing to tell.
    auto* row = dynamic_cast<ui::EntryTransition*>(parentWidget());
    const double w = width();
    // Widget heights are whole numbers, so the measured one is rounded first. A block 200 high
    // that now measures 248.3 gives 248 and calls sync; once placed at 248 the two agree and the
    // calls stop.
    if (row && std::lround(measure(ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity}).height()) != height())
      row->sync();
  }

 private:
  OverrideColumn* column_;
  ui::ListHeader* header_;
  ui::AnimatedEntries* rows_;
  QWidget* footer_ = nullptr;
  std::optional<QString> footerText_;
  std::vector<KeyId> keys_;
  bool fresh_ = true;
};

// ---- entries ----

QWidget* buildOverrideEntry(const views::AppServices& services, const OverrideBindingPtr& binding, KeyId key) {
  // Builds a new row bound to one key, chosen by the field's kind. The callbacks hold their own
  // copies of the binding pointer and the key, so they do not depend on the list that asked for
  // the row. The result is null for a custom field whose binding builds no entries.
  const FieldInfo f = binding->fieldOf(key);
  // Goes with every commit below; for numbers it also decides whether an empty text is accepted
  // and removes the key.
  const bool listed = binding->isProfile();
  views::LeadingBuilder remove = [binding, key]() -> QWidget* {
    // The false picks the removing form of the button; the add row in OverrideSection passes true.
    // Removing only changes the binding, and the row goes when the views sync.
    return new views::EntryButton([binding, key] { binding->remove(key); }, false);
  };
  views::LabelBuilder label = [binding, key](const AppLocalizations& t) { return binding->label(key, t); };
  switch (f.kind) {
    case FieldKind::toggle:
      return views::toggleRow(
          entryField<bool>(binding, key, boolOf,
                           [binding, key, listed](const bool& v) { binding->commit(key, v, listed); }),
          label, remove);
    case FieldKind::options:
      return new views::ConfigOptionsItem(
          views::rowArgs(entryField<views::ConfigOption>(binding, key, optionOf,
                                                         [binding, key, listed](const views::ConfigOption& o) {
                                                           // Index and name are stored together, and optionOf
                                                           // reads both back.
                                                           binding->commit(key, ChoiceValue{o.index, o.label}, listed);
                                                         }),
                         label, remove),
          f.choiceNames);
    case FieldKind::number:
      return views::textRow(
          entryField<QString>(binding, key, numberOf,
                              [binding, key, listed](const QString& text) {
                                if (text.isEmpty()) {
                                  // Only a profile entry accepts an empty number: the key goes.
                                  if (listed) binding->remove(key);
                                  // Outside a profile an empty text changes nothing: the old
                                  // number stays in the binding.
                                  return;
                                }
                                bool ok = false;
                                const qlonglong n = text.toLongLong(&ok);
                                // "42" commits 42. Text that is no whole number, such as "4x", or
                                // one too large for 64 bits leaves ok false, and the stored value
                                // stays.
                                if (ok) binding->commit(key, Int(n), listed);
                              }),
          label,
          {.maxLength = f.maxLength,
           .keyboardType = ui::KeyboardType::number,
           .validator = [binding, key, f](const QString& text, const AppLocalizations& t) {
             return validateNumberText(text, false, f.minValue, f.maxValue, binding->label(key, t), t);
           },
           .normaliser = trimmed,
           .allowEmpty = listed},
          remove);
    case FieldKind::text:
      return views::textRow(entryField<QString>(binding, key, textOf,
                                                [binding, key, listed](const QString& text) {
                                                  // An empty text is committed as an empty string and
                                                  // does not remove the key, unlike a number. Whether
                                                  // it may be empty is the field's choice, not the
                                                  // binding's.
                                                  binding->commit(key, text.toStdString(), listed);
                                                }),
                            label,
                            {.maxLength = f.maxLength,
                             .validator = f.validator,
                             .normaliser = trimmed,
                             .allowEmpty = f.allowEmpty},
                            remove);
    case FieldKind::list:
      return views::listRow(services,
                            entryField<TextList>(binding, key, listOf,
                                                 [binding, key, listed](const TextList& list) {
                                                   binding->commit(key, list, listed);
                                                 }),
                            label, {.itemMaxLength = f.itemMaxLength, .itemValidator = f.itemValidator, .tip = f.hint},
                            remove);
    case FieldKind::policy:
      return views::mapRow(services,
                           entryField<TextMap>(binding, key, mapOf,
                                               [binding, key, listed](const TextMap& map) {
                                                 binding->commit(key, map, listed);
                                               }),
                           label,
                           {.keyMaxLength = kPolicyKeyMaxLength, .valueMaxLength = kPolicyValueMaxLength, .tip = f.hint},
                           remove);
    case FieldKind::custom:
      // Custom rows come from the binding itself, if its class also implements
      // CustomOverrideEntries; the remove button is passed on so that they can be deleted like the
      // others.
      if (const auto* custom = dynamic_cast<const CustomOverrideEntries*>(binding.get()))
        return custom->buildEntry(services, key, remove);
      return nullptr;
  }
  // Reached only if kind holds none of the listed values.
  return nullptr;
}

QString customIssueText(const CustomIssue& issue, const AppLocalizations& t) {
  return views::customIssueMessage(issue, t);
}

// ---- the page body ----

OverrideList::OverrideList(const views::AppServices& services, OverrideBindingPtr binding, QWidget* parent)
    : View(parent), services_(services), binding_(std::move(binding)) {
  scroll_ = new ui::ScrollView(this);
  column_ = new OverrideColumn(QMarginsF(16, 0, 16, 16));
  banner_ = new views::ErrorBanner();
  // A placeholder: the first sync(), at the end of this constructor, replaces it.
  sections_ = new ui::AnimatedEntries({}, false);
  footer_ = new ui::ListFooter(binding_->description(textsOf(this)));
  gap_ = new OverrideGap(16);
  column_->setChildren({banner_, sections_, gap_, footer_});
  sliver_ = std::make_unique<ui::WidgetSliver>(column_, scroll_);
  scroll_->setSlivers({sliver_.get()});
  // Not every binding reports issues; without a watch the banner is simply left as created.
  if (auto issues = binding_->issues()) {
    bindings_.hold(issues([this](const IssueList& list) {
      if (list.empty()) {
        // An empty list clears the message, so the banner does not keep issues that have been
        // solved.
        banner_->setMessage(std::nullopt);
        return;
      }
      QStringList lines;
      for (const CustomIssue& i : list) lines << customIssueText(i, textsOf(this));
      banner_->setMessage(lines.join(QLatin1Char('\n')));
    }));
  }
  sync();
}

OverrideList::~OverrideList() {
  // First, so that no issue callback reaches the banner while the list is being taken down.
  bindings_.clear();
  // The scroll view holds a plain pointer to the sliver. As a member the sliver is destroyed
  // before the child widgets are, so it has to be taken out of the view here.
  scroll_->setSlivers({});
}

// Brings sections, rows and footers in line with the binding, keeping every view that is already
// there. Sections are told apart by title and rows by key, so two sections with the same title
// would share one block.
void OverrideList::sync() {
  const AppLocalizations& t = textsOf(this);
  const auto added = binding_->added();
  const auto sections = binding_->sectionsOf(t, added);
  std::vector<ui::AnimatedEntries::Entry> outer;
  for (const auto& [title, keys] : sections) {
    // A title not seen before gets an empty pointer here, which the test below fills.
    QPointer<OverrideSectionBlock>& block = blocks_[title];
    QWidget* view = nullptr;
    // A block is reused only while it is alive and its row is still known to sections_; otherwise
    // a new one is made for the title.
    if (!block || !sections_->rowOf(title)) {
      block = new OverrideSectionBlock(title);
      view = block;
    } else {
      view = sections_->rowOf(title)->child();
    }
    std::vector<ui::AnimatedEntries::Entry> rows;
    for (KeyId k : keys) {
      const QString name = keyName(k);
      // A row on screen (even one leaving) keeps its view: it is bound.
      ui::EntryTransition* existing = block->rows()->rowOf(name);
      QWidget* row = existing ? existing->child() : buildOverrideEntry(services_, binding_, k);
      rows.push_back({name, row});
    }
    block->setRows(std::move(rows), keys);
    // The footer depends on the keys in this section, so it is worked out again even when no row
    // was built.
    block->setFooter(binding_->footerOf(keys, t));
    outer.push_back({title, view});
  }
  if (firstSync_) {
    // What the page opens with is there at once; later changes move.
    firstSync_ = false;
    // Passing the entries to the constructor instead of setEntries is what makes them appear
    // without moving in. The column must then be given the new widget in place of the deleted one.
    delete sections_;
    sections_ = new ui::AnimatedEntries(std::move(outer), false);
    column_->setChildren({banner_, sections_, gap_, footer_});
  } else {
    sections_->setEntries(std::move(outer));
  }
  // Blocks of sections that went are the animation's to delete.
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    // The pointer turns null by itself when the animation deletes the block. Until then the entry
    // stays, so a section that returns while leaving can take its old block back.
    if (!it->second) it = blocks_.erase(it);
    else ++it;
  }
  // The insets come from the surrounding context and are read anew on each sync.
  column_->setPadding(QMarginsF(16, ui::contentTopPadding(this), 16, ui::bottomInset(this) + 16));
  column_->relayout();
}

// Leaves out sections still animating away, so the result matches the binding and not what is
// drawn.
std::vector<QString> OverrideList::sectionTitles() const {
  std::vector<QString> out;
  for (const QString& k : sections_->displayedKeys())
    if (!sections_->transitions().isLeaving(k)) out.push_back(k);
  return out;
}

// Empty for an unknown title. A section on its way out still answers with its last keys until it
// is deleted.
std::vector<KeyId> OverrideList::rowsOf(const QString& title) const {
  const auto it = blocks_.find(title);
  if (it == blocks_.end() || !it->second) return {};
  return it->second->keys();
}

std::optional<QString> OverrideList::footerOf(const QString& title) const {
  const auto it = blocks_.find(title);
  if (it == blocks_.end() || !it->second) return std::nullopt;
  return it->second->footer();
}

// Looks through all blocks, as the key alone does not tell the section. It may return a row that
// is just leaving.
QWidget* OverrideList::entryOf(KeyId key) const {
  for (const auto& [title, block] : blocks_) {
    if (!block) continue;
    if (auto* row = block->rows()->rowOf(keyName(key))) return row->child();
  }
  return nullptr;
}

void OverrideList::layoutChildren() { scroll_->setGeometry(rect()); }

// ---- the page ----

OverrideView::OverrideView(const views::AppServices& services, OverrideBindingPtr binding,
                           views::NullStatusIllustration illustration, QWidget* parent)
    : PageHost(parent), services_(services), binding_(std::move(binding)), illustration_(illustration) {
  list_ = new OverrideList(services_, binding_);
  rebuildEmpty();
  // The starting point for sync(), which compares with these two to decide whether the switcher
  // and the bar need work.
  wasEmpty_ = binding_->isEmpty();
  couldAdd_ = binding_->canAdd();
  switcher_ = new ui::NullStatusSwitcher({.content = list_, .empty = empty_, .deferLoading = false}, false,
                                         wasEmpty_, false);
  views::ScaffoldArgs s;
  s.title = binding_->title(textsOf(this));
  s.body = switcher_;
  scaffold_ = new views::Scaffold(std::move(s), this);
  hostPage(scaffold_);
  // Needs the scaffold, since it starts from the scaffold's own arguments.
  rebuildBar();
  list_->installEventFilter(this);
  empty_->installEventFilter(this);
  syncShown();
  // Subscribed last: sync() uses the list, the switcher and the scaffold, which all have to exist
  // by then.
  bindings_.hold(binding_->watch([this] { sync(); }));
}

OverrideView::~OverrideView() { bindings_.clear(); }

void OverrideView::rebuildEmpty() {
  const AppLocalizations& t = textsOf(this);
  auto* action = new ui::TonalButton(ui::TonalButtonSize::bar, views::FormPageGlyphs::plus(), binding_->addEntry(t),
                                     [this] { handleAdd(); });
  empty_ = new ui::NullStatus(views::illustrationOf(illustration_), t.nullTip(binding_->entries(t)),
                              binding_->description(t), action);
}

void OverrideView::rebuildBar() {
  const AppLocalizations& t = textsOf(this);
  // Works on a copy of the present arguments so that the body and other settings survive. The copy
  // also carries the old actions, hence the clear below.
  views::ScaffoldArgs s = scaffold_->args();
  s.title = binding_->title(t);
  s.actions.clear();
  // With no entries the empty panel has its own add button, so the bar shows none.
  if (!binding_->isEmpty()) {
    ui::IconButtonData add;
    add.glyph = views::FormPageGlyphs::plus();
    add.tooltip = binding_->addEntry(t);
    // When every entry is already added the button stays in the bar, but without a handler.
    if (binding_->canAdd())
      add.onPressed = [this] { handleAdd(); };
    s.actions.push_back(add);
  }
  if (binding_->hasQuickEdit()) {
    s.actions.push_back(views::customQuickEditAction(this, [this] { handleQuickEdit(); }));
  }
  scaffold_->setArgs(std::move(s));
}

void OverrideView::sync() {
  const bool empty = binding_->isEmpty();
  const bool canAdd = binding_->canAdd();
  // The list is updated before the switcher, so the panel that comes into view already has its
  // rows.
  list_->sync();
  if (empty != wasEmpty_) switcher_->update(false, empty, false);
  syncShown();
  // Most edits change neither flag and leave the bar alone. Adding the first entry turns empty to
  // false and brings the add button; adding the last possible one turns canAdd to false and takes
  // its handler away.
  if (empty != wasEmpty_ || canAdd != couldAdd_) {
    wasEmpty_ = empty;
    couldAdd_ = canAdd;
    rebuildBar();
  }
}

void OverrideView::syncShown() {
  // Only the panel on show is drawn: the other one stays out of sight.
  for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(empty_)})
    if (w && w != switcher_->current() && w != switcher_->leaving()) w->hide();
}

bool OverrideView::eventFilter(QObject* watched, QEvent* event) {
  // The page's arrival shows every child again; the panel not on show goes
  // back out of sight.
  if (event->type() == QEvent::Show && (watched == list_ || watched == empty_)) {
    // The zero timer waits until the showing under way is over, then hides. With this as its
    // context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { syncShown(); });
  }
  return View::eventFilter(watched, event);
}

void OverrideView::showEvent(QShowEvent* event) {
  View::showEvent(event);
  syncShown();
}

// The sheet gets a watch on this page's life, so a pick made after the page has gone does nothing.
void OverrideView::handleAdd() { detach(showOverrideAddSheet(this, binding_, tasks_.watch())); }

void OverrideView::handleQuickEdit() {
  if (!binding_->hasQuickEdit()) return;
  // The text as it was on opening. It goes to applyQuickEdit together with the edited text, so the
  // binding can compare the two.
  const QString initial = QString::fromStdString(binding_->quickEditText());
  EditorPageArgs a;
  a.title = binding_->title(textsOf(this));
  a.content = initial;
  a.language = Language::yaml;
  a.schema = binding_->schema();
  // No Save here (the edit applies as the editor closes), yet it is typed in.
  a.readOnly = false;
  // The editor is a route of its own and may outlive the page: past it, the
  // edit just leaves.
  a.onPop = [this, life = tasks_.watch(), initial](QWidget*, const QString&, EditorContentPtr content) -> Task<bool> {
    auto reading = content->readText();
    const QString edited = co_await reading;
    // Checked after the wait, since the page may go while the text is being read; this must not be
    // used before the check.
    if (!life) co_return true;
    auto leaving = handleQuickEditPop(edited, initial);
    co_return co_await leaving;
  };
  const views::AppServices services = services_;
  // The builder owns copies of the services and arguments and so does not need the page when it
  // runs.
  ui::PageBuilder builder = [services, a]() -> QWidget* { return views::buildEditorPage(services, a); };
  ui::Navigator* nav = ui::sheetNavigatorOf(this);
  if (!nav) return;
  ui::Route* route = ui::isMobileView(this) ? static_cast<ui::Route*>(new ui::CardPageRoute(std::move(builder)))
                                            : new ui::FadePageRoute(std::move(builder));
  detach(nav->push(route));
}

// Decides whether the editor may close: the session runs the apply step and its answer is returned
// to onPop.
Task<bool> OverrideView::handleQuickEditPop(QString edited, QString initial) {
  const OverrideBindingPtr binding = binding_;
  views::QuickEditApply apply = [binding, initial](const QString& text) -> Task<void> {
    // This lambda is no coroutine, so a throw would escape at the call itself. Turning it into a
    // failed task hands the error to the session in the same way as any other task result.
    try {
      binding->applyQuickEdit(initial.toStdString(), text.toStdString());
    } catch (...) {
      return Task<void>::fromError(std::current_exception());
    }
    return Task<void>::done();
  };
  auto session = std::make_shared<views::QuickEditSession>(std::move(apply), initial,
                                                           views::QuickEditOptions{.dialogs = services_.dialogs()});
  auto leaving = session->leave(std::move(edited));
  const bool leave = co_await leaving;
  co_return leave;
}

void OverrideView::dependenciesChanged() {
  // The bar's texts come from the context, so they are built again when it changes, provided the
  // scaffold is already there.
  View::dependenciesChanged();
  if (scaffold_) rebuildBar();
}

// ---- the section for other lists ----

OverrideSection::OverrideSection(const views::AppServices& services, QString title, OverrideBindingPtr binding,
                                 std::vector<QWidget*> leading, QWidget* parent, std::vector<QString> leadingKeys)
    : View(parent),
      services_(services),
      title_(std::move(title)),
      binding_(std::move(binding)),
      leadingKeys_(std::move(leadingKeys)) {
  for (QWidget* w : leading) leading_.push_back(w);
  bindings_.hold(binding_->watch([this] { sync(); }));
  sync();
}

OverrideSection::~OverrideSection() { bindings_.clear(); }

// Unlike OverrideList::sync(), this builds every entry row and the whole section anew on each
// change; only the leading rows are carried over.
void OverrideSection::sync() {
  const AppLocalizations& t = textsOf(this);
  std::vector<ui::AnimatedEntries::Entry> entries;
  int n = 0;
  for (const auto& w : leading_) {
    // Counts missing rows too, so the others keep their keys: if the second of three is gone, the
    // third still takes index 2. Rows without a given key get a name such as "leading-2".
    const std::size_t i = static_cast<std::size_t>(n++);
    if (w)
      entries.push_back(
          {i < leadingKeys_.size() ? leadingKeys_[i] : QStringLiteral("leading-") + QString::number(i), w});
  }
  const auto added = binding_->added();
  for (KeyId k : added) entries.push_back({keyName(k), buildOverrideEntry(services_, binding_, k)});
  addRow_ = nullptr;
  // The add row shows only while something is left to add: with 3 of 5 values added it is there,
  // with 5 of 5 it is not. Comparing sizes relies on added being a subset of values.
  if (added.size() < binding_->values().size()) {
    const OverrideBindingPtr binding = binding_;
    auto open = [this, binding] { detach(showOverrideAddSheet(this, binding, tasks_.watch())); };
    ui::TextStyle style;
    if (auto scheme = ui::contextColorScheme(this)) style.color = scheme->primary;
    // Remembered so that dependenciesChanged() can tell whether the add row's colour is out of
    // date.
    addColor_ = style.color;
    addRow_ = new views::FormRow(
        {.title = binding_->addEntry(t), .titleStyle = style, .leading = new views::EntryButton(open, true),
         .onPressed = open});
    entries.push_back({QStringLiteral("add"), addRow_});
  }
  QString footer = binding_->description(t);
  if (auto f = binding_->footerOf(added, t)) footer += QLatin1Char('\n') + *f;
  // Leading rows are the host's: keep them out of the old section's delete.
  for (const auto& w : leading_)
    if (w) w->setParent(nullptr);
  // Not deleted on the spot: sync may have been started by a remove button inside this very
  // section, whose click is still being handled.
  if (section_) section_->deleteLater();
  section_ = ui::generateAnimatedSection(std::move(entries), title_, footerLines(footer));
  section_->setParent(this);
  section_->setGeometry(rect());
  // A widget given a new parent starts hidden, so it has to be shown.
  section_->show();
  updateGeometry();
}

QSizeF OverrideSection::measure(const ui::BoxConstraints& constraints) const {
  return section_ ? ui::measureWidget(section_, constraints) : QSizeF();
}

void OverrideSection::dependenciesChanged() {
  View::dependenciesChanged();
  if (!addRow_) return;
  const auto scheme = ui::contextColorScheme(this);
  // Rebuilds only for a new primary colour. sync() stores that colour, so the next call finds them
  // equal and stops.
  if (scheme && addColor_ != std::optional<ui::Color>(scheme->primary)) sync();
}

void OverrideSection::layoutChildren() {
  if (section_) section_->setGeometry(rect());
}

// ---- the add sheet ----

Task<QVariant> showOverrideAddSheet(QWidget* context, OverrideBindingPtr binding, LifeWatch alive) {
  const AppLocalizations& t = textsOf(context);
  std::vector<KeyId> candidates;
  const auto added = binding->added();
  // What is left after taking out the added keys, in the order of values: 1, 2, 3 with 2 added
  // gives 1 and 3. sectionsOf then groups these as on the page.
  for (KeyId k : binding->values())
    if (std::find(added.begin(), added.end(), k) == added.end()) candidates.push_back(k);
  views::SelectionSheetArgs<KeyId> a;
  a.title = binding->addEntry(t);
  for (const auto& [title, keys] : binding->sectionsOf(t, candidates)) {
    views::SelectionSection<KeyId> section;
    section.title = title;
    section.items = keys;
    section.subtitleOf = [binding](QWidget* ctx, const KeyId& k) { return binding->description(k, textsOf(ctx)); };
    a.sections.push_back(std::move(section));
  }
  // A guarded pointer, because the sheet may ask for labels after the widget that opened it is
  // deleted.
  a.labelOf = [binding, context = QPointer<QWidget>(context)](const KeyId& k) {
    return binding->label(k, textsOf(context));
  };
  a.onSelected = [binding, alive](const KeyId& k) {
    // A pick after the page that opened the sheet has gone is ignored.
    if (!alive) return;
    // Changes only the binding; the page follows through its own watch.
    binding->add(k);
  };
  // The candidates are worked out once, on opening, so a picked key has to be taken off the sheet
  // itself or it could be picked again.
  a.removeOnSelect = true;
  // The arguments are captured by copy, as the sheet builds its view from them independently of
  // this function's locals.
  return ui::showSheet(context, [a]() -> QWidget* { return new views::SelectionSheet<KeyId>(a); });
}

}  // namespace quorvex::pages
