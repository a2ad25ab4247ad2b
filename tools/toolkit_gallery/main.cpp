// toolkit_gallery: pages that show the toolkit's building blocks.
//   toolkit_gallery --list
//   toolkit_gallery [--page NAME]                   (a window)
//   toolkit_gallery --page NAME --screenshot FILE [--size WxH]   (renders one page to PNG)
//   toolkit_gallery --page NAME --dump [--size WxH]   (the page's named widgets as JSON)
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/picture.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTabWidget>

#include <nlohmann/json.hpp>

#include <cxxabi.h>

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
      {"surfaces", "Surfaces", makeSurfacesPage, dumpSurfaces},
      {"indicators", "Indicators", makeIndicatorsPage, dumpIndicators},
      {"glyphs", "Glyphs", makeGlyphsPage, dumpLayout},
      {"metrics", "Metrics", makeMetricsPage, dumpLayout, dumpMetricsLine},
      {"buttons", "Buttons", makeButtonsPage, dumpButtons},
      {"glass", "Glass", makeGlassPage},
      {"glass-live", "Live glass", makeGlassLivePage},
      {"tonal", "Tonal", makeTonalPage, dumpTonal},
      {"routes", "Routes", makeRoutesPage, nullptr, dumpRoutesLine, true},
      {"list10k", "Lists", makeListsPage, nullptr, dumpListsLine},
      {"listforms", "List forms", makeListFormsPage},
      {"textfield", "Text fields", makeTextFieldPage, dumpTextField},
      {"controls", "Controls", makeControlsPage, dumpControls},
      {"sheets", "Sheets", makeSheetsPage, nullptr, dumpSheetsLine, true},
      {"popups", "Popups", makePopupsPage, nullptr, dumpPopupsLine},
      {"forms", "Forms", makeFormsPage, dumpForms},
      {"expand", "Expand", makeExpandPage, nullptr, dumpExpandLine, true},
      {"frame", "Frame", makeFramePage, nullptr, dumpFrameLine},
      {"empty", "Empty states", makeEmptyPage},
      {"navigation", "Navigation", makeNavigationPage},
      {"tabs", "Tabs", makeTabsPage},
      {"lists", "Rows and lists", makeRowListsPage, nullptr, dumpRowListsLine},
      {"dialogs", "Dialogs", makeDialogsPage, nullptr, dumpDialogsLine},
      {"init-error", "Start-up failure", makeInitErrorPage},
      {"dashboard_kit", "Dashboard kit", makeDashboardKitPage},
      {"dashboard_live", "Dashboard live", makeDashboardLivePage},
      {"mini_screen", "Mini screens", makeMiniScreenPage},
      {"palette", "Colour palette", makePalettePage},
  };
  return list;
}

namespace {

// The page at the asked size: a width and height, a width and the page's own
// height (height 0), or its size hint (grown to 960 × 640 unless the page is
// a phone's).
void sizePage(QWidget* w, QSize size, bool phone) {
  if (size.isValid() && size.height() > 0) {
    w->resize(size);
  } else if (size.isValid()) {
    const QSizeF measured = quorvex::ui::measureWidget(
        w, quorvex::ui::BoxConstraints{0, static_cast<qreal>(size.width()), 0, quorvex::ui::BoxConstraints::kInfinity});
    w->resize(size.width(), std::max(1, static_cast<int>(std::ceil(measured.height()))));
  } else if (phone && w->sizeHint().isValid()) {
    w->resize(w->sizeHint());
  } else {
    w->resize(w->sizeHint().expandedTo(QSize(960, 640)));
  }
}

std::string typeName(const QWidget* w) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(*w).name();
  std::free(name);
  // The anonymous namespaces of the pages say nothing here.
  for (std::string::size_type at; (at = out.find("(anonymous namespace)::")) != std::string::npos;)
    out.erase(at, std::strlen("(anonymous namespace)::"));
  return out;
}

// Every named widget below the page, in creation order: name, class,
// geometry in page coordinates, visibility, then the page's own fields.
nlohmann::ordered_json dumpPage(const Page& page, QWidget* root) {
  nlohmann::ordered_json widgets = nlohmann::ordered_json::array();
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty()) continue;
    nlohmann::ordered_json entry;
    entry["name"] = w->objectName().toStdString();
    entry["type"] = typeName(w);
    const QPoint at = w->mapTo(root, QPoint(0, 0));
    entry["x"] = at.x();
    entry["y"] = at.y();
    entry["width"] = w->width();
    entry["height"] = w->height();
    entry["visible"] = w->isVisibleTo(root);
    if (page.dump) page.dump(w, entry);
    widgets.push_back(std::move(entry));
  }
  nlohmann::ordered_json out;
  out["page"] = page.name;
  out["width"] = root->width();
  out["height"] = root->height();
  out["widgets"] = std::move(widgets);
  return out;
}

}  // namespace

QSize askedSize(QSize fallback) {
  const QStringList args = QCoreApplication::arguments();
  if (const auto at = args.indexOf(QStringLiteral("--size")); at >= 0 && at + 1 < args.size()) {
    const QStringList wh = args[at + 1].split('x');
    if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) return QSize(wh[0].toInt(), wh[1].toInt());
  }
  return fallback;
}

}  // namespace quorvex::gallery

int main(int argc, char** argv) {
  using namespace quorvex::gallery;
  QApplication app(argc, argv);
  const char* page = nullptr;
  const char* screenshot = nullptr;
  bool dump = false;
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
    } else if (!std::strcmp(argv[i], "--dump")) {
      dump = true;
    } else if (!std::strcmp(argv[i], "--list")) {
      for (const Page& p : pages()) std::printf("%s\n", p.name.c_str());
      return 0;
    } else {
      std::fprintf(stderr, "usage: toolkit_gallery [--list] [--page NAME] [--screenshot FILE [--size WxH]] [--dump]\n");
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

  if (screenshot || dump) {
    if (!chosen) chosen = &pages().front();
    std::unique_ptr<QWidget> w(chosen->make());
    sizePage(w.get(), size, chosen->phone);
    // Rendering also lays the page out (pending resizes reach every widget).
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w->render(&image);
    if (screenshot && !image.save(QString::fromLocal8Bit(screenshot), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", screenshot);
      return 1;
    }
    if (dump && chosen->dumpLine) {
      std::printf("%s\n", chosen->dumpLine(w.get()).c_str());
    } else if (dump) {
      std::printf("%s\n", dumpPage(*chosen, w.get()).dump(2).c_str());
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
