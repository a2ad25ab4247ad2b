// The general settings page and its port form, the general override spec,
// and the TUN, sniffer and NTP override specs with their pages.
#include "app/common/scheduler.h"
#include "app/features/overrides/override_binding.h"
#include "app/features/overrides/override_stores.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/settings/general_view.h"
#include "app/pages/settings/ntp_view.h"
#include "app/pages/settings/override_view.h"
#include "app/pages/settings/port_form.h"
#include "app/pages/settings/sniffer_view.h"
#include "app/pages/settings/tun_view.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/error_banner.h"
#include "app/views/forms/config_items.h"
#include "app/views/forms/edit_views.h"
#include "app/views/forms/form_page.h"
#include "app/views/list_item.h"
#include "app/views/selection_sheet.h"
#include "tests/support/counting_record.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

using overrides::FieldValue;
using overrides::KeyId;
using testing_support::CountingRecord;

const AppLocalizations& en() { return currentAppLocalizations(); }

// The cast to unsigned char is needed because std::isalnum has undefined behaviour for a negative
// char. An empty string passes, so the callers check the length as well.
bool alnum(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A key's id is its position in the list of enum values, so the first listed key has id 0. A key
// that is not in the list would come out as the list's size, which is no valid id.
template <class K>
KeyId keyId(K k) {
  const auto all = enumValues<K>();
  return static_cast<KeyId>(std::find(all.begin(), all.end(), k) - all.begin());
}

// ---- general override spec ----

TEST(GeneralOverrides, FooterDefaultsAndTheGeoSwitch) {
  // The test and the binding share this record through the shared pointer, so the test can change
  // a field behind the binding's back and read at once what the binding wrote.
  auto store = std::make_shared<CountingRecord<PatchDirarConfig>>();
  auto spec = std::make_shared<const GeneralOverrideSpec>(generalOverrideTarget(store));
  auto binding = std::make_shared<overrides::TypedOverrideBinding<GeneralOverrideKey, PatchDirarConfig>>(spec);
  EXPECT_TRUE(binding->isEmpty());
  EXPECT_EQ(binding->description(en()), en().generalOverrideDesc());
  EXPECT_EQ(binding->footerOf(binding->added(), en()), std::nullopt);

  // A stored loader of "standard" is reset to the default on add: the switch shows on.
  store->record->geodataLoader = GeodataLoader::standard;
  binding->add(keyId(GeneralOverrideKey::geodataLoader));
  EXPECT_EQ(store->record->geodataLoader, GeodataLoader::memconservative);
  // The binding shows the loader as a switch: memconservative reads as true and standard as false.
  // That is why committing false just below stores standard.
  EXPECT_EQ(binding->value(keyId(GeneralOverrideKey::geodataLoader)), FieldValue(true));
  binding->commit(keyId(GeneralOverrideKey::geodataLoader), false, false);
  EXPECT_EQ(store->record->geodataLoader, GeodataLoader::standard);

  // True is deliberately not the default here. Reading false after the add shows that adding an
  // entry overwrites whatever was stored under it.
  store->record->ipv6 = true;
  binding->add(keyId(GeneralOverrideKey::ipv6));
  EXPECT_EQ(binding->value(keyId(GeneralOverrideKey::ipv6)), FieldValue(false));
  EXPECT_EQ(binding->footerOf(binding->added(), en()), en().ipv6Desc());

  // The record is the whole patch: other fields ride along untouched.
  store->record->mixedPort = 7000;
  // The loop runs over keys of which geodataLoader and ipv6 are already added. The count of five
  // below shows that adding a key again does not count it twice, and canAdd turns false once no
  // key is left.
  for (GeneralOverrideKey k : enumValues<GeneralOverrideKey>()) binding->add(keyId(k));
  EXPECT_FALSE(binding->canAdd());
  EXPECT_EQ(store->record->mixedPort, 7000);
  EXPECT_EQ(store->record->generalOverrideKeys.size(), 5u);
  binding->remove(keyId(GeneralOverrideKey::ipv6));
  EXPECT_TRUE(binding->canAdd());
}

TEST(GeneralOverrides, TheTestUrlMustBeAWebUrl) {
  auto store = std::make_shared<CountingRecord<PatchDirarConfig>>();
  auto spec = std::make_shared<const GeneralOverrideSpec>(generalOverrideTarget(store));
  const auto f = spec->fieldOf(GeneralOverrideKey::testUrl);
  views::ConfigTextOptions o;
  // The spec supplies the validator and the edit row supplies the normaliser, so the test joins
  // them by hand. The normaliser runs first: three spaces become an empty text and get the empty
  // message rather than the URL one, and the padded address passes.
  o.normaliser = [](const QString& s) -> std::optional<QString> { return s.trimmed(); };
  o.validator = f.validator;
  o.allowEmpty = f.allowEmpty;
  EXPECT_EQ(views::configTextCheck("example", o, "Test URL", en()), en().urlTip("Test URL"));
  EXPECT_EQ(views::configTextCheck("   ", o, "Test URL", en()), en().emptyTip("Test URL"));
  EXPECT_EQ(views::configTextCheck(" https://cp.example.com/generate_204 ", o, "Test URL", en()), std::nullopt);
  EXPECT_EQ(f.maxLength, 2048);
  // Reading a field and checking texts must leave the record alone, which the write counter shows.
  EXPECT_EQ(store->writes, 0);
}

// ---- the page's rules ----

TEST(GeneralRules, TheControllerSecretIsMadeOnOpenAndClearedOnClose) {
  PatchDirarConfig p;
  const PatchDirarConfig open = withExternalController(p, true);
  EXPECT_EQ(open.externalController, ExternalControllerStatus::open);
  ASSERT_EQ(open.secret.size(), 16u);
  EXPECT_TRUE(alnum(open.secret));
  // The page and start-up make secrets of one length.
  PatchDirarConfig startUp;
  startUp.externalController = ExternalControllerStatus::open;
  EXPECT_EQ(ensureControllerSecret(startUp).secret.size(), open.secret.size());
  EXPECT_EQ(withExternalController(open, true), open);  // kept while open
  const PatchDirarConfig closed = withExternalController(open, false);
  EXPECT_TRUE(closed.secret.empty());
  const PatchDirarConfig again = withExternalController(closed, true);
  EXPECT_EQ(again.secret.size(), 16u);
  // Closing wiped the old secret, so opening again has to make one. The inequality catches a
  // secret that is the same on each opening, or an old one brought back.
  EXPECT_NE(again.secret, open.secret);
  // A typed secret stays until the controller closes.
  PatchDirarConfig typed = open;
  // Four characters are fewer than the sixteen of a made secret, so this also shows that a short
  // secret is no reason to make a new one.
  typed.secret = "mine";
  EXPECT_EQ(withExternalController(typed, true).secret, "mine");
}

TEST(GeneralRules, AuthenticationMakesCredentialsOnceAndAccountsLoseColons) {
  const NetworkProps on = withAuthentication(NetworkProps{}, true);
  EXPECT_TRUE(on.authentication.enable);
  EXPECT_EQ(on.authentication.username.size(), 8u);
  EXPECT_EQ(on.authentication.password.size(), 16u);
  EXPECT_TRUE(alnum(on.authentication.username) && alnum(on.authentication.password));
  const NetworkProps off = withAuthentication(on, false);
  EXPECT_FALSE(off.authentication.enable);
  // Unlike the controller secret, the credentials survive being switched off. The comparison
  // covers the whole authentication value: the same name, the same password and the flag on again.
  EXPECT_EQ(withAuthentication(off, true).authentication, on.authentication);

  // The outer spaces are trimmed and the colons dropped, while the letters around them are joined.
  EXPECT_EQ(normalizedAccount(" a:b:c "), "abc");
  views::ConfigTextOptions o;
  o.normaliser = [](const QString& s) -> std::optional<QString> { return normalizedAccount(s); };
  EXPECT_EQ(views::configTextCheck("    ", o, "Account", en()), en().emptyTip("Account"));
  // This text is not blank as typed, but loses both its spaces and its colons in the normaliser.
  // The empty check therefore has to look at the normalised text, or an account without a name
  // would be accepted.
  EXPECT_EQ(views::configTextCheck(" :: ", o, "Account", en()), en().emptyTip("Account"));
}

TEST(GeneralRules, MenusListTheirChoicesInOrder) {
  EXPECT_EQ(logLevelNames(), (std::vector<QString>{"debug", "info", "warning", "error", "silent"}));
  EXPECT_EQ(delayTimeoutText(1500), "1500 ms");
}

// ---- port form rules ----

PortTexts ports(const char* mixed, const char* http = "0", const char* socks = "0", const char* redir = "0",
                const char* tproxy = "0") {
  // The position in this list is the field number used by validatePort, portIssues and the form's
  // row and setText: 0 mixed, 1 http, 2 socks, 3 redir, 4 tproxy. The defaults of "0" are accepted
  // for the last four and do not conflict with one another.
  return {mixed, http, socks, redir, tproxy};
}

TEST(PortRules, TableOfCases) {
  struct Case {
    PortTexts texts;
    // Index into texts of the field being checked; the other texts matter for conflicts.
    int field;
    // The expected message, or nullopt when the field is accepted.
    std::optional<QString> message;
  };
  // The mixed port takes 1024 to 49151 inclusive, so 1023 and 49152 lie one step outside. A zero
  // is refused here although the other fields take it, and a leading zero does no harm: 07890
  // counts as 7890.
  const QString range = en().portTip(en().mixedPort());
  // A conflict is reported whichever of the two fields is asked about, hence the pair of cases
  // with 7890 twice. In the last case the empty socks field does not hide the clash of 7891
  // between fields 1 and 3.
  const std::vector<Case> cases{
      {ports("7890"), 0, std::nullopt},
      {ports("1024"), 0, std::nullopt},
      {ports("49151"), 0, std::nullopt},
      {ports("1023"), 0, range},
      {ports("49152"), 0, range},
      {ports("99999"), 0, range},
      {ports("0"), 0, range},
      {ports("07890"), 0, std::nullopt},
      {ports("7890", "0", "0", "0", "0"), 1, std::nullopt},
      {ports("7890", "80"), 1, en().portTip(en().port())},
      {ports("7890", "0", ""), 2, en().emptyTip(en().socksPort())},
      {ports("7890", "7890"), 1, en().portConflictTip()},
      {ports("7890", "7890"), 0, en().portConflictTip()},
      {ports("7890", "7891", "", "7891"), 3, en().portConflictTip()},
  };
  // One line checks the whole table, so the streamed field number and texts are what tells a
  // failing case from the others.
  for (const Case& c : cases)
    EXPECT_EQ(validatePort(c.field, c.texts, en()), c.message)
        << c.field << ": " << c.texts[0].toStdString() << "," << c.texts[1].toStdString();
  // Issues come in field order: the banner is the earlier field's message.
  const auto issues = portIssues(ports("8000", "0", "9000", "8000", ""), en());
  // Fields 0 and 3 clash on 8000 and field 4 is empty, which makes three issues. The 0 in field 1
  // and the 9000 in field 2 pass and have no entry.
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues.begin()->first, 0);
  EXPECT_TRUE(issues.contains(3));
  EXPECT_EQ(issues.at(4), en().emptyTip(en().tproxyPort()));
}

