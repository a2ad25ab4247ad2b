/*
 * Runs the dialog service against a real navigator and checks what each question answers, where it
 * opens and what the banners say. Most tests ask through the service, let the frames settle on a
 * virtual clock, act on the dialog found on the current route, then pump until the returned task
 * is done. An absent result means the user left without answering. Banner tests either record the
 * posts through a replaced poster or look into a real banner host. The root navigator is shared by
 * the whole process, so each test that sets one also clears it.
 */
#include "app/dialogs/dialogs.h"

#include "app/common/common_print.h"
#include "app/dialogs/failure_details.h"
#include "app/dialogs/qr_code.h"
#include "app/providers/state/optimistic.h"
#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/side_sheet.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include "tests/app/dialogs/dialogs_test_util.h"
#include "tests/support/tap.h"

namespace quorvex {
namespace {

using dialogs_test::findView;
using dialogs_test::findViews;
using dialogs_test::RootWindow;

// One recorded post; onTap is empty when the banner has nothing to open.
struct Banner {
  QString text;
  DialogService::Level level;
  std::function<void()> onTap;
};

// The service with its banners recorded instead of shown.
struct Recorded {
  Dialogs service;
  std::vector<Banner> banners;
  // The poster captures `this`, so a Recorded must stay where it was built and not be copied or
  // moved.
  Recorded() {
    service.setBannerPoster([this](QWidget*, const QString& text, DialogService::Level level, std::function<void()> tap) {
      banners.push_back({text, level, std::move(tap)});
      return true;
    });
  }
};

// Buttons run from cancel to confirm: 0 and 1 in a question, while an alert has only 0, its
// confirm. A missing index throws; another widget type gives null.
ui::LabelButton* actionOf(ui::AlertDialog* d, std::size_t i) {
  return dynamic_cast<ui::LabelButton*>(d->actionArea()->actions().at(i));
}

TEST(DialogsMessage, DismissalIsAbsentCancelFalseConfirmTrue) {
  RootWindow w;
  Dialogs service;
  auto dismissed = service.showMessage("Delete it?", {.title = "Delete", .destructive = true});
  w.settle();
  ui::AlertDialog* d = w.alertDialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title()->text(), "Delete");
  ASSERT_EQ(d->actionArea()->actions().size(), 2u);
  EXPECT_TRUE(d->args().destructive);
  // (4, 4) is in the corner of the 800x600 window, outside the dialog, so the tap lands on the
  // barrier.
  ui::alert_test::tapAt(w.nav, QPoint(4, 4));
  EXPECT_TRUE(w.runUntil([&] { return dismissed.isDone(); }));
  EXPECT_EQ(dismissed.result(), std::nullopt);

  auto cancelled = service.showMessage("Delete it?");
  w.settle();
  // No title was given, so this is the default one.
  EXPECT_EQ(w.alertDialog()->title()->text(), "Tip");
  testing_support::tapCentre(actionOf(w.alertDialog(), 0));
  EXPECT_TRUE(w.runUntil([&] { return cancelled.isDone(); }));
  EXPECT_EQ(cancelled.result(), std::optional<bool>(false));

  auto confirmed = service.showSaveChanges();
  w.settle();
  testing_support::tapCentre(actionOf(w.alertDialog(), 1));
  EXPECT_TRUE(w.runUntil([&] { return confirmed.isDone(); }));
  EXPECT_EQ(confirmed.result(), std::optional<bool>(true));

