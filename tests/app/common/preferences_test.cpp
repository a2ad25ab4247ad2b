/*
 * Runs the preferences store against real files in a temporary folder, with its tasks driven by a
 * virtual scheduler. Preferences turns typed calls into prefixed keys of one JSON file, and the
 * settings record is kept there as JSON text inside a string. Much of the file concerns damaged
 * input: the tests read the settings, call keepDamaged with the settings the app starts on, and
 * then save. After that, saves that change no setting stay in memory, and the first real change
 * writes everything held. A copy of the damaged file remains beside it.
 */
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/common/json_overflow.h"
#include "app/common/preferences.h"
#include "app/models/config.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

using namespace quorvex;
namespace fs = std::filesystem;

namespace {

// Member order matters: the scheduler must exist before scope installs it, and path before the
// store that is built from it. Destruction runs the other way round.
struct PreferencesFile : ::testing::Test {
  QTemporaryDir tmp;
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  // The "home" folder is not created here, so the first save has to create it.
  fs::path path = fs::path(tmp.path().toStdString()) / "home" / "shared_preferences.json";
  std::shared_ptr<AtomicFilePreferencesStore> store =
      std::make_shared<AtomicFilePreferencesStore>(Task<std::string>::fromValue(path.string()));
  Preferences prefs{store};
  std::vector<LogLine> logged;

  PreferencesFile() {
    ::testing::internal::CaptureStdout();
    // Log lines are collected so that tests can check what was reported; standard output is
    // captured to keep them out of the test report.
    commonPrint().setBufferSink([this](const LogLine& l) { logged.push_back(l); });
  }
  ~PreferencesFile() override {
    // The sink holds this and writes into logged, so it has to be removed before the members are
    // destroyed.
    commonPrint().setBufferSink(nullptr);
    ::testing::internal::GetCapturedStdout();
  }

  template <class T>
  T run(const Task<T>& t) {
    // Works the task off on the virtual scheduler and returns its result, so a test can treat an
    // asynchronous call like a plain one.
    return quorvex::testing::drive(vs, t);
  }
  void writeFile(const std::string& text) {
    fs::create_directories(path.parent_path());
    // Binary mode and truncation leave exactly the given bytes on disk, which the later
    // byte-for-byte comparisons depend on.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  Json fileJson() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return Json::parse(s.str());
  }
  // Matches the start of a line after the "[APP] " tag, so tests need not repeat error details
  // that follow.
  bool loggedText(const std::string& start) const {
    for (const auto& l : logged)
      if (l.payload.rfind("[APP] " + start, 0) == 0) return true;
    return false;
  }
};

std::string fileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Kept copies are found by the fixed start of their name, since the rest differs from copy to
// copy.
std::vector<fs::path> keptCopies(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind("shared_preferences.unreadable-", 0) == 0) out.push_back(e.path());
  return out;
}

}  // namespace

TEST_F(PreferencesFile, NoFileGivesDefaultsAndTheFirstSaveCreatesAPrivateFile) {
  EXPECT_TRUE(run(prefs.isInit()));
  EXPECT_EQ(run(prefs.getVersion()), 0);
  EXPECT_EQ(run(prefs.getUpgradeVersion()), 0);
  EXPECT_FALSE(run(prefs.getConfigMap()).has_value());
  EXPECT_FALSE(run(prefs.getAppliedConfigMd5()).has_value());
  // Reading alone must not create the file.
  EXPECT_FALSE(fs::exists(path));

  EXPECT_TRUE(run(prefs.saveConfigJson(Json{{"currentProfileId", 3}})));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Read and write for the owner and nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds secrets";
  const Json file = fileJson();
  ASSERT_TRUE(file.contains("quorvex.config"));
  // The record is compared as a string because it is stored as encoded text, not as a nested
  // object.
  EXPECT_EQ(file["quorvex.config"], "{\"currentProfileId\":3}");
  EXPECT_EQ(run(prefs.getConfigMap()), (Json{{"currentProfileId", 3}}));

  run(prefs.setVersion());
  run(prefs.setUpgradeVersion());
  EXPECT_EQ(run(prefs.getVersion()), 1);
  EXPECT_EQ(run(prefs.getUpgradeVersion()), 4);
}

