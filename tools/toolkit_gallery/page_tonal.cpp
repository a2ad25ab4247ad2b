// Tonal pieces: the four sizes of tonal icon buttons, a group of three with
// its hover mark resting on the middle button, a tonal button enabled and
// disabled, the two row buttons, each kind of chip, and long labels that
// give way. Light and dark side by side when wide, stacked when narrow.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/ui_toolkit/tonal/hover_mark.h"
#include "app/ui_toolkit/tonal/row_buttons.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/section_flow.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QApplication>
#include <QEnterEvent>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::gallery {
namespace {

// Builds a light and a dark TonalHalf, each with its own theme and the same sections of sample
// buttons and chips. A half's constructor creates the widgets and lists them in sections_; layOut
// later runs over that list, either to find the height or to place everything. TonalPage arranges
// the two halves and, once they are placed, has each send a made-up hover to its button group.
// dumpTonal is separate from the layout and reports the state of one group or chip as JSON.
constexpr ui::Argb kTonalSeed = 0xFF2F7F6F;
constexpr double kTonalPad = 16;
constexpr double kTonalGap = 12;
constexpr double kTonalWideFrom = 900;

// Holds a tonal theme for the one button inside and takes its size.
class TonalThemeHost : public ui::View {
 public:
  using ui::View::View;
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // Only direct children that are widgets count, and only the first is measured, so a host is
    // meant to hold a single button. An empty host takes the smallest size allowed.
    const auto kids = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return kids.isEmpty() ? c.smallest() : ui::measureWidget(kids.front(), c);
  }
};

using TonalCell = FlowCell;
using TonalSection = FlowSection;

