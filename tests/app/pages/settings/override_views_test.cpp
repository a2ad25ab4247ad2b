// The override machinery and the DNS page: key order and sections of both
// DNS specs, defaults on add, footers, the quick-edit merge, the input
// validators, and that an update equal to the stored record writes nothing.
#include "app/common/scheduler.h"
#include "app/features/overrides/override_binding.h"
#include "app/features/overrides/override_stores.h"
#include "app/l10n/app_localizations.h"
#include "app/editor/view/code_editor.h"
#include "app/editor/view/code_field.h"
#include "app/pages/editor/editor_page.h"
#include "app/pages/editor/editor_route.h"
#include "app/pages/editor/editor_view.h"
#include "app/pages/settings/dns_view.h"
#include "app/pages/settings/ntp_view.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/pages/settings/override_view.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/views/forms/config_items.h"
#include "app/views/list_item.h"
#include "app/views/scaffold.h"
#include "app/views/selection_sheet.h"
#include "tests/app/editor/editor_test_support.h"
#include "tests/support/counting_record.h"
#include "tests/support/find_view.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

using K = DnsOverrideKey;
using overrides::FieldValue;
using testing_support::CountingRecord;
using testing_support::findView;

// Expected texts below mix calls on this with literals such as "Options" and "1 item", so the
// literals match while the current localizations are the English ones.
const AppLocalizations& en() { return currentAppLocalizations(); }


// The app-level DNS spec over a record that counts its writes. Members initialise in declaration
// order and the spec's target takes the store, so the store has to stay declared first.
struct PatchFixture {
  std::shared_ptr<CountingRecord<PatchDirarConfig>> store = std::make_shared<CountingRecord<PatchDirarConfig>>();
  std::shared_ptr<DnsOverrideSpec> spec = std::make_shared<DnsOverrideSpec>(patchDnsTarget(store), appDnsKeys());
};

// The same pair for one profile. No key list is passed here, and the spec offers 31 keys where the
// app level offers 11. Setting the record to nullopt plays a profile that is gone.
struct ProfileFixture {
  std::shared_ptr<CountingRecord<ProfileOverrides>> store = std::make_shared<CountingRecord<ProfileOverrides>>();
  std::shared_ptr<ProfileDnsOverrideSpec> spec = std::make_shared<ProfileDnsOverrideSpec>(profileDnsTarget(store));
};

// Keeps the order of the keys, so comparing the result with a list of wire names checks order as
// well as content.
std::vector<std::string> wireOf(const std::vector<K>& keys) {
  std::vector<std::string> out;
  for (K k : keys) out.emplace_back(enumWire(k));
  return out;
}

// ---- keys, specs, sections ----

TEST(OverrideKeys, FieldAndParentSplitAtTheFirstDot) {
  EXPECT_EQ(field(SnifferOverrideKey::sniffTls), "TLS");
  // The part before the dot is the parent and the part after it the field. A key without a dot has
  // no parent at all, which is nullopt and not an empty string.
  EXPECT_EQ(parent(SnifferOverrideKey::sniffTls), std::optional<std::string_view>("sniff"));
  EXPECT_EQ(field(DnsOverrideKey::enable), "enable");
  EXPECT_EQ(parent(DnsOverrideKey::enable), std::nullopt);
}

