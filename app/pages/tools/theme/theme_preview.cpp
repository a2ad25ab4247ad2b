/*
 * Draws the animated phone miniature and builds the thumbnail choice groups. Setting changes reach
 * ThemeLivePreview through its cell bindings: follow() re-reads the cells, keeps what was shown as
 * the start of a blend or cross-fade, and starts the matching controller. A controller tick only
 * asks for a repaint, and painting takes a fresh MiniScreenSpec from currentSpec(). Taps on the
 * miniature bar and changes of the tab animation both end in select(), which moves the preview's
 * own page and writes no setting. The choice groups write nothing either: a tap goes out through
 * the callback given at construction.
 */
#include "app/pages/tools/theme/theme_preview.h"

#include "app/models/app_settings.h"
#include "app/pages/tools/tools_parts.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/theme_values.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/selection_marks.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace quorvex::pages {

namespace {

constexpr ui::Duration kBlend = std::chrono::milliseconds(300);
constexpr ui::Duration kCrossFade = std::chrono::milliseconds(300);
constexpr ui::Duration kSlideTime = std::chrono::milliseconds(300);
constexpr ui::Duration kFadeTime = std::chrono::milliseconds(220);
constexpr double kCardRadius = 28;

ui::ColorSchemePtr previewScheme(state::Container& cells) {
  const state::Brightness b = cells.read(state::currentBrightnessProvider);
  return cells.read(state::genColorSchemeProvider(state::SchemeRequest{b, {}, {}}));
}

// Paints one picture as a layer at `opacity`.
void paintPictureLayer(QPainter& p, const QRectF& at, const MiniScreenSpec& spec, double opacity) {
  // A fully opaque picture is painted straight onto the target; only a partly transparent one pays
  // for an image of its own.
  if (opacity >= 1.0) {
    p.save();
    p.translate(at.topLeft());
    paintMiniScreen(p, at.size(), spec);
    p.restore();
    return;
  }
  if (opacity <= 0.0) return;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // The picture is drawn whole and then faded, so overlapping shapes do not show through each
  // other. The image is sized in device pixels: at a ratio of 2 a 100 by 200 picture gets 200 by
  // 400. At least 1 by 1 is kept because a painter cannot open on a null image.
  QImage layer((at.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the image is drawn below.
    QPainter lp(&layer);
    paintMiniScreen(lp, at.size(), spec);
  }
  p.save();
  p.setOpacity(opacity);
  p.drawImage(at.topLeft(), layer);
  p.restore();
}

class Stretched : public ui::SingleChildView {
 public:
  explicit Stretched(QWidget* child) { setChild(child); }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    // With an unbounded width there is nothing to stretch to, so the ordinary measure applies.
    if (!constraints.hasBoundedWidth() || !child()) return SingleChildView::measure(constraints);
    const double w = constraints.maxWidth;
    // Minimum and maximum width are both w, so a header that needs 120 is still measured at 328
    // when 328 is offered.
    const QSizeF s = ui::measureWidget(child(), ui::BoxConstraints{w, w, 0, constraints.maxHeight});
    return constraints.constrain(QSizeF(w, s.height()));
  }
};

}  // namespace

QWidget* stretched(QWidget* child) { return new Stretched(child); }

// The blend and fade controllers start at 1, their finished end, and no previous page is set, so
// the first picture appears without a transition.
ThemeLivePreview::ThemeLivePreview(views::AppServices services, QWidget* parent)
    : View(parent),
      services_(services),
      slide_(this, {.value = 0, .duration = kSlideTime}),
      slideCurve_(ui::Curves::easeOut()),
      blend_(this, {.value = 1, .duration = kBlend}),
      fade_(this, {.value = 1, .duration = kCrossFade}) {
  state::Container& cells = services_.cells;
  toScheme_ = fromScheme_ = previewScheme(cells);
  const AppSettingProps& app = cells.read(state::appSettingProvider);
  floating_ = app.floatingNavigationBar;
  tabAnimation_ = app.tabAnimation;
  glass_ = cells.read(state::themeSettingProvider).liquidGlass != LiquidGlassMode::none;
  slide_.addListener([this] { update(); }, this);
  blend_.addListener([this] { update(); }, this);
  fade_.addListener([this] { update(); }, this);
  slide_.addStatusListener(
      [this](ui::AnimationStatus s) {
        // Only the newest run completes: its target is the page shown.
        if (s == ui::AnimationStatus::completed) {
          previousPage_.reset();
          update();
        }
      },
      this);
  // One generic handler serves all the sources, because follow() reads the cells again and ignores
  // the value passed in.
  auto refresh = [this](const auto&) { follow(); };
  bindings_.onChange(state::currentBrightnessProvider, refresh);
  bindings_.onChange(state::themeSettingProvider, refresh);
  bindings_.onChange(state::appSettingProvider, refresh);
  bindings_.hold(state::listenPlatformColors(cells, refresh));
  // A newly chosen tab animation is demonstrated at once by stepping to the next of four pages;
  // page 3 wraps to page 0.
  bindings_.onFieldChange(state::appSettingProvider, &AppSettingProps::tabAnimation,
                          [this](const TabAnimation&) { select((page_ + 1) % 4); });
}