TEST_F(PreferencesFile, UnprefixedMembersSurviveSavesAndClear) {
  // "hand.edited" lacks the prefix and stands for something a user added; the other two members
  // belong to the app.
  writeFile(R"({"quorvex.applied_config_md5":"abc","hand.edited":{"x":[1,2]},"quorvex.dirar_config":"{\"a\":1}"})");
  EXPECT_EQ(run(prefs.getAppliedConfigMd5()), "abc");
  EXPECT_EQ(run(prefs.getDirarConfigMap()), (Json{{"a", 1}}));
  run(prefs.saveConfigJson(Json::object()));
  run(prefs.clearDirarConfig());
  Json file = fileJson();
  EXPECT_EQ(file["hand.edited"], (Json{{"x", {1, 2}}}));
  EXPECT_FALSE(file.contains("quorvex.dirar_config"));
  run(prefs.clearPreferences());
  file = fileJson();
  // Clearing removes the prefixed members and leaves the rest of the file in place.
  EXPECT_EQ(file, (Json{{"hand.edited", {{"x", {1, 2}}}}}));
  EXPECT_FALSE(run(prefs.getAppliedConfigMd5()).has_value());
}

TEST_F(PreferencesFile, AnEmptyFileLoadsEmptyAndTheNextWriteFillsIt) {
  writeFile("");
  EXPECT_TRUE(run(prefs.isInit()));
  EXPECT_EQ(run(prefs.getVersion()), 0);
  // An empty file is not damage, so no copy is made and the next write goes straight to disk.
  EXPECT_FALSE(run(prefs.keepDamaged(Json::object())).has_value());
  run(prefs.setVersion());
  EXPECT_EQ(fileJson(), (Json{{"quorvex.version", 1}}));
}

TEST_F(PreferencesFile, settings_unreadable_AFileOfAnotherShapeIsKeptWholeUntilASettingChanges) {
  // A well-formed settings object inside an array is still not picked out; the whole file counts
  // as having the wrong shape.
  const std::string user = R"({"quorvex.version":1,"quorvex.config":"{\"currentProfileId\":7}"})";
  struct Case {
    std::string text;
    std::string shape;
  };
  const std::vector<Case> cases = {
      {"[" + user + R"(,1,"two"])", "an array"},
      {"[]", "an array"},
      {R"("settings")", "a string"},
      {"null", "null"},
      {"12", "a number"},
      {"1e999", "a number out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile(c.text);
    // Copies from earlier rounds are removed, so this round has to make its own.
    for (const auto& old : keptCopies(path.parent_path())) fs::remove(old);
    // A new store per case reads that case's file instead of using contents already loaded.
    auto s = std::make_shared<AtomicFilePreferencesStore>(Task<std::string>::fromValue(path.string()));
    Preferences p(s);
    EXPECT_TRUE(run(p.isInit()));
    EXPECT_FALSE(run(p.getConfigMap()).has_value());
    // What the start-up writes (version, upgrade marker, defaults) stays in memory.
    run(p.setVersion());
    EXPECT_TRUE(run(p.saveConfigJson(Json::object())));
    // The argument is the settings the app started on. Later saves are measured against it to
    // decide whether a setting has changed.
    const auto damage = run(p.keepDamaged(Json::object()));
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage->fileShape, c.shape);
    ASSERT_TRUE(damage->keptAs);
    EXPECT_EQ(fileText(path.parent_path() / *damage->keptAs), c.text);
    EXPECT_TRUE(run(p.saveConfigJson(Json::object())));
    // Where the window stood is saved on a move and at exit: not a change of a setting.
    EXPECT_TRUE(run(p.saveConfigJson(Json{{"windowGeometry", {{"width", 800.0}}}})));
    // Neither the repeated defaults nor the window geometry may release the hold, so the file is
    // still byte for byte the original.
    EXPECT_EQ(fileText(path), c.text);
    // The user's change writes an object; the copy stays.
    EXPECT_TRUE(run(p.saveConfigJson(Json{{"currentProfileId", 2}})));
    EXPECT_EQ(fileJson()["quorvex.config"], "{\"currentProfileId\":2}");
    // The version was set while the file was held back; it reaches the disk together with the
    // first changed setting.
    EXPECT_EQ(fileJson()["quorvex.version"], 1);
    EXPECT_EQ(fileText(path.parent_path() / *damage->keptAs), c.text);
  }
}