TEST(DnsSpecs, KeyOrderAndSectionsOfBothSpecs) {
  PatchFixture app;
  EXPECT_EQ(wireOf(app.spec->values()),
            (std::vector<std::string>{"listen", "ipv6", "prefer-h3", "enhanced-mode", "fake-ip-filter",
                                      "fake-ip-filter-mode", "default-nameserver", "nameserver", "fallback",
                                      "proxy-server-nameserver", "direct-nameserver"}));
  const auto appSections = app.spec->sectionsOf(en(), app.spec->values());
  ASSERT_EQ(appSections.size(), 3u);
  EXPECT_EQ(appSections[0].first, "Options");
  EXPECT_EQ(appSections[0].second, (std::vector<K>{K::listen, K::ipv6, K::preferH3, K::enhancedMode}));
  EXPECT_EQ(appSections[1].first, "Fake-IP");
  EXPECT_EQ(appSections[1].second, (std::vector<K>{K::fakeIpFilter, K::fakeIpFilterMode}));
  EXPECT_EQ(appSections[2].first, "Nameserver");
  // Four options, two Fake-IP keys and five nameserver keys make 11, the full app list, so no app
  // key is left without a section.
  EXPECT_EQ(appSections[2].second.size(), 5u);

  ProfileFixture profile;
  const auto all = profile.spec->values();
  // This must be an assertion that stops the test: front() and back() on an empty vector are
  // undefined.
  ASSERT_EQ(all.size(), 31u);
  EXPECT_EQ(all.front(), K::enable);
  EXPECT_EQ(all.back(), K::fallbackFilterDomain);
  std::vector<QString> titles;
  for (const auto& [title, keys] : profile.spec->sectionsOf(en(), all)) titles.push_back(title);
  EXPECT_EQ(titles, (std::vector<QString>{"Options", "Fake-IP", "Nameserver", "Fallback filter"}));
  // The profile level can be edited as text and the app level cannot. The page tests rely on this
  // when they count the actions in the bar.
  EXPECT_NE(profile.spec->quickEdit(), nullptr);
  EXPECT_EQ(app.spec->quickEdit(), nullptr);

  // Sections come in first-met order: A, B, A gives A (both keys), then B.
  const auto alternating = profile.spec->sectionsOf(en(), {K::ipv6, K::nameserver, K::listen});
  ASSERT_EQ(alternating.size(), 2u);
  EXPECT_EQ(alternating[0].second, (std::vector<K>{K::ipv6, K::listen}));
  // No keys give no sections, rather than four titles with nothing under them.
  EXPECT_EQ(profile.spec->sectionsOf(en(), {}).size(), 0u);
}

TEST(DnsSpecs, TheDnsModeOffersThreeChoicesAndNamesAStoredHosts) {
  ProfileFixture p;
  const auto f = p.spec->fieldOf(K::enhancedMode);
  EXPECT_EQ(f.choiceNames, (std::vector<QString>{"normal", "fake-ip", "redir-host"}));
  Dns d;
  d.enhancedMode = DnsMode::hosts;
  // The stored mode hosts is not among the three choices offered, so it has no index. The getter
  // answers -1 together with the wire name, which still lets a row show what is stored.
  EXPECT_EQ(f.getter(d), FieldValue(overrides::ChoiceValue{-1, "hosts"}));
  EXPECT_EQ(p.spec->fieldOf(K::cacheAlgorithm).choiceNames, (std::vector<QString>{"lru", "arc"}));
}

TEST(DnsSpecs, AddingStartsAtTheDefaultInOneWriteAndLeavesTheRestAlone) {
  PatchFixture app;
  PatchDirarConfig before;
  before.dns.nameserver = {"10.9.9.9"};  // held, but not added
  before.mixedPort = 7777;
  app.store->record = before;
  app.spec->add(K::nameserver);
  // The default value and the key in dnsOverrideKeys go in together. Storing them one after the
  // other would count 2 and let a listener see one without the other.
  EXPECT_EQ(app.store->writes, 1);
  const PatchDirarConfig& after = *app.store->record;
  EXPECT_EQ(after.dns.nameserver, defaultDnsNameserver());
  EXPECT_EQ(after.dnsOverrideKeys, (DnsOverrideKeys{K::nameserver}));
  EXPECT_EQ(after.mixedPort, 7777);
  PatchDirarConfig expected = before;
  expected.dns.nameserver = defaultDnsNameserver();
  expected.dnsOverrideKeys = {K::nameserver};
  // Comparing the whole record catches a change to a field that the single checks above do not
  // name.
  EXPECT_EQ(after, expected);

  // A nested key replaces only its own field of the fallback filter.
  ProfileFixture p;
  // The nested key is added and then committed with its own list. The comparison with a default
  // Dns that differs in geosite alone shows that the sibling fields of the fallback filter kept
  // their defaults.
  p.spec->add(K::fallbackFilterGeosite);
  p.spec->commit(K::fallbackFilterGeosite, TextList{"cn"}, true);
  Dns want;
  want.fallbackFilter.geosite = {"cn"};
  EXPECT_EQ(p.store->record->dns, want);
}

