/*
 * Edits the WebDAV account in three text fields and writes the result to its settings cell. The
 * texts live in controllers owned by the form, and each change runs refresh(), which updates the
 * error message, the row marks and the note about an address without TLS. Problems stay hidden
 * until a submit has failed, and are then followed live. The controllers have to outlive the page,
 * whose fields hold plain pointers to them.
 */
#include "app/features/tools/webdav_account.h"
#include "app/pages/tools/tools_pages.h"
#include "app/pages/tools/tools_parts.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/forms/form_page.h"

#include <QResizeEvent>

namespace quorvex::pages {

namespace {

// The note under the fields that a plain http address sends the account
// without TLS; no height while there is nothing to say.
class DavTlsNote : public ui::View {
 public:
  DavTlsNote() {
    text_ = toolsText(QString(), 3);
    // The style function is asked again when the theme changes, so the warning colour follows it.
    box_ = new ToneBox(text_, [](QWidget* w) {
      ui::TextStyle s = ui::textStyleOf(w, ui::AppTextStyle::footnote);
      s.color = ui::colorScheme(w)->warning();
      return s;
    });
    box_->setParent(this);
  }
  // Called on each change of a field, so an equal text returns before any layout work. A new text
  // can switch the height between zero and several lines, which is why the parent is told as well.
  void setText(const QString& text) {
    if (text == text_->text()) return;
    text_->setText(text);
    updateGeometry();
    if (parentWidget()) parentWidget()->updateGeometry();
    place();
  }
  const QString& text() const { return text_->text(); }
  // The margins here have to match place(): 16 on each side and 8 above and below. At a width of
  // 400 the text is measured with at most 368, and a text 20 high gives a note 36 high. Without a
  // bounded width, 400 is assumed.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
    if (text_->text().isEmpty()) return c.constrain(QSizeF(w, 0));
    const QSizeF s = ui::measureWidget(box_, ui::BoxConstraints{0, std::max(0.0, w - 32), 0, ui::BoxConstraints::kInfinity});
    return c.constrain(QSizeF(w, s.height() + 16));
  }

 protected:
  void layoutChildren() override { place(); }

 private:
  // The lower limit of zero matters when the note is empty: a height of 0 would otherwise give the
  // box -16.
  void place() { box_->setGeometry(QRectF(16, 8, std::max(0, width() - 32), std::max(0, height() - 16)).toRect()); }
  ui::StyledText* text_;
  QWidget* box_;
};

}  // namespace

WebDAVForm::WebDAVForm(views::AppServices services, std::optional<DAVProps> account, QWidget* parent)
    : PageHost(parent), services_(services), account_(std::move(account)) {
  // Controllers and focus nodes come first because rebuildPage() passes their raw pointers to the
  // fields. Without an account all three texts start empty.
  uri_ = std::make_unique<ui::TextEditingController>(account_ ? QString::fromStdString(account_->uri) : QString());
  user_ = std::make_unique<ui::TextEditingController>(account_ ? QString::fromStdString(account_->user) : QString());
  password_ =
      std::make_unique<ui::TextEditingController>(account_ ? QString::fromStdString(account_->password) : QString());
  userFocus_ = std::make_unique<ui::FocusNode>();
  passwordFocus_ = std::make_unique<ui::FocusNode>();
  rebuildPage();
  // Every change of a text, typed or set, checks the form again.
  for (ui::TextEditingController* c : {uri_.get(), user_.get(), password_.get()})
    c->addListener([this] { refresh(); }, this);
}

WebDAVForm::~WebDAVForm() {
  // The page goes first, while the controllers and focus nodes its fields point to still exist.
  // The null page_ then makes refresh() return at once when clearing the password below notifies
  // the listener.
  delete page_;
  page_ = nullptr;
  note_ = nullptr;
  // The password does not stay behind in the field's shared text.
  password_->setText(QString());
}

// Worked out from the present texts at each call, so there is no stored result that could go
// stale.
std::optional<tools::DavProblem> WebDAVForm::problem() const {
  return tools::davFormProblem(uri_->text(), user_->text(), password_->text(), currentAppLocalizations());
}

// Before the first failed submit this is empty even for an incomplete form, so a new form does not
// open with an error.
std::optional<QString> WebDAVForm::errorMessage() const {
  if (!showProblems_) return std::nullopt;
  if (auto p = problem()) return p->message;
  return std::nullopt;
}

