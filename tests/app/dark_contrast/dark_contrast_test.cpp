// Every route of the app's table in dark at 1280x720, in the whole app on
// the fixture's data (qv-devtool fixture seed --theme dark), with motion on
// as users have it: after the route settles,
// each text drawn is checked against the colour under it (text_contrast.h
// says how); one below 3:1 fails the family's run, named with its route,
// colours and place. The routes are split by family (one ctest entry each,
// as the route sweep does). QV_CONTRAST_ROUTES=a,b narrows a run to those
// routes; QV_CONTRAST_PICTURES=DIR writes each route's picture there.
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/enums.h"
#include "app/providers/state/settings_cells.h"
#include "app/shell/app_window.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/views/route_table.h"
#include "tests/app/dark_contrast/text_contrast.h"
#include "tests/support/app_dirs.h"
#include "tests/support/recording_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

// ---- the check on made-up pictures ----

// Paints its ground and one text.
class TextPlate : public QWidget {
 public:
  TextPlate(QColor ground, QColor ink, QString text, QWidget* parent)
      : QWidget(parent), ground_(ground), ink_(ink), text_(std::move(text)) {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ground_);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink_);
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QColor ground_, ink_;
  QString text_;
};

class Cover : public QWidget {
 public:
  using QWidget::QWidget;
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x48, 0x46, 0x4E)); }
};

TEST(TextContrast, FlagsFaintTextsThatShowAndLeavesCoveredAndFadedOnesOut) {
  QWidget root;
  root.resize(400, 200);
  const QColor dark(0x1C, 0x1B, 0x1F);
  struct Case {
    QColor ink;
    const char* text;
  };
  const Case cases[] = {
      {QColor(0x48, 0x46, 0x4E), "Faint"},         // about 1.8:1: fails
      {QColor(0xE6, 0xE1, 0xE5), "Clear"},         // about 14:1
      {QColor(0x76, 0x74, 0x7C), "Border"},        // about 3.7:1: passes
      {QColor(255, 255, 255, 40), "Translucent"},  // white at 16 %: about 1.6:1
      {QColor(0, 0, 0, 0), "Gone"},                // faded out: left out
      {QColor(0x48, 0x46, 0x4E), "Covered"},       // under a cover of its own colour: left out
  };
  int y = 0;
  for (const Case& c : cases) {
    auto* plate = new TextPlate(dark, c.ink, c.text, &root);
    plate->setGeometry(0, y, 400, 30);
    y += 32;
  }
  auto* cover = new Cover(&root);
  cover->setGeometry(0, 160, 400, 32);
  cover->raise();
  root.show();

  const QImage picture = testing::pictureOf(&root);
  EXPECT_EQ(testing::groundUnder(picture, QRect(0, 0, 400, 30)).rgb(), dark.rgb());
  std::vector<testing::DrawnCover> covers;
  const std::vector<testing::DrawnText> texts = testing::recordTexts(&root, &covers);
  std::set<QString> failed;
  for (const auto& f : testing::lowContrastTexts(picture, texts, covers)) {
    failed.insert(f.text);
    EXPECT_LT(f.ratio, 3.0);
    EXPECT_EQ(f.ground.rgb(), dark.rgb()) << f.text.toStdString();
  }
  EXPECT_EQ(failed, (std::set<QString>{"Faint", "Translucent"}));
}

// ---- every route ----

struct Family {
  const char* name;
  std::vector<std::string> prefixes;
};

const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {"dashboard", {"dashboard"}},
      {"profiles", {"profiles"}},
      {"proxies", {"proxies"}},
      {"records", {"requests", "connections", "dns", "logs", "traffic", "rules"}},
      {"resources", {"resources"}},
      {"tools_debug", {"tools/debug"}},
      {"tools", {"tools"}},
      {"other", {""}},
  };
  return all;
}

std::string familyOf(const std::string& route) {
  for (const Family& f : families())
    for (const std::string& p : f.prefixes)
      if (route.rfind(p, 0) == 0) return f.name;
  return "other";
}

