/*
 * Lays out, animates and paints a navigation sidebar that is either a narrow rail or a wide list
 * of labelled destinations. NavigationSidebar holds the state and, on each change or animation
 * tick, builds a fresh Config and hands it to its SidebarPane, whose rows and indicator read that
 * config back while painting. A host with a toggle handler expands the sidebar in place; without
 * one, a SidebarOverlay holding a second pane opens over the window with its own animation. Clicks
 * travel the other way, from a row through the config's callbacks to the sidebar. The pane must be
 * configured once before it has rows.
 */
#include "app/ui_toolkit/navigation/sidebar.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/buttons/focus_traversal.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/navigation/dock_geometry.h"
#include "app/ui_toolkit/lists/scroll_behavior.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace sidebar {

// A width that is not finite counts as 0 and so becomes the 48 minimum. The insets keep the glyph
// centred in the rail: at 48 the inset is 4 and the glyph inset 8, at 80 they are 12 and 16, so
// the glyph's centre lies at 24 and 40.
SidebarGeometry geometryFor(double sizeWidth, double growth) {
  SidebarGeometry g;
  g.railWidth = std::max(48.0, std::isfinite(sizeWidth) ? sizeWidth : 0.0);
  g.inset = std::min(12.0, (g.railWidth - 40) / 2);
  g.rowHeight = 40 + (std::isfinite(growth) ? growth : 0.0);
  g.glyphInset = (g.railWidth - 2 * g.inset - 24) / 2;
  // The 48 is the 24 glyph, the 12 gap after it and 12 left at the end. Row painting computes the
  // same width again for eliding, so both must change together or tooltips stop matching the cut
  // labels.
  g.labelWidth = kExpandedWidth - 2 * g.inset - g.glyphInset - 48;
  return g;
}

double paneWidth(const SidebarGeometry& g, double t) { return g.railWidth + (kExpandedWidth - g.railWidth) * t; }

// Labels stay hidden for the first 40% of the expansion, while the pane is still narrow, and then
// fade in linearly: t = 0.7 gives 0.5.
double labelOpacity(double t) { return std::clamp((t - 0.4) / 0.6, 0.0, 1.0); }

// Centres a bar 16 high in its row: with a pitch of 44, row 1 gives 44 + 14 = 58.
double indicatorTopOf(int row, double pitch) { return row * pitch + (pitch - 16) / 2; }

namespace {

double easeOutCubicOf(double x) { return 1 - std::pow(1 - x, 3); }
double easeInOutCubicOf(double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }

}  // namespace

// Returns the tops of the bar's upper and lower ends; the caller adds the resting height of 16.
// The edge facing the target runs ahead and the other follows, so the bar stretches and then
// contracts. From row 0 to 1 at pitch 44 and p = 0.3, fast is 0.875 and slow still 0, giving 14
// and 52.5, a bar 54.5 high. At p = 1 both ends meet at the target.
std::pair<double, double> indicatorSpan(int from, int to, double pitch, double p) {
  const double a = indicatorTopOf(from, pitch);
  const double b = indicatorTopOf(to, pitch);
  const double fast = easeOutCubicOf(std::min(p / 0.6, 1.0));
  const double slow = easeInOutCubicOf(std::max((p - 0.35) / 0.65, 0.0));
  auto lerp = [](double x, double y, double t) { return x + (y - x) * t; };
  if (a <= b) return {lerp(a, b, slow), lerp(a, b, fast)};
  return {lerp(a, b, fast), lerp(a, b, slow)};
}

// The toggle starts at 4 and is one pitch high, with a gap of 8 below it, so a pitch of 44 puts
// the list at 56.
double listTop(const SidebarGeometry& g) { return 4 + g.pitch() + 8; }

// The comparison with exactly 1 is deliberate: a sidebar still in motion counts as not showing its
// labels in full.
bool rowNeedsTooltip(bool expandedFlag, double t, bool fits) { return !(expandedFlag && t == 1 && fits); }

}  // namespace sidebar

