// The pages against the stand-in core: the core's own regex error reaches
// the filter form's banner, a stopped core lets a filter save unchecked,
// and the chosen user agent reaches the applied configuration.
#include "app/manager/connectivity_manager.h"
#include "app/pages/settings/filters_page.h"
#include "app/pages/settings/on_demand_page.h"
#include "app/providers/state/setup_values.h"
#include "platform/wifi.h"
#include "app/pages/settings/user_agents_page.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/error_banner.h"
#include "app/views/filter_texts.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/views/forms/form_page.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/real_core.h"
#include "tests/support/screen_host.h"
#include "tests/support/setup_environment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <fstream>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// Keystrokes into a form row's field, as the user types them.
void typeInto(views::FormRow* row, const QString& text) {
  // The row knows its trailing widget only by a base type, so the cast checks that it is a text
  // field. A failed ASSERT here leaves this helper but not the test that called it.
  auto* field = dynamic_cast<views::FormRowTextField*>(row->trailing());
  ASSERT_TRUE(field);
  for (const QChar c : text) {
    // Each event carries one character as its text, with no key code. sendEvent delivers before it
    // returns, so the whole text has reached the editor when the loop ends.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field->field()->textField()->editor(), &press);
  }
}

// Runs the Qt event loop on this thread so that queued work can finish, and tests the condition
// between rounds. After 20 seconds it returns without failing, so the caller must check the result
// itself.
void waitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Puts the container on top of a core service, with RecordingCore in between to keep the calls the
// tests count. Members are destroyed in reverse order, so the temporary folder outlives the
// service that was given a path in it.
class NetworkCore : public ::testing::Test {
 protected:
  void SetUp() override {
    freshHome(testHome());
    parts = makeRealCore(testHome(), checkFileIn(tmp.path().toStdString()));
    startRealCore(*parts.service, *parts.controller);
    // The recorder gets a plain pointer to the service that parts owns, so parts has to live as
    // long as calls can come in.
    recording.inner = parts.service.get();
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    // std::any remembers the exact type put into it, so the pointer is turned into the interface
    // type first. A RecordingCore* in the any would not match a cast to CoreHandlerInterface*.
    CoreHandlerInterface* handler = &recording;
    overrides.push_back({&state::coreHandlerProvider, [handler] { return std::any(handler); }});
    cells = std::make_unique<state::Container>(std::move(overrides));
    cells->notifier(state::initProvider).setValue(true);
    host.open({.size = {700, 600}, .navigator = false});
  }
  void TearDown() override {
    // The order matters: the hosted pages were handed *cells, and the container hands out a
    // pointer to the recorder, which leads to the service. Each goes before the thing it uses.
    host.reset();
    cells.reset();
    // A test that called stopCore has closed the service already, and the flag keeps it from being
    // closed a second time.
    if (!closed) waitFor(parts.service->close(), std::chrono::seconds(30));
  }
  void stopCore() {
    waitFor(parts.service->close(), std::chrono::seconds(30));
    closed = true;
  }
  // Runs the page's add flow with a real form: types, submits, and hands
  // back the form while it waits for the core.
  pages::FilterForm* addThroughForm(pages::FiltersView* page, const QString& label, const QString& regex) {
    // Filled in by the opener and read right after the detached call below. That works because the
    // page calls the opener before it first waits; otherwise the result is null, which a caller
    // can assert on.
    pages::FilterForm* shown = nullptr;
    page->setFormOpener([&shown, label, regex, this](QWidget*, pages::FilterFormArgs args) {
      // Shared, because the opener returns long before the form is finished. The form's callback
      // completes it with the filter, and until then the page's add flow stays pending, also after
      // a refused regex.
      auto done = std::make_shared<Completer<std::optional<Filter>>>();
      auto* form = new pages::FilterForm(std::move(args), [done](const Filter& f) { done->complete(f); }, host.get());
      form->setGeometry(0, 0, 700, 600);
      form->show();
      form->labelController().setText(label);
      form->regexController().setText(regex);
      form->submit();
      shown = form;
      return done->task();
    });
    // Not awaited: the flow ends only once the form hands over a filter, and that needs the event
    // loop, which the caller runs through waitUntil.
    detach(page->handleAddOrUpdate(std::nullopt));
    return shown;
  }

