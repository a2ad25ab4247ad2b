// The import action over a real store: the texts of failed reads, the rows
// an import leaves, its jobs, and cancellation.
#include "tests/support/recording_dialogs.h"
#include "app/common/task_wait.h"
#include "app/providers/actions/custom_import_action.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/rule_lists.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quorvex;

namespace {

Json yamlOf(const std::string& text) { return yaml::loadPlainYaml(text); }

// Runs the action on a real database file in a temporary directory, while downloads and file
// writes go to recording stubs. Each test starts with one custom profile, "Mine", which is the
// target of its imports.
struct ImportAction : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> container;
  testing_support::ScopedDialogs recordedDialogs;
  std::unique_ptr<ActionContext> ctx;
  std::vector<std::string> banners;
  std::vector<std::string> downloaded;              // labels of updateProfile
  std::vector<std::pair<std::string, std::string>> saved;     // label, bytes
  std::vector<std::pair<std::string, std::string>> ruleFiles;  // label, bytes or "<download>"
  // Runs inside the download stub, after the label is recorded and before the job ends, so a test
  // can act from within a job.
  std::function<void()> onDownload;
  Profile custom;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    // The container gets a plain pointer and doesn't own the database.
    db::Database* d = database.get();
    container = std::make_unique<state::Container>(
        std::vector<state::Container::Override>{{&state::databaseProvider, [d]() -> std::any { return d; }}});
    ctx = std::make_unique<ActionContext>(*container);
    recordedDialogs->onBanner = [this](const std::string& text, BannerLevel) { banners.push_back(text); };
    custom = Profile::custom("Mine");
    put(custom);
  }
  // Reverse of the order of creation: the context refers to the container, and the container holds
  // a plain pointer to the database, so each has to go before what it uses.
  void TearDown() override {
    ctx.reset();
    container.reset();
    database.reset();
  }

  // The stubs finish at once and only note what they were asked to do. The vectors therefore show
  // which jobs the import started, without any network access.
  CustomImportEnvironment env() {
    CustomImportEnvironment e;
    e.updateProfile = [this](Profile p, bool showLoading) {
      EXPECT_TRUE(showLoading);
      downloaded.push_back(p.label);
      if (onDownload) onDownload();
      return Task<void>::done();
    };
    e.saveProfileBytes = [this](Profile p, std::string bytes) {
      saved.emplace_back(p.label, bytes);
      return Task<Profile>::fromValue(p);
    };
    e.updateRuleProvider = [this](DirarProvider p) {
      ruleFiles.emplace_back(p.label, "<download>");
      return Task<void>::done();
    };
    e.putProvider = [this](DirarProvider p, std::string bytes) {
      ruleFiles.emplace_back(p.label, bytes);
      return Task<void>::done();
    };
    return e;
  }

  // Each round waits for an empty job on the database and then for a short delay. It is repeated
  // because a finished write can set off reloads that need the database again.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      waitFor(database->handle().run([](db::Connection&) { return 0; }));
      waitFor(delay(Duration(5)));
    }
  }
  void put(const Profile& p) {
    // Keeps a listener on the provider while the write runs and settles.
    auto sub = container->listen(state::profilesProvider, [](auto*, auto&) {});
    waitFor(container->notifier(state::profilesProvider).put(p));
    settle();
  }
  // For queries with a single integer result, such as COUNT. No row makes `at` throw, and a value
  // of another type makes `std::get` throw.
  std::int64_t scalar(const std::string& q) {
    return std::get<std::int64_t>(waitFor(database->handle().query(q)).at(0).at(0));
  }
  std::vector<std::string> column(const std::string& q) {
    std::vector<std::string> out;
    for (const auto& row : waitFor(database->handle().query(q))) out.push_back(std::get<std::string>(row.at(0)));
    return out;
  }
  // Returns the text that a failed read gives to the user. Exceptions of other types pass through
  // and fail the test, and a read that succeeds returns a marker that matches no expected text.
  std::string readFailure(CustomImportAction& action, const std::string& text) {
    try {
      waitFor(action.readCustomImport(custom.id, text));
    } catch (const MessageException& e) {
      return e.what();
    }
    return "<no failure>";
  }
};

}  // namespace

