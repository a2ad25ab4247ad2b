// The proxy editor on the virtual frame clock, over cells that hold the
// record under edit and the stored list: the core's check while typing,
// which problems show before and after a refused save, the input limits of
// the name and port rows, answers that do not fit the request, and the
// single-link dialog.
#include "app/common/scheduler.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/pages/tools/custom_proxies/custom_proxies_view.h"
#include "app/pages/tools/custom_proxies/edit_custom_proxy_view.h"
#include "app/views/list_editor_page.h"
#include "app/pages/tools/custom_proxies/proxy_values_view.h"
#include "app/pages/tools/custom_proxies/share_link_dialog.h"
#include "app/views/forms/entry_dialog.h"
#include "app/features/custom_proxies/share_link_edit.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/proxy_verdicts.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/providers/actions/action_providers.h"
#include "app/common/app_exception.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/views/forms/form_page.h"
#include "app/views/custom_issues.h"
#include "app/views/error_banner.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/features/share_links/link_core.h"
#include "tests/support/find_view.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

// Runs the proxy editor, its entries page, the link dialog and the list on virtual time, against a
// core whose answers the test can hold back. Each test fills a state container with fixed cells,
// builds a view over it, changes the record through the view's methods or real mouse events, and
// then settles the screen before looking at issues, rows, alerts or the record. Time moves only
// when a test asks for it, so the 400 ms wait before a core check can be measured to the
// millisecond. The view refers to the container and must be deleted first.
constexpr ui::Duration kFrame = std::chrono::microseconds(16667);
using std::chrono::milliseconds;

// Answers "proxy.validate" only when the test says so, one answer per call.
class HeldCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    // Calls of other methods get an empty array at once and are not recorded, so the size of asked
    // counts validations alone.
    if (method != CoreMethod::proxyValidate) return Task<CoreResult>::fromValue(CoreResult{Json::array(), {}});
    asked.push_back(arguments["proxies"]);
    if (!hold) return Task<CoreResult>::fromValue(CoreResult{answerFor(arguments["proxies"]), {}});
    // The call is left open: its completer stays in the list and the caller waits on its task
    // until answer is called.
    held.emplace_back();
    return held.back().task();
  }
  // Objects only to a server that is exactly "bad": with proxies a on "s" and b on "bad" the
  // answer is one entry, index 1, "server b is bad". The text "bad." passes.
  Json answerFor(const Json& proxies) const {
    Json out = Json::array();
    // Index 3 lies outside a request for a single proxy, which makes the answer one that cannot be
    // matched to it.
    if (strayIndex) out.push_back({{"index", 3}, {"message", "stray"}});
    for (std::size_t i = 0; i < proxies.size(); ++i)
      if (proxies[i].value("server", "") == "bad")
        out.push_back({{"index", i}, {"message", "server " + proxies[i].value("name", "") + " is bad"}});
    return out;
  }
  // The number counts held calls from 0, so a test can answer the second before the first. A call
  // that was not held makes at() throw.
  void answer(std::size_t call, Json answer) { held.at(call).complete(CoreResult{std::move(answer), {}}); }

  bool hold = false;
  bool strayIndex = false;
  std::vector<Json> asked;
  std::vector<Completer<CoreResult>> held;
};

template <class L>
state::StoreValue<L> stored(L list) {
  // The list becomes shared constant data, which the tests read back through the data member of
  // the cell's value.
  return state::StoreValue<L>{std::make_shared<const L>(std::move(list)), false, nullptr};
}

CustomProxy proxy(Int id, const std::string& name, const std::string& server = "s") {
  return CustomProxy::fromDefinition(Json{{"name", name}, {"type", "socks5"}, {"server", server}, {"port", 1080}}, id);
}

