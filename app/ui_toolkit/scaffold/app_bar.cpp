#include "app/ui_toolkit/scaffold/app_bar.h"

#include "app/ui_toolkit/accessible_node.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/single_child_view.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/indicators/loading_bar.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/scaffold/bar_item_presence.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"
#include "app/ui_toolkit/typography.h"

#include <QEvent>
#include <QResizeEvent>
#include <QLinearGradient>
#include <QApplication>
#include <QCursor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

constexpr double kActionGap = 8;

bool hasViewScope(const QWidget* context) { return ScopeBase::find(context, typeid(ViewScope)) != nullptr; }

bool mobileAt(QWidget* context) { return hasViewScope(context) && ViewScope::isMobileOf(context); }

// Keeps the bar's content clear of window buttons the platform draws over
// the window. This app draws its own, so the size is zero and the child
// passes through.
class WindowControlsClearance : public SingleChildView {
 public:
  explicit WindowControlsClearance(QWidget* parent) : SingleChildView(parent) {}

 protected:
  // The bar deletes the content it replaces itself.
  void releaseChild(QWidget*) override {}
  void layoutChildren() override { place(); }
  void dependenciesChanged() override { place(); }

 private:
  bool fillsWindow() {
    Navigator* root = Navigator::root();
    Route* route = Route::of(this);
    return route && route->opaque() && !route->isFirst() && route->navigator() == root;
  }
  void place() {
    if (!child()) return;
    const QSizeF controls = hasViewScope(this) ? ViewScope::windowControlsOf(this) : QSizeF();
    if (!(controls.width() > 0) || !(controls.height() > 0) || !fillsWindow()) {
      child()->setGeometry(rect());
      return;
    }
    MediaData data = mediaDataOf(this);
    data.padding.setLeft(std::max(data.padding.left(), controls.width()));
    placeMediaData(child(), data);
    child()->setGeometry(rect());
  }
};

// Lays the title out with an unbounded height at a text scale of at most
// 1.34, under the title style.
class AppBarTitleBox : public View, public AccessibleNode {
 public:
  AppBarTitleBox(QWidget* title, QWidget* parent) : View(parent), title_(title) {
    installNodeAccessibility();
    title->setParent(this);
    title->show();
  }
  QWidget* title() const { return title_; }
  // The page's heading, named by the title's text.
  QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
  std::optional<QString> accessibleText(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !title_) return std::nullopt;
    if (const auto* text = dynamic_cast<const StyledText*>(title_.data())) return text->text();
    // By type: the text view has no meta-object of its own, so findChild<>
    // would take any view for it.
    for (const QWidget* w : title_->findChildren<QWidget*>())
      if (const auto* text = dynamic_cast<const StyledText*>(w)) return text->text();
    return title_->accessibleName();
  }
  QSizeF measure(const BoxConstraints& c) const override {
    if (!title_) return c.constrain(QSizeF(0, 0));
    return measureWidget(title_, BoxConstraints{c.minWidth, c.maxWidth, 0, BoxConstraints::kInfinity});
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    if (title_) title_->setGeometry(rect());
  }

 private:
  QPointer<QWidget> title_;
};

// The row of actions, minimal width, laid out left to right.
class ActionsRow : public View {
 public:
  explicit ActionsRow(QWidget* parent) : View(parent) {}
  void setActions(const std::vector<QWidget*>& actions) {
    actions_.clear();
    for (QWidget* a : actions) {
      a->setParent(this);
      a->show();
      actions_.push_back(a);
    }
  }
  QSizeF measure(const BoxConstraints& c) const override {
    double w = 0, h = 0;
    for (const auto& a : actions_) {
      if (!a) continue;
      const QSizeF s = measureWidget(a, BoxConstraints{0, BoxConstraints::kInfinity, 0, c.maxHeight});
      w += s.width();
      h = std::max(h, s.height());
    }
    return c.constrain(QSizeF(w, h));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    place();
  }
  bool event(QEvent* e) override {
    // An action measured anew: its neighbours move and the bar learns the row's width.
    if (e->type() == QEvent::LayoutRequest) {
      place();
      updateGeometry();
    }
    return View::event(e);
  }

