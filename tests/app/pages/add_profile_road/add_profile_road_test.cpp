// The road a new user takes to a first profile: the add menu's entries by
// pointer, the forms they open and what is stored when they are left.
#include "app/dialogs/dialogs.h"
#include "app/pages/profiles/profiles_view.h"
#include "app/pages/profiles/custom/custom_profile_view.h"
#include "app/pages/tools/custom_proxies/edit_custom_proxy_view.h"
#include "app/providers/state/custom_proxies.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/modal_focus.h"
#include "app/ui_toolkit/text.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/press_region.h"
#include "app/l10n/app_localizations.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/named_url_form.h"
#include "tests/app/pages/profiles_custom/custom_editor_host.h"
#include "tests/support/find_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

using testing_support::findShownView;

class AddProfileRoad : public CustomEditorHost {
 protected:
  void SetUp() override {
    ProfilesFixture::SetUp();
    openHost({});
    pages::installCustomProfileEditor();
    pump();
    nav = host.nav();
    home = host.home();
  }
  void TearDown() override { closeHost(); }

  // Frames on the virtual clock, the loop and the store, until all rest.
  void pump() {
    for (int i = 0; i < 6; ++i) {
      QCoreApplication::processEvents();
      clock->pumpUntilIdle();
      settle();
    }
  }
  // The add menu around a 40 x 40 trigger at (700, 20) of the home page.
  QWidget* addMenu(QWidget* parent) {
    QWidget* anchor = pages::makeAddProfileMenu(services(), [](std::function<void()> open) -> QWidget* {
      auto* r = new ui::PressRegion;
      r->setOnPressed(std::move(open));
      return r;
    });
    anchor->setParent(parent);
    anchor->setGeometry(700, 20, 40, 40);
    anchor->show();
    return anchor;
  }
  static void press(QWidget* w, QPoint at) {
    QTest::mouseMove(w, at);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
  }
  // Opens the menu from `anchor` and presses its entry `index` (QR code,
  // File, Link, Custom).
  void pick(QWidget* anchor, int index) {
    press(anchor, QPoint(20, 20));
    pump();
    auto* menu = findShownView<ui::PopupMenu>(host.get());
    ASSERT_TRUE(menu) << "the menu did not open";
    ASSERT_EQ(menu->items().size(), 4u);
    press(menu, menu->rowRect(index).center().toPoint());
    pump();
  }
  // The custom profile editor on the navigator's current page, if any.
  pages::CustomProfileView* shownEditor() const {
    ui::Route* r = nav->currentRoute();
    QWidget* page = r ? r->page() : nullptr;
    if (!page) return nullptr;
    if (auto* e = dynamic_cast<pages::CustomProfileView*>(page)) return e;
    return findShownView<pages::CustomProfileView>(page);
  }
  // The shown text button labelled `label`.
  QWidget* button(const QString& label) {
    for (auto* b : host->findChildren<QWidget*>()) {
      if (!dynamic_cast<ui::TextButton*>(b) || !b->isVisible()) continue;
      for (auto* t : b->findChildren<QWidget*>())
        if (auto* e = dynamic_cast<ui::EmojiText*>(t); e && e->selectableText() == label) return b;
    }
    return nullptr;
  }
  // Frames on the virtual clock until `done`, or false after many.
  template <class Pred>
  bool pumpFor(Pred done) {
    for (int i = 0; i < 60 && !done(); ++i) pump();
    return done();
  }
  std::size_t customCount() {
    std::size_t n = 0;
    for (const Profile& p : stored()) n += p.type == ProfileType::custom;
    return n;
  }

  ui::ScopedVirtualClock clock;
  ui::Navigator* nav = nullptr;
  QWidget* home = nullptr;
};

TEST_F(AddProfileRoad, LinkOpensTheNamedUrlFormForLinks) {
  pick(addMenu(home), 2);
  auto* form = findShownView<views::NamedUrlForm>(host.get());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->page()->args().title, currentAppLocalizations().importFromLink());
  EXPECT_TRUE(stored().empty());
  nav->pop();
  pump();
  EXPECT_TRUE(stored().empty());
}

