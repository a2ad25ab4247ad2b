// Two pages of the layout pieces. "glyphs": the toolkit glyph set at fills
// 0, 0.5 and 1, the caption icons, a card, an info header (with a long
// label that cuts) and an elastic button caught mid-swell, in light and
// dark, side by side when wide. "metrics": the layout context answers for a
// few places (desktop page, padded top, compact sheet, small and large text)
// drawn as bands, with `--dump` printing them as one JSON line.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/layout/spring.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QPainter>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::gallery {
namespace {

// Builds two pages, each from a half class that is made per brightness and paired up by
// namedPairPage. A glyphs half creates its widgets once, then uses one layout routine both to work
// out its height and to place them. A metrics half makes a column for each entry of a shared
// table; the column sets up the scopes of its place and asks the layout context from a probe
// widget beneath them, so painting and the JSON dump put their questions from the same spot. In
// both halves the theme is installed before the children are made.
constexpr ui::Argb kLayoutSeed = 0xFF35658F;
constexpr double kLayoutPad = 16;
constexpr double kLayoutGap = 10;
constexpr double kLayoutWideFrom = 760;
// A 24 pixel icon plus 12 of space, used both across and down.
constexpr double kGlyphCell = 36;

// One line of text in a type-ramp style and a role colour of the place.
class LayoutLabel : public ui::View {
 public:
  LayoutLabel(QString text, ui::AppTextStyle style, bool variant, QWidget* parent = nullptr)
      : ui::View(parent), text_(std::move(text)), style_(style), variant_(variant) {
    // Lets a press on the text go to the widget that holds the label, such as a button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Asks for the natural size of the single line, rounded up so that a lost fraction of a pixel
  // does not cut the text, then fits it to the limits. When the limits are narrower, paintEvent
  // ends the text with an ellipsis.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    ui::TextPainter t({ui::TextRun{text_, styleNow()}}, 1);
    t.layout();
    return c.constrain(QSizeF(std::ceil(t.size().width()), std::ceil(t.size().height())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const ui::TextStyle s = styleNow();
    const QFont font = s.toQFont();
    p.setFont(font);
    p.setPen(s.color->toQColor());
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width()));
  }

 private:
  // Looks the style up on each call instead of storing it. A label can therefore be made without a
  // parent, as layoutButton does, and needs a theme above it only once it is measured or painted.
  ui::TextStyle styleNow() const {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    ui::TextStyle s = ui::textStyleOf(*theme, style_);
    s.color = variant_ ? theme->colorScheme()->onSurfaceVariant : theme->colorScheme()->onSurface;
    return s;
  }
  QString text_;
  ui::AppTextStyle style_;
  bool variant_;
};

// The order here is the drawing order in each row. The names become part of the icons' object
// names, so renaming one changes what a lookup by name finds.
std::vector<std::pair<const char*, ui::GlyphPtr>> layoutGlyphSet() {
  return {{"close", ui::Glyphs::close()},         {"check", ui::Glyphs::check()},
          {"chevronRight", ui::Glyphs::chevronRight()}, {"chevronDown", ui::Glyphs::chevronDown()},
          {"dragHandle", ui::Glyphs::dragHandle()}, {"expand", ui::Glyphs::expand()},
          {"clear", ui::Glyphs::clear()},         {"search", ui::Glyphs::search()},
          {"copy", ui::Glyphs::copy()},           {"cut", ui::Glyphs::cut()},
          {"paste", ui::Glyphs::paste()},         {"selectAll", ui::Glyphs::selectAll()},
          {"visibility", ui::Glyphs::visibility()}, {"visibilityOff", ui::Glyphs::visibilityOff()},
          {"edit", ui::Glyphs::edit()},           {"sidebar", ui::Glyphs::sidebar(0.5)}};
}

// A row inside the card: an icon in the card's icon colour and a label in
// its text style.
class LayoutCardRow : public ui::View {
 public:
  LayoutCardRow(const QString& text, QWidget* parent = nullptr) : ui::View(parent) {
    icon_ = new ui::GlyphIcon(ui::Glyphs::edit(), this);
    label_ = new LayoutLabel(text, ui::AppTextStyle::subheadline, true, this);
    action_ = new ui::GlyphIcon(ui::Glyphs::chevronRight(), this);
    action_->setFocusPolicy(Qt::ClickFocus);
  }
  // Takes all the width on offer, so the caller must give a finite maximum, as layoutAt does. A
  // height of 24 leaves 2 above and below the 20 pixel icons.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, 24)); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    icon_->setGeometry(0, (height() - 20) / 2, 20, 20);
    action_->setGeometry(width() - 20, (height() - 20) / 2, 20, 20);
    // The label starts 12 after the left icon and stops 8 before the right one: a row 300 wide
    // gives it 240. A very narrow row gives it no width rather than a negative one.
    label_->setGeometry(32, 0, std::max(0, width() - 32 - 28), height());
  }