TEST_F(PreferencesFile, settings_unreadable_ASettingsRecordOfAnotherTypeIsKeptInsteadOfDefaults) {
  // The file as a whole is readable here; just the settings record has the wrong type.
  const std::string original = R"({"quorvex.version":1,"quorvex.upgradeVersion":4,"quorvex.config":5})";
  writeFile(original);
  EXPECT_FALSE(run(prefs.getConfigMap()).has_value());
  EXPECT_TRUE(loggedText("getConfigMap error Preference 'config' is number, not a string"));
  const auto damage = run(prefs.keepDamaged(Json::object()));
  ASSERT_TRUE(damage);
  // Tells a record lost as a whole from one that lost single entries.
  EXPECT_TRUE(damage->configLost);
  ASSERT_TRUE(damage->keptAs);
  EXPECT_EQ(fileText(path.parent_path() / *damage->keptAs), original);
  EXPECT_TRUE(run(prefs.saveConfigJson(Json::object())));
  // The saved settings equal the ones started on, so the original file stays.
  EXPECT_EQ(fileText(path), original);
}

TEST_F(PreferencesFile, DamagedFileLeavesTheStoreUnavailableAndTheFileAlone) {
  // Text that does not parse and a null under a prefixed key both make the load fail as a whole.
  // This differs from a file of another shape, where the store still opens and a copy is kept.
  for (const char* text : {"{not json", R"({"quorvex.version":null})"}) {
    writeFile(text);
    auto s = std::make_shared<AtomicFilePreferencesStore>(Task<std::string>::fromValue(path.string()));
    Preferences p(s);
    EXPECT_FALSE(run(p.isInit())) << text;
    EXPECT_FALSE(run(p.saveConfigJson(Json::object())));
    EXPECT_EQ(run(p.getVersion()), 0);
    // With the store unavailable this must neither throw nor touch the file, while saveConfigJson
    // answers false.
    run(p.setVersion());
    std::ifstream in(path);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, text);
  }
}

TEST_F(PreferencesFile, AFailedLoadIsTriedAgainByTheNextRead) {
  writeFile("{broken");
  auto first = store->getAll();
  // Drives the task without taking its result, because a failed task would throw there.
  quorvex::testing::driveUntilDone(vs, first);
  EXPECT_TRUE(first.hasError());
  writeFile(R"({"quorvex.version":2})");
  // The same store object reads the corrected file, so a failed load is not remembered.
  EXPECT_EQ(run(store->getAll()), (Json{{"quorvex.version", 2}}));
}

TEST_F(PreferencesFile, SettingsRecordRoundTripsThroughTheConfigKey) {
  Config config;
  config.currentProfileId = 12;
  EXPECT_TRUE(run(prefs.saveConfig(config)));
  auto stored = run(prefs.getConfigMap());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(Config::realFromJson(*stored), config);
}