// Routes the table reaches only through sub-pages.
const std::vector<std::string>& extraRoutes() {
  static const std::vector<std::string> extra = {"profiles/3/custom", "profiles/3/custom/groups/new"};
  return extra;
}

class RouteRun {
 public:
  RouteRun() {
    root_ = std::make_unique<QTemporaryDir>();
    if (!root_->isValid()) return;
    const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
    data_ = testing::useAppDirsUnder(*root_, bin);
    seeded_ = seed(bin);
  }
  bool seeded() const { return seeded_; }

  bool start() {
    window_ = new QWidget();
    window_->setObjectName(QStringLiteral("Quorvex_Vimo"));
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWidget(window_);
    layout->addWidget(view_);
    window_->resize(1280, 720);
    window_->show();
    entry_ = QuorvexAppEntry{sizeof(QuorvexAppEntry), window_, view_, 0, nullptr, nullptr};
    if (appMain(&entry_) != 0) return false;
    if (!pumpUntil([] { return globalState().isReady(); }, 30s)) return false;
    for (QWidget* w : view_->findChildren<QWidget*>())
      if (auto* app = dynamic_cast<AppWindow*>(w)) app_ = app;
    if (!app_) return false;
    // Frames are not painted while routes settle (the offscreen platform
    // repaints nested layers slowly); each picture is rendered once.
    window_->setUpdatesEnabled(false);
    dialogs_ = std::make_unique<testing_support::ScopedDialogs>();
    // The app reads its view's size from a resize: the window was sized
    // before the app was in it.
    window_->resize(1280, 719);
    settle();
    window_->resize(1280, 720);
    settle(4);
    rootRoutes_ = ui::Navigator::root() ? ui::Navigator::root()->routes().size() : 0;
    return true;
  }

  void close() {
    dialogs_.reset();
    if (window_) {
      window_->close();
      settle();
      delete window_;
    }
    settle();
  }

  std::vector<std::string> routesOf(const std::string& family) const {
    std::vector<std::string> out;
    const QStringList only = QString::fromLocal8Bit(qgetenv("QV_CONTRAST_ROUTES")).split(',', Qt::SkipEmptyParts);
    if (!only.isEmpty()) {
      for (const QString& r : only)
        if (familyOf(r.toStdString()) == family) out.push_back(r.toStdString());
      return out;
    }
    for (const std::string& name : views::routeTable().names())
      if (familyOf(name) == family) out.push_back(name);
    for (const std::string& name : extraRoutes())
      if (familyOf(name) == family) out.push_back(name);
    return out;
  }

  // The low-contrast texts of `route` at rest; none when it cannot open
  // without arguments.
  std::optional<std::vector<testing::LowContrastText>> check(const std::string& route) {
    QPointer<ui::Route> opened = open(route);
    if (!opened) return std::nullopt;
    settle(4, 120);
    pumpUntil([] { return views::pendingLoadCount() == 0; }, 5s);
    settle(4);
    window_->setUpdatesEnabled(true);
    const QImage picture = testing::pictureOf(window_);
    std::vector<testing::DrawnCover> covers;
    const std::vector<testing::DrawnText> texts = testing::recordTexts(window_, &covers);
    window_->setUpdatesEnabled(false);
    const QString pictures = QString::fromLocal8Bit(qgetenv("QV_CONTRAST_PICTURES"));
    if (!pictures.isEmpty())
      picture.save(pictures + "/" + QString::fromStdString(route).replace('/', '_') + ".png");
    std::vector<testing::LowContrastText> out;
    std::set<std::tuple<QString, QRgb, QRgb>> seen;
    for (testing::LowContrastText& f : testing::lowContrastTexts(picture, texts, covers))
      if (seen.insert({f.text, f.ink.rgb(), f.ground.rgb()}).second) out.push_back(std::move(f));
    closeRoute(opened);
    return out;
  }

