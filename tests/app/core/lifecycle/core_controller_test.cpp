// The controller's composite operations over a scripted core.
#include "app/common/task_wait.h"
#include "app/core/core_controller.h"
#include "tests/support/file_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

using namespace quorvex;

namespace {

using quorvex::testing::readFileText;


// Replaces any earlier content. The file is closed on return, so the controller sees the full text
// at once.
void writeFile(const QString& path, const std::string& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

using Answer = std::function<Task<CoreResult>(const Json&)>;

// Records every call and answers from a table by method (null otherwise).
struct FakeHandler : CoreHandlerInterface {
  std::vector<std::pair<CoreMethod, Json>> calls;
  std::map<CoreMethod, Answer> answers;
  // The call is recorded before an answer is looked up, so calls that fail are listed too. The
  // time limit is ignored.
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    calls.emplace_back(method, arguments);
    auto it = answers.find(method);
    // A method without an answer succeeds with null, which a validation reads as "no problem
    // found".
    if (it == answers.end()) return Task<CoreResult>::fromValue(CoreResult{nullptr, {}});
    return it->second(arguments);
  }
};

// The controller is built over callbacks and a fake handler, so every path stays inside one
// temporary folder and every call to the core can be inspected. Tests set answers first, run an
// operation, then compare the recorded calls and the files.
class CoreControllerTest : public ::testing::Test {
 protected:
  // The spill folder's path is taken from the temporary folder, so dir_ must be declared before
  // spills_.
  CoreControllerTest() : spills_(dir_.path().toStdString() + "/responses") {
    CoreControllerOptions o;
    o.handler = &handler_;
    o.homeDir = [this] { return Task<std::string>::fromValue(home()); };
    o.profilePath = [this](std::string id) { return Task<std::string>::fromValue(home() + "/profiles/" + id + ".yaml"); };
    o.tempFilePath = [this] { return Task<std::string>::fromValue(dir_.path().toStdString() + "/tmp/check.yaml"); };
    o.loadAsset = [this](std::string asset) {
      // The request is noted before it may fail, so the list shows what was asked for, not what
      // was delivered.
      assets_.push_back(asset);
      if (asset == failingAsset_) return Task<std::string>::fromError(std::make_exception_ptr(StateError("no asset")));
      return Task<std::string>::fromValue("bytes of " + asset);
    };
    o.spills = &spills_;
    controller_ = std::make_unique<CoreController>(std::move(o));
  }
  // Two levels deep and not created here, so a test that does not make the folder also shows that
  // the controller does.
  std::string home() const { return dir_.path().toStdString() + "/home/deep"; }
  // Gives the same value for every later call of the method and replaces an earlier answer. Tests
  // that need a changing or failing answer fill the table directly.
  void answer(CoreMethod m, Json value) {
    answers_[m] = [value](const Json&) { return Task<CoreResult>::fromValue(CoreResult{value, {}}); };
  }
  std::vector<CoreMethod> methods() const {
    std::vector<CoreMethod> out;
    for (const auto& c : calls_) out.push_back(c.first);
    return out;
  }

  QTemporaryDir dir_;
  SpilledResponses spills_;
  FakeHandler handler_;
  // These references are shorthand for the handler's own containers, so handler_ must be declared
  // above them.
  std::vector<std::pair<CoreMethod, Json>>& calls_ = handler_.calls;
  std::map<CoreMethod, Answer>& answers_ = handler_.answers;
  std::vector<std::string> assets_;
  std::string failingAsset_;
  // Declared last and so destroyed first, while the handler and the spill store it points to are
  // still alive.
  std::unique_ptr<CoreController> controller_;
};

TEST_F(CoreControllerTest, InitCopiesOnlyMissingGeoFilesThenInitialisesTheCore) {
  QDir().mkpath(QString::fromStdString(home()));
  const QString site = QString::fromStdString(home() + "/GEOSITE.dat");
  writeFile(site, "mine");
  waitFor(controller_->init(7));
  // GEOSITE.dat is already there, so it is not even loaded, and the user's version survives. The
  // other three are fetched in this order.
  EXPECT_EQ(assets_, (std::vector<std::string>{"assets/data/GEOIP.metadb", "assets/data/GEOIP.dat",
                                               "assets/data/ASN.mmdb"}));
  EXPECT_EQ(readFileText(site), "mine");
  EXPECT_EQ(readFileText(QString::fromStdString(home() + "/ASN.mmdb")), "bytes of assets/data/ASN.mmdb");
  // With a single recorded call, copying is shown to be the controller's own work and not a
  // request to the core.
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].first, CoreMethod::coreInit);
  EXPECT_EQ(calls_[0].second, (Json{{"home-dir", home()}, {"version", 7}}));
}