TEST(DnsSpecs, RemovingResetsEvenAKeyThatWasNotAddedAndKeepsStoredKeysNotOffered) {
  PatchFixture app;
  PatchDirarConfig c;
  c.dns.ipv6 = true;
  c.dns.enable = true;
  c.dnsOverrideKeys = {K::enable, K::listen};
  c.dns.listen = "0.0.0.0:53";
  app.store->record = c;
  // The key ipv6 is not in the stored key list although its value is true. Removal still puts the
  // value back to false, and the two keys that were not named stay.
  const auto state = app.spec->withoutKeys(patchDns(c), {K::ipv6});
  EXPECT_FALSE(state.model.ipv6);
  EXPECT_EQ(state.keys, (DnsOverrideKeys{K::enable, K::listen}));
  // The page shows only offered keys; removing one leaves enable stored.
  auto binding = std::make_shared<overrides::TypedOverrideBinding<K, Dns>>(app.spec);
  // Two keys are stored, enable and listen, but enable is not one of the keys the app level
  // offers. That leaves one entry, so front() below is listen.
  EXPECT_EQ(binding->added().size(), 1u);
  binding->remove(binding->added().front());
  EXPECT_EQ(app.store->record->dnsOverrideKeys, (DnsOverrideKeys{K::enable}));
  EXPECT_EQ(app.store->record->dns.listen, "");
  EXPECT_TRUE(app.store->record->dns.enable);
}

TEST(DnsSpecs, FootersComeOnlyFromKeysWithADescription) {
  ProfileFixture p;
  EXPECT_EQ(p.spec->footerOf({K::ipv6, K::listen}, en()), std::nullopt);
  // Three keys go in and two have a description. Their texts are joined by one line break, and
  // ipv6 between them leaves no blank line.
  EXPECT_EQ(p.spec->footerOf({K::enable, K::ipv6, K::respectRules}, en()),
            en().statusDesc() + "\n" + en().respectRulesDesc());
  EXPECT_EQ(p.spec->footerOf({}, en()), std::nullopt);
}

TEST(DnsSpecs, AnEqualUpdateWritesNothingAtBothLevels) {
  PatchFixture app;
  app.spec->add(K::ipv6);
  ASSERT_EQ(app.store->writes, 1);
  // The count stands at 1 after the first add. Committing false equals the stored value and the
  // second add changes neither key nor value, so it stays at 1 until the commit of true makes it
  // 2.
  app.spec->commit(K::ipv6, false, false);  // already off
  app.spec->add(K::ipv6);                   // already added, at its default
  EXPECT_EQ(app.store->writes, 1);
  app.spec->commit(K::ipv6, true, false);
  EXPECT_EQ(app.store->writes, 2);

  ProfileFixture p;
  // The nameserver key was not added, but its value already equals the default. A commit does not
  // add the key by itself, otherwise the record would differ and be written.
  p.spec->commit(K::nameserver, defaultDnsNameserver(), true);
  EXPECT_EQ(p.store->writes, 0);
  // A profile that is gone reads as defaults and ignores updates.
  p.store->record = std::nullopt;
  // With no record there is nothing to update, so the add must not bring a fresh record into
  // being. Reading still works and gives a state without keys.
  p.spec->add(K::ipv6);
  EXPECT_EQ(p.store->writes, 0);
  EXPECT_TRUE(p.spec->target().read().keys.empty());
}

TEST(DnsSpecs, AnEmptyValueRemovesAProfileEntryButStaysAtTheAppLevel) {
  ProfileFixture p;
  p.spec->add(K::fallback);
  p.spec->commit(K::fallback, TextList{"1.1.1.1"}, true);
  // The profile calls pass true as the last argument and the app calls pass false. Here the empty
  // list takes the entry out; below, the key stays in the list with an empty value.
  p.spec->commit(K::fallback, TextList{}, true);
  EXPECT_TRUE(p.store->record->dnsOverrideKeys.empty());
  PatchFixture app;
  app.spec->add(K::fallback);
  app.spec->commit(K::fallback, TextList{"1.1.1.1"}, false);
  app.spec->commit(K::fallback, TextList{}, false);
  EXPECT_EQ(app.store->record->dnsOverrideKeys, (DnsOverrideKeys{K::fallback}));
  EXPECT_TRUE(app.store->record->dns.fallback.empty());
}

// ---- quick edit ----

