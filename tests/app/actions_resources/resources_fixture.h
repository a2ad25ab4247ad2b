// The scripted core, the container and a scratch folder of the resource
// action tests, with the banners and warning lines they produce.
#pragma once

#include "app/common/common_print.h"
#include "app/providers/state/busy_keys.h"
#include "tests/app/providers_actions/action_fixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace quorvex::testing {

struct ResourcesFixture : ActionFixture {
  QTemporaryDir scratch;
  std::vector<std::pair<std::string, BannerLevel>> shown;
  std::vector<std::string> warnings;

  void SetUp() override {
    ActionFixture::SetUp();
    recordedDialogs->onBanner = [this](const std::string& text, BannerLevel level) { shown.emplace_back(text, level); };
    commonPrint().setBufferSink([this](const LogLine& line) {
      if (line.level != LogLevel::warning) return;
      const std::string& p = line.payload;
      warnings.push_back(p.rfind(CommonPrint::prefix, 0) == 0 ? p.substr(CommonPrint::prefix.size()) : p);
    });
  }
  void TearDown() override {
    commonPrint().setBufferSink(nullptr);
    ActionFixture::TearDown();
    // Each test runs in its own process, each with its own data folder.
    QDir(QString::fromStdString(testHome())).removeRecursively();
  }

  std::string dir(const std::string& name) const { return scratch.path().toStdString() + "/" + name; }
  static void writeFile(const std::string& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static bool exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }
  static QByteArray readFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  std::vector<std::string> filesIn(const std::string& folder) const {
    std::vector<std::string> out;
    for (const QString& n : QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name)) out.push_back(n.toStdString());
    return out;
  }

  state::UpdatingKeys& marks() { return container->notifier(state::updatingKeysProvider); }
  bool marked(const std::string& key) { return marks().state()->count(key) != 0; }
  void setCoreStatus(CoreStatus s) {
    container->notifier(state::coreStatusProvider).update([s](CoreStatus) { return s; });
    vs.runUntilIdle();
  }
  bool hasWarning(const std::string& start) const {
    for (const auto& w : warnings)
      if (w.rfind(start, 0) == 0) return true;
    return false;
  }
};

// A core reply that the test completes when it wants.
struct HeldReply {
  std::optional<Completer<CoreResult>> completer;
  std::function<Task<CoreResult>(const Json&)> hook() {
    return [this](const Json&) {
      completer.emplace();
      return completer->task();
    };
  }
  void answer(Json value) { completer->complete(CoreResult{std::move(value), {}}); }
  void fail(const std::string& code, const std::string& message) {
    completer->completeError(std::make_exception_ptr(CoreMethodException(code, message)));
  }
};

}  // namespace quorvex::testing