TEST_F(PreferencesFile, BackToBackSavesWriteInOrder) {
  auto a = prefs.saveConfigJson(Json{{"n", 1}});
  auto b = prefs.saveConfigJson(Json{{"n", 2}});
  // Only the second save is driven. That the first is done by then, and that the file holds n = 2,
  // shows that the two ran in the order they were started.
  EXPECT_TRUE(run(b));
  EXPECT_TRUE(a.isDone() && a.result());
  EXPECT_EQ(fileJson()["quorvex.config"], "{\"n\":2}");
}

TEST_F(PreferencesFile, AFailedWriteAnswersFalseAndTheNextSaveCarriesEverything) {
  fs::create_directories(path / "blocker");  // the rename over a non-empty folder fails every time
  // The caller learns of the failure from the answer false, not from an exception.
  EXPECT_FALSE(run(prefs.saveConfigJson(Json{{"n", 1}})));
  EXPECT_TRUE(loggedText("Save preferences failed: "));
  EXPECT_EQ(run(prefs.getConfigMap()), (Json{{"n", 1}})) << "memory keeps the value";
  // Takes away the folder that blocked the rename. Saving the version then writes the whole map,
  // so n = 1 from the failed save arrives as well.
  fs::remove_all(path);
  run(prefs.setVersion());
  const Json file = fileJson();
  EXPECT_EQ(file["quorvex.config"], "{\"n\":1}");
  EXPECT_EQ(file["quorvex.version"], 1);
}

