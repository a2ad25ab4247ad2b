/*
 * Covers the managers that follow the network, the application's lifecycle and the proxy groups,
 * and the picker that opens, saves and reads QR pictures. Plugin answers come from fake channels,
 * and environment callbacks record what the managers ask for. SSID reads stay open until a test
 * completes them, which lets two reads overlap in a chosen order. The picker tests work on real
 * files in a temporary folder that also plays the downloads folder, and their QR pictures are
 * drawn on the spot.
 */
#include "app/manager/connectivity_manager.h"
#include "app/manager/file_picker.h"
#include "app/manager/wifi_ssid.h"

#include "app/common/app_exception.h"
#include "app/common/task_wait.h"
#include "tests/app/desktop/desktop_fixture.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <qrencode.h>

namespace quorvex::testing {
namespace {

TEST(WifiSsid, PermissionAnswersAndANullName) {
  EXPECT_EQ(wifiSsidPermissionOf(QVariant(0)), WifiSsidPermission::granted);
  EXPECT_EQ(wifiSsidPermissionOf(QVariant(1)), WifiSsidPermission::denied);
  // An answer without a value counts as a refusal, not as an error. Only a number outside 0 to 2
  // throws, as 3 does below.
  EXPECT_EQ(wifiSsidPermissionOf(QVariant()), WifiSsidPermission::denied);
  EXPECT_EQ(wifiSsidPermissionOf(QVariant(2)), WifiSsidPermission::permanentlyDenied);
  try {
    wifiSsidPermissionOf(QVariant(3));
    ADD_FAILURE();
  } catch (const PluginException& e) {
    EXPECT_EQ(e.code(), "INVALID_PERMISSION_STATE");
  }
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  test::FakeChannel channel("wifi_ssid");
  WifiSsidManager wifi{PluginChannel(&channel)};
  // The channel has no answer for getSsid yet, so this is the null name: it becomes nullopt and
  // not an empty string.
  EXPECT_EQ(waitFor(wifi.getSsid()), std::nullopt);
  channel.answers["getSsid"] = [](const QVariant&) { return ChannelReply::success(QString("Home")); };
  EXPECT_EQ(waitFor(wifi.getSsid()), "Home");
}

struct ConnectivityTest : DesktopFixture {
  StreamController<QStringList> changes;
  // One completer for each read, in the order asked, so that a test can finish a later read before
  // an earlier one.
  std::vector<Completer<std::optional<std::string>>> reads;
  std::vector<QStringList> handled;
  std::unique_ptr<ConnectivityManager> manager;
  void start() {
    ConnectivityManagerEnvironment env;
    env.changes = changes.stream();
    env.readSsid = [this] {
      reads.emplace_back();
      return reads.back().task();
    };
    env.onNetworkChange = [this](const QStringList& k) { handled.push_back(k); };
    manager = std::make_unique<ConnectivityManager>(*container, std::move(env));
    settle();
  }
  void exclude(TextList list) { edit(state::excludeSSIDsProvider, [list](auto) { return list; }); }
  std::optional<std::string> ssid() { return container->read(state::currentSSIDProvider); }
  void TearDown() override {
    // The manager works on the container, which the base teardown destroys, so it has to go before
    // that.
    manager.reset();
    DesktopFixture::TearDown();
  }
};

TEST_F(ConnectivityTest, TheNameIsReadOnlyWhileARuleNeedsItAndTheNewestReadWins) {
  start();
  changes.add({"wifi"});
  settle();
  EXPECT_TRUE(reads.empty());  // no exclusion list: no read
  EXPECT_EQ(handled.size(), 1u);
  // Setting the list is enough to start a read, with no new network change, because the last known
  // network is wifi.
  exclude({"Cafe"});
  ASSERT_EQ(reads.size(), 1u);
  changes.add({"wifi"});
  settle();
  ASSERT_EQ(reads.size(), 2u);
  // The second read finishes first and sets the name. The first one then arrives late with "Old"
  // and must be dropped, or a network already left would overwrite the current one.
  reads[1].complete(std::optional<std::string>("Cafe"));
  settle();
  reads[0].complete(std::optional<std::string>("Old"));
  settle();
  EXPECT_EQ(ssid(), "Cafe");
  // Leaving wifi clears the name at once and needs no read, so the count stays at 2.
  changes.add({"ethernet"});
  settle();
  EXPECT_EQ(ssid(), std::nullopt);
  EXPECT_EQ(reads.size(), 2u);
}

TEST_F(DesktopFixture, LifecycleDrivesVisibilityAndResumeRefreshes) {
  StreamController<AppLifecycleState> lifecycle;
  int refreshed = 0, resumed = 0, saved = 0;
  AppStateManagerEnvironment env;
  // The state at start counts too: hidden makes the app invisible before any change has come
  // through the stream.
  env.lifecycleState = [] { return std::optional<AppLifecycleState>(AppLifecycleState::hidden); };
  env.lifecycleChanges = lifecycle.stream();
  env.refreshLocationPermissions = [&] { ++refreshed; };
  env.markResumed = [&] { ++resumed; };
  env.savePreferencesDebounce = [&] { ++saved; };
  // The virtual clock stands in for the frame, so work put off until after it runs in settle().
  env.afterFrame = [](std::function<void()> f) { scheduler().post(std::move(f)); };
  AppStateManager manager(*container, env);
  settle();
  EXPECT_FALSE(container->read(state::appVisibleProvider));
  // No settle() here: visibility has to follow within the add itself. Inactive still counts as
  // visible, unlike hidden.
  lifecycle.add(AppLifecycleState::inactive);
  EXPECT_TRUE(container->read(state::appVisibleProvider));
  lifecycle.add(AppLifecycleState::resumed);
  settle();
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(resumed, 1);
  edit(state::appSettingProvider, [](AppSettingProps p) {
    // Flipping the flag makes sure the value really differs from the one before, whatever its
    // default is.
    p.hidden = !p.hidden;
    return p;
  });
  EXPECT_EQ(saved, 1);
}

// The groups' icons are fetched ahead once when the groups arrive, and
// again only when their icons change.
TEST_F(DesktopFixture, groups_arriving_start_one_precache_of_their_icons) {
  std::vector<std::vector<std::string>> precached;
  AppStateManagerEnvironment env;
  env.precacheIcons = [&](std::vector<std::string> icons) { precached.push_back(std::move(icons)); };
  AppStateManager manager(*container, env);
  settle();
  EXPECT_TRUE(precached.empty()) << "no groups yet";
  auto groups = [](std::vector<std::pair<std::string, std::string>> named) {
    std::vector<Group> out;
    for (auto& [name, icon] : named) {
      Group g;
      g.name = name;
      g.icon = icon;
      out.push_back(std::move(g));
    }
    return std::make_shared<const std::vector<Group>>(std::move(out));
  };
  // The list reaches the callback within setValue, without a settle(). The empty icon of "Auto" is
  // passed on as it is, so the callback gets one entry for each group.
  container->notifier(state::groupsProvider).setValue(groups({{"Proxy", "https://x.example/p.png"}, {"Auto", ""}}));
  ASSERT_EQ(precached.size(), 1u);
  EXPECT_EQ(precached[0], (std::vector<std::string>{"https://x.example/p.png", ""}));
  // A refresh with the same icons (another selection) starts nothing.
  auto same = groups({{"Proxy", "https://x.example/p.png"}, {"Auto", ""}});
  // This is a new list object with equal icons, so the comparison has to be by content and not by
  // pointer.
  container->notifier(state::groupsProvider).setValue(same);
  EXPECT_EQ(precached.size(), 1u);
  container->notifier(state::groupsProvider).setValue(groups({{"Proxy", "https://x.example/q.png"}, {"Auto", ""}}));
  ASSERT_EQ(precached.size(), 2u);
  EXPECT_EQ(precached[1][0], "https://x.example/q.png");
}

// A picture of QR codes side by side.
QImage qrPicture(const std::vector<std::string>& texts) {
  const int module = 6, quiet = 4;
  std::vector<QRcode*> codes;
  int width = 0, height = 0;
  for (const auto& t : texts) {
    // Version 0 lets libqrencode choose the smallest size that fits, and the last argument keeps
    // upper and lower case apart. The code belongs to the caller until QRcode_free.
    codes.push_back(QRcode_encodeString(t.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    width += (codes.back()->width + 2 * quiet) * module;
    height = std::max(height, (codes.back()->width + 2 * quiet) * module);
  }
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  int x0 = 0;
  for (QRcode* c : codes) {
    // A module's byte carries several flags, and its lowest bit alone tells black from white.
    // White modules and margins need no drawing, as the image was filled white.
    for (int y = 0; y < c->width; ++y)
      for (int x = 0; x < c->width; ++x)
        if (c->data[y * c->width + x] & 1)
          p.fillRect(x0 + (x + quiet) * module, (y + quiet) * module, module, module, Qt::black);
    x0 += (c->width + 2 * quiet) * module;
    QRcode_free(c);
  }
  return image;
}

// The picker gets its default folder from a callback, here the temporary one, which is deleted
// together with the fixture.
struct PickerTest : ::testing::Test {
  QTemporaryDir dir;
  test::FakeChannel channel{"file_selector"};
  Picker picker{PluginChannel(&channel), [this] { return Task<std::string>::fromValue(dir.path().toStdString()); }};
  // Sets what the dialog for this method returns. Without a path the call still succeeds but
  // carries no value, which is how a cancelled dialog looks.
  void choose(const char* method, std::optional<QString> path) {
    channel.answers[method] = [path](const QVariant&) {
      return path ? ChannelReply::success(*path) : ChannelReply::success();
    };
  }
};

TEST_F(PickerTest, SavingWritesOnlyWhenChosenAndThePreparedFileAlwaysGoes) {
  choose("getSavePath", std::nullopt);
  EXPECT_EQ(waitFor(picker.saveFile("a.txt", "abc")), std::nullopt);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(channel.calls.back().second.toMap().value("initialDirectory").toString(), dir.path());

  // Neither "out" nor "prepared" exists. The save has to create the target's folder, and must not
  // fail because there is nothing to copy.
  const QString target = dir.filePath("out/b.txt");
  choose("getSavePath", target);
  const QString source = dir.filePath("prepared/missing.log");
  EXPECT_EQ(waitFor(picker.saveFileWithPath("b.txt", source)), target);
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().isEmpty());  // a missing source is offered empty
  EXPECT_FALSE(QFile::exists(source));
}

// A pick opens where it is asked to, narrowed to the filter's types; without
// either it opens in the downloads folder on every file.
TEST_F(PickerTest, APickHonoursItsStartFolderAndFilter) {
  const QString file = dir.filePath("a.yaml");
  choose("openFile", file);
  EXPECT_EQ(waitFor(picker.pickerFile()), (PickedFile{"a.yaml", file}));
  QVariantMap sent = channel.calls.back().second.toMap();
  EXPECT_EQ(sent.value("initialDirectory").toString(), dir.path());
  EXPECT_FALSE(sent.contains("acceptedTypeGroups"));

  // The filter has two parts but gives one group: "All files (*)" narrows nothing and is left out.
  // The extensions are sent without "*.".
  EXPECT_EQ(waitFor(picker.pickerFile("/srv/in", "Profiles (*.yaml *.yml);;All files (*)")), (PickedFile{"a.yaml", file}));
  sent = channel.calls.back().second.toMap();
  EXPECT_EQ(sent.value("initialDirectory").toString(), "/srv/in");
  const QVariantList groups = sent.value("acceptedTypeGroups").toList();
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(groups[0].toMap().value("label").toString(), "Profiles");
  EXPECT_EQ(groups[0].toMap().value("extensions").toStringList(), (QStringList{"yaml", "yml"}));

  struct Case {
    const char* filter;
    int groups;
  };
  // No group comes from an empty filter, a pattern without parentheses, the catch-all *.* or a
  // parenthesis that is never closed. The fourth filter gives one group for each of its two parts.
  for (const Case c : {Case{"", 0}, Case{"*.txt", 0}, Case{"Any (*.*)", 0}, Case{"A (*.a);;B (*.b *.c)", 2},
                       Case{"Bad (*.a", 0}})
    EXPECT_EQ(acceptedTypeGroupsOf(c.filter).size(), c.groups) << c.filter;
}

TEST_F(PickerTest, TheProfileLinkOfAQrPictureOrAClearError) {
  const QString both = dir.filePath("both.png");
  // The plain text comes first, so a picker that took the first code it found would fail here. It
  // has to go on to the one that holds a link.
  ASSERT_TRUE(qrPicture({"just some text", "https://example.com/sub?token=1"}).save(both));
  choose("openFile", both);
  EXPECT_EQ(waitFor(picker.pickerConfigQRCode()), "https://example.com/sub?token=1");

  const QString blank = dir.filePath("blank.png");
  QImage white(200, 200, QImage::Format_RGB32);
  white.fill(Qt::white);
  ASSERT_TRUE(white.save(blank));
  choose("openFile", blank);
  try {
    waitFor(picker.pickerConfigQRCode());
    ADD_FAILURE() << "a picture without a code gave a link";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "Please upload a valid QR code");
  }
  choose("openFile", std::nullopt);
  // A cancelled dialog gives nullopt, so callers can tell it from a picture without a code, which
  // throws.
  EXPECT_EQ(waitFor(picker.pickerConfigQRCode()), std::nullopt);
}

}  // namespace
}  // namespace quorvex::testing
