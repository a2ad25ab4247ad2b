/*
 * Shows the stored proxy-name filters in a list editor and opens a two-field form to add or change
 * one. A tap on a row or on add runs handleAddOrUpdate, which opens the form and waits for its
 * result. The form checks its own fields first, then has the regex checked, and closes with the
 * filter when no error comes back. Every change to the list ends in save(), which writes the app
 * settings cell; the binding on that cell's filters then refreshes the editor.
 */
#include "app/pages/settings/filters_page.h"

#include "app/common/collection_helpers.h"
#include "app/pages/settings/settings_parts.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/views/filter_texts.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"

#include <QResizeEvent>

// Lets a Filter travel inside the QVariant a closing sheet returns. The macro has to stand outside
// every namespace.
Q_DECLARE_METATYPE(quorvex::Filter)

namespace quorvex::pages {

namespace {
std::vector<ui::TextInputFormatterPtr> filterCap(int maxLength) { return ui::limitedFormatters({}, maxLength); }
}  // namespace

// ---- the form ----

FilterForm::FilterForm(FilterFormArgs args, std::function<void(const Filter&)> onDone, QWidget* parent)
    : PageHost(parent), args_(std::move(args)), onDone_(std::move(onDone)) {
  const AppLocalizations& t = currentAppLocalizations();
  // Both controllers are made before the fields, which keep raw pointers to them. With no filter
  // in the arguments the form is for adding and starts with empty texts.
  label_ = std::make_unique<ui::TextEditingController>(
      args_.filter ? QString::fromStdString(args_.filter->label) : QString());
  regex_ = std::make_unique<ui::TextEditingController>(
      args_.filter ? QString::fromStdString(args_.filter->regex) : QString());
  auto* labelField = new views::FormRowTextField({.controller = label_.get(),
                                                  .hintText = t.required(),
                                                  .inputAction = ui::TextInputAction::next,
                                                  .inputFormatters = filterCap(64),
                                                  .autofocus = !args_.filter,
                                                  .autocorrect = true,
                                                  .enableSuggestions = true,
                                                  .onChanged = [this](const QString&) {
                                                    // Until a submit has turned issues on, typing a
                                                    // label marks nothing as wrong.
                                                    if (showIssues_) refresh();
                                                  }});
  auto* regexField = new views::FormRowTextField({.controller = regex_.get(),
                                                  .hintText = QStringLiteral("(?i)hk|hong\\s*kong"),
                                                  .inputAction = ui::TextInputAction::done,
                                                  .inputFormatters = filterCap(1024),
                                                  .autocorrect = false,
                                                  .enableSuggestions = true,
                                                  .onChanged =
                                                      [this](const QString&) {
                                                        // The stored error speaks of the text that was
                                                        // checked, so an edit to the regex drops it. The
                                                        // second condition covers an error that is held
                                                        // while issues are not shown.
                                                        if (showIssues_ || regexError_) {
                                                          regexError_.reset();
                                                          refresh();
                                                        }
                                                      },
                                                  .onSubmitted = [this] { submit(); }});
  labelRow_ = new views::FormRow({.title = t.label(), .trailing = labelField});
  regexRow_ = new views::FormRow({.title = t.regex(), .trailing = regexField});
  page_ = new views::FormPage({.title = args_.filter ? t.edit() : t.add(),
                               .saveAction = [this] { submit(); },
                               .saveLabel = t.save(),
                               .children = {ui::generateSection({labelRow_, regexRow_})}},
                              this);
  hostPage(page_);
  setFocusProxy(page_);
}

FilterForm::~FilterForm() {
  tasks_.cancel();
  // The page's fields hold the controllers: they go first.
  delete page_;
  // refresh() returns early on a null page, so a call after this point touches no deleted row.
  page_ = nullptr;
}

// Judges the texts as they are now, whether or not issues are shown: submit() relies on it before
// showIssues_ is set.
std::optional<settings::FilterIssue> FilterForm::issue() const {
  return settings::filterIssue(label_->text(), regex_->text(), args_.takenLabels, regexError_,
                               currentAppLocalizations());
}

// The one place that carries the form's state to the page and its rows. An issue names one field,
// so at most one row is marked, and with no issue to show both marks and the message are cleared.
void FilterForm::refresh() {
  if (!page_) return;
  const auto now = showIssues_ ? issue() : std::nullopt;
  page_->setErrorMessage(now ? std::optional<QString>(now->message) : std::nullopt);
  page_->setSaving(submitting_);
  labelRow_->setInvalid(now && now->field == settings::FilterField::label);
  regexRow_->setInvalid(now && now->field == settings::FilterField::regex);
}

void FilterForm::submit() {
  // The save button and the regex field's submit action both land here; a second call while a
  // check runs is dropped.
  if (submitting_) return;
  // An issue found here ends the submit before a check is sent, so checks_ does not grow.
  if (issue()) {
    showIssues_ = true;
    refresh();
    return;
  }
  Filter f;
  // The filter is stored trimmed: "  HK " typed in the form becomes "HK".
  f.label = label_->text().trimmed().toStdString();
  f.regex = regex_->text().trimmed().toStdString();
  // Set before runCheck starts, since runCheck clears it. In the other order, a check that
  // finished at once would leave the form submitting for good.
  submitting_ = true;
  regexError_.reset();
  refresh();
  detach(runCheck(f));
}

Task<void> FilterForm::runCheck(Filter filter) {
  ++checks_;
  std::optional<QString> answer;
  std::exception_ptr failure;
  try {
    // Without a checker a ready task with no error stands in, and the regex is accepted.
    auto checking = args_.checkRegex ? args_.checkRegex(filter.regex) : Task<std::optional<QString>>::fromValue({});
    answer = co_await checking;
  } catch (...) {
    // Held back rather than left to escape here, so that the form first leaves its submitting
    // state and can be used again.
    failure = std::current_exception();
  }
  submitting_ = false;
  showIssues_ = true;
  regexError_ = answer;
  refresh();
  // After a failure answer is empty, so no error is shown; rethrowing keeps the unchecked filter
  // from reaching onDone_.
  if (failure) std::rethrow_exception(failure);
  // Comes last because onDone_ may close the sheet the form lives in; no member is used after it.
  if (!answer && onDone_) onDone_(filter);
}

Task<std::optional<Filter>> showFilterForm(QWidget* context, FilterFormArgs args) {
  auto shown = ui::showFormSheet(
      context,
      [args]() -> QWidget* {
        // The callback needs the form's own pointer to close its route, so it is set after
        // construction instead of passed in.
        auto* form = new FilterForm(args, nullptr);
        // Called by the form itself.
        form->setOnDone([form](const Filter& f) { views::closeRouteWith(form, QVariant::fromValue(f)); });
        return form;
      },
      ui::SheetProps{});
  const QVariant v = co_await shown;
  // Dismissing the sheet leaves no Filter in the variant, and the caller gets none.
  if (!v.isValid() || !v.canConvert<Filter>()) co_return std::nullopt;
  co_return v.value<Filter>();
}

// ---- the page ----

FiltersView::FiltersView(const views::AppServices& services, QWidget* parent)
    : View(parent), services_(services), openForm_(showFilterForm) {
  const AppLocalizations& t = currentAppLocalizations();
  // The editor is the page's child: its callbacks run while the page lives.
  views::ListEditorPageArgs<Filter, std::string> a;
  a.title = t.filters();
  a.itemsOf = [this]() -> std::optional<std::vector<Filter>> { return filters(); };
  a.itemBuilder = [this](const Filter& f, const views::ListEditorRow& row) -> QWidget* {
    ui::SelectedDecorationListItem::Args r;
    r.selected = row.selected;
    r.selecting = row.selecting;
    r.title = new ui::EmojiText(QString::fromStdString(f.label), std::nullopt, 1);
    r.subtitle = new views::FilterRegexText(QString::fromStdString(f.regex));
    r.onToggle = row.toggle;
    // The row's mode and toggle are copied as they were when it was built. While selecting, a tap
    // toggles the row; otherwise it opens the form.
    r.onTap = [this, f, selecting = row.selecting, toggle = row.toggle] {
      if (selecting) {
        if (toggle) toggle();
        return;
      }
      detach(services_.run([this, f] { return handleAddOrUpdate(f); }));
    };
    return new ui::SelectedDecorationListItem(r);
  };
  a.onReorder = [this](std::size_t from, std::size_t to) { handleReorder(from, to); };
  a.onAdd = [this] { detach(services_.run([this] { return handleAddOrUpdate(std::nullopt); })); };
  a.emptyText = t.noFiltersYet();
  // The label is a filter's identity in the editor, and deletion hands back labels, so two filters
  // must not share one.
  a.idOf = [](const Filter& f) { return f.label; };
  a.onDelete = [this](const std::vector<std::string>& labels) {
    handleDelete(std::set<std::string>(labels.begin(), labels.end()));
  };
  a.searchTextsOf = [](const Filter& f) { return OptionalTexts{f.label, f.regex}; };
  a.dialogs = services_.dialogService;
  editor_ = new views::ListEditorPage<Filter, std::string>(std::move(a), this);
  // save() does not touch the editor itself. This also catches filters changed from elsewhere, and
  // the editor reads the new list through itemsOf.
  bindings_.onFieldChange(state::appSettingProvider, &AppSettingProps::filters, [this](const auto&) {
    if (editor_) editor_->refresh();
  });
}

// Cleared first, so no settings change calls back into a page that is being taken down.
FiltersView::~FiltersView() { bindings_.clear(); }

Filters FiltersView::filters() const { return services_.cells.read(state::appSettingProvider).filters; }

void FiltersView::save(Filters list) {
  services_.cells.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
    p.filters = list;
    return p;
  });
}

