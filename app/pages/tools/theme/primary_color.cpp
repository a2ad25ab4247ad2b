/*
 * Lets the user pick the theme's primary colour from a panel of swatches, change the palette
 * behind it, and mix a new colour in a sheet. The settings cells are the source of truth: a tap or
 * menu action writes a changed ThemeProps through update(), the change notifies the item, and a
 * scheduled rebuild() pushes the new state down into the panel. The sheet works on its own
 * ColorValue, which ties palette, hex field and miniatures together, and nothing reaches the
 * settings until it is confirmed. Confirming closes the sheet first and delivers the colour
 * afterwards, so the callbacks must not depend on the sheet being alive.
 */
#include "app/pages/tools/theme/primary_color.h"

#include "app/features/theme/theme_choices.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/tools/theme/mini_screen.h"
#include "app/pages/tools/theme/theme_glyphs.h"
#include "app/pages/tools/theme/theme_items.h"
#include "app/pages/tools/tools_parts.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/theme_values.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/sheets/snap_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/views/app_glyphs.h"
#include "app/views/list_item.h"
#include "app/views/scaffold.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

const AppLocalizations& colorTexts() { return currentAppLocalizations(); }
QColor swatchQColor(const ui::Color& c) { return c.toQColor(); }

// The glyph painter gets a size but no position, so the painter's origin is moved to the box and
// put back afterwards.
void paintGlyphAt(QPainter& p, const ui::GlyphPtr& glyph, QRectF box, const ui::Color& color) {
  p.save();
  p.translate(box.topLeft());
  ui::GlyphPainter(glyph, 0, color).paint(p, box.size());
  p.restore();
}

// The ease-out-back curve: overshoots a little, then settles.
const ui::CurvePtr& easeOutBack() {
  static const ui::CurvePtr c = std::make_shared<ui::Cubic>(0.175, 0.885, 0.32, 1.275);
  return c;
}

constexpr double kSwatch = theme::kSwatchSize;

QString colorStyleLabel(const ColorStyle& style) {
  const AppLocalizations& t = colorTexts();
  switch (style) {
    case ColorStyle::vivid: return t.vividStyle();
    case ColorStyle::tinted: return t.tintedStyle();
    case ColorStyle::soft: return t.softStyle();
    case ColorStyle::monochrome: return t.monochromeScheme();
  }
  // Reached when the value matches no enumerator, such as a stored number cast to the enum; the
  // label then falls back to vivid.
  return t.vividStyle();
}

// A round 44 x 44 target that runs its action on a click inside.
class RoundButton : public ui::View {
 public:
  using View::View;
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(kSwatch, kSwatch)); }

 protected:
  virtual void activate() = 0;
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      pressed_ = true;
      e->accept();
      update();
      return;
    }
    View::mousePressEvent(e);
  }
  // The pressed state is cleared whether or not the release counts, so dragging off the button and
  // letting go removes the highlight without running the action. activate() comes last because the
  // action may change the widgets around the button; nothing here touches members after it.
  void mouseReleaseEvent(QMouseEvent* e) override {
    const bool was = pressed_;
    pressed_ = false;
    update();
    if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
      e->accept();
      activate();
      return;
    }
    View::mouseReleaseEvent(e);
  }
  void paintPress(QPainter& p) {
    if (!pressed_) return;
    p.setPen(Qt::NoPen);
    p.setBrush(swatchQColor(ui::colorScheme(this)->onSurface.withAlpha(0.1)));
    p.drawEllipse(QRectF(rect()));
  }

 private:
  bool pressed_ = false;
};

class AddColorButton : public RoundButton {
 public:
  // The callback may be empty; activate() checks it before calling.
  explicit AddColorButton(std::function<void()> onPressed, QWidget* parent = nullptr)
      : RoundButton(parent), onPressed_(std::move(onPressed)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(colorTexts().add());
    setAccessibleName(colorTexts().add());
    setObjectName(QStringLiteral("addColor"));
  }

 protected:
  void activate() override {
    if (onPressed_) onPressed_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::ColorSchemePtr s = ui::colorScheme(this);
    // Drawn before the disc. The highlight fills the whole 44 wide target and the disc covers 6 to
    // 38, so a press shows mainly as a band 6 wide around the disc.
    paintPress(p);
    const QRectF disc(6, 6, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(swatchQColor(ui::colorOf(ui::raisedSurfaceLevel(this), *s)));
    p.drawEllipse(disc);
    paintGlyphAt(p, ThemeGlyphs::plus(), QRectF(12, 12, 20, 20), s->onSurface);
  }

 private:
  std::function<void()> onPressed_;
};

}  // namespace

