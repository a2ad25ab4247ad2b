// Indicators: progress bars (determinate, out of range, NaN, sweeping,
// right-to-left), small spinners by size, the relay, the loading strip,
// skeletons and a traffic sparkline, in light and dark. Side by side when
// wide, stacked when narrow. For --screenshot and --dump the page runs on
// the virtual frame clock and is stepped to a frame in mid-run.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/indicators/indicators.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QCoreApplication>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace quorvex::gallery {
namespace {

using namespace std::chrono_literals;

// Shows the indicator widgets in a light and a dark half and writes their computed state as JSON.
// Each half builds its widgets once, and one layout function serves both to measure the height and
// to place them. In still mode the page installs a virtual clock before it builds the halves,
// shows itself off screen and pumps the clock to a fixed time, so the widgets are in mid-run when
// the constructor returns. dumpIndicators() then reads one widget at a time through its public
// getters and changes nothing in it.
constexpr ui::Argb kIndicatorsSeed = 0xFF2F6FB0;
constexpr double kIndicatorsPad = 16;
constexpr double kIndicatorsGap = 10;
constexpr double kIndicatorsWideFrom = 760;
constexpr double kIndicatorsLabelWidth = 116;
// The still frame: both sweeping pills and both strip segments in view,
// the relay in mid-jump.
constexpr ui::Duration kIndicatorsStill = 540ms;

// The arguments must match exactly: contains() compares whole strings, so a flag with a value
// joined to it would not count.
bool indicatorsStillMode() {
  const QStringList args = QCoreApplication::arguments();
  return args.contains("--screenshot") || args.contains("--dump");
}

// A label that builds its text anew from the current theme both to measure and to paint. Both go
// through styleNow(), so the measured size and the painted text use the same font.
class IndicatorsLabel : public ui::View {
 public:
  IndicatorsLabel(QString text, ui::AppTextStyle style, QWidget* parent)
      : ui::View(parent), text_(std::move(text)), style_(style) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    ui::TextPainter t({ui::TextRun{text_, styleNow()}});
    t.layout(c.maxWidth);
    // Rounded up to whole pixels, since a widget's size is whole: text 73.2 wide asks for 74,
    // where 73 could force a wrap at paint time.
    return c.constrain(QSizeF(std::ceil(t.size().width()), std::ceil(t.size().height())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    ui::TextPainter t({ui::TextRun{text_, styleNow()}});
    t.layout(width());
    t.paint(&p, QPointF(0, 0));
  }

 private:
  ui::TextStyle styleNow() const {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    ui::TextStyle s = ui::textStyleOf(*theme, style_);
    // Headlines take the stronger colour, other styles the variant one.
    s.color = style_ == ui::AppTextStyle::headline ? theme->colorScheme()->onSurface
                                                    : theme->colorScheme()->onSurfaceVariant;
    return s;
  }
  QString text_;
  ui::AppTextStyle style_;
};

// A box whose one child fills it, under the reduced-motion media setting.
class IndicatorsReducedBox : public QWidget {
 public:
  explicit IndicatorsReducedBox(QWidget* parent) : QWidget(parent) {
    // The setting hangs on this box, not on the half, so only what lies inside it runs with
    // reduced motion while its neighbours go on moving.
    new ui::Scope<ui::MediaSettings>(this, std::make_shared<const ui::MediaSettings>(ui::MediaSettings{.disableAnimations = true}));
  }
  // Set by the builder after construction and owned through the Qt parent, not by this pointer. It
  // must be set before the box is first sized, because the child gets its geometry only in
  // resizeEvent().
  QWidget* child = nullptr;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (child) child->setGeometry(rect());
  }
};

// One line of the progress section. Both pointers only refer to widgets owned by the half's
// content widget.
struct IndicatorsRow {
  IndicatorsLabel* label;
  QWidget* bar;
};

// One theme's column of indicators. The constructor makes the widgets without placing them;
// layoutAt() later walks the same members from top to bottom. A new widget therefore needs a
// parent here and a place there, or it gets no geometry and does not count towards the height.
class IndicatorsHalf : public ui::Surface {
 public:
  IndicatorsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    const bool dark = b == ui::Brightness::dark;
    const auto scheme = ui::seededColorScheme(b, kIndicatorsSeed);
    theme_ = ui::ThemeData::make({.colorScheme = scheme});
    new ui::Theme(this, theme_);
    setColor(theme_->scaffoldBackgroundColor());
    // The widgets below are parented to this content widget rather than to the surface itself.
    setChild(new QWidget());
    QWidget* c = child();
    const QString p = dark ? "dark." : "light.";
    title_ = new IndicatorsLabel(dark ? "Dark · indicators" : "Light · indicators", ui::AppTextStyle::headline, c);