class TonalHalf : public ui::Surface {
 public:
  TonalHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent), prefix_(b == ui::Brightness::dark ? "dark." : "light.") {
    // theme_ and body_ must both be set before the first call of text(), which reads them to
    // create a label.
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(b, kTonalSeed)});
    new ui::Theme(this, theme_);
    new ui::MeasureScope(this, ui::Measure::of(this, 1.0));
    setColor(theme_->scaffoldBackgroundColor());
    setChild(new QWidget());
    // The samples are created with this inner widget as parent, not the surface itself, so
    // positions given to them are relative to it.
    body_ = child();
    const ui::ColorScheme& s = *theme_->colorScheme();
    title_ = text(b == ui::Brightness::dark ? "Dark · tonal" : "Light · tonal", ui::AppTextStyle::headline);

    TonalSection sizes{text("tonal icon buttons by size", ui::AppTextStyle::footnote), {}};
    for (const auto& [size, name] : {std::pair{ui::TonalButtonSize::bar, "bar 44"},
                                     {ui::TonalButtonSize::docked, "docked 48"},
                                     {ui::TonalButtonSize::section, "section 36"},
                                     {ui::TonalButtonSize::compact, "compact 32"}}) {
      // Each size gets a host of its own because the TonalButtonTheme is attached to the host;
      // with a shared host the four sizes could not differ. Inside this loop b is the button and
      // hides the brightness parameter.
      auto* host = new TonalThemeHost(body_);
      new ui::TonalButtonTheme(host, {.embedded = false, .glass = false, .size = size});
      auto* b = new ui::IconButton(new ui::GlyphIcon(ui::Glyphs::search()), {.onPressed = [] {}}, host);
      // The name uses the part before the first space, so "bar 44" in the light half becomes
      // "light.size.bar".
      host->setObjectName(prefix_ + "size." + QString(name).section(' ', 0, 0));
      // The flow only knows the host, so the pair is kept for layOut to stretch the button over
      // it.
      hosted_.push_back({host, b});
      sizes.cells.push_back({host, text(name, ui::AppTextStyle::caption1)});
    }
    sections_.push_back(sizes);

    // The builder parents its buttons to the row it is given. Their order matters: hoverMiddle
    // takes the child at index 1, here the search button, as the middle one.
    group_ = new ui::TonalButtonGroup(
        ui::TonalButtonSize::bar,
        [](QWidget* row) {
          return std::vector<QWidget*>{
              new ui::IconButton(new ui::GlyphIcon(ui::Glyphs::copy()), {.onPressed = [] {}}, row),
              new ui::IconButton(new ui::GlyphIcon(ui::Glyphs::search()), {.onPressed = [] {}}, row),
              new ui::IconButton(new ui::GlyphIcon(ui::Glyphs::edit()), {.onPressed = [] {}}, row)};
        },
        body_);
    group_->setObjectName(prefix_ + "group");
    // Not kept in a member, since hoverMiddle works on group_ alone.
    auto* single = new ui::TonalButtonGroup(
        ui::TonalButtonSize::bar,
        [](QWidget* row) {
          return std::vector<QWidget*>{
              new ui::IconButton(new ui::GlyphIcon(ui::Glyphs::expand()), {.onPressed = [] {}}, row)};
        },
        body_);
    single->setObjectName(prefix_ + "groupOfOne");
    sections_.push_back({text("button group · hover mark on the middle button", ui::AppTextStyle::footnote),
                         {{group_, text("three", ui::AppTextStyle::caption1)},
                          {single, text("one: no mark", ui::AppTextStyle::caption1)}}});

    // The handlers do nothing when called but still matter: a button given an empty lambda is the
    // enabled sample, while one given nullptr is the disabled sample.
    auto* on = new ui::TonalButton(ui::TonalButtonSize::bar, ui::Glyphs::search(), "Search", [] {}, body_);
    auto* off = new ui::TonalButton(ui::TonalButtonSize::bar, ui::Glyphs::search(), "Search", nullptr, body_);
    auto* sect = new ui::TonalButton(ui::TonalButtonSize::section, nullptr, "Reset", [] {}, body_);
    auto* longTonal =
        new ui::TonalButton(ui::TonalButtonSize::bar, ui::Glyphs::search(), "Verbindung jetzt überprüfen", [] {}, body_);
    on->setObjectName(prefix_ + "tonal.enabled");
    off->setObjectName(prefix_ + "tonal.disabled");
    sections_.push_back({text("tonal button", ui::AppTextStyle::footnote),
                         {{on, text("enabled", ui::AppTextStyle::caption1)},
                          {off, text("disabled", ui::AppTextStyle::caption1)},
                          {sect, text("section, no glyph", ui::AppTextStyle::caption1)},
                          {longTonal, text("long label", ui::AppTextStyle::caption1)}}});

    // The same rule holds for the row buttons: a null press handler makes the unavailable and
    // disabled samples. The argument after the handler is the optional trailing widget, used by
    // the routing row.
    auto* more = new ui::MoreActionButton("More settings", [] {}, nullptr, body_);
    auto* value = new ui::MoreActionButton("Routing mode", [] {}, new ui::StyledText("Rule"), body_);
    auto* moreOff = new ui::MoreActionButton("Unavailable", nullptr, nullptr, body_);
    auto* longMore =
        new ui::MoreActionButton("Erweiterte Einstellungen für die Verbindungsüberprüfung", [] {}, nullptr, body_);
    more->setObjectName(prefix_ + "more");
    value->setObjectName(prefix_ + "more.trailing");
    longMore->setObjectName(prefix_ + "more.long");
    auto* detail = new ui::DetailButton(ui::detailEditGlyph(), "Edit", [] {}, body_);
    auto* detailOff = new ui::DetailButton(ui::detailEditGlyph(), "Edit", nullptr, body_);
    detail->setObjectName(prefix_ + "detail");
    detailOff->setObjectName(prefix_ + "detail.disabled");
    sections_.push_back({text("row buttons", ui::AppTextStyle::footnote),
                         {{more, nullptr, true},
                          {value, nullptr, true},
                          {moreOff, nullptr, true},
                          {longMore, nullptr, true},
                          {detail, text("detail", ui::AppTextStyle::caption1)},
                          {detailOff, text("detail, disabled", ui::AppTextStyle::caption1)}}});

    // As the captions show, the first callback makes a chip deletable, the second makes it
    // pressable, and the flag asks for the selected look. With both callbacks null the chip is
    // static.
    auto* plain = new ui::Chip("Keyword", nullptr, [] {}, false, body_);
    auto* selected = new ui::Chip("Filter", nullptr, [] {}, true, body_);
    // Asks for the selected look and a delete action at once, to show that the delete form wins.
    // dumpTonal reports both as selectedLook and deletable.
    auto* deletable = new ui::Chip("Removable", [] {}, [] {}, true, body_);
    auto* still = new ui::Chip("Static", nullptr, nullptr, false, body_);
    auto* longChip = new ui::Chip("Sehr langer Suchbegriff für einen Filter", [] {}, nullptr, false, body_);
    longChip->setObjectName(prefix_ + "chip.long");
    plain->setObjectName(prefix_ + "chip");
    selected->setObjectName(prefix_ + "chip.selected");
    deletable->setObjectName(prefix_ + "chip.deletable");
    still->setObjectName(prefix_ + "chip.static");
    // Remembered so that layOut can recognise this chip and hold it to a narrower width than the
    // others.
    longChip_ = longChip;
    sections_.push_back({text("chips", ui::AppTextStyle::footnote),
                         {{plain, text("pressable", ui::AppTextStyle::caption1)},
                          {selected, text("selected", ui::AppTextStyle::caption1)},
                          {deletable, text("deletable (selected ignored)", ui::AppTextStyle::caption1)},
                          {still, text("static", ui::AppTextStyle::caption1)},
                          {longChip, text("long, narrow", ui::AppTextStyle::caption1)}}});

    // Each fill is paired with its matching on-colour from this half's own scheme, so the two
    // halves differ without any test for brightness here.
    auto* tonal = new ui::TonalChip("42 ms", s.primaryContainer, s.onPrimaryContainer, [] {}, body_);
    auto* status = new ui::TonalChip("Timeout", s.errorContainer, s.onErrorContainer, nullptr, body_);
    auto* meta = new ui::MetaChip("VLESS", body_);
    tonal->setObjectName(prefix_ + "tonalChip");
    status->setObjectName(prefix_ + "tonalChip.static");
    meta->setObjectName(prefix_ + "metaChip");
    sections_.push_back({text("tonal and meta chips", ui::AppTextStyle::footnote),
                         {{tonal, text("pressable", ui::AppTextStyle::caption1)},
                          {status, text("static", ui::AppTextStyle::caption1)},
                          {meta, text("meta", ui::AppTextStyle::caption1)}}});
  }

  // Rests the group's mark on its middle button, settled on a clock of its own.
  void hoverMiddle() {
    // A group may have no mark, and then there is nothing to settle.
    ui::HoverMark* mark = group_->mark();
    if (!mark) return;
    // The clock must exist before the enter event is sent, so that the animation the event starts
    // runs on virtual time and pumpUntilIdle can finish it at once.
    ui::ScopedVirtualClock clock;
    for (QWidget* c : group_->findChildren<QWidget*>()) {
      auto* slot = dynamic_cast<ui::HoverSlot*>(c);
      // Skips widgets that are not hover slots and slots outside the middle button. The row needs
      // at least two children for index 1 to be valid.
      if (!slot || !group_->row()->children()[1]->isAncestorOf(slot)) continue;
      // sendEvent delivers before it returns and does not take ownership, so the event can live on
      // the stack. The point (2, 2) lies just inside the slot's top left corner.
      QEnterEvent e(QPointF(2, 2), QPointF(2, 2), slot->mapToGlobal(QPointF(2, 2)));
      QApplication::sendEvent(slot, &e);
    }
    clock->pumpUntilIdle();
  }

  // A dry run: with apply false the hosted buttons keep their geometry and only the height is
  // returned.
  double heightFor(double width) { return layOut(width, false); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    layOut(width(), true);
  }

 private:
  ui::StyledText* text(const QString& t, ui::AppTextStyle style) { return flowText(*theme_, body_, t, style); }

  // Measuring and placing share this one path, so the height reported for a width is worked out by
  // the same rules that later position the widgets.
  double layOut(double width, bool apply) {
    // The long chip shows its cut label.
    const double height = layOutFlow(title_, sections_, width, kTonalPad, kTonalGap, apply,
                                     [this](QWidget* w, double inner) { return w == longChip_ ? std::min(inner, 200.0) : inner; });
    if (apply) {
      // Has to follow layOutFlow, because the hosts get their sizes there. The button is placed at
      // (0, 0) since its geometry is relative to the host.
      for (const auto& [host, button] : hosted_) button->setGeometry(QRect(QPoint(0, 0), host->size()));
    }
    return height;
  }

  // Either "light." or "dark.", which keeps object names distinct although both halves create the
  // same widgets.
  QString prefix_;
  ui::ThemePtr theme_;
  QWidget* body_;
  ui::StyledText* title_;
  std::vector<TonalSection> sections_;
  // Host first, button second, one pair for each tonal icon button size.
  std::vector<std::pair<QWidget*, QWidget*>> hosted_;
  ui::TonalButtonGroup* group_;
  QWidget* longChip_ = nullptr;
};