 private:
  void place() {
    double x = 0;
    for (const auto& a : actions_) {
      if (!a) continue;
      const QSizeF s = measureWidget(a, BoxConstraints{0, BoxConstraints::kInfinity, 0, double(height())});
      a->setGeometry(QRectF(x, (height() - s.height()) / 2, s.width(), s.height()).toRect());
      x += s.width();
    }
  }
  std::vector<QPointer<QWidget>> actions_;
};

// What hangs below a floating bar: the scrim's tail, the loading line.
class BarTail : public QWidget {
 public:
  BarTail() { setAttribute(Qt::WA_TransparentForMouseEvents); }
  double header = 0;
  bool floating = true;
  QColor scrim;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!floating || !scrim.isValid()) return;
    // The header is backed in full (FloatingHeader): the scrim fades out
    // below it, over the extension only.
    const double ext = ScaffoldBar::kScrimExtension;
    QLinearGradient gradient(0, -header, 0, ext);
    for (const ScrimStop& stop : floatingHeaderScrim(header, 1.0, ext)) {
      QColor c = scrim;
      c.setAlphaF(static_cast<float>(stop.alpha));
      gradient.setColorAt(std::clamp(stop.at, 0.0, 1.0), c);
    }
    QPainter(this).fillRect(rect(), gradient);
  }
};

}  // namespace

bool isCompactBar(QWidget* context, bool isMobile) {
  if (isMobile) return true;
  const auto sheet = SheetProvider::maybeOf(context);
  return sheet && sheet->type != SheetType::page;
}

double appBarLeadingWidth(bool compact) { return sideOf(TonalButtonSize::bar) + 2 * (compact ? 16 : 20); }

double tapPaddingOf(QWidget* context) {
  const ThemePtr theme = Theme::peek(context);
  return theme && theme->tapTargetSize() == TapTargetSize::padded ? 4 : 0;
}

double appBarActionEdgeSpaceOf(AppBarActionEdge edge, QWidget* context, bool isMobile) {
  if (edge == AppBarActionEdge::container) return isCompactBar(context, isMobile) ? 16 : 20;
  return (isMobile ? 4 : 8) - tapPaddingOf(context);
}

SizedBox::SizedBox(double width, double height, QWidget* parent) : View(parent), width_(width), height_(height) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF SizedBox::measure(const BoxConstraints& c) const { return c.constrain(QSizeF(width_, height_)); }

ActionEdgeGap::ActionEdgeGap(AppBarActionEdge edge, QWidget* parent) : View(parent), edge_(edge) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

double ActionEdgeGap::space() const {
  auto* self = const_cast<ActionEdgeGap*>(this);
  return appBarActionEdgeSpaceOf(edge_, self, mobileAt(self));
}

QSizeF ActionEdgeGap::measure(const BoxConstraints& c) const { return c.constrain(QSizeF(space(), 0)); }

void ActionEdgeGap::dependenciesChanged() {
  updateGeometry();
  if (parentWidget()) notifyDependenciesChanged(parentWidget());
}

std::vector<QWidget*> separatedBy(std::vector<QWidget*> views, const std::function<QWidget*()>& separator) {
  std::vector<QWidget*> out;
  out.reserve(views.empty() ? 0 : views.size() * 2 - 1);
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i > 0) out.push_back(separator());
    out.push_back(views[i]);
  }
  return out;
}

std::vector<QWidget*> genActions(std::vector<QWidget*> views) {
  std::vector<QWidget*> out = separatedBy(std::move(views), [] { return new SizedBox(kActionGap, 0); });
  out.push_back(new ActionEdgeGap(AppBarActionEdge::container));
  return out;
}

SystemBarStyle overlayStyleOn(const Color& color) {
  const double l = color.computeLuminance() + 0.05;
  return SystemBarStyle{l * l > 0.15, kTransparent};
}

// ---- AppBarActionButton ----