    progressTitle_ = new IndicatorsLabel("Progress bars", ui::AppTextStyle::headline, c);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
      const char* name;
      const char* label;
      // An empty value means a sweeping bar, which is not the same as NaN: NaN is a value that is
      // present but not a number, and the dump tells the two apart.
      std::optional<double> value;
      bool rtl;
    } bars[] = {
        {"zero", "0", 0.0, false},          {"third", "0.35", 0.35, false},
        {"full", "1", 1.0, false},          {"over", "1.5 (clamped)", 1.5, false},
        {"under", "-0.2 (track)", -0.2, false}, {"nan", "NaN", nan, false},
        {"sweep", "sweeping", std::nullopt, false}, {"rtl", "0.35, RTL", 0.35, true},
        {"rtlSweep", "sweeping, RTL", std::nullopt, true},
    };
    for (const auto& spec : bars) {
      auto* bar = new ui::LinearProgressIndicator(spec.value, c);
      bar->setObjectName(p + "progress." + spec.name);
      if (spec.rtl) bar->setLayoutDirection(Qt::RightToLeft);
      // The bar's own value text is added to the label only if there is one, so a bar without it
      // does not end in a bare separator.
      const QString text = bar->valueText().isEmpty() ? QString(spec.label)
                                                      : QString("%1 · %2").arg(spec.label, bar->valueText());
      rows_.push_back({new IndicatorsLabel(text, ui::AppTextStyle::footnote, c), bar});
    }

    spinnerTitle_ = new IndicatorsLabel("Spinners: 13.5, 18, 24, 36, reduced, error", ui::AppTextStyle::headline, c);
    for (double side : {13.5, 18.0, 24.0, 36.0}) {
      auto* s = new ui::ActivityIndicator(false, c);
      s->setSize(side);
      // QString::number() drops trailing zeros, so the names end in 13.5, 18, 24 and 36. The two
      // later spinners of size 24 carry words instead, which keeps the names distinct.
      s->setObjectName(p + "spinner." + QString::number(side));
      spinners_.push_back(s);
    }
    auto* reducedBox = new IndicatorsReducedBox(c);
    auto* reduced = new ui::ActivityIndicator(false, reducedBox);
    reduced->setSize(24);
    reduced->setObjectName(p + "spinner.reduced");
    reducedBox->child = reduced;
    // The box goes into the list, not the spinner, since layoutAt() sizes the box and the box then
    // sizes its child.
    spinners_.push_back(reducedBox);
    auto* error = new ui::ActivityIndicator(false, c);
    error->setSize(24);
    error->setColor(scheme->error);
    error->setObjectName(p + "spinner.error");
    spinners_.push_back(error);

    relayTitle_ = new IndicatorsLabel("Relay, and the same with motion off", ui::AppTextStyle::headline, c);
    relay_ = new ui::ActivityIndicator(true, c);
    relay_->setObjectName(p + "relay");
    relayReducedBox_ = new IndicatorsReducedBox(c);
    auto* relayReduced = new ui::ActivityIndicator(true, relayReducedBox_);
    relayReduced->setObjectName(p + "relay.reduced");
    relayReducedBox_->child = relayReduced;

    stripTitle_ = new IndicatorsLabel("Loading strip, and pulsing with motion off", ui::AppTextStyle::headline, c);
    strip_ = new ui::LoadingBar(true, c);
    strip_->setObjectName(p + "loadingBar");
    stripReducedBox_ = new IndicatorsReducedBox(c);
    auto* stripReduced = new ui::LoadingBar(true, stripReducedBox_);
    stripReduced->setObjectName(p + "loadingBar.reduced");
    stripReducedBox_->child = stripReduced;

    skeletonTitle_ = new IndicatorsLabel("Skeletons", ui::AppTextStyle::headline, c);
    for (auto [w, h] : {std::pair{120.0, 14.0}, {72.0, 14.0}, {40.0, 40.0}}) {
      auto* pill = new ui::SkeletonPill(w, h, c);
      pill->setObjectName(p + "skeleton." + QString::number(w));
      pills_.push_back(pill);
    }
    ui::TextStyle headline = ui::textStyleOf(*theme_, ui::AppTextStyle::headline);
    ui::TextStyle body = ui::textStyleOf(*theme_, ui::AppTextStyle::body);
    texts_.push_back(new ui::SkeletonText(180, headline, c));
    texts_.push_back(new ui::SkeletonText(240, body, c));
    texts_.push_back(new ui::SkeletonText(150, body, c));
    texts_[0]->setObjectName(p + "skeletonText.headline");
    texts_[1]->setObjectName(p + "skeletonText.body");

