// The geo resources action against the scripted core's reports, and the
// sweep of updating marks that nobody ended.
#include "app/providers/actions/geo_resource_action.h"
#include "app/providers/actions/updating_action.h"
#include "tests/app/actions_resources/resources_fixture.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

struct GeoActionTest : ResourcesFixture {
  std::unique_ptr<GeoResourceAction> geo;
  PatchDirarConfig patch;

  void SetUp() override {
    ResourcesFixture::SetUp();
    setCoreStatus(CoreStatus::connected);
    GeoResourceEnvironment e = GeoResourceEnvironment::defaults(*container);
    e.patch = [this] { return patch; };
    e.setPatch = [this](PatchDirarConfig p) { patch = std::move(p); };
    geo = std::make_unique<GeoResourceAction>(*ctx, std::move(e));
  }
  void TearDown() override {
    geo.reset();
    ResourcesFixture::TearDown();
  }
  void report(const std::string& type, bool updating, bool skipped = false, std::optional<std::string> error = std::nullopt) {
    geo->handleCoreUpdate(type, updating, skipped, error);
    vs.runUntilIdle();
  }
  void request(GeoResource r, bool announce) { pump(geo->updateGeoResource(r, announce)); }
};

TEST_F(GeoActionTest, AnOutcomeTheAppAskedForIsAnnouncedOnce) {
  struct Case {
    const char* name;
    bool announce;
    bool skipped;
    std::optional<std::string> error;
    std::vector<std::pair<std::string, BannerLevel>> banners;
  };
  const std::vector<Case> cases = {
      {"announced and skipped", true, true, std::nullopt, {{"GEOIP is already up to date", BannerLevel::info}}},
      {"announced and updated", true, false, std::nullopt, {{"GEOIP updated", BannerLevel::info}}},
      {"quiet success", false, false, std::nullopt, {}},
      {"quiet failure", false, false, std::string("download failed"), {{"download failed", BannerLevel::error}}},
      {"announced failure", true, false, std::string("download failed"), {{"download failed", BannerLevel::error}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    request(GeoResource::GEOIP, c.announce);
    EXPECT_TRUE(marked("geo_resource_GEOIP"));
    report("geoip", true);
    EXPECT_TRUE(shown.empty()) << "a start is never announced";
    report("GeoIP", false, c.skipped, c.error);
    EXPECT_EQ(shown, c.banners);
    EXPECT_FALSE(marked("geo_resource_GEOIP"));
    // The outcome was taken: a second report of the same end says nothing.
    report("geoip", false);
    EXPECT_EQ(shown, c.banners);
  }
  EXPECT_EQ(core.last(CoreMethod::geoUpdate)->arguments.at("type"), "GEOIP");
}

TEST_F(GeoActionTest, AnUpdateTheCoreStartedShowsAsUpdatingAndEndsSilently) {
  report("geo-site", true);
  EXPECT_TRUE(marked("geo_resource_GEOSITE"));
  EXPECT_EQ(marks().scopeOf("geo_resource_GEOSITE"), UpdatingScope::core);
  report("geosite", false);
  EXPECT_FALSE(marked("geo_resource_GEOSITE"));
  EXPECT_TRUE(shown.empty());
}

TEST_F(GeoActionTest, TwoRequestsBeforeTheReportHoldOneMarkAndFollowTheSecond) {
  request(GeoResource::ASN, true);
  request(GeoResource::ASN, false);
  report("asn", false);
  EXPECT_TRUE(shown.empty()) << "the second request asked for no announcement";
  EXPECT_FALSE(marked("geo_resource_ASN")) << "one token: one report ends it";
}

TEST_F(GeoActionTest, AFailedRequestPutsTheMapsBackAndKeepsAMarkHeldBefore) {
  core.fail(CoreMethod::geoUpdate, "busy", "no");
  EXPECT_THROW(request(GeoResource::MMDB, true), CoreMethodException);
  EXPECT_FALSE(marked("geo_resource_MMDB")) << "the mark of the failed request goes";

  report("mmdb", true);  // the core updates it on its own
  EXPECT_THROW(request(GeoResource::MMDB, true), CoreMethodException);
  EXPECT_TRUE(marked("geo_resource_MMDB")) << "the core's own update still runs";
  report("mmdb", false);
  EXPECT_TRUE(shown.empty()) << "the failed request's announcement was taken back";
  EXPECT_FALSE(marked("geo_resource_MMDB"));
}

TEST_F(GeoActionTest, ALostCoreForgetsEveryOutcome) {
  request(GeoResource::GEOIP, true);
  setCoreStatus(CoreStatus::disconnected);
  EXPECT_FALSE(marked("geo_resource_GEOIP"));
  setCoreStatus(CoreStatus::connected);
  report("geoip", false);
  EXPECT_TRUE(shown.empty());
}

TEST_F(GeoActionTest, UnknownNamesAndBadUrlsChangeNothing) {
  try {
    geo->handleCoreUpdate("geo-mars", true, false, std::nullopt);
    FAIL() << "no error";
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "Invalid geo resource");
  }
  EXPECT_TRUE(marks().state()->empty());

  const PatchDirarConfig before = patch;
  try {
    geo->updateGeoResourceUrl(GeoResource::GEOIP, "not a url");
    FAIL() << "no error";
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.name(), "newUrl");
  }
  EXPECT_EQ(patch, before);

  geo->updateGeoResourceUrl(GeoResource::GEOIP, "https://example.com/geoip.dat");
  EXPECT_EQ(*patch.geoXUrl.find(GeoResource::GEOIP), "https://example.com/geoip.dat");
  EXPECT_EQ(*patch.geoXUrl.find(GeoResource::MMDB), *before.geoXUrl.find(GeoResource::MMDB));
  EXPECT_EQ(patch.geoXUrl.size(), before.geoXUrl.size());
}

