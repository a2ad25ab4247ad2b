// The controller's composite operations over a scripted core.
#include "app/common/task_wait.h"
#include "app/core/core_controller.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

using namespace quorvex;

namespace {

std::string readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

void writeFile(const QString& path, const std::string& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

class CoreControllerTest : public ::testing::Test {
 protected:
  CoreControllerTest() : spills_(dir_.path().toStdString() + "/responses") {
    CoreControllerOptions o;
    o.invoke = [this](Json arguments, CoreMethod method) {
      calls_.emplace_back(method, arguments);
      auto it = answers_.find(method);
      if (it == answers_.end()) return Task<CoreResult>::fromValue(CoreResult{nullptr, {}});
      return it->second(arguments);
    };
    o.homeDir = [this] { return Task<std::string>::fromValue(home()); };
    o.profilePath = [this](std::string id) { return Task<std::string>::fromValue(home() + "/profiles/" + id + ".yaml"); };
    o.tempFilePath = [this] { return Task<std::string>::fromValue(dir_.path().toStdString() + "/tmp/check.yaml"); };
    o.loadAsset = [this](std::string asset) {
      assets_.push_back(asset);
      if (asset == failingAsset_) return Task<std::string>::fromError(std::make_exception_ptr(StateError("no asset")));
      return Task<std::string>::fromValue("bytes of " + asset);
    };
    o.spills = &spills_;
    controller_ = std::make_unique<CoreController>(std::move(o));
  }
  std::string home() const { return dir_.path().toStdString() + "/home/deep"; }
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
  std::vector<std::pair<CoreMethod, Json>> calls_;
  std::map<CoreMethod, std::function<Task<CoreResult>(const Json&)>> answers_;
  std::vector<std::string> assets_;
  std::string failingAsset_;
  std::unique_ptr<CoreController> controller_;
};

TEST_F(CoreControllerTest, InitCopiesOnlyMissingGeoFilesThenInitialisesTheCore) {
  QDir().mkpath(QString::fromStdString(home()));
  const QString site = QString::fromStdString(home() + "/GEOSITE.dat");
  writeFile(site, "mine");
  waitFor(controller_->init(7));
  EXPECT_EQ(assets_, (std::vector<std::string>{"assets/data/GEOIP.metadb", "assets/data/GEOIP.dat",
                                               "assets/data/ASN.mmdb"}));
  EXPECT_EQ(readFile(site), "mine");
  EXPECT_EQ(readFile(QString::fromStdString(home() + "/ASN.mmdb")), "bytes of assets/data/ASN.mmdb");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].first, CoreMethod::coreInit);
  EXPECT_EQ(calls_[0].second, (Json{{"home-dir", home()}, {"version", 7}}));
}

TEST_F(CoreControllerTest, FailedGeoCopyKeepsWhatWasCopiedAndCallsNothing) {
  failingAsset_ = "assets/data/GEOSITE.dat";
  EXPECT_THROW(waitFor(controller_->init(1)), StateError);
  EXPECT_EQ(readFile(QString::fromStdString(home() + "/GEOIP.dat")), "bytes of assets/data/GEOIP.dat");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(home() + "/GEOSITE.dat")));
  // No temporary file of the atomic copy is left beside the targets.
  EXPECT_EQ(QDir(QString::fromStdString(home())).entryList(QDir::Files).size(), 2);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(CoreControllerTest, ReadConfigRenamesRule) {
  answer(CoreMethod::configRead, Json{{"mode", "rule"}});
  const Json withoutRule = waitFor(controller_->readConfig("42"));
  EXPECT_EQ(withoutRule, (Json{{"mode", "rule"}, {"rules", nullptr}}));
  EXPECT_EQ(calls_[0].second, (Json{{"path", home() + "/profiles/42.yaml"}}));
  answer(CoreMethod::configRead, Json{{"rule", {"MATCH,DIRECT"}}});
  EXPECT_EQ(waitFor(controller_->readConfig("42")), (Json{{"rules", {"MATCH,DIRECT"}}}));
}

