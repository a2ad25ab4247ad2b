// Kept text: a line whose shaping is kept between paints draws exactly what
// QPainter::drawText draws, and an EmojiText painted again from its kept
// layout matches a fresh one, through changes of text, width and colour.
#include "app/views/elided_line.h"
#include "app/views/record_views.h"
#include "app/views/shared_visuals.h"

#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

namespace quorvex::views {
namespace {

// A table's plain font and its header's, spaced demibold.
std::pair<QFont, QFont> tableFonts() {
  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(13);
  QFont spaced = font;
  spaced.setWeight(QFont::DemiBold);
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  return {font, spaced};
}

QImage drawn(QSize size, double dpr, const QFont& font, const QColor& pen,
             const std::function<void(QPainter&)>& draw) {
  QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(QColor(0xF4, 0xF1, 0xEA));
  QPainter p(&image);
  p.setFont(font);
  p.setPen(pen);
  draw(p);
  return image;
}

TEST(kept_text, a_kept_line_draws_as_draw_text_and_shapes_once_per_text_font_and_rect) {
  const auto [font, bold] = tableFonts();
  const QString texts[] = {
      QStringLiteral("12.5 MB"),
      QStringLiteral("a-long-host.example.com"),
      QStringLiteral("a-long-host.exa\u2026"),
      QStringLiteral("h\u00e9llo w\u00f6rld fi ffl"),
      QStringLiteral("\u0627\u0644\u0639\u0631\u0628\u064a\u0629 mixed"),
      QStringLiteral("\u6771\u4eac \U0001F642 emoji"),
      // drawText's own paths: ends in spaces, breaks and tabs.
      QStringLiteral(" payload"),
      QStringLiteral("trailing "),
      QStringLiteral("two\nlines"),
      QStringLiteral("tab\tbed"),
  };
  const int aligns[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                        Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignTop,
                        Qt::AlignRight | Qt::AlignBottom};
  // Wide, narrower than the text (drawn clipped) and shorter than a line.
  const QRectF rects[] = {QRectF(0, 0, 180, 20), QRectF(3.5, 1.25, 40, 20), QRectF(0, 0, 120, 9)};
  for (const QFont& f : {font, bold})
    for (const QColor pen : {QColor(0x1B, 0x1B, 0x1F), QColor(0xE4, 0xE1, 0xE6)})
      for (const double dpr : {1.0, 2.0})
        for (std::size_t t = 0; t < std::size(texts); ++t)
          for (const int align : aligns)
            for (const QRectF& rect : rects) {
              const QString& text = texts[t];
              SCOPED_TRACE(text.toStdString() + " align " + std::to_string(align) + " w " +
                           std::to_string(rect.width()) + " dpr " + std::to_string(dpr));
              const QSize size(200, 24);
              const QImage fresh = drawn(size, dpr, f, pen, [&](QPainter& p) { p.drawText(rect, align, text); });
              KeptTextLine kept;
              const QImage first = drawn(size, dpr, f, pen, [&](QPainter& p) { kept.draw(p, rect, align, text); });
              const QImage again = drawn(size, dpr, f, pen, [&](QPainter& p) { kept.draw(p, rect, align, text); });
              EXPECT_EQ(first, fresh);
              EXPECT_EQ(again, fresh);
              // The first six are plain lines, the rest drawText's own but
              // for leading spaces left aligned.
              const bool leftSpaced = t == 6 && !(align & (Qt::AlignRight | Qt::AlignHCenter));
              EXPECT_EQ(kept.shapings(), t < 6 || leftSpaced ? 1 : 0);
            }
  // Shaped at one pixel ratio, drawn at another (a window moved to another
  // screen): still as drawText draws there.
  for (const int align : aligns) {
    KeptTextLine moved;
    const QRectF rect(0, 0, 120, 20);
    (void)drawn(QSize(200, 24), 1, font, Qt::black, [&](QPainter& p) { moved.draw(p, rect, align, texts[3]); });
    EXPECT_EQ(drawn(QSize(200, 24), 2, font, Qt::black, [&](QPainter& p) { moved.draw(p, rect, align, texts[3]); }),
              drawn(QSize(200, 24), 2, font, Qt::black, [&](QPainter& p) { p.drawText(rect, align, texts[3]); }));
  }
  // A plain text is shaped once while it stays, again when anything it
  // was laid out for changes.
  KeptTextLine kept;
  const auto draw = [&](const QFont& f, const QRectF& rect, int align, const QString& text) {
    (void)drawn(QSize(200, 24), 1, f, Qt::black, [&](QPainter& p) { kept.draw(p, rect, align, text); });
  };
  const QRectF rect(0, 0, 180, 20);
  draw(font, rect, Qt::AlignLeft, QStringLiteral("12.5 MB"));
  draw(font, rect.translated(0, 40), Qt::AlignLeft, QStringLiteral("12.5 MB"));
  EXPECT_EQ(kept.shapings(), 1);
  draw(font, rect, Qt::AlignLeft, QStringLiteral("12.6 MB"));
  draw(bold, rect, Qt::AlignLeft, QStringLiteral("12.6 MB"));
  draw(bold, QRectF(0, 0, 90, 20), Qt::AlignLeft, QStringLiteral("12.6 MB"));
  draw(bold, QRectF(0, 0, 90, 20), Qt::AlignRight, QStringLiteral("12.6 MB"));
  EXPECT_EQ(kept.shapings(), 5);
}

// Lines share their shapings: a text shaped by one line is drawn by
// another without shaping it again, exactly as drawText draws it; another
// font, spacing, resolution or a full table is shaped afresh, and a line
// keeps drawing its own text after the table let it go.
TEST(kept_text, lines_share_a_shaping_only_for_the_same_text_font_and_resolution) {
  const auto [font, spaced] = tableFonts();
  const QRectF rect(0, 0, 180, 20);
  const QSize size(200, 24);
  const QString text = QStringLiteral("shared 12.5 MB");
  const auto keptDraw = [&](KeptTextLine& line, const QFont& f, QImage image, int align, const QString& t) {
    image.fill(QColor(0xF4, 0xF1, 0xEA));
    QPainter p(&image);
    p.setFont(f);
    p.setPen(Qt::black);
    line.draw(p, rect, align, t);
    p.end();
    return image;
  };
  const auto fresh = [&](const QFont& f, QImage image, int align, const QString& t) {
    image.fill(QColor(0xF4, 0xF1, 0xEA));
    QPainter p(&image);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(rect, align, t);
    p.end();
    return image;
  };
  const QImage screen(size, QImage::Format_ARGB32_Premultiplied);
  QImage printed(size, QImage::Format_ARGB32_Premultiplied);
  printed.setDotsPerMeterX(printed.dotsPerMeterX() * 2);
  printed.setDotsPerMeterY(printed.dotsPerMeterY() * 2);
  ASSERT_NE(printed.logicalDpiY(), screen.logicalDpiY());
  struct Case {
    const char* name;
    QFont font;
    QImage device;
    int align;
    bool shapes;
  };
  KeptTextLine first;
  (void)keptDraw(first, font, screen, Qt::AlignLeft, text);
  QFont bigger = font;
  bigger.setPixelSize(font.pixelSize() + 1);
  const Case cases[] = {
      {"same text and font, other alignment", font, screen, Qt::AlignRight | Qt::AlignVCenter, false},
      {"another size", bigger, screen, Qt::AlignLeft, true},
      {"letter spacing and weight", spaced, screen, Qt::AlignLeft, true},
      {"another resolution", font, printed, Qt::AlignLeft, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeptTextLine other;
    const int before = KeptTextLine::shapedTexts();
    EXPECT_EQ(keptDraw(other, c.font, c.device, c.align, text), fresh(c.font, c.device, c.align, text));
    EXPECT_EQ(KeptTextLine::shapedTexts() - before, c.shapes ? 1 : 0);
    EXPECT_EQ(other.shapings(), 1);
  }
  // More texts than a font's table holds, drawn by lines that are gone: it
  // lets them go, and the text a line still draws stays shared.
  for (std::size_t i = 0; i <= kKeptLinesPerFont; ++i) {
    KeptTextLine filler;
    (void)keptDraw(filler, font, screen, Qt::AlignLeft, QStringLiteral("filler %1").arg(i));
  }
  EXPECT_EQ(keptDraw(first, font, screen, Qt::AlignLeft, text), fresh(font, screen, Qt::AlignLeft, text));
  KeptTextLine after;
  int before = KeptTextLine::shapedTexts();
  EXPECT_EQ(keptDraw(after, font, screen, Qt::AlignLeft, text), fresh(font, screen, Qt::AlignLeft, text));
  EXPECT_EQ(KeptTextLine::shapedTexts() - before, 0);
  // As many drawn by lines that stay: the table starts again, and a line
  // still draws the text it took before.
  std::vector<std::unique_ptr<KeptTextLine>> held;
  for (std::size_t i = 0; i <= kKeptLinesPerFont; ++i) {
    held.push_back(std::make_unique<KeptTextLine>());
    (void)keptDraw(*held.back(), font, screen, Qt::AlignLeft, QStringLiteral("held %1").arg(i));
  }
  EXPECT_EQ(keptDraw(first, font, screen, Qt::AlignLeft, text), fresh(font, screen, Qt::AlignLeft, text));
  KeptTextLine last;
  before = KeptTextLine::shapedTexts();
  EXPECT_EQ(keptDraw(last, font, screen, Qt::AlignLeft, text), fresh(font, screen, Qt::AlignLeft, text));
  EXPECT_EQ(KeptTextLine::shapedTexts() - before, 1);
}

// Once the lines that drew them are gone (the rows of records that left),
// their shapings go when asked; those still drawn stay shared.
TEST(kept_text, shapings_no_line_draws_go_when_asked) {
  const QFont font = tableFonts().first;
  QImage screen(QSize(200, 20), QImage::Format_ARGB32_Premultiplied);
  const QRectF rect(0, 0, 200, 20);
  auto draw = [&](KeptTextLine& line, const QString& t) {
    QPainter p(&screen);
    p.setFont(font);
    line.draw(p, rect, Qt::AlignLeft | Qt::AlignVCenter, t);
  };
  KeptTextLine::dropUnheldShapings();
  const std::size_t kept = KeptTextLine::sharedShapings();
  KeptTextLine stays;
  draw(stays, QStringLiteral("stays 203.0.113.9:443"));
  {
    std::vector<std::unique_ptr<KeptTextLine>> rows;
    for (int i = 0; i < 200; ++i) {
      rows.push_back(std::make_unique<KeptTextLine>());
      draw(*rows.back(), QStringLiteral("203.0.113.9:%1").arg(20000 + i));
    }
    EXPECT_EQ(KeptTextLine::sharedShapings(), kept + 201);
    EXPECT_EQ(KeptTextLine::dropUnheldShapings(), 0u) << "every one is drawn";
  }
  EXPECT_EQ(KeptTextLine::dropUnheldShapings(), 200u);
  EXPECT_EQ(KeptTextLine::sharedShapings(), kept + 1);
  KeptTextLine again;
  const int before = KeptTextLine::shapedTexts();
  draw(again, QStringLiteral("stays 203.0.113.9:443"));
  EXPECT_EQ(KeptTextLine::shapedTexts(), before) << "the text still drawn is shared";
}

// The one-line cut gives what Qt's elidedText gives: whole at and above
// the text's advance (fractional advances included), cut below it, and
// length variants and the degenerate widths left to Qt.
TEST(kept_text, an_elided_line_is_qts_elided_text_at_every_width_around_the_fit) {
  const auto [font, spaced] = tableFonts();
  const QString texts[] = {
      QString(),
      QStringLiteral("x"),
      QStringLiteral("12.5 MB"),
      QStringLiteral("a-long-host.example.com"),
      QStringLiteral("\u0627\u0644\u0639\u0631\u0628\u064a\u0629 mixed"),
      QStringLiteral("\u6771\u4eac \U0001F642 emoji"),
      QStringLiteral("two\nlines"),
      QStringLiteral("a much longer variant") + QChar(0x9c) + QStringLiteral("short"),
  };
  for (const QFont& f : {font, spaced})
    for (const QString& text : texts) {
      const QFontMetricsF m(f);
      const int fit = static_cast<int>(std::ceil(m.horizontalAdvance(text)));
      for (const int width : {-1, 0, 1, fit - 3, fit - 1, fit, fit + 1, fit + 40}) {
        SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width));
        EXPECT_EQ(elidedLine(f, text, width), m.elidedText(text, Qt::ElideRight, width));
        // Asked again, from the kept advance.
        EXPECT_EQ(elidedLine(f, text, width), m.elidedText(text, Qt::ElideRight, width));
      }
    }
}

// A record line painted again after its text, width and style change
// looks as one made fresh in that state, and a paint with nothing changed
// shapes nothing.
TEST(kept_text, a_record_line_repaints_from_its_kept_line_as_a_fresh_one) {
  struct State {
    QString text;
    int width;
    bool muted;
  };
  const auto styleOf = [](bool muted) {
    return [muted](QWidget*) {
      ui::TextStyle s;
      s.fontSize = 13;
      s.color = muted ? ui::Color::fromArgb(0xFF6E6A73) : ui::Color::fromArgb(0xFF1B1B1F);
      return s;
    };
  };
  for (const Qt::Alignment align : {Qt::AlignLeft, Qt::AlignRight}) {
    RecordLineText line(QStringLiteral("12.5 MB"), styleOf(false), align);
    line.resize(90, 20);
    (void)line.grab();
    const int shaped = line.keptLine().shapings();
    (void)line.grab();
    EXPECT_EQ(line.keptLine().shapings(), shaped);
    bool muted = false;
    for (const State& s : {State{QStringLiteral("a-long-host.example.com"), 90, false},
                           State{QStringLiteral("a-long-host.example.com"), 50, false},
                           State{QStringLiteral("a-long-host.example.com"), 50, true},
                           State{QStringLiteral("7 KB"), 240, true}, State{QStringLiteral(" payload"), 60, false}}) {
      SCOPED_TRACE(s.text.toStdString() + " " + std::to_string(s.width));
      line.setText(s.text);
      if (s.muted != muted) line.setStyle(styleOf(s.muted));
      muted = s.muted;
      line.resize(s.width, 20);
      RecordLineText fresh(s.text, styleOf(s.muted), align);
      fresh.resize(s.width, 20);
      EXPECT_EQ(line.grab().toImage(), fresh.grab().toImage());
      EXPECT_EQ(line.shownText(), fresh.shownText());
    }
  }
}

TEST(kept_text, an_emoji_text_repaints_from_its_kept_layout_as_a_fresh_one) {
  QWidget root;
  new ui::Scope<ui::EmojiFont>(&root, emojiFont());
  const auto styleOf = [](ui::Color color) {
    ui::TextStyle s;
    s.fontSize = 13;
    s.color = color;
    return s;
  };
  struct State {
    QString text;
    int width;
  };
  for (const ui::Color color : {ui::Color::fromArgb(0xFF1B1B1F), ui::Color::fromArgb(0xFFE4E1E6)}) {
    ui::EmojiText text(QStringLiteral("Proxy \U0001F1EF\U0001F1F5 Tokyo"), styleOf(color), 1, &root);
    text.resize(160, 20);
    (void)text.grab();
    const int laid = text.paintLayouts();
    (void)text.grab();
    EXPECT_EQ(text.paintLayouts(), laid);
    for (const State& s : {State{QStringLiteral("Proxy \U0001F1EF\U0001F1F5 Tokyo"), 70},
                           State{QStringLiteral("DIRECT"), 70}, State{QStringLiteral("\U0001F680 a very long exit name"), 90},
                           State{QStringLiteral("\U0001F680 a very long exit name"), 300}}) {
      SCOPED_TRACE(s.text.toStdString() + " " + std::to_string(s.width));
      text.setText(s.text);
      text.resize(s.width, 20);
      ui::EmojiText fresh(s.text, styleOf(color), 1, &root);
      fresh.resize(s.width, 20);
      EXPECT_EQ(text.grab().toImage(), fresh.grab().toImage());
      EXPECT_EQ(text.shownText(), fresh.shownText());
    }
    const int before = text.paintLayouts();
    (void)text.grab();
    EXPECT_EQ(text.paintLayouts(), before);
  }
}

}  // namespace
}  // namespace quorvex::views
