// What the tools screens decide without a widget: hot-key bindings and the
// recorder's capture, the developer-mode tap series on virtual time, the
// language setting, the WebDAV form's and the backup name's checks, and
// the connection check whose newest answer alone lands.
#include "app/common/scheduler.h"
#include "app/common/task_wait.h"
#include "app/features/tools/developer_mode_detector.h"
#include "app/features/tools/hot_key_bindings.h"
#include "app/features/tools/tools_choices.h"
#include "app/features/tools/webdav_account.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/settings_cells.h"
#include "platform/scan_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvex {
namespace {

using tools::HotKeyCapture;
using Phase = HotKeyCapture::Phase;
using Outcome = HotKeyCapture::Outcome;

// USB HID usages: the high half is the keyboard page 0x07, the low half the key on it.
// HotKeyCapture and the scan code lookups both speak in these values.
constexpr std::uint32_t kCtrl = 0x000700E0, kShift = 0x000700E1, kAlt = 0x000700E2, kCaps = 0x00070039;
constexpr std::uint32_t kKeyK = 0x0007000E, kKeyA = 0x00070004, kEsc = 0x00070029;

// An empty key stands for no binding; withBinding reads such a value as a request to remove the
// action from the list.
HotKeyAction bound(HotAction action, std::optional<Int> key, KeyboardModifiers modifiers) {
  HotKeyAction a;
  a.action = action;
  a.key = key;
  a.modifiers = std::move(modifiers);
  return a;
}

std::vector<HotAction> actionsOf(const std::vector<HotKeyAction>& list) {
  std::vector<HotAction> out;
  for (const auto& a : list) out.push_back(a.action);
  return out;
}

TEST(HotKeyBindings, WithBindingTable) {
  const KeyboardModifiers ctrlAlt{KeyboardModifier::control, KeyboardModifier::alt};
  const KeyboardModifiers altCtrl{KeyboardModifier::alt, KeyboardModifier::control};
  const HotKeyAction startCtrlAltK = bound(HotAction::start, kKeyK, ctrlAlt);
  const HotKeyAction modeShiftA = bound(HotAction::mode, kKeyA, {KeyboardModifier::shift});
  const HotKeyAction tunCtrlA = bound(HotAction::tun, kKeyA, {KeyboardModifier::control});
  struct Case {
    const char* name;
    std::vector<HotKeyAction> list;
    HotKeyAction binding;
    std::vector<HotAction> order;
    // The binding each listed action holds afterwards (by its key).
    std::vector<std::optional<Int>> keys;
  };
  // A combination belongs to one action at a time. Giving view the Ctrl+Alt+K that start holds
  // takes start out of the list and appends view, leaving mode, view. An action that is already
  // listed keeps its position when it gets a new key, so mode stays between start and tun.
  const std::vector<Case> cases{
      {"rebinding moves the combination", {startCtrlAltK, modeShiftA}, bound(HotAction::view, kKeyK, ctrlAlt),
       {HotAction::mode, HotAction::view}, {kKeyA, kKeyK}},
      {"modifier order does not matter", {startCtrlAltK}, bound(HotAction::view, kKeyK, altCtrl), {HotAction::view}, {kKeyK}},
      {"other modifiers are another combination", {startCtrlAltK}, bound(HotAction::view, kKeyK, {KeyboardModifier::control}),
       {HotAction::start, HotAction::view}, {kKeyK, kKeyK}},
      {"removing an unbound action changes nothing", {startCtrlAltK, modeShiftA}, bound(HotAction::exit, std::nullopt, {}),
       {HotAction::start, HotAction::mode}, {kKeyK, kKeyA}},
      {"removing a bound action drops it", {startCtrlAltK, modeShiftA}, bound(HotAction::start, std::nullopt, {}),
       {HotAction::mode}, {kKeyA}},
      {"rebind keeps the place", {startCtrlAltK, modeShiftA, tunCtrlA}, bound(HotAction::mode, kKeyK, {KeyboardModifier::meta}),
       {HotAction::start, HotAction::mode, HotAction::tun}, {kKeyK, kKeyK, kKeyA}},
      {"a new binding appends", {startCtrlAltK}, bound(HotAction::proxy, kKeyA, {KeyboardModifier::alt}),
       {HotAction::start, HotAction::proxy}, {kKeyK, kKeyA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // withBinding returns a new list, and the one passed in must still equal this copy afterwards.
    const std::vector<HotKeyAction> before = c.list;
    const std::vector<HotKeyAction> after = tools::withBinding(c.list, c.binding);
    EXPECT_EQ(c.list, before);
    EXPECT_EQ(actionsOf(after), c.order);
    // The order alone would not show that a rebind took effect: in the case that keeps its place,
    // the middle entry must now hold K instead of A.
    std::vector<std::optional<Int>> keys;
    for (const auto& a : after) keys.push_back(a.key);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(HotKeyBindings, ConflictIsAnotherActionsCombination) {
  const KeyboardModifiers ctrlAlt{KeyboardModifier::control, KeyboardModifier::alt};
  const std::vector<HotKeyAction> stored{bound(HotAction::start, kKeyK, ctrlAlt)};
  // An action does not conflict with its own stored combination, so confirming a binding unchanged
  // raises no conflict.
  EXPECT_FALSE(tools::conflictOf(stored, bound(HotAction::start, kKeyK, ctrlAlt)));
  const auto conflict = tools::conflictOf(stored, bound(HotAction::view, kKeyK, {KeyboardModifier::alt, KeyboardModifier::control}));
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->action, HotAction::start);
  // Two bindings without a key do not count as equal; otherwise unbound actions would conflict
  // with one another.
  EXPECT_FALSE(tools::sameCombination(bound(HotAction::view, std::nullopt, {}), bound(HotAction::start, std::nullopt, {})));
}

TEST(HotKeyBindings, EveryActionInOneSection) {
  std::set<HotAction> seen;
  // Counting beside the set exposes duplicates: an action listed in two sections raises count but
  // not seen.size(), so both being 12 means twelve distinct actions.
  std::size_t count = 0;
  for (const auto& s : tools::hotKeySections())
    for (HotAction a : s.actions) {
      seen.insert(a);
      ++count;
    }
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(seen.size(), 12u);
}

// Feeds events (usage, phase) with the pressed set kept as the keyboard would.
struct Keys {
  HotKeyCapture capture;
  // Updated before handle() runs, so on a press the set already holds the key and on a release it
  // no longer does. The capture takes the held modifiers from this set.
  std::set<std::uint32_t> pressed;
  Outcome press(std::uint32_t k) {
    pressed.insert(k);
    return capture.handle(k, Phase::down, pressed);
  }
  Outcome release(std::uint32_t k) {
    pressed.erase(k);
    return capture.handle(k, Phase::up, pressed);
  }
};

TEST(HotKeyCaptureTest, Sequences) {
  {
    // With nothing held, Escape asks to close instead of being captured; with Ctrl down, as in the
    // next block, it is a key like the others.
    Keys k;
    EXPECT_EQ(k.press(kEsc), Outcome::close);
  }
  {
    SCOPED_TRACE("Ctrl + Escape is a combination");
    Keys k;
    k.press(kCtrl);
    EXPECT_EQ(k.press(kEsc), Outcome::changed);
    EXPECT_EQ(k.capture.key(), kEsc);
    EXPECT_TRUE(k.capture.valid());
  }
  for (std::uint32_t lone : {kCaps, 0x00000012u}) {
    SCOPED_TRACE("Caps Lock or Fn alone do not count");
    Keys k;
    if (lone == kCaps) k.press(kCaps);
    else {
      k.pressed.insert(lone);
      k.capture.handle(lone, Phase::down, k.pressed);
    }
    k.press(kKeyK);
    // Holding one of these while pressing K still leaves the combination without a modifier, the
    // same result as K alone.
    EXPECT_TRUE(k.capture.invalid());
    EXPECT_FALSE(k.capture.valid());
  }
  {
    SCOPED_TRACE("K alone is invalid");
    Keys k;
    k.press(kKeyK);
    EXPECT_TRUE(k.capture.invalid());
    EXPECT_TRUE(k.capture.modifiers().empty());
  }
  {
    SCOPED_TRACE("held modifiers follow, the capture stays after release, a modifier starts over");
    Keys k;
    k.press(kCtrl);
    k.press(kShift);
    // Modifiers by themselves are shown as they are held, but no key is captured until a
    // non-modifier goes down.
    EXPECT_FALSE(k.capture.key());
    EXPECT_EQ(k.capture.modifiers().size(), 2u);
    k.press(kKeyK);
    k.release(kKeyK);
    // Once K is captured, letting go of Shift and Ctrl must not strip them, or the combination
    // would fall apart before it could be confirmed.
    EXPECT_EQ(k.release(kShift), Outcome::unchanged);
    k.release(kCtrl);
    const HotKeyAction d = k.capture.draft(HotAction::view);
    EXPECT_EQ(d.key, Int(kKeyK));
    // sameCombination ignores the action and the order of the modifiers: view against start and
    // Ctrl+Shift against Shift+Ctrl still match.
    EXPECT_TRUE(tools::sameCombination(d, bound(HotAction::start, kKeyK, {KeyboardModifier::shift, KeyboardModifier::control})));
    // Nothing is held any more, so this modifier begins a new capture: K is cleared and Alt stands
    // alone, with no trace of the earlier Ctrl and Shift.
    EXPECT_EQ(k.press(kAlt), Outcome::changed);
    EXPECT_FALSE(k.capture.key());
    EXPECT_EQ(k.capture.modifiers(), KeyboardModifiers{KeyboardModifier::alt});
  }
  {
    SCOPED_TRACE("a second key replaces the first; a repeat changes nothing new");
    Keys k;
    k.press(kCtrl);
    k.press(kKeyK);
    k.press(kKeyA);
    // K has not been released, yet the key pressed last wins, with Ctrl still held.
    EXPECT_EQ(k.capture.key(), kKeyA);
    EXPECT_EQ(k.capture.handle(kCtrl, Phase::repeat, k.pressed), Outcome::unchanged);
  }
}

TEST(ScanCodes, X11KeycodesReachHidUsages) {
  // evdev numbers plus 8: Left Ctrl 37, Left Alt 64, K 45, Escape 9, Right Ctrl 105, Up 111.
  EXPECT_EQ(platform::hidUsageOfScanCode(37), kCtrl);
  EXPECT_EQ(platform::hidUsageOfScanCode(64), kAlt);
  // The offset matters: 37 is the evdev number of K but the X11 keycode of Left Ctrl, so leaving
  // out the 8 would give a wrong key rather than none.
  EXPECT_EQ(platform::hidUsageOfScanCode(45), kKeyK);
  EXPECT_EQ(platform::hidUsageOfScanCode(9), kEsc);
  EXPECT_EQ(platform::hidUsageOfScanCode(105), 0x000700E4u);
  EXPECT_EQ(platform::hidUsageOfScanCode(111), 0x00070052u);
  EXPECT_FALSE(platform::hidUsageOfScanCode(0));
  // Going from usage to scan code and back must return the same usage; the last three are not
  // covered by the direct checks above.
  for (std::uint32_t usage : {kCtrl, kAlt, kKeyK, kEsc, 0x00070053u, 0x00070048u, 0x0007003Au}) {
    const auto code = platform::scanCodeOfHidUsage(usage);
    ASSERT_TRUE(code) << usage;
    EXPECT_EQ(platform::hidUsageOfScanCode(*code), usage);
  }
}

TEST(DeveloperModeDetectorTest, FiveTapsEachWithinASecond) {
  VirtualScheduler vs;
  // Time moves only through vs.advance(), so the pauses between taps are exact and the test does
  // not wait in real time.
  ScopedScheduler scope{vs};
  int runs = 0;
  tools::DeveloperModeDetector detector([&runs] { ++runs; });
  auto taps = [&](int n) {
    for (int i = 0; i < n; ++i) {
      detector.handleTap();
      vs.advance(std::chrono::milliseconds(200));
    }
  };
  taps(4);
  // With the 200 ms after the fourth tap this makes 1.7 s of quiet, which ends the series. The
  // next four taps therefore count from one, and it takes a fifth to run the callback.
  vs.advance(std::chrono::milliseconds(1500));
  taps(4);
  EXPECT_EQ(runs, 0);
  taps(1);
  EXPECT_EQ(runs, 1);

  runs = 0;
  vs.advance(std::chrono::seconds(2));
  // The count starts over after a run, so ten quick taps give two runs, at the fifth and the
  // tenth.
  taps(10);
  EXPECT_EQ(runs, 2);
  // A tap just under a second after the last still counts.
  runs = 0;
  // The five taps span almost four seconds, so the limit applies between neighbouring taps and not
  // to the series as a whole.
  for (int i = 0; i < 5; ++i) {
    detector.handleTap();
    vs.advance(std::chrono::milliseconds(999));
  }
  EXPECT_EQ(runs, 1);
}

TEST(ToolsChoices, LocaleRowStoresItsTextOrNone) {
  state::Container cells;
  const auto choices = tools::localeChoices();
  ASSERT_EQ(choices.size(), 8u);
  // The first row holds no locale; choosing it clears the stored setting, as the end of the test
  // checks.
  EXPECT_FALSE(choices.front());
  // The row without a locale is in the range too, so the optional is tested before it is
  // dereferenced.
  const auto zh = std::find_if(choices.begin(), choices.end(), [](const auto& l) { return l && l->languageCode == "zh"; });
  ASSERT_NE(zh, choices.end());
  int changes = 0;
  auto watching = cells.listen(state::appSettingProvider, [&changes](const AppSettingProps*, const AppSettingProps&) { ++changes; });
  tools::chooseLocale(cells, *zh);
  cells.flush();
  EXPECT_EQ(cells.read(state::appSettingProvider).locale, std::optional<std::string>("zh_CN"));
  EXPECT_EQ(tools::currentLocaleChoice(std::string("zh_CN")), *zh);
  // Choosing the locale already stored must not notify again, hence the count of 1 after two
  // choices.
  tools::chooseLocale(cells, *zh);
  cells.flush();
  EXPECT_EQ(changes, 1);
  tools::chooseLocale(cells, std::nullopt);
  EXPECT_EQ(cells.read(state::appSettingProvider).locale, std::nullopt);
}

TEST(ToolsChoices, LogsTestAddsAThousandInOrderAndKeepsTheNewest5000) {
  state::Container cells;
  auto& logs = cells.notifier(state::logsProvider);
  // 4500 old entries plus 1000 new ones exceed the limit by 500, so the oldest 500 go. That leaves
  // 4000 old ones at indexes 0 to 3999 and puts [0] at 4000. The listener is added after this loop
  // and so counts just the new entries.
  for (int i = 0; i < 4500; ++i) logs.add(Log::app("old"));
  int changes = 0;
  auto watching = cells.listen(state::logsProvider, [&changes](const auto*, const auto&) { ++changes; });
  tools::runLogsTest(cells);
  const auto& buffer = cells.read(state::logsProvider);
  ASSERT_EQ(buffer.size(), 5000u);
  EXPECT_EQ(changes, 1000);
  // rfind with position 0 looks at the start alone, which makes it a prefix test.
  EXPECT_EQ(buffer[4000].payload.rfind("[0]", 0), 0u);
  EXPECT_EQ(buffer[4999].payload.rfind("[999]", 0), 0u);
  EXPECT_EQ(buffer[3999].payload, "old");
}

TEST(WebDavChecks, FormProblemsInOrder) {
  const AppLocalizations& t = currentAppLocalizations();
  struct Case {
    QString uri, user, password;
    std::optional<tools::DavField> field;
  };
  // One problem is reported at a time, in the order address, user, password, so an empty form
  // names the address. An address needs an http or https scheme; a bare host and ftp are refused.
  const std::vector<Case> cases{
      {"", "", "", tools::DavField::uri},
      {"ftp://dav.example.com/", "me", "pw", tools::DavField::uri},
      {"dav.example.com", "me", "pw", tools::DavField::uri},
      {"https://dav.example.com/", "", "", tools::DavField::user},
      {"https://dav.example.com/", "me", "", tools::DavField::password},
      {"https://dav.example.com/remote.php/dav", "me", "pw", std::nullopt},
      {"http://127.0.0.1:8080", "me", "pw", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri.toStdString());
    const auto p = tools::davFormProblem(c.uri, c.user, c.password, t);
    EXPECT_EQ(p ? std::optional(p->field) : std::nullopt, c.field);
  }
  EXPECT_EQ(tools::davFormProblem("", "", "", t)->message, t.addressTip());
  EXPECT_EQ(tools::davFormProblem("https://h/", "", "", t)->message, t.emptyTip(t.account()));
  EXPECT_TRUE(tools::davAddressWithoutTls("http://h/"));
  EXPECT_FALSE(tools::davAddressWithoutTls("https://h/"));
  // Editing an account keeps its file name although the form does not pass one; a new account
  // starts with backup.zip.
  std::optional<DAVProps> edited = DAVProps{};
  edited->fileName = "mine.zip";
  EXPECT_EQ(tools::davAccountOf("https://h/", "u", "p", edited).fileName, "mine.zip");
  EXPECT_EQ(tools::davAccountOf("https://h/", "u", "p", std::nullopt).fileName, "backup.zip");
}

TEST(WebDavChecks, BackupNameIsOneFile) {
  const AppLocalizations& t = currentAppLocalizations();
  // The length limit counts UTF-8 bytes, not characters: U+044F takes two bytes, so 128 of them
  // make 256 and are refused, while 255 one-byte letters still pass.
  for (const QString& bad : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral(".."),
                             QStringLiteral("."), QStringLiteral("a\u0001b"), QStringLiteral(""),
                             QStringLiteral("   "), QStringLiteral("\t"),
                             QString(256, u'x'), QString(128, QChar(0x044F))})
    EXPECT_TRUE(tools::backupNameIssue(bad, t)) << bad.toStdString();
  for (const QString& good : {QStringLiteral("backup.zip"), QStringLiteral("my backup 2026.zip"), QString(255, u'x'),
                              QStringLiteral("резерв.zip")})
    EXPECT_FALSE(tools::backupNameIssue(good, t)) << good.toStdString();
  EXPECT_EQ(tools::backupNameIssue(QStringLiteral("   "), t), t.emptyTip(t.file()));
  EXPECT_FALSE(tools::withBackupName(std::nullopt, "x.zip"));
}

DAVProps account(std::string uri, std::string password = "pw", std::string file = "backup.zip") {
  DAVProps p;
  p.uri = std::move(uri);
  p.user = "me";
  p.password = std::move(password);
  p.fileName = std::move(file);
  return p;
}

TEST(DavConnection, OnlyTheNewestCheckLands) {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  // One completer per ping, in the order the pings start, so the test can answer the checks in
  // whatever order it likes.
  std::vector<Completer<bool>> pending;
  int pings = 0;
  auto controller = std::make_shared<tools::DAVConnectionController>([&](DAVClient&) {
    ++pings;
    pending.emplace_back();
    return pending.back().task();
  });
  int told = 0;
  controller->setListener([&told] { ++told; });
  auto first = controller->update(account("https://a.example/"));
  // Runs the first update up to its ping, so that pending[0] belongs to account a before the
  // second update starts.
  vs.runUntilIdle();
  EXPECT_EQ(controller->value(), std::nullopt);
  auto second = controller->update(account("https://b.example/"));
  vs.runUntilIdle();
  pending[1].complete(false);
  vs.runUntilIdle();
  EXPECT_EQ(controller->value(), std::optional(false));
  // The overtaken check answers last and with the opposite result. If it landed, account b would
  // show the outcome of account a.
  pending[0].complete(true);
  vs.runUntilIdle();
  EXPECT_EQ(controller->value(), std::optional(false));
  waitFor(first);
  waitFor(second);

  SCOPED_TRACE("a new file name checks nothing; a new password checks again");
  // The file name plays no part in the connection, so the earlier result stays and no ping is
  // sent.
  auto renamed = controller->update(account("https://b.example/", "pw", "other.zip"));
  waitFor(renamed);
  EXPECT_EQ(pings, 2);
  EXPECT_EQ(controller->value(), std::optional(false));
  EXPECT_TRUE(controller->client());
  auto repass = controller->update(account("https://b.example/", "new"));
  vs.runUntilIdle();
  EXPECT_EQ(pings, 3);
  // The old result belonged to the old password, so the value is unknown again until the third
  // ping answers.
  EXPECT_EQ(controller->value(), std::nullopt);

  SCOPED_TRACE("after dispose a late answer changes nothing");
  controller->dispose();
  pending[2].complete(true);
  // The update still runs to its end after dispose(), so waiting on it does not hang; its answer
  // is just not stored.
  waitFor(repass);
  EXPECT_EQ(controller->value(), std::nullopt);
}

TEST(DavConnection, NoAccountIsFalseWithoutAClient) {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  // Throws if called, so a ping made without an account would not go unnoticed.
  tools::DAVConnectionController controller([](DAVClient&) -> Task<bool> { throw std::logic_error("no ping expected"); });
  auto checking = controller.update(std::nullopt);
  waitFor(checking);
  // No account is a settled false, unlike the empty value during a check.
  EXPECT_EQ(controller.value(), std::optional(false));
  EXPECT_FALSE(controller.client());
}

}  // namespace
}  // namespace quorvex