TEST_F(CoreControllerTest, ValidateProfileDecryptsAndConvertsProxyLists) {
  const QString path = dir_.path() + "/profile.yaml";
  writeFile(path, "proxies: []\n");
  EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "")), std::nullopt);
  EXPECT_EQ(methods(), std::vector<CoreMethod>{CoreMethod::configValidate});

  calls_.clear();
  writeFile(path, "-----BEGIN AGE ENCRYPTED FILE-----\nxyz\n-----END AGE ENCRYPTED FILE-----\n");
  EXPECT_THROW(waitFor(controller_->validateProfile(path.toStdString(), "")), AgeSecretKeyRequiredException);
  EXPECT_TRUE(calls_.empty());
  answer(CoreMethod::configDecrypt, Json("mode: rule\n"));
  EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "AGE-SECRET-KEY-1X")), std::nullopt);
  EXPECT_EQ(readFile(path), "mode: rule\n");
  EXPECT_EQ(calls_[0].second, (Json{{"path", path.toStdString()}, {"age-secret-key", "AGE-SECRET-KEY-1X"}}));

  calls_.clear();
  writeFile(path, "ss://a\nss://b\n");
  int validations = 0;
  answers_[CoreMethod::configValidate] = [&validations](const Json&) {
    return Task<CoreResult>::fromValue(CoreResult{++validations == 1 ? Json("not a configuration") : Json(), {}});
  };
  answer(CoreMethod::proxyConvert, Json::array({{{"name", "a"}, {"type", "ss"}}, {{"name", "b"}, {"type", "ss"}}}));
  EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "")), std::nullopt);
  EXPECT_EQ(methods(), (std::vector<CoreMethod>{CoreMethod::configValidate, CoreMethod::proxyConvert,
                                                CoreMethod::configValidate}));
  const YAML::Node written = YAML::Load(readFile(path));
  ASSERT_TRUE(written["proxies"].IsSequence());
  EXPECT_EQ(written["proxies"].size(), 2u);
  EXPECT_EQ(written.size(), 1u);

  // A conversion that fails gives the first problem back.
  answers_[CoreMethod::configValidate] = [](const Json&) {
    return Task<CoreResult>::fromValue(CoreResult{Json("broken"), {}});
  };
  answers_[CoreMethod::proxyConvert] = [](const Json&) {
    return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("convert_failed", "no")));
  };
  EXPECT_EQ(waitFor(controller_->validateProfile(path.toStdString(), "")), "broken");
}

TEST_F(CoreControllerTest, ValidateConfigWithDataLeavesNoTemporaryFile) {
  answer(CoreMethod::configValidate, Json("bad"));
  EXPECT_EQ(waitFor(controller_->validateConfigWithData("mode: x")), "bad");
  EXPECT_EQ(QDir(dir_.path() + "/tmp").entryList(QDir::Files).size(), 0);
  answers_[CoreMethod::configValidate] = [](const Json&) {
    return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("broken", "no")));
  };
  EXPECT_THROW(waitFor(controller_->validateConfigWithData("mode: x")), CoreMethodException);
  EXPECT_EQ(QDir(dir_.path() + "/tmp").entryList(QDir::Files).size(), 0);
}

TEST_F(CoreControllerTest, EmptyInputsAreAnsweredWithoutACall) {
  EXPECT_EQ(waitFor(controller_->decodeShareLinks({})), Json::array());
  EXPECT_EQ(waitFor(controller_->encodeShareLinks({})), Json::array());
  EXPECT_EQ(waitFor(controller_->validateProxies({})), Json::object());
  EXPECT_EQ(waitFor(controller_->validateFilters({})), Json::object());
  EXPECT_TRUE(calls_.empty());
  answer(CoreMethod::shareLinkDecode, Json::array({Json::array()}));
  EXPECT_EQ(waitFor(controller_->decodeShareLinks({"x"})), Json::array({Json::array()}));
  EXPECT_EQ(calls_[0].second, (Json{{"lines", {"x"}}}));
}

}  // namespace
