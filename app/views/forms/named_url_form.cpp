#include "app/views/forms/named_url_form.h"

#include "app/common/text_helpers.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/text_input/input_border.h"
#include "app/ui_toolkit/text_input/input_decoration.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/scaffold/icon_button_data.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/forms/form_page.h"
#include "app/views/app_glyphs.h"

#include <QCoreApplication>
#include <QPointer>

namespace quorvex::views {

namespace {

constexpr int kNameMax = 64;
constexpr int kUrlMax = 2048;

const AppLocalizations& urlTexts() { return currentAppLocalizations(); }

}  // namespace

std::optional<QString> profileLinkIssue(const QString& text) {
  const AppLocalizations& t = urlTexts();
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return t.emptyTip(t.link());
  if (isUrl(s) || isShareLink(s)) return std::nullopt;
  return t.invalidLinkTip();
}

std::optional<QString> batchIssuesText(const ParsedInput<std::string>* parsed,
                                       const std::function<QString(const InputIssue&)>& messageOf) {
  if (!parsed || parsed->issues.empty()) return std::nullopt;
  QStringList lines;
  for (std::size_t i = 0; i < parsed->issues.size() && i < 3; ++i)
    lines << urlTexts().lineIssueTip(parsed->issues[i].line, messageOf(parsed->issues[i]));
  return lines.join('\n');
}

NamedUrlForm::NamedUrlForm(NamedUrlsFormArgs args, std::function<void(std::vector<NamedUrl>)> onDone, QWidget* parent)
    : PageHost(parent), args_(std::move(args)), onDone_(std::move(onDone)) {
  label_ = std::make_unique<ui::TextEditingController>(args_.label);
  url_ = std::make_unique<ui::TextEditingController>(args_.url);
  age_ = std::make_unique<ui::TextEditingController>(args_.ageSecretKey);
  args_.ageSecretKey.clear();
  batchText_ = std::make_unique<ui::TextEditingController>();
  urlFocus_ = std::make_unique<ui::FocusNode>();
  ageFocus_ = std::make_unique<ui::FocusNode>();
  rebuildPage();
}

NamedUrlForm::~NamedUrlForm() {
  // The key is not left behind in memory the field's controller shares.
  age_->setText(QString());
  ui::tearDownChildren(this);
  page_ = nullptr;
}

QString NamedUrlForm::urlLabel() const { return args_.urlLabel.value_or(urlTexts().url()); }

std::optional<QString> NamedUrlForm::validateUrl(const QString& text) const {
  if (args_.urlValidator) return args_.urlValidator(text);
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return urlTexts().emptyTip(urlLabel());
  if (isUrl(trimmed.toStdString())) return std::nullopt;
  return urlTexts().urlTip(urlLabel());
}

std::optional<QString> NamedUrlForm::validateBatchUrl(const QString& text) const {
  if (text.size() > kUrlMax) return urlTexts().maxLengthTip(urlLabel(), kUrlMax);
  return validateUrl(text);
}

std::optional<NamedUrlForm::Issue> NamedUrlForm::issue() const {
  if (args_.labelValidator) {
    if (auto m = args_.labelValidator(label_->text())) return Issue{true, *m};
  }
  if (auto m = validateUrl(url_->text())) return Issue{false, *m};
  return std::nullopt;
}

void NamedUrlForm::parseBatch() {
  parsed_ = parseUrlInput(batchText_->text().toStdString(), args_.existing, [this](const std::string& u) {
    return !validateBatchUrl(QString::fromStdString(u)).has_value();
  });
}

std::optional<QString> NamedUrlForm::errorMessage() const {
  if (batch_) {
    auto text = batchIssuesText(parsed_ ? &*parsed_ : nullptr, [this](const InputIssue& i) {
      return validateBatchUrl(QString::fromStdString(i.raw)).value_or(QString());
    });
    if (text) return text;
    if (showIssues_ && (!parsed_ || parsed_->values.empty())) return urlTexts().emptyTip(urlLabel());
    return std::nullopt;
  }
  if (!showIssues_) return std::nullopt;
  if (auto i = issue()) return i->message;
  return std::nullopt;
}

QString NamedUrlForm::footerText() const {
  if (!batch_ || !parsed_ || batchText_->text().trimmed().isEmpty()) return {};
  return urlTexts().batchPreviewTip(static_cast<qint64>(parsed_->values.size()), parsed_->skipped);
}

void NamedUrlForm::rebuildPage() {
  const AppLocalizations& t = urlTexts();
  // The old page may hold the control whose handler asked for this: it goes
  // after the event, and nobody measures it meanwhile.
  if (page_) {
    page_->hide();
    page_->deleteLater();
    page_ = nullptr;
  }
  labelRow_ = urlRow_ = nullptr;
  footer_ = nullptr;
  std::vector<QWidget*> children;
  auto changed = [this](const QString&) {
    if (showIssues_) refresh();
  };
  if (batch_) {
    ui::TextFieldArgs fa;
    fa.controller = batchText_.get();
    fa.decoration = ui::InputDecoration{};
    fa.decoration->hintText = args_.batchTip.value_or(t.batchUrlInputTip());
    fa.decoration->border = std::make_shared<ui::NoInputBorder>();
    fa.decoration->contentPadding = ui::InputPadding{20, 20, 20, 20};
    fa.keyboardType = ui::KeyboardType::multiline;
    fa.maxLines = std::nullopt;
    fa.minLines = 6;
    fa.autocorrect = false;
    fa.onChanged = [this](const QString&) {
      parseBatch();
      refresh();
    };
    auto* field = new ui::TextField(fa);
    ui::DecorationListItem::Args ia;
    ia.title = field;
    ia.padding = QMarginsF(0, 0, 0, 0);
    children.push_back(ui::generateSection({new ui::DecorationListItem(ia)}));
    // The preview count under the section, following every change.
    auto* foot = new ui::StyledText(footerText());
    footer_ = foot;
    children.push_back(foot);
  } else {
    auto* nameField = new FormRowTextField({.controller = label_.get(),
                                            .hintText = t.optional(),
                                            .inputAction = ui::TextInputAction::next,
                                            .inputFormatters = ui::limitedFormatters({}, kNameMax),
                                            .autocorrect = true,
                                            .onChanged = changed,
                                            .onSubmitted = [this] { urlFocus_->requestFocus(); }});
    auto* urlField = new FormRowTextField(
        {.controller = url_.get(),
         .focusNode = urlFocus_.get(),
         .hintText = t.required(),
         .keyboardType = ui::KeyboardType::url,
         .inputAction = args_.withAgeSecretKey ? ui::TextInputAction::next : ui::TextInputAction::done,
         .inputFormatters = ui::limitedFormatters({}, kUrlMax),
         .autofocus = true,
         .autocorrect = false,
         .onChanged = changed,
         .onSubmitted = [this] {
           if (args_.withAgeSecretKey) ageFocus_->requestFocus();
           else submit();
         }});
    labelRow_ = new FormRow({.title = t.name(), .trailing = nameField});
    urlRow_ = new FormRow({.title = urlLabel(), .trailing = urlField});
    std::vector<QWidget*> rows{labelRow_, urlRow_};
    if (args_.withAgeSecretKey) {
      auto* key = new FormRowSecretTextField({.controller = age_.get(),
                                              .focusNode = ageFocus_.get(),
                                              .hintText = t.optional(),
                                              .inputAction = ui::TextInputAction::done,
                                              .onSubmitted = [this] { submit(); }});
      rows.push_back(new FormRow({.title = t.ageSecretKey(), .trailing = key}));
    }
    children.push_back(ui::generateSection(rows));
  }
  FormPageArgs pa;
  pa.title = batch_ ? t.batchImport() : args_.title;
  pa.saveAction = [this] { submit(); };
  pa.saveLabel = t.submit();
  if (args_.batchAllowed) {
    ui::IconButtonData toggle;
    toggle.glyph = batch_ ? FormPageGlyphs::editBox() : AppGlyphs::plusCircle();
    toggle.tooltip = batch_ ? t.singleImport() : t.batchImport();
    toggle.onPressed = [this] { toggleBatch(); };
    pa.extraActions.push_back(toggle);
  }
  pa.errorMessage = errorMessage();
  pa.children = std::move(children);
  page_ = new FormPage(std::move(pa), this);
  hostPage(page_);
  setFocusProxy(page_);
  // A sheet sized to this form measured it while the page was being made.
  updateGeometry();
  ui::sendLayoutRequest(parentWidget());
}

void NamedUrlForm::refresh() {
  if (!page_) return;
  page_->setErrorMessage(errorMessage());
  if (!batch_) {
    const std::optional<Issue> i = showIssues_ ? issue() : std::nullopt;
    if (labelRow_) labelRow_->setInvalid(i && i->onLabel);
    if (urlRow_) urlRow_->setInvalid(i && !i->onLabel);
  } else if (auto* foot = dynamic_cast<ui::StyledText*>(footer_)) {
    foot->setText(footerText());
  }
}

void NamedUrlForm::toggleBatch() {
  batch_ = !batch_;
  showIssues_ = false;
  if (batch_ && batchText_->text().isEmpty()) batchText_->setText(url_->text().trimmed());
  if (batch_) parseBatch();
  rebuildPage();
}

void NamedUrlForm::submit() {
  if (!batch_) {
    if (issue()) {
      showIssues_ = true;
      refresh();
      return;
    }
    NamedUrl e{args_.withAgeSecretKey ? age_->text().trimmed() : QString(), label_->text().trimmed(),
               url_->text().trimmed()};
    if (onDone_) onDone_({e});
    return;
  }
  if (parsed_ && parsed_->issues.empty() && !parsed_->values.empty()) {
    std::vector<NamedUrl> out;
    for (const std::string& u : parsed_->values) out.push_back({QString(), QString(), QString::fromStdString(u)});
    if (onDone_) onDone_(std::move(out));
    return;
  }
  showIssues_ = true;
  refresh();
}

Task<std::optional<std::vector<NamedUrl>>> showNamedUrlsForm(QWidget* context, NamedUrlsFormArgs args) {
  auto shown = ui::showFormSheet(
      context,
      [args]() -> QWidget* {
        auto* form = new NamedUrlForm(args, nullptr);
        form->setObjectName(QStringLiteral("namedUrlForm"));
        form->setOnDone([form](std::vector<NamedUrl> entries) {
          closeRouteWith(form, QVariant::fromValue(std::move(entries)));
        });
        return form;
      },
      ui::SheetProps{});
  const QVariant v = co_await shown;
  if (!v.isValid() || !v.canConvert<std::vector<NamedUrl>>()) co_return std::nullopt;
  co_return v.value<std::vector<NamedUrl>>();
}

Task<std::optional<NamedUrl>> showNamedUrlForm(QWidget* context, QString title, QString label, QString url) {
  NamedUrlsFormArgs args;
  args.title = std::move(title);
  args.label = std::move(label);
  args.url = std::move(url);
  args.batchAllowed = false;
  auto entries = co_await showNamedUrlsForm(context, std::move(args));
  if (!entries || entries->empty()) co_return std::nullopt;
  co_return entries->front();
}

}  // namespace quorvex::views