// Typed text survives a rebuild because it is kept in the controllers and not in the page. The
// rows and the note belong to the page, so their pointers are set anew here.
void WebDAVForm::rebuildPage() {
  const AppLocalizations& t = currentAppLocalizations();
  delete page_;
  note_ = nullptr;
  auto changed = [](const QString&) {};
  // Submitting moves through the fields in order: address to account, account to password, and the
  // password field submits the form.
  auto* uriField = new views::FormRowTextField({.controller = uri_.get(),
                                                .hintText = t.required(),
                                                .keyboardType = ui::KeyboardType::url,
                                                .inputAction = ui::TextInputAction::next,
                                                .inputFormatters = ui::limitedFormatters({}, tools::kDavAddressLimit),
                                                .autocorrect = false,
                                                .onChanged = changed,
                                                .onSubmitted = [this] { userFocus_->requestFocus(); }});
  auto* userField = new views::FormRowTextField({.controller = user_.get(),
                                                 .focusNode = userFocus_.get(),
                                                 .hintText = t.required(),
                                                 .inputAction = ui::TextInputAction::next,
                                                 .inputFormatters = ui::limitedFormatters({}, tools::kDavUserLimit),
                                                 .autocorrect = false,
                                                 .onChanged = changed,
                                                 .onSubmitted = [this] { passwordFocus_->requestFocus(); }});
  auto* passwordField = new views::FormRowSecretTextField({.controller = password_.get(),
                                                           .focusNode = passwordFocus_.get(),
                                                           .hintText = t.required(),
                                                           .inputAction = ui::TextInputAction::done,
                                                           .inputFormatters = ui::limitedFormatters({}, tools::kDavPasswordLimit),
                                                           .onChanged = changed,
                                                           .onSubmitted = [this] { submit(); }});
  uriRow_ = new views::FormRow({.title = t.address(), .trailing = uriField});
  userRow_ = new views::FormRow({.title = t.account(), .trailing = userField});
  passwordRow_ = new views::FormRow({.title = t.password(), .trailing = passwordField});
  auto* note = new DavTlsNote();
  note->setObjectName(QStringLiteral("davTlsNote"));
  note_ = note;
  std::vector<QWidget*> children{ui::generateSection({uriRow_, userRow_, passwordRow_}), note};
  // The delete row appears only when the form was opened with an account.
  if (account_) {
    auto* del = new views::FormRow({.title = t.delete_(), .destructive = true, .onPressed = [this] { remove(); }});
    del->setObjectName(QStringLiteral("deleteWebDAV"));
    children.push_back(ui::generateSection({del}));
  }
  views::FormPageArgs pa;
  pa.title = t.webDAVConfiguration();
  pa.saveAction = [this] { submit(); };
  pa.errorMessage = errorMessage();
  pa.children = std::move(children);
  page_ = new views::FormPage(std::move(pa), this);
  hostPage(page_);
  setFocusProxy(page_);
  // Brings the new rows and the note in line with the texts, since the controllers report only
  // later changes.
  refresh();
}

void WebDAVForm::refresh() {
  if (!page_) return;
  page_->setErrorMessage(errorMessage());
  // A problem names one field, so at most one row is marked; while problems are hidden p is empty,
  // which clears all three marks.
  const std::optional<tools::DavProblem> p = showProblems_ ? problem() : std::nullopt;
  uriRow_->setInvalid(p && p->field == tools::DavField::uri);
  userRow_->setInvalid(p && p->field == tools::DavField::user);
  passwordRow_->setInvalid(p && p->field == tools::DavField::password);
  // The note does not wait for a failed submit: it follows the address from the start and is
  // emptied when the address no longer calls for it.
  if (auto* note = static_cast<DavTlsNote*>(note_))
    note->setText(tools::davAddressWithoutTls(uri_->text()) ? currentAppLocalizations().davWithoutTlsTip() : QString());
}

// The first failure turns showProblems_ on and it stays on, so the marks then change with each
// edit. Nothing is written while a problem remains.
void WebDAVForm::submit() {
  if (problem()) {
    showProblems_ = true;
    refresh();
    return;
  }
  // The account the form was opened with goes in next to the three texts when the new value is
  // made.
  services_.cells.notifier(state::davSettingProvider)
      .setValue(tools::davAccountOf(uri_->text(), user_->text(), password_->text(), account_));
  // Comes last, so nothing here touches the form after the callback, which may close it.
  if (onDone) onDone();
}

// An empty value in the cell stands for no account. The fields are not checked, so deleting also
// works while they hold a problem.
void WebDAVForm::remove() {
  services_.cells.notifier(state::davSettingProvider).setValue(std::nullopt);
  if (onDone) onDone();
}

}  // namespace quorvex::pages
