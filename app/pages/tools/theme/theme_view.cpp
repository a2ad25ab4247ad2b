/*
 * Builds the theme screen as one column of setting items. A ThemeItem wraps a build function that
 * reads the cells, makes the rows and gives them handlers writing one field back through
 * editTheme() or editApp(). That write returns as a change notice, on which the frame queues a
 * microtask that builds a new child instead of updating widgets in place. TextScaleFactorItem has
 * its own cycle: a drag changes only its pending value and its widgets, and the setting is written
 * when the drag ends. ThemePage puts the items from themeItems() into a single list row.
 */
#include "app/features/theme/theme_choices.h"
#include "app/l10n/app_localizations.h"
#include "app/models/app_settings.h"
#include "app/pages/tools/theme/theme_glyphs.h"
#include "app/pages/tools/theme/primary_color.h"
#include "app/pages/tools/theme/theme_items.h"
#include "app/pages/tools/tools_parts.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/theme_values.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/segmented_control.h"
#include "app/ui_toolkit/values/slider.h"
#include "app/views/list_item.h"
#include "app/views/page_host.h"
#include "app/views/scaffold.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace quorvex::pages {

namespace {

const AppLocalizations& texts() { return currentAppLocalizations(); }

// With pureBlack empty the request forces neither look; pureBlackItem passes false and true to get
// both variants whatever is stored.
ui::ColorSchemePtr schemeFor(state::Container& cells, state::Brightness b, std::optional<bool> pureBlack = std::nullopt) {
  return cells.read(state::genColorSchemeProvider(state::SchemeRequest{b, std::nullopt, pureBlack}));
}

// Every mode except none counts as glass, so the miniatures make no difference between standard
// and ultra.
bool glassOn(state::Container& cells) { return cells.read(state::themeSettingProvider).liquidGlass != LiquidGlassMode::none; }
bool floatingOn(state::Container& cells) { return cells.read(state::appSettingProvider).floatingNavigationBar; }

// No previous page and a progress of 1 describe a picture at rest.
MiniScreenSpec stillSpec(ui::ColorSchemePtr scheme, bool floating, bool glass, int page = 0) {
  return {std::move(scheme), floating, glass, page, std::nullopt, 1, TabAnimation::slide};
}

// fn gets a copy of the current settings and returns the changed one, so fields it does not touch
// keep their values. It is captured by reference, which relies on update() calling it before
// returning.
void editTheme(state::Container& cells, std::function<ThemeProps(ThemeProps)> fn) {
  cells.notifier(state::themeSettingProvider).update([&](const ThemeProps& t) { return fn(t); });
}
void editApp(state::Container& cells, std::function<AppSettingProps(AppSettingProps)> fn) {
  cells.notifier(state::appSettingProvider).update([&](const AppSettingProps& a) { return fn(a); });
}

// A child below its header, 16 in at the sides and 8 under the header.
QWidget* underHeader(QWidget* header, QWidget* body) {
  // These are the same margins as in PreviewChoiceGroupBase, so items with and without thumbnails
  // line up.
  return new ToolsColumn({stretched(header), new ToolsColumn({stretched(body)}, QMarginsF(16, 8, 16, 0))});
}

QWidget* themeModeItem(ThemeItem& item) {
  state::Container& cells = item.services().cells;
  const bool floating = floatingOn(cells), glass = glassOn(cells);
  const MiniScreenSpec light = stillSpec(schemeFor(cells, state::Brightness::light), floating, glass);
  const MiniScreenSpec dark = stillSpec(schemeFor(cells, state::Brightness::dark), floating, glass);
  const AppLocalizations& t = texts();
  // The system row carries both the light and the dark miniature because that mode can resolve to
  // either; the other rows carry one.
  std::vector<PreviewChoice<ThemeMode>> choices{{ThemeMode::system, t.auto_(), {light, dark}},
                                                {ThemeMode::light, t.light(), {light, std::nullopt}},
                                                {ThemeMode::dark, t.dark(), {dark, std::nullopt}}};
  // The handler outlives this function, so it captures a plain pointer to the container and
  // neither the item nor a local. The container has to outlive the rows.
  state::Container* c = &cells;
  return previewChoiceGroup<ThemeMode>({t.themeMode(), ThemeGlyphs::sun()}, std::move(choices),
                                       cells.read(state::themeSettingProvider).themeMode, [c](const ThemeMode& m) {
                                         editTheme(*c, [m](ThemeProps p) {
                                           p.themeMode = m;
                                           return p;
                                         });
                                       });
}

QWidget* pureBlackItem(ThemeItem& item) {
  state::Container& cells = item.services().cells;
  const bool floating = floatingOn(cells), glass = glassOn(cells);
  const AppLocalizations& t = texts();
  // Both thumbnails use the dark scheme even while the app is light, with pure black forced off in
  // one and on in the other, so the rows can be compared at any time.
  std::vector<PreviewChoice<bool>> choices{
      {false, t.standard(), {stillSpec(schemeFor(cells, state::Brightness::dark, false), floating, glass), std::nullopt}},
      {true, t.pureBlack(), {stillSpec(schemeFor(cells, state::Brightness::dark, true), floating, glass), std::nullopt}}};
  state::Container* c = &cells;
  return previewChoiceGroup<bool>({t.pureBlackMode(), ThemeGlyphs::monitor()}, std::move(choices),
                                  cells.read(state::themeSettingProvider).pureBlack, [c](const bool& on) {
                                    editTheme(*c, [on](ThemeProps p) {
                                      p.pureBlack = on;
                                      return p;
                                    });
                                  });
}

QWidget* navigationBarItem(ThemeItem& item) {
  state::Container& cells = item.services().cells;
  const ui::ColorSchemePtr scheme = currentAppScheme(cells);
  const AppLocalizations& t = texts();
  // The docked picture is always drawn without glass; only the floating one follows the glass
  // setting.
  std::vector<PreviewChoice<bool>> choices{{true, t.floating(), {stillSpec(scheme, true, glassOn(cells)), std::nullopt}},
                                           {false, t.docked(), {stillSpec(scheme, false, false), std::nullopt}}};
  state::Container* c = &cells;
  return previewChoiceGroup<bool>({t.navigationBarStyle(), ThemeGlyphs::bottomBar()}, std::move(choices),
                                  floatingOn(cells), [c](const bool& v) {
                                    editApp(*c, [v](AppSettingProps a) {
                                      a.floatingNavigationBar = v;
                                      return a;
                                    });
                                  });
}

QWidget* tabAnimationItem(ThemeItem& item) {
  state::Container& cells = item.services().cells;
  const ui::ColorSchemePtr scheme = currentAppScheme(cells);
  const bool floating = floatingOn(cells), glass = glassOn(cells);
  // Freezes a move from page 0 to page 1 at progress 0.55, so the thumbnail shows the transition
  // itself and the two rows differ only in the animation.
  auto moving = [&](TabAnimation a) {
    return MiniPicture{MiniScreenSpec{scheme, floating, glass, 1, 0, 0.55, a}, std::nullopt};
  };
  const AppLocalizations& t = texts();
  std::vector<PreviewChoice<TabAnimation>> choices{{TabAnimation::slide, t.slide(), moving(TabAnimation::slide)},
                                                   {TabAnimation::fade, t.fade(), moving(TabAnimation::fade)}};
  state::Container* c = &cells;
  return previewChoiceGroup<TabAnimation>({t.tabAnimation(), ThemeGlyphs::tabAnimation()}, std::move(choices),
                                          cells.read(state::appSettingProvider).tabAnimation,
                                          [c](const TabAnimation& v) {
                                            editApp(*c, [v](AppSettingProps a) {
                                              a.tabAnimation = v;
                                              return a;
                                            });
                                          });
}

QWidget* liquidGlassItem(ThemeItem& item) {
  state::Container& cells = item.services().cells;
  const ui::ColorSchemePtr scheme = currentAppScheme(cells);
  const AppLocalizations& t = texts();
  // The bar is drawn floating here whatever the bar setting says. Standard and ultra share one
  // picture, since a miniature only knows glass on or off.
  auto at = [&](bool glass) { return MiniPicture{stillSpec(scheme, true, glass, 1), std::nullopt}; };
  std::vector<PreviewChoice<LiquidGlassMode>> choices{{LiquidGlassMode::none, t.none(), at(false)},
                                                      {LiquidGlassMode::standard, t.standard(), at(true)},
                                                      {LiquidGlassMode::ultra, t.ultra(), at(true)}};
  state::Container* c = &cells;
  return previewChoiceGroup<LiquidGlassMode>({t.liquidGlass(), ThemeGlyphs::drop()}, std::move(choices),
                                             cells.read(state::themeSettingProvider).liquidGlass,
                                             [c](const LiquidGlassMode& v) {
                                               editTheme(*c, [v](ThemeProps p) {
                                                 p.liquidGlass = v;
                                                 return p;
                                               });
                                             });
}

QWidget* sidebarBlurItem(ThemeItem& item) {
  state::Container* c = &item.services().cells;
  const AppLocalizations& t = texts();
  auto* row = views::ListItem::toggle(
      [c](bool on) {
        editTheme(*c, [on](ThemeProps p) {
          p.sidebarBlur = on;
          return p;
        });
      },
      toolsText(t.backgroundBlur()), c->read(state::themeSettingProvider).sidebarBlur);
  // The blur switch has no thumbnail, so it is an ordinary toggle row grouped under a header built
  // here and not a preview choice group.
  return underHeader(new ui::InfoHeader({t.sidebar(), ThemeGlyphs::sidebar()}), ui::generateGroup({row}));
}

// ---- font family ----

// The card that shows the chosen family and opens the font sheet.
class FontFamilyCard : public ui::View {
 public:
  // The family is fixed for the card's lifetime; when the setting changes, the surrounding
  // ThemeItem builds a new card.
  FontFamilyCard(views::AppServices services, std::optional<std::string> family, QWidget* parent = nullptr)
      : View(parent), services_(services), family_(std::move(family)) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("fontFamilyCard"));
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 320;
    // Adds 28 to the sample's height, with a floor of 48: a sample 22 high gives 50, while one 18
    // high would give 46 and is raised to 48.
    return c.constrain(QSizeF(w, std::max(headline().height() + 28.0, 48.0)));
  }
  // No stored family means the default font, which is shown under its translated name.
  QString shownName() const { return family_ ? QString::fromStdString(*family_) : texts().defaultText(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::ColorSchemePtr scheme = ui::colorScheme(this);
    const QRectF r(rect());
    p.fillPath(ui::roundedSuperellipsePath(r, ui::AppRadius::all(20)),
               ui::colorOf(ui::raisedSurfaceLevel(this), *scheme).toQColor());
    const double scale = ui::mediaSettingsOf(this).textScale;
    ui::TextStyle head = withFamily(ui::textStyleOf(this, ui::AppTextStyle::headline));
    head.color = scheme->onSurface;
    ui::TextPainter aa({{QStringLiteral("Aa"), head}}, 1, scale);
    aa.layout();
    aa.paint(&p, QPointF(16, (height() - aa.size().height()) / 2));
    ui::TextStyle sub = withFamily(ui::textStyleOf(this, ui::AppTextStyle::subheadline));
    sub.color = scheme->onSurfaceVariant;
    // The name runs from the sample to the arrow, and the right side keeps 44 free: 12 margin, 20
    // arrow, 12 gap. In a card 328 wide with a sample 24 wide, left is 52 and right is 284, so the
    // name gets 232.
    const double left = 16 + aa.size().width() + 12;
    const double right = width() - 12 - 20 - 12;
    const QFont f = sub.toQFont(scale);
    // Elided with the same font and scale that the painter below uses, or the cut would not match
    // the drawn width. In a very narrow card the width stops at 0 and does not turn negative.
    const QString name = QFontMetricsF(f).elidedText(shownName(), Qt::ElideRight, std::max(0.0, right - left));
    ui::TextPainter nameText({{name, sub}}, 1, scale);
    nameText.layout(std::max(0.0, right - left));
    nameText.paint(&p, QPointF(left, (height() - nameText.size().height()) / 2));
    const double s = 20;
    const QRectF chevron(width() - 12 - s, (height() - s) / 2, s, s);
    QPen pen(scheme->onSurfaceVariant.toQColor(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The arrow's points are given on a 24-unit grid and scaled to its 20-unit box, so 12 lands at
    // 10, the middle.
    const double k = s / 24;
    QPainterPath path;
    path.moveTo(chevron.left() + 8.75 * k, chevron.top() + 5.5 * k);
    path.lineTo(chevron.left() + 15.25 * k, chevron.top() + 12 * k);
    path.lineTo(chevron.left() + 8.75 * k, chevron.top() + 18.5 * k);
    p.drawPath(path);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Dragging off the card before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      event->accept();
      openFontFamilyView(this, services_);
      return;
    }
    View::mouseReleaseEvent(event);
  }
  // Accepting the press keeps it from travelling on to a parent widget.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }

 private:
  // Without a family the style keeps the font the theme gave it.
  ui::TextStyle withFamily(ui::TextStyle style) const {
    if (family_) style.fontFamily = QString::fromStdString(*family_);
    return style;
  }
  // Measures "Aa" with the family, style and scale that paintEvent() uses, so the reserved height
  // fits what is drawn. The casts are there because the toolkit lookups take a non-const widget.
  QSizeF headline() const {
    ui::TextPainter aa({{QStringLiteral("Aa"), withFamily(ui::textStyleOf(const_cast<FontFamilyCard*>(this),
                                                                            ui::AppTextStyle::headline))}},
                       1, ui::mediaSettingsOf(const_cast<FontFamilyCard*>(this)).textScale);
    aa.layout();
    return aa.size();
  }
  views::AppServices services_;
  std::optional<std::string> family_;
};

QWidget* fontFamilyItem(ThemeItem& item) {
  state::Container& cells = item.services().cells;
  const AppLocalizations& t = texts();
  return underHeader(new ui::InfoHeader({t.fontFamily(), ThemeGlyphs::letterA()}),
                     new FontFamilyCard(item.services(), cells.read(state::themeSettingProvider).fontFamily));
}

}  // namespace

