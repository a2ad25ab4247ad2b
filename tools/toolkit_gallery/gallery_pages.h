// The gallery's pages; each grows as the toolkit does.
#pragma once

#include <QSize>
#include <QWidget>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::gallery {

// The size `--size WxH` asks the page to be shot at, else `fallback`.
QSize askedSize(QSize fallback);

struct Page {
  std::string name;
  std::string title;
  std::function<QWidget*()> make;
  // Adds a page's own fields for one named widget to `--dump`'s entry.
  std::function<void(const QWidget*, nlohmann::ordered_json&)> dump = nullptr;
  // When set, `--dump` prints this one line instead of the widget list.
  std::function<std::string(QWidget*)> dumpLine = nullptr;
  // A phone-sized page: without --size it is shown at its own size hint, not
  // grown to the desktop size.
  bool phone = false;
};

const std::vector<Page>& pages();

QWidget* makeMotionPage();
QWidget* makeColorPage();
QWidget* makeLayersPage();
QWidget* makeGesturesPage();
QWidget* makeThemePage();
QWidget* makeShapesPage();
QWidget* makeSurfacesPage();
void dumpSurfaces(const QWidget* widget, nlohmann::ordered_json& out);
QWidget* makeIndicatorsPage(); void dumpIndicators(const QWidget* widget, nlohmann::ordered_json& out);
QWidget* makeGlyphsPage();
QWidget* makeMetricsPage();
void dumpLayout(const QWidget* widget, nlohmann::ordered_json& out);
std::string dumpMetricsLine(QWidget* page);
QWidget* makeButtonsPage();
void dumpButtons(const QWidget* widget, nlohmann::ordered_json& out);
QWidget* makeGlassPage();
QWidget* makeGlassLivePage();
QWidget* makeTonalPage(); void dumpTonal(const QWidget* widget, nlohmann::ordered_json& out);
QWidget* makeListsPage(); std::string dumpListsLine(QWidget* page);
QWidget* makeRoutesPage(); std::string dumpRoutesLine(QWidget* page);
QWidget* makeListFormsPage();
QWidget* makeTextFieldPage(); void dumpTextField(const QWidget* widget, nlohmann::ordered_json& out);
QWidget* makeControlsPage(); void dumpControls(const QWidget* widget, nlohmann::ordered_json& out);
QWidget* makeSheetsPage(); std::string dumpSheetsLine(QWidget* page);
QWidget* makePopupsPage(); std::string dumpPopupsLine(QWidget* page);
QWidget* makeFormsPage(); void dumpForms(const QWidget* widget, nlohmann::ordered_json& out);
QWidget* makeExpandPage(); std::string dumpExpandLine(QWidget* page); QWidget* makeEmptyPage();
QWidget* makeDashboardKitPage();
QWidget* makeDashboardLivePage();
QWidget* makeRowListsPage(); std::string dumpRowListsLine(QWidget* page);
QWidget* makeDialogsPage(); std::string dumpDialogsLine(QWidget* page); QWidget* makeInitErrorPage();
QWidget* makeFramePage(); std::string dumpFrameLine(QWidget* page);
QWidget* makeNavigationPage();
QWidget* makeTabsPage();
QWidget* makeMiniScreenPage();
QWidget* makePalettePage();

}  // namespace quorvex::gallery