// Holds one editor at a time over a container made for it. Tests that need other cells or another
// view replace these members themselves, keeping the rule that the view goes before the container.
class ProxyEditor : public testing_support::ScreenTest {
 protected:
  testing_support::ScreenHostOptions hostOptions() const override { return {.size = {900, 800}}; }
  void TearDown() override {
    // The view goes first, while the screen and the cells it was built over still exist; the null
    // pointer keeps a later delete harmless.
    delete view;
    view = nullptr;
    ScreenTest::TearDown();
    cells.reset();
  }
  // A fixed run of frames, for screens whose text fields keep a caret timer.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Work already due runs before the clock moves, and once more after the last frame. With
      // 16.667 ms a frame, 25 frames make about 417 ms.
      vs.runUntilIdle();
      clock->pump(kFrame);
    }
    vs.runUntilIdle();
  }
  // The editor over `record`, with `list` stored and one group "G".
  void open(CustomProxy record, std::vector<CustomProxy> list = {}) {
    // A test may open twice; the old view must be gone before the assignment below destroys the
    // container it uses.
    delete view;
    view = nullptr;
    CoreHandlerInterface* c = &core;
    // The list and the record are captured by value, so these cells do not depend on the arguments
    // of open. The core is captured by pointer and shared with the test, which can change its
    // flags later.
    cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
        {&state::coreHandlerProvider, [c]() -> std::any { return c; }},
        {&state::customProxiesProvider, [list]() -> std::any { return stored(list); }},
        {&state::customGroupNamesProvider, []() -> std::any { return stored(std::set<std::string>{"G"}); }},
        {&state::customProxyProvider, [record]() -> std::any { return record; }},
    });
    view = new EditCustomProxyView(views::AppServices{*cells, &*dialogs}, home);
    view->setGeometry(0, 0, 900, 800);
    view->show();
    settle();
  }
  // The views have no meta-object of their own: found by their C++ type.
  template <class T>
  std::vector<T*> below() const {
    return testing_support::findViews<T>(view);
  }
  views::FormRowTextField* field(const std::string& key) {
    // The number after the key counts the times the text rows were refilled from a link. This
    // finds only rows from before the first fill; after one, the same field has the name "port-1"
    // and the result is null.
    const QString name = QString::fromStdString(key + "-0");
    for (auto* f : below<views::FormRowTextField>())
      if (f->objectName() == name) return f;
    return nullptr;
  }
  static QString typed(views::FormRowTextField* f, const QString& before, const QString& after) {
    // Runs the row's own formatters on one edit from before to after, without a widget event, and
    // returns the text they let through.
    return ui::applyFormatters(f->args().inputFormatters, {before, {}}, {after, {}}).text;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto& i : view->shownIssues()) out.push_back(std::string(i.caseName()));
    return out;
  }
  // The keys of the required rows drawn as invalid, in row order.
  std::vector<std::string> invalidRows() {
    // Rows without an object name are left out. The name row is checked through nameInvalid
    // instead, which finds it by its trailing field.
    std::vector<std::string> out;
    for (auto* row : below<views::FormRow>())
      if (row->invalid() && !row->objectName().isEmpty()) out.push_back(row->objectName().toStdString());
    return out;
  }
  bool nameInvalid() {
    for (auto* row : below<views::FormRow>())
      if (row->trailing() && row->trailing()->objectName() == "name-0") return row->invalid();
    // A missing row is a failure of its own, as the plain false returned here would otherwise
    // satisfy a test that expects a valid name.
    ADD_FAILURE() << "no name row";
    return false;
  }

  testing_support::ScopedDialogs dialogs;
  HeldCore core;
  std::unique_ptr<state::Container> cells;
  EditCustomProxyView* view = nullptr;
};

TEST_F(ProxyEditor, TypingQuicklyAsksTheCoreOnceAfterTheLastKeystroke) {
  open(proxy(7, "a"), {proxy(7, "a")});
  // The check of the opened record waits 400 ms too; typing restarts it.
  for (const char* text : {"b", "bad", "bad."})
    {
      // Three rounds take 450 ms in all, longer than one wait of 400 ms, yet no two keystrokes are
      // more than 150 ms apart. A timer that was not restarted would have fired within the loop.
      view->update("server", std::string(text));
      vs.advance(milliseconds(150));
    }
  EXPECT_TRUE(core.asked.empty());
  // The loop already spent 150 ms after the last keystroke, so this reaches 399 ms and the next
  // step of 1 ms reaches 400.
  vs.advance(milliseconds(249));
  EXPECT_TRUE(core.asked.empty());
  vs.advance(milliseconds(1));
  settle();
  ASSERT_EQ(core.asked.size(), 1u);
  // The middle text "bad" would have drawn an objection; the single request carries the final
  // "bad.", which the core accepts.
  EXPECT_EQ(core.asked[0][0]["server"], "bad.");
  EXPECT_EQ(view->coreMessage(), std::nullopt);
}

