/*
 * Checks the wording a user sees for shortcuts, failures, delay results, locales, hot key actions
 * and pages, each against an exact expected text. Error cases wrap a value in an exception_ptr,
 * the form userFacingErrorMessage takes. That function is tested in two forms: one is given the
 * localizations and returns a QString, the other uses the language in force and returns a
 * std::string. The English literals hold while English is in force, so a test that loads another
 * language has to load English again before it ends.
 */
#include "app/localized_labels.h"
#include "app/manager/shortcut_labels.h"

#include "app/common/app_exception.h"
#include "app/core/core_method.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/net/http_client.h"
#include "app/net/release.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/custom_import_action.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Built by inserting one modifier at a time, so a case may list them in any order; the order in
// the label has to come from ShortcutLabels.
KeyboardModifiers mods(std::initializer_list<KeyboardModifier> list) {
  KeyboardModifiers m;
  for (auto k : list) m.insert(k);
  return m;
}

TEST(ShortcutLabels, KeysAndModifierOrder) {
  using K = KeyboardModifier;
  struct Case {
    KeyboardModifiers modifiers;
    std::uint32_t key;
    std::string text;
  };
  // The first two rows list modifiers out of label order: shift, control must still read
  // Ctrl+Shift, and meta, fn, alt, capsLock must read Fn, Caps Lock, Alt, Win. Two codes share the
  // name Enter. 0x700E9 has no name and falls back to its own value in lowercase hex. The digit 0
  // follows 9 rather than preceding 1: 1 is 0x7001E, and nine further on is 0x70027.
  const Case cases[] = {
      {mods({K::shift, K::control}), 0x7003A, "Ctrl+Shift+F1"},
      {mods({K::meta, K::fn, K::alt, K::capsLock}), 0x70004, "Fn+Caps Lock+Alt+Win+A"},
      {{}, 0x70058, "Enter"},
      {{}, 0x70028, "Enter"},
      {{}, 0x700E9, "0x700e9"},
      {{}, 0x70027, "0"},
      {{}, 0x7001E, "1"},
      {{}, 0x7001D, "Z"},
      {{}, 0x70062, "Num 0"},
      {{}, 0x70059, "Num 1"},
      {{}, 0x70073, "F24"},
      {{}, 0x70045, "F12"},
      {{}, 0xC00CD, "Play/Pause"},
      {{}, 0x7007F, "Mute"},
      {{}, 0x70052, "\u2191"},
  };
  // std::hex makes a failing key print the way it is written in the table.
  for (const auto& c : cases) EXPECT_EQ(ShortcutLabels::text(c.modifiers, c.key), c.text) << std::hex << c.key;
}

TEST(ShortcutLabels, HotKeyChecks) {
  using K = KeyboardModifier;
  // Fn or Caps Lock alone does not turn A into a hot key, while meta does. A modifier with no key
  // at all is refused too.
  EXPECT_FALSE(isValidHotKey(mods({K::fn}), 0x70004u));
  EXPECT_FALSE(isValidHotKey(mods({K::capsLock}), 0x70004u));
  EXPECT_TRUE(isValidHotKey(mods({K::meta}), 0x70004u));
  EXPECT_FALSE(isValidHotKey(mods({K::control}), std::nullopt));
  EXPECT_TRUE(isModifierKey(0x700E4));  // right control
  EXPECT_TRUE(isModifierKey(0x70039));  // caps lock
  EXPECT_FALSE(isModifierKey(0x70004));
}