// ---- pages ----

class SettingsPages : public testing_support::ScreenTest {
 protected:
  // Pages and bindings in one test work on the same container, so what one of them writes is what
  // patch() and the others read.
  views::AppServices services() { return views::AppServices{cells, &dialogs}; }
  // Returns a copy, so a value taken before an action can be compared with one taken after it.
  PatchDirarConfig patch() { return cells.read(state::patchDirarConfigProvider); }
  // The text input's validator of a bound row.
  static views::ListItem::Validator inputCheck(QWidget* row) {
    // Gives nullptr for a missing row, for a row that hosts no item and for an item whose action
    // is not a text input. The validator is returned by value, so it does not depend on the row
    // staying alive.
    auto* h = dynamic_cast<views::ConfigItemHost*>(row);
    if (!h || !h->item()) return nullptr;
    const auto* input = std::get_if<views::ListItem::InputAction>(&h->item()->action());
    return input ? input->validator : nullptr;
  }
  static views::ConfigToggleItem* toggleOf(QWidget* row) { return dynamic_cast<views::ConfigToggleItem*>(row); }
  // Runs the switch's handler directly, without a mouse event. The function returns void because
  // ASSERT_TRUE needs that, and a failed assertion leaves flip alone: the calling test carries on.
  static void flip(QWidget* row, bool on) {
    auto* t = toggleOf(row);
    ASSERT_TRUE(t && t->item());
    const auto& a = std::get<views::ListItem::ToggleAction>(t->item()->action());
    a.onChanged(on);
  }

