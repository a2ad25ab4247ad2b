/*
 * Builds the message, input and QR dialogs, posts banners and forwards file requests to the
 * picker, handing the answers back as tasks. Message calls meet in showMessageDialog and text
 * inputs in showInput, so wording, buttons and the reading of a result are settled in one place
 * for each kind. A button or field ends its dialog by passing a value to ui::closeDialog, and that
 * value completes the waiting task. Banners take another path, from the root navigator through the
 * replaceable poster_. installDialogs puts the one instance into the slot that dialogService()
 * reads.
 */
#include "app/dialogs/dialogs.h"

#include "app/manager/file_picker.h"
#include "app/common/common_print.h"
#include "app/common/text_helpers.h"
#include "app/dialogs/failure_details.h"
#include "app/dialogs/qr_code.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enums.h"
#include "app/net/http_client.h"
#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/forms/selectable_text.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/sheets/side_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/sheets/snap_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace quorvex {
namespace {

// Looked up at each call instead of being kept, so a dialog takes the localizations current when
// it is asked for.
const AppLocalizations& texts() { return currentAppLocalizations(); }

// A text button that closes the dialog with `result`. The dialog may be destroyed before the
// callback runs, so it is held by a QPointer, which turns null then and makes the tap do nothing.
QWidget* textAction(const QString& label, QWidget* dialogParent, QVariant result) {
  QPointer<QWidget> at(dialogParent);
  return new ui::TextButton(new ui::StyledText(label), nullptr, [at, result] {
    if (at) ui::closeDialog(at, result);
  });
}

// A column of views, centred, `spacing` apart.
class DialogColumn : public ui::View {
 public:
  DialogColumn(std::vector<QWidget*> children, double spacing, QWidget* parent = nullptr)
      : View(parent), children_(std::move(children)), spacing_(spacing) {
    for (QWidget* c : children_) {
      // Qt hides a widget when its parent changes, so without the show() the children would stay
      // invisible.
      c->setParent(this);
      c->show();
    }
  }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    // With no width limit to fill, the column settles for 300.
    const double w = c.hasBoundedWidth() ? c.maxWidth : 300;
    return c.constrain(QSizeF(w, layoutAt(w, false)));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { layoutAt(width(), true); }

 private:
  // One pass serves both measuring and placing, so the height reported to the parent matches the
  // one used on resize. The spacing goes between children and not after the last: heights 240 and
  // 20 with spacing 16 give 276. In a width of 300 a child 240 wide starts at x 30.
  double layoutAt(double width, bool place) const {
    double y = 0;
    for (std::size_t i = 0; i < children_.size(); ++i) {
      const QSizeF s = ui::measureWidget(children_[i], ui::BoxConstraints{0, width, 0, ui::BoxConstraints::kInfinity});
      if (place) children_[i]->setGeometry(QRectF((width - s.width()) / 2, y, s.width(), s.height()).toAlignedRect());
      y += s.height() + (i + 1 < children_.size() ? spacing_ : 0);
    }
    return y;
  }
  std::vector<QWidget*> children_;
  double spacing_;
};

}  // namespace

// A null route gives false, since dynamic_cast of a null pointer is null.
bool hostsAlerts(const ui::Route* route) {
  return dynamic_cast<const ui::SnapSheetRoute*>(route) || dynamic_cast<const ui::ModalSideSheetRoute*>(route) ||
         dynamic_cast<const ui::FormSheetRoute*>(route);
}

// Example: the focus is on a page of a navigator nested in a sheet. The page's route hosts no
// alerts, so the climb moves to the nested navigator; the route holding that is the sheet, and the
// sheet's own navigator is returned.
ui::Navigator* dialogNavigatorFor(QWidget* focus, ui::Navigator* root) {
  for (const QWidget* at = focus; at;) {
    ui::Route* route = ui::Route::of(at);
    if (!route) break;
    if (hostsAlerts(route)) return route->navigator() ? route->navigator() : root;
    ui::Navigator* n = route->navigator();
    if (!n) break;
    // On to the route that holds this navigator.
    at = n;
    // If the navigator resolves to the same route again, the climb would make no progress and loop
    // forever, so it ends at the root.
    if (ui::Route::of(n) == route) break;
  }
  return root;
}

