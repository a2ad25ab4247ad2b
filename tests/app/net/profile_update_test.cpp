#include "app/common/app_exception.h"
#include "app/net/http_client.h"
#include "app/net/http_overrides.h"
#include "app/net/profile_update.h"
#include "app/net/request.h"
#include "tests/app/net/net_test_support.h"
#include "tests/app/net/reader_reset.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace quorvex {
namespace {

using nettest::failureOf;
using nettest::LoopbackServer;
using nettest::run;
using nettest::Seen;
using nettest::gzipped;

std::string readFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}
void writeFile(const std::string& path, const std::string& text) {
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.data(), static_cast<qint64>(text.size()));
}
QStringList entries(const std::string& dir) {
  return QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

Task<std::optional<std::string>> answer(std::optional<std::string> message) { co_return message; }
Task<std::optional<std::string>> refuseByThrowing() {
  throw MessageException("age key needed");
  co_return std::nullopt;
}

// Accepts, and records what the staged file held.
struct Recorder {
  std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
  AsyncProfileValidator accept() const {
    auto s = seen;
    return [s](std::string path, std::string) {
      s->push_back(readFile(path));
      return answer(std::nullopt);
    };
  }
};

using nettest::ReaderReset;

Profile urlProfile(const std::string& url, const std::string& label = "") {
  return Profile::normal(label.empty() ? std::nullopt : std::optional<std::string>(label), url);
}

TEST(ProfileUpdate, AppliesHeadersUnpacksGzipAndSendsUserAgentAndCredentials) {
  const QByteArray yaml("proxies: []\nrules:\n  - MATCH,DIRECT\n");
  Seen seen;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/sub", [&](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      res.set_header("Content-Disposition", "attachment; filename*=UTF-8''My%20Sub.yaml");
      res.set_header("Subscription-Userinfo", "upload=10; download=20; total=100; expire=0");
      const QByteArray packed = gzipped(yaml);
      res.set_content(packed.toStdString(), "application/octet-stream");
    });
  });
  ReaderReset reset;
  HttpStateSnapshot state;
  state.globalUa = " TestAgent/2 ";
  setHttpStateReader([state] { return state; });
  QTemporaryDir dir;
  const std::string profiles = dir.filePath("profiles").toStdString();
  Recorder rec;

  const std::string url =
      "http://user:p%40ss@127.0.0.1:" + std::to_string(server.port()) + "/sub";
  auto updating = update(urlProfile(url), rec.accept(), {profiles});
  const Profile got = run(updating);
  EXPECT_EQ(got.label, "My Sub.yaml");
  ASSERT_TRUE(got.subscriptionInfo);
  EXPECT_EQ(got.subscriptionInfo->upload, 10);
  EXPECT_EQ(got.subscriptionInfo->download, 20);
  EXPECT_EQ(got.subscriptionInfo->total, 100);
  EXPECT_EQ(got.subscriptionInfo->expire, 0);
  EXPECT_TRUE(got.lastUpdateDate);
  EXPECT_EQ(readFile(got.filePath(profiles)), yaml.toStdString());
  ASSERT_EQ(rec.seen->size(), 1u);
  EXPECT_EQ(rec.seen->at(0), yaml.toStdString());  // the validator saw the unpacked body
  EXPECT_EQ(entries(profiles), QStringList{QString::number(got.id) + ".yaml"});  // no temp file left

  ASSERT_EQ(seen.all().size(), 1u);
  const auto first = seen.all()[0];
  EXPECT_EQ(first.header("User-Agent"), "TestAgent/2");
  EXPECT_EQ(first.header("Authorization"), "Basic " + QByteArray("user:p@ss").toBase64().toStdString());

  // A label the user set survives the server's file name; the quota is replaced.
  Profile own = got;
  own.label = " Mine ";
  own.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
  auto again = update(own, rec.accept(), {profiles});
  const Profile kept = run(again);
  EXPECT_EQ(kept.label, "Mine");
  EXPECT_EQ(kept.subscriptionInfo->total, 100);
}

TEST(ProfileUpdate, RefusedOrFailedUpdateKeepsTheOldFile) {
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) { res.set_content("new: 1\n", "text/plain"); });
    s.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  });
  QTemporaryDir dir;
  const std::string profiles = dir.path().toStdString();
  const Profile base = urlProfile(server.url("/sub"), "Sub");
  writeFile(base.filePath(profiles), "old: 1\n");

  {
    auto refusing = update(base, [](std::string, std::string) { return answer("The profile has no proxies"); },
                           {profiles});
    EXPECT_STREQ((failureOf<Profile, MessageException>(refusing)).what(), "The profile has no proxies");
  }
  {
    auto throwing = update(base, [](std::string, std::string) { return refuseByThrowing(); }, {profiles});
    EXPECT_STREQ((failureOf<Profile, MessageException>(throwing)).what(), "age key needed");
  }
  {
    Profile gone = base;
    gone.url = server.url("/gone");
    auto failing = update(gone, Recorder().accept(), {profiles});
    EXPECT_EQ((failureOf<Profile, HttpFailure>(failing)).responseStatusCode(), 404);
  }
  EXPECT_EQ(readFile(base.filePath(profiles)), "old: 1\n");
  EXPECT_EQ(entries(profiles).size(), 1);

  // What the validator leaves in the staged file is what is stored.
  auto rewriting = update(
      base,
      [](std::string path, std::string) {
        QFile f(QString::fromStdString(path));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write("converted: 1\n");
        return answer(std::nullopt);
      },
      {profiles});
  run(rewriting);
  EXPECT_EQ(readFile(base.filePath(profiles)), "converted: 1\n");
}