  QTemporaryDir tmp;
  RealCoreParts parts;
  RecordingCore recording;
  std::unique_ptr<state::Container> cells;
  testing_support::ScopedDialogs dialogs;
  testing_support::ScreenHost host;
  bool closed = false;
};

TEST_F(NetworkCore, AnInvalidRegexShowsTheCoresErrorTextInTheBanner) {
  // Asks the core directly first, so the expected banner text comes from the core and no wording
  // is fixed here. The result is keyed by position: the empty text is 0 and the unclosed group is
  // 1.
  const auto direct = waitFor(views::checkFilters(*cells, {"", "(?i)hk|(unclosed"}), std::chrono::seconds(20));
  ASSERT_TRUE(direct);
  ASSERT_EQ(direct->count(1), 1u);
  const std::string coreText = direct->at(1);
  EXPECT_FALSE(coreText.empty());

  auto* page = new pages::FiltersView(views::AppServices{*cells, &*dialogs}, host.get());
  const std::size_t before = page->filters().size();
  pages::FilterForm* form = addThroughForm(page, "Mine", "(?i)hk|(unclosed");
  ASSERT_TRUE(form);
  waitUntil([&] { return !form->submitting(); });
  EXPECT_EQ(form->page()->banner()->message(), QString::fromStdString(coreText));
  // The refused filter must not have reached the list.
  EXPECT_EQ(page->filters().size(), before);

  // Fixed, it passes the core and is stored.
  form->regexController().setText(QString());
  // Typed key by key, because typing in the field is what clears the core's error.
  typeInto(form->regexRow(), QStringLiteral("(?i)hk|hong\\s*kong"));
  form->submit();
  // The same form is submitted again, so this completes the add flow that has been pending since
  // addThroughForm.
  waitUntil([&] { return page->filters().size() == before + 1; });
  EXPECT_EQ(page->filters().back(), (Filter{"Mine", "(?i)hk|hong\\s*kong"}));
}

TEST_F(NetworkCore, WithTheCoreStoppedAFilterSavesUnchecked) {
  stopCore();
  // No value means that nothing could be checked, which differs from an empty map, where no
  // pattern was found bad.
  EXPECT_EQ(waitFor(views::checkFilters(*cells, {"("}), std::chrono::seconds(20)), std::nullopt);
  // With only empty patterns there is nothing to ask, so the answer is an empty map even though
  // the core is stopped.
  EXPECT_EQ(waitFor(views::checkFilters(*cells, {"", ""}), std::chrono::seconds(5)), (std::map<Int, std::string>{}));
  auto* page = new pages::FiltersView(views::AppServices{*cells, &*dialogs}, host.get());
  const std::size_t before = page->filters().size();
  addThroughForm(page, "Broken", "(");
  waitUntil([&] { return page->filters().size() == before + 1; });
  // "(" has no closing parenthesis, yet it is stored, because a missing answer does not block the
  // save.
  EXPECT_EQ(page->filters().back(), (Filter{"Broken", "("}));
}