 private:
  ui::GlyphIcon* icon_;
  LayoutLabel* label_;
  ui::GlyphIcon* action_;
};

// The constructor creates and styles the widgets but sets no geometry; that waits for resizeEvent,
// which runs layoutAt with placing turned on.
class GlyphsHalf : public ui::Surface {
 public:
  GlyphsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    const bool dark = b == ui::Brightness::dark;
    const auto scheme = ui::seededColorScheme(b, kLayoutSeed);
    const auto theme = ui::ThemeData::make({.colorScheme = scheme});
    new ui::Theme(this, theme);
    new ui::MeasureScope(this, ui::Measure::of(this, 1.0));
    setColor(theme->scaffoldBackgroundColor());
    const QString p = dark ? "dark." : "light.";
    // The widgets below are parented to this inner widget, so the coordinates in layoutAt are
    // relative to it.
    setChild(new QWidget());
    QWidget* c = child();
    title_ = new LayoutLabel(dark ? "Dark · glyphs" : "Light · glyphs", ui::AppTextStyle::headline, false, c);
    ui::mergeIconTheme(c, ui::GlyphIconTheme{scheme->onSurface, std::nullopt, 24, std::nullopt});
    for (double fill : {0.0, 0.5, 1.0}) {
      Row row;
      row.label = new LayoutLabel(QStringLiteral("fill %1").arg(fill), ui::AppTextStyle::footnote, true, c);
      for (const auto& [name, glyph] : layoutGlyphSet()) {
        auto* icon = new ui::GlyphIcon(glyph, c);
        icon->setFill(fill);
        // Gives names such as "light.glyph.close.0.5"; the whole fills print without decimals, as
        // ".0" and ".1".
        icon->setObjectName(p + "glyph." + name + QStringLiteral(".%1").arg(fill));
        row.icons.push_back(icon);
      }
      rows_.push_back(row);
    }
    captionLabel_ = new LayoutLabel("caption icons", ui::AppTextStyle::footnote, true, c);
    for (auto g : {ui::CaptionGlyph::minimize, ui::CaptionGlyph::maximize, ui::CaptionGlyph::restore,
                   ui::CaptionGlyph::close}) {
      captions_.push_back(new ui::CaptionIcon(g, c));
    }
    card_ = new ui::Card(new LayoutCardRow("Card · tap to open the profile's connection settings"),
                         {.enterActionOnRight = true, .onPressed = [] {}, .padding = QMarginsF(12, 10, 12, 10)}, c);
    card_->setObjectName(p + "card");
    auto* more = new ui::ElasticButton(layoutButton("More", *scheme));
    header_ = new ui::InfoHeader(
        ui::Info{QStringLiteral("Verbindungsdetails und Netzwerkeinstellungen des Profils"), ui::Glyphs::search()},
        {more}, c);
    header_->setObjectName(p + "infoHeader");
    divider_ = new ui::Divider(c);
    button_ = new ui::ElasticButton(layoutButton("Elastic", *scheme), c);
    button_->setObjectName(p + "elasticButton");
    resting_ = new ui::ElasticButton(layoutButton("At rest", *scheme), c);
    resting_->setObjectName(p + "elasticButton.rest");
    // Only this button is pressed; the one beside it stays at rest for comparison.
    holdMidSwell(button_);
  }

  // Runs the real layout with placing turned off, so the height cannot drift from what resizeEvent
  // does.
  double heightFor(double width) const { return layoutAt(width, false); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    layoutAt(width(), true);
  }

 private:
  struct Row {
    LayoutLabel* label;
    std::vector<ui::GlyphIcon*> icons;
  };

  // Shared recipe for the three buttons: at least 72 by 36, with no upper limit. The surface comes
  // back without a parent, and each caller hands it straight to an ElasticButton.
  static ui::PressSurface* layoutButton(const QString& text, const ui::ColorScheme& scheme) {
    auto* b = new ui::PressSurface();
    b->setColor(scheme.secondaryContainer);
    b->setShape(ui::AppShape::all(24));
    b->setMinimum({72, ui::BoxConstraints::kInfinity, 36, ui::BoxConstraints::kInfinity});
    b->setPadding(QMarginsF(14, 6, 14, 6));
    b->setOnPressed([] {});
    b->setChild(new LayoutLabel(text, ui::AppTextStyle::subheadline, false));
    return b;
  }

  // A still picture shows the swell half way: the press runs a few frames
  // on a private clock, then lets go (live windows settle it on their own).
  static void holdMidSwell(ui::ElasticPress* press) {
    ui::ScopedVirtualClock clock;
    press->press(press->mapToGlobal(QPointF(10, 10)));
    // Seven frames of 16667 microseconds move the clock on by about 117 ms. The count decides how
    // far the swell has got when the button is let go.
    for (int i = 0; i < 7; ++i) clock->pump(std::chrono::microseconds(16667));
    press->release();
  }

  // Walks down the page with y as the cursor and returns the total height, padding included.
  // Widgets are moved only when apply is true; measuring happens either way, so both kinds of call
  // reach the same y. A new element must add its height to y here, or whatever follows will
  // overlap it.
  double layoutAt(double width, bool apply) const {
    const double inner = std::max(200.0, width - 2 * kLayoutPad);
    double y = kLayoutPad;
    auto place = [apply](QWidget* w, QRectF r) {
      if (apply) w->setGeometry(r.toRect());
    };
    auto line = [&](QWidget* w, double gapAfter = kLayoutGap) {
      // The height is left open so the widget can say what it needs. Only the measured height is
      // used: the widget is then given the full inner width.
      const QSizeF s = ui::measureWidget(w, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
      place(w, QRectF(kLayoutPad, y, inner, s.height()));
      y += s.height() + gapAfter;
    };
    line(title_);
    // A half 480 wide has 448 inside, so 12 cells fit and the 16 glyphs wrap to two lines. The
    // lower bound of 1 keeps the divisions below valid whatever the cell size.
    const int perRow = std::max(1, static_cast<int>(inner / kGlyphCell));
    for (const Row& row : rows_) {
      line(row.label, 4);
      for (std::size_t i = 0; i < row.icons.size(); ++i) {
        const int col = static_cast<int>(i) % perRow, r = static_cast<int>(i) / perRow;
        place(row.icons[i], QRectF(kLayoutPad + col * kGlyphCell, y + r * kGlyphCell, 24, 24));
      }
      // Rounds up so that a part-filled last line counts: (16 + 11) / 12 is 2. Each line adds a
      // full cell, so the gap after the icons is already included.
      const int lines = (static_cast<int>(row.icons.size()) + perRow - 1) / perRow;
      y += lines * kGlyphCell;
    }
    line(captionLabel_, 4);
    // The offset of 7 centres a 10 pixel icon in a 24 pixel column, which lines the first one up
    // with the glyphs above.
    for (std::size_t i = 0; i < captions_.size(); ++i) place(captions_[i], QRectF(kLayoutPad + 7 + i * 24, y, 10, 10));
    y += 10 + 2 * kLayoutGap;
    const double cardWidth = std::min(inner, 440.0);
    // Measured at the same width it is placed at, because the height may depend on the width.
    const QSizeF cs = ui::measureWidget(card_, ui::BoxConstraints{0, cardWidth, 0, ui::BoxConstraints::kInfinity});
    place(card_, QRectF(kLayoutPad, y, cardWidth, cs.height()));
    y += cs.height() + kLayoutGap;
    const QSizeF hs = ui::measureWidget(header_, ui::BoxConstraints{0, cardWidth, 0, ui::BoxConstraints::kInfinity});
    place(header_, QRectF(kLayoutPad, y, cardWidth, hs.height()));
    y += hs.height();
    place(divider_, QRectF(kLayoutPad, y, cardWidth, ui::Divider::kHeight));
    y += ui::Divider::kHeight + kLayoutGap;
    // Room around the button for its swell, which paints past its box.
    place(button_, QRectF(kLayoutPad + 12, y + 6, 120, 48));
    place(resting_, QRectF(kLayoutPad + 12 + 120 + 24, y + 6, 120, 48));
    // Covers the 48 pixel buttons with 6 above and 6 below.
    y += 48 + 12;
    return y + kLayoutPad;
  }

  LayoutLabel* title_;
  std::vector<Row> rows_;
  LayoutLabel* captionLabel_;
  std::vector<ui::CaptionIcon*> captions_;
  ui::Card* card_;
  ui::InfoHeader* header_;
  ui::Divider* divider_;
  ui::ElasticButton* button_;
  ui::ElasticButton* resting_;
};