// ---- swatch ----

ColorSwatch::ColorSwatch(std::optional<Int> color, ui::Color systemColor, bool selected, QString label,
                         std::function<void()> onTap, QWidget* parent)
    : View(parent),
      color_(color),
      system_(systemColor),
      selected_(selected),
      onTap_(std::move(onTap)),
      anim_(this, {.value = selected ? 1.0 : 0.0, .duration = std::chrono::milliseconds(200)}) {
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label);
  setToolTip(label);
  // The controller starts at 1 or 0 to match the initial selection, so a newly made swatch shows
  // its final look at once. Only later calls to setSelected() animate, and each step repaints
  // through this listener.
  anim_.addListener([this] { update(); }, this);
}

// Every drawing decision uses this colour, so the system swatch follows setSystemColor() while a
// fixed one ignores it.
ui::Color ColorSwatch::shownColor() const { return color_ ? ui::Color::fromArgb(*color_) : system_; }

// The panel calls this on every swatch at each refresh; the early return keeps an unchanged swatch
// from starting its animation again.
void ColorSwatch::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  if (selected)
    anim_.forward();
  else
    anim_.reverse();
}

void ColorSwatch::setSystemColor(ui::Color color) {
  if (color == system_) return;
  system_ = color;
  update();
}

void ColorSwatch::tap() {
  if (onTap_) onTap_();
}

QSizeF ColorSwatch::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(kSwatch, kSwatch)); }

// Accepting the press makes this widget the one that receives the matching release, which is where
// the tap happens. Other buttons go on to the base class.
void ColorSwatch::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    e->accept();
    return;
  }
  View::mousePressEvent(e);
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* e) {
  // Qt sends the release to the widget that took the press, even when the pointer has left it, so
  // the position must be checked for a drag off to cancel the tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    e->accept();
    tap();
    return;
  }
  View::mouseReleaseEvent(e);
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::ColorSchemePtr s = ui::colorScheme(this);
  const ui::Color shown = shownColor();
  const double t = anim_.value();
  const QPointF centre(kSwatch / 2, kSwatch / 2);
  // The ring fades in with the animation. Its radius is 22 - 1.25 = 20.75 and its pen 2.5 wide, so
  // it covers 19.5 to 22: flush with the edge of the target and 3.5 clear of the disc of radius
  // 16.
  if (t > 0) {
    p.setPen(QPen(swatchQColor(shown.withAlpha(shown.alpha * std::clamp(t, 0.0, 1.0))), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, kSwatch / 2 - 1.25, kSwatch / 2 - 1.25);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(swatchQColor(shown));
  p.drawEllipse(centre, 16, 16);
  if (!color_) {
    // The eyedropper badge at the bottom right.
    const QRectF badge(kSwatch - 20, kSwatch - 20, 20, 20);
    // The system swatch sits directly in the panel, without a menu region around it, so its
    // parent's level gives the panel's own fill. The outer circle therefore looks like a gap cut
    // out of the disc, and the inner one, 2 smaller on each side, is one level higher.
    p.setBrush(swatchQColor(ui::colorOf(ui::raisedSurfaceLevel(parentWidget() ? parentWidget() : this), *s)));
    p.drawEllipse(badge);
    p.setBrush(swatchQColor(ui::colorOf(ui::raised(ui::raisedSurfaceLevel(parentWidget() ? parentWidget() : this)), *s)));
    p.drawEllipse(badge.adjusted(2, 2, -2, -2));
    paintGlyphAt(p, ThemeGlyphs::eyedropper(), QRectF(badge.center() - QPointF(6, 6), QSizeF(12, 12)), s->onSurface);
  }
  // The input is clamped to 0..1 but the result is not: the curve passes 1 before it settles,
  // which makes the check mark swell briefly. Near zero the mark is skipped altogether.
  const double scale = easeOutBack()->transform(std::clamp(t, 0.0, 1.0));
  if (scale > 0.001) {
    // The check mark lies on the swatch's own colour, so its contrast comes from that colour and
    // not from the theme's scheme.
    const bool dark = ui::ThemeData::estimateBrightnessForColor(shown) == ui::Brightness::dark;
    p.save();
    // With the origin at the centre and the glyph box running from -9 to 9, the mark grows from
    // the middle rather than from a corner.
    p.translate(centre);
    p.scale(scale, scale);
    paintGlyphAt(p, ThemeGlyphs::check(), QRectF(-9, -9, 18, 18), dark ? ui::kWhite : ui::kBlack);
    p.restore();
  }
}

// ---- swatch panel ----

namespace {
constexpr double kPanelPadding = 12;
}

ColorSwatches::ColorSwatches(SwatchActions actions, QWidget* parent) : View(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("colorSwatches"));
  auto onAdd = actions_.onAdd;
  add_ = new AddColorButton([onAdd] {
    if (onAdd) onAdd();
  }, this);
}