class TonalPage : public ui::View {
 public:
  TonalPage() {
    light_ = new TonalHalf(this, ui::Brightness::light);
    dark_ = new TonalHalf(this, ui::Brightness::dark);
    light_->setObjectName("light");
    dark_->setObjectName("dark");
    // Comes after both halves exist, because resizeEvent dereferences them. At 1000 the page is
    // above kTonalWideFrom.
    resize(1000, 900);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return pairSize(c, 1000, kTonalWideFrom, *light_, *dark_);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Placement goes first: the hover uses the slots' mapped positions, and these are only right
    // once the halves have been laid out at the new size.
    placePair(*this, kTonalWideFrom, *light_, *dark_);
    // The demo hover follows the laid-out buttons.
    light_->hoverMiddle();
    dark_->hoverMiddle();
  }

 private:
  TonalHalf* light_;
  TonalHalf* dark_;
};

}  // namespace

QWidget* makeTonalPage() { return new TonalPage(); }

// Adds keys only for a button group or a chip; with any other widget, or null, out is left as it
// was.
void dumpTonal(const QWidget* w, nlohmann::ordered_json& out) {
  if (const auto* g = dynamic_cast<const ui::TonalButtonGroup*>(w)) {
    ui::HoverMark* mark = g->mark();
    out["hasMark"] = mark != nullptr;
    // A group without a mark reports just hasMark as false, so a reader must not expect markRect
    // or markFade to be present.
    if (!mark) return;
    // A mark can exist without having a rectangle yet. That case is written as an explicit null,
    // which sets it apart from a group with no mark, where the key is absent.
    const std::optional<QRectF> r = mark->lastRect();
    if (r) out["markRect"] = {r->x(), r->y(), r->width(), r->height()};
    else out["markRect"] = nullptr;
    // Rounding to three decimals keeps tiny floating-point differences out of the dump: 0.66667 is
    // written as 0.667.
    out["markFade"] = std::round(mark->fade() * 1000) / 1000;
  } else if (const auto* c = dynamic_cast<const ui::Chip*>(w)) {
    // These values are read from the chip's look, so they show what it settled on and not the
    // arguments it was built with.
    out["selectedLook"] = c->look().selectedLook;
    out["deletable"] = c->look().deletable;
    out["static"] = c->look().isStatic;
  }
}

}  // namespace quorvex::gallery
