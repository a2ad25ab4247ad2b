// Glass: regular, pill, menu, alert and banner panes frosting the stripes
// behind them, in light and dark, with rims and shadows, and one pane held
// pressed. Side by side when wide, stacked when narrow.
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::gallery {
namespace {

constexpr ui::Argb kGlassSeed = 0xFF3F6F9F;
constexpr double kGlassPad = 16;
constexpr double kGlassGap = 14;
constexpr double kGlassWideFrom = 760;

// Text centred in its box, wrapped to at most two lines.
class GlassLabel : public ui::View {
 public:
  GlassLabel(QString text, bool strong) : text_(std::move(text)), strong_(strong) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    ui::TextStyle s = ui::textStyleOf(*theme, strong_ ? ui::AppTextStyle::headline : ui::AppTextStyle::footnote);
    s.color = theme->colorScheme()->onSurface;
    ui::TextPainter t({ui::TextRun{text_, s}}, 2);
    t.layout(std::max(0, width() - 16));
    QPainter p(this);
    t.paint(&p, QPointF((width() - t.size().width()) / 2, (height() - t.size().height()) / 2));
  }

 private:
  QString text_;
  bool strong_;
};

// A floating glass card as menus and alerts paint it: shadows, the pane
// with its rim's shine, then the rim's dark line.
class GlassCardPreview : public ui::View {
 public:
  GlassCardPreview(QWidget* parent, const QString& name, ui::LiquidGlassStyle style, ui::LiquidGlassRim rim,
                   double radius, std::vector<ui::BoxShadow> shadows, const QString& text)
      : ui::View(parent), style_(style), rim_(rim), radius_(radius), shadows_(std::move(shadows)), pane_([this] { update(); }) {
    setObjectName(name);
    label_ = new GlassLabel(text, false);
    label_->setParent(this);
  }
  static constexpr double kMargin = 70;  // room for the shadows
  QRectF card() const { return QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    pane_.paint(p, card(), ui::LiquidGlassCorners::circular(radius_), style_, options());
    rim_.paintLine(p, card(), radius_);
  }
  void resizeEvent(QResizeEvent*) override {
    label_->setGeometry(card().toRect());
    // Told before the first paint, so that the host, which paints first,
    // captures this pane too.
    pane_.prepare(this, card(), ui::LiquidGlassCorners::circular(radius_), style_, options());
  }

 private:
  ui::LiquidGlassPaneOptions options() const {
    ui::LiquidGlassPaneOptions o;
    o.rim = rim_;
    o.shadows = shadows_;
    return o;
  }
  ui::LiquidGlassStyle style_;
  ui::LiquidGlassRim rim_;
  double radius_;
  std::vector<ui::BoxShadow> shadows_;
  ui::LiquidGlassPane pane_;
  GlassLabel* label_;
};

struct GlassItem {
  QWidget* widget;
  QSizeF size;  // width 0: the full row
  double margin = 0;  // painted beyond the item's box (shadows)
};

// Stripes, so the frost and the rims have something to sit on.
class GlassStripes : public ui::View {
 public:
  explicit GlassStripes(bool dark) : dark_(dark) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor a = dark_ ? QColor(0x1B, 0x24, 0x33) : QColor(0xF4, 0xEE, 0xE2);
    const QColor b = dark_ ? QColor(0x3A, 0x5A, 0x7A) : QColor(0xE0, 0x6A, 0x4A);
    const QColor c = dark_ ? QColor(0x6A, 0x3A, 0x5A) : QColor(0x3A, 0x8A, 0xC0);
    p.fillRect(rect(), a);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    int i = 0;
    for (int x = -height(); x < width(); x += 28, ++i) {
      QPolygonF stripe({QPointF(x, height()), QPointF(x + 12, height()), QPointF(x + 12 + height(), 0), QPointF(x + height(), 0)});
      p.setBrush(i % 2 ? b : c);
      p.drawPolygon(stripe);
    }
  }

 private:
  bool dark_;
};