namespace {

QWidget* actionChild(const IconButtonData& data, QWidget* icon) {
  if (data.isLoading) {
    delete icon;
    auto* spinner = new ActivityIndicator(false);
    spinner->setSize(iconSizeOf(TonalButtonSize::bar));
    return spinner;
  }
  QWidget* glyph = icon ? icon : new GlyphIcon(data.glyph);
  return new BarItemGlyph(glyph);
}

IconButtonArgs actionArgs(const IconButtonData& data) {
  IconButtonArgs args;
  if (!data.isLoading) args.onPressed = data.onPressed;
  args.isSelected = data.isSelected;
  args.tooltip = data.tooltip;
  return args;
}

}  // namespace

AppBarActionButton::AppBarActionButton(IconButtonData data, QWidget* icon, QWidget* parent)
    : IconButton(actionChild(data, icon), actionArgs(data), parent), data_(std::move(data)), spinner_(data_.isLoading) {
  restyleSelection();
}

void AppBarActionButton::restyleSelection() {
  if (!data_.isSelected) return;
  const ThemePtr theme = Theme::peek(this);
  if (!theme) return;
  const ColorScheme& scheme = *theme->colorScheme();
  const bool glass = TonalButtonTheme::glassOf(this);
  selectedFill_ = glass ? std::nullopt : std::optional<Color>(scheme.primary);
  ButtonStyleFromArgs args;
  args.backgroundColor = selectedFill_;
  auto next = std::make_shared<const ButtonStyle>(ButtonStyle::from(scheme.onPrimary, args));
  setStyle(next);
  // The bar's icon theme would win over the button's foreground otherwise.
  mergeIconTheme(this, GlyphIconTheme{scheme.onPrimary, std::nullopt, std::nullopt, std::nullopt});
}

bool AppBarActionButton::event(QEvent* e) {
  const bool r = IconButton::event(e);
  if (e->type() == QEvent::ParentChange) restyleSelection();
  return r;
}

// ---- AppBar ----

double appBarTitleScale(double textScale) { return std::clamp(std::isfinite(textScale) ? textScale : 1.0, 0.0, AppBar::kMaxTitleScale); }

double appBarTitleTop(double rowHeight, double titleHeight) { return (rowHeight - titleHeight) / 2; }

AppBar::AppBar(AppBarArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  if (args_.leading) {
    leadingBox_ = args_.leading;
    leadingBox_->setParent(this);
    leadingBox_->show();
  }
  if (args_.title) {
    titleBox_ = new AppBarTitleBox(args_.title, this);
    titleBox_->show();
  }
  if (!args_.actions.empty()) {
    auto* row = new ActionsRow(this);
    row->setActions(args_.actions);
    actionsRow_ = row;
    row->show();
  }
  styleSlots();
}

bool AppBar::compact() const {
  auto* self = const_cast<AppBar*>(this);
  return isCompactBar(self, mobileAt(self));
}

void AppBar::styleSlots() {
  const ThemePtr theme = Theme::of(this);
  if (!theme) return;
  const ColorScheme& scheme = *theme->colorScheme();
  TextStyle rowStyle = textStyleOf(this, AppTextStyle::subheadline);
  rowStyle.color = scheme.onSurface;
  if (rowStyle_) {
    rowStyle_->setStyle(rowStyle);
  } else {
    rowStyle_ = new DefaultTextStyle(this, rowStyle);
  }
  mergeIconTheme(this, GlyphIconTheme{scheme.onSurface, std::nullopt, 24, std::nullopt});
  if (titleBox_) {
    TextStyle title = args_.titleTextStyle.value_or([&] {
      TextStyle t = textStyleOf(this, AppTextStyle::title3);
      t.color = scheme.onSurface;
      return t;
    }());
    if (titleStyle_) {
      titleStyle_->setStyle(title);
    } else {
      titleStyle_ = new DefaultTextStyle(titleBox_, title);
    }
    MediaSettings settings = mediaSettingsOf(this);
    settings.textScale = appBarTitleScale(settings.textScale);
    if (!titleScale_) {
      titleScale_ = new Scope<MediaSettings>(titleBox_, std::make_shared<const MediaSettings>(settings));
    } else if (titleScale_->value()->textScale != settings.textScale ||
               titleScale_->value()->disableAnimations != settings.disableAnimations) {
      titleScale_->setValue(std::make_shared<const MediaSettings>(settings));
    }
  }
  if (actionsRow_) mergeIconTheme(actionsRow_, GlyphIconTheme{scheme.onSurfaceVariant, std::nullopt, 24, std::nullopt});
}