  state::Container cells;
  testing_support::RecordingDialogs dialogs;
};

TEST_F(SettingsPages, TheControllerSwitchShowsAMaskedSecretAndClosingClearsIt) {
  auto* page = place(new GeneralView(services()), home);
  EXPECT_EQ(page->inboundRowCount(), 4);  // Port, Allow LAN, External controller, Authentication
  // rowOf gives nullptr for a row the section does not have at the moment, so it doubles as a test
  // for presence.
  EXPECT_EQ(page->rowOf("secret"), nullptr);
  flip(page->rowOf("externalController"), true);
  settle();
  // Copied now, because closing the controller clears the stored secret and the end of the test
  // compares the next one with it.
  const std::string first = patch().secret;
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(page->inboundRowCount(), 5);
  // Switching the controller gives the section a new shape and replaces its rows, so rows are
  // looked up by name after settling and not kept from before.
  auto* secret = dynamic_cast<views::ConfigTextItem*>(page->rowOf("secret"));
  ASSERT_TRUE(secret && secret->item());
  const auto& input = std::get<views::ListItem::InputAction>(secret->item()->action());
  EXPECT_TRUE(input.secret);
  EXPECT_EQ(input.validator(QStringLiteral("  ")), en().emptyTip(en().externalControllerSecret()));
  // The secret flag on the input says nothing about what the row displays, so the texts of its
  // child widgets are searched for the secret itself.
  for (QWidget* w : secret->findChildren<QWidget*>()) {
    if (auto* text = dynamic_cast<ui::EmojiText*>(w)) {
      EXPECT_FALSE(text->selectableText().contains(QString::fromStdString(first)));
    }
  }
  // Stands in for the text an edit dialog would return. The row trims it before storing it.
  secret->handleResult(QStringLiteral("  typed-secret "));
  EXPECT_EQ(patch().secret, "typed-secret");

  flip(page->rowOf("externalController"), false);
  settle();
  EXPECT_TRUE(patch().secret.empty());
  EXPECT_EQ(page->inboundRowCount(), 4);
  flip(page->rowOf("externalController"), true);
  settle();
  EXPECT_EQ(patch().secret.size(), 16u);
  EXPECT_NE(patch().secret, first);
  EXPECT_TRUE(dialogs.banners.empty());
}