namespace {

struct SidebarColors {
  Color selectedFill, text, icon, indicator;
  // Only one overlay applies at a time: a press hides the focus tint, and focus hides the hover
  // tint.
  Color overlay(bool pressed, bool focused, bool hovered, const ColorScheme& s) const {
    if (pressed) return s.onSurface.withAlpha(0.06);
    if (focused) return s.onSurface.withAlpha(0.10);
    if (hovered) return s.onSurface.withAlpha(0.04);
    return kTransparent;
  }
};

SidebarColors sidebarColorsOf(const ColorScheme& s) {
  return {s.onSurface.withAlpha(0.08), s.onSurface, s.onSurfaceVariant, s.primary};
}

QPainterPath sidebarItemShape(const QRectF& r) { return roundedSuperellipsePath(r, CornerRadii{10, 10, 10, 10}); }

// The extra height a row needs for scaled text: size 15 at scale 1.3 gives 4.5. A scale below 1
// gives a negative value, which makes rows lower than 40.
double subheadlineGrowth(QWidget* context) {
  const TextStyle style = textStyleOf(context, AppTextStyle::subheadline);
  const double scale = mediaSettingsOf(context).textScale;
  const double size = style.fontSize.value_or(15);
  return size * scale - size;
}

}  // namespace

// --- rows ------------------------------------------------------------------

class SidebarPane::Row : public View {
 public:
  // A negative index marks the toggle; other values index the config's destinations.
  Row(SidebarPane* pane, QWidget* parent, int index) : View(parent), pane_(pane), index_(index) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
  }
  bool isToggle() const { return index_ < 0; }
  int index() const { return index_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& c = pane_->config();
    const SidebarGeometry g = pane_->sizes();
    const ColorSchemePtr scheme = colorScheme(this);
    const SidebarColors colors = sidebarColorsOf(*scheme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight starts 2 below the row's top, so neighbouring highlights do not touch. Its
    // width follows the row's current width and grows with the pane.
    const QRectF item(g.inset, 2, width() - 2 * g.inset, g.rowHeight);
    const QPainterPath shape = sidebarItemShape(item);
    const bool selected = !isToggle() && index_ == c.selectedIndex;
    if (selected) p.fillPath(shape, colors.selectedFill.toQColor());
    const Color overlay = colors.overlay(pressed_, keyboardFocused(), underMouse(), *scheme);
    if (overlay.alpha > 0) p.fillPath(shape, overlay.toQColor());
    if (keyboardFocused()) {
      QPen ring(scheme->primary.toQColor(), 2);
      p.setPen(ring);
      // The 2-wide ring is moved in by 1, half its stroke, so that it stays within the item and is
      // not cut at the edge.
      p.drawPath(sidebarItemShape(item.adjusted(1, 1, -1, -1)));
      p.setPen(Qt::NoPen);
    }
    p.save();
    // The label is laid out at its fully expanded width even while the pane is narrow; this clip
    // reveals it as the pane widens.
    p.setClipRect(item);
    // Laid out from the start edge, mirrored in right-to-left text.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto placed = [&](const QRectF& r) { return dock::fromStartEdge(r, width(), rtl); };
    const double glyphTop = 2 + (g.rowHeight - 24) / 2;
    if (isToggle()) {
      const double boxWidth = g.railWidth - 2 * g.inset;
      // Equals the destinations' glyph inset, so the toggle's glyph shares their column. Its
      // drawing follows the expansion through c.t.
      p.translate(placed(QRectF(g.inset + (boxWidth - 24) / 2, glyphTop, 24, 24)).topLeft());
      GlyphPainter(Glyphs::sidebar(c.t), 0, colors.icon).paint(p, {24, 24});
    } else {
      const SidebarDestination& d = c.destinations[static_cast<std::size_t>(index_)];
      p.save();
      p.translate(placed(QRectF(g.inset + g.glyphInset, glyphTop, 24, 24)).topLeft());
      if (d.glyph) GlyphPainter(d.glyph, selected ? 1.0 : 0.0, colors.icon).paint(p, {24, 24});
      p.restore();
      const double opacity = sidebar::labelOpacity(c.t);
      if (opacity > 0) {
        const QFont font = textStyleOf(this, AppTextStyle::subheadline).toQFont(mediaSettingsOf(this).textScale);
        const QFontMetricsF fm(font);
        const double left = g.inset + g.glyphInset + 24 + 12;
        // Eliding against the final width, not the current one, keeps the cut point still during
        // the animation.
        const double labelWidth = (sidebar::kExpandedWidth - 2 * g.inset) - g.glyphInset - 24 - 24;
        p.setOpacity(opacity);
        p.setFont(font);
        p.setPen(colors.text.toQColor());
        p.drawText(placed(QRectF(left, 2, labelWidth, g.rowHeight)),
                   Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   fm.elidedText(d.label, Qt::ElideRight, labelWidth));
      }
    }
    p.restore();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return View::mousePressEvent(e);
    pressed_ = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!pressed_) return View::mouseReleaseEvent(e);
    pressed_ = false;
    update();
    // Releasing outside the row cancels the click. The activation comes last because its callback
    // may rebuild the rows.
    if (rect().contains(e->position().toPoint())) activate();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // From here on the focus is the keyboard's: its ring shows.
    if (!keyboardFocus_) {
      keyboardFocus_ = true;
      update();
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space ||
        e->key() == Qt::Key_Select) {
      activate();
      return;
    }
    View::keyPressEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    View::focusInEvent(e);
    // A click focuses the row too, but the ring follows keyboard focus only.
    keyboardFocus_ = e->reason() != Qt::MouseFocusReason;
    // A row reached from the keyboard scrolls into view.
    if (!isToggle()) pane_->reveal(index_);
    update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    View::focusOutEvent(e);
    update();
  }

 public:
  // Since this also asks for actual focus, keyboardFocus_ can stay set after focus is lost; the
  // next focus-in overwrites it.
  bool keyboardFocused() const { return hasFocus() && keyboardFocus_; }

 private:
  void activate() {
    // Copies: the callback may reconfigure or close the pane this row is in.
    const auto& c = pane_->config();
    if (isToggle()) {
      if (auto f = c.onToggle) f();
    } else if (auto f = c.onSelect) {
      f(index_);
    }
  }

  SidebarPane* pane_;
  int index_;
  bool pressed_ = false;
  bool keyboardFocus_ = false;  // the focus came from the keyboard (or a program), not a click
};