Task<void> FiltersView::handleAddOrUpdate(std::optional<Filter> filter) {
  FilterFormArgs args;
  args.filter = filter;
  // The form may outlive the page: past it, nothing is checked.
  args.checkRegex = [this, life = tasks_.watch()](std::string regex) -> Task<std::optional<QString>> {
    if (!life) return Task<std::optional<QString>>::fromValue(std::nullopt);
    return checkRegex(std::move(regex));
  };
  // The old label is kept because the form may change it: renaming "HK" to "Hong Kong" returns the
  // new label, while the entry to replace is still found under "HK".
  const std::optional<std::string> edited = filter ? std::optional<std::string>(filter->label) : std::nullopt;
  args.takenLabels = settings::takenFilterLabels(filters(), edited);
  auto shown = openForm_(this, std::move(args));
  const std::optional<Filter> result = co_await shown;
  if (!result) co_return;
  // The list is read again after the wait instead of reusing the one from before, so changes made
  // while the form was open are kept.
  save(settings::filtersAfterPut(filters(), edited, *result));
}

void FiltersView::handleDelete(const std::set<std::string>& labels) { save(settings::filtersWithout(filters(), labels)); }

void FiltersView::handleReorder(std::size_t from, std::size_t to) {
  const Filters list = filters();
  // Both positions must lie inside the current list: with three filters 0 to 2 pass, and an empty
  // list turns every move away.
  if (from >= list.size() || to >= list.size()) return;
  save(copyAndReorder(list, from, to));
}

Task<std::optional<QString>> FiltersView::checkRegex(std::string regex) {
  auto checking = views::checkFilters(services_.cells, {regex});
  const auto issues = co_await checking;
  // No result at all means the check could not be made, which counts as no error, so the filter
  // can still be saved.
  if (!issues) co_return std::nullopt;
  // Issues are keyed by position in the list sent. One regex was sent, so its error can only be
  // under 0.
  if (auto it = issues->find(0); it != issues->end()) co_return QString::fromStdString(it->second);
  co_return std::nullopt;
}

QSizeF FiltersView::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(editor_, constraints);
}

void FiltersView::layoutChildren() { editor_->setGeometry(rect()); }

QWidget* filtersView(const views::AppServices& services) { return new FiltersView(services); }

}  // namespace quorvex::pages
