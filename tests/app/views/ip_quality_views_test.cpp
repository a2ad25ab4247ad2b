// The quality views over the lookup and store seams (no network): level,
// type and flag texts and colours, the failure rows and their sources,
// the missing fields, "Hide IP", and "Check again" that asks the services
// even over a fresh stored record while a failing second lookup leaves the
// first answer on screen.
#include "app/views/ip_quality_sheet.h"

#include "app/common/scheduler.h"
#include "app/net/http_client.h"
#include "app/net/ip_quality_lookup.h"
#include "app/providers/state/ip_quality.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/views/detail_row.h"
#include "app/views/ip_quality_labels.h"
#include "app/views/ip_quality_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace quorvex::views {
namespace {

// Drives the quality views against two seams instead of the network: the fixture overrides the
// store and lookup providers, so a test decides what a store read finds and how a lookup ends. The
// usual path is to open a view, complete or fail the waiting reply, run the virtual clock until
// idle, and read the rows back by label. Setting services puts the real lookup in place of the
// hand-held replies. The tests named for text need none of this and call the helpers directly.
constexpr const char* kAddress = "203.0.113.77";

struct ip_quality_views : ::testing::Test {
  ip_quality_views() {
    state::IpQualityStore store;
    // The age passed in is ignored, so whatever a test puts in stored counts as fresh; an address
    // that is not in the map reads as nullopt.
    store.fresh = [this](std::string ip, std::chrono::seconds) {
      ++reads;
      auto it = stored.find(ip);
      return Task<std::optional<db::IpQualityRecord>>::fromValue(
          it == stored.end() ? std::nullopt : std::optional<db::IpQualityRecord>(it->second));
    };
    // A put succeeds and is dropped, so an answer completed in one step is not found by a later
    // read through fresh.
    store.put = [](db::IpQualityRecord, std::chrono::seconds) { return Task<void>::done(); };
    state::IpQualityLookupFn lookup = [this](std::string ip, CancelToken cancel) {
      // Looked at on each call, not when the container is built, so a test may set services after
      // the fixture's constructor has run. From then on replies stays empty.
      if (services) return lookupIpQuality(services, std::move(ip), std::move(cancel));
      replies.emplace_back();
      return replies.back().task();
    };
    // std::any matches on the exact type, so the const in both shared pointers is part of what a
    // reader has to ask for. The lambdas inside hold this, which ties the container to the
    // fixture's lifetime.
    cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
        {&state::ipQualityStoreProvider, [store] { return std::any(std::make_shared<const state::IpQualityStore>(store)); }},
        {&state::ipQualityLookupProvider,
         [lookup] { return std::any(std::make_shared<const state::IpQualityLookupFn>(lookup)); }},
    });
    root = std::make_unique<QWidget>();
    // Kept in a member as well, so that the expected colours come from the same scheme the views
    // are given.
    theme = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)});
    new ui::Theme(root.get(), theme);
    root->resize(400, 900);
  }
  // The view has to go before root: setting a parent does not release the unique_ptr, so a root
  // destroyed first would delete the view as its child and the pointer would delete it again. The
  // last run lets work queued by the teardown finish while the scheduler is still installed.
  ~ip_quality_views() override {
    detail.reset();
    root.reset();
    cells.reset();
    clock.runUntilIdle();
  }
  // Returns once the clock is idle, when the store has been read and, if it held no record, a
  // reply is waiting in replies. The new view is built before the assignment destroys an old one,
  // so a test that needs the old one gone first resets detail itself.
  IpQualityDetail& open() {
    detail = std::make_unique<IpQualityDetail>(AppServices{*cells}, kAddress);
    detail->setParent(root.get());
    detail->resize(400, 900);
    clock.runUntilIdle();
    return *detail;
  }
  // Sets only address, source and type. The flags, organization and ASN keep their defaults, which
  // the missing-fields test relies on.
  static IpQuality record(IpType type) {
    IpQuality q;
    q.ip = kAddress;
    q.source = IpQualitySource::ipApiIs;
    q.type = type;
    return q;
  }
  // Reads the fixture's own detail, so open() must have run; the sheet tests leave it null and ask
  // the sheet's detail instead.
  QString text(const char* label) { return IpQualityDetail::valueText(detail->rowOf(QString::fromUtf8(label))); }
  // Takes the text style in force at the value widget, without painting anything. A missing row or
  // value gives nullopt.
  std::optional<ui::Color> colorOf(const char* label) {
    DetailRow* row = detail->rowOf(QString::fromUtf8(label));
    if (!row || !row->value()) return std::nullopt;
    return ui::DefaultTextStyle::of(row->value()).color;
  }
  // Collects the texts inside the chips of one row, in the order the children are found. The tests
  // compare the result as a sequence, so Tor before VPN is not the same as VPN before Tor. A row
  // without chips gives an empty list.
  std::vector<QString> chips(const char* label) {
    std::vector<QString> out;
    DetailRow* row = detail->rowOf(QString::fromUtf8(label));
    if (!row || !row->value()) return out;
    for (auto* chip : row->value()->findChildren<QWidget*>())
      if (dynamic_cast<ui::MetaChip*>(chip))
        for (auto* t : chip->findChildren<QWidget*>())
          if (auto* s = dynamic_cast<ui::StyledText*>(t)) out.push_back(s->text());
    return out;
  }
  std::vector<QString> labels() {
    std::vector<QString> out;
    for (DetailRow* r : detail->rows()) out.push_back(r->property("label").toString());
    return out;
  }

  // Members are destroyed in reverse order, so the clock outlives the scope that installs it, and
  // both outlive the container and the widgets declared further down.
  VirtualScheduler clock;
  ScopedScheduler installed{clock};
  std::map<std::string, db::IpQualityRecord> stored;
  int reads = 0;
  // One entry for each lookup made without services: the size counts the lookups and back() is the
  // latest, open until a test completes or fails it.
  std::vector<Completer<IpQuality>> replies;
  // When set, the real lookup runs over these requests.
  IpQualityFetch services;
  std::unique_ptr<state::Container> cells;
  ui::ThemePtr theme;
  std::unique_ptr<QWidget> root;
  std::unique_ptr<IpQualityDetail> detail;
};