class GlassHalf : public ui::View {
 public:
  GlassHalf(QWidget* parent, ui::Brightness b) : ui::View(parent), dark_(b == ui::Brightness::dark) {
    const auto scheme = ui::seededColorScheme(b, kGlassSeed);
    new ui::Theme(this, ui::ThemeData::make({.colorScheme = scheme}));
    // A still picture: the pressed pane shows its held state at once.
    new ui::Scope<ui::MediaSettings>(this, std::make_shared<const ui::MediaSettings>(ui::MediaSettings{.disableAnimations = true}));
    const QString p = dark_ ? "dark." : "light.";
    // The panes lie in a glass host over the stripes, so that they frost
    // what is behind them as in the app.
    host_ = new ui::LiquidGlassHost(this);
    new ui::LiquidGlassScope(host_, true, ui::LiquidGlassQuality::standard);
    host_->setGlassEnabled(true);
    stripes_ = new GlassStripes(dark_);
    host_->setChild(stripes_);
    title_ = new GlassLabel(dark_ ? "Dark" : "Light", true);
    title_->setParent(stripes_);
    const auto glass = [&](const QString& name, const ui::LiquidGlassStyle& style, std::optional<ui::CornerRadii> radius,
                           const QString& text) {
      auto* g = new ui::LiquidGlass(stripes_);
      g->setObjectName(p + name);
      g->setGlassStyle(style);
      g->setBorderRadius(radius);
      g->setChild(new GlassLabel(text, false));
      return g;
    };
    auto* regular = glass("regular", ui::LiquidGlassStyle::regular(*scheme), std::nullopt, "Regular");
    auto* pressed = glass("pressed", ui::LiquidGlassStyle::regular(*scheme), std::nullopt, "Pressed");
    pressed->setPressed(true);
    auto* tinted = glass("tinted", ui::LiquidGlassStyle::tinted(*scheme, scheme->primary), std::nullopt, "Tinted");
    auto* pill = glass("pill", ui::LiquidGlassStyle::pill(*scheme), std::nullopt, "Pill: the floating bar");
    pill->setShadows(ui::menuShadows(*scheme, 0.6));
    auto* banner = glass("banner", ui::LiquidGlassStyle::banner(*scheme), ui::AppRadius::all(18),
                         "Banner: a long translated message that wraps inside its glass pane without spilling over");
    auto* menu = new GlassCardPreview(stripes_, p + "menu", ui::LiquidGlassStyle::menu(*scheme), ui::LiquidGlassRim::menu(dark_),
                                      22, ui::menuShadows(*scheme), "Menu");
    auto* alert = new GlassCardPreview(stripes_, p + "alert", ui::LiquidGlassStyle::alert(*scheme),
                                       ui::LiquidGlassRim::alert(dark_), 32, ui::menuShadows(*scheme, 1.4), "Alert");
    const double m = GlassCardPreview::kMargin;
    items_ = {{regular, {150, 44}}, {pressed, {150, 44}}, {tinted, {150, 44}}, {pill, {300, 60}},
              {banner, {0, 64}},    {menu, {200, 230}, m},  {alert, {270, 170}, m}};
  }

  double heightFor(double width) const { return layoutFor(width, false); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    host_->setGeometry(rect());
    layoutFor(width(), true);
  }

 private:
  // Flows the items into rows; returns the height used.
  double layoutFor(double width, bool apply) const {
    double y = kGlassPad;
    if (apply) title_->setGeometry(QRectF(kGlassPad, y, width - 2 * kGlassPad, 28).toRect());
    y += 28 + kGlassGap;
    double x = kGlassPad, rowHeight = 0;
    const double inner = width - 2 * kGlassPad;
    for (const GlassItem& item : items_) {
      const double w = item.size.width() > 0 ? std::min(item.size.width(), inner) : inner;
      if (x > kGlassPad && x + w > kGlassPad + inner) {
        x = kGlassPad;
        y += rowHeight + kGlassGap;
        rowHeight = 0;
      }
      if (apply) {
        const QRectF box(x, y, w, item.size.height());
        item.widget->setGeometry(box.adjusted(-item.margin, -item.margin, item.margin, item.margin).toRect());
      }
      x += w + kGlassGap;
      rowHeight = std::max(rowHeight, item.size.height());
    }
    return y + rowHeight + kGlassPad + 24;
  }

  bool dark_;
  ui::LiquidGlassHost* host_;
  GlassStripes* stripes_;
  GlassLabel* title_;
  std::vector<GlassItem> items_;
};

}  // namespace

QWidget* makeGlassPage() { return namedPairPage<GlassHalf>(960, kGlassWideFrom); }

}  // namespace quorvex::gallery
