// The card kit's plain rules: density and scale, the number formats at
// their unit edges, the connected buttons' corners, the badge fit of a
// switch row, the fit text's cut, and the fade's stop, strip, look and cost.
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "tests/support/text_recorder.h"

#include <QApplication>

#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>

namespace quorvex::views {
namespace {

using D = DashboardDensity;

TEST(density, of_sizes_and_text_scales) {
  struct Case {
    double width, height, textScale;
    D density;
    double scale;
  };
  const Case cases[] = {
      {639, 900, 1, D::mobile, 1},    {640, 824, 1, D::standard, 1},   {640, 823, 1, D::compact, 1},
      {859, 2000, 1, D::standard, 1}, {860, 2000, 1, D::compact, 1},  {900, 2000, 1, D::compact, 1},
      {1039, 900, 1, D::compact, 1},  {1040, 824, 1, D::standard, 1}, {1040, 823, 1, D::compact, 1},
      // Text scale below 1 counts as 1; 1.5 divides the sizes.
      {639, 900, 0.8, D::mobile, 1},  {640, 824, 0.8, D::standard, 1},
      {1200, 1300, 1.5, D::standard, 1.5},  // 800 x 866
      {1200, 1200, 1.5, D::compact, 1.5},   // 800 x 800
      {959, 1300, 1.5, D::mobile, 1.5},     // 639.3 wide
  };
  for (const Case& c : cases) {
    const double scale = dashboardScaleOf(c.textScale);
    EXPECT_EQ(scale, c.scale) << c.width << "x" << c.height << " @" << c.textScale;
    EXPECT_EQ(dashboardDensityOf(c.width / scale, c.height / scale), c.density)
        << c.width << "x" << c.height << " @" << c.textScale;
  }
  EXPECT_EQ(dashboardScaleOf(std::nan("")), 1);
}

TEST(density, outside_a_scope_is_mobile_at_scale_one) {
  QWidget lone;
  EXPECT_EQ(DashboardDensityScope::of(&lone), D::mobile);
  EXPECT_EQ(DashboardDensityScope::scaleOf(&lone), 1);
  QWidget host;
  new DashboardDensityScope(&host, {D::compact, 1.25});
  QWidget child(&host);
  EXPECT_EQ(DashboardDensityScope::of(&child), D::compact);
  EXPECT_EQ(DashboardDensityScope::scaleOf(&child), 1.25);
}

TEST(formats, traffic_and_counts_at_their_edges) {
  const double kb = 1024, tb = kb * kb * kb * kb;
  struct T {
    double bytes;
    const char* text;
  };
  const T traffic[] = {{0, "0 B"},          {1023, "1023 B"}, {1024, "1 KB"},
                       {1536, "1.5 KB"},    {kb * kb, "1 MB"}, {tb, "1 TB"},
                       {tb * 1024, "1024 TB"}};
  for (const T& t : traffic) EXPECT_EQ(dashboardTraffic(t.bytes).toStdString(), t.text) << t.bytes;

  EXPECT_EQ(dashboardCount(0, "en").toStdString(), "0");
  EXPECT_EQ(dashboardCount(12345, "en").toStdString(), "12,345");
  EXPECT_EQ(dashboardCount(99999, "en").toStdString(), "99,999");
  EXPECT_EQ(dashboardCount(100000, "en").toStdString(), "100K");
  EXPECT_EQ(dashboardCount(1500000, "en").toStdString(), "1.5M");
  // Grouping follows the locale.
  EXPECT_NE(dashboardCount(12345, "ru").toStdString(), "12,345");
}

TEST(connected_buttons, corners_by_place_selection_and_direction) {
  struct Case {
    bool first, last;
    double t;
    bool rtl;
    ui::CornerRadii radii;  // top left, top right, bottom right, bottom left
  };
  const Case cases[] = {
      {true, false, 0, false, {26, 12, 12, 26}},   // first: outer at the leading side
      {false, false, 0, false, {12, 12, 12, 12}},  // middle
      {false, true, 0, false, {12, 26, 26, 12}},   // last
      {false, false, 1, false, {26, 26, 26, 26}},  // selected: a pill
      {false, false, 0.5, false, {19, 19, 19, 19}},
      {true, false, 0, true, {12, 26, 26, 12}},    // first in right-to-left text
      {false, true, 0, true, {26, 12, 12, 26}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(connectedButtonRadii(c.first, c.last, 26, 12, c.t, c.rtl), c.radii)
        << c.first << c.last << " t=" << c.t << " rtl=" << c.rtl;
  }
}

// Under the pointer a connected button swells (the hover share of the
// press), more while pressed, and settles back once the pointer leaves.
TEST(connected_buttons, swell_under_the_pointer_and_settle_after) {
  using namespace std::chrono_literals;
  ui::ScopedVirtualClock clock;
  QWidget window;
  new ui::Theme(&window, ui::ThemeData::make());
  window.resize(300, 80);
  int presses = 0;
  DashboardConnectedButtonArgs args;
  args.first = true;
  args.onPressed = [&] { ++presses; };
  auto* button = new DashboardConnectedButton(args, &window);
  button->setGeometry(10, 10, 120, 52);
  window.show();
  ui::ElasticPress* press = button->press();
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->lift(), 0.0);

  const QPoint centre = button->rect().center();
  QTest::mouseMove(button, centre);
  QEnterEvent enter(QPointF(centre), QPointF(button->mapTo(&window, centre)), QPointF(button->mapToGlobal(centre)));
  QApplication::sendEvent(button, &enter);
  clock->pumpFor(600ms);
  EXPECT_NEAR(press->lift(), ui::ElasticPress::kHoverSwell, 0.02);
  EXPECT_FALSE(press->matrix().isIdentity());  // drawn larger than its box

  QTest::mousePress(button, Qt::LeftButton, {}, centre);
  clock->pumpFor(100ms);
  EXPECT_GT(press->lift(), ui::ElasticPress::kHoverSwell);
  QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
  EXPECT_EQ(presses, 1);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  clock->pumpFor(1500ms);
  EXPECT_NEAR(press->lift(), 0.0, 0.01);
}

TEST(switch_row, badge_fits_only_when_every_title_does) {
  const QMarginsF pad(10, 10, 12, 10);
  // 300 - 22 - 38 - 24 - 52 = 164 left for the title.
  EXPECT_TRUE(DashboardSwitchRow::iconFitsWidths(pad, {164}, 38, 300));
  EXPECT_FALSE(DashboardSwitchRow::iconFitsWidths(pad, {164.5}, 38, 300));
  EXPECT_FALSE(DashboardSwitchRow::iconFitsWidths(pad, {40, 170}, 38, 300));
  // Measured titles: a short one fits a wide row, a long one a narrow row not.
  QWidget context;
  EXPECT_TRUE(DashboardSwitchRow::iconFits(&context, pad, {"TUN", "System proxy"}, 38, 400));
  EXPECT_FALSE(DashboardSwitchRow::iconFits(&context, pad, {"TUN", "System proxy"}, 38, 140));
}

// Across the widths where the title must shrink (down to three quarters),
// the row draws it whole (shrunk, or broken between its words once even the
// smallest type would cut it): the shrunk type is measured, since it does
// not narrow exactly in proportion to its size.
TEST(switch_row, a_title_that_needs_shrinking_is_drawn_whole) {
  QWidget window;
  new ui::Theme(&window, ui::Theme::fallback());
  const QString title = QString::fromUtf8("Системный прокси");
  const QMarginsF pad(20, 0, 12, 0);
  auto* row = new DashboardSwitchRow({.title = title, .padding = pad, .showBadge = false}, &window);
  window.resize(400, 60);
  window.show();
  const double natural = std::ceil(ui::EmojiText::widthOf(row, title, DashboardText::mobileCardTitle(row)));
  // The title's room: the row less its padding, the gap and the switch.
  const double fixed = pad.left() + pad.right() + 12 + 52;
  int checked = 0;
  for (double room = natural; room >= 0.77 * natural; room -= 1) {
    row->setGeometry(0, 0, int(std::ceil(room + fixed)), 56);
    QApplication::sendPostedEvents();
    // Whole on one line, or (where even the smallest type would cut it)
    // broken at its space onto two.
    QStringList drawn;
    for (const auto& t : testing::recordTexts(&window)) drawn << t.text;
    const bool whole = drawn.contains(title) || drawn.join(QLatin1Char(' ')).contains(title);
    EXPECT_TRUE(whole) << "room " << room << " of " << natural << ": " << drawn.join(QLatin1Char('|')).toStdString();
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

// A themed window whose keys move the focus, with a control before the
// one under test for Tab to leave.
struct KeysWindow {
  QWidget window;
  QWidget* before = new QWidget(&window);
  KeysWindow() {
    new ui::Theme(&window, ui::Theme::fallback());
    new ui::RemoteFocusAdapter(&window, false);
    before->setFocusPolicy(Qt::StrongFocus);
    before->setGeometry(0, 0, 10, 10);
  }
};

// A row that toggles on a tap takes Tab; it draws the ring inside its
// outline while the keys move the focus, and drops it at a pointer press.
TEST(switch_row, a_tapped_row_rings_while_the_keys_hold_it) {
  ui::ScopedVirtualClock clock;
  KeysWindow keys;
  QWidget& window = keys.window;
  QWidget* before = keys.before;
  auto* row = new DashboardSwitchRow({.title = "TUN", .padding = QMarginsF(10, 10, 12, 10), .onTap = [] {}}, &window);
  row->setGeometry(20, 20, 300, 56);
  window.resize(340, 96);
  window.show();
  QApplication::setActiveWindow(&window);
  const auto primary = ui::colorScheme(row)->primary.toQColor();
  // Halfway down the left edge, where the ring runs and nothing else draws.
  const auto edge = [&] { return window.grab().toImage().pixelColor(21, 48); };
  const QColor plain = edge();
  before->setFocus(Qt::OtherFocusReason);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(before, &tab);
  ASSERT_NE(QApplication::focusWidget(), before);
  ASSERT_TRUE(row->isAncestorOf(QApplication::focusWidget()));
  clock->pumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(edge(), primary);
  QTest::mouseMove(&window, QPoint(330, 90));
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(330, 90));
  clock->pumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(edge(), plain);
}

// The 32 high icon button stands out of a 24 high row that clips it; its
// ring is drawn whole while the keys hold it, and goes at a pointer press.
TEST(icon_button, the_ring_stands_out_of_the_row_that_clips_the_button) {
  ui::ScopedVirtualClock clock;
  KeysWindow keys;
  QWidget& window = keys.window;
  QWidget* before = keys.before;
  auto* row = new QWidget(&window);
  row->setGeometry(20, 20, 24, 24);
  QWidget* button = makeDashboardIconButton(ui::Glyphs::copy(), "Copy", [] {});
  button->setParent(row);
  button->move(0, 0);
  window.resize(100, 100);
  window.show();
  QApplication::setActiveWindow(&window);
  const QColor primary = ui::colorScheme(button)->primary.toQColor();
  // The foot of the ring, below the row.
  const auto foot = [&] { return window.grab().toImage().pixelColor(36, 50); };
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
  };
  const QColor plain = foot();
  before->setFocus(Qt::OtherFocusReason);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(before, &tab);
  ASSERT_EQ(QApplication::focusWidget(), button);
  clock->pumpFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(near(foot(), primary)) << foot().name().toStdString();
  QTest::mouseMove(&window, QPoint(90, 90));
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(90, 90));
  clock->pumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(foot(), plain);
}

TEST(fit_text, scales_to_three_quarters_then_cuts) {
  struct Case {
    double natural, available, scale;
    bool cut;
  };
  const Case cases[] = {{100, 120, 1, false}, {100, 100, 1, false}, {100, 80, 0.8, false},
                        {100, 75, 0.75, false}, {100, 74.9, 1, true}, {0, 0, 1, false}};
  for (const Case& c : cases) {
    const auto f = DashboardFitText::fitFor(c.natural, c.available);
    EXPECT_DOUBLE_EQ(f.scale, c.scale) << c.natural << " in " << c.available;
    EXPECT_EQ(f.cut, c.cut) << c.natural << " in " << c.available;
  }
  EXPECT_EQ(DashboardCappedRow::trailingWidth(300, 208, 0.5, 8), 100);
  EXPECT_EQ(DashboardCappedRow::trailingWidth(40, 208, 0.5, 8), 40);
  EXPECT_EQ(DashboardCappedRow::trailingWidth(40, 4, 0.5, 8), 0);
}

// A kept text is laid out again exactly when something it is laid out
// from differs: each change below alone misses, the same ask again hits.
TEST(kept_text, misses_on_each_input_and_hits_on_the_same) {
  ui::TextStyle base;
  base.fontSize = 14;
  base.color = ui::Color::fromArgb(0xff202020);
  ui::TextStyle bigger = base;
  bigger.fontSize = 16;
  ui::TextStyle red = base;
  red.color = ui::Color::fromArgb(0xffcc0000);
  struct Ask {
    const char* what;
    std::vector<ui::TextRun> runs;
    int maxLines;
    double scale;
    std::optional<double> width;
  };
  const std::vector<ui::TextRun> one{{QStringLiteral("Upload"), base}};
  const Ask asks[] = {
      {"the first", one, 1, 1, std::nullopt},
      {"another text", {{QStringLiteral("Download"), base}}, 1, 1, std::nullopt},
      {"another size", {{QStringLiteral("Download"), bigger}}, 1, 1, std::nullopt},
      {"another colour", {{QStringLiteral("Download"), red}}, 1, 1, std::nullopt},
      {"a second run", {{QStringLiteral("Download"), red}, {QStringLiteral(" 2 MB"), base}}, 1, 1, std::nullopt},
      {"another scale", {{QStringLiteral("Download"), red}, {QStringLiteral(" 2 MB"), base}}, 1, 1.2, std::nullopt},
      {"a width", {{QStringLiteral("Download"), red}, {QStringLiteral(" 2 MB"), base}}, 1, 1.2, 40.0},
      {"another width", {{QStringLiteral("Download"), red}, {QStringLiteral(" 2 MB"), base}}, 1, 1.2, 41.0},
      {"two lines", {{QStringLiteral("Download"), red}, {QStringLiteral(" 2 MB"), base}}, 2, 1.2, 41.0},
      {"back to the first", one, 1, 1, std::nullopt},
  };
  DashboardKeptText kept;
  int expected = 0;
  for (const Ask& a : asks) {
    const ui::TextPainter& laid = kept.laid(a.runs, a.maxLines, a.scale, a.width);
    EXPECT_EQ(kept.layouts(), ++expected) << a.what;
    // Laid out as a painter made anew for the same ask.
    ui::TextPainter fresh(a.runs, a.maxLines, a.scale);
    if (a.width) fresh.layout(*a.width);
    else fresh.layout();
    EXPECT_EQ(laid.size(), fresh.size()) << a.what;
    EXPECT_EQ(laid.laidOutText(), fresh.laidOutText()) << a.what;
    kept.laid(a.runs, a.maxLines, a.scale, a.width);
    EXPECT_EQ(kept.layouts(), expected) << a.what << " asked again";
  }
}

// The fitting text repaints without laying out again, and a new text, a
// new style or a width that cuts it are laid out and drawn (not the last).
TEST(kept_text, fit_text_repaints_kept_and_follows_its_inputs) {
  QWidget window;
  window.resize(400, 60);
  ui::TextStyle style;
  style.fontSize = 16;
  style.color = ui::Color::fromArgb(0xff000000);
  auto* text = new DashboardFitText(QStringLiteral("Mixed port 7890"), style, &window);
  text->setGeometry(0, 0, 400, 40);
  auto picture = [&] {
    QImage image(text->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The text alone, on the same ground as below.
    text->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  // Drawn as a painter made anew draws it, at each step below.
  auto drawnAnew = [&](const QString& shown, const ui::TextStyle& s) {
    QImage image(text->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ui::TextPainter t({ui::TextRun{shown, s}}, 1, 1.0);
    t.layout();
    p.translate(0, text->height() / 2.0);
    t.paint(&p, QPointF(0, -t.size().height() / 2));
    return image;
  };
  const QImage first = picture();
  const int laid = text->layouts();
  EXPECT_EQ(picture(), first);
  EXPECT_EQ(text->layouts(), laid);
  EXPECT_EQ(first, drawnAnew(QStringLiteral("Mixed port 7890"), style));

  text->setText(QStringLiteral("Mixed port 7891"));
  EXPECT_NE(picture(), first);
  EXPECT_EQ(picture(), drawnAnew(QStringLiteral("Mixed port 7891"), style));
  ui::TextStyle red = style;
  red.color = ui::Color::fromArgb(0xffcc0000);
  text->setStyle(red);
  EXPECT_EQ(picture(), drawnAnew(QStringLiteral("Mixed port 7891"), red));

  // Too narrow even at three quarters: cut, and cut anew at another width.
  text->setGeometry(0, 0, 60, 40);
  const QImage narrow = picture();
  EXPECT_TRUE(text->fit().cut);
  const int cutLaid = text->layouts();
  EXPECT_EQ(picture(), narrow);
  EXPECT_EQ(text->layouts(), cutLaid);
  text->setGeometry(0, 0, 90, 40);
  EXPECT_TRUE(text->fit().cut);
  const QImage wider = picture();
  EXPECT_NE(wider.copy(0, 0, 60, 40), narrow);
  EXPECT_GT(text->layouts(), cutLaid);
}

TEST(fade_out, stop_for_heights) {
  EXPECT_DOUBLE_EQ(DashboardFadeOut::fadeStop(0), 1);
  EXPECT_DOUBLE_EQ(DashboardFadeOut::fadeStop(-3), 1);
  EXPECT_DOUBLE_EQ(DashboardFadeOut::fadeStop(30), 0);
  EXPECT_DOUBLE_EQ(DashboardFadeOut::fadeStop(88), 0.5);
}

TEST(fade_out, strip_covers_the_fade_and_the_rows_rounding_into_it) {
  struct Case {
    QSize size;
    QRect strip;
  };
  const Case cases[] = {
      {{180, 0}, {}},  // nothing shown
      {{0, 300}, {}},
      {{180, 30}, {0, 0, 180, 30}},  // shorter than the fade: all of it
      {{180, 46}, {0, 0, 180, 46}},
      {{180, 88}, {0, 42, 180, 46}},  // 44 of fade, a row and a table step above
      {{180, 440}, {0, 394, 180, 46}},
      {{180, 2048}, {0, 2001, 180, 47}},  // a table step is two rows
  };
  for (const Case& c : cases) EXPECT_EQ(DashboardFadeOut::fadeStrip(c.size), c.strip) << c.size.height();
}

namespace {

// A row in one colour that counts its presses.
class FlatRow : public QWidget {
 public:
  FlatRow(QColor color, QWidget* parent) : QWidget(parent), color_(color) {}
  int presses = 0;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }
  void mousePressEvent(QMouseEvent*) override { ++presses; }

 private:
  QColor color_;
};

// Stripes under the list: the fade must show them through, not a colour.
class Stripes : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int x = 0; x < width(); x += 10) p.fillRect(x, 0, 5, height(), x % 20 ? QColor(250, 30, 60) : Qt::white);
  }
};

// Eleven rows of 40 px, every other one half transparent, in a list of 420.
struct FadedList {
  Stripes window;
  QWidget* list = new QWidget;
  std::vector<FlatRow*> rows;
  QWidget* fade = nullptr;
  explicit FadedList(bool whole) {
    window.resize(200, 460);
    for (int i = 0; i < 11; ++i) {
      rows.push_back(new FlatRow(i % 2 ? QColor(20, 120, 220, 128) : QColor(30, 160, 90), list));
      rows.back()->setGeometry(0, i * 40, 180, 40);
    }
    if (whole) {
      // The same fade as an opacity mask over the whole list.
      list->setParent(&window);
      auto* effect = new QGraphicsOpacityEffect(list);
      effect->setOpacity(1);
      QLinearGradient g(0, 0, 0, 420);
      g.setColorAt(0, Qt::black);
      g.setColorAt(DashboardFadeOut::fadeStop(420), Qt::black);
      g.setColorAt(1, Qt::transparent);
      effect->setOpacityMask(QBrush(g));
      list->setGraphicsEffect(effect);
      fade = list;
    } else {
      fade = new DashboardFadeOut(list, &window);
    }
    fade->setGeometry(10, 20, 180, 420);
    window.show();
    QApplication::processEvents();
  }
  // The window as its last repaint left it.
  QImage screen() { return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_ARGB32); }
  QImage shown() {
    window.repaint();
    return screen();
  }
  int stripRenders() const { return static_cast<DashboardFadeOut*>(fade)->stripRenders(); }
};