// One place the context is asked from: its scopes and media data.
struct MetricsPlace {
  const char* name;
  double topPadding;
  double bottomPadding;
  double textScale;
  // An empty optional, here and in the next field, means the column creates no such scope at all,
  // which is not the same as a scope with a zero value.
  std::optional<ui::SheetType> sheet;
  std::optional<double> bottomExtra;
};

// One table, built on first use and shared by both halves. The names are drawn as labels and also
// serve as JSON keys in the dump.
const std::vector<MetricsPlace>& metricsPlaces() {
  static const std::vector<MetricsPlace> places = {
      {"desktop", 0, 0, 1.0, std::nullopt, std::nullopt},
      {"paddedTop", 24, 20, 1.0, std::nullopt, 64},
      {"compactSheet", 0, 0, 1.0, ui::SheetType::bottomSheet, std::nullopt},
      {"smallText", 0, 0, 0.6, std::nullopt, std::nullopt},
      {"largeText", 0, 0, 1.4, std::nullopt, std::nullopt},
  };
  return places;
}

// A column showing one place: the bar band, where content and sections
// start, the list header padding and the bottom room, to scale.
class MetricsColumn : public ui::View {
 public:
  MetricsColumn(const MetricsPlace& place, QWidget* parent) : ui::View(parent), place_(place) {
    setObjectName(QString::fromLatin1(place.name));
    ui::MediaData m;
    m.padding = QMarginsF(0, place.topPadding, 0, place.bottomPadding);
    m.settings.textScale = place.textScale;
    ui::placeMediaData(this, m);
    // The optional scopes sit on this inner widget and the probe is its child, so the probe stands
    // beneath them as well as beneath the media data set on the column.
    auto* inner = new QWidget(this);
    if (place.sheet) {
      new ui::SheetProvider(inner, std::make_shared<const ui::SheetProviderData>(ui::SheetProviderData{*place.sheet, {}}));
    }
    if (place.bottomExtra) new ui::BottomInsetScope(inner, *place.bottomExtra);
    probe_ = new ui::View(inner);
    // The text scale is given twice, in the media data above and in this measure. Both must come
    // from the same place, or text and row heights would follow different scales.
    new ui::MeasureScope(this, ui::Measure::of(this, place.textScale));
  }
  QWidget* probe() const { return probe_; }
  // Puts the questions from the probe, not from the column, so that the inner scopes count.
  // ordered_json keeps the keys in the order written here. The textScale entry is the place's own
  // input, copied for reference.
  nlohmann::ordered_json values() const {
    nlohmann::ordered_json v;
    const QMarginsF h = ui::listHeaderPaddingOf(probe_);
    v["appBarInset"] = ui::appBarInset(probe_);
    v["contentTopPadding"] = ui::contentTopPadding(probe_);
    v["sectionsTopPadding"] = ui::sectionsTopPadding(probe_);
    v["bottomInset"] = ui::bottomInset(probe_);
    v["isInCompactSheet"] = ui::isInCompactSheet(probe_);
    v["isMobileView"] = ui::isMobileView(probe_);
    v["textScale"] = place_.textScale;
    v["listHeaderPadding"] = {h.left(), h.top(), h.right(), h.bottom()};
    v["baseInfoEdgeInset"] = ui::baseInfoEdgeInsetsOf(probe_).top();
    ui::Measure& m = ui::MeasureScope::of(probe_);
    v["listRowHeight"] = m.listRowHeight();
    v["listTwoLineRowHeight"] = m.listTwoLineRowHeight();
    v["cardHeaderHeight"] = m.cardHeaderHeight();
    return v;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto scheme = ui::Theme::peek(this)->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.fillRect(r, scheme->surfaceContainer.toQColor());
    // Asked again at each paint rather than stored, so a repaint shows the current answers.
    const double bar = ui::appBarInset(probe_), content = ui::contentTopPadding(probe_);
    const double sections = ui::sectionsTopPadding(probe_), bottom = ui::bottomInset(probe_);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), bar), scheme->primaryContainer.toQColor());
    // QRectF's bottom is the true edge, unlike QRect's, so the band ends flush with the
    // background.
    p.fillRect(QRectF(r.left(), r.bottom() - bottom, r.width(), bottom), scheme->tertiaryContainer.toQColor());
    // Draws a line and its caption at y below the inset top edge. It leaves the pen in the text
    // colour, so later drawing has to set its own.
    auto rule = [&](double y, ui::Color c, const QString& text) {
      p.setPen(QPen(c.toQColor(), 1));
      p.drawLine(QPointF(r.left(), r.top() + y), QPointF(r.right(), r.top() + y));
      p.setPen(scheme->onSurface.toQColor());
      p.drawText(QRectF(r.left() + 6, r.top() + y + 2, r.width() - 12, 16), Qt::AlignLeft | Qt::AlignTop, text);
    };
    QFont f = ui::textStyleOf(*ui::Theme::peek(this), ui::AppTextStyle::caption1).toQFont();
    // Set before the first rule, which writes with the painter's current font.
    p.setFont(f);
    p.setPen(scheme->onPrimaryContainer.toQColor());
    p.drawText(QRectF(r.left() + 6, r.top() + 4, r.width() - 12, 16), Qt::AlignLeft | Qt::AlignTop,
               QString::fromLatin1(place_.name));
    rule(sections, scheme->secondary, QStringLiteral("sections %1").arg(sections));
    rule(content, scheme->primary, QStringLiteral("content %1").arg(content));
    const QMarginsF h = ui::listHeaderPaddingOf(probe_);
    p.setPen(scheme->onSurfaceVariant.toQColor());
    p.drawText(QRectF(r.left() + 6, r.top() + content + 40, r.width() - 12, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("header padding\n%1, %2, %3, %4\nrow %5")
                   .arg(h.left())
                   .arg(h.top())
                   .arg(h.right())
                   .arg(h.bottom())
                   .arg(ui::MeasureScope::of(probe_).listRowHeight()));
    // Without bottom room the band has no height, so its label is left out too.
    if (bottom > 0) {
      p.setPen(scheme->onTertiaryContainer.toQColor());
      p.drawText(QRectF(r.left() + 6, r.bottom() - bottom + 2, r.width() - 12, 16), Qt::AlignLeft,
                 QStringLiteral("bottom %1").arg(bottom));
    }
  }

 private:
  MetricsPlace place_;
  ui::View* probe_;
};

