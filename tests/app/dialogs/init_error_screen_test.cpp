#include "app/dialogs/init_error_screen.h"

#include "app/bootstrap.h"
#include "app/common/app_exception.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/theme.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/app/dialogs/dialogs_test_util.h"
#include "tests/support/app_dirs.h"

namespace quorvex {
namespace {

// Reads the button's own control state, which is kept apart from QWidget::isEnabled().
bool enabled(const ui::LabelButton* b) { return !b->states().has(ui::ControlState::disabled); }

// Holds one error screen in its own window. It sets the process-wide root navigator back to null
// when it goes, so a test may build several in turn but not two at once.
struct Screen {
  Screen(InitErrorActions actions, InitFailureKind kind = InitFailureKind::general,
         const QString& error = "boom: config.yaml", const QString& path = {}) {
    // The fixed stack text is what the clipboard checks expect to find again.
    app = showInitErrorApp(host.get(), error, "#0 main\n#1 run", std::move(actions), std::nullopt, kind, path);
    host->resize(680, 580);
    host->show();
    screen = dialogs_test::findView<InitErrorScreen>(app);
  }
  ~Screen() { ui::Navigator::setRoot(nullptr); }
  ui::AlertRoute* alert() const {
    auto* nav = ui::Navigator::root();
    return nav ? dynamic_cast<ui::AlertRoute*>(nav->currentRoute()) : nullptr;
  }
  // Answers the confirmation that Clear data asks.
  void answer(bool confirm) {
    // The confirmation must be in place before it can be answered. A failed assertion leaves only
    // this helper, not the calling test.
    clock->pumpUntilIdle(ui::alert_test::kFrame);
    ASSERT_TRUE(alert());
    EXPECT_EQ(static_cast<ui::AlertDialog*>(alert()->dialog())->title()->text(), "Clear data");
    // Closes the dialog with the answer directly, so no button has to be hit.
    ui::closeDialog(alert()->dialog(), confirm);
  }
  template <class F>
  bool runUntil(F done) {
    return dialogs_test::runFramesUntil(clock, std::move(done));
  }
  // Declared before the window, so it is there when the widgets are made and is destroyed after
  // them.
  ui::ScopedVirtualClock clock;
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  ui::OrmellApp* app = nullptr;
  InitErrorScreen* screen = nullptr;
};

TEST(InitErrorScreenTest, ADamagedDatabaseIsExplainedFirstAndItsRawTextStaysInTheDetails) {
  {
    // In a block of its own, so this screen is gone before the next one takes the root navigator.
    Screen general({});
    ASSERT_TRUE(general.screen);
    EXPECT_TRUE(general.screen->tipText().startsWith("Quorvex ran into an error while starting"));
  }
  const QString raw = "SqlError: file is not a database (in: PRAGMA user_version)";
  Screen s({}, InitFailureKind::databaseUnreadable, raw);
  ASSERT_TRUE(s.screen);
  // The tip has none of the raw error; the copied details below must still carry it for a report.
  EXPECT_EQ(s.screen->tipText(),
            "The app's database can't be read: it is damaged or is not a database file. Clearing the data deletes it "
            "together with all profiles and settings, then the app can start fresh.");
  s.screen->copyDetails();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "=== ERROR ===\n" + raw + "\n\n=== STACK TRACE ===\n#0 main\n#1 run");
}

TEST(InitErrorScreenTest, TheDataFolderNamesWhatClearingCouldNotMend) {
  QTemporaryDir home;
  const QString prefs = home.filePath("shared_preferences.json");
  EXPECT_EQ(dataFolderCause(home.path(), prefs).kind, InitFailureKind::general);
  // Hidden files are listed too, so a leftover probe with a leading dot would also be found.
  EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the write check left a file";

  // Makes a folder under the settings file's name, the state that must be recognised.
  ASSERT_TRUE(QDir().mkpath(prefs));
  const InitFailureCause folder = dataFolderCause(home.path(), prefs);
  EXPECT_EQ(folder.kind, InitFailureKind::settingsNotAFile);
  EXPECT_EQ(folder.path, QDir::toNativeSeparators(prefs));

  // A folder nothing can be written in, whoever asks (root included).
  const InitFailureCause readOnly = dataFolderCause("/proc/self", "/proc/self/shared_preferences.json");
  // The kernel lets no one create files under /proc, whereas a folder with its write bits removed
  // would still be writable for root.
  EXPECT_EQ(readOnly.kind, InitFailureKind::dataFolderReadOnly);
  EXPECT_EQ(readOnly.path, "/proc/self");
  // A missing folder is not taken for a read-only one.
  EXPECT_EQ(dataFolderCause(home.filePath("missing"), {}).kind, InitFailureKind::general);
}

TEST(InitErrorScreenTest, AReadOnlyFolderOrASettingsFolderIsNamedAndClearDataIsNotOffered) {
  struct Case {
    InitFailureKind kind;
    QString path;
    QString tip;
  };
  const std::vector<Case> cases{
      {InitFailureKind::dataFolderReadOnly, "/data/Quorvex",
       "The data folder /data/Quorvex is read-only, so the app can't save anything there. Make the folder writable, "
       "then start the app again. Clearing the data would not help; your profiles and settings are still there."},
      {InitFailureKind::settingsNotAFile, "/data/Quorvex/shared_preferences.json",
       "The settings file /data/Quorvex/shared_preferences.json is a folder, not a file, so the app can't save its "
       "settings. Move or rename that folder, then start the app again. Clearing the data would not help; your "
       "profiles are still there."}};
  // Clearing would delete the profiles and leave the cause in place, so in both cases the screen
  // must neither offer it nor do it.
  for (const Case& c : cases) {
    int clears = 0;
    Screen s({.clearData = [&]() -> Task<void> {
                ++clears;
                return Task<void>::done();
              },
              .exit = [] {}},
             c.kind, "Failed to save migrated preferences", c.path);
    ASSERT_TRUE(s.screen);
    EXPECT_EQ(s.screen->tipText(), c.tip);
    EXPECT_FALSE(s.screen->clearButton()->isVisible());
    EXPECT_TRUE(s.screen->copyButton()->isVisible() && s.screen->exitButton()->isVisible());
    // Called directly, past the hidden button: the method itself must refuse as well. The frames
    // pumped next give a confirmation time to appear.
    s.screen->clearData();
    s.clock->pumpUntilIdle(ui::alert_test::kFrame);
    EXPECT_FALSE(s.alert()) << "a confirmation to delete the profiles";
    EXPECT_EQ(clears, 0);
  }
  // The counterpart: with a damaged database clearing does help, so the button is there.
  Screen damaged({}, InitFailureKind::databaseUnreadable);
  EXPECT_TRUE(damaged.screen->clearButton()->isVisible());
}

TEST(InitErrorScreenTest, CopyPutsTheDetailsOnTheClipboardAndANewCopyRestartsTheNotice) {
  Screen s({});
  ASSERT_TRUE(s.screen);
  s.screen->copyDetails();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "=== ERROR ===\nboom: config.yaml\n\n=== STACK TRACE ===\n#0 main\n#1 run");
  ASSERT_TRUE(s.screen->notice());
  EXPECT_EQ(s.screen->notice()->text, "Copied successfully");
  EXPECT_TRUE(s.screen->notice()->visible);
  // The notice lasts 4 s from the latest copy. The second copy comes at 2.5 s, so at 6.4 s in all
  // only 3.9 s have passed since it and the notice still stands; a timer left from the first copy
  // would have hidden it at 4 s. After another 200 ms it is 4.1 s, and the notice goes.
  s.clock->pumpFor(std::chrono::milliseconds(2500));
  EXPECT_NEAR(s.screen->noticeOpacity(), 1.0, 1e-9);
  s.screen->copyDetails();
  s.clock->pumpFor(std::chrono::milliseconds(3900));
  EXPECT_TRUE(s.screen->notice()->visible);
  s.clock->pumpFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(s.screen->notice()->visible);
  // `visible` turns false first and the opacity follows over some frames, so the fade has to run
  // out before it is checked.
  s.clock->pumpUntilIdle();
  EXPECT_EQ(s.screen->noticeOpacity(), 0.0);
  // Copy stays usable while busy.
  EXPECT_TRUE(enabled(s.screen->copyButton()));
}

