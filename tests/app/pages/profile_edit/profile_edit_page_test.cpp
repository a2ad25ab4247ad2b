// The profile edit page over a recording profiles action, on virtual time:
// what a save stores and whether it downloads, the pending file's save, the
// bad input the form refuses; and the extend page's "Apply now".
#include "app/pages/profiles/extend_page.h"
#include "app/pages/profiles/profile_edit_page.h"

#include "app/common/scheduler.h"
#include "app/common/task_wait.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/scope.h"
#include "app/views/forms/rule_form.h"
#include "tests/support/recording_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;

// Stands in for the commands the page calls: each override notes its arguments and finishes at
// once, so nothing reaches a disk or a network. A test tells the outcomes apart by which list
// grew: put for a stored profile, saved for file bytes, updated for a download.
struct RecordingProfilesAction final : ProfilesAction {
  explicit RecordingProfilesAction(ActionContext& context) : ProfilesAction(context, ProfilesEnvironment{}) {}
  Task<void> updateProfile(Profile profile, bool) override {
    updated.push_back(profile);
    co_return;
  }
  Task<void> putProfile(Profile profile) override {
    put.push_back(profile);
    co_return;
  }
  Task<Profile> saveProfileBytes(Profile profile, std::string bytes, bool) override {
    saved.emplace_back(profile, bytes);
    // The attempt is already in saved when this throws, so a refused save counts there too; the
    // effects of a refusal have to be read from put, closed and the page's pending bytes.
    if (refuse) throw MessageException("not a configuration");
    co_return profile;
  }
  Task<std::optional<std::string>> validateConfigWithData(std::string, std::optional<Int>) override {
    co_return std::nullopt;
  }
  std::vector<Profile> updated, put;
  std::vector<std::pair<Profile, std::string>> saved;
  bool refuse = false;
};

Profile subscription() {
  Profile p = Profile::normal("Sub", "https://sub.example/a");
  p.id = 41;
  p.autoUpdate = true;
  // The product is 5,400,000,000, more than a 32-bit int holds, so the LL suffix has to stay.
  p.autoUpdateDuration = 90 * 60'000'000LL;
  return p;
}

// scope and the members after it are built on vs, which therefore comes first and is destroyed
// last. No real time passes: a delayed action happens only when a test advances vs.
struct ProfileEditPage : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  ui::ScopedVirtualClock clock;
  testing_support::ScopedDialogs dialogs;
  Profile profile = subscription();
  std::unique_ptr<RecordingProfilesAction> recorder;
  std::unique_ptr<ActionContext> context;
  std::unique_ptr<state::Container> cells;
  std::unique_ptr<QWidget> host;
  int closed = 0;

  void SetUp() override {
    const Profile stored = profile;
    // The first override reads recorder when it is called, not here, where the pointer is still
    // null. The recorder needs the context and the context needs these cells, so nothing may ask
    // for that provider until SetUp has made all three.
    cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
        {&state::profilesActionProvider, [this]() -> std::any { return static_cast<ProfilesAction*>(recorder.get()); }},
        {&state::setupActionProvider, []() -> std::any { return static_cast<SetupAction*>(nullptr); }},
        {&state::profilesProvider, [stored] {
           return std::any(state::ProfileList(std::make_shared<const std::vector<Profile>>(std::vector{stored})));
         }}});
    context = std::make_unique<ActionContext>(*cells);
    recorder = std::make_unique<RecordingProfilesAction>(*context);
    host = std::make_unique<QWidget>();
    new ui::Theme(host.get(), ui::ThemeData::make());
    // english() returns a reference to an object this pointer does not own, hence the deleter that
    // does nothing.
    new ui::Scope<ui::UiLocalizations>(host.get(), std::shared_ptr<const ui::UiLocalizations>(
                                                       &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    host->resize(500, 900);
  }
  void TearDown() override {
    // Deleting the host deletes any page still parented to it. The loop is then drained while the
    // cells and the recorder exist, so work left over from the page can still reach them.
    host.reset();
    vs.runUntilIdle();
    cells.reset();
    recorder.reset();
    context.reset();
  }
  // The host owns the returned page, so a test need not delete it, but may do so early to show
  // what outlives it. The loop runs once so that the opening work is over before a field is
  // edited.
  EditProfileView* open() {
    auto* page = new EditProfileView(views::AppServices{*cells}, profile, host.get());
    page->onClose = [this] { ++closed; };
    vs.runUntilIdle();
    return page;
  }
  // Runs what is ready after the save but does not move time forward, so a download set for later
  // is still pending on return.
  void save(EditProfileView* page) {
    waitFor(page->confirm());
    vs.runUntilIdle();
  }
};

