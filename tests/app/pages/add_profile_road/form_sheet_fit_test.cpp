// Form sheets sized to their content show every one of their rows, also
// once a banner or more rows have come: the import-from-link form and the
// rule form.
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/named_url_form.h"
#include "app/views/forms/rule_form.h"
#include "tests/app/pages/profiles_custom/custom_editor_host.h"
#include "tests/support/find_view.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

class FormSheetFit : public CustomEditorHost {
 protected:
  void SetUp() override {
    ProfilesFixture::SetUp();
    openHost();
  }
  void TearDown() override {
    ui::Navigator::setRoot(nullptr);
    closeHost();
  }
  void open(QSize size) {
    openNavigator(size);
    views::NamedUrlsFormArgs args;
    args.title = currentAppLocalizations().importFromLink();
    args.urlLabel = currentAppLocalizations().link();
    args.withAgeSecretKey = true;
    args.urlValidator = views::profileLinkIssue;
    detach(views::showNamedUrlsForm(home, std::move(args)));
    pump();
  }
  void openNavigator(QSize size) {
    nav = new ui::Navigator(host.get());
    nav->setGeometry(QRect(QPoint(0, 0), size));
    nav->addInitialRoute(new ui::HomeRoute([this] {
      home = new QWidget();
      return home;
    }));
    ui::Navigator::setRoot(nav);
    nav->show();
    pump();
  }
  template <class T>
  T* shown() {
    return testing_support::findShownView<T>(host.get());
  }
  void closeNavigator() {
    nav->pop();
    pump();
    ui::Navigator::setRoot(nullptr);
    delete nav;
    nav = nullptr;
  }
  void pump() { testing_support::settle(nullptr, *clock); }
  // The shown text `text` under the form.
  QWidget* label(QWidget* form, const QString& text) {
    for (auto* w : form->findChildren<QWidget*>())
      if (auto* t = dynamic_cast<ui::StyledText*>(w); t && w->isVisible() && t->text() == text) return w;
    return nullptr;
  }
  // Whether all of `w` shows in the sheet's card: no box between them
  // clips it (a scrolled body ends above the sheet's buttons).
  static bool shownIn(QWidget* w, QWidget* card) {
    const QRect r(w->mapTo(card, QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p && p != card; p = p->parentWidget())
      if (!QRect(p->mapTo(card, QPoint(0, 0)), p->size()).contains(r)) return false;
    return card->rect().contains(r);
  }

  ui::ScopedVirtualClock clock;
  ui::Navigator* nav = nullptr;
  QWidget* home = nullptr;
};

TEST_F(FormSheetFit, TheAgeSecretKeyRowStaysInViewAfterTheBannerComes) {
  for (const QSize size : {QSize(1280, 720), QSize(1280, 800), QSize(600, 900)}) {
    SCOPED_TRACE(size.width());
    open(size);
    auto* form = shown<views::NamedUrlForm>();
    ASSERT_TRUE(form);
    QWidget* card = form->parentWidget();
    ASSERT_TRUE(card);
    QWidget* age = label(form, QStringLiteral("Age secret key"));
    ASSERT_TRUE(age);
    EXPECT_TRUE(shownIn(age, card)) << "card " << card->height();

    // Submitting without a link shows the form's banner above the rows.
    form->submit();
    pump();
    ASSERT_TRUE(form->errorMessage());
    age = label(form, QStringLiteral("Age secret key"));
    ASSERT_TRUE(age);
    EXPECT_TRUE(shownIn(age, card)) << "card " << card->height() << " age at "
                                    << age->mapTo(card, QPoint(0, age->height())).y();
    closeNavigator();
  }
}

// A rule type with parameters brings a second section: the sheet grows to
// show it (at 1280 x 800 it had shown two rows, the rest under its buttons).
TEST_F(FormSheetFit, TheRuleFormShowsEveryRowOnceItsParametersCome) {
  openNavigator(QSize(1280, 800));
  detach(views::showRuleForm(home, std::nullopt));
  pump();
  auto* form = shown<views::RuleForm>();
  ASSERT_TRUE(form);
  QWidget* card = form->parentWidget();
  form->setAction(RuleAction::IP_CIDR);
  pump();
  ASSERT_TRUE(form->showsParameters());
  const AppLocalizations& t = currentAppLocalizations();
  auto all = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const QString& title : {t.proxyType(), t.content(), t.splitStrategy(), t.noResolveHostname(), t.matchSourceIp()}) {
      QWidget* row = label(form, title);
      ASSERT_TRUE(row) << title.toStdString();
      EXPECT_TRUE(shownIn(row, card)) << title.toStdString() << " card " << card->height();
    }
  };
  all("with the parameters");
  form->submit();  // no content: the banner comes too
  pump();
  ASSERT_TRUE(form->errorMessage());
  all("with the banner");
  closeNavigator();
}

}  // namespace