// ---- the item frame ----

ThemeItem::ThemeItem(views::AppServices services, std::function<QWidget*(ThemeItem&)> build, QWidget* parent)
    : SingleChildView(parent), services_(services), build_(std::move(build)) {
  // The changed value is ignored because the build function reads the cells itself. The first
  // build at the end of the constructor is direct, so the item has a child from the start; later
  // ones go through the queue.
  auto later = [this](const auto&) { scheduleRebuild(); };
  bindings_.onChange(state::themeSettingProvider, later);
  bindings_.onChange(state::appSettingProvider, later);
  bindings_.onChange(state::currentBrightnessProvider, later);
  bindings_.hold(state::listenPlatformColors(services_.cells, later));
  rebuild();
}

// Dropped first because the handlers capture this and would otherwise reach a half-destroyed item.
ThemeItem::~ThemeItem() { bindings_.clear(); }

// Several changes in one turn lead to one rebuild: if both setting cells change before the
// microtask runs, the second call finds scheduled_ set and returns.
void ThemeItem::scheduleRebuild() {
  if (scheduled_) return;
  scheduled_ = true;
  // The rebuild waits because the change often comes from a tap on a row inside the child about to
  // be replaced; replacing it at once would pull the row away while its handler still runs.
  ui::FrameScheduler::instance().scheduleMicrotask(
      [this] {
        // Cleared before the rebuild, so a change arriving during it can queue another one.
        scheduled_ = false;
        rebuild();
      },
      this);
}

