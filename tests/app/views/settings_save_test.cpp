// A setting changed through its control whose save fails: the user is told
// once, in their language, and the control shows what the file holds.
#include "app/common/preferences.h"
#include "app/common/task_wait.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/models/config.h"
#include "app/providers/actions/settings_saver.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/views/cell_field.h"
#include "app/views/forms/config_items.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvex::views {
namespace {

// A file on a full disk: every write fails with the system's reason.
class FullDiskStorage final : public PreferencesStorage {
 public:
  // The one switch behind the write results and the reason given for them, so the two agree. It
  // starts true: a test has to clear it before a save can succeed.
  bool full = true;
  Json file = Json::object();
  Task<Json> getAll() override { return Task<Json>::fromValue(file); }
  // A refused write returns before it touches `file`, so what was stored last stays there to
  // compare the control with.
  Task<bool> setValue(std::string key, Json value) override {
    if (full) return Task<bool>::fromValue(false);
    file[key] = std::move(value);
    return Task<bool>::fromValue(true);
  }
  Task<bool> remove(std::string) override { return Task<bool>::fromValue(!full); }
  Task<bool> clear() override { return Task<bool>::fromValue(!full); }
  std::optional<std::string> lastWriteFailure() const override {
    return full ? std::optional<std::string>("No space left on device") : std::nullopt;
  }
};

struct settings_save : ::testing::Test {
  settings_save() {
    // Set before configProvider is read below, since the saver is handed that value as its
    // starting Config and has to have something to go back to.
    cells.notifier(state::patchDirarConfigProvider).setValue(PatchDirarConfig{});
    SettingsSaverEnvironment env;
    env.save = [this](const Config& c) { return prefs.saveConfig(c); };
    env.lastFailure = [this] { return prefs.lastSaveFailure(); };
    env.tell = [this](const std::string& text) { told.push_back(text); };
    saver = std::make_unique<SettingsSaver>(cells, cells.read(state::configProvider), std::move(env));
    toggle.reset(toggleRow(cellField(cells, state::patchDirarConfigProvider, &PatchDirarConfig::allowLan),
                           [](const AppLocalizations& t) { return t.allowLan(); }));
  }
  // The loaded language outlives the fixture, so English is put back here; otherwise the Russian
  // test would leave its language to whichever test runs next.
  ~settings_save() override { AppLocalizations::load(l10n::Locale{"en", {}, std::nullopt}); }

  // Calls the row's own callback, the path a tap would end in. std::get throws if the row is of
  // another kind.
  void flip(bool on) { std::get<ListItem::ToggleAction>(toggle->item()->action()).onChanged(on); }
  bool saved() { return waitFor(saver->save()); }
  // The whole Config lies under one key as JSON text, hence the second parse. Gives nullopt until
  // a first save has succeeded.
  std::optional<Json> storedConfig() const {
    auto it = storage->file.find("quorvex.config");
    if (it == storage->file.end()) return std::nullopt;
    return Json::parse(it->get<std::string>());
  }

  ui::ScopedVirtualClock clock;
  // Members go in reverse order: the toggle and the saver, which use the cells and the
  // preferences, are destroyed before them.
  state::Container cells;
  std::shared_ptr<FullDiskStorage> storage = std::make_shared<FullDiskStorage>();
  Preferences prefs{storage};
  std::vector<std::string> told;
  std::unique_ptr<SettingsSaver> saver;
  std::unique_ptr<ConfigToggleItem> toggle;
};

TEST_F(settings_save, AFailedSaveIsToldOnceAndTheControlShowsWhatIsStored) {
  AppLocalizations::load(l10n::Locale{"en", {}, std::nullopt});
  flip(true);
  EXPECT_TRUE(toggle->value());
  EXPECT_FALSE(saved());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "The settings could not be saved (No space left on device). The change was undone.");
  EXPECT_FALSE(toggle->value());
  EXPECT_FALSE(cells.read(state::patchDirarConfigProvider).allowLan);

  // Still full: the next failure is not told again.
  flip(true);
  EXPECT_FALSE(saved());
  EXPECT_EQ(told.size(), 1u);
  EXPECT_FALSE(toggle->value());

  // Room again: the change is stored and stays.
  storage->full = false;
  // The failed save put the control back to off, so the change has to be made again.
  flip(true);
  EXPECT_TRUE(saved());
  EXPECT_TRUE(toggle->value());
  ASSERT_TRUE(storedConfig());
  EXPECT_EQ((*storedConfig())["patchDirarConfig"]["allow-lan"], true);

  // Full once more: told anew, and back to what the file now holds.
  storage->full = true;
  flip(false);
  EXPECT_FALSE(saved());
  // The save that succeeded in between ended the silence, so the count goes from 1 to 2.
  EXPECT_EQ(told.size(), 2u);
  // Back to on, the value stored last, and not to the off the fixture began with.
  EXPECT_TRUE(toggle->value());
  EXPECT_EQ((*storedConfig())["patchDirarConfig"]["allow-lan"], true);
}

TEST_F(settings_save, TheMessageIsInTheUsersLanguage) {
  AppLocalizations::load(l10n::Locale{"ru", {}, std::nullopt});
  flip(true);
  EXPECT_FALSE(saved());
  ASSERT_EQ(told.size(), 1u);
  // The reason in brackets comes from the storage and is passed on as it is; the sentence around
  // it is translated.
  EXPECT_EQ(told[0], "Не удалось сохранить настройки (No space left on device). Изменение отменено.");
  EXPECT_FALSE(toggle->value());
}

}  // namespace
}  // namespace quorvex::views
