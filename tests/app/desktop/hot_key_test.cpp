/*
 * Checks how bindings held in state become registrations with a native key library, and how
 * presses come back as actions. Both ends are replaced: setHotKeys records each list it is handed
 * and returns the failures a test has chosen, and the presses stream plays the keyboard. Bindings
 * and the recording flag go in through the container, and failures are read back from it. The
 * manager is built on that container, so a test that swaps it has to do so before start().
 */
#include "app/manager/hot_key_manager.h"

#include "app/common/task_wait.h"
#include "tests/app/desktop/desktop_fixture.h"

namespace quorvex::testing {
namespace {

HotKeyAction bound(HotAction action, std::uint32_t key, std::vector<KeyboardModifier> modifiers) {
  HotKeyAction a;
  a.action = action;
  a.key = key;
  for (auto m : modifiers) a.modifiers.insert(m);
  return a;
}

struct HotKeyTest : DesktopFixture {
  std::vector<std::vector<HotKeySpec>> registrations;
  std::function<Task<std::vector<HotKeyFailure>>(const std::vector<HotKeySpec>&)> answer;
  StreamController<std::uint32_t> presses;
  std::vector<HotAction> ran;
  std::unique_ptr<HotKeyManager> manager;

  void start() {
    HotKeyManagerEnvironment env;
    env.setHotKeys = [this](std::vector<HotKeySpec> specs) {
      registrations.push_back(specs);
      // With no answer set, the empty failure list says that each combination was accepted.
      if (answer) return answer(specs);
      return Task<std::vector<HotKeyFailure>>::fromValue({});
    };
    env.hotKeyEvents = [this] { return presses.stream(); };
    env.runAction = [this](HotAction a) { ran.push_back(a); };
    manager = std::make_unique<HotKeyManager>(*container, std::move(env));
    settle();
  }
  void bind(quorvex::HotKeyActions list) {
    edit(state::hotKeyActionsProvider, [list](auto) { return list; });
  }
  std::map<HotAction, std::string> failures() { return *container->read(state::hotKeyFailuresProvider); }
  void TearDown() override {
    // The manager goes first, because the base teardown destroys the container it was built on.
    manager.reset();
    DesktopFixture::TearDown();
  }
};

TEST_F(HotKeyTest, OnlyCombinationsWithAModifierAreRegisteredAndRecordingPausesThem) {
  bind({bound(HotAction::start, 0x70014, {KeyboardModifier::control, KeyboardModifier::alt}),
        bound(HotAction::view, 0x70015, {})});
  start();
  ASSERT_EQ(registrations.size(), 1u);
  ASSERT_EQ(registrations[0].size(), 1u);
  EXPECT_EQ(registrations[0][0].action, 0u);
  EXPECT_EQ(registrations[0][0].modifiers, (std::vector<HotKeyModifier>{HotKeyModifier::control, HotKeyModifier::alt}));
  EXPECT_TRUE(failures().empty());  // the unmodified binding is not marked either

  answer = [](const std::vector<HotKeySpec>& s) {
    std::vector<HotKeyFailure> f;
    // A failure names a position in the list just sent. That list holds one entry, so 40 is
    // dropped, and of the two messages for position 0 the later one stays.
    if (!s.empty()) f = {{0, "taken"}, {0, "taken twice"}, {40, "out of range"}};
    return Task<std::vector<HotKeyFailure>>::fromValue(f);
  };
  edit(state::hotKeyRecordingProvider, [](bool) { return true; });
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_TRUE(registrations[1].empty());
  EXPECT_TRUE(failures().empty());  // not published while recording
  edit(state::hotKeyRecordingProvider, [](bool) { return false; });
  ASSERT_EQ(registrations.size(), 3u);
  EXPECT_EQ(failures(), (std::map<HotAction, std::string>{{HotAction::start, "taken twice"}}));
}

TEST_F(HotKeyTest, AFailingLibraryMarksEveryWantedCombination) {
  answer = [](const std::vector<HotKeySpec>&) {
    return Task<std::vector<HotKeyFailure>>::fromError(
        std::make_exception_ptr(StateError("the native library is not initialised")));
  };
  bind({bound(HotAction::start, 0x70014, {KeyboardModifier::control}),
        bound(HotAction::exit, 0x70015, {KeyboardModifier::shift})});
  start();
  const auto f = failures();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_NE(f.at(HotAction::exit).find("not initialised"), std::string::npos);
}

TEST_F(HotKeyTest, PressesRunTheirActionAndOutOfRangeOnesNothing) {
  start();
  // The number is the action's position: 11 runs exit and 1 runs view, while 12 and -1, which
  // wraps to 4294967295, match nothing.
  presses.add(11);
  presses.add(12);
  presses.add(static_cast<std::uint32_t>(-1));
  presses.add(1);
  EXPECT_EQ(ran, (std::vector<HotAction>{HotAction::exit, HotAction::view}));
}

TEST_F(HotKeyTest, SafeModeRegistersNothing) {
  // safeMode is fixed by an override, so a new container is needed. It replaces the one from SetUp
  // before bind() and start() use it.
  container = std::make_unique<state::Container>([] {
    state::AppState seed;
    auto overrides = state::buildAppStateOverrides(seed);
    overrides.push_back({&state::safeModeProvider, [] { return std::any(true); }});
    return overrides;
  }());
  bind({bound(HotAction::start, 0x70014, {KeyboardModifier::control})});
  start();
  presses.add(0);
  // Not even an empty list is sent, unlike the pause during recording.
  EXPECT_TRUE(registrations.empty());
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace quorvex::testing
