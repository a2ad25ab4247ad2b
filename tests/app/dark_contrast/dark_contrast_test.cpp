// Every route of the app's table in dark at 1280x720, in the whole app on
// the fixture's data (qv-devtool fixture seed --theme dark), with motion on
// as users have it: after the route settles,
// each text drawn is checked against the colour under it (text_contrast.h
// says how); one below 3:1 fails the family's run, named with its route,
// colours and place. The routes are split by family (one ctest entry each,
// as the route sweep does). QV_CONTRAST_ROUTES=a,b narrows a run to those
// routes; QV_CONTRAST_PICTURES=DIR writes each route's picture there.
// On each route every options row's popup is opened as a press opens it and
// checked the same way; a few pages only a press reaches are added.
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/enums.h"
#include "app/providers/state/settings_cells.h"
#include "app/shell/app_window.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/views/list_item.h"
#include "app/views/route_table.h"
#include "tests/app/dark_contrast/text_contrast.h"
#include "tests/support/in_process_app.h"
#include "tests/support/painting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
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
  auto* cover = new testing_support::SolidBlock(&root, QColor(0x48, 0x46, 0x4E));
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

const std::vector<testing_support::RouteFamily>& families() {
  static const std::vector<testing_support::RouteFamily> all = {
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

// Dark from the start, as a user who chose it sees the app, with motion on
// as users have it; each route at rest: no frame asked for.
class RouteRun : public testing_support::InProcessApp {
 public:
  RouteRun() : InProcessApp({.seedArgs = {"--theme", "dark"}, .settleStill = true, .settleFrames = 24}) {}

  bool start() {
    if (!InProcessApp::start()) return false;
    // The app reads its view's size from a resize: the window was sized
    // before the app was in it.
    window()->resize(1280, 719);
    settle();
    window()->resize(1280, 720);
    settle(4);
    noteRootRoutes();
    return true;
  }

  std::vector<std::string> routesOf(const std::string& family) const {
    std::vector<std::string> out = InProcessApp::routesOf(family, families(), "QV_CONTRAST_ROUTES");
    // Pages only a press reaches: the edit page of the fixture's URL
    // profile (its interval row and unit among them) and a profile's DNS
    // page; there and on the custom profile's new group a press opens the
    // sheets named below.
    static const std::vector<std::string> pressed = {"profiles/2/edit", "profiles/3/custom/groups/new",
                                                     "profiles/2/dns"};
    if (qEnvironmentVariableIsEmpty("QV_CONTRAST_ROUTES"))
      for (const std::string& r : pressed)
        if (testing_support::familyOf(r, families()) == family && std::find(out.begin(), out.end(), r) == out.end())
          out.push_back(r);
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
    window()->setUpdatesEnabled(true);
    const QImage picture = testing::pictureOf(window());
    std::vector<testing::DrawnCover> covers;
    const std::vector<testing::DrawnText> texts = testing::recordTexts(window(), &covers);
    window()->setUpdatesEnabled(false);
    const QString pictures = QString::fromLocal8Bit(qgetenv("QV_CONTRAST_PICTURES"));
    if (!pictures.isEmpty())
      picture.save(pictures + "/" + QString::fromStdString(route).replace('/', '_') + ".png");
    std::vector<testing::LowContrastText> out;
    std::set<std::tuple<QString, QRgb, QRgb>> seen;
    auto keep = [&](std::vector<testing::LowContrastText> found, const QString& where) {
      for (testing::LowContrastText& f : found)
        if (seen.insert({f.text, f.ink.rgb(), f.ground.rgb()}).second) {
          if (!where.isEmpty()) f.text = where + QStringLiteral(": ") + f.text;
          out.push_back(std::move(f));
        }
    };
    keep(testing::lowContrastTexts(picture, texts, covers), QString());
    // Each options row's popup, as a press opens it: the list wears the
    // route's theme too.
    for (const QPointer<views::ListItem>& row : optionRows()) {
      if (!row || !row->optionsAnchor() || !row->isVisibleTo(window())) continue;
      const QString label = row->optionsValueLabel();
      row->optionsAnchor()->open();
      settle(4, 60);
      ++popups_;
      window()->setUpdatesEnabled(true);
      const QImage shown = testing::pictureOf(window());
      std::vector<testing::DrawnCover> popupCovers;
      const std::vector<testing::DrawnText> popupTexts = testing::recordTexts(window(), &popupCovers);
      window()->setUpdatesEnabled(false);
      if (!pictures.isEmpty())
        shown.save(pictures + "/" + QString::fromStdString(route).replace('/', '_') + "_options_" +
                   QString::number(popups_) + ".png");
      keep(testing::lowContrastTexts(shown, popupTexts, popupCovers), QStringLiteral("options ") + label);
      backTo(opened, 4);
    }
    // The sheets only a press opens there: each pressed as a user does,
    // checked over the page, and closed again.
    for (const QString& label : sheetsOf(route)) {
      QWidget* control = shownText(label);
      if (!control) {
        ADD_FAILURE() << route << ": no control \"" << label.toStdString() << "\" to open its sheet";
        continue;
      }
      const QPoint at = control->mapTo(window(), control->rect().center());
      QTest::mouseMove(window()->windowHandle(), at);
      QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, at);
      settle(4, 120);
      pumpUntil([] { return views::pendingLoadCount() == 0; }, 5s);
      settle(4);
      ++sheets_;
      window()->setUpdatesEnabled(true);
      const QImage shown = testing::pictureOf(window());
      std::vector<testing::DrawnCover> sheetCovers;
      const std::vector<testing::DrawnText> sheetTexts = testing::recordTexts(window(), &sheetCovers);
      window()->setUpdatesEnabled(false);
      if (!pictures.isEmpty())
        shown.save(pictures + "/" + QString::fromStdString(route).replace('/', '_') + "_" +
                   QString(label).replace(' ', '_') + ".png");
      if (opened && opened->isCurrent()) ADD_FAILURE() << route << ": \"" << label.toStdString() << "\" opened no sheet";
      keep(testing::lowContrastTexts(shown, sheetTexts, sheetCovers), label);
      backTo(opened, 4);
    }
    closeRoute(opened, 4);
    return out;
  }

  // Options popups opened, over all routes.
  int popups() const { return popups_; }
  // Sheets opened by a press, over all routes.
  int sheets() const { return sheets_; }

 private:
  // The labels of the controls whose sheets `route` is checked with.
  static std::vector<QString> sheetsOf(const std::string& route) {
    if (route == "profiles/3/custom/groups/new") return {QStringLiteral("Add nodes")};
    if (route == "profiles/2/dns") return {QStringLiteral("Add setting")};
    return {};
  }
  // The innermost text on show that reads `text`, or null.
  QWidget* shownText(const QString& text) const {
    for (QWidget* w : window()->findChildren<QWidget*>()) {
      auto* s = dynamic_cast<ui::StyledText*>(w);
      if (s && s->text() == text && s->isVisibleTo(window()) && s->width() > 0) return s;
    }
    return nullptr;
  }
  // The options rows of what is shown now, top first.
  std::vector<QPointer<views::ListItem>> optionRows() const {
    std::vector<QPointer<views::ListItem>> rows;
    for (QWidget* w : window()->findChildren<QWidget*>())
      if (auto* row = dynamic_cast<views::ListItem*>(w);
          row && std::holds_alternative<views::ListItem::OptionsAction>(row->action()) && row->optionsAnchor())
        rows.emplace_back(row);
    return rows;
  }
  int popups_ = 0;
  int sheets_ = 0;
};

class DarkContrast : public ::testing::TestWithParam<const char*> {};

TEST_P(DarkContrast, every_text_reads_against_what_is_under_it) {
  QV_OWN_PROCESS();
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
  std::printf("dark contrast %s: %d routes, %d options popups, %d pressed sheets", family.c_str(), opened, run.popups(),
              run.sheets());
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