TEST_F(PreferencesFile, BadStoredValuesAreReportedNotCast) {
  // Three kinds of bad value: valid JSON that is an array instead of an object, text that is not
  // JSON, and a boolean where an integer belongs.
  writeFile(R"({"quorvex.config":"[1,2]","quorvex.dirar_config":"{oops","quorvex.version":true})");
  EXPECT_FALSE(run(prefs.getConfigMap()).has_value());
  EXPECT_TRUE(loggedText("getConfigMap error "));
  EXPECT_FALSE(run(prefs.getDirarConfigMap()).has_value());
  EXPECT_TRUE(loggedText("getDirarConfigMap error "));
  // The two maps fall back to empty with a log line, but the version error reaches the caller. The
  // task is therefore driven first and its result taken inside the check.
  auto version = prefs.getVersion();
  quorvex::testing::driveUntilDone(vs, version);
  EXPECT_THROW(version.result(), PreferenceTypeError) << "a boolean is never read as an integer";
}

TEST(KeyValuePreferences, TypedValuesRoundTripThroughTheStore) {
  QTemporaryDir tmp;
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  const std::string path = tmp.filePath("prefs.json").toStdString();
  auto store = std::make_shared<AtomicFilePreferencesStore>(Task<std::string>::fromValue(path));
  auto kv = quorvex::testing::drive(vs, KeyValuePreferences::open(store));
  EXPECT_TRUE(quorvex::testing::drive(vs, kv->setBool("b", true)));
  quorvex::testing::drive(vs, kv->setDouble("d", 1.5));
  quorvex::testing::drive(vs, kv->setStringList("l", {"x", "y"}));
  quorvex::testing::drive(vs, kv->setString("s", "v"));
  // A second store on the same path has to read the file, so the values below come from disk and
  // not from the first store's memory.
  auto fresh = std::make_shared<AtomicFilePreferencesStore>(Task<std::string>::fromValue(path));
  auto again = quorvex::testing::drive(vs, KeyValuePreferences::open(fresh));
  EXPECT_EQ(again->getBool("b"), true);
  EXPECT_EQ(again->getDouble("d"), 1.5);
  EXPECT_EQ(again->getStringList("l"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(again->getString("s"), "v");
  // A value of another type throws, whereas an absent key gives an empty optional.
  EXPECT_THROW(again->getInt("s"), PreferenceTypeError);
  EXPECT_FALSE(again->getString("absent").has_value());
}

TEST_F(PreferencesFile, LoadingRemovesOnlyStaleTemporariesOfItsOwnSaves) {
  writeFile(R"({"quorvex.version":1})");
  const fs::path folder = path.parent_path();
  auto make = [&](const std::string& name, std::chrono::seconds age) {
    std::ofstream(folder / name) << "partial";
    // The time is set after the temporary stream has closed at the end of the line above; a later
    // write would make the file look new again.
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - age);
  };
  using std::chrono::seconds;
  make("shared_preferences.json.4242.tmp", seconds(120));  // a save killed two minutes ago
  make("shared_preferences.json.4243.tmp", seconds(5));    // may still be written
  make("shared_preferences.json.x1.tmp", seconds(120));    // not of that pattern
  make("other.json.4242.tmp", seconds(120));
  // The first read triggers the load, and the load does the cleaning up.
  EXPECT_EQ(run(prefs.getVersion()), 1);
  EXPECT_FALSE(fs::exists(folder / "shared_preferences.json.4242.tmp"));
  for (const char* kept : {"shared_preferences.json.4243.tmp", "shared_preferences.json.x1.tmp", "other.json.4242.tmp"})
    EXPECT_TRUE(fs::exists(folder / kept)) << kept;
}

// ---- damaged files ----------------------------------------------------------

TEST(JsonOverflow, ANumberOutOfRangeCostsOnlyTheEntryHoldingIt) {
  // Too large for a double by digits alone, without any exponent.
  const std::string longDigits(400, '9');
  struct Case {
    std::string text;
    Json value;
    std::vector<std::string> dropped;
  };
  // Dropped entries are named by path, with an index for list items, and the list closes up: 1, 3.
  // The same digits inside a string are text and stay, even after an escaped quote. A number too
  // close to zero becomes 0.0 and is not dropped.
  const std::vector<Case> cases = {
      {R"({"a":1,"b":2})", Json{{"a", 1}, {"b", 2}}, {}},
      {R"({"a":1e999,"b":2})", Json{{"b", 2}}, {"a"}},
      {R"({"list":[1,-1E+999,3],"t":"1e999"})", Json{{"list", {1, 3}}, {"t", "1e999"}}, {"list[1]"}},
      {R"({"n":{"x":)" + longDigits + R"(,"y":"q\"1e999"}})", Json{{"n", {{"y", "q\"1e999"}}}}, {"n.x"}},
      {R"({"tiny":1e-999})", Json{{"tiny", 0.0}}, {}},
  };
  for (const auto& c : cases) {
    const OverflowSalvage read = parseJsonDroppingOverflows(c.text);
    EXPECT_EQ(read.value, c.value) << c.text;
    EXPECT_EQ(read.dropped, c.dropped) << c.text;
  }
  // Nothing to drop it from, or not JSON at all: the parser's own errors.
  EXPECT_THROW(parseJsonDroppingOverflows("1e999"), Json::out_of_range);
  EXPECT_THROW(parseJsonDroppingOverflows(R"({"a":1e999,)"), Json::parse_error);
}