TEST_F(CoreControllerTest, FailedGeoCopyKeepsWhatWasCopiedAndCallsNothing) {
  // This asset comes third, after GEOIP.metadb and GEOIP.dat, which is why exactly two files are
  // expected afterwards.
  failingAsset_ = "assets/data/GEOSITE.dat";
  EXPECT_THROW(waitFor(controller_->init(1)), StateError);
  EXPECT_EQ(readFileText(QString::fromStdString(home() + "/GEOIP.dat")), "bytes of assets/data/GEOIP.dat");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(home() + "/GEOSITE.dat")));
  // No temporary file of the atomic copy is left beside the targets.
  EXPECT_EQ(QDir(QString::fromStdString(home())).entryList(QDir::Files).size(), 2);
  // The core is not initialised on an incomplete set of geo files.
  EXPECT_TRUE(calls_.empty());
}

TEST_F(CoreControllerTest, ReadConfigRenamesRule) {
  answer(CoreMethod::configRead, Json{{"mode", "rule"}});
  const Json withoutRule = waitFor(controller_->readConfig("42"));
  // The core's "rule" key becomes "rules". When it is absent the new key is still present, with
  // null.
  EXPECT_EQ(withoutRule, (Json{{"mode", "rule"}, {"rules", nullptr}}));
  EXPECT_EQ(calls_[0].second, (Json{{"path", home() + "/profiles/42.yaml"}}));
  answer(CoreMethod::configRead, Json{{"rule", {"MATCH,DIRECT"}}});
  // The list is moved and not duplicated: an exact comparison would fail if "rule" were still
  // there.
  EXPECT_EQ(waitFor(controller_->readConfig("42")), (Json{{"rules", {"MATCH,DIRECT"}}}));
}