TEST_F(ProxyEditor, AnOlderAnswerNeverOverwritesTheNewerOne) {
  // Set before opening, so that the check of the opened record is held as well.
  core.hold = true;
  open(proxy(7, "a"), {proxy(7, "a")});
  vs.advance(milliseconds(400));
  settle();
  ASSERT_EQ(core.held.size(), 1u);  // the opened record, still waiting
  view->update("server", std::string("bad"));
  vs.advance(milliseconds(400));
  settle();
  ASSERT_EQ(core.held.size(), 2u);
  // The second request is answered first, with an objection to the only proxy in it.
  core.answer(1, Json::array({{{"index", 0}, {"message", "newer"}}}));
  settle();
  EXPECT_EQ(view->coreMessage(), std::optional<std::string>("newer"));
  // The late answer to the first request has no objections; if it were taken, it would wipe the
  // newer message.
  core.answer(0, Json::array());
  settle();
  EXPECT_EQ(view->coreMessage(), std::optional<std::string>("newer"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"coreRejected"}));
}

TEST_F(ProxyEditor, ANewProxyShowsItsEmptyNameOnlyAfterARefusedSave) {
  std::vector<std::string> alerts;
  dialogs->onAlert = [&](const std::string&, const std::string& text, const std::string&) { alerts.push_back(text); };
  open(newCustomProxy());
  EXPECT_EQ(view->record().type(), "ss");
  // Even after the full wait the blank form stays quiet, because nothing has been refused yet.
  vs.advance(milliseconds(400));
  settle();
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(nameInvalid());

  // The save is started without waiting for its result, and settle then runs it up to the alert.
  detach(view->handleSave());
  settle();
  // The blank form's required rows are told with the name, in row order.
  EXPECT_EQ(alerts, (std::vector<std::string>{"• The name is empty\n• Server cannot be empty\n• Port cannot be empty\n"
                                              "• Cipher cannot be empty\n• Password cannot be empty"}));
  EXPECT_TRUE(core.asked.empty()) << "a name problem or an empty required row skips the core";
  EXPECT_TRUE(view->refused());
  // The first entry is the name; the four others stand for server, port, cipher and password, as
  // in the alert.
  EXPECT_EQ(shown(), (std::vector<std::string>{"emptyName", "emptyField", "emptyField", "emptyField", "emptyField"}));
  EXPECT_TRUE(nameInvalid());
  EXPECT_TRUE(cells->read(state::customProxiesProvider).data->empty());

  // A reserved or group name shows at once on a new proxy.
  open(newCustomProxy());
  // The second open made a new view with no refused save behind it, so what shows here does not
  // come from the earlier refusal.
  view->update("name", std::string("GLOBAL"));
  settle();
  EXPECT_EQ(shown(), (std::vector<std::string>{"reservedName"}));
  // The stored list is empty here, so the clash can come only from the group "G" that open puts in
  // the cells.
  view->update("name", std::string("G"));
  settle();
  EXPECT_EQ(shown(), (std::vector<std::string>{"duplicateName"}));
  EXPECT_TRUE(nameInvalid());
}