TEST_F(ip_quality_views, records_to_level_type_and_flag_chips) {
  struct Case {
    IpQuality quality;
    const char* level;
    // Unset means that the level has neither the error nor the success colour, not that it has no
    // colour at all.
    std::optional<ui::Color> color;
    const char* type;
    std::vector<QString> chips;
  };
  const ui::ColorScheme& scheme = *theme->colorScheme();
  IpQuality torVpn = record(IpType::residential);
  torVpn.isVpn = true;
  torVpn.isTor = true;
  IpQuality proxy = record(IpType::mobile);
  proxy.isProxy = true;
  proxy.isAbuser = true;
  // The flags set the level while the type keeps its own text: a residential address with Tor is
  // Risky and still reads Residential. The chip order is the view's own, as Abuse history comes
  // before Proxy.
  const Case cases[] = {
      {torVpn, "Risky", scheme.error, "Residential", {"Tor", "VPN"}},
      {record(IpType::hosting), "Normal", std::nullopt, "Data center", {}},
      {record(IpType::business), "Good", scheme.success(), "Business", {}},
      {proxy, "Risky", scheme.error, "Mobile network", {"Abuse history", "Proxy"}},
  };
  for (const Case& c : cases) {
    // The old reply and the old view go before the provider is invalidated, so the reply completed
    // below belongs to this case's lookup and not to the previous one.
    replies.clear();
    detail.reset();
    cells->invalidate(state::ipQualityProvider(kAddress));
    clock.runUntilIdle();
    open();
    ASSERT_FALSE(replies.empty());
    replies.back().complete(c.quality);
    clock.runUntilIdle();
    EXPECT_EQ(text("Level").toStdString(), c.level);
    EXPECT_EQ(text("Type").toStdString(), c.type);
    if (c.color) {
      EXPECT_EQ(colorOf("Level"), c.color) << c.level;
    } else {
      EXPECT_NE(colorOf("Level"), scheme.error);
      EXPECT_NE(colorOf("Level"), scheme.success());
    }
    EXPECT_EQ(chips("Flags"), c.chips) << c.type;
    if (c.chips.empty()) {
      EXPECT_EQ(text("Flags").toStdString(), "None");
    }
    // An answer brings the Network section. A failure shows Sources in that place, or nothing when
    // it names no sources.
    EXPECT_EQ(detail->sectionTitles(), (std::vector<QString>{"Basic info", "Network", "Other"}));
  }
}