    chartTitle_ = new IndicatorsLabel("Traffic, capacity 30", ui::AppTextStyle::headline, c);
    chart_ = new ui::LineChart(c);
    chart_->setObjectName(p + "chart");
    ui::LineChart::Data data;
    // A wave between 2000 and 16000 with one spike: index 31 comes to about 93480. There are 40
    // values against a capacity of 30, and the spike is among the last 30 of them, indices 10 to
    // 39.
    for (int i = 0; i < 40; ++i) data.values.push_back(9000 + 7000 * std::sin(i / 3.0) + (i == 31 ? 90000 : 0));
    data.version = 40;
    data.capacity = 30;
    data.color = scheme->primary;
    chart_->setData(std::move(data));
  }

  // A dry run of the layout: it returns the height a width would need and moves nothing.
  double heightFor(double width) const { return layoutAt(width, false); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    // This override replaces the base handler, so the base has to be called for its own resize
    // work to happen.
    ui::Surface::resizeEvent(e);
    layoutAt(width(), true);
  }

 private:
  // Walks down the column with y as the running top edge and returns the total height. Measuring
  // and placing share the same arithmetic, so the height promised by heightFor() matches what
  // resizeEvent() uses at the same width. With apply false no geometry is touched, which is what
  // lets the method be called while a parent is still measuring.
  double layoutAt(double width, bool apply) const {
    // Below a width of 192 the content stops shrinking at 160 and runs past the right edge, which
    // keeps the widths worked out below positive.
    const double inner = std::max(160.0, width - 2 * kIndicatorsPad);
    double y = kIndicatorsPad;
    auto place = [apply](QWidget* w, QRectF r) {
      // Rounds outwards to whole pixels, so a widget is never smaller than its box: an edge pair
      // of 106.5 and 110.5 becomes 106 and 111.
      if (apply) w->setGeometry(r.toAlignedRect());
    };
    // Places a full-width widget at its measured height and moves y past it. It captures y by
    // reference, so each call starts where the last one ended.
    auto line = [&](QWidget* w) {
      const QSizeF s = ui::measureWidget(w, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
      place(w, QRectF(kIndicatorsPad, y, inner, s.height()));
      y += s.height() + kIndicatorsGap;
    };
    line(title_);
    line(progressTitle_);
    // At most a third of the row, so that the bar keeps the larger share in a narrow column: an
    // inner width of 160 gives the label about 53 instead of 116.
    const double labelWidth = std::min(kIndicatorsLabelWidth, inner / 3);
    for (const IndicatorsRow& r : rows_) {
      const QSizeF ls = ui::measureWidget(r.label, ui::BoxConstraints{0, labelWidth, 0, ui::BoxConstraints::kInfinity});
      const double h = std::max(ls.height(), 16.0);
      place(r.label, QRectF(kIndicatorsPad, y, labelWidth, ls.height()));
      // Centres the 4-pixel bar on the row: a row 16 high puts it from y + 6 to y + 10. At a
      // column width of 480 it runs from 142 to 464, ending at the right padding.
      place(r.bar, QRectF(kIndicatorsPad + labelWidth + kIndicatorsGap, y + h / 2 - 2, inner - labelWidth - kIndicatorsGap, 4));
      y += h + 6;
    }
    y += kIndicatorsGap;
    line(spinnerTitle_);
    double x = kIndicatorsPad;
    for (QWidget* s : spinners_) {
      // Equal slots of 40 keep the spacing even, whatever size each spinner has; the largest asked
      // for is 36. The six slots and their gaps take 290 pixels.
      place(s, QRectF(x, y, 40, 40));
      x += 40 + kIndicatorsGap;
    }
    y += 40 + kIndicatorsGap;
    line(relayTitle_);
    // The relay's side follows the window's height; keep room for the larger one.
    const double side = 128;
    // Two relays share the row, so each gets 128 or half of what the gap leaves: an inner width of
    // 160 gives 75. The height stays at 128 either way.
    const double relayWidth = std::min(side, (inner - kIndicatorsGap) / 2);
    place(relay_, QRectF(kIndicatorsPad, y, relayWidth, side));
    place(relayReducedBox_, QRectF(kIndicatorsPad + relayWidth + kIndicatorsGap, y, relayWidth, side));
    y += side + kIndicatorsGap;
    line(stripTitle_);
    place(strip_, QRectF(kIndicatorsPad, y, inner, ui::kLoadingBarHeight));
    y += ui::kLoadingBarHeight + kIndicatorsGap;
    place(stripReducedBox_, QRectF(kIndicatorsPad, y, inner, ui::kLoadingBarHeight));
    y += ui::kLoadingBarHeight + kIndicatorsGap * 2;
    line(skeletonTitle_);
    x = kIndicatorsPad;
    double rowHeight = 0;
    for (QWidget* pill : pills_) {
      // Pills are measured without the column's width and laid in one row; the tallest decides how
      // far y moves on.
      const QSizeF s = ui::measureWidget(pill, {});
      place(pill, QRectF(x, y, s.width(), s.height()));
      x += s.width() + kIndicatorsGap;
      rowHeight = std::max(rowHeight, s.height());
    }
    y += rowHeight + kIndicatorsGap;
    for (QWidget* t : texts_) {
      const QSizeF s = ui::measureWidget(t, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
      place(t, QRectF(kIndicatorsPad, y, s.width(), s.height()));
      y += s.height() + 4;
    }
    y += kIndicatorsGap;
    line(chartTitle_);
    place(chart_, QRectF(kIndicatorsPad, y, inner, 72));
    y += 72;
    return y + kIndicatorsPad;
  }

  ui::ThemePtr theme_;
  IndicatorsLabel* title_;
  IndicatorsLabel* progressTitle_;
  std::vector<IndicatorsRow> rows_;
  IndicatorsLabel* spinnerTitle_;
  std::vector<QWidget*> spinners_;
  IndicatorsLabel* relayTitle_;
  ui::ActivityIndicator* relay_;
  IndicatorsReducedBox* relayReducedBox_;
  IndicatorsLabel* stripTitle_;
  ui::LoadingBar* strip_;
  IndicatorsReducedBox* stripReducedBox_;
  IndicatorsLabel* skeletonTitle_;
  std::vector<ui::SkeletonPill*> pills_;
  std::vector<ui::SkeletonText*> texts_;
  IndicatorsLabel* chartTitle_;
  ui::LineChart* chart_;
};

// Owns the two halves and, for stills, the virtual clock. A non-null clock_ is also the mark of
// still mode after construction, and the destructor relies on it.
class IndicatorsPage : public ui::View {
 public:
  IndicatorsPage() {
    // The clock has to be in place before the halves are built, so that their widgets start out on
    // virtual time.
    if (indicatorsStillMode()) {
      // Stills: frames only when stepped, skeletons on the same time.
      clock_ = std::make_unique<ui::ScopedVirtualClock>();
      // The first star opens the unique_ptr, the second the scoped holder. The lambda below keeps
      // this raw pointer, so the clock must outlive its use there.
      ui::VirtualFrameClock* clock = &**clock_;
      ui::setSkeletonWallClock([clock] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock->now()).count();
      });
    }
    light_ = new IndicatorsHalf(this, ui::Brightness::light);
    dark_ = new IndicatorsHalf(this, ui::Brightness::dark);
    light_->setObjectName("light");
    dark_->setObjectName("dark");
    if (clock_) {
      // Shown, so that every ticker runs, yet never on a screen.
      setAttribute(Qt::WA_DontShowOnScreen);
      // Comes after both halves exist, because showing can deliver a resize event and
      // resizeEvent() dereferences them. The attribute must also be set before this call to keep
      // the window off the screen.
      show();
      (*clock_)->pumpFor(kIndicatorsStill);
    }
  }
  ~IndicatorsPage() override {
    // The destructor body runs before the members are destroyed, so the skeleton clock is unset
    // while clock_ is still alive and no lambda is left with a dangling pointer. Without a virtual
    // clock nothing was set, so nothing is reset.
    if (clock_) ui::setSkeletonWallClock(nullptr);
  }

  QSizeF measure(const ui::BoxConstraints& c) const override {
    return pairSize(c, 960, kIndicatorsWideFrom, *light_, *dark_);
  }

 protected:
  // Uses the same threshold as measure(), so the arrangement measured is the one placed.
  void resizeEvent(QResizeEvent*) override { placePair(*this, kIndicatorsWideFrom, *light_, *dark_); }

 private:
  std::unique_ptr<ui::ScopedVirtualClock> clock_;
  IndicatorsHalf* light_;
  IndicatorsHalf* dark_;
};