  // An alert has its confirm button only, and may refuse the tap outside.
  auto alert = service.showAlert("Done", {.dismissible = false});
  w.settle();
  EXPECT_EQ(w.alertDialog()->actionArea()->actions().size(), 1u);
  ui::alert_test::tapAt(w.nav, QPoint(4, 4));
  // Gives a dismissal time to finish, so that the check below would catch it.
  w.settle();
  EXPECT_FALSE(alert.isDone());
  testing_support::tapCentre(actionOf(w.alertDialog(), 0));
  EXPECT_TRUE(w.runUntil([&] { return alert.isDone(); }));
  EXPECT_EQ(alert.result(), std::optional<bool>(true));
}

TEST(DialogsMessage, OpenUrlOpensTheSourcePageOnlyWhenConfirmed) {
  RootWindow w;
  Dialogs service;
  std::vector<QUrl> opened;
  // The opener is replaced, so no browser starts and the address can be looked at.
  service.setUrlOpener([&](const QUrl& u) { opened.push_back(u); });
  auto asked = service.openUrl();
  w.settle();
  EXPECT_EQ(w.alertDialog()->title()->text(), "External link");
  testing_support::tapCentre(actionOf(w.alertDialog(), 1));
  EXPECT_TRUE(w.runUntil([&] { return asked.isDone(); }));
  ASSERT_EQ(opened.size(), 1u);
  // Matches both http and https.
  EXPECT_TRUE(opened[0].scheme().startsWith("http"));
}

TEST(DialogsPlacement, ADialogAskedFromInsideASheetOpensOverThatSheet) {
  RootWindow w;
  // A navigator inside the page, with a form sheet on it holding a field.
  auto* inner = new ui::Navigator(w.home);
  inner->setGeometry(0, 0, 800, 600);
  QWidget* pageContent = nullptr;
  inner->addInitialRoute(new ui::HomeRoute([&] {
    pageContent = new QWidget();
    return pageContent;
  }));
  inner->show();
  QLineEdit* field = nullptr;
  detach(inner->push(new ui::FormSheetRoute(
      [&] {
        field = new QLineEdit();
        return field;
      },
      std::nullopt, QColor(0, 0, 0, 80), "Close")));
  w.settle();
  ASSERT_TRUE(field);
  // Three cases: a widget in a sheet gets the navigator holding that sheet, a widget on the inner
  // navigator's plain page gets the root one, and so does no widget at all.
  EXPECT_EQ(dialogNavigatorFor(field, w.nav), inner);
  EXPECT_EQ(dialogNavigatorFor(pageContent, w.nav), w.nav);
  EXPECT_EQ(dialogNavigatorFor(nullptr, w.nav), w.nav);

  // showMessage is given no widget to start from; it goes by the focus, which must therefore be
  // inside the sheet before the call.
  field->setFocus();
  Dialogs service;
  auto asked = service.showMessage("Here?");
  w.settle();
  EXPECT_TRUE(dynamic_cast<ui::AlertRoute*>(inner->currentRoute()));
  // The root navigator's current route is not an alert, so the question opened once and only over
  // the sheet.
  EXPECT_FALSE(w.alert());
  // The question is left open, so its task is let go instead of awaited.
  detach(asked);
}

TEST(DialogsBanner, LogsRedactedTextAndDropsEmptyOnes) {
  RootWindow w;
  Recorded r;
  std::vector<std::string> lines;
  commonPrint().setBufferSink([&](const LogLine& l) { lines.push_back(l.payload); });
  r.service.showBanner("");
  // An empty text leaves no trace, neither in the log nor as a banner.
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(r.banners.empty());
  r.service.showBanner("Updated https://user:pw@sub.example/s?token=k3y", DialogService::Level::success);
  // The sink refers to the local `lines`, so it is removed before the assertions, which may leave
  // the test early.
  commonPrint().setBufferSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  // The log line keeps host and path, but neither the user and password nor the token's value.
  EXPECT_NE(lines[0].find("banner: "), std::string::npos);
  EXPECT_NE(lines[0].find("sub.example/s"), std::string::npos);
  EXPECT_EQ(lines[0].find("k3y"), std::string::npos);
  EXPECT_EQ(lines[0].find("user:pw"), std::string::npos);
  // The banner itself keeps the text as given.
  ASSERT_EQ(r.banners.size(), 1u);
  EXPECT_EQ(r.banners[0].level, DialogService::Level::success);
  EXPECT_TRUE(r.banners[0].text.contains("k3y"));

  // Posted by an action through the state layer: still one line for one banner.
  lines.clear();
  commonPrint().setBufferSink([&](const LogLine& l) { lines.push_back(l.payload); });
  state::showBanner("The settings could not be saved (No space left on device).", BannerLevel::error, &r.service);
  commonPrint().setBufferSink(nullptr);
  // One line shows that the state layer and the service do not both log the same banner. The
  // second recorded banner adds to the one from above.
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(r.banners.size(), 2u);
}

TEST(DialogsBanner, GoesToTheBannerHostAboveTheRootNavigator) {
  ui::ScopedVirtualClock clock;
  QWidget top;
  new ui::Theme(&top, ui::ThemeData::make());
  top.resize(600, 400);
  auto* banners = new ui::BannerHost(false, 0, &top);
  banners->setGeometry(top.rect());
  auto* nav = new ui::Navigator();
  // The host takes the navigator as its child, which puts the banners above it; the service finds
  // the host by way of the root navigator.
  banners->setChild(nav);
  ui::Navigator::setRoot(nav);
  Dialogs service;
  bool tapped = false;
  service.showBanner("Saved", DialogService::Level::warning, [&] { tapped = true; });
  // A message is either still waiting or already on show. Taking both lists makes the test
  // independent of how far the host has got.
  std::vector<ui::BannerMessage> shown(banners->pending().begin(), banners->pending().end());
  for (const auto& e : banners->entries()) shown.push_back(e.message);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Saved");
  EXPECT_EQ(shown[0].level, ui::BannerLevel::warning);
  ASSERT_TRUE(shown[0].onTap);
  // The callback is run directly; finding and tapping the banner is not part of this test.
  shown[0].onTap();
  EXPECT_TRUE(tapped);
  ui::Navigator::setRoot(nullptr);
  // Without a root navigator the banner is only logged.
  service.showBanner("Lost", DialogService::Level::info);
  // The count is still the one from "Saved", so "Lost" reached no host.
  EXPECT_EQ(banners->pending().size() + banners->entries().size(), 1u);
}

TEST(DialogsFailures, OneBannerAndTheDetailsGroupedByMessage) {
  // Groups come in the order their message first appears, and labels keep their order within a
  // group: "a" collects "one" and "three" although "two" lies between them.
  const std::vector<FailedItem> items{{"one", "a"}, {"two", "b"}, {"three", "a"}, {"four", "c"}};
  EXPECT_EQ(groupFailuresByMessage(items),
            (std::vector<FailureGroup>{{"a", {"one", "three"}}, {"b", {"two"}}, {"c", {"four"}}}));

  RootWindow w;
  Recorded r;
  r.service.showFailures({});
  EXPECT_TRUE(r.banners.empty());
  r.service.showFailures({{"Home", "timed out"}});
  ASSERT_EQ(r.banners.size(), 1u);
  // A single failure fits into the banner itself, so there is nothing to tap for.
  EXPECT_EQ(r.banners[0].text, "Home: timed out");
  EXPECT_EQ(r.banners[0].level, DialogService::Level::error);
  EXPECT_FALSE(r.banners[0].onTap);

  r.service.showFailures(items);
  ASSERT_EQ(r.banners.size(), 2u);
  // The number counts items, not groups: four items here, though they fall into three groups.
  EXPECT_EQ(r.banners[1].text, "4 items failed. Tap to view");
  ASSERT_TRUE(r.banners[1].onTap);
  r.banners[1].onTap();
  w.settle();
  auto* details = findView<FailureDetailsView>(w.nav);
  ASSERT_TRUE(details);
  ASSERT_EQ(details->groups().size(), 3u);
  EXPECT_EQ(details->groups()[0].labels, (std::vector<QString>{"one", "three"}));
  EXPECT_EQ(static_cast<ui::StyledText*>(details->title())->text(), "Error details");
  // Row 1 of group 0 is the second label that shares message "a".
  EXPECT_EQ(static_cast<ui::StyledText*>(details->labelRows(0)[1])->text(), "three");
}

TEST(DialogsInput, UrlAndSecretKeyValidation) {
  // Takes texts that begin with "not" and has no opinion on others. It never answers false.
  const Dialogs::Accepts shareLinks = [](const QString& t) -> std::optional<bool> {
    if (t.startsWith("not")) return true;
    return std::nullopt;
  };
  struct Case {
    QString text;
    bool withAccepts;
    std::optional<QString> error;
  };
  // The order of the tests shows in the rows: empty is refused before `accepts` is asked, and a
  // true from it skips the URL test. "still not" contains "not" but does not begin with it, so it
  // gets no answer and fails as a URL.
  const Case cases[] = {
      {"", false, QString("Value cannot be empty")},
      {"", true, QString("Value cannot be empty")},
      {"not a url", false, QString("Value must be a URL")},
      {"not a url", true, std::nullopt},
      {"https://sub.example/x", false, std::nullopt},
      // `accepts` without an answer leaves it to the URL test.
      {"still not", true, QString("Value must be a URL")},
  };
  // The null stands for a caller that passes no `accepts`.
  for (const Case& c : cases)
    EXPECT_EQ(Dialogs::validateUrl(c.text, c.withAccepts ? shareLinks : nullptr), c.error) << c.text.toStdString();
  // Blanks around the key do not count: two spaces are as good as empty, while a padded key
  // passes.
  EXPECT_EQ(Dialogs::validateSecretKey("  "), QString("Age secret key cannot be empty"));
  EXPECT_EQ(Dialogs::validateSecretKey(" AGE-SECRET-KEY-1 "), std::nullopt);
}

TEST(DialogsInput, UrlInputReturnsTheTextAsTypedOrAbsentOnCancel) {
  RootWindow w;
  Dialogs service;
  auto typed = service.showUrlInput("Add", " https://sub.example/x");
  w.settle();
  // findView looks for an input dialog within the route's dialog; the cast covers the case where
  // that dialog is the input itself.
  auto* input = findView<ui::InputDialog>(w.alert()->dialog());
  if (!input) input = dynamic_cast<ui::InputDialog*>(w.alert()->dialog());
  ASSERT_TRUE(input);
  EXPECT_EQ(input->args().maxLength, Dialogs::kUrlInputLimit);
  EXPECT_EQ(input->args().labelText, QString("URL"));
  input->controller().setText("not a url");
  input->submit();
  w.settle();
  // A refused text keeps the dialog open and the task pending, so the user can correct it.
  EXPECT_FALSE(typed.isDone());
  input->controller().setText("https://sub.example/x ");
  input->submit();
  EXPECT_TRUE(w.runUntil([&] { return typed.isDone(); }));
  // The trailing space comes back: validation does not trim what the caller gets.
  EXPECT_EQ(typed.result(), QString("https://sub.example/x "));

  auto secret = service.showAgeSecretKeyInput();
  w.settle();
  auto* key = dynamic_cast<ui::InputDialog*>(w.alert()->dialog());
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->args().secret);
  key->cancel();
  EXPECT_TRUE(w.runUntil([&] { return secret.isDone(); }));
  EXPECT_EQ(secret.result(), std::nullopt);
}