class SidebarPane::Indicator : public QWidget {
 public:
  Indicator(SidebarPane* pane, QWidget* parent) : QWidget(parent), pane_(pane) {
    // The indicator covers the whole rows box, so without this it would take the clicks meant for
    // the rows below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The position is worked out at paint time, so animating the bar takes only a repaint and no
    // geometry change. An empty rectangle means that no valid destination is selected.
    const QRectF r = pane_->indicatorInRows();
    if (r.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedSuperellipsePath(r, CornerRadii{1.5, 1.5, 1.5, 1.5}), colorScheme(this)->primary.toQColor());
  }

 private:
  SidebarPane* pane_;
};

// The destination rows and the indicator over them, one box that scrolls
// as a whole, so the indicator moves with its row.
class SidebarPane::Rows : public View {
 public:
  explicit Rows(SidebarPane* pane) : View(nullptr), pane_(pane) {}
  QSizeF measure(const BoxConstraints& c) const override {
    const SidebarGeometry g = pane_->sizes();
    return c.constrain(QSizeF(c.maxWidth, g.pitch() * static_cast<double>(pane_->config().destinations.size())));
  }

 protected:
  // The rows take their width from this box, so they are placed again whenever it is resized.
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    pane_->placeRows();
  }

 private:
  SidebarPane* pane_;
};

// Scrolls the rows when they do not fit the pane's height, with no bar.
class SidebarPane::List : public ScrollView {
 public:
  List(SidebarPane* pane, Rows* rows) : ScrollView(pane) {
    new ScrollConfiguration(this, std::make_shared<HiddenBarScrollBehavior>());
    sliver_ = std::make_unique<WidgetSliver>(rows, this);
    setSlivers({sliver_.get()});
  }
  // The viewport holds a raw pointer to sliver_, which is destroyed before the ScrollView base.
  // Clearing the list first keeps it from reaching a dead sliver.
  ~List() override { viewport().setSlivers({}); }

 private:
  std::unique_ptr<WidgetSliver> sliver_;
};