TEST_F(CoreControllerTest, ValidateProfileDecryptsAndConvertsProxyLists) {
  const QString path = dir_.path() + "/profile.yaml";
  writeFile(path, "proxies: []\n");
  EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "")), std::nullopt);
  // A null answer means valid, so a plain profile costs one call and is neither decrypted nor
  // converted.
  EXPECT_EQ(methods(), std::vector<CoreMethod>{CoreMethod::configValidate});

  calls_.clear();
  writeFile(path, "-----BEGIN AGE ENCRYPTED FILE-----\nxyz\n-----END AGE ENCRYPTED FILE-----\n");
  // The encrypted header is recognised locally, so a missing key is reported before the core is
  // asked anything.
  EXPECT_THROW(waitFor(controller_->validateProfile(path.toStdString(), "")), AgeSecretKeyRequiredException);
  EXPECT_TRUE(calls_.empty());
  answer(CoreMethod::configDecrypt, Json("mode: rule\n"));
  EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "AGE-SECRET-KEY-1X")), std::nullopt);
  // The decrypted text replaces the encrypted file, and it is this text that is then validated.
  EXPECT_EQ(readFileText(path), "mode: rule\n");
  EXPECT_EQ(calls_[0].second, (Json{{"path", path.toStdString()}, {"age-secret-key", "AGE-SECRET-KEY-1X"}}));

  calls_.clear();
  writeFile(path, "ss://a\nss://b\n");
  int validations = 0;
  // Only the first validation is refused. The second one sees the converted file and has to pass
  // for the profile to be accepted.
  answers_[CoreMethod::configValidate] = [&validations](const Json&) {
    return Task<CoreResult>::fromValue(CoreResult{++validations == 1 ? Json("not a configuration") : Json(), {}});
  };
  answer(CoreMethod::proxyConvert, Json::array({{{"name", "a"}, {"type", "ss"}}, {{"name", "b"}, {"type", "ss"}}}));
  EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "")), std::nullopt);
  // The second validation matters: a converted list is not taken on trust but checked like any
  // other profile.
  EXPECT_EQ(methods(), (std::vector<CoreMethod>{CoreMethod::configValidate, CoreMethod::proxyConvert,
                                                CoreMethod::configValidate}));
  const YAML::Node written = YAML::Load(readFileText(path));
  ASSERT_TRUE(written["proxies"].IsSequence());
  EXPECT_EQ(written["proxies"].size(), 2u);
  // The links are gone and the file is a mapping with "proxies" as its one key.
  EXPECT_EQ(written.size(), 1u);

  // A conversion that fails gives the first problem back.
  answers_[CoreMethod::configValidate] = [](const Json&) {
    return Task<CoreResult>::fromValue(CoreResult{Json("broken"), {}});
  };
  answers_[CoreMethod::proxyConvert] = [](const Json&) {
    return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("convert_failed", "no")));
  };
  // The conversion's own error is swallowed, since the caller is better served by the reason the
  // profile was refused.
  EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "")), "broken");
}

// Conversion keeps only the proxies. If the file has other sections they would be lost, so the
// controller throws an offer that names them and waits for consent; with nothing to lose it
// converts straight away.
TEST_F(CoreControllerTest, ARefusedConfigurationIsOfferedForConversionNeverCutDownOnTheWay) {
  const QString path = dir_.path() + "/profile.yaml";
  answer(CoreMethod::proxyConvert, Json::array({{{"name", "a"}, {"type", "ss"}}}));
  struct Case {
    const char* text;
    bool offered;
    std::vector<std::string> dropped;
  };
  // Sections count as lost even when empty, as "proxy-groups: []" shows, while "proxies" itself is
  // never listed. Text that is not a mapping has no sections to lose.
  const Case cases[] = {
      {"mixed-port: 1\nproxies: [{name: a}]\nrules: [MATCH,X]\n", true, {"mixed-port", "rules"}},
      {"proxy-groups: []\n", true, {"proxy-groups"}},
      {"proxies: {a: 1}\n", false, {}},  // only proxies: nothing to lose
      {"c3M6Ly9h\n", false, {}},        // a Base64 share-link list
      {"[ss://a, ss://b]\n", false, {}},
  };
  for (const Case& c : cases) {
    writeFile(path, c.text);
    int validations = 0;
    // Replaced for every case so that it refers to that case's own counter.
    answers_[CoreMethod::configValidate] = [&validations](const Json&) {
      return Task<CoreResult>::fromValue(CoreResult{++validations == 1 ? Json("refused") : Json(), {}});
    };
    if (c.offered) {
      try {
        waitFor(controller_->validateProfile(path.toStdString(), ""));
        ADD_FAILURE() << c.text << " was not offered";
      } catch (const ProfileConversionOffer& offer) {
        // The offer carries the core's first refusal as its message, so the user can be told why
        // conversion is suggested.
        EXPECT_STREQ(offer.what(), "refused");
        EXPECT_EQ(offer.dropped(), c.dropped) << c.text;
        EXPECT_EQ(offer.proxyCount(), 1u);
      }
      EXPECT_EQ(readFileText(path), c.text) << "an offer writes nothing";
      // Without the reset the next validation would be at least the second, be accepted, and leave
      // the file unconverted.
      validations = 0;
      ProfileCheckScope yes;
      // This is the consent: the same profile is now converted without another offer.
      yes.convertDroppingSections = true;
      EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "", yes)), std::nullopt);
    } else {
      EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "")), std::nullopt) << c.text;
    }
    // Both ways end alike, with one top-level key left in the file.
    EXPECT_EQ(YAML::Load(readFileText(path)).size(), 1u) << c.text << " becomes its proxies";
  }
}