TEST_F(ProfileEditPage, ALabelOnlyChangeStoresAndDownloadsNothing) {
  EditProfileView* page = open();
  page->label().setText("Renamed");
  save(page);
  ASSERT_EQ(recorder->put.size(), 1u);
  EXPECT_EQ(recorder->put[0].label, "Renamed");
  EXPECT_EQ(recorder->put[0].url, profile.url);
  EXPECT_EQ(recorder->put[0].autoUpdateDuration, profile.autoUpdateDuration);
  EXPECT_EQ(closed, 1);
  // Five seconds is far beyond the 300 ms a download waits, so an empty list means none was
  // scheduled, not that it is yet to come.
  vs.advance(5s);
  EXPECT_TRUE(recorder->updated.empty());
}

TEST_F(ProfileEditPage, AUrlChangeDownloadsAfterThePageCloses) {
  EditProfileView* page = open();
  page->url().setText("https://sub.example/b");
  save(page);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(recorder->put.empty()) << "the update stores the profile itself";
  vs.advance(299ms);
  EXPECT_TRUE(recorder->updated.empty()) << "not before 300 ms";
  // The deletion falls at 299 ms, with the download still pending, so that work must carry its own
  // copy of the profile and use nothing of the page.
  delete page;  // the page is gone; the download goes on
  vs.advance(1ms);
  ASSERT_EQ(recorder->updated.size(), 1u);
  EXPECT_EQ(recorder->updated[0].url, "https://sub.example/b");
}

// Both the file and the address changed, and the file wins: the bytes go through saveProfileBytes,
// then putProfile stores the new address. A download here would replace the file just uploaded.
TEST_F(ProfileEditPage, AnUploadWithAUrlChangeSavesTheFileAndDoesNotDownload) {
  EditProfileView* page = open();
  page->setUploadedBytes("proxies: []\n");
  page->url().setText("https://sub.example/b");
  dialogs->messageAnswer = false;  // "Turn off auto update?" answered Cancel
  save(page);
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].body, currentAppLocalizations().profileHasUpdate());
  ASSERT_EQ(recorder->saved.size(), 1u);
  EXPECT_EQ(recorder->saved[0].second, "proxies: []\n");
  EXPECT_TRUE(recorder->saved[0].first.autoUpdate) << "Cancel still saves, auto update left on";
  ASSERT_EQ(recorder->put.size(), 1u);
  EXPECT_EQ(recorder->put[0].url, "https://sub.example/b");
  EXPECT_EQ(closed, 1);
  vs.advance(5s);
  EXPECT_TRUE(recorder->updated.empty());
}