// --- pane ------------------------------------------------------------------

SidebarPane::SidebarPane(QWidget* parent) : View(parent) {
  AnimationController::Options o;
  // Starting at the end value means the indicator is at rest until the first change of selection.
  o.value = 1;
  o.duration = sidebar::kIndicatorRun;
  indicator_ = std::make_unique<AnimationController>(this, o);
  // The guard is needed because indicatorView_ is made only with the first rows, in rebuildRows.
  indicator_->addListener([this] { if (indicatorView_) indicatorView_->update(); }, this);
  rowsBox_ = new Rows(this);
  list_ = new List(this, rowsBox_);
  list_->addScrollListener([this] { if (indicatorView_) indicatorView_->update(); }, this);
}

ScrollView* SidebarPane::list() const { return list_; }

// Scrolls by the least amount that shows the whole row. With pitch 44, offset 0 and a list 100
// high, row 2 spans 88 to 132, so the list jumps to 32; a row already in view moves nothing.
void SidebarPane::reveal(int index) {
  if (!list_ || index < 0) return;
  const double pitch = sizes().pitch();
  const double top = index * pitch;
  const double bottom = top + pitch;
  const double offset = list_->position().pixels();
  const double extent = list_->height();
  if (top < offset) list_->jumpTo(top);
  else if (bottom > offset + extent) list_->jumpTo(bottom - extent);
}

// Computed afresh on each call, so a new text scale or rail width takes effect without a cache to
// reset. The cast is there because the context lookups take a non-const widget.
SidebarGeometry SidebarPane::sizes() const {
  return sidebar::geometryFor(config_.sizeWidth, subheadlineGrowth(const_cast<SidebarPane*>(this)));
}

// Runs on every tick of an expansion, so it must be cheap and leave a running indicator alone when
// the selection is unchanged. Rows are rebuilt only when the number of destinations changes; new
// labels or glyphs are picked up from config_ on repaint. The comparison has to come before the
// move overwrites the old config.
void SidebarPane::configure(Config config) {
  const bool rowsChanged = config.destinations.size() != config_.destinations.size() || rows_.empty();
  const int newSelected = config.selectedIndex;
  config_ = std::move(config);
  // A change during a run starts again from the previously selected row, not from where the bar is
  // at that moment. With nothing selected before, the bar appears in place, since from_ then
  // equals the target.
  if (shownSelected_ >= 0 && newSelected != shownSelected_) {
    from_ = shownSelected_;
    indicator_->setValue(0);
    indicator_->setDuration(motionDuration(this, sidebar::kIndicatorRun));
    indicator_->forward();
  } else if (shownSelected_ < 0) {
    from_ = newSelected;
  }
  shownSelected_ = newSelected;
  if (rowsChanged) rebuildRows();
  // Tooltips follow the expansion: collapsed, moving or cut labels get one.
  for (std::size_t i = 0; i < tooltips_.size(); ++i) tooltips_[i]->setMessage(tooltipOf(static_cast<int>(i)));
  place();
  for (View* r : rows_) r->update();
  updateGeometry();
}

// Counts rows as rows_ does: 0 is the toggle and row 1 is destination 0. An empty result means
// that the row has no tooltip text.
QString SidebarPane::tooltipOf(int row) const {
  if (row == 0) {
    // Not placed yet (made before its parent): the texts come with the
    // parent, through dependenciesChanged.
    auto* texts = Scope<UiLocalizations>::nearest(this);
    if (!texts || !texts->value()) return {};
    const UiLocalizations& l = *texts->value();
    return config_.expanded ? l.showLess() : l.showMore();
  }
  const std::size_t i = static_cast<std::size_t>(row - 1);
  if (i >= config_.destinations.size()) return {};
  const QString& label = config_.destinations[i].label;
  const QFont font = textStyleOf(const_cast<SidebarPane*>(this), AppTextStyle::subheadline)
                         .toQFont(mediaSettingsOf(const_cast<SidebarPane*>(this)).textScale);
  const bool fits = QFontMetricsF(font).horizontalAdvance(label) <= sizes().labelWidth;
  return sidebar::rowNeedsTooltip(config_.expanded, config_.t, fits) ? label : QString();
}