TEST_F(ip_quality_views, all_six_sources_failing_shows_the_failure_and_the_sources_in_order) {
  open();
  std::vector<IpQualitySourceFailure> failures;
  for (IpQualitySource s : {IpQualitySource::identMe, IpQualitySource::ipApiCom, IpQualitySource::ipQuery,
                            IpQualitySource::ipLocate, IpQualitySource::proxyCheck, IpQualitySource::ipApiIs})
    failures.push_back({s, s == IpQualitySource::proxyCheck ? IpQualitySourceStatus::rateLimited
                                                            : IpQualitySourceStatus::timeout});
  replies.back().completeError(std::make_exception_ptr(IpQualityLookupException(failures)));
  clock.runUntilIdle();
  EXPECT_TRUE(detail->shown().failed());
  EXPECT_EQ(text("Type").toStdString(), "Couldn't determine the IP type");
  EXPECT_EQ(colorOf("Type"), theme->colorScheme()->error);
  EXPECT_EQ(detail->sectionTitles(), (std::vector<QString>{"Basic info", "Sources", "Other"}));
  const std::vector<QString> all = labels();
  // Two rows come before the sources, so source i is row 2 + i; proxyCheck, fifth in the list, is
  // row 6. The six taken here run to the end of rows(), so the Other section adds no row in this
  // state.
  std::vector<QString> sources(all.begin() + 2, all.end());
  ASSERT_EQ(sources.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string_view name = ipQualitySourceName(failures[i].source);
    EXPECT_EQ(sources[i].toStdString(), std::string(name));
  }
  EXPECT_EQ(IpQualityDetail::valueText(detail->rows()[2 + 4]).toStdString(), "Rate limited");
  EXPECT_EQ(IpQualityDetail::valueText(detail->rows()[2]).toStdString(), "Timeout");
}

TEST_F(ip_quality_views, a_failure_of_another_kind_lists_no_sources) {
  open();
  // Only an IpQualityLookupException carries failures by source. Another exception still fails the
  // view, and the Sources section is left out instead of shown empty.
  replies.back().completeError(std::make_exception_ptr(std::runtime_error("disk")));
  clock.runUntilIdle();
  EXPECT_TRUE(detail->shown().failed());
  EXPECT_EQ(detail->sectionTitles(), (std::vector<QString>{"Basic info", "Other"}));
}

TEST_F(ip_quality_views, missing_fields_read_as_a_dash_and_copy_nothing_while_hide_ip_copies_the_real_address) {
  open();
  replies.back().complete(record(IpType::hosting));
  clock.runUntilIdle();
  EXPECT_EQ(text("Organization").toStdString(), "—");
  EXPECT_EQ(text("ASN").toStdString(), "—");
  // A known text goes on the clipboard first, so that a copied dash or empty string would show up
  // as a change.
  QGuiApplication::clipboard()->setText("kept");
  EXPECT_FALSE(detail->rowOf("Organization")->copy());
  EXPECT_FALSE(detail->rowOf("ASN")->copy());
  EXPECT_FALSE(detail->rowOf("Answered by")->tappable());
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "kept");

  // Changed while the view is open, with no new lookup. Only the shown text is masked; the row
  // keeps the address apart from it, and that is what copy() uses.
  cells->notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.hideIp = true;
    return p;
  });
  clock.runUntilIdle();
  EXPECT_EQ(text("IP address").toStdString(), "*****");
  EXPECT_TRUE(detail->rowOf("IP address")->copy());
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kAddress);
}

TEST_F(ip_quality_views, check_again_asks_the_services_over_a_fresh_record_and_a_failing_retry_keeps_the_answer) {
  IpQuality known = record(IpType::business);
  known.organization = "<b>Example</b> Transit";
  known.asn = 64500;
  // The last field stays at its default, which the fake store never looks at.
  stored[kAddress] = db::IpQualityRecord{kAddress, known, {}};
  auto sheet = std::make_unique<IpQualitySheet>(AppServices{*cells}, kAddress);
  sheet->setParent(root.get());
  clock.runUntilIdle();
  EXPECT_TRUE(replies.empty());  // read from the store, no request
  IpQualityDetail* d = sheet->detail();
  ASSERT_TRUE(d->shown().value.has_value());
  // Shown as it stands, not as markup.
  EXPECT_EQ(IpQualityDetail::valueText(d->rowOf("Organization")).toStdString(), "<b>Example</b> Transit");
  EXPECT_EQ(IpQualityDetail::valueText(d->rowOf("ASN")).toStdString(), "AS64500");

  sheet->checkAgain();
  clock.runUntilIdle();
  ASSERT_EQ(replies.size(), 1u);  // the services, despite the fresh record
  EXPECT_TRUE(d->shown().loading);
  EXPECT_EQ(d->shown().value, known);  // kept while the lookup runs
  // A failed retry is dropped because an answer is already on screen. Without an earlier answer,
  // as in the next test, the same step leaves the view failed.
  replies[0].completeError(std::make_exception_ptr(std::runtime_error("offline")));
  clock.runUntilIdle();
  EXPECT_FALSE(d->shown().failed());
  EXPECT_EQ(d->shown().value, known);
  EXPECT_EQ(IpQualityDetail::valueText(d->rowOf("Level")).toStdString(), "Good");
  sheet.reset();
}