TEST(DnsQuickEdit, TheMergeKeepsAnUnshownEmptyKeyAndResetsDeletedOnes) {
  ProfileFixture p;
  ProfileOverrides o;
  o.dnsOverrideKeys = {K::listen, K::ipv6, K::fallback};
  o.dns.listen = "";  // empty: not in the text
  o.dns.ipv6 = true;
  o.dns.fallback = {"8.8.8.8"};
  p.store->record = o;
  auto binding = std::make_shared<overrides::TypedOverrideBinding<K, Dns>>(p.spec);
  // The starting text is kept because the merge needs it: a key counts as deleted when it was in
  // this text and is missing from the edited one.
  const std::string initial = binding->quickEditText();
  EXPECT_EQ(initial.find("listen"), std::string::npos);
  ASSERT_NE(initial.find("ipv6"), std::string::npos);
  // ipv6 deleted, fallback emptied, prefer-h3 written anew.
  binding->applyQuickEdit(initial, "fallback: []\nprefer-h3: true\n");
  const ProfileOverrides& after = *p.store->record;
  // Traced from listen, ipv6 and fallback: ipv6 was shown and is now missing, so it goes; fallback
  // is now empty, so it goes too; prefer-h3 is new. listen was not shown because it is empty, so
  // its absence from the edit is no deletion and it stays.
  EXPECT_EQ(after.dnsOverrideKeys, (DnsOverrideKeys{K::preferH3, K::listen}));
  EXPECT_FALSE(after.dns.ipv6);
  EXPECT_TRUE(after.dns.fallback.empty());
  EXPECT_TRUE(after.dns.preferH3);
  // The removals, resets and additions of one edit reach the store as a single write.
  EXPECT_EQ(p.store->writes, 1);
}

TEST(DnsQuickEdit, AnUnknownKeyThrowsAndStoresNothing) {
  ProfileFixture p;
  auto binding = std::make_shared<overrides::TypedOverrideBinding<K, Dns>>(p.spec);
  EXPECT_ANY_THROW(binding->applyQuickEdit("", "no-such-key: 1\n"));
  // EXPECT_ANY_THROW swallows the exception, so the call is repeated to read its message. Were
  // nothing thrown, the catch would be skipped without a failure, which is why the check above is
  // needed as well.
  try {
    binding->applyQuickEdit("", "no-such-key: 1\n");
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Unknown"), std::string::npos) << e.what();
  }
  EXPECT_EQ(p.store->writes, 0);
}

// ---- validators ----