// A profile's providers get their file locations when it is built, so the check has to run on a
// copy with those locations filled in. Messages about the copy are then reworded so that no path
// of this machine reaches the user.
TEST_F(CoreControllerTest, TheProfilesOwnProvidersAreCheckedWhereTheBuildPutsThemAndMessagesNameNoMachinePath) {
  QDir().mkpath(QString::fromStdString(home() + "/profiles"));
  const QString path = QString::fromStdString(home() + "/profiles/.profile-x.tmp");
  const std::string text = "proxy-providers:\n  Mine: {type: file}\nrules: [MATCH,DIRECT]\n";
  writeFile(path, text);
  std::string checkedPath, checkedText;
  // The copy exists only during the call, so its text has to be read here and not after the wait.
  answers_[CoreMethod::configValidate] = [&](const Json& args) {
    checkedPath = args.at("path").get<std::string>();
    checkedText = readFileText(QString::fromStdString(checkedPath));
    return Task<CoreResult>::fromValue(CoreResult{Json("no file at " + checkedPath + " nor " + home() + "/x"), {}});
  };
  // An empty conversion yields nothing to use, so the first problem is what comes back.
  answers_[CoreMethod::proxyConvert] = [](const Json&) { return Task<CoreResult>::fromValue(CoreResult{Json::array(), {}}); };
  // The 7 turns up in the provider folder, and "profiles/7.yaml" stands in for the checked path in
  // messages. The last value gives no consent to drop sections.
  ProfileCheckScope scope{7, home() + "/profiles", "profiles/7.yaml", false};
  const std::optional<std::string> problem = waitFor(controller_->validateProfile(path.toStdString(), "", scope));
  EXPECT_NE(checkedPath, path.toStdString()) << "a copy is checked";
  EXPECT_NE(checkedText.find(home() + "/profiles/providers/7/proxies/"), std::string::npos) << checkedText;
  // Two replacements are at work: the copy's path becomes the given label, and the home folder
  // with its slash is cut from the other path, leaving "x".
  EXPECT_EQ(problem, "no file at profiles/7.yaml nor x");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(checkedPath))) << "the copy is removed";
  // Neither the provider locations nor the refusal changes the profile itself.
  EXPECT_EQ(readFileText(path), text);
}

TEST_F(CoreControllerTest, ValidateConfigWithDataLeavesNoTemporaryFile) {
  answer(CoreMethod::configValidate, Json("bad"));
  EXPECT_EQ(waitFor(controller_->validateConfigWithData("mode: x")), "bad");
  // The text goes to the core by way of a temporary file, which must be gone after a refusal and,
  // as checked below, after an error too.
  EXPECT_EQ(QDir(dir_.path() + "/tmp").entryList(QDir::Files).size(), 0);
  answers_[CoreMethod::configValidate] = [](const Json&) {
    return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("broken", "no")));
  };
  EXPECT_THROW(waitFor(controller_->validateConfigWithData("mode: x")), CoreMethodException);
  EXPECT_EQ(QDir(dir_.path() + "/tmp").entryList(QDir::Files).size(), 0);
}

