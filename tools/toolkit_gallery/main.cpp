// toolkit_gallery: pages that show the toolkit's building blocks.
//   toolkit_gallery --list
//   toolkit_gallery [--page NAME]                   (a window)
//   toolkit_gallery --page NAME --screenshot FILE [--size WxH]   (renders one page to PNG)
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/picture.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTabWidget>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace quorvex::gallery {

const std::vector<Page>& pages() {
  static const std::vector<Page> list = {
      {"motion", "Motion", makeMotionPage},
      {"color", "Colour", makeColorPage},
      {"layers", "Layers", makeLayersPage},
      {"gestures", "Gestures", makeGesturesPage},
      {"theme", "Theme", makeThemePage},
      {"shapes", "Shapes", makeShapesPage},
  };
  return list;
}

}  // namespace quorvex::gallery

int main(int argc, char** argv) {
  using namespace quorvex::gallery;
  QApplication app(argc, argv);
  const char* page = nullptr;
  const char* screenshot = nullptr;
  QSize size;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--page") && i + 1 < argc) {
      page = argv[++i];
    } else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
      int w = 0, h = 0;
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h < 0) {
        std::fprintf(stderr, "--size wants WIDTHxHEIGHT (height 0: the page's own)\n");
        return 2;
      }
      size = QSize(w, h);
    } else if (!std::strcmp(argv[i], "--list")) {
      for (const Page& p : pages()) std::printf("%s\n", p.name.c_str());
      return 0;
    } else {
      std::fprintf(stderr, "usage: toolkit_gallery [--list] [--page NAME] [--screenshot FILE [--size WxH]]\n");
      return 2;
    }
  }
  const Page* chosen = nullptr;
  if (page) {
    for (const Page& p : pages()) {
      if (p.name == page) chosen = &p;
    }
    if (!chosen) {
      std::fprintf(stderr, "unknown page: %s (see --list)\n", page);
      return 2;
    }
  }

  if (screenshot) {
    if (!chosen) chosen = &pages().front();
    std::unique_ptr<QWidget> w(chosen->make());
    if (size.isValid() && size.height() > 0) {
      w->resize(size);
    } else if (size.isValid()) {
      // The page's own height at that width.
      const QSizeF measured = quorvex::ui::measureWidget(
          w.get(), quorvex::ui::BoxConstraints{0, static_cast<qreal>(size.width()), 0, quorvex::ui::BoxConstraints::kInfinity});
      w->resize(size.width(), std::max(1, static_cast<int>(std::ceil(measured.height()))));
    } else {
      w->resize(w->sizeHint().expandedTo(QSize(960, 640)));
    }
    // Let animations show a mid-run frame, not only their start.
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w->render(&image);
    if (!image.save(QString::fromLocal8Bit(screenshot), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", screenshot);
      return 1;
    }
    return 0;
  }

  auto* window = new QTabWidget();
  for (const Page& p : pages()) window->addTab(p.make(), QString::fromStdString(p.title));
  if (chosen) window->setCurrentIndex(static_cast<int>(chosen - pages().data()));
  window->resize(1000, 720);
  window->show();
  if (window->windowHandle()) {
    // Frames on the window's own update requests.
    if (auto* clock = dynamic_cast<quorvex::ui::WindowFrameClock*>(&quorvex::ui::FrameScheduler::instance().clock()))
      clock->attachWindow(window->windowHandle());
  }
  const int rc = app.exec();
  delete window;
  return rc;
}