// The comparison includes order, so a reordered palette is rebuilt too. An empty selection matches
// the system entry, and a selected colour that is not in the list leaves every swatch unselected.
// The test for existing swatches lets the first call through even when the lists compare equal.
void ColorSwatches::setState(std::vector<std::optional<Int>> colors, std::optional<Int> selected,
                             ui::Color systemColor) {
  if (colors == colors_ && !swatches_.empty()) {
    for (ColorSwatch* s : swatches_) {
      s->setSelected(s->color() == selected);
      s->setSystemColor(systemColor);
    }
    return;
  }
  // wrapped_ holds the outermost widget of each entry, either a swatch or the menu region around
  // it. swatches_ points at the swatches themselves, so both lists are emptied together to keep no
  // pointer to a deleted widget.
  for (QWidget* w : wrapped_) delete w;
  wrapped_.clear();
  swatches_.clear();
  colors_ = std::move(colors);
  const AppLocalizations& t = colorTexts();
  for (const std::optional<Int>& c : colors_) {
    const QString label =
        c ? QString::fromStdString(ui::Color::fromArgb(*c).hex()) : t.followSystem();
    // Each callback is copied into the closure, so a swatch or an open menu does not reach back
    // into the panel's actions_.
    auto onSelect = actions_.onSelect;
    auto* swatch = new ColorSwatch(c, systemColor, c == selected, label, [onSelect, c] {
      if (onSelect) onSelect(c);
    });
    swatches_.push_back(swatch);
    QWidget* item = swatch;
    // Only palette colours get the edit and delete menu. The system entry has no stored value that
    // could be changed or removed.
    if (c) {
      auto onEdit = actions_.onEdit;
      auto onDelete = actions_.onDelete;
      const Int v = *c;
      std::vector<ui::PopupMenuItem> menu;
      menu.push_back({.label = t.edit(), .glyph = ui::Glyphs::edit(), .action = [onEdit, v] {
                        if (onEdit) onEdit(v);
                      }});
      menu.push_back({.label = t.delete_(), .glyph = views::AppGlyphs::trash(), .action = [onDelete, v] {
                        if (onDelete) onDelete(v);
                      }, .destructive = true});
      item = new ui::ContextMenuRegion(std::move(menu), swatch);
    }
    item->setParent(this);
    // setParent() hides a widget, so it has to be shown again explicitly.
    item->show();
    wrapped_.push_back(item);
  }
  // Placed here as well as in layoutChildren(), because a changed count need not change the
  // panel's size; updateGeometry() then reports a possible new number of rows.
  place();
  updateGeometry();
}

// The order here is the order on screen: the add button always takes the slot after the last
// colour.
std::vector<QWidget*> ColorSwatches::items() const {
  std::vector<QWidget*> all = wrapped_;
  all.push_back(add_);
  return all;
}

// Rows are counted by rounding up: 8 items at 5 per row give (8 + 4) / 5 = 2. The add button keeps
// the count at 1 or more, so rows - 1 cannot wrap below zero. With a gap of 8, two rows need 24 +
// 88 + 8 = 120.
QSizeF ColorSwatches::measure(const ui::BoxConstraints& c) const {
  const double w = c.hasBoundedWidth() ? c.maxWidth : 320;
  const theme::SwatchLayout l = theme::swatchLayout(w - 2 * kPanelPadding);
  const std::size_t count = wrapped_.size() + 1;
  const std::size_t rows = (count + l.perRow - 1) / l.perRow;
  return c.constrain(QSizeF(w, 2 * kPanelPadding + rows * kSwatch + (rows - 1) * double(l.gap)));
}