TEST_F(CoreControllerTest, EmptyInputsAreAnsweredWithoutACall) {
  // An empty list has a known answer, so the core is spared the call.
  EXPECT_TRUE(waitFor(controller_->decodeShareLinks({})).empty());
  EXPECT_TRUE(waitFor(controller_->encodeShareLinks({})).empty());
  EXPECT_TRUE(waitFor(controller_->validateProxies({})).empty());
  EXPECT_TRUE(waitFor(controller_->validateFilters({})).empty());
  EXPECT_TRUE(calls_.empty());
  answer(CoreMethod::shareLinkDecode, Json::array({Json::array()}));
  // One result list per line: a line that decodes to nothing still has its empty list, which keeps
  // results and lines aligned.
  EXPECT_EQ(waitFor(controller_->decodeShareLinks({"x"})), std::vector<std::vector<Json>>{{}});
  EXPECT_EQ(calls_[0].second, (Json{{"lines", {"x"}}}));
  answer(CoreMethod::proxyValidate, Json::array({{{"index", 1}, {"message", "no server"}}}));
  // The index and the message are passed on as the core gave them; the proxy without a reported
  // issue has no entry.
  EXPECT_EQ(waitFor(controller_->validateProxies({Json::object(), Json::object()})),
            (CoreController::Issues{{1, "no server"}}));
}

TEST_F(CoreControllerTest, ProfileBaseDropsRuleAndGivesThePath) {
  answer(CoreMethod::profileBase, Json{{"config", {{"mode", "rule"}, {"rule", {"MATCH,DIRECT"}}}},
                                       {"digest", "ab"},
                                       {"match-rules", {"MATCH,DIRECT"}},
                                       {"rules", 1}});
  const auto [base, path] = waitFor(controller_->getProfileBase("9"));
  EXPECT_EQ(path, home() + "/profiles/9.yaml");
  EXPECT_EQ(calls_[0].second, (Json{{"path", path}}));
  // Only "rule" is removed from the configuration. Its content is still available through the
  // MATCH list and the count, which come from separate fields.
  EXPECT_EQ(base.config, (JsonMap{{"mode", Json("rule")}}));
  EXPECT_EQ(base.digest, "ab");
  EXPECT_EQ(base.matchRules, TextList{"MATCH,DIRECT"});
  EXPECT_EQ(base.rules, 1);
}

// The core answers a build with a path, not with the text. Because the controller reads and then
// deletes that file, it accepts only paths inside the responses folder; anything else is an error
// and stays untouched.
TEST_F(CoreControllerTest, BuildProfileReadsAndDeletesOnlySpillsInTheResponsesFolder) {
  QDir().mkpath(dir_.path() + "/responses");
  const QString spilled = dir_.path() + "/responses/built.yaml";
  writeFile(spilled, "mode: rule\n");
  answer(CoreMethod::profileBuild, Json(spilled.toStdString()));
  SetupBase base;
  base.path = "/p.yaml";
  base.overlay = "mode: rule";
  EXPECT_EQ(waitFor(controller_->buildProfile(base)), "mode: rule\n");
  EXPECT_EQ(calls_[0].second, (Json{{"path", "/p.yaml"}, {"overlay", "mode: rule"}}));
  // A spill is read once, so leaving it would only fill the folder.
  EXPECT_FALSE(QFile::exists(spilled));

  // Still in the temporary folder but beside the responses folder, so only the folder check can
  // refuse it.
  const QString outside = dir_.path() + "/elsewhere.yaml";
  writeFile(outside, "keep");
  answer(CoreMethod::profileBuild, Json(outside.toStdString()));
  try {
    waitFor(controller_->buildProfile(Json{{"path", "/p.yaml"}, {"overlay", ""}}));
    ADD_FAILURE() << "a path outside the responses folder was read";
  } catch (const CoreMethodException& e) {
    EXPECT_EQ(e.code(), "spill_error");
  }
  EXPECT_EQ(readFileText(outside), "keep");
}