// A Shadowsocks proxy saved without its cipher, in Russian: the form marks
// the row itself and every word shown is the catalogue's, never the core's
// English objection; nothing is stored.
TEST_F(ProxyEditor, AnEmptyRequiredRowIsMarkedInTheUsersLanguageWithoutTheCore) {
  AppLocalizations::load({QStringLiteral("ru"), {}, {}});
  // The language is shared by the whole process. The destructor puts English back even when an
  // ASSERT leaves the test early, so later tests still find English texts.
  struct Restore {
    ~Restore() { AppLocalizations::load({QStringLiteral("en"), {}, {}}); }
  } restore;
  std::vector<std::string> alerts;
  dialogs->onAlert = [&](const std::string& title, const std::string& text, const std::string&) {
    alerts.push_back(title + "\n" + text);
  };
  open(newCustomProxy());
  // All values typed here are free of Latin letters, so that a Latin letter found in a message
  // below can only come from a text that was not translated.
  view->update("name", std::string("Петля"));
  view->update("server", std::string("10.0.0.1"));
  // The port goes in as a number, the form in which the record keeps it.
  view->update("port", 8388);
  view->updateField(ProxyField::password, std::string("пароль"));
  settle();
  vs.advance(milliseconds(400));
  settle();
  EXPECT_TRUE(core.asked.empty()) << "the core is not asked while a required row is empty";
  EXPECT_TRUE(shown().empty()) << "a new proxy keeps its empty rows to itself until a save";
  EXPECT_TRUE(invalidRows().empty());

  detach(view->handleSave());
  settle();
  ASSERT_EQ(alerts.size(), 1u);
  const QString alert = QString::fromStdString(alerts[0]);
  EXPECT_TRUE(alert.contains(QStringLiteral("Шифр"))) << alerts[0];
  // Title and text are searched together, as the alert was recorded with both joined.
  EXPECT_FALSE(alert.contains(QRegularExpression("[A-Za-z]"))) << alerts[0];
  EXPECT_TRUE(core.asked.empty());
  EXPECT_TRUE(cells->read(state::customProxiesProvider).data->empty());
  EXPECT_EQ(shown(), (std::vector<std::string>{"emptyField"}));
  // Only the cipher was left empty, so exactly one row is marked although the form has four
  // required rows besides the name.
  EXPECT_EQ(invalidRows(), (std::vector<std::string>{"cipher"}));
  const auto banners = below<views::CustomIssuesBanner>();
  ASSERT_EQ(banners.size(), 1u);
  const auto message = banners[0]->banner()->message();
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->contains(QStringLiteral("Шифр")));
  EXPECT_FALSE(message->contains(QRegularExpression("[A-Za-z]"))) << message->toStdString();

  // Filled, the mark goes at once and the core is asked again.
  view->updateOption(ProxyField::cipher, std::string("aes-128-gcm"));
  settle();
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(invalidRows().empty());
  vs.advance(milliseconds(400));
  settle();
  // The refused save asked nothing, so the one request counted here is the check that followed the
  // cipher.
  EXPECT_EQ(core.asked.size(), 1u);
}

TEST_F(ProxyEditor, NameAndPortRowsRefuseWhatCannotBeTyped) {
  open(proxy(7, "a"), {proxy(7, "a")});
  auto* name = field("name");
  auto* port = field("port");
  ASSERT_TRUE(name && port);
  // The comma does not get through. The expected text is the same whether a formatter drops the
  // character or turns down the whole edit, so the test fixes the result and not the way to it.
  EXPECT_EQ(typed(name, "ab", "a,b"), "ab");
  EXPECT_EQ(typed(port, "1080", "108x0"), "1080");
  // The sixth digit is the one that is kept out: "10808" already has five.
  EXPECT_EQ(typed(port, "10808", "108081"), "10808");
  EXPECT_EQ(port->args().keyboardType, ui::KeyboardType::number);

  // Stored as an integer; a text that is no number removes the key.
  port->args().onChanged("8443");
  EXPECT_EQ(view->record().definition["port"], 8443);
  port->args().onChanged("");
  EXPECT_FALSE(view->record().definition.contains("port"));
}

TEST_F(ProxyEditor, ACoreAnswerThatDoesNotFitTheRequestStoresNothing) {
  std::vector<std::string> alerts;
  dialogs->onAlert = [&](const std::string&, const std::string& text, const std::string&) { alerts.push_back(text); };
  core.strayIndex = true;
  open(proxy(7, "a"), {proxy(7, "a")});
  // The new server is not "bad", so the stray entry is the only one in the answer and the refusal
  // rests on it alone.
  view->update("server", std::string("elsewhere"));
  detach(view->handleSave());
  settle();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("The core cannot parse this proxy"), std::string::npos) << alerts[0];
  // The stored row still has the server "s" it was opened with, while the edit stays in the
  // editor's record.
  EXPECT_EQ(cells->read(state::customProxiesProvider).data->front().server(), std::optional<std::string>("s"));
  EXPECT_TRUE(view->refused());
}