// The handlers capture this, so they are dropped before the members they use are destroyed.
ThemeLivePreview::~ThemeLivePreview() { bindings_.clear(); }

void ThemeLivePreview::follow() {
  state::Container& cells = services_.cells;
  const ui::ColorSchemePtr next = previewScheme(cells);
  // Pointers are compared first, then contents, so an equal scheme in a new object starts no
  // blend. A null on one side only counts as a change.
  if (next != toScheme_ && !(next && toScheme_ && *next == *toScheme_)) {
    // Must be read before toScheme_ and the controller change: if a blend is halfway, the next one
    // starts from the mixed colours on screen instead of jumping.
    fromScheme_ = shownScheme();
    toScheme_ = next;
    blend_.forward(0);
  }
  const AppSettingProps& app = cells.read(state::appSettingProvider);
  tabAnimation_ = app.tabAnimation;
  const bool glass = cells.read(state::themeSettingProvider).liquidGlass != LiquidGlassMode::none;
  if (app.floatingNavigationBar != floating_ || glass != glass_) {
    // The old pair is saved before the flags are overwritten; paintEvent() needs it to draw the
    // picture that fades out.
    oldFlags_ = std::pair{floating_, glass_};
    floating_ = app.floatingNavigationBar;
    glass_ = glass;
    fade_.forward(0);
  }
  update();
}

// Outside a running blend the target is returned as it is; a missing start scheme also skips the
// mixing.
ui::ColorSchemePtr ThemeLivePreview::shownScheme() const {
  if (!blend_.isAnimating() || !fromScheme_) return toScheme_;
  return ui::ColorScheme::lerp(fromScheme_, toScheme_, blend_.value());
}

void ThemeLivePreview::select(int index) {
  if (index == page_) return;
  // Read from the cell and not from tabAnimation_, so the call does not depend on follow() having
  // run first.
  const bool fade = services_.cells.read(state::appSettingProvider).tabAnimation == TabAnimation::fade;
  slide_.setDuration(fade ? kFadeTime : kSlideTime);
  slideCurve_ = fade ? ui::Curves::easeInOut() : ui::Curves::easeOut();
  // The page being left is noted before page_ moves on. Choosing 2 while 0 to 1 still runs starts
  // a new run from 1 to 2, beginning at 0 again.
  previousPage_ = page_;
  page_ = index;
  tabAnimation_ = fade ? TabAnimation::fade : TabAnimation::slide;
  slide_.forward(0);
  update();
}

// Without a previous page there is no transition, and 1 stands for a page fully arrived; the
// completed listener gets there by clearing previousPage_.
double ThemeLivePreview::progress() const { return previousPage_ ? slideCurve_->transform(slide_.value()) : 1.0; }

MiniScreenSpec ThemeLivePreview::currentSpec() const {
  return {shownScheme(), floating_, glass_, page_, previousPage_, progress(), tabAnimation_};
}

// Centred across the widget with 24 above; the 48 that measure() adds to the picture's height
// leaves 24 below as well.
QRectF ThemeLivePreview::pictureRect() const {
  const double x = (width() - theme::kPreviewWidth) / 2;
  return QRectF(x, 24, theme::kPreviewWidth, theme::kPreviewHeight);
}

QSizeF ThemeLivePreview::measure(const ui::BoxConstraints& constraints) const {
  return constraints.constrain(QSizeF(constraints.maxWidth < ui::BoxConstraints::kInfinity ? constraints.maxWidth : 360,
                                      theme::kPreviewHeight + 48));
}

void ThemeLivePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::ColorSchemePtr own = ui::colorScheme(this);
  const QRectF card = QRectF(rect()).adjusted(16, 0, -16, 0);
  p.fillPath(ui::roundedSuperellipsePath(card, ui::AppRadius::all(kCardRadius)),
             ui::colorOf(ui::raisedSurfaceLevel(this), *own).toQColor());
  const QRectF at = pictureRect();
  // The clip is set before either picture is drawn, so both layers of a cross-fade keep the
  // rounded corners.
  p.setClipPath(ui::roundedSuperellipsePath(at, ui::AppRadius::all(kCardRadius)));
  const MiniScreenSpec spec = currentSpec();
  // Both pictures share the blended colours and the page transition and differ only in the two
  // flags. At a fade value of 0.25 the old one has opacity 0.75 and the new one 0.25.
  if (fade_.isAnimating() && oldFlags_) {
    MiniScreenSpec old = spec;
    old.floating = oldFlags_->first;
    old.glass = oldFlags_->second;
    paintPictureLayer(p, at, old, 1 - fade_.value());
    paintPictureLayer(p, at, spec, fade_.value());
  } else {
    paintPictureLayer(p, at, spec, 1);
  }
}

void ThemeLivePreview::mousePressEvent(QMouseEvent* event) {
  const QRectF at = pictureRect();
  // The hit test uses the geometry of the current bar style, in coordinates relative to the
  // picture. A press outside the bar's cells goes to the base class.
  pressedCell_ = theme::barCellAt(theme::miniGeometry(at.size(), floating_), event->position() - at.topLeft());
  if (pressedCell_) event->accept();
  else View::mousePressEvent(event);
}

void ThemeLivePreview::mouseReleaseEvent(QMouseEvent* event) {
  const QRectF at = pictureRect();
  const auto cell = theme::barCellAt(theme::miniGeometry(at.size(), floating_), event->position() - at.topLeft());
  // A tap counts only when press and release hit the same cell. pressedCell_ is tested first
  // because two empty values compare equal, and *cell would then be read without a value.
  if (pressedCell_ && cell == pressedCell_) {
    pressedCell_.reset();
    event->accept();
    select(*cell);
    return;
  }
  pressedCell_.reset();
  View::mouseReleaseEvent(event);
}

void ThemeLivePreview::mouseMoveEvent(QMouseEvent* event) {
  const QRectF at = pictureRect();
  if (theme::barCellAt(theme::miniGeometry(at.size(), floating_), event->position() - at.topLeft()))
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  View::mouseMoveEvent(event);
}

// ---- choice groups ----

PreviewChoiceGroupBase::PreviewChoiceGroupBase(ui::Info info, std::vector<PreviewChoiceRow> rows,
                                               std::optional<std::size_t> selected,
                                               std::function<void(std::size_t)> onTap, QWidget* parent)
    : View(parent), rows_(std::move(rows)), selected_(selected), onTap_(std::move(onTap)) {
  std::vector<QWidget*> items;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    auto* thumb = new MiniScreenThumb(rows_[i].thumb);
    thumbs_.push_back(thumb);
    // An empty selected_ equals no index, so no row is marked when the value matches none of the
    // choices.
    const bool on = selected_ == i;
    ui::DecorationListItem::Args args;
    args.title = toolsText(rows_[i].label);
    args.leading = thumb;
    args.trailing = on ? new ui::SelectionCheck() : nullptr;
    args.selected = on;
    args.onTap = [this, i] { tap(i); };
    auto* row = new ui::DecorationListItem(std::move(args));
    rowWidgets_.push_back(row);
    items.push_back(row);
  }
  auto* group = ui::generateGroup(std::move(items));
  column_ = new ToolsColumn({stretched(new ui::InfoHeader(std::move(info))), new ToolsColumn({group}, QMarginsF(16, 8, 16, 0))},
                            QMarginsF(), this);
}

void PreviewChoiceGroupBase::tap(std::size_t index) {
  if (index >= rows_.size() || !onTap_) return;
  // The handler is copied before the call because it may change a setting that gets this group
  // replaced; the copy lives on the stack until the call returns.
  auto call = onTap_;
  call(index);
}

QSizeF PreviewChoiceGroupBase::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(column_, constraints);
}

void PreviewChoiceGroupBase::layoutChildren() { column_->setGeometry(rect()); }

}  // namespace quorvex::pages