TEST(ConfigValidators, TableOfCases) {
  using V = std::optional<QString> (*)(const std::optional<QString>&, const AppLocalizations&);
  // One row of the table: a validator, its input and whether it should pass. A validator answers
  // nullopt for good input and a message otherwise, so valid means that no message came back.
  struct Case {
    V check;
    const char* text;
    bool valid;
  };
  const V port = views::validatePortRange, listen = views::validateListenAddress, cidr = views::validateCidr,
          host = views::validateHost, matcher = views::validateIpMatcher;
  // A host label may have 63 characters, so these two lie on either side of the limit.
  const QString label63(63, QLatin1Char('a')), label64(64, QLatin1Char('a'));
  // The rules differ between validators: a port range takes 0 and a reversed range such as
  // 9000-8000, while a listen address refuses port 0. An IPv6 listen address needs brackets, since
  // in ::1:53 the port cannot be told from the address. CIDR input needs a prefix length and
  // refuses a leading zero in an octet.
  const std::vector<Case> cases{
      {port, "443", true},           {port, "0", true},          {port, "65535", true},
      {port, "9000-8000", true},     {port, "65536", false},     {port, "80-", false},
      {port, "-80", false},          {port, "1-2-3", false},     {port, "", false},
      {listen, ":53", true},         {listen, "0.0.0.0:1053", true}, {listen, "[::1]:53", true},
      {listen, "localhost:53", true}, {listen, "::1:53", false}, {listen, "0.0.0.0", false},
      {listen, "0.0.0.0:0", false},  {listen, "0.0.0.0:65536", false}, {listen, "localhost:", false},
      {listen, "a..b:53", false},    {cidr, "198.18.0.1/16", true}, {cidr, "fd00::/8", true},
      {cidr, "10.0.0.0/33", false},  {cidr, "01.2.3.4/8", false}, {cidr, "10.0.0.1", false},
      {host, "192.168.1.1", true},   {host, "my_host.lan", true}, {host, "-a.com", false},
      {host, "a-.com", false},       {host, "a.com.", false},    {host, "::1", true},
      {matcher, "GEOIP:CN", true},   {matcher, "rule-set:private", true}, {matcher, "10.0.0.0/8", true},
      {matcher, "10.0.0.1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!c.check(QString::fromUtf8(c.text), en()).has_value(), c.valid) << c.text;
  EXPECT_EQ(views::validateListenAddress(QStringLiteral("0.0.0.0"), en()), en().invalidListenContent());
  EXPECT_EQ(views::validateCidr(QStringLiteral("10.0.0.0/33"), en()), en().invalidCidrContent());
  EXPECT_TRUE(views::isHostText(label63 + ".com"));
  EXPECT_FALSE(views::isHostText(label64 + ".com"));
  QString longName;
  while (longName.size() < 254) longName += QStringLiteral("abcdefghi.");
  // The loop stops at 260 characters; the first 253 plus one letter make 254. The labels stay at
  // nine characters or fewer and the name ends in a letter, so its total length is what gets it
  // refused.
  longName = longName.left(253) + QStringLiteral("x");
  EXPECT_FALSE(views::isHostText(longName));
  EXPECT_FALSE(views::validateHost(std::nullopt, en()) == std::nullopt);
}

TEST(ConfigValidators, NumbersAreCheckedEmptyThenNumberThenRangeWithoutWrapping) {
  const QString label = QStringLiteral("IPv6 timeout (ms)");
  using overrides::validateNumberText;
  EXPECT_EQ(validateNumberText("", false, 0, 2147483647, label, en()), en().emptyTip(label));
  EXPECT_EQ(validateNumberText("", true, 0, 2147483647, label, en()), std::nullopt);
  EXPECT_EQ(validateNumberText("8a", false, 1, 65535, label, en()), en().numberTip(label));
  EXPECT_EQ(validateNumberText("abc", false, 0, 2147483647, label, en()), en().numberTip(label));
  const QString range = en().numberRangeTip(label, "0", "2147483647");
  EXPECT_EQ(validateNumberText("-1", false, 0, 2147483647, label, en()), range);
  // Cut to 32 bits this number would become 1410065407, which lies inside the range and would
  // pass. It has to be compared before it is narrowed.
  EXPECT_EQ(validateNumberText("9999999999", false, 0, 2147483647, label, en()), range);
  // This one does not fit in 64 bits either. It still consists of digits, so the answer is the
  // range message and not the one for text that is no number.
  EXPECT_EQ(validateNumberText("99999999999999999999999", false, 0, 2147483647, label, en()), range);
  EXPECT_EQ(validateNumberText("0", false, 1, 65535, label, en()), en().numberRangeTip(label, "1", "65535"));
  EXPECT_EQ(validateNumberText("65535", false, 1, 65535, label, en()), std::nullopt);
}

TEST(ConfigItems, TextCheckAndCommitFollowTheNormaliserAndTheEmptyFlag) {
  views::ConfigTextOptions o;
  o.normaliser = [](const QString& s) -> std::optional<QString> { return s.trimmed(); };
  // The normaliser runs before the check for emptiness, so two blanks count as empty and need
  // allowEmpty to pass.
  EXPECT_EQ(views::configTextCheck("  ", o, "Name", en()), en().emptyTip("Name"));
  o.allowEmpty = true;
  EXPECT_EQ(views::configTextCheck("  ", o, "Name", en()), std::nullopt);
  EXPECT_EQ(views::configTextCommit(QStringLiteral("  a "), "a", o), std::nullopt);  // same after trimming
  EXPECT_EQ(views::configTextCommit(QStringLiteral(" b "), "a", o), QStringLiteral("b"));
  // An empty string is a value to store, whereas nullopt means there is nothing to store. The two
  // results must not be merged, or clearing a field would be lost.
  EXPECT_EQ(views::configTextCommit(QStringLiteral(""), "a", o), QStringLiteral(""));
  EXPECT_EQ(views::configTextCommit(std::nullopt, "a", o), std::nullopt);
  EXPECT_EQ(views::itemsSubtitle(0, en()), "None");
  EXPECT_EQ(views::itemsSubtitle(1, en()), "1 item");
  EXPECT_EQ(views::itemsSubtitle(3, en()), "3 items");
}

// ---- the page ----

class OverridePage : public testing_support::ScreenTest {
 protected:
  // These tests place the page straight into the host. Those that open a sheet or an editor need a
  // navigator and use the derived fixture further down.
  testing_support::ScreenHostOptions hostOptions() const override { return {.navigator = false}; }
  OverrideView* open(OverrideBindingPtr binding) {
    return place(new OverrideView(views::AppServices{cells, &dialogs}, std::move(binding),
                                  views::NullStatusIllustration::dns));
  }
  // The text input's validator of the row of `key`.
  views::ListItem::Validator inputCheckOf(OverrideView* page, KeyId key) {
    // Goes from the row to its host, item and action. A missing row, another kind of row or an
    // action without input ends in an empty validator, so callers assert the result before calling
    // it.
    QWidget* row = page->list()->entryOf(key);
    auto* host = dynamic_cast<views::ConfigItemHost*>(row);
    if (!host || !host->item()) return nullptr;
    const auto* input = std::get_if<views::ListItem::InputAction>(&host->item()->action());
    return input ? input->validator : nullptr;
  }

  state::Container cells;
  testing_support::RecordingDialogs dialogs;
};

// The page and its list handle rows by KeyId, while the specs work with the typed key. Both sides
// must use the same conversion or lookups miss.
KeyId idOf(K k) { return overrides::TypedOverrideBinding<K, Dns>::idOf(k); }

TEST_F(OverridePage, AnEmptyPatchShowsTheEmptyStateWithoutTheBarAddButton) {
  auto* page = open(appDnsBinding(cells));
  EXPECT_TRUE(page->showsEmpty());
  EXPECT_EQ(page->emptyState()->title(), QStringLiteral("No Override entries yet"));
  EXPECT_EQ(page->emptyState()->description(), en().dnsOverrideDesc());
  EXPECT_TRUE(page->scaffold()->args().actions.empty());  // no add, no quick edit at the app level
}

TEST_F(OverridePage, AddedEntriesShowInTheirSectionsWithFootersAndReachTheCell) {
  auto binding = appDnsBinding(cells);
  auto* page = open(binding);
  binding->add(idOf(K::nameserver));
  binding->add(idOf(K::ipv6));
  settle();
  EXPECT_EQ(cells.read(state::patchDirarConfigProvider).dns.nameserver, defaultDnsNameserver());
  EXPECT_EQ(cells.read(state::patchDirarConfigProvider).dnsOverrideKeys, (DnsOverrideKeys{K::nameserver, K::ipv6}));
  // nameserver was added first, yet Options comes first: the page follows the order of the spec
  // and not the order in which entries were added.
  EXPECT_EQ(page->list()->sectionTitles(), (std::vector<QString>{"Options", "Nameserver"}));
  EXPECT_EQ(page->list()->rowsOf("Nameserver"), (std::vector<KeyId>{idOf(K::nameserver)}));
  EXPECT_EQ(page->list()->footerOf("Options"), std::nullopt);
  ASSERT_EQ(page->scaffold()->args().actions.size(), 1u);
  EXPECT_TRUE(page->scaffold()->args().actions[0].onPressed);  // more keys to add
}

TEST_F(OverridePage, BadInputIsRefusedInTheDialogsWithTheValidatorsMessage) {
  ProfileFixture p;
  auto typed = std::make_shared<overrides::TypedOverrideBinding<K, Dns>>(p.spec);
  for (K k : {K::listen, K::fakeIpRange, K::ipv6Timeout}) typed->add(idOf(k));
  auto* page = open(typed);
  auto listen = inputCheckOf(page, idOf(K::listen));
  ASSERT_TRUE(listen);
  EXPECT_EQ(listen(QStringLiteral("0.0.0.0")), en().invalidListenContent());
  EXPECT_EQ(listen(QStringLiteral(" 0.0.0.0:1053 ")), std::nullopt);
  auto range = inputCheckOf(page, idOf(K::fakeIpRange));
  ASSERT_TRUE(range);
  EXPECT_EQ(range(QStringLiteral("10.0.0.0/33")), en().invalidCidrContent());
  auto timeout = inputCheckOf(page, idOf(K::ipv6Timeout));
  ASSERT_TRUE(timeout);
  EXPECT_EQ(timeout(QStringLiteral("9999999999")), en().numberRangeTip("IPv6 timeout (ms)", "0", "2147483647"));
  EXPECT_EQ(timeout(QStringLiteral("")), std::nullopt);  // a profile entry: empty removes it
  // The three adds above have already written, so the later check counts from here.
  const int writes = p.store->writes;
  auto* row = dynamic_cast<views::ConfigTextItem*>(page->list()->entryOf(idOf(K::ipv6Timeout)));
  ASSERT_TRUE(row);
  // The result is trimmed and turned into a number: " 250 " stores 250 with one write. The second
  // call gives the same number and adds none.
  row->handleResult(QStringLiteral(" 250 "));
  EXPECT_EQ(p.store->record->dns.ipv6Timeout, 250);
  row->handleResult(QStringLiteral("250"));  // unchanged
  EXPECT_EQ(p.store->writes, writes + 1);
}

TEST_F(OverridePage, AQuickEditNamingAnUnknownKeyAsksToDiscardAndStoresNothing) {
  ProfileFixture p;
  auto typed = std::make_shared<overrides::TypedOverrideBinding<K, Dns>>(p.spec);
  auto* page = open(typed);
  ASSERT_EQ(page->scaffold()->args().actions.size(), 1u);  // quick edit only while empty
  dialogs.answers = {false};
  // The edited text comes first here and the starting text second, the reverse of applyQuickEdit.
  // The false answer declines to discard, so the result is false and the editor stays open.
  auto leaving = page->handleQuickEditPop(QStringLiteral("bogus: 1\n"), QString());
  settle();
  ASSERT_TRUE(leaving.isDone());
  EXPECT_FALSE(leaving.result());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages[0].body.contains(QStringLiteral("Unknown"))) << dialogs.messages[0].body.toStdString();
  EXPECT_TRUE(dialogs.messages[0].body.endsWith(QStringLiteral("\n\nDiscard the changes?")));
  EXPECT_EQ(p.store->writes, 0);
  // The text equals the starting one, so there is nothing to merge or lose and the editor may
  // close.
  auto same = page->handleQuickEditPop(QString(), QString());
  settle();
  EXPECT_TRUE(same.result());
}

}  // namespace
}  // namespace quorvex::pages
namespace quorvex::pages {
namespace {

TEST_F(OverridePage, EntriesArrivingAfterTheFirstBuildReplaceTheEmptyStateWithTheirRows) {
  ProfileFixture p;
  auto typed = std::make_shared<overrides::TypedOverrideBinding<K, Dns>>(p.spec);
  auto* page = open(typed);
  ASSERT_TRUE(page->showsEmpty());
  ProfileOverrides o;
  o.dnsOverrideKeys = {K::enhancedMode, K::nameserver};
  // Written to the store directly and not through the binding, so the page has to learn of the new
  // entries from the store's own change.
  p.store->write(o);
  settle();
  // Forty steps of 50 ms are two seconds of virtual time, for the switch from the empty state to
  // the list to run out before the checks.
  for (int i = 0; i < 40; ++i) {
    clock->pumpFor(std::chrono::milliseconds(50));
    settle();
  }
  EXPECT_EQ(page->switcher()->current(), page->list());
  EXPECT_TRUE(page->emptyState()->isHidden());
  EXPECT_FALSE(page->list()->isHidden());
  EXPECT_EQ(page->list()->sectionTitles(), (std::vector<QString>{"Options", "Nameserver"}));
  QWidget* row = page->list()->entryOf(idOf(K::nameserver));
  ASSERT_TRUE(row);
  // A row can exist in the list and still be collapsed. The height shows that it was laid out.
  EXPECT_GT(row->height(), 20);
  EXPECT_TRUE(row->isVisibleTo(page));
}

}  // namespace
}  // namespace quorvex::pages
namespace quorvex::pages {
namespace {

// The page inside a navigator, so that its add sheet can open.
class OverridePageInNavigator : public OverridePage {
 protected:
  // The code editor needs the native library; started on the real loop,
  // before a test's virtual one.
  static void SetUpTestSuite() { editor_test::initNativeLib(); }
  testing_support::ScreenHostOptions hostOptions() const override { return {}; }
};

TEST_F(OverridePageInNavigator, TheAddSheetOffersTheKeysNotAddedAndIgnoresPicksAfterThePageWent) {
  PatchFixture app;
  auto typed = std::make_shared<overrides::TypedOverrideBinding<K, Dns>>(app.spec);
  typed->add(idOf(K::ipv6));
  auto* page = place(
      new OverrideView(views::AppServices{cells, &dialogs}, typed, views::NullStatusIllustration::dns), home);
  page->handleAdd();
  settle();
  auto* sheet = findView<views::SelectionSheet<KeyId>>(nav);
  ASSERT_TRUE(sheet);
  std::vector<KeyId> offered;
  for (const auto& s : sheet->args().sections) offered.insert(offered.end(), s.items.begin(), s.items.end());
  // The app level offers 11 keys and ipv6 is already added, which leaves 10.
  EXPECT_EQ(offered.size(), 10u);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), idOf(K::ipv6)), 0);
  EXPECT_EQ(sheet->args().sections[0].title, QStringLiteral("Options"));
  EXPECT_TRUE(sheet->args().removeOnSelect);
  ASSERT_TRUE(sheet->args().onSelected);
  sheet->args().onSelected(idOf(K::listen));
  EXPECT_EQ(app.store->record->dnsOverrideKeys, (DnsOverrideKeys{K::ipv6, K::listen}));
  // A copy of the handler, taken before the page is deleted so that it can still be called
  // afterwards.
  const auto onSelected = sheet->args().onSelected;
  delete page;
  settle();
  // The binding and the store are still alive, so a handler that did not notice the missing page
  // would add fallback and show up in the next check.
  onSelected(idOf(K::fallback));
  EXPECT_EQ(app.store->record->dnsOverrideKeys, (DnsOverrideKeys{K::ipv6, K::listen}));
}

