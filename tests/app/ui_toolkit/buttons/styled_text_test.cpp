#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace quorvex::ui {
namespace {

// A text's measured size follows every input it is laid out from, however
// often the same text was measured before: its text, style, line limit,
// and width.
QSizeF measured(const StyledText& t, double width) { return t.measure(BoxConstraints::loose(QSizeF(width, 1000))); }

TEST(StyledTextMeasure, FollowsTheTextStyleLinesAndWidth) {
  const QString words = QStringLiteral("several words that wrap at a narrow width");
  StyledText text(words);
  const QSizeF wide = measured(text, 1000);
  const QSizeF narrow = measured(text, 80);
  EXPECT_GT(narrow.height(), wide.height());
  EXPECT_EQ(measured(text, 1000), wide);  // asked again: the same

  text.setText(words + words);
  EXPECT_GT(measured(text, 1000).width(), wide.width());
  text.setText(words);

  TextStyle big;
  big.fontSize = 40;
  StyledText large(words, big);
  EXPECT_GT(measured(large, 1000).height(), wide.height());

  StyledText oneLine(words, std::nullopt, 1);
  EXPECT_LT(measured(oneLine, 80).height(), narrow.height());

  EXPECT_EQ(measured(text, 1000), wide);
}

// A text in a page whose default style and text scale the cases change.
struct Page {
  QWidget root;
  DefaultTextStyle* style = nullptr;
  Scope<MediaSettings>* media = nullptr;
  StyledText* text = nullptr;
  std::optional<int> maxLines = 2;
  double width = 140;

  Page() {
    new Theme(&root, ThemeData::make({.colorScheme = seededColorScheme(Brightness::light, 0xFF3E6FD8)}));
    TextStyle base;
    base.fontSize = 14;
    base.height = 1.4;
    style = new DefaultTextStyle(&root, base);
    media = new Scope<MediaSettings>(&root, std::make_shared<const MediaSettings>());
    text = new StyledText("Connections closed by the remote host", std::nullopt, maxLines, &root);
  }
  QSizeF measureAt(StyledText* t) const { return measureWidget(t, BoxConstraints{0, width, 0, BoxConstraints::kInfinity}); }
  QImage paint(StyledText* t) const {
    const QSizeF s = measureAt(t);
    t->setGeometry(0, 0, static_cast<int>(width), static_cast<int>(std::ceil(s.height())));
    QImage image(t->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    t->render(&image);
    return image;
  }
};

// The kept layout answers what a text laid out afresh answers, after any
// change of what it depends on; with nothing changed it lays out nothing.
TEST(StyledText, KeptLayoutFollowsEveryChangeItDependsOn) {
  struct Case {
    const char* name;
    std::function<void(Page&)> change;
  };
  const Case cases[] = {
      {"a new text", [](Page& p) { p.text->setText("Closed"); }},
      {"a narrower box", [](Page& p) { p.width = 70; }},
      {"a wider box", [](Page& p) { p.width = 400; }},
      {"a larger default font",
       [](Page& p) {
         TextStyle s = DefaultTextStyle::of(p.text);
         s.fontSize = 20;
         p.style->setStyle(s);
       }},
      {"a bold default font",
       [](Page& p) {
         TextStyle s = DefaultTextStyle::of(p.text);
         s.fontWeight = 700;
         p.style->setStyle(s);
       }},
      {"a larger text scale",
       [](Page& p) {
         MediaSettings m;
         m.textScale = 1.5;
         p.media->setValue(std::make_shared<const MediaSettings>(m));
       }},
      {"one line at most",
       [](Page& p) {
         p.maxLines = 1;
         p.text->setMaxLines(1);
       }},
      {"no line limit",
       [](Page& p) {
         p.maxLines = std::nullopt;
         p.text->setMaxLines(std::nullopt);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    p.root.resize(600, 400);
    p.root.show();
    QApplication::sendPostedEvents();
    // Laid out and kept before the change.
    (void)p.measureAt(p.text);
    (void)p.text->baseline();
    (void)p.paint(p.text);
    c.change(p);
    QApplication::sendPostedEvents();
    auto* fresh = new StyledText(p.text->text(), std::nullopt, p.maxLines, &p.root);
    EXPECT_EQ(p.measureAt(p.text), p.measureAt(fresh));
    EXPECT_EQ(p.text->baseline(), fresh->baseline());
    EXPECT_EQ(p.paint(p.text), p.paint(fresh));
    EXPECT_EQ(p.text->isCut(), fresh->isCut());
  }
}

TEST(StyledText, NothingChangedLaysNothingOutAgain) {
  Page p;
  p.root.resize(600, 400);
  p.root.show();
  QApplication::sendPostedEvents();
  const QSizeF size = p.measureAt(p.text);
  const auto baseline = p.text->baseline();
  const QImage image = p.paint(p.text);
  const int laid = p.text->layouts();
  // The same text set again (a rebound row sets all its labels) keeps it.
  p.text->setText(p.text->text());
  EXPECT_EQ(p.measureAt(p.text), size);
  EXPECT_EQ(p.text->baseline(), baseline);
  EXPECT_EQ(p.paint(p.text), image);
  EXPECT_EQ(p.text->layouts(), laid);
}

}  // namespace
}  // namespace quorvex::ui