TEST_F(ProxyEditor, TheSingleLinkDialogRefusesTwoLinksAndClosesOnAnUnchangedText) {
  testing_support::LinkCore links;
  const Json current = proxy(7, "a").definition;
  const std::string link = testing_support::LinkCore::linkOf(current);
  // Two levels tell three cases apart: the outer one is empty while the dialog is open, and the
  // inner one is empty when it closed without a change to apply.
  std::optional<std::optional<Json>> answered;
  auto submit = [&](std::string text) { return decodeSingleShareLink(links, std::move(text), link, current); };
  auto* dialog = new ShareLinkDialog(QString::fromStdString(link), submit,
                                     [&](std::optional<Json> m) { answered = std::move(m); }, home);
  dialog->show();
  settle();

  // Both links stand on one line, so counting lines would not notice the second.
  dialog->controller().setText(QStringLiteral("x://socks5/p/h/1+socks5/q/h/2"));
  dialog->confirm();
  settle();
  EXPECT_FALSE(answered.has_value()) << "stays open";
  EXPECT_EQ(dialog->error(),
            std::optional<QString>("Enter one link here; edit several from the quick edit of the list"));
  EXPECT_FALSE(dialog->running());

  // Taken after the refused attempt, so that only the next confirmation is measured.
  const std::size_t calls = links.calls.size();
  // Blanks and a line break around the link do not count as a change.
  dialog->controller().setText(QString::fromStdString("  " + link + "\n"));
  dialog->confirm();
  settle();
  ASSERT_TRUE(answered.has_value());
  EXPECT_FALSE(answered->has_value());
  EXPECT_EQ(links.calls.size(), calls) << "an unchanged text asks the core nothing";
  // The dialog holds callbacks that refer to locals of this test, so it is deleted before they go
  // out of scope.
  delete dialog;
}

TEST_F(ProxyEditor, ARevealedSecretStaysRevealedWhenThePageRebuilds) {
  open(CustomProxy::fromDefinition(
           Json{{"name", "t"}, {"type", "trojan"}, {"server", "s"}, {"port", 443}, {"password", "hunter2"}}, 7),
       {});
  // Looked up afresh at every use, since a rebuild replaces the row and an earlier pointer would
  // no longer be good. Anything but exactly one secret row gives null.
  auto secret = [&] {
    auto rows = below<views::FormRowSecretTextField>();
    return rows.size() == 1 ? rows.front() : nullptr;
  };
  ASSERT_TRUE(secret());
  EXPECT_TRUE(secret()->obscured());
  QWidget* eye = secret()->toggle();
  const QPointF at(eye->width() / 2.0, eye->height() / 2.0);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // Qt reports the buttons held after the event, so the left button is listed for the press and
    // no button for the release.
    QMouseEvent e(type, at, eye->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(eye, &e);
  }
  settle();
  ASSERT_FALSE(secret()->obscured());
  // The revealed state is kept in the view under the field's key and not in the row, which is why
  // it can outlast the row.
  EXPECT_EQ(view->revealed(), (std::set<std::string>{"password"}));

  view->addOption(ProxyField::sni);  // the rows are made again
  settle();
  ASSERT_TRUE(secret());
  EXPECT_FALSE(secret()->obscured());
  EXPECT_EQ(secret()->textField()->args().controller->text(), "hunter2");
}