namespace {

ui::BannerLevel bannerLevelOf(DialogService::Level level) {
  switch (level) {
    case DialogService::Level::info: return ui::BannerLevel::info;
    case DialogService::Level::success: return ui::BannerLevel::success;
    case DialogService::Level::warning: return ui::BannerLevel::warning;
    case DialogService::Level::error: return ui::BannerLevel::error;
  }
  // Reached only by a value outside the enumerators; the switch has no default, which lets
  // compilers warn when a new level is left out.
  return ui::BannerLevel::info;
}

}  // namespace

// On false the text is not shown and `onTap` is dropped with it; Dialogs::showBanner does not look
// at the result.
bool postToBannerHost(QWidget* rootElement, const QString& text, DialogService::Level level,
                      std::function<void()> onTap) {
  ui::BannerHost* host = ui::BannerHost::maybeOf(rootElement);
  if (!host) return false;
  host->show(text, bannerLevelOf(level), std::move(onTap));
  return true;
}

Dialogs::Dialogs()
    : poster_(postToBannerHost), openExternal_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {}

Dialogs::~Dialogs() = default;

// The focus is read at the moment of the call, so the same request can open in a sheet or in the
// root depending on where the user is.
ui::Navigator* Dialogs::dialogNavigator() const {
  return dialogNavigatorFor(QApplication::focusWidget(), ui::Navigator::root());
}

Task<QVariant> Dialogs::showCommonDialogValue(ui::DialogBuilder builder, QWidget* context, bool dismissible) {
  QWidget* at = context ? context : dialogNavigator();
  return ui::showFloatingDialogValue(at, std::move(builder), dismissible);
}

// Splits the body into at most three runs and leaves out empty ones. For the body "Delete Home?"
// and emphasis "Home" the match is at 7, giving "Delete ", the marked "Home" and "?". The search
// is case-sensitive.
ui::TextSpan messageSpan(const QString& body, const std::optional<QString>& emphasis, const ui::ThemeData& theme) {
  // An empty emphasis is ruled out first because indexOf finds an empty string at 0, which would
  // add an empty marked run.
  const qsizetype at = emphasis && !emphasis->isEmpty() ? body.indexOf(*emphasis) : -1;
  if (at < 0) return ui::TextSpan{{{body, std::nullopt}}};
  ui::TextStyle marked;
  marked.color = theme.colorScheme()->primary;
  marked.decorationColor = theme.colorScheme()->primary;
  ui::TextSpan span;
  if (at > 0) span.runs.push_back({body.left(at), std::nullopt});
  span.runs.push_back({*emphasis, marked});
  const QString after = body.mid(at + emphasis->size());
  if (!after.isEmpty()) span.runs.push_back({after, std::nullopt});
  return span;
}

// Common end of showMessage and showAlert. Missing title and confirm texts fall back to localized
// defaults here, and the builder captures them by value so it does not depend on this frame.
Task<std::optional<bool>> Dialogs::showMessageDialog(Message m) {
  const QString title = m.title.value_or(texts().tip());
  const QString confirm = m.confirmText.value_or(texts().confirm());
  const QString cancel = texts().cancel();
  auto shown = showCommonDialog<bool>(
      [m, title, confirm, cancel](QWidget* parent) -> QWidget* {
        // Bodies often carry a subscription's or the core's own words: they
        // are selectable plain text.
        const ui::ThemeData& theme = *ui::Theme::peek(parent);
        auto* body = new ui::SelectableText(
            {.textSpan = messageSpan(m.body, m.emphasis, theme), .style = ui::alertContentTextStyle(theme)});
        std::vector<QWidget*> actions;
        if (m.cancel) actions.push_back(textAction(cancel, parent, false));
        actions.push_back(textAction(confirm, parent, true));
        return new ui::AlertDialog(
            {.title = title, .content = body, .actions = actions, .destructive = m.destructive}, parent);
      },
      nullptr, m.dismissible);
  co_return co_await shown;
}

Task<std::optional<bool>> Dialogs::showMessage(const QString& body, MessageOptions options) {
  // The values fill Message by position, so its fields cannot be reordered or extended in the
  // middle without changing this call and the one in showAlert.
  return showMessageDialog({options.title, body, options.emphasis, options.confirmText, options.destructive,
                            /*cancel=*/true, /*dismissible=*/true});
}

Task<std::optional<bool>> Dialogs::showAlert(const QString& body, AlertOptions options) {
  return showMessageDialog({options.title, body, std::nullopt, options.confirmText, false, /*cancel=*/false,
                            options.dismissible.value_or(true)});
}

Task<std::optional<bool>> Dialogs::showSaveChanges(std::optional<QString> title) {
  return showMessage(texts().saveChanges(), {.title = std::move(title)});
}

