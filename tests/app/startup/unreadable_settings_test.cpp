// The start-up question about a settings file that cannot be read: the
// answer that keeps the file goes on with the defaults and writes nothing;
// the other sets the file aside and closes the app.
#include "app/bootstrap.h"
#include "app/common/preferences.h"
#include "app/common/task_wait.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/settings_saver.h"
#include "app/providers/state/settings_cells.h"
#include "tests/support/recording_dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quorvex {
namespace {

struct UnreadableSettings : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // Each test is a process of its own: the store opens over this folder.
    qputenv("QUORVEX_DATA_HOME", root.path().toUtf8());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    bootstrap().hooks.exitWithoutSaving = [this]() -> Task<void> {
      ++exits;
      co_return;
    };
  }
  QString file() const { return root.filePath("shared_preferences.json"); }
  QByteArray onDisk() const {
    QFile f(file());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QStringList asides() const { return QDir(root.path()).entryList({"shared_preferences.unreadable-*"}, QDir::Files); }

  QTemporaryDir root;
  const QByteArray bytes = R"({"quorvex.config": "{\"appSettingProps\": {\"locale\": \"fr\"}}", "quorvex.version": nu)";
  testing_support::ScopedDialogs dialogs;
  int exits = 0;
};

TEST_F(UnreadableSettings, KeepingTheFileGoesOnWithDefaultsAndSavesNothing) {
  dialogs->messageAnswer = false;
  waitFor(bootstrap().handleFailedPreference());
  ASSERT_EQ(dialogs->messages.size(), 1u);
  const AppLocalizations& texts = currentAppLocalizations();
  EXPECT_EQ(dialogs->messages[0].body, texts.preferencesUnreadable());
  EXPECT_EQ(dialogs->messages[0].options.title, texts.tip());
  EXPECT_EQ(exits, 0) << "the app goes on";
  EXPECT_TRUE(preferences().unavailable());

  // A save on the way out (the exit's, or a changed setting's) leaves the file and tells nothing.
  state::Container cells;
  SettingsSaverEnvironment env;
  int saves = 0;
  env.save = [&](const Config&) {
    ++saves;
    return Task<bool>::fromValue(true);
  };
  env.tell = [&](const std::string& text) { dialogs->banners.push_back(QString::fromStdString(text)); };
  env.writable = [] { return !preferences().unavailable(); };
  SettingsSaver saver(cells, cells.read(state::configProvider), env);
  Config changed = cells.read(state::configProvider);
  changed.appSettingProps.developerMode = !changed.appSettingProps.developerMode;
  state::writeConfig(cells, changed);
  EXPECT_FALSE(waitFor(saver.save()));
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(dialogs->banners.empty());
  EXPECT_EQ(onDisk(), bytes);
  EXPECT_TRUE(asides().empty());
}

TEST_F(UnreadableSettings, SettingTheFileAsideClosesTheAppAndKeepsItsBytes) {
  dialogs->messageAnswer = true;
  waitFor(bootstrap().handleFailedPreference());
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(onDisk(), "<missing>");
  const QStringList kept = asides();
  ASSERT_EQ(kept.size(), 1);
  QFile aside(root.filePath(kept.front()));
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), bytes);
}

}  // namespace
}  // namespace quorvex