TEST_F(ProxyEditor, HeaderEntriesHideAndRefuseTheKeysOfOtherFields) {
  const Json headers{{"Host", "cdn.example"}, {"X-Token", "t"}};
  open(CustomProxy::fromDefinition(Json{{"name", "v"}, {"type", "vless"}, {"server", "s"}, {"port", 443},
                                        {"uuid", "u"}, {"network", "ws"}, {"ws-opts", {{"headers", headers}}}},
                                   7),
       {});
  // The page is given the same cells as the editor. What it saves therefore appears in
  // view->record() at the end of the test.
  auto* page = new ProxyEntriesView(views::AppServices{*cells, &*dialogs}, "WebSocket Headers", ProxyField::wsHeaders,
                                    home);
  page->setGeometry(0, 0, 900, 800);
  page->show();
  settle();
  ASSERT_EQ(page->entries().size(), 1u);  // "Host" is the WebSocket Host row's
  EXPECT_EQ(page->entries()[0].key, "X-Token");

  // No entry is passed, so the form opens for a new one. The call is detached because it goes on
  // only when the form is done.
  detach(page->handleAddOrUpdate(std::nullopt));
  settle();
  views::MapEntryForm* form = nullptr;
  // The search starts at the host and not at the editor, as the form is not looked for among the
  // editor's own children. The cast finds it by its C++ type.
  for (QWidget* w : host->findChildren<QWidget*>())
    if (auto* f = dynamic_cast<views::MapEntryForm*>(w)) form = f;
  ASSERT_TRUE(form);
  // The stored key is "Host"; the lower-case spelling checks that the comparison ignores case.
  form->keyController().setText("host");
  form->valueController().setText("elsewhere");
  form->submit();
  settle();
  ASSERT_TRUE(form->issue().has_value()) << "a key of another field, in any case, is taken";
  EXPECT_EQ(form->issue()->field, views::MapEntryField::key);

  // Removing the last own entry keeps the other field's value.
  page->save({});
  // Saving no entries removes "X-Token" only. Writing the empty set as it stands would also have
  // lost the host set in another row.
  EXPECT_EQ(view->record().definition["ws-opts"]["headers"], (Json{{"Host", "cdn.example"}}));
  delete page;
}

TEST_F(ProxyEditor, TheTypeDecidesTheRowsAndFillsItsDefaults) {
  open(proxy(7, "a"), {proxy(7, "a")});
  // Looks at widgets of every kind, unlike field, which finds text rows only.
  auto named = [&](const QString& name) {
    for (QWidget* w : view->findChildren<QWidget*>())
      if (w->objectName() == name) return true;
    return false;
  };
  EXPECT_TRUE(field("server") && field("port"));
  EXPECT_TRUE(named("add"));

  view->selectType("vmess");
  EXPECT_EQ(view->record().definition["cipher"], "auto");
  EXPECT_EQ(view->record().definition["alterId"], 0);
  // The server was set under the former type and is carried over, while the new type adds its own
  // defaults beside it.
  EXPECT_EQ(view->record().server(), std::optional<std::string>("s"));
  view->selectType("mieru");
  EXPECT_EQ(view->record().definition["transport"], "TCP");

  view->selectType("easytier");
  // The record changes at once, but the rows are looked at only after the screen has settled. A
  // change of type leaves the number in the row names at 0, so field still finds them.
  settle();
  EXPECT_FALSE(field("server") || field("port"));
  for (const char* key : {"network-name", "ipv4", "hostname"}) EXPECT_TRUE(field(key)) << key;
  EXPECT_EQ(below<views::FormRowSecretTextField>().size(), 1u);  // the network secret

  view->selectType("dns");
  settle();
  EXPECT_FALSE(named("add")) << "no options at all";
  EXPECT_TRUE(below<views::FormRowSecretTextField>().empty());
}

TEST_F(ProxyEditor, FillingFromALinkKeepsOrFreesTheName) {
  open(proxy(7, "a"), {proxy(7, "a"), proxy(8, "b")});
  const Json link{{"type", "socks5"}, {"server", "h"}, {"port", 9}};
  struct Case {
    const char* linkName;
    const char* current;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{{"", "a", "a"},        // an unnamed link keeps the name
                                         {"b", "a", "b-01"},    // another proxy's name
                                         {"G", "a", "G-01"},    // a group's
                                         {"a", "a", "a"},       // its own name is free
                                         {"", "", "h"}}) {      // nothing to keep: the server
    // The name is set anew for each case, because the fill before it may have left another one,
    // such as "b-01".
    view->update("name", std::string(c.current));
    Json map = link;
    map["name"] = c.linkName;
    view->fillFromLink(map);
    EXPECT_EQ(view->record().name(), c.expected) << c.linkName << " over " << c.current;
    // A fill replaces the content of the proxy but not its identity, so the later save still meets
    // the same row.
    EXPECT_EQ(view->record().id, 7);
    EXPECT_EQ(view->record().definition["port"], 9);
  }
  // Each fill rebuilds every text row from the record.
  EXPECT_EQ(field("port"), nullptr);
  views::FormRowTextField* port = nullptr;
  for (auto* f : below<views::FormRowTextField>())
    if (f->objectName() == "port-5") port = f;
  ASSERT_TRUE(port);
  EXPECT_EQ(port->args().initialContent, std::optional<QString>("9"));
}