// Clear data carries the broom; the screen turns with the system while shown,
// its blocks and buttons made again in the new colours.
TEST(InitErrorScreenTest, ClearDataShowsTheBroomAndTheScreenFollowsTheSystemsBrightness) {
  // The palette belongs to the whole application, so it is saved here and put back at the end,
  // after the screen is gone.
  const QPalette before = QGuiApplication::palette();
  QPalette light = before;
  light.setColor(QPalette::Window, QColor(240, 240, 240));
  QGuiApplication::setPalette(light);
  {
    Screen s({});
    ASSERT_TRUE(s.screen);
    // Looks the button up at each call, because the one from before the colour change is replaced.
    // Without an icon it returns a null glyph.
    auto broomOf = [&] {
      // Not a Q_OBJECT: findChild would match any widget.
      for (QWidget* w : s.screen->clearButton()->findChildren<QWidget*>())
        if (auto* icon = dynamic_cast<ui::GlyphIcon*>(w)) return icon->glyph();
      return ui::GlyphPtr();
    };
    EXPECT_EQ(broomOf(), ui::Glyphs::broom());
    EXPECT_EQ(ui::Theme::peek(s.screen)->brightness(), ui::Brightness::light);
    // Takes one pixel near the left edge at half height, where the block's background is expected
    // rather than its text.
    auto blockColour = [&] {
      QWidget* block = s.screen->errorText();
      return block->grab().toImage().pixelColor(5, block->height() / 2);
    };
    EXPECT_EQ(blockColour(), ui::Theme::peek(s.screen)->colorScheme()->errorContainer.toQColor());

    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    QGuiApplication::setPalette(dark);
    // The palette change reaches the theme through the event loop, so the test waits for dark. The
    // events and frames after it let the rebuilt parts settle before colours are compared.
    s.runUntil([&] { return ui::Theme::peek(s.screen)->brightness() == ui::Brightness::dark; });
    QCoreApplication::processEvents();
    s.clock->pumpUntilIdle(ui::alert_test::kFrame);
    const ui::ColorScheme& now = *ui::Theme::peek(s.screen)->colorScheme();
    EXPECT_EQ(now.brightness, ui::Brightness::dark);
    EXPECT_EQ(blockColour(), now.errorContainer.toQColor());
    EXPECT_EQ(broomOf(), ui::Glyphs::broom());
    EXPECT_TRUE(enabled(s.screen->clearButton()));
    // A real click shows that the new button is connected, not merely drawn.
    QTest::mouseMove(s.screen->copyButton());
    QTest::mouseClick(s.screen->copyButton(), Qt::LeftButton);
    // The heading "=== ERROR ===" is 13 characters long.
    EXPECT_EQ(QGuiApplication::clipboard()->text().left(13), "=== ERROR ===");
  }
  QGuiApplication::setPalette(before);
}

