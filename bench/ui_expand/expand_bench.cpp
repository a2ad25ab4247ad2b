// The container transform's frame at 1280 × 720 half-way open (shadow,
// superellipse clip, the card's and the page's pictures cross-fading),
// against a plain drawPixmap of the page's picture into the same image.
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/expand/expanding_card.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace quorvex::ui;

// Times one paint of a card-to-page transition frozen at its midpoint, then a single pixmap draw
// as the floor to compare it with. Both benchmarks take the same lazily built fixture, which opens
// the card, halts the route's controller and grabs the page's picture. That set-up runs before
// either timed loop, whichever benchmark comes first.
constexpr int kExpandWidth = 1280;
constexpr int kExpandHeight = 720;

// Twelve rows at a 58 px pitch fill the height: the last starts at 16 + 11 * 58 = 654 and ends at
// 704, inside the 720 px page.
class ExpandBenchPage : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xF4, 0xF1, 0xF6));
    for (int i = 0; i < 12; ++i) {
      const QRectF row(16, 16 + i * 58, width() - 32, 50);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xFF, 0xFB, 0xFE));
      p.drawRoundedRect(row, 14, 14);
      p.setPen(Qt::black);
      p.drawText(row.adjusted(16, 0, -16, 0), Qt::AlignVCenter, QStringLiteral("Row %1 of the open page").arg(i));
    }
  }
};

struct ExpandBench {
  ExpandBench() {
    // Qt reads the platform while the application is constructed, so this comes first; the 0 keeps
    // a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps a reference to argc and uses argv for its whole life, hence the statics.
    static int argc = 1;
    static char name[] = "bench_ui_expand";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    clock = new ScopedVirtualClock();
    host = new QWidget();
    new Theme(host, Theme::fallback());
    new ViewScope(host, ViewData{QSizeF(kExpandWidth, kExpandHeight), true, {}});
    host->resize(kExpandWidth, kExpandHeight);
    nav = new Navigator(host);
    nav->setGeometry(host->rect());
    // The builder fills `home`, which the card below takes as an argument, so the route goes in
    // before the card is made.
    nav->addInitialRoute(new HomeRoute([this] {
      home = new QWidget();
      return home;
    }));
    host->show();
    card = new ExpandingCard([](std::function<void()>) { return new ExpandBenchPage(); },
                             [](std::function<void(const QVariant&)>) { return new ExpandBenchPage(); },
                             ExpandTransition::expand, RoundedSuperellipseBorder{AppRadius::all(16)}, home);
    card->setGeometry(40, 100, 600, 80);
    card->show();
    card->open();
    (*clock)->pump(std::chrono::microseconds(16667));
    // The cast gives null unless an ExpandRoute is current, so it follows open() and one pumped
    // frame of about 1/60 s.
    route = dynamic_cast<ExpandRoute*>(nav->currentRoute());
    // Stopped before the value is set, so that the running animation does not move it on: every
    // iteration paints the same 0.5 frame.
    route->controller()->stop();
    route->controller()->setValue(0.5);
    picture = std::make_unique<QPixmap>(route->view()->page()->grab());
  }
  QApplication* app;
  ScopedVirtualClock* clock;
  QWidget* host;
  QWidget* home = nullptr;
  Navigator* nav;
  ExpandingCard* card;
  ExpandRoute* route;
  std::unique_ptr<QPixmap> picture;  // made once the application exists
};

// Built on first use and never deleted, so no widget or application destructor runs during static
// teardown at exit.
ExpandBench& expandBench() {
  static ExpandBench* b = new ExpandBench();
  return *b;
}

void BM_ExpandMidOpenFrame(benchmark::State& state) {
  ExpandBench& b = expandBench();
  QImage image(kExpandWidth, kExpandHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    // Without DrawChildren in the flags, only the view's own painting is timed, not that of its
    // child widgets.
    b.route->view()->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ExpandMidOpenFrame)->Unit(benchmark::kMicrosecond);

void BM_ExpandPlainDrawPixmap(benchmark::State& state) {
  ExpandBench& b = expandBench();
  QImage image(kExpandWidth, kExpandHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // The same clear as in the transition's loop, so its cost is in both figures.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.drawPixmap(0, 0, *b.picture);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ExpandPlainDrawPixmap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