TEST_F(CoreControllerTest, SetupWithACompanionRunsBothAndReportsEachOutcome) {
  // An answer held open by hand lets the test look at the state between the steps.
  Completer<CoreResult> core;
  answers_[CoreMethod::configSetup] = [core](const Json&) { return core.task(); };
  SetupParams params;
  params.selectedMap = TextMap{{"G", "a"}};

  // The companion starts after the call went out, before the call answers.
  Completer<void> side;
  std::size_t callsWhenCompanionStarted = 0;
  auto companion = [&]() {
    callsWhenCompanionStarted = calls_.size();
    return side.task();
  };
  auto running = controller_->setupConfig(params, companion);
  // Checked before any wait: the call and the companion are both started within setupConfig
  // itself, the call first, so the companion sees one recorded call.
  EXPECT_EQ(callsWhenCompanionStarted, 1u);
  EXPECT_EQ(calls_[0].second, params.toJson());
  core.completeError(std::make_exception_ptr(CoreMethodException("config_rejected", "bad port")));
  // The core has already failed here. Returning now would leave the companion running with nobody
  // waiting for it.
  EXPECT_FALSE(running.isDone()) << "the set-up waits for its companion too";
  side.complete();
  try {
    waitFor(running);
    ADD_FAILURE() << "the failed set-up was reported as success";
  } catch (const ParallelWaitException& e) {
    // With a companion, errors are reported per side, so the caller can tell a refused
    // configuration from a failed side task.
    EXPECT_TRUE(e.setupError());
    EXPECT_FALSE(e.companionError());
  }

  // A companion that fails while the call succeeds.
  answer(CoreMethod::configSetup, nullptr);
  auto failing = [] { return Task<void>::fromError(std::make_exception_ptr(StateError("preload"))); };
  try {
    waitFor(controller_->setupConfig(params, failing));
    ADD_FAILURE() << "the failed companion was reported as success";
  } catch (const ParallelWaitException& e) {
    EXPECT_FALSE(e.setupError());
    EXPECT_TRUE(e.companionError());
  }
  // When both sides succeed nothing is thrown.
  waitFor(controller_->setupConfig(params, [] { return Task<void>::done(); }));

  // Without a companion the core's failure reaches the caller unchanged.
  answers_[CoreMethod::configSetup] = [](const Json&) {
    return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("config_rejected", "bad")));
  };
  // The plain exception type arrives here, not the paired one, so callers have to expect different
  // exceptions depending on whether they pass a companion.
  EXPECT_THROW(waitFor(controller_->setupConfig(params)), CoreMethodException);
}

TEST_F(CoreControllerTest, ProxiesGroupsAreBuiltAndSortedFromTheProxyList) {
  auto member = [](const std::string& name) { return Json{{"name", name}, {"type", "Shadowsocks"}}; };
  Json proxies = Json::object();
  // The core's order is b, a, and "gone" has no entry of its own, so both sorting and dropping
  // show in the result.
  proxies["G"] = {{"name", "G"}, {"type", "Selector"}, {"all", {"b", "a", "gone"}}, {"now", "b"}};
  // The lowercase type word is not one that marks a group, so this entry is left out although it
  // has members.
  proxies["lower"] = {{"name", "lower"}, {"type", "urltest"}, {"all", {"a"}}};
  proxies["a"] = member("a");
  proxies["b"] = member("b");
  answer(CoreMethod::proxyList, Json{{"proxies", proxies}, {"all", {"G", "lower", "a", "b"}}});
  // a took 50 and b has no delay, so sorting by delay puts a first and b after it, the reverse of
  // the core's order.
  DelayMap delays{{"http://t", {{"a", 50}, {"b", std::nullopt}}}};
  const auto groups = waitFor(controller_->getProxiesGroups("http://t", delays, {}, ProxiesSortType::delay));
  ASSERT_EQ(groups.size(), 1u) << "only the exact group type words make groups";
  EXPECT_EQ(groups[0].name, "G");
  ASSERT_EQ(groups[0].all.size(), 2u) << "a member the core does not list is dropped";
  EXPECT_EQ(groups[0].all[0].name, "a");
  EXPECT_EQ(groups[0].all[1].name, "b");
  // Filtering, dropping and sorting all happen on this one answer, without asking the core again.
  EXPECT_EQ(methods(), std::vector<CoreMethod>{CoreMethod::proxyList});
}

}  // namespace