void ThemeItem::rebuild() {
  ++builds_;
  setChild(build_(*this));
  // The new child can need a different height, so the parent has to lay out again.
  updateGeometry();
}

ui::ColorSchemePtr currentAppScheme(state::Container& cells) {
  return schemeFor(cells, cells.read(state::currentBrightnessProvider));
}

QWidget* themeResetButton(std::function<void()> onPressed) {
  auto* icon = new ui::GlyphIcon(ThemeGlyphs::reset());
  ui::IconButtonArgs args;
  args.onPressed = std::move(onPressed);
  args.tooltip = texts().reset();
  auto* button = new ui::IconButton(icon, std::move(args));
  button->setObjectName(QStringLiteral("themeReset"));
  return button;
}

// ---- text scale ----

// The sample and the percentage badge: the sample grows with the value
// over 200 ms; the badge keeps the app's own scale.
class TextScaleSample : public ui::View {
 public:
  // The controller starts at its end and both values are equal, so a sample made by a rebuild
  // stands at its size at once and does not grow into it.
  explicit TextScaleSample(double value, QWidget* parent = nullptr)
      : View(parent), anim_(this, {.value = 1, .duration = std::chrono::milliseconds(200)}), from_(value), to_(value) {
    anim_.addListener([this] {
      // A repaint alone is not enough on a tick: the text's height changes with the scale, so the
      // layout has to follow too.
      updateGeometry();
      update();
    }, this);
  }
  void setValue(double value) {
    // Compared with the target and not with the size on screen, so repeating the same value does
    // not restart a running animation.
    if (value == to_) return;
    // Read before to_ changes: when a move from 1.0 to 1.2 is interrupted at 1.1, the next one
    // starts at 1.1 without a jump.
    from_ = shown();
    to_ = value;
    anim_.forward(0);
    updateGeometry();
    update();
  }
  double shown() const {
    const double t = ui::Curves::easeOutCubic()->transform(anim_.value());
    // From 1.0 to 1.4, a curve output of 0.5 gives 1.2.
    return from_ + (to_ - from_) * t;
  }
  // Uses the target, so the percentage changes at once while the text is still growing towards it.
  QString badge() const { return theme::percentLabel(to_); }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 320;
    // The badge stands beside the text, so the taller of the two sets the height.
    return c.constrain(QSizeF(w, std::max(sampleHeight(shown()), badgeSize().height())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::ColorSchemePtr scheme = ui::colorScheme(this);
    const double v = shown();
    ui::TextStyle big = ui::textStyleOf(this, ui::AppTextStyle::title3);
    big.color = scheme->onSurface;
    ui::TextStyle small = ui::textStyleOf(this, ui::AppTextStyle::subheadline);
    small.color = scheme->onSurfaceVariant;
    const QSizeF badgeBox = badgeSize();
    // The text stops 12 before the badge; a width smaller than the badge gives 0 and not a
    // negative value.
    const double textWidth = std::max(0.0, width() - badgeBox.width() - 12);
    ui::TextPainter aa({{QStringLiteral("Aa"), big}}, 1, v);
    aa.layout(textWidth);
    aa.paint(&p, QPointF(0, 0));
    // The preview sentence has no line limit and wraps, so a larger scale can add lines as well as
    // make them taller.
    ui::TextPainter line({{texts().textScalePreview(), small}}, std::nullopt, v);
    line.layout(textWidth);
    line.paint(&p, QPointF(0, aa.size().height() + 4));
    const QRectF pill(width() - badgeBox.width(), 0, badgeBox.width(), badgeBox.height());
    const ui::SurfaceLevel cardLevel = ui::raisedSurfaceLevel(this);
    p.fillPath(ui::roundedSuperellipsePath(pill, ui::AppRadius::all(pill.height() / 2)),
               ui::colorOf(ui::raised(cardLevel), *scheme).toQColor());
    ui::TextPainter label({{badge(), badgeStyle()}}, 1, appScale());
    label.layout();
    // The offsets are half of the 20 by 8 that badgeSize() adds, which centres the label in the
    // pill.
    label.paint(&p, QPointF(pill.left() + 10, pill.top() + 4));
  }

 private:
  // The badge follows the app's scale and not the previewed one, so it keeps its size while the
  // slider moves.
  double appScale() const { return ui::mediaSettingsOf(const_cast<TextScaleSample*>(this)).textScale; }
  ui::TextStyle badgeStyle() const {
    ui::TextStyle s = ui::toTabular(ui::textStyleOf(const_cast<TextScaleSample*>(this), ui::AppTextStyle::subheadline, true));
    s.color = ui::colorScheme(const_cast<TextScaleSample*>(this))->onSurfaceVariant;
    return s;
  }
  QSizeF badgeSize() const {
    ui::TextPainter label({{badge(), badgeStyle()}}, 1, appScale());
    label.layout();
    return label.size() + QSizeF(20, 8);
  }
  // Repeats the layout of paintEvent() without drawing. The styles, the line limits and the gap of
  // 4 must stay the same in both, or the text is cut off or leaves a blank strip.
  double sampleHeight(double v) const {
    auto* self = const_cast<TextScaleSample*>(this);
    const double textWidth = std::max(0.0, (width() > 0 ? width() : 320) - badgeSize().width() - 12);
    ui::TextPainter aa({{QStringLiteral("Aa"), ui::textStyleOf(self, ui::AppTextStyle::title3)}}, 1, v);
    aa.layout(textWidth);
    ui::TextPainter line({{texts().textScalePreview(), ui::textStyleOf(self, ui::AppTextStyle::subheadline)}},
                         std::nullopt, v);
    line.layout(textWidth);
    return aa.size().height() + 4 + line.size().height();
  }
  ui::AnimationController anim_;
  double from_, to_;
};

namespace {

// "A", the slider, "A": laid out without any text scaling.
class ScaleSliderRow : public ui::View {
 public:
  ScaleSliderRow(ui::Slider* slider, QWidget* parent = nullptr) : View(parent), slider_(slider) {
    // The row becomes the slider's parent and therefore its owner.
    slider_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 320;
    // At least 44 high for the finger, more if the slider asks for it; 1e6 stands in for an
    // unlimited height.
    return c.constrain(QSizeF(w, std::max(44.0, ui::measureWidget(slider_, ui::BoxConstraints::loose(QSizeF(w, 1e6))).height())));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    // The slider gets what the letters and a gap of 12 on each side leave. With letters 9 and 15
    // wide in a row of 300, left is 21, right is 27 and the slider is 252 wide.
    const auto [small, large] = letters();
    const double left = small.width() + 12, right = large.width() + 12;
    slider_->setGeometry(QRectF(left, 0, std::max(0.0, width() - left - right), height()).toRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const ui::Color ink = ui::colorScheme(this)->onSurfaceVariant;
    ui::TextStyle a = ui::textStyleOf(this, ui::AppTextStyle::footnote);
    a.color = ink;
    ui::TextStyle b = ui::textStyleOf(this, ui::AppTextStyle::title2);
    b.color = ink;
    // The fixed scale of 1.0 matches letters(). If the letters grew with the app's scale, they
    // would run into the space given to the slider.
    ui::TextPainter pa({{QStringLiteral("A"), a}}, 1, 1.0), pb({{QStringLiteral("A"), b}}, 1, 1.0);
    pa.layout();
    pb.layout();
    pa.paint(&p, QPointF(0, (height() - pa.size().height()) / 2));
    pb.paint(&p, QPointF(width() - pb.size().width(), (height() - pb.size().height()) / 2));
  }

 private:
  std::pair<QSizeF, QSizeF> letters() const {
    auto* self = const_cast<ScaleSliderRow*>(this);
    ui::TextPainter pa({{QStringLiteral("A"), ui::textStyleOf(self, ui::AppTextStyle::footnote)}}, 1, 1.0);
    ui::TextPainter pb({{QStringLiteral("A"), ui::textStyleOf(self, ui::AppTextStyle::title2)}}, 1, 1.0);
    pa.layout();
    pb.layout();
    return {pa.size(), pb.size()};
  }
  ui::Slider* slider_;
};

// The raised card around the sample and the slider row.
class ScaleCard : public ui::View {
 public:
  ScaleCard(QWidget* sample, QWidget* row, QWidget* parent = nullptr) : View(parent), sample_(sample), row_(row) {
    // The card takes over both widgets as children and then places them itself in place().
    sample_->setParent(this);
    row_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 320;
    const auto inner = ui::BoxConstraints::loose(QSizeF(std::max(0.0, w - 32), 1e6));
    // Adds 16 above, 8 between and 8 below: a sample of 70 and a row of 44 give 146. place() uses
    // the same numbers, so a change here has to be made there too.
    return c.constrain(QSizeF(w, 16 + ui::measureWidget(sample_, inner).height() + 8 +
                                     ui::measureWidget(row_, inner).height() + 8));
  }