void ColorSwatches::layoutChildren() { place(); }

// Must use the same layout function and the same inner width as measure(), or the rows would not
// fit the measured height.
void ColorSwatches::place() {
  const theme::SwatchLayout l = theme::swatchLayout(width() - 2 * kPanelPadding);
  const std::vector<QWidget*> all = items();
  const bool rtl = isRightToLeft();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const int row = static_cast<int>(i) / l.perRow, column = static_cast<int>(i) % l.perRow;
    double x = kPanelPadding + column * (kSwatch + l.gap);
    // Mirrors the column for right-to-left: at width 320 the first slot moves from x = 12 to 320 -
    // 12 - 44 = 264.
    if (rtl) x = width() - x - kSwatch;
    all[i]->setGeometry(QRectF(x, kPanelPadding + row * (kSwatch + l.gap), kSwatch, kSwatch).toRect());
  }
}

void ColorSwatches::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(ui::roundedSuperellipsePath(QRectF(rect()), ui::AppRadius::all(24)),
             swatchQColor(ui::colorOf(ui::raisedSurfaceLevel(this), *ui::colorScheme(this))));
}

// ---- the item ----

PrimaryColorItem::PrimaryColorItem(views::AppServices services, QWidget* parent)
    : SingleChildView(parent), services_(services) {
  setObjectName(QStringLiteral("primaryColorItem"));
  // Several changes in a row lead to one rebuild, since scheduled_ stays set until the microtask
  // runs. The delay also matters because a tap on a swatch writes the setting that triggers this,
  // and a rebuild may delete that very swatch.
  auto later = [this](const auto&) {
    if (scheduled_) return;
    scheduled_ = true;
    ui::FrameScheduler::instance().scheduleMicrotask(
        [this] {
          scheduled_ = false;
          rebuild();
        },
        this);
  };
  // Brightness is watched beside the setting because systemColor() picks a different seed for
  // light and dark.
  bindings_.onChange(state::themeSettingProvider, later);
  bindings_.onChange(state::currentBrightnessProvider, later);
  bindings_.hold(state::listenPlatformColors(services_.cells, later));
  // A swatch's menu may outlive the item: the actions end with its scope.
  SwatchActions actions;
  actions.onSelect = tasks_.guard([this](std::optional<Int> c) {
    update([c](ThemeProps p) {
      p.primaryColor = c;
      return p;
    });
  });
  actions.onEdit = tasks_.guard([this](Int c) { handleEdit(c); });
  actions.onDelete = tasks_.guard([this](Int c) { detach(handleDelete(c)); });
  actions.onAdd = tasks_.guard([this] { handleAdd(); });
  // Made once, without a parent; rebuild() puts it into each new column. Keeping the same panel is
  // what lets a selection change animate.
  swatches_ = new ColorSwatches(std::move(actions));
  rebuild();
}

PrimaryColorItem::~PrimaryColorItem() {
  // Listeners are dropped before anything else goes, so no change can schedule a rebuild of an
  // item being destroyed. A panel that sits in a column is deleted by its parent, hence the test
  // before deleting it here.
  bindings_.clear();
  // The swatch panel is kept across builds; it goes with the item.
  if (swatches_ && swatches_->parentWidget() == nullptr) delete swatches_;
}

// The handle is null until a sheet has been requested, and the QPointer inside turns null by
// itself once the sheet is destroyed.
CustomColorSheet* PrimaryColorItem::openSheet() const { return sheet_ ? sheet_->data() : nullptr; }

ui::Color PrimaryColorItem::systemColor() const {
  const state::PlatformColors pc = state::platformColors(services_.cells);
  const bool dark = services_.cells.read(state::currentBrightnessProvider) == state::Brightness::dark;
  // The platform may give no seed for the current brightness; its accent colour then stands in.
  const std::optional<state::Argb> seed = dark ? pc.darkSeed : pc.lightSeed;
  return ui::Color::fromArgb(seed.value_or(pc.accentColor));
}

// The change is applied to the setting as it is at this moment, not to a copy read earlier, so
// edits made while a sheet or dialog was open are kept.
void PrimaryColorItem::update(std::function<ThemeProps(ThemeProps)> fn) {
  services_.cells.notifier(state::themeSettingProvider).update([&fn](const ThemeProps& t) { return fn(t); });
}