TEST_F(ProxyEditor, BackWithASelectionClearsItAndStaysOnTheList) {
  open(proxy(7, "a"), {proxy(7, "a"), proxy(8, "")});
  // Only the cells made by open are wanted here; the list page takes the place of the editor.
  delete view;
  view = nullptr;
  // Leaving may destroy the page, and this pointer then turns null instead of dangling.
  QPointer<CustomProxiesView> list(new CustomProxiesView(views::AppServices{*cells, &*dialogs}));
  auto popped = nav->push(new ui::CardPageRoute([list]() -> QWidget* { return list.data(); }));
  // About 417 ms of frames carry the page through its entry; the same run is used below for its
  // exit.
  frames(25);
  ASSERT_TRUE(list);
  auto* editor = list->editor();
  ASSERT_EQ(editor->visible().size(), 2u);
  editor->toggle(1);
  ASSERT_TRUE(editor->selecting());

  // The first request to go back is used up by the selection, so two frames are enough and the
  // page must still be the current route.
  nav->maybePop();
  frames(2);
  ASSERT_TRUE(list);
  EXPECT_FALSE(editor->selecting());
  EXPECT_EQ(ui::Route::of(list), nav->currentRoute());
  nav->maybePop();
  frames(25);
  // Either outcome counts as having left: the page is destroyed, or it still exists under a route
  // that is no longer current.
  EXPECT_TRUE(list.isNull() || ui::Route::of(list) != nav->currentRoute());
  popped.ignoreFailure();
}

// The delete question cannot even be put together (the lookup of the
// profiles that use the proxy fails at once): the failure shows as an error
// banner, as every command's does, and nothing is asked or deleted.
TEST_F(ProxyEditor, ADeleteThatFailsBeforeItsQuestionIsReportedAsABanner) {
  std::vector<std::pair<std::string, BannerLevel>> banners;
  dialogs->onBanner = [&](const std::string& text, BannerLevel level) { banners.emplace_back(text, level); };
  CoreHandlerInterface* c = &core;
  const std::vector<CustomProxy> list{proxy(7, "a")};
  const CustomProxy record = list.front();
  // Built by hand because open has no override for the profiles action. Here that cell throws as
  // soon as it is read, which is the failure under test.
  cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
      {&state::coreHandlerProvider, [c]() -> std::any { return c; }},
      {&state::customProxiesProvider, [list]() -> std::any { return stored(list); }},
      {&state::customGroupNamesProvider, []() -> std::any { return stored(std::set<std::string>{"G"}); }},
      {&state::customProxyProvider, [record]() -> std::any { return record; }},
      {&state::profilesActionProvider, []() -> std::any { throw StateError("the profiles are not open"); }},
  });
  view = new EditCustomProxyView(views::AppServices{*cells, &*dialogs}, home);
  view->setGeometry(0, 0, 900, 800);
  view->show();
  settle();

  views::FormRow* del = nullptr;
  // The row is recognised by its visible label, which ties this search to the English texts.
  for (auto* row : below<views::FormRow>())
    for (auto* w : row->findChildren<QWidget*>())
      if (auto* text = dynamic_cast<ui::StyledText*>(w); text && text->text() == QStringLiteral("Delete")) del = row;
  ASSERT_TRUE(del);
  // The pointer moves onto the row, then presses.
  const QPoint centre = del->rect().center();
  // sendEvent does no hit testing of its own, so the widget under the centre is found first; the
  // row itself serves when no child covers that point.
  QWidget* target = del->childAt(centre) ? del->childAt(centre) : del;
  // The position must be in the coordinates of the widget that receives the event, not in those of
  // the row.
  const QPointF at = target->mapFrom(del, centre);
  for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }
  settle();

  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0].first, "the profiles are not open");
  EXPECT_EQ(banners[0].second, BannerLevel::error);
  // No question was recorded, so the failure came before it and not from a declined answer.
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_EQ(cells->read(state::customProxiesProvider).data->size(), 1u);
}

}  // namespace
}  // namespace quorvex::pages