void SidebarPane::rebuildRows() {
  // Hidden at once: until Qt deletes them they would still paint.
  for (View* r : rows_) {
    r->hide();
    // Deferred because a rebuild can be set off by the callback of the very row that is being
    // clicked.
    r->deleteLater();
  }
  rows_.clear();
  tooltips_.clear();
  // The toggle, at -1, is a child of the pane and stays put; destinations go into rowsBox_ and
  // scroll. It therefore lands in rows_[0], on which place and tooltipOf rely.
  for (int i = -1; i < static_cast<int>(config_.destinations.size()); ++i) {
    auto* row = new Row(this, i < 0 ? static_cast<QWidget*>(this) : rowsBox_, i);
    row->show();
    rows_.push_back(row);
    TooltipOptions options;
    options.excludeFromSemantics = i >= 0;
    tooltips_.push_back(new Tooltip(row, QString(), options));
  }
  if (!indicatorView_) indicatorView_ = new Indicator(this, rowsBox_);
  // The indicator outlives rebuilds, and newly made rows stack above it, so it has to be raised
  // each time.
  indicatorView_->raise();
  indicatorView_->show();
  // New rows join the end of the window's tab chain, after the pages made
  // before them: Tab from the last row would go to a page's rows and skip
  // its bar. They keep the sidebar's place instead.
  std::vector<QWidget*> stops;
  for (View* r : rows_)
    if ((r->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) stops.push_back(r);
  placeInTabOrderAfter(this, stops);
}

QRectF SidebarPane::indicatorInRows() const {
  const int n = static_cast<int>(config_.destinations.size());
  // This also returns early for an empty list, so the clamp below never gets an upper bound of -1.
  if (config_.selectedIndex < 0 || config_.selectedIndex >= n) return {};
  const SidebarGeometry g = sizes();
  // The old row may be gone: with from_ at 5 and three destinations left, the bar starts from row
  // 2.
  const int from = std::clamp(from_, 0, n - 1);
  const auto [top, bottom] = sidebar::indicatorSpan(from, config_.selectedIndex, g.pitch(), indicator_->value());
  const QRectF bar(g.inset, top, 3, bottom - top + 16);
  return dock::fromStartEdge(bar, rowsBox_->width(), layoutDirection() == Qt::RightToLeft);
}

QRectF SidebarPane::indicatorRect() const {
  const QRectF r = indicatorInRows();
  if (r.isEmpty()) return r;
  // Converts from the scrolled rows box to the pane: adds the list's top and takes off the scroll
  // offset.
  return r.translated(0, sidebar::listTop(sizes()) - list_->position().pixels());
}

void SidebarPane::place() {
  const SidebarGeometry g = sizes();
  const int pitch = static_cast<int>(std::round(g.pitch()));
  // The toggle sits at the start edge.
  const int toggleWidth = static_cast<int>(std::ceil(g.railWidth));
  const int toggleX = layoutDirection() == Qt::RightToLeft ? width() - toggleWidth : 0;
  if (!rows_.empty()) rows_[0]->setGeometry(toggleX, 4, toggleWidth, pitch);
  placeRows();
  const int top = static_cast<int>(std::round(sidebar::listTop(g)));
  const QRect listArea(0, top, width(), std::max(0, height() - top - 4));
  // Setting an unchanged geometry causes no resize, yet the row count or pitch may have changed
  // the content's height, so the list is then laid out explicitly.
  if (list_->geometry() != listArea) list_->setGeometry(listArea);
  else list_->relayout();
}

void SidebarPane::placeRows() {
  const SidebarGeometry g = sizes();
  const int pitch = static_cast<int>(std::round(g.pitch()));
  // Each top is rounded from the exact pitch so that errors do not add up: at 44.5 the rows start
  // at 0, 45, 89 and 134. A rounded pitch of 45 would put the last at 135, away from the indicator
  // and the offsets in reveal.
  for (std::size_t i = 1; i < rows_.size(); ++i)
    rows_[i]->setGeometry(0, static_cast<int>(std::round(static_cast<double>(i - 1) * g.pitch())), rowsBox_->width(), pitch);
  if (indicatorView_) indicatorView_->setGeometry(rowsBox_->rect());
}

QSizeF SidebarPane::measure(const BoxConstraints& constraints) const {
  const SidebarGeometry g = sizes();
  // The final 4 is the bottom margin that place also leaves under the list.
  const double h = sidebar::listTop(g) + g.pitch() * static_cast<double>(config_.destinations.size()) + 4;
  return constraints.constrain(QSizeF(sidebar::paneWidth(g, config_.t), h));
}

void SidebarPane::layoutChildren() { place(); }

// The pane draws no background of its own; under the floating copy, SidebarOverlay paints the
// surface.
void SidebarPane::paintEvent(QPaintEvent*) {}

// Both the toggle's position and the mirrored painting depend on the direction, so a change needs
// placement as well as repainting.
void SidebarPane::changeEvent(QEvent* event) {
  View::changeEvent(event);
  if (event->type() != QEvent::LayoutDirectionChange) return;
  place();
  for (View* r : rows_) r->update();
  if (indicatorView_) indicatorView_->update();
}

// --- sidebar ---------------------------------------------------------------

NavigationSidebar::NavigationSidebar(QWidget* parent) : View(parent), pane_(new SidebarPane(this)) {
  AnimationController::Options o;
  o.duration = sidebar::kExpansion;
  inPlace_ = std::make_unique<AnimationController>(this, o);
  inPlace_->addListener([this] { syncPane(); }, this);
  overlayExpansion_ = std::make_unique<AnimationController>(this, o);
  overlayExpansion_->addListener([this] { if (overlay_) overlay_->sync(overlayProgress()); }, this);
  // Removes the floating copy once its closing animation has run out, so it stays visible while it
  // shrinks.
  overlayExpansion_->addStatusListener([this](AnimationStatus s) {
    if (s == AnimationStatus::dismissed) hideIfDismissed();
  }, this);
  syncPane();
}

NavigationSidebar::~NavigationSidebar() {
  // The copy is a child of the window, not of this sidebar, so it would otherwise outlive its
  // owner.
  if (overlay_) overlay_->deleteLater();
}

double NavigationSidebar::expansion() const {
  static const CurvePtr curve = std::make_shared<Cubic>(0.2, 0, 0, 1);
  return curve->transform(inPlace_->value());
}

// The width the sidebar is heading for, whatever the animation's progress; measure gives the
// current one.
double NavigationSidebar::settledWidth() const { return sidebar::paneWidth(pane_->sizes(), expanded_ ? 1 : 0); }

double NavigationSidebar::overlayProgress() const {
  static const CurvePtr curve = std::make_shared<Cubic>(0.2, 0, 0, 1);
  return curve->transform(overlayExpansion_->value());
}

void NavigationSidebar::setDestinations(std::vector<SidebarDestination> destinations) {
  destinations_ = std::move(destinations);
  syncPane();
}

void NavigationSidebar::setSelectedIndex(int index) {
  if (index == selectedIndex_) return;
  selectedIndex_ = index;
  syncPane();
}

void NavigationSidebar::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  // Set before the animation starts, as its ticks read it through syncPane.
  expanded_ = expanded;
  inPlace_->setDuration(motionDuration(this, sidebar::kExpansion));
  if (expanded) inPlace_->forward();
  else inPlace_->reverse();
  syncPane();
}