class MetricsHalf : public ui::Surface {
 public:
  MetricsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    const auto scheme = ui::seededColorScheme(b, kLayoutSeed);
    const auto theme = ui::ThemeData::make({.colorScheme = scheme});
    new ui::Theme(this, theme);
    setColor(theme->scaffoldBackgroundColor());
    // The gallery's own rule for the mobile flag: narrower than 600.
    view_ = new ui::ViewScope(this, ui::ViewData{QSizeF(), false, QSizeF()});
    title_ = new LayoutLabel(b == ui::Brightness::dark ? "Dark · layout context" : "Light · layout context",
                             ui::AppTextStyle::headline, false, this);
    for (const MetricsPlace& place : metricsPlaces()) {
      auto* col = new MetricsColumn(place, this);
      // dumpMetricsLine tells the halves apart by this prefix; light columns keep the bare place
      // name.
      if (b == ui::Brightness::dark) col->setObjectName(QStringLiteral("dark.") + col->objectName());
      columns_.push_back(col);
    }
  }
  // 32 of padding, 28 for the title row and 300 for the columns make 360 at any width. The same 28
  // and 300 are used in resizeEvent and must change together with these.
  double heightFor(double) const { return 2 * kLayoutPad + 28 + 300; }
  const std::vector<MetricsColumn*>& columns() const { return columns_; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    // The flag looks at the window, not at this half: in a window 960 wide, a half of 480 still
    // counts as desktop.
    view_->setData(ui::ViewData{QSizeF(size()), window()->width() < 600, QSizeF()});
    title_->setGeometry(QRectF(kLayoutPad, kLayoutPad, width() - 2 * kLayoutPad, 24).toRect());
    const double inner = width() - 2 * kLayoutPad;
    const double w = inner / static_cast<double>(columns_.size());
    // Each left edge is worked out from the index, so rounding does not add up. At width 480 a
    // column is 448 / 5 = 89.6 wide, and the third starts at 195.2, rounded to 195.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      columns_[i]->setGeometry(QRectF(kLayoutPad + i * w, kLayoutPad + 28, w, 300).toRect());
    }
  }

 private:
  ui::ViewScope* view_;
  LayoutLabel* title_;
  std::vector<MetricsColumn*> columns_;
};

}  // namespace