Task<void> Dialogs::openUrl() {
  const QString address = QStringLiteral(QV_CORE_SOURCE_URL);
  auto asking = showMessage(address, {.title = texts().externalLink(), .confirmText = texts().go()});
  const std::optional<bool> go = co_await asking;
  // A dismissed dialog has no value and counts as a refusal. The opener is checked because
  // setUrlOpener can install an empty function.
  if (go.value_or(false) && openExternal_) openExternal_(QUrl(address));
}

Task<std::optional<QString>> Dialogs::pickFile(PickFileOptions options) {
  auto picking = picker().pickerFile(options.startFolder, options.filter);
  const std::optional<PickedFile> picked = co_await picking;
  if (!picked) co_return std::nullopt;
  co_return picked->path;
}

Task<std::optional<std::vector<QString>>> Dialogs::scanQrCodes() { return picker().pickImageQrCodes(); }

void Dialogs::popToFirstRoute() {
  ui::Navigator* root = ui::Navigator::root();
  if (!root) return;
  // The routes between the first and the current one go at once; the
  // current one leaves with its usual motion. Routes already leaving (the
  // dialog whose answer led here) finish on their own: counting them, the
  // first route itself would be popped and the window left blank.
  std::vector<ui::Route*> active;
  // Gathered into a separate list first, because removeRoute below changes the navigator's routes.
  // With home, A, B and a leaving dialog, the list is home, A, B: A is removed and B popped. With
  // home alone there is nothing to leave.
  for (ui::Route* r : root->routes())
    if (!r->isPopping()) active.push_back(r);
  if (active.size() < 2) return;
  for (std::size_t i = 1; i + 1 < active.size(); ++i) root->removeRoute(active[i]);
  root->pop();
}

void Dialogs::showBanner(const QString& text, Level level, std::function<void()> onTap) {
  if (text.isEmpty()) return;
  // A banner may quote a subscription address; its token stays out of the log.
  commonPrint().log("banner: " + redactedUrlsIn(text.toStdString()), LogLevel::info);
  ui::Navigator* root = ui::Navigator::root();
  // An empty poster_ can be set through setBannerPoster, and calling one would throw
  // std::bad_function_call.
  if (!root || !poster_) return;
  poster_(root, text, level, std::move(onTap));
}

void Dialogs::showFailures(const std::vector<FailedItem>& failures) {
  if (failures.empty()) return;
  if (failures.size() == 1) {
    showBanner(texts().failedItem(QString::fromStdString(failures[0].label), QString::fromStdString(failures[0].message)),
               Level::error);
    return;
  }
  // The tap may come long after this call returns, so the list is captured by value. The details
  // task is detached as nobody waits for it.
  showBanner(texts().failedCount(static_cast<qint64>(failures.size())), Level::error, [this, failures] {
    detach(showFailureDetails(failures));
  });
}

Task<void> Dialogs::showFailureDetails(const std::vector<FailedItem>& failures) {
  // The builder takes its own copy, because `failures` is a reference that may not last as long as
  // the sheet.
  auto shown = ui::showSheet(dialogNavigator(), [failures] { return new FailureDetailsView(failures); });
  try {
    co_await shown;
  } catch (const std::exception&) {
    // The sheet went with its navigator: nothing to wait for any more.
  }
}

Task<void> Dialogs::showQrCode(const QString& text, const QString& tip, const QString& title) {
  const QString close = texts().close();
  const QString tooLong = texts().qrcodeTooLongTip();
  // The copying capture matters: the text, tip and title arrive as references. A text that does
  // not fit a code is replaced by a notice, and the tip is left out with it. The button's value is
  // ignored.
  auto shown = showCommonDialogValue([=](QWidget* parent) -> QWidget* {
    std::vector<QWidget*> column;
    if (QrCodeView::fits(text)) {
      column.push_back(new QrCodeView(text, 240));
      column.push_back(new ui::StyledText(tip));
    } else {
      column.push_back(new ui::StyledText(tooLong));
    }
    auto* content = new DialogColumn(std::move(column), 16);
    return new ui::AlertDialog({.title = title, .content = content, .actions = {textAction(close, parent, true)}},
                               parent);
  });
  co_await shown;
}

// Like validateUrl, gives the error to show, or nothing when the text is accepted. Trimming serves
// the check alone; the text itself is not changed.
std::optional<QString> Dialogs::validateSecretKey(const QString& text) {
  if (text.trimmed().isEmpty()) return texts().emptyTip(texts().ageSecretKey());
  return std::nullopt;
}