TEST_F(OverridePageInNavigator, TheNtpQuickEditTakesTypingAndStoresTheMerge) {
  registerEditorRoutes();
  auto store = std::make_shared<CountingRecord<ProfileOverrides>>();
  auto spec = std::make_shared<NtpOverrideSpec>(profileNtpTarget(store));
  auto typed = std::make_shared<overrides::TypedOverrideBinding<NtpOverrideKey, Ntp>>(spec);
  using NtpKeys = overrides::TypedOverrideBinding<NtpOverrideKey, Ntp>;
  typed->add(NtpKeys::idOf(NtpOverrideKey::server));
  auto* page = place(
      new OverrideView(views::AppServices{cells, &dialogs}, typed, views::NullStatusIllustration::dns), home);
  page->handleQuickEdit();
  settle();
  auto* editor = findView<EditorPage>(nav);
  ASSERT_TRUE(editor);
  settlePolicy.workers = true;
  // The editor view can appear some time after its route, so it is awaited for up to 20 rounds.
  // The assertion after the loop stops the test before a null view is used.
  for (int i = 0; i < 20 && !editor->editorView(); ++i) settle();
  ASSERT_TRUE(editor->editorView()) << "the editor never opened its text";
  ASSERT_TRUE(editor->editorView()->codeEditor());
  CodeField* field = editor->editorView()->codeEditor()->field();
  ASSERT_TRUE(field);
  // Qt gives keyboard focus to a widget inside the active window, so the host is activated before
  // setFocus.
  QApplication::setActiveWindow(host.get());
  field->setFocus(Qt::OtherFocusReason);
  // Ctrl+End goes to the end of the text and Return opens a new line, so the typed port becomes an
  // entry of its own and does not run into the server line.
  QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClicks(field, "port: 456");
  settle();
  EXPECT_NE(editor->editorView()->controller()->text().indexOf("port: 456"), -1) << "the editor takes keys";
  // Leaving the editor is what starts the merge, so the store is read after this pop has settled.
  nav->maybePop();
  settle();
  ASSERT_TRUE(store->record);
  EXPECT_EQ(store->record->ntp.port, 456);
  EXPECT_EQ(store->record->ntp.server, "time.windows.com");
  // server is still in the text and keeps the value it got when added, while port is new in the
  // text and becomes an added key.
  EXPECT_EQ(store->record->ntpOverrideKeys, (NtpOverrideKeys{NtpOverrideKey::server, NtpOverrideKey::port}));
  // The editor may be destroyed or merely hidden after the pop; either counts as closed.
  EXPECT_FALSE(findView<EditorPage>(nav) && findView<EditorPage>(nav)->isVisible());
}

}  // namespace
}  // namespace quorvex::pages
