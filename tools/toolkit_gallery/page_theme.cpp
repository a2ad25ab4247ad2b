// The type ramp and one seed's colour scheme, light and dark side by side
// (stacked in a narrow window).
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/view.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>

#include <algorithm>

namespace quorvex::gallery {
namespace {

// Paints one pane of samples twice, from a light and a dark ThemeData built from the same seed.
// paintEvent picks the arrangement and paintPane works downwards through a heading, the type ramp
// and a grid of colour swatches. measure never paints: it adds up the same steps through
// rampHeight, columnsFor and paneHeightFor, so a spacing changed in paintPane must be changed in
// those helpers too, or the measured height stops matching the drawing.
constexpr ui::Argb kSeed = 0xFF1E88E5;
constexpr double kPad = 16;
constexpr double kCellHeight = 30;

// paintPane indexes this array with the numeric value of AppTextStyle, from 0 up to caption2, so
// names must keep the enum's order and there must be one for each value in that range.
const char* const kRampNames[] = {"Display",  "Large title", "Title 1",  "Page title", "Title 2",
                                  "Title 3",  "Headline",    "Body",     "Callout",    "Subheadline",
                                  "Footnote", "Caption 1",   "Caption 2"};

void drawText(QPainter& p, const QString& text, const ui::TextStyle& style, QPointF at, double maxWidth) {
  ui::TextPainter t({ui::TextRun{text, style}}, 1);
  t.layout(maxWidth);
  p.save();
  // The clip height comes from the laid-out text, so layout has to run first. The surrounding save
  // and restore keep this clip from cutting later drawing.
  p.setClipRect(QRectF(at, QSizeF(maxWidth, t.size().height())));
  t.paint(&p, at);
  p.restore();
}

class ThemePage : public ui::View {
 public:
  ThemePage()
      : light_(ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, kSeed)})),
        dark_(ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::dark, kSeed)})) {}

  QSizeF measure(const ui::BoxConstraints& c) const override {
    // An unbounded width falls back to 960, which gives two panes of 480 side by side.
    const double w = c.hasBoundedWidth() ? c.maxWidth : 960;
    return c.constrain(QSizeF(w, heightFor(w)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool wide = width() >= kWideFrom;
    const double paneWidth = wide ? width() / 2.0 : width();
    const double paneHeight = paneHeightFor(paneWidth);
    paintPane(p, *light_, QRectF(0, 0, paneWidth, wide ? height() : paneHeight));
    paintPane(p, *dark_, wide ? QRectF(paneWidth, 0, paneWidth, height()) : QRectF(0, paneHeight, paneWidth, paneHeight));
  }

 private:
  static constexpr double kWideFrom = 760;

  // A 380 wide pane gives (380 - 32) / 150 = 2.32, so 2 columns. Very narrow panes would give 0 or
  // less; the floor of 1 keeps the divisions by the column count valid.
  static int columnsFor(double paneWidth) { return std::max(1, static_cast<int>((paneWidth - 2 * kPad) / 150)); }
  static double rampHeight() {
    double h = 36;
    for (int i = 0; i <= static_cast<int>(ui::AppTextStyle::caption2); ++i)
      h += ui::rampOf(static_cast<ui::AppTextStyle>(i)).lineHeight + 4;
    return h;
  }
  static double paneHeightFor(double paneWidth) {
    // The 6 stands for the swatches paintPane appends by hand after the role table, so both must
    // change together. Rows round up: 31 cells in 2 columns take 16 rows.
    const int cells = static_cast<int>(ui::colorSchemeRoles().size()) + 6;
    const int rows = (cells + columnsFor(paneWidth) - 1) / columnsFor(paneWidth);
    return kPad + rampHeight() + kPad + rows * (kCellHeight + 4) + kPad;
  }
  static double heightFor(double width) {
    return width >= kWideFrom ? paneHeightFor(width / 2) : 2 * paneHeightFor(width);
  }

  void paintPane(QPainter& p, const ui::ThemeData& theme, const QRectF& r) const {
    const ui::ColorScheme& s = *theme.colorScheme();
    p.fillRect(r, theme.scaffoldBackgroundColor().toQColor());
    const double inner = r.width() - 2 * kPad;
    double y = r.top() + kPad;
    ui::TextStyle heading = ui::textStyleOf(theme, ui::AppTextStyle::headline);
    // The seed in these headings is plain text and does not follow kSeed when that changes.
    drawText(p, s.isDark() ? "Dark · seed #1E88E5 · vivid" : "Light · seed #1E88E5 · vivid", heading,
             QPointF(r.left() + kPad, y), inner);
    y += 36;
    for (int i = 0; i <= static_cast<int>(ui::AppTextStyle::caption2); ++i) {
      const auto style = static_cast<ui::AppTextStyle>(i);
      const ui::TextRamp ramp = ui::rampOf(style);
      const QString label = QString("%1 %2/%3").arg(kRampNames[i]).arg(ramp.size).arg(ramp.lineHeight);
      const ui::TextStyle regular = ui::textStyleOf(theme, style);
      // The label may use 68% of the inner width and the sample starts at 70%, which leaves a 2%
      // gutter between them.
      drawText(p, label, regular, QPointF(r.left() + kPad, y), inner * 0.68);
      ui::TextStyle emphasized = ui::toLight(ui::textStyleOf(theme, style, true));
      emphasized.color = s.primary;
      drawText(p, QString("Aa %1").arg(ramp.emphasized), emphasized, QPointF(r.left() + kPad + inner * 0.7, y),
               inner * 0.3);
      y += ramp.lineHeight + 4;
    }
    y += kPad;

    struct Swatch {
      QString name;
      ui::Color fill;
    };
    std::vector<Swatch> swatches;
    for (const ui::ColorRoleField& role : ui::colorSchemeRoles()) swatches.push_back({role.name, s.*role.field});
    swatches.push_back({"success", s.success()});
    swatches.push_back({"successContainer", s.successContainer()});
    swatches.push_back({"warning", s.warning()});
    swatches.push_back({"warningContainer", s.warningContainer()});
    swatches.push_back({"destructive", s.destructive()});
    swatches.push_back({"alertScrim", s.alertScrim()});
    const int columns = columnsFor(r.width());
    const double cellWidth = (inner - (columns - 1) * 4) / columns;
    ui::TextStyle caption = ui::textStyleOf(theme, ui::AppTextStyle::caption1);
    for (std::size_t i = 0; i < swatches.size(); ++i) {
      // With 2 columns, swatch 5 lands in column 1 of row 2, which is 68 below the first row.
      const QRectF cell(r.left() + kPad + static_cast<double>(i % columns) * (cellWidth + 4),
                        y + static_cast<double>(i / columns) * (kCellHeight + 4), cellWidth, kCellHeight);
      p.setPen(Qt::NoPen);
      p.setBrush(swatches[i].fill.toQColor());
      p.drawRoundedRect(cell, 6, 6);
      // Brightness is judged on the opaque colour. A fill under half alpha lets the pane show
      // through, so the next check replaces the caption colour with onSurface; it has to come
      // last.
      const bool onLight = ui::ThemeData::estimateBrightnessForColor(swatches[i].fill.withAlpha(1.0)) ==
                           ui::Brightness::light;
      caption.color = onLight ? ui::kBlack.withAlpha(0.87) : ui::kWhite;
      if (swatches[i].fill.alpha < 0.5f) caption.color = s.onSurface;
      const QString text = QString("%1 %2").arg(swatches[i].name, QString::fromStdString(swatches[i].fill.hex()));
      drawText(p, text, caption, cell.topLeft() + QPointF(8, 7), cellWidth - 12);
    }
  }

  ui::ThemePtr light_;
  ui::ThemePtr dark_;
};

}  // namespace

QWidget* makeThemePage() { return new ThemePage(); }

}  // namespace quorvex::gallery