TEST_F(PreferencesFile, AnUnreadableNumberLosesItsKeyAndTheFileIsKeptUntilASettingChanges) {
  // One bad number in the settings record, one in the file itself.
  const std::string original =
      R"({"quorvex.version":1,"quorvex.upgradeVersion":1e999,)"
      R"("quorvex.config":"{\"currentProfileId\":7,\"mixedPort\":1e999,\"themeProps\":{\"themeMode\":\"dark\"}}"})";
  writeFile(original);
  ASSERT_TRUE(run(prefs.isInit()));
  // The dropped key reads as if it had not been set.
  EXPECT_EQ(run(prefs.getUpgradeVersion()), 0);
  // What is left of the record without mixedPort; the app would start on these settings.
  const Json start = Json{{"currentProfileId", 7}, {"themeProps", {{"themeMode", "dark"}}}};
  EXPECT_EQ(run(prefs.getConfigMap()), start);

  const auto damage = run(prefs.keepDamaged(start));
  ASSERT_TRUE(damage);
  // Keys of the file appear with their full name, entries of the settings record with "config." in
  // front.
  EXPECT_EQ(damage->dropped, (std::vector<std::string>{"quorvex.upgradeVersion", "config.mixedPort"}));
  // The rest of the record was readable, so it does not count as lost.
  EXPECT_FALSE(damage->configLost);
  ASSERT_TRUE(damage->keptAs);
  EXPECT_EQ(fileText(path.parent_path() / *damage->keptAs), original);
  struct stat st {};
  ASSERT_EQ(::stat((path.parent_path() / *damage->keptAs).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Start-up writes and a save of the same settings leave the file as it was.
  run(prefs.setUpgradeVersion());
  EXPECT_TRUE(run(prefs.saveConfigJson(start)));
  // The new upgrade version is held in memory for now, and the save brought nothing new.
  EXPECT_EQ(fileText(path), original);

  // A second start finds the same file: kept before, so nothing new to tell.
  {
    auto s = std::make_shared<AtomicFilePreferencesStore>(Task<std::string>::fromValue(path.string()));
    Preferences again(s);
    (void)run(again.getConfigMap());
    const auto second = run(again.keepDamaged(start));
    // The damage is still reported on a second start, so the hold applies again; keptAs is empty
    // because a copy of this file exists.
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->keptAs);
  }
  EXPECT_EQ(keptCopies(path.parent_path()).size(), 1u);

  // The user's change writes everything held, the salvaged values with it.
  Json changed = start;
  changed["mixedPort"] = 7891;
  EXPECT_TRUE(run(prefs.saveConfigJson(changed)));
  const Json file = fileJson();
  // The marker 4 was set while the file was held and replaces the number that could not be read.
  EXPECT_EQ(file["quorvex.upgradeVersion"], 4);
  EXPECT_EQ(file["quorvex.version"], 1);
  EXPECT_EQ(Json::parse(file["quorvex.config"].get<std::string>()), changed);
  EXPECT_EQ(fileText(path.parent_path() / *damage->keptAs), original);
}

TEST_F(PreferencesFile, ASettingsRecordThatIsNotJsonIsKeptInsteadOfOverwrittenWithDefaults) {
  // The record breaks off after a comma, while the file around it is valid JSON.
  const std::string original = R"({"quorvex.version":1,"quorvex.config":"{\"currentProfileId\":7,"})";
  writeFile(original);
  EXPECT_FALSE(run(prefs.getConfigMap()).has_value());
  EXPECT_TRUE(loggedText("getConfigMap error "));
  const auto damage = run(prefs.keepDamaged(Json::object()));
  ASSERT_TRUE(damage);
  EXPECT_TRUE(damage->configLost);
  ASSERT_TRUE(damage->keptAs);
  EXPECT_TRUE(run(prefs.saveConfigJson(Json::object())));  // the defaults the app started on
  EXPECT_EQ(fileText(path), original);
  // This differs from the empty defaults passed to keepDamaged, so it counts as a change and is
  // written.
  EXPECT_TRUE(run(prefs.saveConfigJson(Json{{"currentProfileId", 2}})));
  EXPECT_EQ(fileJson()["quorvex.config"], "{\"currentProfileId\":2}");
  EXPECT_EQ(fileText(path.parent_path() / *damage->keptAs), original);
}

TEST_F(PreferencesFile, AWholeReadKeepsNothingAndHoldsNothing) {
  writeFile(R"({"quorvex.config":"{\"currentProfileId\":7}"})");
  EXPECT_TRUE(run(prefs.getConfigMap()).has_value());
  // With nothing dropped or lost there is no damage to report.
  EXPECT_FALSE(run(prefs.keepDamaged(Json{{"currentProfileId", 7}})).has_value());
  run(prefs.setVersion());
  // No hold is in place, so even a start-up write such as the version goes to disk at once.
  EXPECT_EQ(fileJson()["quorvex.version"], 1);
  EXPECT_TRUE(keptCopies(path.parent_path()).empty());
}