 private:
  bool seed(const QString& bin) {
    if (data_.isEmpty() || !data_.startsWith(root_->path() + "/")) return false;
    QDir(data_).removeRecursively();
    QProcess seeding;
    seeding.setProcessChannelMode(QProcess::MergedChannels);
    // Dark from the start, as a user who chose it sees the app.
    seeding.start(bin + "/qv-devtool", {"fixture", "seed", data_, "--theme", "dark"});
    if (!seeding.waitForFinished(120000) || seeding.exitStatus() != QProcess::NormalExit || seeding.exitCode() != 0) {
      std::fprintf(stderr, "fixture seed failed: %s\n", seeding.readAll().constData());
      return false;
    }
    return true;
  }

  template <class F>
  bool pumpUntil(F condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      clock_->pump(16ms);
    }
    return condition();
  }

  // Frames until nothing asks for one; views handed on are deleted as the
  // event loop would.
  void settle(int least = 2, int most = 24) {
    for (int i = 0; i < most; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (i >= least && !clock_->frameRequested()) break;
      clock_->pump(16ms);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QPointer<ui::Route> open(const std::string& route) {
    const auto resolved = views::routeTable().resolve(route);
    if (!resolved) return nullptr;
    QWidget* page = nullptr;
    try {
      page = resolved->entry->builder(views::AppServices{app_->container()}, resolved->args);
    } catch (const views::RouteError&) {
      return nullptr;
    }
    if (!page) return nullptr;
    QPointer<QWidget> built(page);
    auto* r = new ui::CardPageRoute([built]() -> QWidget* { return built.data(); });
    QPointer<ui::Route> pushed(r);
    detach(app_->navigator()->push(r));
    return pushed;
  }

  // Pops what stands over `route`, then the route.
  void closeRoute(const QPointer<ui::Route>& route) {
    for (int round = 0; round < 8; ++round) {
      ui::Navigator* root = ui::Navigator::root();
      if (root && root != app_->navigator() && root->routes().size() > rootRoutes_) root->pop();
      else if (route && route->isActive() && !route->isCurrent() && route->navigator()) route->navigator()->pop();
      else break;
      settle(4);
    }
    if (route && route->isActive() && route->isCurrent() && route->navigator()) route->navigator()->pop();
    settle(4);
    if (route && route->isActive())
      if (ui::Navigator* n = route->navigator()) n->removeRoute(route);
    settle();
  }

  ui::ScopedVirtualClock clock_;
  std::unique_ptr<QTemporaryDir> root_;
  QString data_;
  bool seeded_ = false;
  QWidget* window_ = nullptr;
  QWidget* view_ = nullptr;
  QuorvexAppEntry entry_{};
  AppWindow* app_ = nullptr;
  std::unique_ptr<testing_support::ScopedDialogs> dialogs_;
  std::size_t rootRoutes_ = 0;
};

class DarkContrast : public ::testing::TestWithParam<const char*> {};

TEST_P(DarkContrast, every_text_reads_against_what_is_under_it) {
  const std::string family = GetParam();
  RouteRun run;
  ASSERT_TRUE(run.seeded());
  ASSERT_TRUE(run.start()) << "start-up failure: " << initFailure();
  int opened = 0;
  std::vector<std::string> unopened;
  for (const std::string& route : run.routesOf(family)) {
    const auto failures = run.check(route);
    if (!failures) {
      unopened.push_back(route);
      continue;
    }
    ++opened;
    for (const testing::LowContrastText& f : *failures)
      ADD_FAILURE() << route << ": \"" << f.text.toStdString() << "\" " << f.pen.name(QColor::HexArgb).toStdString()
                    << " (" << f.ink.name().toStdString() << ") on "
                    << f.ground.name().toStdString() << " = " << f.ratio << ":1 at " << f.box.x() << "," << f.box.y()
                    << " " << f.box.width() << "x" << f.box.height();
  }
  run.close();
  std::printf("dark contrast %s: %d routes", family.c_str(), opened);
  if (!unopened.empty()) {
    std::printf("; not opened without arguments:");
    for (const std::string& r : unopened) std::printf(" %s", r.c_str());
  }
  std::printf("\n");
  // "other" takes what no family names, maybe nothing.
  if (family != "other") {
    EXPECT_GT(opened, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Family, DarkContrast,
                         ::testing::Values("dashboard", "profiles", "proxies", "records", "resources", "tools_debug",
                                           "tools", "other"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace quorvex
