// The proxy editor's field rules and option rows without widgets.
#include "app/features/custom_proxies/proxy_field_rules.h"
#include "app/features/custom_proxies/proxy_options.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enum_table.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using PF = ProxyField;

// Carries only name, type, server and port, so a ProxyOptionRows built from it starts without any
// option rows.
CustomProxy vless() {
  return CustomProxy::fromDefinition(Json{{"name", "v"}, {"type", "vless"}, {"server", "h"}, {"port", 443}}, 7);
}

TEST(ProxyFieldRules, LabelsSectionsLimitsAndCredentials) {
  const AppLocalizations& t = currentAppLocalizations();
  struct Row {
    PF field;
    const char* label;
    OptionSection section;
    int maxLength;
    bool credential;
  };
  // A sample of fields whose rules are easy to mix up. publicKey is a credential in the
  // authentication section, while pluginKey is neither; paths allow 2048 characters and the
  // numeric fields listed here 10.
  const Row rows[] = {
      {PF::username, "Username", OptionSection::authentication, 128, true},
      {PF::authStr, "Password", OptionSection::authentication, 512, true},
      {PF::publicKey, "Public key", OptionSection::authentication, 512, true},
      {PF::pluginKey, "Key", OptionSection::other, 512, false},
      {PF::wsHeaders, "WebSocket Headers", OptionSection::transport, 512, false},
      {PF::httpHeaders, "HTTP Headers", OptionSection::transport, 512, false},
      {PF::wsPath, "WebSocket Path", OptionSection::transport, 2048, false},
      {PF::servername, "SNI", OptionSection::tls, 512, false},
      {PF::alpn, "ALPN", OptionSection::tls, 64, false},
      {PF::interfaceName, "Interface name", OptionSection::connection, 64, false},
      {PF::alterId, "Alter ID", OptionSection::other, 10, false},
      {PF::wsMaxEarlyData, "Max Early Data", OptionSection::transport, 10, false},
      {PF::pluginPath, "Plugin path", OptionSection::other, 2048, false},
      {PF::version, "Protocol version", OptionSection::other, 10, false},
      {PF::ports, "Port hopping", OptionSection::other, 512, false},
  };
  for (const Row& r : rows) {
    const std::string name(enumName(r.field));
    EXPECT_EQ(label(r.field, t), QString::fromUtf8(r.label)) << name;
    EXPECT_EQ(section(r.field), r.section) << name;
    EXPECT_EQ(maxLength(r.field), r.maxLength) << name;
    EXPECT_EQ(isCredential(r.field), r.credential) << name;
  }
  int credentials = 0;
  // The table above covers only some fields, so this loop asks every field for a non-empty label.
  // The totals below, 10 credentials among 85 fields, change as soon as a field is added or
  // reclassified.
  for (PF f : enumValues<PF>()) {
    credentials += isCredential(f);
    EXPECT_FALSE(label(f, t).isEmpty()) << enumName(f);
  }
  EXPECT_EQ(credentials, 10);
  EXPECT_EQ(enumValues<PF>().size(), 85u);
}

TEST(ProxyOptionRows, AddedOptionsStartAndStayEmptyUntilFilled) {
  CustomProxy r = vless();
  // The rows object keeps its own shown and untouched sets beside the proxy. added, updated,
  // removed and typed change those sets and return the matching proxy, so the result must be
  // assigned back to r or the two drift apart.
  ProxyOptionRows rows(r);
  EXPECT_TRUE(rows.shown().empty());

  // A switch starts on, a choice on its first choice, a text empty.
  r = rows.added(r, PF::tls);
  EXPECT_EQ(r.valueOf(PF::tls), true);
  r = rows.added(r, PF::network);
  EXPECT_EQ(r.valueOf(PF::network), "tcp");
  r = rows.added(r, PF::servername);
  // A text option has no starting value to store, so only its place in emptyOptions shows that it
  // was added.
  EXPECT_TRUE(r.valueOf(PF::servername).is_null());
  EXPECT_EQ(r.emptyOptions, (ProxyFieldSet{PF::servername}));
  EXPECT_EQ(ProxyOptionRows::shownIn(r), (ProxyFieldSet{PF::network, PF::tls, PF::servername}));

  // Filled once, then cleared: no longer kept as an empty row.
  r = r.withField(PF::servername, "sni.example");
  // withField changes the proxy alone; this call is how the rows learn that servername was filled.
  // It has to follow each edit, or the clearing below could not be told from an option that was
  // never filled.
  rows.recordChanged(r);
  r = r.withField(PF::servername, nullptr);
  rows.recordChanged(r);
  EXPECT_TRUE(rows.withShown(r).emptyOptions.empty());

  // Reopened with an empty option: it shows again.
  CustomProxy stored = vless();
  stored.emptyOptions = {PF::servername};
  // A fresh object has only the stored proxy to go by, so emptyOptions is what brings the empty
  // row back.
  ProxyOptionRows again(stored);
  EXPECT_EQ(again.shown(), (ProxyFieldSet{PF::servername}));
  EXPECT_EQ(again.untouched(), (ProxyFieldSet{PF::servername}));
}