QWidget* makeGlyphsPage() { return namedPairPage<GlyphsHalf>(960, kLayoutWideFrom); }
QWidget* makeMetricsPage() { return namedPairPage<MetricsHalf>(960, kLayoutWideFrom); }

// Writes one object with an entry per light column, keyed by its object name; dark columns are
// skipped.
std::string dumpMetricsLine(QWidget* page) {
  nlohmann::ordered_json out;
  out["page"] = "metrics";
  // MetricsColumn has no Q_OBJECT, so the search asks for plain widgets and the cast picks out the
  // columns.
  for (QWidget* w : page->findChildren<QWidget*>()) {
    const auto* col = dynamic_cast<const MetricsColumn*>(w);
    if (!col || col->objectName().startsWith(QStringLiteral("dark."))) continue;
    out[col->objectName().toStdString()] = col->values();
  }
  return out.dump();
}

// Adds the fields that fit the widget's type and leaves out untouched for other types. The checks
// are independent, so a widget that passes more than one gets the fields of each.
void dumpLayout(const QWidget* w, nlohmann::ordered_json& out) {
  if (const auto* press = dynamic_cast<const ui::ElasticPress*>(w)) {
    out["lift"] = press->lift();
    // Maps the widget's own box through the press matrix, which gives the size as shown; the
    // laid-out size stays the same during a swell.
    const QRectF shown = press->matrix().mapRect(QRectF(press->rect()));
    out["shownWidth"] = shown.width();
    out["shownHeight"] = shown.height();
  }
  if (const auto* card = dynamic_cast<const ui::Card*>(w)) {
    out["level"] = ui::toString(card->level());
    out["fill"] = card->colors().fill.hex();
  }
  if (const auto* header = dynamic_cast<const ui::InfoHeader*>(w)) out["labelCut"] = header->labelCut();
}

}  // namespace quorvex::gallery
