/*
 * Shows the five port fields as one form, checks them together and writes them to the patch config
 * in one update. Fields go by index, 0 to 4, and that index picks the config member, label,
 * controller, focus node and row alike. Each edit runs refresh(), which takes all the texts
 * through portIssues() and marks the rows; saving runs the same check again before it writes.
 * Saving and a confirmed reset both end in close(), which hands true to the route.
 */
#include "app/pages/settings/port_form.h"

#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"

#include <QResizeEvent>

namespace quorvex::pages {

namespace {

// The order must match portFieldLabel() and the rows: the constructor reads through this table and
// handleUpdate() writes through it, so a swapped pair would show one port under another's label.
Int PatchDirarConfig::*const kPortMembers[kPortFieldCount] = {&PatchDirarConfig::mixedPort, &PatchDirarConfig::port,
                                                              &PatchDirarConfig::socksPort, &PatchDirarConfig::redirPort,
                                                              &PatchDirarConfig::tproxyPort};

// Gives none for text that is not a whole number, which then equals no port in the conflict check,
// so a half-filled neighbour raises no false conflict.
std::optional<Int> parsedPort(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

// Digits only, at most five.
ui::TextInputFormatterPtr portDigitsFormatter() {
  return ui::textInputFormatter([](const ui::TextEditingValue& before, const ui::TextEditingValue& after) {
    // One bad character refuses the whole edit: pasting "80a" over "789" leaves "789". Empty text
    // passes the loop, so a field can be cleared.
    for (const QChar c : after.text)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return before;
    return after;
  });
}

}  // namespace

QString portFieldLabel(int field, const AppLocalizations& t) {
  switch (field) {
    case 0: return t.mixedPort();
    case 1: return t.port();
    case 2: return t.socksPort();
    case 3: return t.redirPort();
    case 4: return t.tproxyPort();
    default: return {};
  }
}

bool portMayBeZero(int field) { return field != 0; }

std::optional<QString> validatePort(int field, const PortTexts& texts, const AppLocalizations& t) {
  const QString label = portFieldLabel(field, t);
  const QString& text = texts[static_cast<std::size_t>(field)];
  if (text.isEmpty()) return t.emptyTip(label);
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  if (!ok) return t.numberTip(label);
  // Zero leaves before the range and conflict checks, so several fields may hold 0 together, as
  // they do after a reset.
  if (portMayBeZero(field) && value == 0) return std::nullopt;
  if (value < 1024 || value > 49151) return t.portTip(label);
  for (int other = 0; other < kPortFieldCount; ++other) {
    if (other == field) continue;
    // Compares numbers, not texts, so "07890" conflicts with "7890". The check runs from either
    // side: mixed and SOCKS both at 7890 give issues for fields 0 and 2.
    if (parsedPort(texts[static_cast<std::size_t>(other)]) == value) return t.portConflictTip();
  }
  return std::nullopt;
}

std::map<int, QString> portIssues(const PortTexts& texts, const AppLocalizations& t) {
  std::map<int, QString> out;
  for (int f = 0; f < kPortFieldCount; ++f)
    if (auto m = validatePort(f, texts, t)) out.emplace(f, *m);
  return out;
}

PortForm::PortForm(const views::AppServices& services, QWidget* parent) : PageHost(parent), services_(services) {
  const AppLocalizations& t = currentAppLocalizations();
  const PatchDirarConfig patch = services_.cells.read(state::patchDirarConfigProvider);
  std::vector<QWidget*> rows;
  for (int f = 0; f < kPortFieldCount; ++f) {
    const auto i = static_cast<std::size_t>(f);
    controllers_[i] = std::make_unique<ui::TextEditingController>(QString::number(patch.*kPortMembers[i]));
    focus_[i] = std::make_unique<ui::FocusNode>();
  }
  for (int f = 0; f < kPortFieldCount; ++f) {
    const auto i = static_cast<std::size_t>(f);
    const bool last = f == kPortFieldCount - 1;
    auto* field = new views::FormRowTextField(
        {.controller = controllers_[i].get(),
         .focusNode = focus_[i].get(),
         .hintText = t.required(),
         .keyboardType = ui::KeyboardType::number,
         .inputAction = last ? ui::TextInputAction::done : ui::TextInputAction::next,
         .inputFormatters = ui::limitedFormatters({portDigitsFormatter()}, 5),
         .obscure = false,
         .autofocus = false,
         .onChanged = [this](const QString&) { refresh(); },
         .onSubmitted =
             [this, f, last] {
               if (!last) focus_[static_cast<std::size_t>(f + 1)]->requestFocus();
               handleUpdate();
             }});
    rows_[i] = new views::FormRow({.title = portFieldLabel(f, t), .trailing = field});
    rows.push_back(rows_[i]);
  }
  auto* reset = new views::FormRow({.title = t.reset(), .onPressed = [this] { detach(handleReset()); }});
  views::FormPageArgs a;
  a.title = t.port();
  a.saveAction = [this] { handleUpdate(); };
  a.saveLabel = t.save();
  a.children = {ui::generateSection(std::move(rows)), ui::generateSection({reset})};
  // page_ stays null until here, so a refresh() while the rows are being built returns at once;
  // the call below then marks ports that were already invalid when read from the config.
  page_ = new views::FormPage(std::move(a), this);
  hostPage(page_);
  refresh();
}

PortForm::~PortForm() {
  // The fields go before their controllers and focus nodes.
  delete page_;
  page_ = nullptr;
}

PortTexts PortForm::texts() const {
  PortTexts out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = controllers_[i]->text();
  return out;
}

void PortForm::setText(int field, const QString& text) {
  controllers_[static_cast<std::size_t>(field)]->setText(text);
  refresh();
}

void PortForm::refresh() {
  if (!page_) return;
  const auto issues = portIssues(texts(), currentAppLocalizations());
  for (int f = 0; f < kPortFieldCount; ++f) rows_[static_cast<std::size_t>(f)]->setInvalid(issues.contains(f));
  // The map is ordered by field, so the page shows the issue of the topmost bad row: with issues
  // in fields 1 and 3 it is the one of field 1.
  page_->setErrorMessage(issues.empty() ? std::nullopt : std::optional<QString>(issues.begin()->second));
}

void PortForm::handleUpdate() {
  const PortTexts now = texts();
  if (!portIssues(now, currentAppLocalizations()).empty()) return;
  std::array<Int, kPortFieldCount> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = now[i].toLongLong();
  services_.cells.notifier(state::patchDirarConfigProvider).update([&](PatchDirarConfig p) {
    // Sets only the port members on the config the update hands in, so the other settings keep
    // their current values.
    for (std::size_t i = 0; i < values.size(); ++i) p.*kPortMembers[i] = values[i];
    return p;
  });
  close();
}

Task<void> PortForm::handleReset() {
  const AppLocalizations& t = currentAppLocalizations();
  // Not bound to the form: the reset stands when the form has gone meanwhile,
  // and only the close needs the form.
  QPointer<PortForm> self(this);
  // Taken before the wait, because services_ is a member and cannot be reached once the form is
  // gone.
  state::Container* cells = &services_.cells;
  MessageOptions o;
  o.confirmText = t.reset();
  o.destructive = true;
  auto asking = services_.dialogs()->showMessage(t.resetTip(), o);
  const std::optional<bool> answer = co_await asking;
  if (answer != true) co_return;
  // The cells outlive the form: the reset stands even when the form went.
  cells->notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.mixedPort = 7890;
    p.port = 0;
    p.socksPort = 0;
    p.redirPort = 0;
    p.tproxyPort = 0;
    return p;
  });
  if (self) self->close();
}

void PortForm::close() { views::closeRouteWith(this, QVariant(true)); }

Task<QVariant> showPortForm(QWidget* context, const views::AppServices& services) {
  // services is copied into the builder, so the sheet may build the form after this call has
  // returned.
  return ui::showFormSheet(
      context, [services]() -> QWidget* { return new PortForm(services); }, ui::SheetProps{});
}

}  // namespace quorvex::pages