TEST(DialogsInput, ATextInputTakesItsOptionsAndAnswersOnlyAValidText) {
  RootWindow w;
  Dialogs service;
  // Every option is set to something other than its default, so that one not passed on shows up
  // below. The bare call at the end of the test checks the defaults.
  auto typed = service.showTextInput({.title = "Interval",
                                      .value = "24",
                                      .label = "Hours",
                                      .suffix = "h",
                                      .resetValue = "12",
                                      .validator = [](const QString& t) -> std::optional<QString> {
                                        if (t.isEmpty()) return QString("empty");
                                        return std::nullopt;
                                      },
                                      .maxLength = 6,
                                      .filters = TextInputLimits::digitsOnly(6),
                                      .keyboard = TextInputKeyboard::number});
  w.settle();
  auto* input = dynamic_cast<ui::InputDialog*>(w.alert()->dialog());
  ASSERT_TRUE(input);
  const ui::InputDialogArgs& args = input->args();
  EXPECT_EQ(args.title, QString("Interval"));
  EXPECT_EQ(input->controller().text(), QString("24"));
  EXPECT_EQ(args.labelText, QString("Hours"));
  EXPECT_EQ(args.suffixText, QString("h"));
  EXPECT_EQ(args.resetValue, QString("12"));
  EXPECT_EQ(args.maxLength, 6);
  EXPECT_EQ(args.keyboardType, ui::KeyboardType::number);
  EXPECT_FALSE(args.secret);
  EXPECT_FALSE(args.selectAll);
  // The filters hold on every edit: a letter is refused, digits pass.
  ASSERT_EQ(args.inputFormatters.size(), 1u);
  // The caret stands behind "24". Typing x proposes "24x", and the formatter answers with the old
  // text; typing 8 proposes "248", which passes unchanged.
  const ui::TextEditingValue before{QString("24"), ui::TextSelection::collapsed(2)};
  EXPECT_EQ(args.inputFormatters[0]->formatEditUpdate(before, {QString("24x"), ui::TextSelection::collapsed(3)}).text,
            QString("24"));
  EXPECT_EQ(args.inputFormatters[0]->formatEditUpdate(before, {QString("248"), ui::TextSelection::collapsed(3)}).text,
            QString("248"));

  // Set through the controller, so it is the validator at submit, not the digit filter, that
  // refuses the empty text.
  input->controller().setText("");
  input->submit();
  w.settle();
  EXPECT_FALSE(typed.isDone()) << "an empty text is refused";
  input->controller().setText("36");
  input->submit();
  EXPECT_TRUE(w.runUntil([&] { return typed.isDone(); }));
  EXPECT_EQ(typed.result(), QString("36"));

  auto cancelled = service.showTextInput({.title = "Name"});
  w.settle();
  auto* plain = dynamic_cast<ui::InputDialog*>(w.alert()->dialog());
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->args().inputFormatters.empty());
  // Without a keyboard option the argument stays absent instead of naming a default kind.
  EXPECT_EQ(plain->args().keyboardType, std::nullopt);
  plain->cancel();
  EXPECT_TRUE(w.runUntil([&] { return cancelled.isDone(); }));
  EXPECT_EQ(cancelled.result(), std::nullopt);
}