void PrimaryColorItem::rebuild() {
  const ThemeProps props = services_.cells.read(state::themeSettingProvider);
  const AppLocalizations& t = colorTexts();
  resetShown_ = !theme::colorsAreDefault(props);
  std::vector<QWidget*> actions;
  // The button exists only while the colours differ from the defaults; each rebuild decides this
  // anew.
  if (resetShown_) actions.push_back(themeResetButton([this] { detach(handleReset()); }));
  auto* header = new ui::InfoHeader({t.themeColor(), ThemeGlyphs::palette()}, std::move(actions));

  // The leading empty entry is the system swatch. A palette of two colours thus gives three
  // swatches and, with the add button, four slots.
  std::vector<std::optional<Int>> colors{std::nullopt};
  for (Int c : props.primaryColors) colors.push_back(c);
  swatches_->setState(std::move(colors), props.primaryColor, systemColor());

  // Its menu may outlive the item.
  auto* style = views::ListItem::options<ColorStyle>(
      tasks_.guard([this](const ColorStyle& s) {
        update([s](ThemeProps p) {
          p.colorStyle = s;
          return p;
        });
      }),
      {ColorStyle::vivid, ColorStyle::tinted, ColorStyle::soft, ColorStyle::monochrome},
      colorStyleLabel, toolsText(t.colorStyle()), props.colorStyle);
  // The panel survives the rebuild: take it out of the old column first.
  swatches_->setParent(nullptr);
  auto* body = new ToolsColumn({swatches_, new ToolsGap(8), ui::generateGroup({style})});
  setChild(new ToolsColumn({stretched(header), new ToolsColumn({stretched(body)}, QMarginsF(16, 8, 16, 0))}));
  updateGeometry();
}

void PrimaryColorItem::showColorSheet(Int start, std::function<void(Int)> onResult) {
  // A result reaches the item only while it is shown.
  sheet_ = showCustomColorSheet(this, services_, start, tasks_.guard([onResult = std::move(onResult)](Int v) {
    if (onResult) onResult(v);
  }));
}

void PrimaryColorItem::handleAdd() {
  const ThemeProps props = services_.cells.read(state::themeSettingProvider);
  // While the theme follows the system there is no chosen colour, so the sheet starts from the
  // platform's accent.
  const Int start = props.primaryColor.value_or(state::platformColors(services_.cells).accentColor);
  showColorSheet(start, [this](Int v) {
    update([v](ThemeProps p) { return theme::withColorAdded(std::move(p), v); });
  });
}

// Palette entries are identified by their value, not by an index, so the old colour is captured
// along with the new one.
void PrimaryColorItem::handleEdit(Int color) {
  showColorSheet(color, [this, color](Int v) {
    update([color, v](ThemeProps p) { return theme::withColorEdited(std::move(p), color, v); });
  });
}

// The colour is taken by value and so lives in the coroutine's frame while the dialog is open.
Task<void> PrimaryColorItem::handleDelete(Int color) {
  const AppLocalizations& t = colorTexts();
  MessageOptions options;
  options.destructive = true;
  options.confirmText = t.delete_();
  auto asking = services_.dialogs()->showMessage(t.deleteTip(t.color()), options);
  const std::optional<bool> answer = co_await asking;
  // A dialog closed without an answer yields no value, which counts as a refusal.
  if (!answer.value_or(false)) co_return;
  update([color](ThemeProps p) { return theme::withColorDeleted(std::move(p), color); });
}

Task<void> PrimaryColorItem::handleReset() {
  const AppLocalizations& t = colorTexts();
  MessageOptions options;
  options.destructive = true;
  options.confirmText = t.reset();
  auto asking = services_.dialogs()->showMessage(t.resetTip(), options);
  const std::optional<bool> answer = co_await asking;
  if (!answer.value_or(false)) co_return;
  // The reset works on the whole ThemeProps but is expected to touch the colours alone; the other
  // theme settings pass through withColorsReset().
  update([](ThemeProps p) { return theme::withColorsReset(std::move(p)); });
}

// ---- preview ----

namespace {
constexpr double kPreviewPadding = 12, kPreviewGap = 12;
const QSizeF kScreenShown(72, 96);
}  // namespace