TEST_F(ImportAction, FailedReadsGiveTheirTexts) {
  CustomImportAction action(*ctx, env());
  EXPECT_EQ(readFailure(action, "- a\n- b\n"), "This file is not a config that can be imported");
  EXPECT_EQ(readFailure(action, "port: 1\n"), "This file is not a config that can be imported");
  EXPECT_EQ(readFailure(action, "rules:\n  - WHATEVER,x,DIRECT\n"),
            "WHATEVER,x,DIRECT: The rule must start with a supported type, such as DOMAIN,example.com,DIRECT");
  // `rfind` with position 0 can match only at the start, so this checks the prefix and leaves the
  // wording of the detail open.
  EXPECT_EQ(readFailure(action, "dns:\n  enable: sometimes\n").rfind("DNS: ", 0), 0u);
  std::string deep = "rules: ";
  // The nesting goes past the reader's depth limit. Unlike the first two failures, this one adds a
  // detail after the colon.
  for (int i = 0; i < 80; ++i) deep += "[";
  for (int i = 0; i < 80; ++i) deep += "]";
  EXPECT_EQ(readFailure(action, deep).rfind("This file is not a config that can be imported: ", 0), 0u);
}

TEST_F(ImportAction, ImportReplacesTheProfileContentAndReusesWhatTheAppHas) {
  // What the app has: a URL profile, a custom proxy, and old groups and rules.
  Profile sub = Profile::normal("Airport", "https://sub.example/a");
  put(sub);
  auto holdProxies = container->listen(state::customProxiesProvider, [](auto*, auto&) {});
  auto& proxies = container->notifier(state::customProxiesProvider);
  waitFor(proxies.ready());
  // In the file, "same" has this server and port, with the port as text, while "hk" has another
  // server. The first must be recognised as this proxy and the second must not.
  waitFor(proxies.putAll({CustomProxy::fromDefinition(
      yamlOf("{name: hk, type: socks5, server: h1, port: 1}"), 101)}));
  auto holdGroups = container->listen(state::proxyGroupsProvider(custom.id), [](auto*, auto&) {});
  auto holdRules = container->listen(state::profileRulesProvider(custom.id), [](auto*, auto&) {});
  // The old group and rule are there to be replaced; if the import appended instead, the counts at
  // the end would be 2 and 3.
  ProxyGroup old;
  old.name = "Old";
  old.id = 7;
  waitFor(container->notifier(state::proxyGroupsProvider(custom.id)).setAll({old}));
  waitFor(container->notifier(state::profileRulesProvider(custom.id)).setAll({Rule::parse("DOMAIN,old.com,DIRECT", 8)}));
  settle();

  const std::string file = R"(
proxy-providers:
  air: {type: http, url: https://sub.example/a}
  fresh: {type: http, url: https://sub.example/new}
  pasted: {type: inline, payload: [{name: i1, type: socks5, server: i, port: 1}]}
rule-providers:
  lib: {type: inline, payload: [a.com]}
proxies:
  - {name: same, type: socks5, server: h1, port: "1"}
  - {name: hk, type: socks5, server: h2, port: 1}
  - {name: via, type: socks5, server: v, port: 1, dialer-proxy: hk}
proxy-groups:
  - {name: G, type: select, proxies: [same, hk, via], use: [air, fresh]}
rules:
  - SUB-RULE,(NETWORK,tcp),s1
  - DOMAIN,a.com,hk
  - SUB-RULE,(NETWORK,udp),s2
  - RULE-SET,lib,G
)";
  CustomImportAction action(*ctx, env());
  const CustomProfileImport record = waitFor(action.readCustomImport(custom.id, file));
  // Sub-rules are left out and counted; they don't make the read fail.
  EXPECT_EQ(record.droppedSubRules, 2);
  waitFor(action.importCustomProfile(custom.id, record));
  settle();

  // One new URL profile and one file profile; the known URL is reused.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM profiles"), 4);
  // Airport is already known and "pasted" carries its own content, so only "fresh" is downloaded.
  EXPECT_EQ(downloaded, (std::vector<std::string>{"fresh"}));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].first, "pasted");
  EXPECT_NE(saved[0].second.find("i1"), std::string::npos);
  ASSERT_EQ(ruleFiles.size(), 1u);
  EXPECT_EQ(ruleFiles[0].first, "lib");

  // "same" is the existing hk; the other hk is added as hk-01.
  const auto names = column("SELECT json_extract(definition, '$.name') FROM custom_proxies ORDER BY \"order\"");
  EXPECT_EQ(names, (std::vector<std::string>{"hk", "hk-01", "via"}));

  const auto& groups = container->notifier(state::proxyGroupsProvider(custom.id)).value();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "G");
  // The members follow the renames: same becomes hk, hk becomes hk-01, and via keeps its name.
  EXPECT_EQ(groups[0].proxies, (TextList{"hk", "hk-01", "via"}));
  // Providers turn into profile labels, so "air" appears as Airport.
  EXPECT_EQ(groups[0].use, (TextList{"Airport", "fresh"}));
  const auto& rules = container->notifier(state::profileRulesProvider(custom.id)).value();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].rawValue(), "DOMAIN,a.com,hk-01");
  EXPECT_EQ(rules[1].rawValue(), "RULE-SET,lib,G");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM proxy_groups WHERE profile_id = " + std::to_string(custom.id)), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM rules WHERE profile_id = " + std::to_string(custom.id)), 2);
  // The dialer of "via" points at the renamed proxy.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM proxy_dialers WHERE profile_id = " + std::to_string(custom.id)), 1);
  EXPECT_TRUE(banners.empty());
}