TEST(ProfileUpdate, OversizeBodiesAreRefusedAndNothingIsStored) {
  const std::string big(4096, 'x');
  const QByteArray bomb = gzipped(QByteArray(64 * 1024, 'a'));
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    s.Get("/bomb", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(bomb.toStdString(), "application/octet-stream");
    });
  });
  ASSERT_LT(static_cast<std::size_t>(bomb.size()), 1024u);
  QTemporaryDir dir;
  const std::string profiles = dir.filePath("p").toStdString();
  Recorder rec;
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"/big", "The profile is larger than 1024 bytes"},
      {"/bomb", "The unpacked profile is larger than 1024 bytes"},
  };
  for (const auto& c : cases) {
    ProfileUpdateOptions options{profiles};
    options.maxBytes = 1024;
    auto updating = update(urlProfile(server.url(c.path)), rec.accept(), options);
    EXPECT_STREQ((failureOf<Profile, FormatException>(updating)).what(), c.message) << c.path;
  }
  EXPECT_TRUE(rec.seen->empty());
  EXPECT_TRUE(entries(profiles).isEmpty());

  ProfileUpdateOptions options{profiles};
  options.maxBytes = 8;
  auto saving = saveFile(urlProfile("http://h/"), "123456789", rec.accept(), options);
  failureOf<Profile, FormatException>(saving);
}

TEST(ProfileUpdate, CheckAndUpdateOnlyFetchesMissingUrlProfiles) {
  Seen seen;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/sub", [&](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      res.set_content("a: 1\n", "text/plain");
    });
  });
  QTemporaryDir dir;
  const std::string profiles = dir.path().toStdString();
  Recorder rec;
  Profile file = Profile::normal("F");
  file.url = server.url("/sub");  // a file profile is never fetched, whatever it holds
  const Profile present = urlProfile(server.url("/sub"), "P");
  writeFile(present.filePath(profiles), "kept\n");
  for (const Profile& p : {file, present}) {
    auto checking = checkAndUpdateAndCopy(p, rec.accept(), {profiles});
    EXPECT_FALSE(run(checking)) << p.label;
  }
  EXPECT_TRUE(seen.all().empty());
  EXPECT_EQ(entries(profiles).size(), 1);

  const Profile missing = urlProfile(server.url("/sub"), "M");
  auto checking = checkAndUpdateAndCopy(missing, rec.accept(), {profiles});
  const auto got = run(checking);
  ASSERT_TRUE(got);
  EXPECT_EQ(readFile(got->filePath(profiles)), "a: 1\n");
}

TEST(ProfileLabels, OptimizeLabelAvoidsOtherProfilesLabels) {
  Profile a = Profile::normal("Home");
  Profile b = Profile::normal("Home(1)");
  Profile c = Profile::normal("  Home  ");
  const std::vector<Profile> list{a, b, c};
  EXPECT_EQ(optimizeLabel(list, a).label, "Home");  // its own label does not count
  EXPECT_EQ(optimizeLabel(list, c).label, "Home(2)");
  Profile blank = urlProfile("https://sub.example.org/x", " ");
  EXPECT_EQ(optimizeLabel(list, blank).label, "sub.example.org");
  EXPECT_EQ(optimizeLabel(list, blank).id, blank.id);
}

TEST(ProfileUpdate, RedactedUrlHidesCredentialsAndQuery) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"https://alice:secret@example.com:8443/sub?token=abc#frag", "https://example.com:8443/sub?<redacted>"},
      {"http://example.com/plain", "http://example.com/plain"},
      {"not a url", "<invalid URL>"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactedUrl(c.in), c.out) << c.in;
}

TEST(ProfileUpdate, RedactedUrlsInATextHidesEachOne) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Updated https://user:pw@sub.example/s?token=k3y now", "Updated https://sub.example/s?<redacted> now"},
      {"a http://a.example/x?k=1, b https://b.example/.", "a http://a.example/x?<redacted>, b https://b.example/."},
      {"no address here", "no address here"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(redactedUrlsIn(c.in), c.out) << c.in;
}

TEST(Scripts, ContentIsReadInAWorkerAndUpdateSavesTheDownload) {
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/s.js", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("function main(c) { return c; }", "text/javascript");
    });
  });
  QTemporaryDir dir;
  const std::string scripts = dir.path().toStdString();
  Script script = Script::create("S", server.url("/s.js"));

  auto absent = scriptContent(script, scripts);
  EXPECT_FALSE(run(absent));

  auto updating = updateScript(script, scripts);
  const Script saved = run(updating);
  auto reading = scriptContent(saved, scripts);
  EXPECT_EQ(run(reading).value_or(""), "function main(c) { return c; }");

  writeFile(script.path(scripts), "\xff\xfe bad");
  auto bad = scriptContent(script, scripts);
  failureOf<std::optional<std::string>, FormatException>(bad);

  auto tooBig = updateScript(script, scripts, 8);
  failureOf<Script, FormatException>(tooBig);
  EXPECT_EQ(readFile(script.path(scripts)), "\xff\xfe bad");
}

}  // namespace
}  // namespace quorvex