TEST_F(SettingsPages, AuthenticationRowsFollowTheSwitchAndRefuseAnAccountOfSpaces) {
  auto* page = place(new GeneralView(services()), home);
  flip(page->rowOf("authentication"), true);
  settle();
  // Keeps the generated credentials, so that the password can be compared after the account has
  // been edited.
  const auto auth = cells.read(state::networkSettingProvider).authentication;
  EXPECT_EQ(auth.username.size(), 8u);
  // The four rows of the closed section plus account and password.
  EXPECT_EQ(page->inboundRowCount(), 6);
  auto check = inputCheck(page->rowOf("account"));
  ASSERT_TRUE(check);
  EXPECT_EQ(check(QStringLiteral("   ")), en().emptyTip(en().account()));
  auto* account = dynamic_cast<views::ConfigTextItem*>(page->rowOf("account"));
  account->handleResult(QStringLiteral(" u:s:er "));
  EXPECT_EQ(cells.read(state::networkSettingProvider).authentication.username, "user");
  // The account edit must change one field of the authentication record and carry the generated
  // password over.
  EXPECT_EQ(cells.read(state::networkSettingProvider).authentication.password, auth.password);
  auto* password = dynamic_cast<views::ConfigTextItem*>(page->rowOf("password"));
  ASSERT_TRUE(password && password->item());
  EXPECT_TRUE(std::get<views::ListItem::InputAction>(password->item()->action()).secret);
  password->handleResult(QStringLiteral(" pw "));
  EXPECT_EQ(cells.read(state::networkSettingProvider).authentication.password, "pw");
}

TEST_F(SettingsPages, TheInboundSectionIsBuiltAgainOnlyForANewShapeAndAfterItsSwitchsEvent) {
  auto* page = place(new GeneralView(services()), home);
  // A QPointer turns null when its widget is destroyed, so the test can tell a kept row from a
  // rebuilt one without touching freed memory.
  const QPointer<QWidget> port = page->rowOf("port");
  ASSERT_TRUE(port);
  // Other fields of the records it reads: the same rows.
  cells.notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    // This field lies in a record that the section reads, but it adds and removes no row.
    p.allowLan = true;
    return p;
  });
  cells.notifier(state::networkSettingProvider).update([](NetworkProps n) {
    n.appendSystemDns = !n.appendSystemDns;
    return n;
  });
  settle();
  // Widgets dropped with deleteLater are freed by this event. Sending it explicitly makes sure
  // that a replaced row would really be gone before the pointers are compared.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page->rowOf("port"), port.data());

  // The switch is a row of the section: it outlives its own event.
  const QPointer<QWidget> controller = page->rowOf("externalController");
  // The handler belongs to the row that the change replaces. Destroying the row inside the call
  // would pull the object from under its running handler, so it must still exist on the next line,
  // although the row count is already the new one.
  flip(controller, true);
  EXPECT_TRUE(controller);
  EXPECT_EQ(page->inboundRowCount(), 5);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(controller);
  // The port row did not change its meaning, yet it is gone too: a new shape replaces the whole
  // section and not single rows.
  EXPECT_FALSE(port);

  // New texts: the same shape built again, in its place on the page.
  const QPointer<QWidget> secret = page->rowOf("secret");
  // Sent straight to the page, so its texts are rebuilt without a translator being installed.
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(page, &change);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(secret);
  EXPECT_EQ(page->inboundRowCount(), 5);
  ASSERT_TRUE(page->rowOf("secret"));
  // isVisibleTo asks whether the row would show if the page did, so a rebuilt row left hidden is
  // caught here.
  EXPECT_TRUE(page->rowOf("secret")->isVisibleTo(page));
  EXPECT_TRUE(page->rowOf("userAgent")->isVisibleTo(page));
}

TEST_F(SettingsPages, FindProcessDelayAndHostsRowsShowAndStoreTheirValues) {
  cells.notifier(state::appSettingProvider).update([](AppSettingProps s) {
    s.delayTestTimeout = 1500;
    return s;
  });
  auto* page = place(new GeneralView(services()), home);
  auto* delay = dynamic_cast<views::ConfigOptionsItem*>(page->rowOf("delayTestTimeout"));
  ASSERT_TRUE(delay);
  // The menu has no entry for 1500, which the index of -1 expresses. The text is then made from
  // the number itself.
  EXPECT_EQ(delay->value(), (views::ConfigOption{-1, "1500 ms"}));
  ASSERT_TRUE(delay->item());
  EXPECT_EQ(delay->item()->optionsValueLabel(), "1500 ms");  // shown, with no choice marked
  // An entry without any checked state counts as unmarked.
  for (const auto& item : delay->item()->optionsMenuItems()) EXPECT_FALSE(item.checked.value_or(false));
  flip(page->rowOf("findProcessMode"), true);
  EXPECT_EQ(patch().findProcessMode, FindProcessMode::always);
  flip(page->rowOf("findProcessMode"), false);
  EXPECT_EQ(patch().findProcessMode, FindProcessMode::off);

  auto* hosts = dynamic_cast<views::ConfigItemHost*>(page->rowOf("hosts"));
  ASSERT_TRUE(hosts && hosts->item());
  // Asks the host for its item on each call, so the texts read after a change come from the item
  // shown then.
  auto subtitleOf = [&] {
    QStringList texts;
    for (QWidget* w : hosts->item()->findChildren<QWidget*>())
      if (auto* t = dynamic_cast<ui::EmojiText*>(w)) texts << t->selectableText();
    return texts;
  };
  EXPECT_TRUE(subtitleOf().contains("None"));
  const auto& open = std::get<views::ListItem::OpenAction>(hosts->item()->action());
  open.onChanged(QVariant::fromValue(views::MapEntries{{"nas.lan", "192.168.1.2"}, {"tv.lan", "192.168.1.3"}}));
  settle();
  EXPECT_EQ(patch().hosts.size(), 2u);
  EXPECT_TRUE(subtitleOf().contains("2 items"));
  const auto& reopened = std::get<views::ListItem::OpenAction>(hosts->item()->action());
  // An empty QVariant means that the editor was closed without a result. It must not be taken for
  // an empty map, which would wipe the two stored hosts.
  reopened.onChanged(QVariant());  // dismissed
  EXPECT_EQ(patch().hosts.size(), 2u);
}