 protected:
  void layoutChildren() override { place(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(ui::roundedSuperellipsePath(QRectF(rect()), ui::AppRadius::all(20)),
               ui::colorOf(ui::raisedSurfaceLevel(this), *ui::colorScheme(this)).toQColor());
  }

 private:
  void place() {
    const double w = std::max(0.0, width() - 32.0);
    const auto inner = ui::BoxConstraints::loose(QSizeF(w, 1e6));
    // The sample is measured again at each layout, so the slider row moves down as the sample
    // grows.
    const double sh = ui::measureWidget(sample_, inner).height();
    const double rh = ui::measureWidget(row_, inner).height();
    sample_->setGeometry(QRectF(16, 16, w, sh).toRect());
    row_->setGeometry(QRectF(16, 16 + sh + 8, w, rh).toRect());
  }
  QWidget* sample_;
  QWidget* row_;
};

}  // namespace

// Hands out a reference to one shared function, so assigning to it changes the factor that every
// item reads from then on.
std::function<double(QWidget*)>& TextScaleFactorItem::systemFactor() {
  // Outside a custom scale the app's factor is the system's (clamped).
  static std::function<double(QWidget*)> factor = [](QWidget* context) { return ui::mediaSettingsOf(context).textScale; };
  return factor;
}

TextScaleFactorItem::TextScaleFactorItem(views::AppServices services, QWidget* parent)
    : SingleChildView(parent), services_(services) {
  // Listens to the text scale alone, so other theme changes do not rebuild this item. The rebuild
  // is deferred because the change can come from the reset button, the segments or the slider, all
  // inside the child it replaces.
  bindings_.onFieldChange(state::themeSettingProvider, &ThemeProps::textScale, [this](const TextScale&) {
    ui::FrameScheduler::instance().scheduleMicrotask([this] { rebuild(); }, this);
  });
  rebuild();
}

TextScaleFactorItem::~TextScaleFactorItem() { bindings_.clear(); }

double TextScaleFactorItem::shownValue() const {
  // The choice between stored scale, pending drag value and system factor is made in one place, so
  // the slider, its label and the sample agree.
  return theme::shownTextScale(services_.cells.read(state::themeSettingProvider).textScale, pendingScale_,
                               systemFactor()(const_cast<TextScaleFactorItem*>(this)));
}

QString TextScaleFactorItem::badgeText() const { return theme::percentLabel(shownValue()); }

void TextScaleFactorItem::update(std::function<TextScale(TextScale)> fn) {
  // The pending value is dropped before the write, so whatever the write sets off already reads
  // the stored scale.
  pendingScale_.reset();
  editTheme(services_.cells, [&fn](ThemeProps p) {
    p.textScale = fn(p.textScale);
    return p;
  });
}

void TextScaleFactorItem::dragTo(double value) {
  // While the system's scale is followed a drag has no effect, even if this is called directly.
  if (!services_.cells.read(state::themeSettingProvider).textScale.enable) return;
  pendingScale_ = value;
  if (slider_) {
    // The widgets are changed in place and nothing is stored: a rebuild here would replace the
    // slider in the middle of its drag. The pointer checks cover a call made before the widgets
    // exist.
    slider_->setValue(value);
    slider_->setLabel(badgeText());
  }
  if (sample_) sample_->setValue(shownValue());
}

void TextScaleFactorItem::dragEnd(double value) {
  if (!services_.cells.read(state::themeSettingProvider).textScale.enable) return;
  // This is the one write of a drag: moving through 1.1 and 1.2 to 1.25 stores only 1.25. The
  // write also clears the pending value and leads to the rebuild.
  update([value](TextScale s) {
    s.scale = value;
    return s;
  });
}

void TextScaleFactorItem::reset() {
  // Only the scale goes back to 1.0; whether a custom scale is in use stays as it was.
  update([](TextScale s) {
    s.scale = 1.0;
    return s;
  });
}

void TextScaleFactorItem::chooseCustom(bool custom) {
  // The stored scale is kept, so going to the system's scale and back to custom brings the earlier
  // value back.
  update([custom](TextScale s) {
    s.enable = custom;
    return s;
  });
}

void TextScaleFactorItem::rebuild() {
  const TextScale stored = services_.cells.read(state::themeSettingProvider).textScale;
  const AppLocalizations& t = texts();
  // Kept in a member so that resetShown() reports what the header was built with.
  resetShown_ = theme::textScaleResettable(stored);
  std::vector<QWidget*> actions;
  if (resetShown_) actions.push_back(themeResetButton([this] { reset(); }));
  auto* header = new ui::InfoHeader({t.textScale(), ThemeGlyphs::textScale()}, std::move(actions));

  auto* segments = new ui::SegmentedControl<bool>();
  segments->setSegments({{false, t.followSystem()}, {true, t.custom()}});
  segments->setSelected(stored.enable);
  segments->onChanged = [this](const bool& custom) { chooseCustom(custom); };

  const double value = shownValue();
  // Both pointers move to the new widgets before setChild() replaces the old tree, so a later
  // dragTo() reaches the ones on screen.
  sample_ = new TextScaleSample(value);
  slider_ = new ui::Slider();
  slider_->setRange(theme::kMinTextScale, theme::kMaxTextScale);
  // One division per 0.05. Rounding matters because the quotient can land just below a whole
  // number: a span of 0.6 could give 11.99, which a cast alone would cut to 11 instead of 12.
  slider_->setDivisions(static_cast<int>(std::lround((theme::kMaxTextScale - theme::kMinTextScale) / 0.05)));
  slider_->setValue(value);
  slider_->setLabel(theme::percentLabel(value));
  // Without a custom scale the slider only displays the value: it gets no handlers, so moving it
  // reaches neither dragTo() nor dragEnd().
  if (stored.enable) {
    slider_->setOnChanged([this](double v) { dragTo(v); });
    slider_->setOnChangeEnd([this](double v) { dragEnd(v); });
  }
  auto* card = new ScaleCard(sample_, new ScaleSliderRow(slider_));
  auto* body = new ToolsColumn({segments, new ToolsGap(8), card});
  setChild(underHeader(header, body));
  updateGeometry();
}

// ---- the screen ----

std::vector<QWidget*> themeItems(const views::AppServices& services) {
  // The items are made without a parent, so they belong to the caller until it puts them into a
  // layout.
  auto item = [&](QWidget* (*build)(ThemeItem&)) { return new ThemeItem(services, build); };
  std::vector<QWidget*> items{new ThemeLivePreview(services), item(themeModeItem), item(pureBlackItem),
                              new PrimaryColorItem(services)};
  items.push_back(item(navigationBarItem));
  items.push_back(item(tabAnimationItem));
  items.push_back(item(liquidGlassItem));
  items.push_back(item(sidebarBlurItem));
  items.push_back(item(fontFamilyItem));
  items.push_back(new TextScaleFactorItem(services));
  return items;
}

namespace {

class ThemePage : public views::PageHost {
 public:
  explicit ThemePage(views::AppServices services) : services_(services) {
    setObjectName(QStringLiteral("themePage"));
    // The list has a single row holding the whole column, so all items are built together. Once
    // that row exists, the colour route can find its item by searching the page's children.
    list_ = new ToolsList([] { return std::size_t(1); },
                          [this](std::size_t) -> QWidget* {
                            std::vector<QWidget*> items = themeItems(services_);
                            std::vector<QWidget*> spaced;
                            for (std::size_t i = 0; i < items.size(); ++i) {
                              spaced.push_back(items[i]);
                              // Gaps go between items only, and the last one is followed by a
                              // larger gap: ten items give nine gaps of 16 and one of 32.
                              if (i + 1 < items.size()) spaced.push_back(new ToolsGap(16));
                            }
                            spaced.push_back(new ToolsGap(32));
                            return new ToolsColumn(std::move(spaced));
                          });
    scaffold_ = new views::BaseScaffold(texts().theme(), list_, this);
    setFillsOnly();
    hostPage(scaffold_);
  }

 private:
  views::AppServices services_;
  ToolsList* list_ = nullptr;
  views::Scaffold* scaffold_ = nullptr;
};

}  // namespace

QWidget* themeView(const views::AppServices& services) { return new ThemePage(services); }

}  // namespace quorvex::pages