TEST(Labels, ErrorMessagesByRule) {
  const AppLocalizations& t = currentAppLocalizations();
  // The parameter is taken by value with its own type, so make_exception_ptr keeps the concrete
  // class. Passing a base class here would slice the exception and a different message rule would
  // apply.
  auto text = [&](auto e) { return userFacingErrorMessage(std::make_exception_ptr(e), t).toStdString(); };
  // A code without a sentence of its own shows the message it came with. The two rule_set codes
  // replace theirs, here "x", with a fixed sentence.
  EXPECT_EQ(text(CoreMethodException("config_rejected", "line 3: bad key")), "line 3: bad key");
  EXPECT_EQ(text(CoreMethodException("rule_set_empty", "x")), "The rule set has no usable entries");
  EXPECT_EQ(text(CoreMethodException("rule_set_invalid", "x")), "This mrs file cannot be read");
  EXPECT_EQ(text(FormatException("Unexpected character at 4")), "Unexpected character at 4");
  EXPECT_EQ(text(MessageException("script did not return a configuration object")),
            "script did not return a configuration object");
  // Cancelled outcomes have nothing to show.
  EXPECT_EQ(text(TaskCancelled()), "");
  EXPECT_EQ(text(ImportCancelledException()), "");
  EXPECT_EQ(text(HttpFailure(HttpFailureKind::cancel, "x")), "");
  // Unlike the cancelled outcomes above, an abandoned task is shown, with its own text.
  EXPECT_EQ(text(TaskAbandoned()), TaskAbandoned().what());
  // The app update: not verified, or not stored; a network failure stays one.
  EXPECT_EQ(text(ReleaseNotVerifiedException("Quorvex.exe")), "The downloaded update could not be verified.");
  // The detail in the exception, here a path, gives way to the fixed sentence.
  EXPECT_EQ(text(UpdateDownloadFailedException("cannot create /x")), "The update could not be downloaded.");
  EXPECT_EQ(userFacingErrorMessage(std::make_exception_ptr(UpdateDownloadFailedException("cannot create /x"))),
            "The update could not be downloaded.");
  EXPECT_EQ(userFacingErrorMessage(std::make_exception_ptr(ReleaseNotVerifiedException("Quorvex.exe"))),
            "The downloaded update could not be verified.");
}

// A failure of the core itself reads as the user's sentence in the language
// in force, through both message functions; its debug form never shows.
TEST(Labels, CoreFailuresSpeakTheUsersLanguage) {
  // Three forms of the same condition: a call made while the core is not running, a start that
  // failed with a nested cause, and a stop that failed. Each has to give the same sentence, and
  // the nested timeout text must not come through.
  const std::exception_ptr failures[] = {
      std::make_exception_ptr(CoreMethodException(kCoreNotRunningCode, kCoreNotRunningText)),
      std::make_exception_ptr(DesktopCoreFailure("start_failed", DesktopCorePhase::starting, 1, std::nullopt,
                                                 std::nullopt, std::nullopt, std::nullopt,
                                                 std::make_exception_ptr(std::runtime_error("Core transport open timed out")))),
      std::make_exception_ptr(DesktopCoreFailure("stop_failed", DesktopCorePhase::stopping, 4)),
  };
  // English comes last because the checks after the loop compare with English text.
  for (const char* locale : {"ru", "en"}) {
    // Loading also puts the locale in force: the second check below passes no localizations and
    // still expects this locale's sentence.
    const AppLocalizations t = AppLocalizations::load({QString::fromLatin1(locale), {}, {}});
    for (const auto& failure : failures) {
      EXPECT_EQ(userFacingErrorMessage(failure, t), t.memoryCoreNotRunning()) << locale;
      EXPECT_EQ(userFacingErrorMessage(failure), t.memoryCoreNotRunning().toStdString()) << locale;
    }
  }
  EXPECT_EQ(userFacingErrorMessage(failures[0], currentAppLocalizations()).toStdString(), "Core is not running");
  // Other core codes keep their message.
  EXPECT_EQ(userFacingErrorMessage(std::make_exception_ptr(CoreMethodException("config_rejected", "line 3"))), "line 3");
}

TEST(Labels, DelayAndLocaleLabels) {
  const AppLocalizations& t = currentAppLocalizations();
  // Neither value is a delay in milliseconds: -1 stands for a timeout and 0 for any other failure.
  EXPECT_EQ(delayFailureText(-1, t).toStdString(), "Timeout");
  EXPECT_EQ(delayFailureText(0, t).toStdString(), "Failed");
  // Plain "de" is shown as its code, while "zh" with the region CN has a readable name.
  EXPECT_EQ(label(l10n::Locale{"de", "", std::nullopt}).toStdString(), "de");
  EXPECT_EQ(label(l10n::Locale{"zh", "", QStringLiteral("CN")}).toStdString(), "Simplified Chinese");
  EXPECT_EQ(label(HotAction::view).toStdString(), "Show/Hide");
  EXPECT_EQ(label(PageLabel::dns).toStdString(), "DNS queries");
}

}  // namespace
}  // namespace quorvex