TEST_F(SettingsPages, ThePortFormRefusesLettersAndASixthDigitAndMarksBothConflictingFields) {
  // On the window, outside any route: closing itself finds no route to pop.
  auto* form = place(new PortForm(services()));
  auto* field = dynamic_cast<views::FormRowTextField*>(form->row(0)->trailing());
  ASSERT_TRUE(field);
  const auto& formatters = field->args().inputFormatters;
  // The selection is left at its default; the text is what matters to these checks.
  const ui::TextEditingValue before{QStringLiteral("7890"), {}};
  EXPECT_EQ(ui::applyFormatters(formatters, before, {QStringLiteral("78a90"), {}}).text, "7890");
  // The text is cut to its first five digits. It differs from the text before the edit, so an edit
  // that is too long is shortened and not refused.
  EXPECT_EQ(ui::applyFormatters(formatters, before, {QStringLiteral("789012"), {}}).text, "78901");

  // The mixed field already holds the default 7890, so typing the same number into the socks field
  // creates the conflict. Both rows are marked, and the http row between them is not.
  form->setText(2, QStringLiteral("7890"));
  EXPECT_TRUE(form->row(0)->invalid());
  EXPECT_TRUE(form->row(2)->invalid());
  EXPECT_FALSE(form->row(1)->invalid());
  EXPECT_EQ(form->page()->args().errorMessage, en().portConflictTip());
  // Saving with an open issue stores nothing, so the socks port keeps its 0.
  form->handleUpdate();
  EXPECT_EQ(patch().socksPort, 0);  // nothing written

  form->setText(2, QStringLiteral("1023"));
  // With 1023 the clash is over and the socks field has the one remaining issue, so the banner
  // changes to its range message.
  EXPECT_EQ(form->page()->args().errorMessage, en().portTip(en().socksPort()));
  // The port is stored as a number, so the leading zero disappears and 7000 is saved.
  form->setText(0, QStringLiteral("07000"));
  form->setText(2, QStringLiteral("7001"));
  EXPECT_EQ(form->page()->args().errorMessage, std::nullopt);
  form->handleUpdate();
  EXPECT_EQ(patch().mixedPort, 7000);
  EXPECT_EQ(patch().socksPort, 7001);
}

TEST_F(SettingsPages, ResetAsksAndACancelWritesNothing) {
  cells.notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    // Both ports are moved off their defaults of 7890 and 0, or a reset could not be told from
    // doing nothing.
    p.mixedPort = 7000;
    p.socksPort = 7001;
    return p;
  });
  auto* form = place(new PortForm(services()));
  const PatchDirarConfig before = patch();
  // One answer for each question, in order: a refusal, a dialog closed without an answer and a
  // yes. The first two must both leave the ports alone.
  dialogs.answers = {false, std::nullopt, true};
  // handleReset waits for the dialog's answer. detach starts it without waiting for its end, and
  // settle lets the started work finish.
  detach(form->handleReset());
  detach(form->handleReset());
  settle();
  EXPECT_EQ(patch(), before);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].body, en().resetTip());
  detach(form->handleReset());
  settle();
  EXPECT_EQ(patch().mixedPort, 7890);
  EXPECT_EQ(patch().socksPort, 0);
  // The fields are not refilled.
  EXPECT_EQ(form->texts()[0], "7000");
}

// The question outlives a form closed while it is open: a yes still resets
// the ports, and nothing reaches the gone form.
TEST_F(SettingsPages, AResetConfirmedAfterTheFormHasGoneStillStands) {
  cells.notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.mixedPort = 7000;
    return p;
  });
  auto* form = place(new PortForm(services()));
  // Keeps the question unanswered, which opens the gap in which the form can be deleted.
  dialogs.holdAnswers = true;
  detach(form->handleReset());
  settle();
  ASSERT_EQ(dialogs.held.size(), 1u);
  // From here on the waiting reset has no form to return to, so what follows the answer may use
  // the settings but not the form.
  delete form;
  dialogs.held[0].complete(true);
  settle();
  EXPECT_EQ(patch().mixedPort, 7890);
}