// The link form by the keys alone: Tab goes through what it shows in order
// (the header's toggle, Name, Link, the secret key and its eye, Cancel,
// Submit) and round again inside the sheet; Return in Name goes on to Link
// and in the secret key submits, and after a refused Submit Tab still
// reaches every field.
TEST_F(AddProfileRoad, TheLinkFormsTabOrderFollowsWhatItShowsAndReturnSubmits) {
  QApplication::setActiveWindow(host.get());
  pick(addMenu(home), 2);
  auto* form = findShownView<views::NamedUrlForm>(host.get());
  ASSERT_TRUE(form);
  form->labelText().setText(QStringLiteral("name"));
  form->urlText().setText(QStringLiteral("not a link"));
  form->ageKeyText().setText(QStringLiteral("secret"));
  pump();
  QWidget* page = nav->currentRoute()->page();
  ASSERT_TRUE(page && page->isAncestorOf(form));
  auto fieldOf = [](QWidget* w) -> QString {
    auto* edit = qobject_cast<QLineEdit*>(w);
    return edit ? edit->text() : QString();
  };
  auto tabs = [&](int n) {
    std::vector<QWidget*> seen;
    for (int i = 0; i < n; ++i) {
      QWidget* f = QApplication::focusWidget();
      if (!f) break;
      QTest::keyClick(f, Qt::Key_Tab);
      pump();
      seen.push_back(QApplication::focusWidget());
    }
    return seen;
  };
  const std::vector<QWidget*> first = tabs(16);
  ASSERT_EQ(first.size(), 16u);
  for (QWidget* w : first) ASSERT_TRUE(w && page->isAncestorOf(w)) << "Tab left the form";
  const std::vector<QString> round{QStringLiteral("name"), QStringLiteral("not a link"), QStringLiteral("secret")};
  std::vector<QString> cycle;
  for (QWidget* w : first)
    if (!fieldOf(w).isEmpty() && std::find(cycle.begin(), cycle.end(), fieldOf(w)) == cycle.end()) cycle.push_back(fieldOf(w));
  ASSERT_EQ(cycle.size(), 3u) << "Tab reaches Name, Link and the secret key";
  const auto at = std::find(cycle.begin(), cycle.end(), round[0]);
  std::rotate(cycle.begin(), at, cycle.end());
  EXPECT_EQ(cycle, round);
  // Above Name, the header's toggle comes before it; after the secret key
  // the buttons at the foot, then round to the toggle.
  const std::vector<QWidget*> stops = ui::ModalFocus::tabStops(page);
  ASSERT_GE(stops.size(), 6u);
  EXPECT_TRUE(fieldOf(stops[0]).isEmpty()) << "the header's toggle first";
  EXPECT_EQ(fieldOf(stops[1]), round[0]);

  // Return: Name goes on to Link; the secret key submits.
  for (QWidget* w : stops)
    if (fieldOf(w) == round[0]) w->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  pump();
  EXPECT_EQ(fieldOf(QApplication::focusWidget()), round[1]);
  for (QWidget* w : ui::ModalFocus::tabStops(page))
    if (fieldOf(w) == round[2]) w->setFocus(Qt::TabFocusReason);
  ASSERT_FALSE(form->errorMessage());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  pump();
  EXPECT_TRUE(form->errorMessage()) << "Return in the secret key did not submit";
  std::set<QString> after;
  for (QWidget* w : tabs(10)) {
    ASSERT_TRUE(w && page->isAncestorOf(w)) << "Tab left the form after Submit";
    if (!fieldOf(w).isEmpty()) after.insert(fieldOf(w));
  }
  EXPECT_EQ(after.size(), 3u) << "after Submit Tab reaches every field";
  EXPECT_TRUE(stored().empty());
}