void NavigationSidebar::setOnToggle(std::function<void()> onToggle) {
  const bool nowInPlace = onToggle != nullptr;
  onToggle_ = std::move(onToggle);
  // Switching to a host that expands in place removes a floating copy now.
  if (nowInPlace && overlay_) {
    // The copy shrinks to rail width at once and is removed after the frame. hideIfDismissed does
    // nothing if it has gone by then or is open again.
    overlayExpansion_->setValue(0);
    QPointer<NavigationSidebar> self(this);
    FrameScheduler::instance().addPostFrameCallback([self](Duration) {
      if (self) self->hideIfDismissed();
    }, this);
  }
}

void NavigationSidebar::setSizeWidth(double width) {
  sizeWidth_ = width;
  syncPane();
}

// The one place where state reaches the panes; setters and ticks all end here. The callbacks hold
// a QPointer because a row runs a copy of them, which can outlast the sidebar.
void NavigationSidebar::syncPane() {
  SidebarPane::Config c;
  c.t = expansion();
  c.sizeWidth = sizeWidth_;
  c.expanded = expanded_;
  c.destinations = destinations_;
  c.selectedIndex = selectedIndex_;
  QPointer<NavigationSidebar> self(this);
  c.onSelect = [self](int i) {
    if (self && self->onSelected) self->onSelected(i);
  };
  c.onToggle = [self] {
    if (self) self->handleToggle();
  };
  pane_->configure(std::move(c));
  const double w = sidebar::paneWidth(pane_->sizes(), expansion());
  // Rounded up so that a fractional width does not cut the pane's last pixel column.
  pane_->setGeometry(0, 0, static_cast<int>(std::ceil(w)), height());
  updateGeometry();
  // Reports only real changes. The width is stored before the call because the listener may resize
  // the sidebar, which comes back here through resizeEvent; the second pass then finds it
  // unchanged and stops.
  if (w != lastWidth_) {
    lastWidth_ = w;
    if (onWidthChanged) onWidthChanged();
  }
  if (overlay_) overlay_->sync(overlayProgress());
}