// ---- TUN ----

TEST_F(SettingsPages, TheTunAddSheetOffersExactlyTheSevenKeysInOrder) {
  using TK = TunOverrideKey;
  EXPECT_EQ(offeredTunKeys(), (std::vector<TK>{TK::mtu, TK::strictRoute, TK::routeAddress, TK::routeExcludeAddress,
                                               TK::dnsHijack, TK::udpTimeout, TK::disableIcmpForwarding}));
  auto binding = appTunBinding(cells);
  // Added before the sheet opens, so the sheet has to leave it out: six of the seven offered keys
  // remain, in the same order.
  binding->add(keyId(TK::udpTimeout));
  auto* page = place(new OverrideSection(services(), "TUN", binding), home);
  detach(showOverrideAddSheet(page, binding, page->taskScope().watch()));
  settle();
  // The sheet is opened through the navigator and not returned to the caller, so it is found by
  // its type among the navigator's widgets.
  views::SelectionSheet<KeyId>* sheet = nullptr;
  for (QWidget* w : nav->findChildren<QWidget*>())
    if (auto* s = dynamic_cast<views::SelectionSheet<KeyId>*>(w)) sheet = s;
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->args().sections.size(), 1u);
  EXPECT_EQ(sheet->args().sections[0].items,
            (std::vector<KeyId>{keyId(TK::mtu), keyId(TK::strictRoute), keyId(TK::routeAddress),
                                keyId(TK::routeExcludeAddress), keyId(TK::dnsHijack), keyId(TK::disableIcmpForwarding)}));
}

TEST_F(SettingsPages, TunEntriesStartAtTheirDefaultsAndRefuseBadInput) {
  using TK = TunOverrideKey;
  auto binding = appTunBinding(cells);
  PatchDirarConfig seeded = patch();
  // The values are stored but their keys are not in tunOverrideKeys, so they do not count as
  // added. Adding the keys must replace 1500 with 9000 and the empty list with any:53.
  seeded.tunOverride.mtu = 1500;
  seeded.tunOverride.dnsHijack = {};
  seeded.tunOverrideKeys = {TK::gso};  // stored, never offered
  cells.notifier(state::patchDirarConfigProvider).setValue(seeded);
  for (TK k : {TK::mtu, TK::dnsHijack, TK::udpTimeout, TK::routeAddress}) binding->add(keyId(k));
  EXPECT_EQ(patch().tunOverride.mtu, 9000);
  EXPECT_EQ(patch().tunOverride.dnsHijack, (TextList{"any:53"}));
  EXPECT_EQ(patch().tunOverride.udpTimeout, 300);
  EXPECT_TRUE(patch().tunOverrideKeys.contains(TK::gso));
  // Five keys are stored, but gso is left out of the list of added entries. It is kept in the
  // record all the same.
  EXPECT_EQ(binding->added().size(), 4u);

  auto* section = place(new OverrideSection(services(), "TUN", binding), home);
  // The row is recognised by the value it shows. This works because the other number added here,
  // the timeout, is 300.
  QWidget* mtuRow = nullptr;
  for (QWidget* w : section->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<views::ConfigTextItem*>(w); t && t->value() == "9000") mtuRow = t;
  ASSERT_TRUE(mtuRow);
  auto check = inputCheck(mtuRow);
  // One below the lowest accepted value gets the range message, while a text that is no number
  // gets a message of its own.
  EXPECT_EQ(check(QStringLiteral("1279")), en().numberRangeTip("MTU", "1280", "65535"));
  EXPECT_EQ(check(QStringLiteral("jumbo")), en().numberTip("MTU"));
  dynamic_cast<views::ConfigTextItem*>(mtuRow)->handleResult(QStringLiteral(" 1500 "));
  EXPECT_EQ(patch().tunOverride.mtu, 1500);

  const auto route = binding->fieldOf(keyId(TK::routeAddress));
  ASSERT_TRUE(route.itemValidator);
  EXPECT_EQ(route.itemValidator("10.0.0.1", en()), en().invalidCidrContent());
  EXPECT_EQ(route.itemValidator("10.0.0.0/8", en()), std::nullopt);

  // The never-offered number lists keep their editors.
  auto spec = appTunOverrideSpec(cells);
  // Despite its name, this holds the field of excludeSrcPort. Its item length of 5 is enough for
  // the highest accepted port, 65535.
  const auto uid = spec->fieldOf(TK::excludeSrcPort);
  EXPECT_EQ(uid.itemMaxLength, 5);
  EXPECT_EQ(uid.itemValidator("0", en()), en().numberRangeTip(en().excludeSrcPort(), "1", "65535"));
  EXPECT_EQ(uid.itemValidator("x", en()), en().numberTip(en().excludeSrcPort()));
  // The record holds integers while the editor works on texts. The setter trims and parses each
  // item and the getter turns them back, so " 53 " returns as "53".
  ProfileTun t = uid.setter(ProfileTun{}, TextList{" 53 ", "443"});
  EXPECT_EQ(t.excludeSrcPort, (IntList{53, 443}));
  EXPECT_EQ(uid.getter(t), FieldValue(TextList{"53", "443"}));
  EXPECT_EQ(spec->fieldOf(TK::includeUid).itemMaxLength, 10);
}

