// Live glass: panes over a scrolling striped list, captured by a glass host,
// in light and dark, with the count of atlas images rendered so far. While
// the list stands still no atlas is rendered; each scroll step renders one.
#include "app/ui_toolkit/glass/glass_gpu.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"

#include <QPainter>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace quorvex::gallery {
namespace {

// Builds a light and a dark half, each with a striped list under four glass panes in a glass host,
// and a title and render counter outside that host. All list movement goes through scrollTo(),
// called by the constructor, the timer and resizeEvent(), and it repaints the counter as well.
// LivePage decides from the command line whether the halves get a timer, and sets them side by
// side or stacked. The resize handlers give the final geometry and rely on widgets the
// constructors have already made.
constexpr ui::Argb kLiveSeed = 0xFF3F6F9F;
constexpr int kLiveRowHeight = 34;
constexpr int kLiveRows = 40;
constexpr double kLiveWideFrom = 760;

// Centred text of at most two lines. Once live is set it supplies the text and text_ is ignored,
// so setText() then changes nothing on screen. Nothing here notices a change behind live, so the
// owner must call update() itself.
class LiveText : public ui::View {
 public:
  LiveText(QWidget* parent, QString text, ui::AppTextStyle style) : ui::View(parent), text_(std::move(text)), style_(style) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
  }
  // Read at paint time (the counter paints after the host's capture).
  std::function<QString()> live;

 protected:
  void paintEvent(QPaintEvent*) override {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    ui::TextStyle s = ui::textStyleOf(*theme, style_);
    s.color = theme->colorScheme()->onSurface;
    ui::TextPainter t({ui::TextRun{live ? live() : text_, s}}, 2);
    // Leaves 6 pixels free on each side of a full line; max() stops a widget narrower than 12
    // pixels from asking for a negative width.
    t.layout(std::max(0, width() - 12));
    QPainter p(this);
    t.paint(&p, QPointF((width() - t.size().width()) / 2, (height() - t.size().height()) / 2));
  }

 private:
  QString text_;
  ui::AppTextStyle style_;
};

// One row of the list: a bold diagonal stripe pattern and its number.
class LiveRow : public QWidget {
 public:
  LiveRow(QWidget* parent, int index, bool dark) : QWidget(parent), index_(index), dark_(dark) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor base = dark_ ? QColor(0x1B, 0x24, 0x33) : QColor(0xF4, 0xEE, 0xE2);
    const QColor one = dark_ ? QColor(0x3A, 0x8A, 0xC0) : QColor(0xE0, 0x6A, 0x4A);
    const QColor two = dark_ ? QColor(0xC0, 0x4A, 0x7A) : QColor(0x3A, 0x8A, 0xC0);
    p.fillRect(rect(), base);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(index_ % 2 ? one : two);
    // A stripe leans right by the row's height, so the loop starts that far left of the edge to
    // catch stripes that enter only higher up. The index shifts the pattern: index 3 gives 27 % 24
    // = 3, so a 34-pixel row starts at -31.
    for (int x = -height() + (index_ * 9) % 24; x < width(); x += 24)
      p.drawPolygon(QPolygonF({QPointF(x, height()), QPointF(x + 10, height()), QPointF(x + 10 + height(), 0),
                               QPointF(x + height(), 0)}));
    p.setPen(dark_ ? Qt::white : Qt::black);
    p.drawText(QRectF(rect()).adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Row %1").arg(index_ + 1));
  }

 private:
  int index_;
  bool dark_;
};

class LiveHalf : public ui::View {
 public:
  LiveHalf(QWidget* parent, ui::Brightness brightness, bool moving) : ui::View(parent) {
    const bool dark = brightness == ui::Brightness::dark;
    const auto scheme = ui::seededColorScheme(brightness, kLiveSeed);
    new ui::Theme(this, ui::ThemeData::make({.colorScheme = scheme}));
    new ui::LiquidGlassScope(this, true, ui::LiquidGlassQuality::ultra);
    setObjectName(dark ? "dark" : "light");
    host_ = new ui::LiquidGlassHost(this);
    host_->setObjectName(dark ? "dark.host" : "light.host");
    host_->setGlassEnabled(true);
    auto* stage = new QWidget();
    host_->setChild(stage);
    // Made before the panes, so as the earlier sibling it lies beneath them.
    list_ = new QWidget(stage);
    for (int i = 0; i < kLiveRows; ++i) {
      auto* row = new LiveRow(list_, i, dark);
      // The width of 10 is a placeholder: resizeEvent() sets the real width but leaves the
      // position given here.
      row->setGeometry(0, i * kLiveRowHeight, 10, kLiveRowHeight);
      rows_.push_back(row);
    }
    const auto glass = [&](const QString& name, const ui::LiquidGlassStyle& style, std::optional<ui::CornerRadii> radius,
                           const QString& text) {
      auto* g = new ui::LiquidGlass(stage);
      g->setObjectName(QString(dark ? "dark." : "light.") + name);
      g->setGlassStyle(style);
      g->setBorderRadius(radius);
      g->setChild(new LiveText(nullptr, text, ui::AppTextStyle::footnote));
      // resizeEvent() finds the panes by position (0 regular, 1 pill, 2 menu, 3 lens), so the
      // order of the calls below matters.
      panes_.push_back(g);
      return g;
    };
    glass("regular", ui::LiquidGlassStyle::regular(*scheme), std::nullopt, "Regular");
    glass("pill", ui::LiquidGlassStyle::pill(*scheme), std::nullopt, "Pill with haze");
    glass("menu", ui::LiquidGlassStyle::menu(*scheme), ui::AppRadius::all(22), "Menu: blur 12");
    glass("lens", ui::LiquidGlassStyle::lens(*scheme), std::nullopt, "Lens");
    counter_ = new LiveText(this, QString(), ui::AppTextStyle::footnote);
    counter_->live = [] {
      return QStringLiteral("Atlas renders: %1 · %2")
          .arg(ui::glassAtlasRenderCount())
          .arg(ui::GlassGpu::available() ? QStringLiteral("glass program") : QStringLiteral("frost path"));
    };
    title_ = new LiveText(this, dark ? "Dark" : "Light", ui::AppTextStyle::headline);
    if (moving) {
      auto* timer = new QTimer(this);
      timer->setInterval(16);
      connect(timer, &QTimer::timeout, this, [this] { scrollTo(offset_ + 1.5); });
      timer->start();
    }
    // Not a multiple of the 34-pixel row height, so the still frame starts 3 pixels into the
    // second row.
    scrollTo(37);
  }