TEST(InitErrorScreenTest, ALateNoticeTimerFindsNoScreen) {
  auto s = std::make_unique<Screen>(InitErrorActions{});
  s->screen->copyDetails();
  // Only the app goes; the clock stays, and with it the timer that the copy started. From here on
  // s->screen must not be used.
  delete s->app;
  // The 4 s timer comes due with the screen gone.
  s->clock->pumpFor(std::chrono::seconds(5));
  // Getting here without a crash is the whole check.
  SUCCEED();
}

TEST(InitErrorScreenTest, ClearDataAnsweredWithCancelChangesNothing) {
  int clears = 0, exits = 0;
  Screen s({.clearData = [&]() -> Task<void> {
              ++clears;
              return Task<void>::done();
            },
            .exit = [&] { ++exits; }});
  s.screen->clearData();
  s.answer(false);
  // The dialog leaves over some frames; the counts are read once it is gone, when a clear would
  // have begun.
  s.runUntil([&] { return !s.alert(); });
  EXPECT_EQ(clears, 0);
  EXPECT_EQ(exits, 0);
  EXPECT_FALSE(s.screen->busy());
}

TEST(InitErrorScreenTest, AFailingClearShowsTheErrorAndEnablesTheButtonsAgain) {
  int exits = 0;
  // Holds the clear open for as long as the test wants, so the busy state can be looked at before
  // the failure is delivered.
  Completer<void> gate;
  Screen s({.clearData = [&]() -> Task<void> { return gate.task(); }, .exit = [&] { ++exits; }});
  s.screen->clearData();
  s.answer(true);
  ASSERT_TRUE(s.runUntil([&] { return s.screen->busy(); }));
  EXPECT_FALSE(enabled(s.screen->clearButton()));
  EXPECT_FALSE(enabled(s.screen->exitButton()));
  // Copying touches no data, so it stays available while the clear runs.
  EXPECT_TRUE(enabled(s.screen->copyButton()));
  // A second clear while the first runs asks nothing.
  s.screen->clearData();
  s.clock->pumpUntilIdle(ui::alert_test::kFrame);
  EXPECT_FALSE(s.alert());
  // The exception's text becomes the end of the notice.
  gate.completeError(std::make_exception_ptr(std::runtime_error("database.sqlite is locked")));
  ASSERT_TRUE(s.runUntil([&] { return !s.screen->busy(); }));
  ASSERT_TRUE(s.screen->notice());
  EXPECT_EQ(s.screen->notice()->text, "Couldn't clear the data: database.sqlite is locked");
  EXPECT_TRUE(enabled(s.screen->clearButton()));
  EXPECT_TRUE(enabled(s.screen->exitButton()));
  // After a failure the app stays open, so the user can read the error and try again.
  EXPECT_EQ(exits, 0);
}