TEST(TunTargets, TheTwoDescriptionsDiffer) {
  auto patchStore = std::make_shared<CountingRecord<PatchDirarConfig>>();
  auto profileStore = std::make_shared<CountingRecord<ProfileOverrides>>();
  // The same overrides can be kept in the app's settings or in a profile. The target decides which
  // record is written and which description is shown.
  EXPECT_EQ(patchTunTarget(patchStore)->description(en()), en().tunOverrideDesc());
  EXPECT_EQ(profileTunTarget(profileStore)->description(en()), en().profileTunSettingsDesc());
}

// ---- sniffer ----

struct SnifferFixture {
  // Must stay declared before the binding: members are initialised in this order, and the
  // binding's initialiser uses the store.
  std::shared_ptr<CountingRecord<ProfileOverrides>> store = std::make_shared<CountingRecord<ProfileOverrides>>();
  std::shared_ptr<SnifferBinding> binding =
      std::make_shared<SnifferBinding>(std::make_shared<const SnifferOverrideSpec>(profileSnifferTarget(store)));
};

TEST_F(SettingsPages, AnAddedProtocolReadsDefaultAndItsPageStoresPortsAndDestination) {
  using SK = SnifferOverrideKey;
  SnifferFixture f;
  f.binding->add(keyId(SK::sniffHttp));
  // Adding the key creates an entry under the upper-case protocol name. Nothing is set in it yet,
  // which the row shows as Default.
  ASSERT_TRUE(f.store->record->sniffer.sniff.find("HTTP"));
  auto* page = place(new OverrideView(services(), f.binding, views::NullStatusIllustration::sniffer), home);
  // No option has been added, and a section without entries gets no title.
  EXPECT_EQ(page->list()->sectionTitles(), (std::vector<QString>{"Protocols"}));
  auto* row = dynamic_cast<views::ConfigItemHost*>(page->list()->entryOf(keyId(SK::sniffHttp)));
  ASSERT_TRUE(row && row->item());
  auto texts = [](QWidget* w) {
    QStringList out;
    for (QWidget* c : w->findChildren<QWidget*>())
      if (auto* t = dynamic_cast<ui::EmojiText*>(c)) out << t->selectableText();
    return out;
  };
  EXPECT_TRUE(texts(row->item()).contains("Default"));

  // The first page stays in place. Both work on the same binding, so an edit made here has to
  // appear in the other page's row.
  auto* protocol = place(sniffProtocolView(services(), f.binding, SK::sniffHttp), home);
  views::ConfigListEditItem* portsRow = nullptr;
  views::ConfigOptionsItem* destRow = nullptr;
  for (QWidget* w : protocol->findChildren<QWidget*>()) {
    if (auto* p = dynamic_cast<views::ConfigListEditItem*>(w)) portsRow = p;
    if (auto* d = dynamic_cast<views::ConfigOptionsItem*>(w)) destRow = d;
  }
  ASSERT_TRUE(portsRow && destRow);
  // Choice 0 stands for no value at all, and choice 1 stores true.
  EXPECT_EQ(destRow->value().index, 0);
  // One past the highest port and a range with three parts are both refused; a plain from-to range
  // passes.
  EXPECT_EQ(views::validatePortRange(QStringLiteral("65536"), en()), en().invalidPortRangeContent());
  EXPECT_EQ(views::validatePortRange(QStringLiteral("1-2-3"), en()), en().invalidPortRangeContent());
  EXPECT_EQ(views::validatePortRange(QStringLiteral("8000-9000"), en()), std::nullopt);
  portsRow->handleResult(QStringList{"443", "8000-9000"});
  const auto& open = std::get<views::ListItem::OptionsAction>(destRow->item()->action());
  open.onChanged(1);
  settle();
  EXPECT_EQ(sniffOf(f.store->record->sniffer, SK::sniffHttp).ports, (TextList{"443", "8000-9000"}));
  EXPECT_EQ(sniffOf(f.store->record->sniffer, SK::sniffHttp).overrideDest, true);
  EXPECT_TRUE(texts(dynamic_cast<views::ConfigItemHost*>(page->list()->entryOf(keyId(SK::sniffHttp)))->item())
                  .contains("2 items"));
  // Default drops the flag; emptied ports keep the protocol added.
  std::get<views::ListItem::OptionsAction>(destRow->item()->action()).onChanged(0);
  // An empty port list is a valid state of a protocol, so the key stays until it is removed
  // explicitly. This differs from a plain list entry such as forceDomain, which goes when it is
  // emptied.
  portsRow->handleResult(QStringList{});
  settle();
  EXPECT_EQ(sniffOf(f.store->record->sniffer, SK::sniffHttp).overrideDest, std::nullopt);
  // An unset flag must be left out of the YAML altogether and not written as false.
  EXPECT_EQ(overrideYaml(f.store->record->sniffer, f.store->record->snifferOverrideKeys).find("override-destination"),
            std::string::npos);
  EXPECT_TRUE(f.store->record->snifferOverrideKeys.contains(SK::sniffHttp));
  f.binding->remove(keyId(SK::sniffHttp));
  EXPECT_FALSE(f.store->record->snifferOverrideKeys.contains(SK::sniffHttp));
}