struct UpdatingActionTest : ResourcesFixture {
  std::unique_ptr<UpdatingAction> updating;
  void SetUp() override {
    ResourcesFixture::SetUp();
    setCoreStatus(CoreStatus::connected);
    updating = std::make_unique<UpdatingAction>(*container);
  }
  void TearDown() override {
    updating.reset();
    ResourcesFixture::TearDown();
  }
};

TEST_F(UpdatingActionTest, ACoreMarkNobodyEndsGoesWithinThreeMinutesALocalOneStays) {
  EXPECT_FALSE(updating->sweeping());
  marks().start("geo_resource_GEOIP", UpdatingScope::core);
  vs.advance(std::chrono::seconds(10));
  marks().start("icon_set_1");
  vs.runUntilIdle();
  EXPECT_TRUE(updating->sweeping());
  vs.advance(std::chrono::seconds(140));
  EXPECT_TRUE(marked("geo_resource_GEOIP")) << "five sweeps: 150 s of age";
  EXPECT_TRUE(warnings.empty());
  vs.advance(std::chrono::seconds(30));
  EXPECT_FALSE(marked("geo_resource_GEOIP"));
  EXPECT_TRUE(hasWarning("discard stale updating state: geo_resource_GEOIP"));
  vs.advance(std::chrono::minutes(10));
  EXPECT_TRUE(marked("icon_set_1"));
}

TEST_F(UpdatingActionTest, AMarkStartedAgainAgesFromZeroAndAnEmptySetStopsTheTimer) {
  const auto token = marks().start("geo_resource_ASN", UpdatingScope::core);
  vs.advance(std::chrono::seconds(120));
  marks().stop("geo_resource_ASN", token);
  vs.runUntilIdle();
  EXPECT_FALSE(updating->sweeping());
  marks().start("geo_resource_ASN", UpdatingScope::core);
  vs.runUntilIdle();
  vs.advance(std::chrono::seconds(150));
  EXPECT_TRUE(marked("geo_resource_ASN")) << "the earlier age was forgotten";
  vs.advance(std::chrono::seconds(30));
  EXPECT_FALSE(marked("geo_resource_ASN"));
  vs.runUntilIdle();
  EXPECT_FALSE(updating->sweeping());
}

}  // namespace
