/*
 * Checks how views reach their localisation through a scope attached to a root object, how a
 * language change travels from the scope to the shared l10n state and its listeners, and how the
 * toolkit's own texts are answered from the application's messages. The scope resolves a requested
 * locale to a supported one before loading, so its resolved locale can differ from the request.
 * The text tests run with nothing loaded and therefore compare English.
 */
#include "app/l10n/app_ui_localizations.h"
#include "app/l10n/intl.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/message_lookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace quorvex {
namespace {

// Setting a scope's locale writes the shared default locale and catalogue, which would otherwise
// leak into the English comparisons below.
class L10nScopeTest : public ::testing::Test {
 protected:
  void SetUp() override { l10n::resetForTesting(); }
  void TearDown() override { l10n::resetForTesting(); }
};

// The lookup climbs the QObject parent chain, so an object two levels below the root finds the
// scope, and one outside the tree does not. For the latter, maybeOf returns null while of throws,
// so callers choose according to whether a scope is guaranteed.
TEST_F(L10nScopeTest, ViewsFindTheScopeOfTheirRoot) {
  QObject root;
  QObject* child = new QObject(&root);
  QObject* grandChild = new QObject(child);
  QObject outsider;
  // Held by pointer so it can be destroyed while the tree is still alive; the last check then
  // shows that the root keeps no dangling reference to it.
  auto scope = std::make_unique<LocalizationScope>();
  scope->attachTo(&root);
  EXPECT_EQ(LocalizationScope::find(grandChild), scope.get());
  EXPECT_NE(AppLocalizations::maybeOf(grandChild), nullptr);
  EXPECT_EQ(AppLocalizations::maybeOf(&outsider), nullptr);
  EXPECT_THROW(AppLocalizations::of(&outsider), std::logic_error);
  scope.reset();
  EXPECT_EQ(LocalizationScope::find(grandChild), nullptr);
}

TEST_F(L10nScopeTest, LanguageChangeLoadsOnceAndNotifies) {
  LocalizationScope scope;
  int changes = 0;
  // A lambda connected without a context object runs directly inside the emit, so the counter is
  // current as soon as setLocale returns.
  QObject::connect(&scope, &LocalizationScope::localeChanged, [&changes] { ++changes; });
  scope.setLocale(l10n::getLocaleForString(QStringLiteral("ja")));
  EXPECT_EQ(scope.resolvedLocale().toString(), QStringLiteral("ja"));
  EXPECT_EQ(l10n::defaultLocale(), QStringLiteral("ja"));
  // Repeating the current locale must stay silent, or listeners would refresh for nothing; the
  // count remains 1.
  scope.setLocale(l10n::getLocaleForString(QStringLiteral("ja")));
  EXPECT_EQ(changes, 1);
  // The request is resolved to "zh_CN" first and that is what gets loaded. Loading "zh_TW" as it
  // stands would leave no current catalogue.
  scope.setLocale(l10n::getLocaleForString(QStringLiteral("zh_TW")));
  EXPECT_EQ(scope.resolvedLocale().toString(), QStringLiteral("zh_CN"));
  EXPECT_EQ(l10n::currentCatalogue()->localeName(), QStringLiteral("zh_CN"));
  EXPECT_EQ(changes, 2);
  // Following the system always lands on a supported locale.
  scope.setLocale(std::nullopt);
  // The system language depends on the machine, so the test can require a supported result but no
  // particular one.
  EXPECT_TRUE(l10n::isSupportedLocale(scope.resolvedLocale()));
}

// Each toolkit text is compared with the application accessor of the same name, which exposes a
// forwarder wired to the wrong key.
TEST_F(L10nScopeTest, ToolkitTextsForwardToTheAppKeys) {
  const AppLocalizations app;
  // Static: GCC 12 -O2 takes the (empty) copied member for uninitialised
  // memory when its address goes to the accessor.
  static const AppUiLocalizations ui(app);
  const std::pair<QString, QString> pairs[] = {
      {ui.back(), app.back()},           {ui.cancel(), app.cancel()},       {ui.clearSearch(), app.clearSearch()},
      {ui.close(), app.close()},         {ui.copy(), app.copy()},           {ui.cut(), app.cut()},
      {ui.dialog(), app.dialog()},       {ui.hidePassword(), app.hidePassword()}, {ui.more(), app.more()},
      {ui.noSearchResults(), app.noSearchResults()}, {ui.paste(), app.paste()}, {ui.reset(), app.reset()},
      {ui.search(), app.search()},       {ui.select(), app.select()},       {ui.selectAll(), app.selectAll()},
      {ui.showLess(), app.showLess()},   {ui.showMore(), app.showMore()},   {ui.showPassword(), app.showPassword()},
      {ui.sort(), app.sort()},           {ui.submit(), app.submit()},
  };
  for (const auto& [a, b] : pairs) EXPECT_EQ(a, b);
  // Literal anchors: the pairs above would also agree if both sides returned the same wrong text.
  EXPECT_EQ(ui.showLess(), QStringLiteral("Collapse"));
  EXPECT_EQ(ui.noSearchResults(), QStringLiteral("No matching results"));
}

// The toolkit answers English on its own only where no scope was placed;
// those answers must be the English catalogue's, text for text.
TEST_F(L10nScopeTest, ToolkitEnglishFallbackMatchesTheCatalogue) {
  // The braces matter: with empty parentheses inside, this line would declare a function instead
  // of an object.
  const AppUiLocalizations app(AppLocalizations{});
  const ui::UiLocalizations& a = app;
  const ui::UiLocalizations& e = ui::UiLocalizations::english();
  using Text = QString (ui::UiLocalizations::*)() const;
  // Base-class member pointers let one list drive both objects, with virtual dispatch choosing the
  // implementation at the call. The list is kept by hand, so a new toolkit text goes unchecked
  // until it is added here.
  const Text texts[] = {&ui::UiLocalizations::back,         &ui::UiLocalizations::cancel,
                        &ui::UiLocalizations::clearSearch,  &ui::UiLocalizations::close,
                        &ui::UiLocalizations::copy,         &ui::UiLocalizations::cut,
                        &ui::UiLocalizations::dialog,       &ui::UiLocalizations::hidePassword,
                        &ui::UiLocalizations::more,         &ui::UiLocalizations::noSearchResults,
                        &ui::UiLocalizations::paste,        &ui::UiLocalizations::reset,
                        &ui::UiLocalizations::search,       &ui::UiLocalizations::select,
                        &ui::UiLocalizations::selectAll,    &ui::UiLocalizations::showLess,
                        &ui::UiLocalizations::showMore,     &ui::UiLocalizations::showPassword,
                        &ui::UiLocalizations::sort,         &ui::UiLocalizations::submit};
  for (Text t : texts) EXPECT_EQ((e.*t)(), (a.*t)());
}

}  // namespace
}  // namespace quorvex