TEST(InitErrorScreenTest, ClearDataEmptiesPreferencesRemovesDatabaseAndProfilesKeepsLogsThenExits) {
  // The app looks its folders up once a process and keeps its preferences
  // open: a repeat of this test in the same process uses the same root,
  // emptied of what the last run left.
  static QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // True as well when the folder does not exist, as on the first run.
  ASSERT_TRUE(QDir(root.filePath("data")).removeRecursively());
  const QString data = testing::useAppDirsUnder(root, QCoreApplication::applicationDirPath());
  // Creates the parent folders too. A failed open ends only this helper, and the test goes on with
  // the failure recorded.
  auto write = [](const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write(data + "/shared_preferences.json", R"({"quorvex.config":"{}","quorvex.locale":"en"})");
  // Content that no database library could open: clearing has to work on just such a file.
  write(data + "/database.sqlite", "not really a database");
  write(data + "/profiles/1.yaml", "proxies: []\n");
  write(data + "/logs/app.log", "kept\n");
  int exitCode = -1;
  // The real clearing runs here; only the exit is replaced, as it would end the test process.
  Screen s({.clearData = [] { return clearAppData(); }, .exit = [&] { exitCode = 0; }});
  s.screen->clearData();
  s.answer(true);
  // Exit comes after the clear has finished, so once the code is 0 the files can be checked
  // without a further wait.
  ASSERT_TRUE(s.runUntil([&] { return exitCode == 0; }));
  EXPECT_FALSE(QFile::exists(data + "/database.sqlite"));
  EXPECT_FALSE(QDir(data + "/profiles").exists());
  EXPECT_TRUE(QFile::exists(data + "/logs/app.log"));
  QFile prefs(data + "/shared_preferences.json");
  // The settings file may be gone or merely emptied; both are fine as long as no "quorvex." key is
  // left in it.
  if (prefs.open(QIODevice::ReadOnly)) {
    const QByteArray text = prefs.readAll();
    EXPECT_FALSE(text.contains("quorvex.")) << text.toStdString();
  }
}

}  // namespace
}  // namespace quorvex
