// The proxies page's heavy paths, each against a bare baseline:
// - laying out and painting a tab page of 500 proxy cards (three columns,
//   1000x700), which builds the cards it shows, against a plain grid of as
//   many labels as it built (a grid of all 500 labels is a bare fill only);
// - precacheTargetIcons over 200 icons already in the file cache (the
//   byte cache emptied before each run) against reading the 200 files.
#include "app/common/task_wait.h"
#include "app/core/core_handler.h"
#include "app/pages/proxies/proxies_tab_view.h"
#include "app/pages/proxies/proxy_card.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/icon_cache.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <thread>

namespace {

using namespace quorvex;

void ensureProxiesApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_proxies";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

class NoCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod, Json, std::optional<Duration>) override {
    return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("core_unavailable", "no core")));
  }
};

Group bigGroup(std::size_t n) {
  Group g;
  g.name = "G";
  g.type = GroupType::Selector;
  for (std::size_t i = 0; i < n; ++i) {
    Proxy p;
    p.name = "Node " + std::to_string(i) + " · Tokyo";
    p.type = "Vmess";
    g.all.push_back(p);
  }
  return g;
}

// The page of 500 cards in a window of `height`: built, painted, dropped.
// Returns the cards it built in the last run.
int tabPageRuns(benchmark::State* state, int height) {
  ensureProxiesApp();
  ui::ScopedVirtualClock clock;
  NoCore core;
  state::Container cells({{&state::coreHandlerProvider, [&core]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }},
                          {&state::profilesProvider,
                           []() -> std::any { return state::ProfileList(std::make_shared<const std::vector<Profile>>()); }}});
  QWidget window;
  new ui::Theme(&window, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
  new ui::ViewScope(&window, ui::ViewData{QSizeF(1000, height), false, QSizeF()});
  new ui::Scope<ui::UiLocalizations>(&window, std::shared_ptr<const ui::UiLocalizations>(
                                                  &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
  window.resize(1000, height);
  window.show();
  const Group group = bigGroup(500);
  ui::ScrollController scroll;
  QImage image(1000, height, QImage::Format_ARGB32_Premultiplied);
  int built = 0;
  auto once = [&] {
    auto* page = new pages::ProxyGroupView(views::AppServices{cells}, group, &scroll, 3, ProxyCardType::standard,
                                           "bench", &window);
    page->setGeometry(0, 0, 1000, height);
    page->show();
    page->render(&image);
    built = 0;
    for (QWidget* w : page->findChildren<QWidget*>())
      built += dynamic_cast<pages::ProxyCard*>(w) != nullptr;
    delete page;
  };
  if (!state) {
    once();
    return built;
  }
  for (auto _ : *state) once();
  state->counters["cards"] = built;
  return built;
}

// A grid of `count` labels of the group's names in a window of `height`.
void labelGridRuns(benchmark::State& state, int count, int height) {
  ensureProxiesApp();
  const Group group = bigGroup(500);
  QWidget window;
  window.resize(1000, height);
  window.show();
  QImage image(1000, height, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    auto* grid = new QWidget(&window);
    auto* layout = new QGridLayout(grid);
    for (int i = 0; i < count; ++i)
      layout->addWidget(new QLabel(QString::fromStdString(group.all[static_cast<std::size_t>(i)].name)), i / 3, i % 3);
    grid->setGeometry(0, 0, 1000, height);
    grid->show();
    grid->render(&image);
    delete grid;
  }
  state.counters["labels"] = count;
}

// As tall as 167 rows of labels.
constexpr int kAllRowsHeight = 167 * 90;

void BM_TabPage500Cards(benchmark::State& state) { tabPageRuns(&state, 700); }
BENCHMARK(BM_TabPage500Cards)->Unit(benchmark::kMillisecond);

// The anchor for the visible grid: as many labels as the page built.
void BM_LabelGridVisible(benchmark::State& state) {
  static const int built = tabPageRuns(nullptr, 700);
  labelGridRuns(state, built, 700);
}
BENCHMARK(BM_LabelGridVisible)->Unit(benchmark::kMillisecond);

// No project pair: the page's list builds at most a screenful and its
// cache however tall the window, so this is a bare fill only.
void BM_LabelGrid500(benchmark::State& state) {
  labelGridRuns(state, 500, kAllRowsHeight);
  state.SetLabel("bare fill only: all 500 labels; the page never builds all 500 cards");
}
BENCHMARK(BM_LabelGrid500)->Unit(benchmark::kMillisecond);

// 200 small PNGs served once into a file cache of their own.
struct CachedIcons {
  CachedIcons() {
    for (int i = 0; i < 200; ++i) {
      QImage image(64, 64, QImage::Format_ARGB32);
      image.fill(QColor::fromHsv(i, 200, 200));
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      pngs.push_back(png);
    }
    server.Get(R"(/icon/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
      const int i = std::stoi(req.matches[1]);
      res.set_content(pngs[std::size_t(i) % pngs.size()].toStdString(), "image/png");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    for (int i = 0; i < 200; ++i)
      addresses.push_back("http://127.0.0.1:" + std::to_string(port) + "/icon/" + std::to_string(i) + ".png");
    folder = dir.filePath("libCachedImageData").toStdString();
    views::IconFileCache::Options o = views::IconFileCache::defaults();
    const std::string f = folder;
    o.folder = [f]() -> Task<std::string> { co_return f; };
    views::setIconFileCache(std::make_unique<views::IconFileCache>(o));
    waitFor(views::precacheTargetIcons(addresses), std::chrono::seconds(60));
  }
  ~CachedIcons() {
    views::setIconFileCache(nullptr);
    server.stop();
    thread.join();
  }
  std::vector<QByteArray> pngs;
  std::vector<std::string> addresses;
  QTemporaryDir dir;
  std::string folder;
  httplib::Server server;
  std::thread thread;
};

void BM_PrecacheCachedIcons200(benchmark::State& state) {
  ensureProxiesApp();
  CachedIcons icons;
  if (views::iconFileCache().fileCount() != 200) {
    state.SkipWithError("the file cache did not fill");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    views::remoteIcons().clear();
    state.ResumeTiming();
    waitFor(views::precacheTargetIcons(icons.addresses), std::chrono::seconds(60));
  }
}
BENCHMARK(BM_PrecacheCachedIcons200)->Unit(benchmark::kMillisecond);

void BM_ReadIconFiles200(benchmark::State& state) {
  ensureProxiesApp();
  CachedIcons icons;
  QStringList files = QDir(QString::fromStdString(icons.folder)).entryList(QDir::Files);
  files.removeIf([](const QString& f) { return f.endsWith(QStringLiteral(".json")); });
  for (auto _ : state) {
    qint64 bytes = 0;
    for (const QString& name : files) {
      QFile f(QString::fromStdString(icons.folder) + "/" + name);
      if (f.open(QIODevice::ReadOnly)) bytes += f.readAll().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["files"] = double(files.size());
}
BENCHMARK(BM_ReadIconFiles200)->Unit(benchmark::kMillisecond);

}  // namespace