// Writes each rectangle as a [left, right] pair rounded to two decimals, so 12.3456 becomes 12.35.
// Starting from an explicit array makes an empty list come out as [] and not as null.
nlohmann::ordered_json indicatorsSpans(const std::vector<QRectF>& rects) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const QRectF& r : rects) out.push_back({std::round(r.left() * 100) / 100, std::round(r.right() * 100) / 100});
  return out;
}

// Four decimals, so 0.123456 becomes 0.1235 and tiny floating-point differences mostly stay out of
// the dump.
double indicatorsRound(double v) { return std::round(v * 10000) / 10000; }

}  // namespace

QWidget* makeIndicatorsPage() { return new IndicatorsPage(); }

// Finds the widget's kind by trying one cast after another and stops at the first that fits. A
// null pointer or a widget of another kind adds nothing to out. The keys appear in the order they
// are written, since ordered_json keeps insertion order.
void dumpIndicators(const QWidget* w, nlohmann::ordered_json& out) {
  if (const auto* bar = dynamic_cast<const ui::LinearProgressIndicator*>(w)) {
    if (!bar->value()) {
      out["value"] = nullptr;
    } else if (std::isnan(*bar->value())) {
      // Written as a string because the JSON library prints a NaN number as null, which would look
      // the same as the sweeping case above.
      out["value"] = "NaN";
    } else {
      out["value"] = *bar->value();
    }
    out["valueText"] = bar->valueText().toStdString();
    out["sweeping"] = bar->isSweeping();
    out["phase"] = indicatorsRound(bar->loopPhase());
    out["rtl"] = bar->layoutDirection() == Qt::RightToLeft;
    out["pills"] = indicatorsSpans(bar->frame().pills);
    return;
  }
  if (const auto* a = dynamic_cast<const ui::ActivityIndicator*>(w)) {
    out["large"] = a->large();
    out["side"] = a->side();
    out["phase"] = indicatorsRound(a->progress());
    out["reduced"] = a->reducedMotion();
    out["color"] = a->color().hex();
    if (a->large()) {
      // The frame is worked out again from the widget's own state, so the dump needs no paint to
      // have happened.
      const ui::RelayFrame f = ui::relayFrame(a->side(), a->progress(), a->appearance(), a->reducedMotion());
      out["rise"] = indicatorsRound(a->rise());
      out["scale"] = indicatorsRound(f.scale);
      nlohmann::ordered_json shapes = nlohmann::ordered_json::array();
      for (const ui::RelayShape& s : f.shapes)
        shapes.push_back({{"phase", indicatorsRound(s.phase)}, {"jump", indicatorsRound(s.height)}, {"opacity", indicatorsRound(s.opacity)}});
      out["shapes"] = std::move(shapes);
    } else {
      const ui::ArcGeometry g = ui::arcGeometry(a->side());
      out["stroke"] = g.strokeWidth;
      out["radius"] = g.radius;
      const ui::ArcSweep s = ui::arcSweep(a->progress());
      // The start angle is wrapped to within one turn, so 450 degrees reads as 90, and a negative
      // angle keeps its sign. The sweep below is a length, not a position, and is left unwrapped.
      out["arcStartDeg"] = indicatorsRound(std::fmod(s.start * 180 / 3.141592653589793, 360));
      out["arcSweepDeg"] = indicatorsRound(s.sweep * 180 / 3.141592653589793);
    }
    return;
  }
  if (const auto* b = dynamic_cast<const ui::LoadingBar*>(w)) {
    const ui::LoadingBarFrame f = b->frame();
    out["active"] = b->active();
    out["presence"] = indicatorsRound(b->presence());
    out["phase"] = indicatorsRound(b->loopPhase());
    out["drawnHeight"] = indicatorsRound(f.height);
    out["pulse"] = f.pulse;
    out["segments"] = indicatorsSpans(f.segments);
    return;
  }
  if (const auto* p = dynamic_cast<const ui::SkeletonPill*>(w)) {
    out["phase"] = indicatorsRound(p->phase());
    out["opacity"] = indicatorsRound(p->opacity());
    return;
  }
  if (const auto* t = dynamic_cast<const ui::SkeletonText*>(w)) {
    out["lineHeight"] = indicatorsRound(t->lineHeight());
    out["pillHeight"] = indicatorsRound(t->pillHeight());
    return;
  }
  if (const auto* c = dynamic_cast<const ui::LineChart*>(w)) {
    // Geometry is computed once, so the step, peak and line bounds all describe the same state. In
    // widget coordinates y grows downwards, so lineTop is the highest point of the line and the
    // smaller number.
    const ui::ChartGeometry g = c->geometry();
    out["capacity"] = c->data().capacity;
    out["step"] = indicatorsRound(g.step);
    out["peak"] = indicatorsRound(g.peak);
    out["lineTop"] = indicatorsRound(g.line.boundingRect().top());
    out["lineBottom"] = indicatorsRound(g.line.boundingRect().bottom());
  }
}

}  // namespace quorvex::gallery