CustomColorPreview::CustomColorPreview(views::AppServices services, ui::Color color,
                                       std::function<void(const ui::Color&)> onChanged, QWidget* parent)
    : View(parent), services_(services), color_(color) {
  // The field must exist before the screens are built, because rebuildScreens() ends with a layout
  // pass that measures it.
  hex_ = new HexColorField(color, std::move(onChanged), this);
  rebuildScreens();
}

// This closes a loop: typing in the hex field sets the controller, whose listener calls back here.
// color_ is stored before the field is updated, so if the field reports the same colour again, the
// call ends at the comparison.
void CustomColorPreview::setColor(const ui::Color& color) {
  if (color == color_) return;
  color_ = color;
  hex_->setColor(color);
  rebuildScreens();
}

void CustomColorPreview::rebuildScreens() {
  state::Container& cells = services_.cells;
  const bool floating = cells.read(state::appSettingProvider).floatingNavigationBar;
  const bool glass = cells.read(state::themeSettingProvider).liquidGlass != LiquidGlassMode::none;
  const state::Brightness brightness[2]{state::Brightness::light, state::Brightness::dark};
  for (int i = 0; i < 2; ++i) {
    delete screens_[i];
    // Each miniature gets a scheme generated from the edited colour at its own brightness, so both
    // can be judged whatever the app currently shows.
    ui::ColorSchemePtr scheme =
        cells.read(state::genColorSchemeProvider(state::SchemeRequest{brightness[i], color_.toArgb(), std::nullopt}));
    MiniScreenSpec spec{std::move(scheme), floating, glass, 0, std::nullopt, 1, TabAnimation::slide};
    // 96 x 128 and 72 x 96 have the same proportions, a factor of 0.75, so the shown size does not
    // distort the picture.
    auto* box = new MiniScreenBox(MiniPicture{spec, std::nullopt}, QSizeF(96, 128), kScreenShown, 16, this);
    box->setAccessibleName(QString());
    // A child created after its parent became visible stays hidden until it is shown.
    box->show();
    screens_[i] = box;
  }
  // The new boxes have no geometry yet and no resize is coming, so the layout is run by hand.
  resizeEvent(nullptr);
}

QSizeF CustomColorPreview::measure(const ui::BoxConstraints& c) const {
  const double w = c.hasBoundedWidth() ? c.maxWidth : 360;
  return c.constrain(QSizeF(w, kScreenShown.height() + 2 * kPreviewPadding));
}

void CustomColorPreview::resizeEvent(QResizeEvent* e) {
  // A null event marks the call from rebuildScreens(): the layout runs, and the base class is not
  // handed an event that never happened.
  if (e) View::resizeEvent(e);
  const bool rtl = isRightToLeft();
  auto at = [&](double x, double w) { return rtl ? width() - x - w : x; };
  double x = kPreviewPadding;
  for (QWidget* s : screens_) {
    if (!s) continue;
    s->setGeometry(QRectF(at(x, kScreenShown.width()), kPreviewPadding, kScreenShown.width(), kScreenShown.height())
                       .toRect());
    x += kScreenShown.width() + kPreviewGap;
  }
  // The field takes what the screens leave. At width 360 they end at x = 12 + 84 + 84 = 180, so it
  // gets 360 - 180 - 12 = 168; in a narrow view the width stops at 0 instead of going negative.
  const double w = std::max(0.0, width() - x - kPreviewPadding);
  // Measured with practically unlimited height to learn its natural one, then centred vertically.
  const double h = ui::measureWidget(hex_, ui::BoxConstraints::loose(QSizeF(w, 1e6))).height();
  hex_->setGeometry(QRectF(at(x, w), (height() - h) / 2, w, h).toRect());
}

void CustomColorPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(ui::roundedSuperellipsePath(QRectF(rect()), ui::AppRadius::all(24)),
             swatchQColor(ui::colorOf(ui::raisedSurfaceLevel(this), *ui::colorScheme(this))));
}

// ---- the sheet ----