void NavigationSidebar::toggle() { handleToggle(); }

// With a handler set, the sidebar changes nothing itself and the host is expected to call
// setExpanded. Otherwise the toggle opens or closes the floating copy.
void NavigationSidebar::handleToggle() {
  if (onToggle_) {
    onToggle_();
    return;
  }
  const AnimationStatus s = overlayExpansion_->status();
  if (overlay_ && (s == AnimationStatus::forward || s == AnimationStatus::completed)) {
    closeOverlay();
    return;
  }
  // A copy that is still closing is kept: showOverlay returns early and forward turns the
  // animation round from its current value.
  showOverlay();
  overlayExpansion_->setDuration(motionDuration(this, sidebar::kExpansion));
  overlayExpansion_->forward();
}

void NavigationSidebar::showOverlay() {
  if (overlay_) return;
  QWidget* host = window();
  overlay_ = new SidebarOverlay(this, host);
  overlay_->setGeometry(host->rect());
  overlay_->show();
  overlay_->raise();
  // Must precede the focus step, since the new pane gets its rows only from this first configure.
  overlay_->sync(overlayProgress());
  const auto& rows = overlay_->pane()->rows();
  // Row 1 is the first destination. The reason given is not a mouse one, so the row shows its
  // focus ring. With no destinations the overlay takes focus itself, so that Escape still reaches
  // it.
  if (rows.size() > 1) rows[1]->setFocus(Qt::OtherFocusReason);
  else overlay_->setFocus(Qt::OtherFocusReason);
}

void NavigationSidebar::closeOverlay() {
  if (!overlay_) return;
  overlayExpansion_->setDuration(motionDuration(this, sidebar::kExpansion));
  overlayExpansion_->reverse();
  // Covers a reverse that is over at once, such as one from 0. If the status listener has already
  // removed the copy, the call does nothing.
  if (overlayExpansion_->isDismissed()) hideIfDismissed();
}

void NavigationSidebar::hideIfDismissed() {
  if (!overlay_ || !overlayExpansion_->isDismissed()) return;
  SidebarOverlay* o = overlay_;
  // Cleared before hiding, as hiding can move focus and lead back into this class. Deletion is
  // deferred because the request may come from one of the copy's own event handlers.
  overlay_ = nullptr;
  o->hide();
  o->deleteLater();
}

QSizeF NavigationSidebar::measure(const BoxConstraints& constraints) const {
  return constraints.constrain(QSizeF(sidebar::paneWidth(pane_->sizes(), expansion()), constraints.maxHeight));
}

void NavigationSidebar::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  syncPane();
}

// A new theme, text set or text scale can alter colours, tooltips and row heights, so the whole
// pane is configured again.
void NavigationSidebar::dependenciesChanged() { syncPane(); }

// --- floating copy -----------------------------------------------------------