TEST_F(ImportAction, CancelStopsReadsAndWritesAndJobsNotStarted) {
  CustomImportAction action(*ctx, env());
  const std::string file = "proxies:\n  - {name: p, type: socks5, server: s, port: 1}\n"
                           "proxy-groups:\n  - {name: G, type: select, proxies: [p]}\n";

  // No waiting between start and cancel, so the read is still under way when it is cancelled by
  // profile id.
  auto reading = action.readCustomImport(custom.id, file);
  action.cancelImports(custom.id);
  EXPECT_THROW(waitFor(reading), ImportCancelledException);

  // Cancelled while the lists load: nothing is written.
  const CustomProfileImport record = waitFor(action.readCustomImport(custom.id, file));
  CancelToken token;
  // This time the caller's own token does the cancelling. The import must notice it before its
  // first write, hence the two zero counts.
  auto importing = action.importCustomProfile(custom.id, record, token);
  token.cancel();
  EXPECT_THROW(waitFor(importing), ImportCancelledException);
  settle();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM custom_proxies"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM proxy_groups"), 0);

  // Cancelled from inside the first job: no later job starts.
  const std::string many = "proxy-providers:\n" + [] {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "  p" + std::to_string(i) + ": {type: http, url: https://x/" + std::to_string(i) + "}\n";
    return s;
  }();
  const CustomProfileImport providers = waitFor(action.readCustomImport(custom.id, many));
  onDownload = [&] { action.cancelImports(custom.id); };
  EXPECT_THROW(waitFor(action.importCustomProfile(custom.id, providers)), ImportCancelledException);
  // Exactly one label means that the cancellation was seen before a second job began, even though
  // slots were free for more.
  EXPECT_EQ(downloaded.size(), 1u);
  EXPECT_EQ(userFacingErrorMessage(std::make_exception_ptr(ImportCancelledException())), "");
}

// The import runs in the dialog's scope; closing the dialog while the first
// jobs download stops it where it waits, and the jobs not started never start.
TEST_F(ImportAction, ClosingItsDialogStopsTheImportAndItsJobsNotStarted) {
  CustomImportAction action(*ctx, env());
  std::string many = "proxy-providers:\n";
  // Twice the number of slots: half the jobs start and the other half must wait for them.
  for (int i = 0; i < 2 * ActionContext::kBatchSlots; ++i)
    many += "  p" + std::to_string(i) + ": {type: http, url: https://x/" + std::to_string(i) + "}\n";
  const CustomProfileImport providers = waitFor(action.readCustomImport(custom.id, many));

  std::vector<Completer<void>> downloads;  // held open: the first jobs wait
  CustomImportEnvironment e = env();
  // Replaces the stub that finishes at once with one that waits on a completer, so the running
  // jobs keep their slots until the test lets go.
  e.updateProfile = [&](Profile p, bool) {
    downloaded.push_back(p.label);
    downloads.emplace_back();
    return downloads.back().task();
  };
  CustomImportAction slow(*ctx, e);
  auto dialog = std::make_unique<TaskScope>();
  Task<void> importing = dialog->start([&] { return slow.importCustomProfile(custom.id, providers); });
  while (downloaded.empty()) waitFor(nextTurn());
  // The loop above ends at the first download; one more turn lets the rest of the first batch
  // start.
  waitFor(nextTurn());
  EXPECT_EQ(downloaded.size(), static_cast<std::size_t>(ActionContext::kBatchSlots));

  dialog.reset();
  // Checked without another turn, so destroying the scope must itself end the task, and with a
  // cancellation as its error.
  ASSERT_TRUE(importing.isDone());
  EXPECT_TRUE(isCancellation(importing.error()));
  // Ending the held downloads frees their slots. Were the waiting jobs still alive, they would
  // start now and raise the count below.
  for (auto& d : downloads) d.complete();
  settle();
  EXPECT_EQ(downloaded.size(), static_cast<std::size_t>(ActionContext::kBatchSlots));
}