CustomColorSheet::CustomColorSheet(views::AppServices services, ui::Color initial, std::function<void(Int)> onConfirm,
                                   QWidget* parent)
    : PageHost(parent), services_(services), controller_(initial), onConfirm_(std::move(onConfirm)) {
  setObjectName(QStringLiteral("customColorSheet"));
  const AppLocalizations& t = colorTexts();
  // A list of one entry, so preview and palette scroll together. The builder fills preview_ and
  // palette_, which stay null until it has run.
  auto* list = new ToolsList([] { return std::size_t(1); },
                             [this](std::size_t) -> QWidget* {
                               preview_ = new CustomColorPreview(services_, controller_.value(),
                                                                 [this](const ui::Color& c) { controller_.setValue(c); });
                               palette_ = new Palette(&controller_);
                               return new ToolsColumn({preview_, new ToolsGap(16), palette_}, QMarginsF(16, 8, 16, 24));
                             });
  // Changes from the palette and from the hex field both arrive here, so the preview needs no link
  // to the palette.
  controller_.addListener(
      [this] {
        if (preview_) preview_->setColor(controller_.value());
      },
      this);
  views::ScaffoldArgs args;
  args.body = list;
  args.title = t.customColor();
  args.confirmAction = ui::IconButtonData{ThemeGlyphs::check(), [this] { confirm(); }, t.confirm()};
  scaffold_ = new views::Scaffold(std::move(args), this);
  hostPage(scaffold_);
}

// The palette listens to the controller: it goes first.
CustomColorSheet::~CustomColorSheet() {
  // Cleared first so that a controller change during the teardown finds no preview. Left to
  // QWidget, the children would be deleted only after the controller_ member was gone.
  preview_ = nullptr;
  delete scaffold_;
}

void CustomColorSheet::confirm() {
  // A second press during the closing motion must neither deliver the colour twice nor pop another
  // route.
  if (confirmed_) return;
  confirmed_ = true;
  // The colour and the callback are copied now, and the closure does not capture this: by the time
  // it runs the sheet may no longer exist.
  const Int v = controller_.value().toArgb();
  auto deliver = onConfirm_;
  auto later = [deliver, v] {
    ui::FrameScheduler::instance().scheduleMicrotask([deliver, v] {
      if (deliver) deliver(v);
    });
  };
  // The colour is applied once the sheet's route has gone, after its
  // closing motion; a sheet outside any route hands it over at once.
  ui::Route* route = ui::Route::of(this);
  if (!route) {
    later();
    return;
  }
  // Connected before any pop, since popping may end the route at once. No receiver object is
  // given, so the connection does not end with the sheet.
  QObject::connect(route, &QObject::destroyed, later);
  // The closest owner closes the sheet: its sheet provider, then the scaffold's provider, then the
  // navigator. Only the first one found is used, so a single confirm pops once.
  if (const auto sheet = ui::SheetProvider::maybeOf(this); sheet && sheet->popSheet) {
    sheet->popSheet(QVariant());
    return;
  }
  if (const ui::ScaffoldSurface surface = ui::ScaffoldSurface::of(this); surface.provider && surface.provider->popSheet) {
    surface.provider->popSheet(QVariant());
    return;
  }
  // pop() acts on the top route, so it is called only if that is this sheet's route.
  if (route->isCurrent() && route->navigator()) route->navigator()->pop(QVariant());
}

std::shared_ptr<QPointer<CustomColorSheet>> showCustomColorSheet(QWidget* context, const views::AppServices& services,
                                                                 Int start, std::function<void(Int)> onConfirm) {
  auto handle = std::make_shared<QPointer<CustomColorSheet>>();
  // Copied because the builder may run after the caller's reference has ended.
  const views::AppServices s = services;
  ui::SheetProps props;
  props.detents = {0.9};
  ui::SheetBuilder build = [s, start, onConfirm = std::move(onConfirm), handle]() -> QWidget* {
    // onConfirm is copied rather than moved, so the builder can run more than once; the handle
    // then points to the latest sheet.
    auto* sheet = new CustomColorSheet(s, ui::Color::fromArgb(static_cast<ui::Argb>(start)), onConfirm);
    *handle = sheet;
    return sheet;
  };
  // In the compact layout a bottom sheet held at its one stop (its list
  // scrolls inside), else the side sheet.
  if (ui::isMobileView(context))
    detach(ui::sheetNavigatorOf(context)->push(ui::makeBottomSheetRoute(context, std::move(build), props, false)));
  else
    detach(ui::showSheet(context, std::move(build), props));
  return handle;
}

}  // namespace quorvex::pages