// With no network every service fails at once: the lookup's one failure is
// the sheet's error, first time and after "Check again", and no request's
// failure is left unawaited.
TEST_F(ip_quality_views, check_again_without_network_shows_the_failure_once_and_leaves_nothing_unawaited) {
  int unawaited = 0;
  setUnobservedFailureSink([&unawaited](const std::exception_ptr&) { ++unawaited; });
  int asked = 0;
  services = [&asked](HttpRequest) {
    ++asked;
    return Task<HttpResponse>::fromError(std::make_exception_ptr(
        HttpFailure(HttpFailureKind::connectionError, "Host not found", TransportError::hostLookup)));
  };
  auto sheet = std::make_unique<IpQualitySheet>(AppServices{*cells}, kAddress);
  sheet->setParent(root.get());
  clock.runUntilIdle();
  IpQualityDetail* d = sheet->detail();
  // Six requests make one lookup, one for each source. Twelve after the second round means that a
  // source that failed before is asked again.
  EXPECT_EQ(asked, 6);
  EXPECT_TRUE(d->shown().failed());
  EXPECT_EQ(d->sectionTitles(), (std::vector<QString>{"Basic info", "Sources", "Other"}));

  sheet->checkAgain();
  clock.runUntilIdle();
  EXPECT_EQ(asked, 12);
  EXPECT_TRUE(d->shown().failed());
  EXPECT_FALSE(d->shown().loading);
  EXPECT_EQ(d->sectionTitles(), (std::vector<QString>{"Basic info", "Sources", "Other"}));
  // The sheet goes and the clock runs once more before the count is read, so a failure left behind
  // by the teardown would be counted too.
  sheet.reset();
  clock.runUntilIdle();
  EXPECT_EQ(unawaited, 0);
  // The sink refers to a local count, so it is taken out before the test returns.
  setUnobservedFailureSink({});
}

TEST(ip_quality_views_text, hidden_and_coloured_looks) {
  const auto scheme = ui::seededColorScheme(ui::Brightness::dark, 0xFF3E6FD8);
  IpQuality risky;
  risky.isAbuser = true;
  const IpTextLook plain = ipTextLook("198.51.100.4", false, std::nullopt, ui::TextStyle{}, *scheme);
  EXPECT_EQ(plain.text.toStdString(), "198.51.100.4");
  EXPECT_FALSE(plain.style.color.has_value());
  // Hiding replaces the text but not the verdict: the masked address still takes the error colour
  // of an abused one.
  const IpTextLook hidden = ipTextLook("198.51.100.4", true, risky, ui::TextStyle{}, *scheme);
  EXPECT_EQ(hidden.text.toStdString(), "*****");
  EXPECT_EQ(hidden.style.color, scheme->error);
  EXPECT_TRUE(hidden.style.fontFamily.has_value());
  // Hosting is the Normal level, which has no accent, so the style's colour stays unset.
  IpQuality hosting;
  hosting.type = IpType::hosting;
  EXPECT_FALSE(ipTextLook("::1", false, hosting, ui::TextStyle{}, *scheme).style.color.has_value());
}

// The whole string has to be an address: a trailing path, three octets, a host name and the empty
// string are all turned down.
TEST(ip_quality_views_text, route_addresses) {
  EXPECT_TRUE(isIpAddress("203.0.113.77"));
  EXPECT_TRUE(isIpAddress("2001:db8::1"));
  EXPECT_FALSE(isIpAddress("203.0.113.77/x"));
  EXPECT_FALSE(isIpAddress("203.0.113"));
  EXPECT_FALSE(isIpAddress(""));
  EXPECT_FALSE(isIpAddress("example.com"));
}

}  // namespace
}  // namespace quorvex::views