int largestChannelGap(const QImage& a, const QImage& b) {
  int gap = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      gap = std::max({gap, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return gap;
}

}  // namespace

// The strip drawn alone looks as the whole list under the mask did: as the
// window repaints it and as a render of it, whole (a screenshot) or in part.
TEST(fade_out, looks_as_a_mask_over_the_whole_list) {
  FadedList now(false), before(true);
  const QImage a = now.shown(), b = before.shown();
  ASSERT_EQ(a.size(), b.size());
  // Within the rounding of the two ways the mask is scaled to the pixmap.
  EXPECT_LE(largestChannelGap(a, b), 3);
  EXPECT_LE(largestChannelGap(now.window.grab().toImage().convertToFormat(QImage::Format_ARGB32),
                              before.window.grab().toImage().convertToFormat(QImage::Format_ARGB32)),
            3);
  const auto captured = [](QWidget& w, const QRegion& part) {
    QImage out(w.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter p(&out);
    w.render(&p, part.boundingRect().topLeft(), part);
    p.end();
    return out.convertToFormat(QImage::Format_ARGB32);
  };
  for (const QRegion& part : {QRegion(0, 380, 200, 80), QRegion(0, 100, 120, 320), QRegion(0, 0, 200, 300)})
    EXPECT_LE(largestChannelGap(captured(now.window, part), captured(before.window, part)), 3) << part.boundingRect().y();
  // Faded: the last row shows the stripes, the first the rows' own colour.
  EXPECT_GT(qRed(a.pixel(20, 439)), 245);
  EXPECT_EQ(a.pixel(20, 25), QColor(30, 160, 90).rgb());
  EXPECT_NE(a.pixel(20, 415), QColor(30, 160, 90).rgb());
}

// A row repainted above the strip costs no offscreen render; one in it does,
// and presses on the faded rows still reach them.
TEST(fade_out, only_the_strip_goes_offscreen_and_rows_in_it_take_presses) {
  FadedList f(false);
  const QImage whole = f.shown();
  const int start = f.stripRenders();
  f.rows[0]->repaint();
  f.rows[5]->repaint();
  EXPECT_EQ(f.stripRenders(), start);
  f.rows[10]->repaint();
  EXPECT_EQ(f.stripRenders(), start + 1);
  // Each drawn where the whole window's repaint put it.
  EXPECT_EQ(largestChannelGap(f.screen(), whole), 0);
  // The strip's last rows, nearly transparent, are still where presses go.
  const QPoint faded(50, 20 + 415);
  ASSERT_EQ(f.window.childAt(faded), f.rows[10]);
  QTest::mouseClick(f.rows[10], Qt::LeftButton, {}, f.rows[10]->mapFrom(&f.window, faded));
  EXPECT_EQ(f.rows[10]->presses, 1);
}

// A kept shape fill leaves exactly the pixels fillPath leaves, over a
// varied ground of either window format, where the painter maps it whole
// pixels to whole pixels (moved, clipped); anything else is filled as a
// path, and is exact by that.
TEST(shape_fill, kept_fills_leave_the_pixels_of_the_path_fill) {
  struct Shape {
    QRectF rect;
    double radius;
  };
  const Shape shapes[] = {{{8, 0, 300, 34}, 12}, {{3, 5, 22, 22}, 7}, {{0, 0, 4, 4}, 2}, {{1, 2, 60, 20}, 1000}};
  const QColor colors[] = {QColor(30, 160, 90), QColor(20, 120, 220, 37), QColor(0, 0, 0, 0)};
  struct Setup {
    const char* name;
    std::function<void(QPainter&)> apply;
    bool kept;
  };
  const Setup setups[] = {
      {"plain", [](QPainter&) {}, true},
      {"moved", [](QPainter& p) { p.translate(13, 7); }, true},
      {"clipped", [](QPainter& p) { p.setClipRegion(QRegion(0, 0, 40, 30) + QRegion(120, 10, 90, 8)); }, true},
      {"moved by a part of a pixel", [](QPainter& p) { p.translate(0.5, 0.25); }, false},
      {"scaled", [](QPainter& p) { p.scale(2, 2); }, false},
      {"faded", [](QPainter& p) { p.setOpacity(0.5); }, false},
  };
  for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
    QImage ground(340, 80, format);
    for (int y = 0; y < ground.height(); ++y)
      for (int x = 0; x < ground.width(); ++x)
        ground.setPixel(x, y, qPremultiply(qRgba((x * 7) & 255, (y * 13) & 255, (x * y) & 255, 128 + ((x + y) & 127))));
    for (const Shape& shape : shapes)
      for (const QColor& color : colors)
        for (const Setup& setup : setups) {
          SCOPED_TRACE(std::string(setup.name) + " " + std::to_string(shape.rect.width()) + " " +
                       color.name(QColor::HexArgb).toStdString() + " " + std::to_string(int(format)));
          QImage kept = ground.copy(), fresh = ground.copy();
          DashboardShapeFill fill;
          {
            QPainter p(&kept);
            p.setRenderHint(QPainter::Antialiasing);
            setup.apply(p);
            fill.paint(p, shape.rect, shape.radius, color);
            // Again at the same rect: the same pixels.
            fill.paint(p, shape.rect, shape.radius, color);
          }
          {
            QPainter p(&fresh);
            p.setRenderHint(QPainter::Antialiasing);
            setup.apply(p);
            const QPainterPath path = ui::AppShape::all(shape.radius).outerPath(shape.rect);
            p.fillPath(path, color);
            p.fillPath(path, color);
          }
          EXPECT_EQ(kept, fresh);
          EXPECT_EQ(fill.keptDraws(), setup.kept ? 2 : 0);
        }
  }
}

// A badge painted from its kept pixels: as the fill painted there would be,
// within the rounding of one blend (the kept pixels are blended once more).
TEST(shape_badge, kept_pixels_land_where_the_fill_would) {
  using ui::shapes::MaterialShapes;
  struct Look {
    const ui::shapes::RoundedPolygon* shape;
    double size, scale, rotation;
    std::optional<ui::BorderSide> border;
  };
  const Look looks[] = {
      {&MaterialShapes::cookie12Sided(), 48, 1, 0, std::nullopt},
      {&MaterialShapes::circle(), 45, 0.9, 0, std::nullopt},  // a part of a pixel off
      {&MaterialShapes::clover4Leaf(), 40, 1, 0.7, std::nullopt},
      {&MaterialShapes::cookie9Sided(), 33, 0.85, 0.3, ui::BorderSide{ui::Color::fromArgb(0xFF203040), 2}},
  };
  const ui::Color colors[] = {ui::Color::fromArgb(0xFF1E9E5A), ui::Color::fromArgb(0x6014A0DC)};
  for (const double dpr : {1.0, 2.0})
    for (const Look& look : looks)
      for (const ui::Color& color : colors) {
        SCOPED_TRACE(std::to_string(look.size) + " " + std::to_string(dpr) + " " + std::to_string(color.toArgb()));
        ShapeBadge badge(look.shape, color, look.size);
        badge.resize(int(look.size), int(look.size));
        badge.setScale(look.scale);
        badge.setRotation(look.rotation);
        badge.setBorder(look.border);
        const int side = int(std::ceil(look.size * dpr));
        QImage ground(side, side, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < side; ++y)
          for (int x = 0; x < side; ++x) ground.setPixel(x, y, qRgb((x * 9) & 255, (y * 5) & 255, 200));
        ground.setDevicePixelRatio(dpr);
        QImage fresh = ground.copy();
        {
          QPainter p(&fresh);
          const QSizeF s(look.size * look.scale, look.size * look.scale);
          p.translate((look.size - s.width()) / 2, (look.size - s.height()) / 2);
          paintShapePath(p, shapePathOf(*look.shape), s, look.rotation, color, look.border);
        }
        // Twice: made, then taken from what was kept.
        for (int pass = 0; pass < 2; ++pass) {
          QImage kept = ground.copy();
          badge.render(&kept, QPoint(), QRegion(), QWidget::RenderFlags());
          int worst = 0;
          for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
              const QRgb a = kept.pixel(x, y), b = fresh.pixel(x, y);
              worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
          EXPECT_LE(worst, 2) << "pass " << pass;
        }
      }
}

TEST(shadows, sets_per_brightness_made_once) {
  EXPECT_EQ(&DashboardShadows::e1(ui::Brightness::light), &DashboardShadows::e1(ui::Brightness::light));
  EXPECT_EQ(DashboardShadows::e1(ui::Brightness::light).size(), 3u);
  EXPECT_EQ(DashboardShadows::e1(ui::Brightness::dark).size(), 2u);
  const ui::BoxShadow s = DashboardShadows::shadow(23, 12, 32, -6);
  EXPECT_NEAR(s.blurRadius, (16 - 0.5) / 0.57735, 1e-9);
  EXPECT_NEAR(s.color.alpha, 23 / 255.0, 1e-6);
  EXPECT_EQ(DashboardShadows::shadow(13, 0.5, 1).blurRadius, 0);
}

// ---- flex ----------------------------------------------------------------------------------------

// A child of a natural size that counts how often it is measured.
class CountedBox : public ui::View {
 public:
  CountedBox(QSizeF natural, int* measures) : natural_(natural), measures_(measures) {}
  QSizeF measure(const ui::BoxConstraints& c) const override {
    ++*measures_;
    return c.constrain(natural_);
  }

 private:
  QSizeF natural_;
  int* measures_;
};

// A row of fixed and flexible children with gaps and a space, in `flex`.
void fillFlex(DashboardFlex* flex, int* measures) {
  flex->setPadding(QMarginsF(4, 2, 6, 2));
  for (int i = 0; i < 4; ++i) {
    flex->add(new CountedBox(QSizeF(30, 10), measures));
    flex->gap(5);
    flex->add(new CountedBox(QSizeF(20, 30), measures), 1);
    flex->add(new CountedBox(QSizeF(15, 12), measures), 0, 4.0, FlexCross::end);
  }
  flex->space();
}

std::vector<QRect> childRects(const DashboardFlex& flex) {
  std::vector<QRect> out;
  for (QObject* o : flex.children())
    if (auto* w = qobject_cast<QWidget*>(o)) out.push_back(w->geometry());
  return out;
}

TEST(flex, a_flex_built_before_it_is_placed_lays_out_once_with_the_same_geometry) {
  QWidget host;
  host.resize(500, 100);
  host.show();
  // Built in place: each add lays the row out again.
  int eagerMeasures = 0;
  auto* eager = new DashboardFlex(FlexAxis::row, 3, FlexCross::center, &host);
  fillFlex(eager, &eagerMeasures);
  // Built first, then placed: laid out when placed.
  int batchMeasures = 0;
  auto* batched = new DashboardFlex(FlexAxis::row, 3, FlexCross::center);
  fillFlex(batched, &batchMeasures);
  EXPECT_LT(batchMeasures * 3, eagerMeasures);
  batched->setParent(&host);
  for (DashboardFlex* flex : {eager, batched}) {
    flex->setGeometry(0, 0, 480, 40);
    flex->show();
  }
  const std::vector<QRect> rects = childRects(*batched);
  EXPECT_EQ(rects, childRects(*eager));
  ASSERT_EQ(rects.size(), 17u);
  // Padding, the 30 px box, the spacing, the 5 px gap and the spacing; a
  // flex share of what is left, centred across.
  EXPECT_EQ(rects[2].topLeft(), QPoint(45, 5));
  EXPECT_GT(rects[2].width(), 20);
  // Placed, a change lays out at once.
  batched->setSpacing(0);
  eager->setSpacing(0);
  EXPECT_EQ(childRects(*batched), childRects(*eager));
  EXPECT_NE(childRects(*batched), rects);
}

// A card that builds its rows again (a theme or language switch) fills an
// inner row after the column around it was laid out, at a size that stays:
// the column hears of it and gives the row its room.
TEST(flex, a_row_filled_after_its_column_was_laid_out_gets_its_room) {
  QWidget host;
  host.resize(300, 200);
  auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch, &host);
  int measures = 0;
  column->add(new CountedBox(QSizeF(100, 20), &measures));
  auto* row = static_cast<DashboardFlex*>(column->add(new DashboardFlex(FlexAxis::row, 4, FlexCross::start)));
  column->setGeometry(0, 0, 300, 200);
  host.show();
  ASSERT_EQ(row->height(), 0);
  row->add(new CountedBox(QSizeF(40, 16), &measures));
  row->add(new CountedBox(QSizeF(40, 16), &measures));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(row->geometry(), QRect(0, 20, 300, 16));
  EXPECT_EQ(row->findChildren<QWidget*>().at(1)->geometry(), QRect(44, 0, 40, 16));
}

}  // namespace
}  // namespace quorvex::views