TEST_F(ProfileEditPage, ARefusedFileKeepsThePageAndItsBytes) {
  EditProfileView* page = open();
  page->setUploadedBytes("garbage");
  // The test above gets a question for an upload with auto update on; switching it off keeps this
  // one to the refusal alone.
  page->setAutoUpdate(false);
  recorder->refuse = true;
  std::vector<std::string> banners;
  dialogs->onBanner = [&](const std::string& text, BannerLevel) { banners.push_back(text); };
  save(page);
  EXPECT_EQ(closed, 0);
  // The file is saved before the profile is stored, so a refused file must leave the stored
  // profile untouched as well.
  EXPECT_TRUE(recorder->put.empty());
  EXPECT_EQ(page->pendingBytes(), std::optional<std::string>("garbage"));
  EXPECT_EQ(banners, std::vector<std::string>{"not a configuration"});
  // Leaving now asks, and Cancel drops the upload without saving.
  dialogs->messageAnswer = false;
  // True means the page may be left, even though the answer was Cancel.
  EXPECT_TRUE(waitFor(page->handleBack()));
  EXPECT_EQ(dialogs->messages.back().body, currentAppLocalizations().fileIsUpdate());
}

TEST_F(ProfileEditPage, BadInputIsRefusedInTheBanner) {
  const AppLocalizations& t = currentAppLocalizations();
  EditProfileView* page = open();
  page->interval().setText("0");
  save(page);
  EXPECT_EQ(page->errorMessage(), std::optional<QString>(t.profileAutoUpdateIntervalInvalidValidationDesc()));
  EXPECT_EQ(closed, 0);
  // The banner follows the typing once shown.
  page->interval().setText("");
  // An empty interval has its own message, different from the one for 0, and it appears without a
  // second save.
  EXPECT_EQ(page->errorMessage(), std::optional<QString>(t.profileAutoUpdateIntervalNullValidationDesc()));
  page->label().setText("");
  // The interval is still empty here, so two fields are bad at once and the name's message is the
  // one shown.
  EXPECT_EQ(page->errorMessage(), std::optional<QString>(t.profileNameNullValidationDesc()));
  EXPECT_TRUE(recorder->put.empty());

  // Eleven digits cannot be typed, nor letters.
  const auto formatters = intervalFormatters();
  auto value = [](const char* text) {
    ui::TextEditingValue v;
    v.text = QString::fromLatin1(text);
    return v;
  };
  // Too long a text is cut to its first ten digits, while one with a letter is rejected whole:
  // "12a" gives back the old "123", not a stripped "12".
  EXPECT_EQ(ui::applyFormatters(formatters, value("123"), value("12345678901")).text, QStringLiteral("1234567890"));
  EXPECT_EQ(ui::applyFormatters(formatters, value("123"), value("12a")).text, QStringLiteral("123"));
}

TEST(ProfileEditRules, RuleFormRefusesSmuggledFieldsAndBadPayloadsInItsBanner) {
  const AppLocalizations& t = currentAppLocalizations();
  views::RuleForm form(std::nullopt);
  std::vector<Rule> done;
  form.setOnDone([&](Rule r) { done.push_back(std::move(r)); });
  form.submit();
  EXPECT_EQ(form.errorMessage(), std::optional<QString>(t.emptyTip(t.content())));
  // A rule is written as comma-separated fields, so this content would add one:
  // DOMAIN,a.com,DIRECT would gain a second DIRECT.
  form.content().setText("a.com,DIRECT");
  form.submit();
  EXPECT_EQ(form.errorMessage(), std::optional<QString>(t.ruleContentExtraField()));
  form.setAction(RuleAction::NETWORK);
  form.content().setText("icmp");
  form.submit();
  EXPECT_EQ(form.errorMessage(), std::optional<QString>(QStringLiteral("Only tcp or udp is supported")));
  EXPECT_TRUE(done.empty());

  // The switches' values survive a type without parameters.
  form.setAction(RuleAction::IP_CIDR);
  // The flag is set under a type that shows it, then the type changes to one that hides it. The
  // finished rule still carries noResolve, and rawValue() leaves it out of the text, so the two
  // checks at the end do not contradict each other.
  form.setNoResolve(true);
  form.setAction(RuleAction::DOMAIN);
  EXPECT_FALSE(form.showsParameters());
  form.content().setText("a.com");
  form.submit();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].noResolve);
  EXPECT_EQ(done[0].rawValue(), "DOMAIN,a.com,DIRECT");
}

}  // namespace
}  // namespace quorvex::pages
