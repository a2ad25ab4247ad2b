// The configuration build with an enabled module once the reader is
// installed as its merger: the module's hostnames follow the configured
// ones and its rules come first.
#include "app/common/config_build.h"
#include "app/mitm/mitm_merger_install.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(MitmMerger, ABuildWithAnEnabledModuleMergesIt) {
  installMitmModulesMerger();
  MakeRealProfileState state;
  state.rawConfig = Json::parse(R"({"rules": ["MATCH,DIRECT"]})");
  state.realPatchConfig.mitm.hostname = {"own.example"};
  MitmModuleSource module;
  module.text = "#!name=A\n[Rule]\nDOMAIN,ads.example,REJECT\n[MITM]\nhostname = %APPEND% a.example\n";
  state.mitmModules = {module};
  const ConfigBuildResult built = makeRealProfile(state);
  const auto own = built.yaml.find("own.example");
  const auto added = built.yaml.find("a.example");
  ASSERT_NE(own, std::string::npos);
  ASSERT_NE(added, std::string::npos);
  EXPECT_LT(own, added);
  const auto moduleRule = built.yaml.find("DOMAIN,ads.example,REJECT");
  ASSERT_NE(moduleRule, std::string::npos);
  EXPECT_LT(moduleRule, built.yaml.find("MATCH,DIRECT"));
  EXPECT_NE(built.yaml.find("url-rewrite"), std::string::npos);
}

}  // namespace
}  // namespace quorvex