TEST(ProxyOptionRows, ChoicesUnlockAndDropOptions) {
  CustomProxy r = vless();
  ProxyOptionRows rows(r);
  r = rows.added(r, PF::network);
  // Choosing "ws" opens the path row by itself, still untouched because nothing has been typed
  // into it.
  r = rows.updated(r, PF::network, "ws");
  EXPECT_TRUE(rows.shown().contains(PF::wsPath));
  EXPECT_TRUE(rows.untouched().contains(PF::wsPath));
  r = r.withField(PF::wsPath, "/ws");
  rows.recordChanged(r);
  // Switching to "grpc" removes the row and also the "/ws" value typed before, so no setting of
  // the former transport stays behind unseen.
  r = rows.updated(r, PF::network, "grpc");
  EXPECT_FALSE(rows.shown().contains(PF::wsPath));
  EXPECT_TRUE(r.valueOf(PF::wsPath).is_null());
  EXPECT_TRUE(rows.shown().contains(PF::grpcServiceName));

  // Removing the network takes along the rows it had unlocked, here grpcServiceName.
  r = rows.removed(r, PF::network);
  EXPECT_TRUE(r.valueOf(PF::network).is_null());
  EXPECT_FALSE(rows.shown().contains(PF::network));
  EXPECT_FALSE(rows.shown().contains(PF::grpcServiceName));

  // A type change unlocks nothing and fills the type's defaults.
  r = rows.typed(r, "vmess");
  EXPECT_EQ(r.valueOf(PF::cipher), "auto");
  EXPECT_EQ(r.valueOf(PF::alterId), 0);
  // The cipher and alterId values filled in above do not appear as option rows.
  EXPECT_TRUE(rows.shown().empty());
}

TEST(ProxyOptionRows, AddSettingGroupsKeepSectionOrder) {
  // The input starts with tfo, a connection option, yet connection comes last in the result: the
  // groups follow a fixed section order, not the input. Five fields fall into four groups, as
  // servername and sni share the TLS section.
  const auto groups = ProxyOptionRows::grouped({PF::tfo, PF::servername, PF::network, PF::udpOverTcp, PF::sni});
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].first, OptionSection::transport);
  EXPECT_EQ(groups[1], (std::pair<OptionSection, ProxyFieldList>{OptionSection::tls, {PF::servername, PF::sni}}));
  EXPECT_EQ(groups[2].first, OptionSection::other);
  EXPECT_EQ(groups[3].first, OptionSection::connection);
}

// The two flags say whether the proxy is new and whether saving was refused. Only new and not yet
// refused hides the empty name and core issues; a refusal or an existing proxy shows the full
// list.
TEST(ProxyOptionRows, NewProxiesHideEmptyNameAndCoreIssuesUntilRefused) {
  const IssueList all = {EmptyNameIssue{}, CoreRejectedIssue{"x"}};
  EXPECT_TRUE(shownProxyIssues(all, true, false).empty());
  EXPECT_EQ(shownProxyIssues(all, true, true), all);
  EXPECT_EQ(shownProxyIssues(all, false, false), all);
  // A reserved name is shown at once, even for a new proxy that has not been refused.
  const IssueList reserved = {ReservedNameIssue{"GLOBAL"}};
  EXPECT_EQ(shownProxyIssues(reserved, true, false), reserved);
  EXPECT_TRUE(nameIssueShown(reserved));
  // Issues raised by the core do not mark the name field.
  EXPECT_FALSE(nameIssueShown({CoreRejectedIssue{"x"}}));
}

TEST(ProxyOptionRows, NumbersParseTheWholeTextAs64Bits) {
  EXPECT_EQ(wholeNumber("443"), 443);
  EXPECT_EQ(wholeNumber("9999999999"), 9999999999LL);
  // The largest 64-bit value is still accepted, and one more is rejected below instead of wrapping
  // to a negative number.
  EXPECT_EQ(wholeNumber("9223372036854775807"), std::numeric_limits<Int>::max());
  // Signs, spaces, fractions and trailing letters give no value, and neither does an empty text,
  // which is not read as 0.
  for (const char* bad : {"", "12a", "-1", " 1", "9223372036854775808", "1.5"})
    EXPECT_EQ(wholeNumber(QString::fromLatin1(bad)), std::nullopt) << bad;
}

}  // namespace
}  // namespace quorvex
