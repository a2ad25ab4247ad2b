// The cost of one settings save: encode, temp file, fsync, rename, folder
// sync. Reference point: a bare write+fsync+rename of the same bytes.
#include "app/common/file_helpers.h"
#include "app/common/preferences.h"
#include "app/common/task_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace quorvex;

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

// Roughly the size of a settings record with many hot keys and overrides.
Json largeConfig() {
  Json config = Json::object();
  for (int i = 0; i < 400; ++i) config["key" + std::to_string(i)] = std::string(40, 'x');
  return config;
}

void BM_PreferencesSaveConfig(benchmark::State& state) {
  app();
  QTemporaryDir tmp;
  auto store = std::make_shared<AtomicFilePreferencesStore>(
      Task<std::string>::fromValue(tmp.filePath("shared_preferences.json").toStdString()));
  Preferences prefs(store);
  const Json config = largeConfig();
  for (auto _ : state) benchmark::DoNotOptimize(waitFor(prefs.saveConfigJson(config)));
}
BENCHMARK(BM_PreferencesSaveConfig)->Unit(benchmark::kMillisecond);

void BM_BareWriteFsyncRename(benchmark::State& state) {
  QTemporaryDir tmp;
  const std::string target = tmp.filePath("plain.json").toStdString();
  const std::string temp = target + ".tmp";
  const std::string text = largeConfig().dump();
  for (auto _ : state) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
    ::fsync(fd);
    ::close(fd);
    std::rename(temp.c_str(), target.c_str());
  }
}
BENCHMARK(BM_BareWriteFsyncRename)->Unit(benchmark::kMillisecond);

}  // namespace