SidebarOverlay::SidebarOverlay(NavigationSidebar* owner, QWidget* host)
    : View(host), owner_(owner), pane_(new SidebarPane(this)) {
  setFocusPolicy(Qt::StrongFocus);
  // The copy lives in the window's overlay, away from the rail: it keeps the
  // look, texts and media settings of the place it came from.
  Theme::wrap(owner, this);
  setLayoutDirection(owner->layoutDirection());
  if (auto* texts = Scope<UiLocalizations>::nearest(owner); texts && texts->value())
    new Scope<UiLocalizations>(this, texts->value());
  new Scope<MediaSettings>(this, std::make_shared<const MediaSettings>(mediaSettingsOf(owner)));
  // Follows the window's size and the rail's place while it is shown.
  host->installEventFilter(this);
  owner->installEventFilter(this);
}

bool SidebarOverlay::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::Resize || type == QEvent::Move) {
    if (watched == parentWidget()) setGeometry(parentWidget()->rect());
    // Called directly because a move of the rail leaves the overlay's own size unchanged, so no
    // resize would arrive. The handler ignores its argument, which makes the null pointer fine.
    resizeEvent(nullptr);
  }
  return View::eventFilter(watched, event);
}

void SidebarOverlay::dismiss() {
  if (owner_) owner_->closeOverlay();
}

// Brings the copy up to date with its owner's data at the given progress. It is configured as
// expanded from the start, so its toggle's tooltip offers to show less even while it is still
// opening.
void SidebarOverlay::sync(double progress) {
  progress_ = progress;
  if (!owner_) return;
  SidebarPane::Config c;
  c.t = progress;
  c.sizeWidth = owner_->sizeWidth_;
  c.expanded = true;
  c.destinations = owner_->destinations_;
  c.selectedIndex = owner_->selectedIndex_;
  QPointer<NavigationSidebar> owner(owner_);
  c.onSelect = [owner](int i) {
    if (!owner) return;
    if (owner->onSelected) owner->onSelected(i);
    // Checked again because the selection callback may have destroyed the sidebar.
    if (owner) owner->closeOverlay();
  };
  c.onToggle = [owner] {
    if (owner) owner->closeOverlay();
  };
  pane_->configure(std::move(c));
  // Follows configure because the pane's width depends on the config just set. The full repaint
  // after it is needed since shadow and surface are drawn here, around the pane.
  resizeEvent(nullptr);
  update();
}

void SidebarOverlay::resizeEvent(QResizeEvent*) {
  if (!owner_) return;
  const QPoint origin = owner_->mapTo(parentWidget(), QPoint(0, 0));
  const int w = static_cast<int>(std::ceil(sidebar::paneWidth(pane_->sizes(), progress_)));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // In right-to-left text the right edges stay aligned and the pane grows leftwards: a rail at
  // 720, 80 wide, with a pane of 240 gives 720 + 80 - 240 = 560.
  const int x = rtl ? origin.x() + owner_->width() - w : origin.x();
  pane_->setGeometry(x, origin.y(), w, owner_->height());
}

void SidebarOverlay::paintEvent(QPaintEvent*) {
  if (!owner_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorSchemePtr scheme = colorScheme(this);
  const QRectF pane = QRectF(pane_->geometry());
  QPainterPath path;
  path.addRect(pane);
  BoxShadow shadow;
  shadow.color = scheme->shadow.withAlpha(0.2);
  shadow.offset = QPointF(0, 4);
  shadow.blurRadius = 8;
  paintBlurredShape(p, path, shadow);
  // Filled after the shadow, so the surface lies over the part of it that falls inside the pane.
  p.fillRect(pane, chromeSurface(*scheme).toQColor());
  p.fillRect(QRectF(pane.right() - 1, pane.top(), 1, pane.height()), scheme->outlineVariant.toQColor());
}

void SidebarOverlay::mousePressEvent(QMouseEvent* event) {
  // The barrier: a tap anywhere outside the pane closes the copy.
  if (!pane_->geometry().contains(event->position().toPoint())) dismiss();
  // Accepted inside the pane as well, so that a press on an empty spot between rows does not pass
  // on to the window behind.
  event->accept();
}

void SidebarOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  View::keyPressEvent(event);
}

}  // namespace quorvex::ui