TEST(DialogsQr, CodeUpToVersion40ElseTheTooLongText) {
  const std::optional<QrMatrix> small = QrMatrix::encode("https://sub.example/s?token=k3y");
  ASSERT_TRUE(small);
  // Each version adds four modules to a side: version 1 has 21, version 40 has 177.
  EXPECT_EQ(small->side(), 17 + 4 * small->version());
  // Version 40 at level M holds 2331 bytes.
  EXPECT_TRUE(QrCodeView::fits(QString(2331, 'a')));
  // One byte past the limit, so the pair pins the exact border.
  EXPECT_FALSE(QrCodeView::fits(QString(2332, 'a')));

  RootWindow w;
  Dialogs service;
  // 3000 bytes are over the 2331 that fit, so the dialog must show a text in place of the code.
  auto shown = service.showQrCode(QString(3000, 'a'), "Scan it", "Home");
  w.settle();
  ui::AlertDialog* d = w.alertDialog();
  ASSERT_TRUE(d);
  EXPECT_FALSE(findView<QrCodeView>(d));
  bool tooLong = false;
  // The dialog holds several texts, so it is enough that one of them is the message.
  for (auto* t : findViews<ui::StyledText>(d))
    tooLong |= t->text() == "This link is too long for a QR code. Use Copy link instead.";
  EXPECT_TRUE(tooLong);
  // There is nothing to confirm, so a single button closes the dialog.
  ASSERT_EQ(d->actionArea()->actions().size(), 1u);
  testing_support::tapCentre(actionOf(d, 0));
  EXPECT_TRUE(w.runUntil([&] { return shown.isDone(); }));

  auto fitting = service.showQrCode("https://sub.example/s", "Scan it", "Home");
  w.settle();
  auto* code = findView<QrCodeView>(w.alertDialog());
  ASSERT_TRUE(code);
  EXPECT_EQ(code->width(), 240);
  // The dialog is left open; nothing waits for its task.
  detach(fitting);
}

}  // namespace
}  // namespace quorvex