QRectF AppBar::rowRect() const {
  const MediaData media = mediaDataOf(const_cast<AppBar*>(this));
  const double h = toolbarHeight();
  const double left = media.padding.left();
  const double right = width() - media.padding.right();
  // At the bottom of the available space, never above the top safe area.
  const double top = std::max(height() - h, media.padding.top());
  return QRectF(left, top, std::max(0.0, right - left), h);
}

SystemBarStyle AppBar::overlayStyle() {
  if (args_.systemOverlayStyle) return *args_.systemOverlayStyle;
  const ThemePtr theme = Theme::of(this);
  return overlayStyleOn(theme ? theme->colorScheme()->surface : kWhite);
}

QSizeF AppBar::measure(const BoxConstraints& c) const { return c.constrain(QSizeF(c.maxWidth, toolbarHeight())); }

void AppBar::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  layoutRow();
}

bool AppBar::event(QEvent* e) {
  // An action measuring anew (a status button narrowing after its fade):
  // the row and the title are placed again within the same bar.
  if (e->type() == QEvent::LayoutRequest) layoutRow();
  return View::event(e);
}

void AppBar::layoutRow() {
  const QRectF row = rowRect();
  const double spacing = args_.titleSpacing.value_or(16);
  double start = row.left();
  double end = row.right();
  if (leadingBox_) {
    const double w = appBarLeadingWidth(compact());
    leadingBox_->setGeometry(QRectF(row.left(), row.top(), w, row.height()).toRect());
    start += w;
  }
  if (actionsRow_) {
    const QSizeF s = measureWidget(actionsRow_, BoxConstraints{0, row.width(), 0, row.height()});
    actionsRow_->setGeometry(QRectF(row.right() - s.width(), row.top(), s.width(), row.height()).toRect());
    end -= s.width();
  }
  if (titleBox_) {
    const double lo = start + (leadingBox_ ? 0 : spacing);
    const double hi = end - spacing;
    const double avail = std::max(0.0, hi - lo);
    const QSizeF s = titleBox_->measure(BoxConstraints{0, avail, 0, BoxConstraints::kInfinity});
    double x = lo;
    if (args_.centerTitle) x = std::clamp(row.center().x() - s.width() / 2, lo, std::max(lo, hi - s.width()));
    titleBox_->setGeometry(QRectF(x, row.top() + appBarTitleTop(row.height(), s.height()), s.width(), s.height()).toRect());
  }
  clipSlots(row.toAlignedRect());
}

void AppBar::clipSlots(const QRect& row) {
  // The slots are the bar's own children, so the row's clip is a mask on
  // each of them; a rectangle needs no antialiasing.
  for (QWidget* slot : {leadingBox_, static_cast<QWidget*>(titleBox_), actionsRow_}) {
    if (!slot) continue;
    if (args_.clipBehavior == Clip::none) {
      if (!slot->mask().isEmpty()) slot->clearMask();
      continue;
    }
    const QRect visible = row.intersected(slot->geometry()).translated(-slot->pos());
    // An empty mask means none: a slot wholly outside keeps a pixel off itself.
    slot->setMask(visible.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(visible));
  }
}

void AppBar::dependenciesChanged() {
  styleSlots();
  // The slots take their new style first: the title is measured in it.
  View::dependenciesChanged();
  QResizeEvent e(size(), size());
  resizeEvent(&e);
}

// ---- ScaffoldBar ----

ScaffoldBar::ScaffoldBar(ScaffoldBarArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  auto* clearance = new WindowControlsClearance(nullptr);
  holder_ = clearance;
  clearance->setParent(this);
  ensureHeader();
  auto* tail = new BarTail();
  tail->floating = !args_.compact;
  tail_ = tail;
  line_ = new LoadingBar(args_.loading && args_.loading->value(), tail);
  if (args_.loading)
    loadingListener_ = args_.loading->addListener([this] { line_->setActive(args_.loading->value()); }, this);
  if (args_.listenable) listener_ = args_.listenable->addListener([this] { rebuild(); }, this);
  rebuild();
  if (parent) placeTail();
}