// A link the add refuses: the alert says why, and once it is answered the
// form is back with what was typed, so the link can be mended.
TEST_F(AddProfileRoad, ALinkWhoseAddFailsIsInTheFormAgainOnceTheAlertIsAnswered) {
  setDialogService(std::make_shared<Dialogs>());
  QApplication::setActiveWindow(host.get());
  core.answer(CoreMethod::shareLinkDecode, Json::array({Json::array()}));
  pick(addMenu(home), 2);
  QPointer<views::NamedUrlForm> form = findShownView<views::NamedUrlForm>(host.get());
  ASSERT_TRUE(form);
  const QString link = QStringLiteral("ss://bm90LWEtcHJveHk=@1.2.3.4:8388#HK");
  form->labelText().setText(QStringLiteral("Mine"));
  form->urlText().setText(link);
  form->ageKeyText().setText(QStringLiteral("AGE-SECRET-KEY-1X"));
  pump();
  QWidget* submit = button(currentAppLocalizations().submit());
  ASSERT_TRUE(submit) << "the form's Submit";
  press(submit, submit->rect().center());
  ASSERT_TRUE(pumpFor([&] { return findShownView<ui::AlertDialog>(host.get()) != nullptr; }));
  pump();
  EXPECT_TRUE(stored().empty());
  ASSERT_EQ(core.count(CoreMethod::shareLinkDecode), 1) << "the add ran";
  EXPECT_FALSE(findShownView<views::NamedUrlForm>(host.get())) << "no form over the alert";
  auto* alert = findShownView<ui::AlertDialog>(host.get());
  QWidget* ok = alert->actionArea()->actions().back();
  press(ok, ok->rect().center());
  ASSERT_TRUE(pumpFor([&] { return findShownView<views::NamedUrlForm>(host.get()) != nullptr; }));
  auto* again = findShownView<views::NamedUrlForm>(host.get());
  EXPECT_EQ(again->urlText().text(), link);
  EXPECT_EQ(again->labelText().text(), QStringLiteral("Mine"));
  EXPECT_EQ(again->ageKeyText().text(), QStringLiteral("AGE-SECRET-KEY-1X"));
  EXPECT_FALSE(again->errorMessage());
  // Leaving it now adds nothing more.
  nav->pop();
  pump();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(core.count(CoreMethod::shareLinkDecode), 1);
}

// The add menu on a page's own navigator (the dashboard's, where its
// profiles sheet offers it), out of sight once Submit moved on to
// Profiles: the refused link's form comes back at once where the user is,
// not on the hidden page, to show up there later.
TEST_F(AddProfileRoad, ARefusedLinkFromAPageOutOfSightComesBackInSight) {
  setDialogService(std::make_shared<Dialogs>());
  QApplication::setActiveWindow(host.get());
  core.answer(CoreMethod::shareLinkDecode, Json::array({Json::array()}));
  QWidget* tabPage = nullptr;
  auto* tab = new ui::Navigator(home);
  tab->setGeometry(0, 0, home->width(), home->height());
  tab->addInitialRoute(new ui::RootPageRoute([&] { return tabPage = new QWidget(); }));
  tab->show();
  pump();
  ASSERT_TRUE(tabPage);
  pick(addMenu(tabPage), 2);
  QPointer<views::NamedUrlForm> form = findShownView<views::NamedUrlForm>(host.get());
  ASSERT_TRUE(form);
  const QString link = QStringLiteral("ss://bm90LWEtcHJveHk=@1.2.3.4:8388#HK");
  form->urlText().setText(link);
  pump();
  QWidget* submit = button(currentAppLocalizations().submit());
  ASSERT_TRUE(submit);
  press(submit, submit->rect().center());
  ASSERT_TRUE(pumpFor([&] { return findShownView<ui::AlertDialog>(host.get()) != nullptr; }));
  // The page the menu stood on is another tab now.
  tab->hide();
  auto* alert = findShownView<ui::AlertDialog>(host.get());
  QWidget* ok = alert->actionArea()->actions().back();
  press(ok, ok->rect().center());
  ASSERT_TRUE(pumpFor([&] { return findShownView<views::NamedUrlForm>(host.get()) != nullptr; }))
      << "the form did not come back in sight";
  EXPECT_EQ(findShownView<views::NamedUrlForm>(host.get())->urlText().text(), link);
  // Left now, nothing waits on the hidden page.
  nav->pop();
  pump();
  tab->show();
  pump();
  EXPECT_FALSE(findShownView<views::NamedUrlForm>(host.get())) << "a form waited on the page out of sight";
  EXPECT_EQ(core.count(CoreMethod::shareLinkDecode), 1);
}

TEST_F(AddProfileRoad, CustomOpensTheEditorAndBackAtOnceStoresNothing) {
  pick(addMenu(home), 3);
  ASSERT_EQ(customCount(), 1u);
  pages::CustomProfileView* editor = shownEditor();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->isNew());
  ASSERT_TRUE(pumpUntil([editor] { return editor->ready(); }));
  nav->maybePop();
  pump();
  EXPECT_FALSE(shownEditor());
  EXPECT_EQ(customCount(), 0u);
}