  // Wraps the offset into the range where the list still covers the stage. With a stage 372 pixels
  // high the span is 1360 - 372 = 988, so 987.5 + 1.5 = 989 wraps to 1. A stage as tall as the
  // list or taller leaves no span, and the list stays at the top. Callers pass offsets of zero or
  // more, as fmod() would keep a minus sign.
  void scrollTo(double offset) {
    const double span = kLiveRows * kLiveRowHeight - std::max(1, list_->parentWidget()->height());
    offset_ = span > 0 ? std::fmod(offset, span) : 0;
    // Only the position is rounded; offset_ keeps its fraction, so 37, 38.5 and 40 put the list at
    // -37, -39 and -40 without drift.
    list_->move(0, -static_cast<int>(std::round(offset_)));
    counter_->update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), ui::Theme::peek(this)->colorScheme()->surface.toQColor());
  }
  void resizeEvent(QResizeEvent*) override {
    const int pad = 16;
    title_->setGeometry(pad, pad, width() - 2 * pad, 28);
    counter_->setGeometry(pad, pad + 28, width() - 2 * pad, 22);
    const QRect area(pad, pad + 56, width() - 2 * pad, height() - pad * 2 - 56);
    host_->setGeometry(area);
    list_->resize(area.width(), kLiveRows * kLiveRowHeight);
    for (QWidget* row : rows_) row->resize(area.width(), kLiveRowHeight);
    const int w = area.width();
    const int inner = std::max(60, w - 40);
    panes_[0]->setGeometry(20, 24, std::min(150, inner), 44);
    // Right-aligned, but never left of 20: an area 448 wide puts the 230-pixel pill at 198.
    panes_[1]->setGeometry(std::max(20, w - 20 - std::min(230, inner)), 24, std::min(230, inner), 56);
    panes_[2]->setGeometry(20, 100, std::min(260, inner), 170);
    panes_[3]->setGeometry(std::max(20, w - 20 - 96), 230, 96, 96);
    // The new height changes the span, so the kept offset has to be wrapped again.
    scrollTo(offset_);
  }

 private:
  ui::LiquidGlassHost* host_;
  QWidget* list_;
  std::vector<QWidget*> rows_;
  std::vector<ui::LiquidGlass*> panes_;
  LiveText* counter_;
  LiveText* title_;
  double offset_ = 0;
};

class LivePage : public ui::View {
 public:
  LivePage() {
    // Moving only in a window: a screenshot is one still frame.
    const bool moving = !QCoreApplication::arguments().contains(QStringLiteral("--screenshot"));
    light_ = new LiveHalf(this, ui::Brightness::light, moving);
    dark_ = new LiveHalf(this, ui::Brightness::dark, moving);
  }
  // Must switch at the same width as resizeEvent(), or the height asked for would not suit the
  // arrangement.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 960;
    return c.constrain(QSizeF(w, w >= kLiveWideFrom ? 460 : 920));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (width() >= kLiveWideFrom) {
      light_->setGeometry(0, 0, width() / 2, height());
      // Takes the remainder, so an odd width leaves no gap: 961 splits into 480 and 481.
      dark_->setGeometry(width() / 2, 0, width() - width() / 2, height());
    } else {
      light_->setGeometry(0, 0, width(), height() / 2);
      dark_->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
  }

 private:
  LiveHalf* light_;
  LiveHalf* dark_;
};

}  // namespace

QWidget* makeGlassLivePage() { return new LivePage(); }

}  // namespace quorvex::gallery
