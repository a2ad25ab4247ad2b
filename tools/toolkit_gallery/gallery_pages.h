// The gallery's pages; each grows as the toolkit does.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::gallery {

struct Page {
  std::string name;
  std::string title;
  std::function<QWidget*()> make;
};

const std::vector<Page>& pages();

QWidget* makeMotionPage();
QWidget* makeColorPage();
QWidget* makeLayersPage();
QWidget* makeGesturesPage();
QWidget* makeThemePage();
QWidget* makeShapesPage();

}  // namespace quorvex::gallery
