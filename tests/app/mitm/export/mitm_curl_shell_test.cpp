// The cURL text as a shell runs it: valid sh syntax for every fixture, and
// run against an echo server on loopback it sends what was captured, with
// quotes, $(...) and backquotes arriving as literal text.
#include "app/mitm/mitm_export.h"
#include "tests/app/mitm/export/export_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

using namespace quorvex;
using namespace quorvex::mitm_export_test;

namespace {

struct Received {
  std::string method;
  std::string target;
  httplib::Headers headers;
  std::string body;
};

class EchoServer {
 public:
  EchoServer() {
    const auto record = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      received_.push_back({req.method, req.target, req.headers, req.body});
      res.set_content("ok", "text/plain");
    };
    for (auto add : {&httplib::Server::Get, &httplib::Server::Post, &httplib::Server::Put, &httplib::Server::Patch,
                     &httplib::Server::Delete, &httplib::Server::Options}) {
      (server_.*add)(".*", record);
    }
    // One request a connection: a kept-alive connection holds stop() for
    // the keep-alive time-out (5 s) after the test is done.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~EchoServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Received> received_;
};

struct ShellRun {
  int exitCode = -1;
  std::string output;
};

// A shell without the caller's proxy settings or curl configuration.
ShellRun runShell(const QStringList& args, const std::string& input, const QString& home) {
  QProcess sh;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
    env.remove(name);
  }
  env.insert("HOME", home);
  env.insert("CURL_HOME", home);
  sh.setProcessEnvironment(env);
  sh.setProcessChannelMode(QProcess::MergedChannels);
  sh.start("sh", args);
  if (!sh.waitForStarted(10000)) return {};
  sh.write(QByteArray::fromStdString(input));
  sh.closeWriteChannel();
  if (!sh.waitForFinished(60000)) {
    sh.kill();
    sh.waitForFinished();
    return {};
  }
  return {sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1, sh.readAll().toStdString()};
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The URL sent to the echo server instead of its own host, and the request
// target the server should see.
struct Retargeted {
  std::string url;
  std::string target;
};

Retargeted retarget(const std::string& url, int port) {
  const std::size_t authority = url.find("://") + 3;
  const std::size_t rest = std::min(url.find_first_of("/?#", authority), url.size());
  std::string target = url.substr(rest, url.find('#', rest) - rest);
  if (target.empty() || target[0] != '/') target.insert(0, "/");
  return {"http://127.0.0.1:" + std::to_string(port) + url.substr(rest), target};
}

TEST(MitmCurlShell, EveryFixtureCommandIsValidShellSyntax) {
  QTemporaryDir home;
  const auto samples = exchangeSamples();
  ASSERT_GE(samples.size(), 3u);
  for (const ExchangeSample& s : samples) {
    const std::string command = mitmCurl({s.input.exchange, s.input.request});
    const ShellRun run = runShell({"-n"}, command + "\n", home.path());
    EXPECT_EQ(run.exitCode, 0) << s.name.toStdString() << ": " << run.output << "\n" << command;
  }
}

TEST(MitmCurlShell, TheCommandSendsTheCapturedRequest) {
  QTemporaryDir home;
  EchoServer server;
  ASSERT_GT(server.port(), 0);

  std::vector<std::pair<std::string, MitmExchangeSide>> requests;
  for (const ExchangeSample& s : exchangeSamples()) {
    requests.push_back({s.name.toStdString(), {s.input.exchange, s.input.request}});
  }
  MitmExchangeSide head;
  head.exchange.method = "HEAD";
  head.exchange.url = "http://origin.example/h";
  head.exchange.requestHeader = {{"X-Quote", {"'; echo $HOME `id` $(id) \"'\""}}};
  requests.push_back({"head", head});
  MitmExchangeSide put = head;
  put.exchange.method = "PUT";
  put.exchange.url = "http://origin.example/b?x='1'";
  MitmBody binary;
  binary.data = QByteArray("\x00\x01\x02'$(id)\xff\n", 11).toBase64().toStdString();
  put.body = binary;
  requests.push_back({"binary put", put});

  for (auto& [name, side] : requests) {
    const std::string captured = side.exchange.url;
    const Retargeted to = retarget(captured, server.port());
    side.exchange.url = to.url;
    const std::size_t before = server.received().size();
    const ShellRun run = runShell({"-c", QString::fromStdString(mitmCurl(side)) + " --silent --show-error --output /dev/null"},
                                  "", home.path());
    ASSERT_EQ(run.exitCode, 0) << name << ": " << run.output;
    const std::vector<Received> got = server.received();
    ASSERT_EQ(got.size(), before + 1) << name;
    const Received& r = got.back();
    EXPECT_EQ(r.method, side.exchange.method) << name;
    EXPECT_EQ(r.target, to.target) << name;
    const QByteArray bytes =
        side.body ? QByteArray::fromBase64(QByteArray::fromStdString(side.body->data)) : QByteArray();
    EXPECT_EQ(r.body, bytes.toStdString()) << name;
    for (const auto& [header, values] : side.exchange.requestHeader) {
      const std::string key = lower(header);
      if (key == "content-length" || (key == "content-encoding" && !bytes.isEmpty())) continue;
      auto [first, last] = r.headers.equal_range(header);
      std::vector<std::string> sent;
      for (auto it = first; it != last; ++it) sent.push_back(it->second);
      for (const std::string& value : values) {
        EXPECT_NE(std::find(sent.begin(), sent.end(), value), sent.end()) << name << ": " << header << ": " << value;
      }
    }
  }
}

}  // namespace