TEST_F(NetworkCore, TheChosenUserAgentAppearsAsGlobalUaInTheAppliedConfig) {
  auto* page = new pages::UserAgentsView(views::AppServices{*cells, &*dialogs}, host.get());
  page->select(std::string("DirarforWindows/0.19.23"));

  Profile url = Profile::normal("Sub", "http://example.com/sub");
  // The id ties three things together: the current profile, the file 102.yaml written below, and
  // the environment made for this profile.
  url.id = 102;
  url.type = ProfileType::url;
  cells->notifier(state::currentProfileIdProvider).setValue(url.id);
  QFile f(QString::fromStdString(testHome() + "/profiles/102.yaml"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("proxies:\n  - {name: a, type: http, server: 127.0.0.1, port: 80}\nrules:\n  - MATCH,DIRECT\n");
  f.close();

  ActionContext ctx(*cells);
  SetupAction setup(ctx, testing_support::oneProfileSetupEnvironment(*cells, url));
  SetupAction::ApplyOptions o;
  o.force = true;
  ASSERT_TRUE(waitFor(setup.applyProfile(o), std::chrono::seconds(30)));
  ASSERT_EQ(recording.setups.size(), 1u);
  const std::string sent = recording.setups[0].dump();
  // A broad search through everything sent; the check below then pins down the place and the form.
  EXPECT_NE(sent.find("DirarforWindows/0.19.23"), std::string::npos) << sent;
  // The configuration the core is set up with carries it as "global-ua".
  const std::string overlay = recording.setups[0]["base"]["overlay"].get<std::string>();
  // Searched in the decoded string, because dump() would escape the quotes around the value and
  // this text would not be found.
  EXPECT_NE(overlay.find("global-ua: \"DirarforWindows/0.19.23\""), std::string::npos) << overlay;
}

TEST_F(NetworkCore, AListedWifiNameStopsTheListenersAndDeletingItOnThePageStartsThem) {
  // NetworkManager's command line, answering with the listed network.
  QTemporaryDir bin;
  const QString fake = bin.path() + "/nmcli";
  {
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two networks are printed, and only the one marked yes is the current one. The reader has to
    // pass over Neighbour and return Cafe.
    f.write("#!/bin/sh\necho 'no:Neighbour'\necho 'yes:Cafe'\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  const QByteArray oldPath = qgetenv("PATH");
  // Put in front, so this script is found before an installed nmcli. The variable belongs to the
  // whole process, which is why the old value is put back at the end.
  qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);

  cells->notifier(state::excludeSSIDsProvider).setValue(TextList{"Office", "Cafe"});
  cells->notifier(state::runTimeProvider).setValue(std::optional<Int>(1));
  ActionContext ctx(*cells);
  SetupAction setup(ctx, SetupEnvironment::defaults(*cells));
  // What the app state manager does on every change of the suspend switch.
  auto suspendWatch = cells->listen(state::suspendProvider, [&setup](const bool*, const bool&) { setup.syncSuspend(); });
  StreamController<QStringList> changes;
  ConnectivityManagerEnvironment env;
  env.changes = changes.stream();
  env.readSsid = [] {
    const auto r = platform::currentWifiSsid();
    // A failed read and a read that finds no network both become nullopt.
    return Task<std::optional<std::string>>::fromValue(r ? *r : std::nullopt);
  };
  env.onNetworkChange = [](const QStringList&) {};
  ConnectivityManager connectivity(*cells, std::move(env));
  auto saw = [this](CoreMethod m) { return recording.count(m); };

  // One event sets off the whole chain: the name is read as Cafe, Cafe is on the excluded list,
  // the suspend switch flips, and syncSuspend stops the listeners.
  changes.add({"wifi"});
  waitUntil([&] { return saw(CoreMethod::listenerStop) > 0; });
  EXPECT_EQ(cells->read(state::currentSSIDProvider), std::optional<std::string>("Cafe"));
  EXPECT_EQ(saw(CoreMethod::listenerStop), 1);
  EXPECT_EQ(saw(CoreMethod::listenerStart), 0);

  auto* page = new pages::OnDemandView(views::AppServices{*cells, &*dialogs}, host.get());
  page->toggle("Cafe");
  // Deletes the selected Cafe. No new network event is sent, so the start that follows comes from
  // the changed list alone.
  page->handleDelete();
  EXPECT_EQ(page->ssids(), (TextList{"Office"}));
  waitUntil([&] { return saw(CoreMethod::listenerStart) > 0; });
  EXPECT_EQ(saw(CoreMethod::listenerStart), 1);
  qputenv("PATH", oldPath);
}

}  // namespace