TEST(SnifferSpec, QuickEditUpperCasesProtocolsAndTheAddSheetPutsOptionsFirst) {
  using SK = SnifferOverrideKey;
  SnifferFixture f;
  // The lower-case name in the YAML finds the HTTP entry, and the number 80 is stored as the text
  // "80", since ports may also be ranges.
  f.binding->applyQuickEdit("", "sniff:\n  http:\n    ports: [80]\n");
  EXPECT_TRUE(f.store->record->snifferOverrideKeys.contains(SK::sniffHttp));
  EXPECT_EQ(sniffOf(f.store->record->sniffer, SK::sniffHttp).ports, (TextList{"80"}));
  std::vector<QString> titles;
  // Only sniffHttp has been added, yet both titles come out, because the sections are built here
  // from values() and not from the added entries.
  for (const auto& [title, keys] : f.binding->sectionsOf(en(), f.binding->values())) titles.push_back(title);
  EXPECT_EQ(titles, (std::vector<QString>{"Options", "Protocols"}));
  // Emptying a list entry on the profile removes it.
  f.binding->add(keyId(SK::forceDomain));
  // The entry is filled first, so the next commit really empties it and does not just repeat an
  // empty list.
  f.binding->commit(keyId(SK::forceDomain), TextList{"a.com"}, true);
  f.binding->commit(keyId(SK::forceDomain), TextList{}, true);
  EXPECT_FALSE(f.store->record->snifferOverrideKeys.contains(SK::forceDomain));
  // Besides address ranges this list takes entries with a geoip prefix. A bare address without a
  // prefix length is refused.
  EXPECT_EQ(f.binding->fieldOf(keyId(SK::skipSrcAddress)).itemValidator("geoip:cn", en()), std::nullopt);
  EXPECT_EQ(f.binding->fieldOf(keyId(SK::skipSrcAddress)).itemValidator("1.2.3.4", en()), en().invalidCidrContent());
}

// ---- NTP ----

TEST_F(SettingsPages, NtpEntriesCheckServerPortAndIntervalAndAnEmptiedTextGoes) {
  using NK = NtpOverrideKey;
  auto store = std::make_shared<CountingRecord<ProfileOverrides>>();
  auto spec = std::make_shared<const NtpOverrideSpec>(profileNtpTarget(store));
  auto binding = std::make_shared<overrides::TypedOverrideBinding<NK, Ntp>>(spec);
  for (NK k : {NK::server, NK::port, NK::interval, NK::dialerProxy}) binding->add(keyId(k));
  // Adding fills in the defaults, here the standard NTP port.
  EXPECT_EQ(store->record->ntp.port, 123);
  EXPECT_EQ(store->record->ntp.interval, 30);
  auto* page = place(new OverrideView(services(), binding, views::NullStatusIllustration::ntp), home);
  auto server = inputCheck(page->list()->entryOf(keyId(NK::server)));
  ASSERT_TRUE(server);
  // A space or an exclamation mark cannot be part of a host name, so both texts are refused.
  EXPECT_EQ(server(QStringLiteral("time server")), en().invalidHostContent());
  EXPECT_EQ(server(QStringLiteral("time!")), en().invalidHostContent());
  EXPECT_EQ(server(QStringLiteral("pool.ntp.org")), std::nullopt);
  auto port = inputCheck(page->list()->entryOf(keyId(NK::port)));
  EXPECT_EQ(port(QStringLiteral("0")), en().numberRangeTip(en().port(), "1", "65535"));
  auto interval = inputCheck(page->list()->entryOf(keyId(NK::interval)));
  // One more than the largest signed 32-bit integer. It must be reported as out of range, so the
  // check may neither let the number wrap round nor treat it as no number.
  EXPECT_EQ(interval(QStringLiteral("2147483648")), en().numberRangeTip(en().ntpInterval(), "1", "2147483647"));
  auto* dialer = dynamic_cast<views::ConfigTextItem*>(page->list()->entryOf(keyId(NK::dialerProxy)));
  ASSERT_TRUE(dialer);
  dialer->handleResult(QStringLiteral("proxy-a"));
  // The key was added at the top of the test. Emptying the text removes the key as well, so no
  // blank proxy name stays behind as an override.
  dialer->handleResult(QStringLiteral(""));
  EXPECT_FALSE(store->record->ntpOverrideKeys.contains(NK::dialerProxy));
  EXPECT_EQ(spec->title(en()), "NTP");
  EXPECT_NE(spec->quickEdit(), nullptr);
}

}  // namespace
}  // namespace quorvex::pages