TEST_F(AddProfileRoad, TheEditorOpensWhenTheTriggerWentWithTheFirstProfile) {
  // The empty state's button goes once a profile exists: its page stands.
  auto* emptyState = new QWidget(home);
  emptyState->setGeometry(0, 0, 900, 700);
  emptyState->show();
  QWidget* anchor = addMenu(emptyState);
  press(anchor, QPoint(20, 20));
  pump();
  auto* menu = findShownView<ui::PopupMenu>(host.get());
  ASSERT_TRUE(menu);
  press(menu, menu->rowRect(3).center().toPoint());
  delete emptyState;
  pump();
  EXPECT_EQ(customCount(), 1u);
  EXPECT_TRUE(shownEditor());
}

TEST_F(AddProfileRoad, CustomWithNowhereToOpenTheEditorStoresNothing) {
  auto* loose = new QWidget(host.get());
  loose->setGeometry(0, 0, 900, 700);
  std::vector<ui::PopupMenuItem> items = pages::addProfileMenuItems(loose, services());
  ASSERT_EQ(items.size(), 4u);
  items[3].action();
  pump();
  EXPECT_EQ(customCount(), 0u);
  EXPECT_EQ(rowCount(), 0);
}

TEST_F(AddProfileRoad, SaveInTheCustomProxyEditorStoresTheProxyAndClosesItsSheet) {
  core.answer(CoreMethod::proxyValidate, Json::array());
  state::Subscription keep = container->listen(state::customProxiesProvider, [](const auto*, const auto&) {});
  const CustomProxy proxy =
      CustomProxy::fromDefinition(Json{{"name", "hk"}, {"type", "socks5"}, {"server", "10.0.0.1"}, {"port", 1080}}, -1);
  auto shown = pages::openCustomProxyEditor(home, services(), proxy);
  pump();
  ASSERT_TRUE(findShownView<pages::EditCustomProxyView>(host.get()));
  QWidget* save = button(currentAppLocalizations().save());
  ASSERT_TRUE(save);
  press(save, save->rect().center());
  pump();
  EXPECT_TRUE(shown.isDone());
  EXPECT_FALSE(findShownView<pages::EditCustomProxyView>(host.get()));
  const auto& list = container->read(state::customProxiesProvider).data;
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().name(), "hk");
  EXPECT_NE(list->front().id, -1);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(AddProfileRoad, ConfirmingAnInstallLinkAddsTheProfileAndLeavesTheFirstPageShown) {
  nettest::LoopbackServer server([](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) { res.set_content(kYaml, "text/yaml"); });
  });
  setDialogService(std::make_shared<Dialogs>());
  // The link finds the window on a page over the first one.
  QPointer<QWidget> page;
  auto pushed = nav->push(new ui::FadePageRoute([&page] {
    page = new QWidget();
    return page.data();
  }));
  pump();
  ASSERT_EQ(nav->routes().size(), 2u);
  // What the app does with a link: ask, and add on a yes.
  const std::string url = server.url("/sub");
  auto handling = [](ProfilesAction* profiles, std::string link) -> Task<void> {
    auto asking = dialogService()->showMessage(QString::fromStdString(link), {.title = QStringLiteral("Add")});
    if (co_await asking != true) co_return;
    auto adding = profiles->addProfileFromLink(link);
    co_await adding;
  }(action.get(), url);
  pump();
  auto* dialog = findShownView<ui::AlertDialog>(host.get());
  ASSERT_TRUE(dialog);
  QWidget* confirm = dialog->actionArea()->actions().back();
  // The question has its answer focused, for Return at once.
  QWidget* focus = QApplication::focusWidget();
  EXPECT_TRUE(focus && (focus == confirm || confirm->isAncestorOf(focus)));
  press(confirm, confirm->rect().center());
  ASSERT_TRUE(pumpUntil([&] { return handling.isDone(); }));
  pump();
  EXPECT_FALSE(handling.hasError());
  EXPECT_EQ(stored().size(), 1u);
  // The first page stands, shown; the page over it and the dialog are gone.
  ASSERT_EQ(nav->routes().size(), 1u);
  EXPECT_EQ(nav->currentRoute(), nav->routes().front());
  EXPECT_TRUE(home->isVisible());
  EXPECT_FALSE(page);
  EXPECT_FALSE(findShownView<ui::AlertDialog>(host.get()));
}

}  // namespace