// The order decides: an empty text fails before `accepts` is asked, a definite answer from
// `accepts` is final, and isUrl judges only when there is no callback or it gives no answer. So a
// callback returning true admits a text that is not a URL.
std::optional<QString> Dialogs::validateUrl(const QString& text, const Accepts& accepts) {
  const QString label = texts().value();
  if (text.isEmpty()) return texts().emptyTip(label);
  std::optional<bool> ok;
  if (accepts) ok = accepts(text);
  if (!ok) ok = isUrl(text.toStdString());
  if (!*ok) return texts().urlTip(label);
  return std::nullopt;
}

// Carries the input through a QVariant: an invalid one stands for cancel or dismissal, while an
// empty typed text is still a valid variant. Testing isValid keeps the two apart, which a test for
// emptiness would not.
Task<std::optional<QString>> Dialogs::showInput(ui::InputDialogArgs args, QWidget* at) {
  auto shown = showCommonDialogValue(
      [args](QWidget* parent) mutable -> QWidget* {
        QPointer<QWidget> host(parent);
        args.onPop = [host](std::optional<QString> result) {
          if (host) ui::closeDialog(host, result ? QVariant(*result) : QVariant());
        };
        return new ui::InputDialog(args, parent);
      },
      at);
  const QVariant v = co_await shown;
  if (!v.isValid()) co_return std::nullopt;
  co_return v.toString();
}

Task<std::optional<QString>> Dialogs::showAgeSecretKeyInput() {
  ui::InputDialogArgs args;
  args.title = texts().ageEncryptedProfile();
  args.labelText = texts().ageSecretKey();
  args.secret = true;
  args.selectAll = false;
  args.autovalidateMode = ui::AutovalidateMode::onUserInteraction;
  args.validator = [](const QString& text) { return validateSecretKey(text); };
  return showInput(std::move(args), nullptr);
}

Task<std::optional<QString>> Dialogs::showUrlInput(const QString& title, const QString& value, Accepts accepts) {
  ui::InputDialogArgs args;
  args.title = title;
  args.value = value;
  args.labelText = texts().url();
  args.maxLength = kUrlInputLimit;
  args.keyboardType = ui::KeyboardType::url;
  args.selectAll = false;
  args.autovalidateMode = ui::AutovalidateMode::onUserInteraction;
  // `accepts` is copied into the validator, which is called while the dialog is open, after this
  // function has returned.
  args.validator = [accepts](const QString& text) { return validateUrl(text, accepts); };
  return showInput(std::move(args), nullptr);
}

Task<std::optional<QString>> Dialogs::showTextInput(TextInputOptions options, QWidget* context) {
  ui::InputDialogArgs args;
  args.title = std::move(options.title);
  args.value = std::move(options.value);
  args.labelText = std::move(options.label);
  args.hintText = std::move(options.hint);
  args.suffixText = std::move(options.suffix);
  args.resetValue = std::move(options.resetValue);
  args.validator = std::move(options.validator);
  args.autovalidateMode = ui::AutovalidateMode::onUserInteraction;
  args.maxLength = options.maxLength;
  if (!options.filters.empty()) args.inputFormatters = {inputFiltersFormatter(std::move(options.filters))};
  if (options.keyboard) args.keyboardType = keyboardOf(*options.keyboard);
  args.secret = options.secret;
  args.selectAll = options.selectAll;
  // The root navigator takes precedence and `context` counts only when there is none, so unlike
  // the other inputs this one does not open in a focused sheet's navigator. If both are null,
  // showCommonDialogValue searches from the focus.
  QWidget* at = ui::Navigator::root() ? static_cast<QWidget*>(ui::Navigator::root()) : context;
  return showInput(std::move(args), at);
}

// A prepared file wins over `bytes`, which are then ignored.
Task<std::optional<QString>> Dialogs::saveFile(SaveFileOptions options) {
  if (options.preparedFile) return picker().saveFileWithPath(options.suggestedName, *options.preparedFile);
  return picker().saveFile(options.suggestedName, std::move(options.bytes));
}

Dialogs& dialogs() {
  static Dialogs instance;
  return instance;
}

void installDialogs() {
  // The instance is a function-local static, so the shared pointer gets a deleter that does
  // nothing; the default one would delete an object not made with new.
  setDialogService(std::shared_ptr<DialogService>(&dialogs(), [](DialogService*) {}));
}

}  // namespace quorvex