// The listeners are guarded by this view; their notifiers may go first.
ScaffoldBar::~ScaffoldBar() { delete tail_.data(); }

// Depends on the theme: a change of theme (or the first real one, for a bar
// made before it was placed) comes back through dependenciesChanged.
Color ScaffoldBar::scrimColor() {
  if (args_.color) return *args_.color;
  return colorOf(SurfaceLevel::page, *Theme::of(this)->colorScheme());
}

void ScaffoldBar::setColor(std::optional<Color> color) {
  if (color == args_.color) return;
  args_.color = color;
  if (header_) header_->setScrim(scrimColor().toQColor());
  placeTail();
}

void ScaffoldBar::rebuild() {
  // The old content may be running the handler that asked for this (a
  // field in the bar typed in, or a press on one of its buttons, whose page
  // sets new bar items): then it goes once that has returned, out of sight
  // at once. Otherwise (a resize across a breakpoint) it goes now, which is
  // cheaper than a deferred deletion later in the frame.
  if (QWidget* old = content_) {
    const auto inside = [old](QWidget* w) { return w && (w == old || old->isAncestorOf(w)); };
    if (inside(QApplication::focusWidget()) || inside(QApplication::widgetAt(QCursor::pos()))) {
      old->hide();
      old->deleteLater();
    } else {
      delete old;
    }
  }
  content_ = args_.builder ? args_.builder(this) : nullptr;
  static_cast<WindowControlsClearance*>(holder_)->setChild(content_);
}

QSizeF ScaffoldBar::measure(const BoxConstraints& c) const {
  const double t = args_.compact ? 0 : mediaDataOf(const_cast<ScaffoldBar*>(this)).padding.top();
  return c.constrain(QSizeF(c.maxWidth, preferredHeight() + t));
}

void ScaffoldBar::placeTail() {
  QWidget* parent = parentWidget();
  if (!tail_ || !parent) return;
  auto* tail = static_cast<BarTail*>(tail_.data());
  if (tail->parentWidget() != parent) {
    tail->setParent(parent);
    tail->show();
  }
  tail->header = height();
  tail->scrim = scrimColor().toQColor();
  const int ext = args_.compact ? 3 : static_cast<int>(std::ceil(kScrimExtension));
  tail->setGeometry(x(), y() + height(), width(), ext);
  line_->setGeometry(0, 0, width(), 3);
  tail->raise();
  tail->update();
}

void ScaffoldBar::ensureHeader() {
  if (args_.compact) return;
  // The scrim's solid part follows the status bar; the header is cheap to
  // remake when that changes. Never from a resize event: Qt holds updates
  // off while it delivers pending resizes, and a widget made then would
  // keep that state.
  const double fraction = solidFraction(mediaDataOf(this).padding.top());
  if (header_ && fraction == headerFraction_) {
    header_->setScrim(scrimColor().toQColor());
    return;
  }
  headerFraction_ = fraction;
  holder_->setParent(this);
  delete header_;
  header_ = new FloatingHeader(holder_, scrimColor().toQColor(), fraction, kScrimExtension, this);
  header_->show();
  holder_->show();
  placeHeader();
}

void ScaffoldBar::placeHeader() {
  if (header_) {
    header_->place(rect());
    // The bar is only as tall as the header, and the tail beside it takes
    // the scrim's extension: no mask is needed to let presses through.
    header_->clearMask();
    holder_->setGeometry(0, 0, width(), height());
  } else {
    holder_->setGeometry(rect());
  }
}

void ScaffoldBar::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  placeHeader();
  placeTail();
}

void ScaffoldBar::moveEvent(QMoveEvent* e) {
  View::moveEvent(e);
  placeTail();
}

bool ScaffoldBar::event(QEvent* e) {
  const bool r = View::event(e);
  if (e->type() == QEvent::ParentChange) {
    ensureHeader();
    placeTail();
  }
  if (e->type() == QEvent::Show && tail_) tail_->show();
  if (e->type() == QEvent::Hide && tail_) tail_->hide();
  return r;
}

void ScaffoldBar::dependenciesChanged() {
  ensureHeader();
  placeTail();
  View::dependenciesChanged();
}

}  // namespace quorvex::ui
