// Value controls: check boxes and selection marks, segmented controls, sliders
// and switches, each on and off, enabled and disabled, with long labels.
// Light and dark side by side when wide, stacked when narrow.
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/values/segmented_control.h"
#include "app/ui_toolkit/values/selection_area.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/ui_toolkit/values/slider.h"
#include "app/ui_toolkit/values/switch.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/section_flow.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::gallery {
namespace {

// Builds one half of a light and dark pair page and reports control states as JSON. The
// ControlsHalf constructor creates the demos and captions under one body widget and records them
// in sections_, in the order they appear. A single layOutFlow pass then serves both needs:
// heightFor runs it without moving anything, and resizeEvent runs it again to place the widgets.
// Object names start with "light." or "dark.", so the same demo in the two halves can be told
// apart. dumpControls works separately on a single widget and picks the keys by its dynamic type.
constexpr double kControlsPad = 16;
// Used between cells on a line and between wrapped rows. layOutFlow adds 4 after a section, so the
// next section title starts 16 below the last row.
constexpr double kControlsGap = 12;
// Compared with the width of the whole page, not of a half. At 900 the halves get 450 each, which
// leaves 418 inside the padding; at 899 they stack and get 899 each.
constexpr double kControlsWideFrom = 900;

using ControlsCell = FlowCell;
using ControlsSection = FlowSection;

class ControlsHalf : public ui::Surface {
 public:
  // The order matters: text() dereferences theme_ and parents its label to body_, so both must be
  // set before title_ and the sections are made.
  ControlsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent), prefix_(b == ui::Brightness::dark ? "dark." : "light.") {
    theme_ = ui::ThemeData::make({.brightness = b});
    new ui::Theme(this, theme_);
    new ui::MeasureScope(this, ui::Measure::of(this, 1.0));
    setColor(theme_->scaffoldBackgroundColor());
    setChild(new QWidget());
    body_ = child();
    title_ = text(b == ui::Brightness::dark ? "Dark · value controls" : "Light · value controls", ui::AppTextStyle::headline);

    ControlsSection boxes{text("check boxes", ui::AppTextStyle::footnote), {}};
    // The first std::tuple fixes the element type for the bare braces that follow. The name serves
    // as caption and, with ", " turned into ".", as object name: "on, disabled" in the dark half
    // gives "dark.checkbox.on.disabled".
    for (const auto& [value, enabled, name] : {std::tuple{true, true, "on"}, {false, true, "off"},
                                               {true, false, "on, disabled"}, {false, false, "off, disabled"}}) {
      auto* box = new ui::Checkbox(value, body_);
      // The handler stores the new value back into the box that reported it, which is why it
      // captures the box pointer.
      box->setOnChanged([box](bool v) { box->setValue(v); });
      box->setControlEnabled(enabled);
      box->setObjectName(prefix_ + "checkbox." + QString(name).replace(", ", "."));
      boxes.cells.push_back({box, text(name, ui::AppTextStyle::caption1)});
    }
    // Copies the widget pointers, not the widgets; body_ stays their parent.
    sections_.push_back(boxes);

    auto* badge = new ui::SelectionBadge(22, ui::Glyphs::check(), false, body_);
    auto* tonalBadge = new ui::SelectionBadge(22, ui::Glyphs::check(), true, body_);
    auto* check = new ui::SelectionCheck(body_);
    auto* collapsed = new ui::ExpandIcon(false, body_);
    auto* expanded = new ui::ExpandIcon(true, body_);
    badge->setObjectName(prefix_ + "badge");
    tonalBadge->setObjectName(prefix_ + "badge.tonal");
    check->setObjectName(prefix_ + "selectionCheck");
    collapsed->setObjectName(prefix_ + "expand.collapsed");
    expanded->setObjectName(prefix_ + "expand.expanded");
    sections_.push_back({text("selection marks", ui::AppTextStyle::footnote),
                         {{badge, text("badge", ui::AppTextStyle::caption1)},
                          {tonalBadge, text("badge, tonal", ui::AppTextStyle::caption1)},
                          {check, text("tick", ui::AppTextStyle::caption1)},
                          {collapsed, text("collapsed", ui::AppTextStyle::caption1)},
                          {expanded, text("expanded", ui::AppTextStyle::caption1)}}});

    // The second argument is a segment's value, not its position. The two happen to match here
    // because the values count up from 0.
    auto* tabs = segmented({{0, "Overview"}, {1, "Rules"}, {2, "Logs"}}, 1, "segmented");
    auto* longTabs = segmented({{0, "Systemeinstellung folgen"}, {1, "Benutzerdefinierte Textgröße"}}, 0,
                               "segmented.long");
    // 9 equals none of the segment values 0 to 2, which gives the state without a chosen segment.
    // Adding a segment with value 9 would end that.
    auto* none = segmented({{0, "Grid"}, {1, "Spectrum"}, {2, "Sliders"}}, 9, "segmented.none");
    sections_.push_back({text("segmented controls", ui::AppTextStyle::footnote),
                         {{tabs, text("second chosen", ui::AppTextStyle::caption1), true},
                          {longTabs, text("long labels", ui::AppTextStyle::caption1), true},
                          {none, text("nothing chosen", ui::AppTextStyle::caption1), true}}});

    ControlsSection sliders{text("sliders", ui::AppTextStyle::footnote), {}};
    // Divisions of 0 stand for the continuous slider. With 4 divisions over 0 to 100 a step is 25,
    // so the starting values 50, 75 and 0 fall on steps.
    for (const auto& [value, divisions, enabled, name] :
         {std::tuple{50.0, 4, true, "4 steps at 50"}, {25.0, 0, true, "continuous at 25"},
          {75.0, 4, false, "disabled at 75"}, {0.0, 4, true, "at the start"}}) {
      auto* s = new ui::Slider(body_);
      s->setRange(0, 100);
      s->setDivisions(divisions);
      s->setValue(value);
      s->setLabel(QString::number(value) + "%");
      // Sliders have no separate enabled call here: the disabled one differs by getting no change
      // handler. The switches below work the same way, while the check boxes use
      // setControlEnabled.
      if (enabled) s->setOnChanged([s](double v) { s->setValue(v); });
      // Keeps the first word of the caption, so "4 steps at 50" becomes "slider.4" and "at the
      // start" becomes "slider.at". A new row needs a different first word or two sliders will
      // share a name.
      s->setObjectName(prefix_ + "slider." + QString(name).section(' ', 0, 0));
      sliders.cells.push_back({s, text(name, ui::AppTextStyle::caption1), true});
    }
    sections_.push_back(sliders);

    ControlsSection switches{text("switches", ui::AppTextStyle::footnote), {}};
    for (const auto& [value, enabled, name] : {std::tuple{true, true, "on"}, {false, true, "off"},
                                               {true, false, "on, disabled"}, {false, false, "off, disabled"}}) {
      auto* sw = new ui::Switch(value, body_);
      if (enabled) sw->setOnChanged([sw](bool v) { sw->setValue(v); });
      sw->setObjectName(prefix_ + "switch." + QString(name).replace(", ", "."));
      switches.cells.push_back({sw, text(name, ui::AppTextStyle::caption1)});
    }
    sections_.push_back(switches);

    // Two labels under one selection area, selected from the middle of the
    // first into the second.
    auto* lines = new QWidget;
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    ui::TextStyle body = ui::textStyleOf(*theme_, ui::AppTextStyle::body);
    body.color = theme_->colorScheme()->onSurface;
    for (const char* line : {"Selection runs across labels:", "drag from one into the next and copy."}) {
      auto* label = new ui::EmojiText(line, body);
      label->setFixedHeight(24);
      column->addWidget(label);
    }
    auto* area = new ui::SelectionArea(lines, body_);
    area->setFixedHeight(48);
    area->setObjectName(prefix_ + "selectionArea");
    // Offset 10 is the "r" of "runs". The first label has 29 characters, so an end at 38 falls
    // inside the second label and the selection spans both.
    area->userUpdateTextEditingValue({QString(), ui::TextSelection{10, 38}}, ui::SelectionChangedCause::drag);
    sections_.push_back({text("text selection", ui::AppTextStyle::footnote),
                         {{area, text("across two labels", ui::AppTextStyle::caption1), true}}});
  }

  // Passes apply as false, so a parent can ask for the height at several widths without disturbing
  // the current geometry.
  double heightFor(double width) { return layOut(width, false); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    layOut(width(), true);
  }

 private:
  // Makes a control whose handler selects the reported value on the control itself. It needs body_
  // and prefix_, so it can be called only once the constructor has set them.
  ui::SegmentedControl<int>* segmented(std::vector<ui::SegmentedControl<int>::Segment> segments, int selected,
                                       const QString& name) {
    auto* c = new ui::SegmentedControl<int>(body_);
    c->setSegments(std::move(segments));
    c->setSelected(selected);
    c->onChanged = [c](const int& v) { c->setSelected(v); };
    c->setObjectName(prefix_ + name);
    return c;
  }

  ui::StyledText* text(const QString& t, ui::AppTextStyle style) { return flowText(*theme_, body_, t, style); }

  // Shared by measuring and placing, so the height reported for a width comes from the same
  // wrapping that positions the cells.
  double layOut(double width, bool apply) {
    return layOutFlow(title_, sections_, width, kControlsPad, kControlsGap, apply);
  }

  QString prefix_;
  ui::ThemePtr theme_;
  // The surface's child and the parent of the labels and demos. Cell positions are therefore
  // relative to it, not to the page.
  QWidget* body_;
  ui::StyledText* title_;
  // Filled in the constructor and not changed afterwards. Its order is the order from top to
  // bottom.
  std::vector<ControlsSection> sections_;
};

// Keeps three decimals, so 0.33333 is written as 0.333 and tiny floating-point differences mostly
// vanish from the dump.
double rounded(double v) { return std::round(v * 1000) / 1000; }

// Four numbers in a braced list make a JSON array, in the order x, y, width, height.
nlohmann::ordered_json rectJson(const QRectF& r) { return {rounded(r.x()), rounded(r.y()), rounded(r.width()), rounded(r.height())}; }

}  // namespace

// The page is made without a parent, so its lifetime is up to the caller.
QWidget* makeControlsPage() {
  // 1000 is the width used for measuring when the constraints set no maximum width.
  auto* page = namedPairPage<ControlsHalf>(1000, kControlsWideFrom);
  // 1000 is above the 900 threshold, so the page starts side by side with 500 per half, or 468
  // inside the padding.
  page->resize(1000, 900);
  return page;
}

// Adds keys to the object the caller passes in. A widget that matches none of the casts leaves it
// untouched.
void dumpControls(const QWidget* w, nlohmann::ordered_json& out) {
  if (const auto* b = dynamic_cast<const ui::Checkbox*>(w)) {
    out["value"] = b->value();
    out["progress"] = rounded(b->progress());
    out["enabled"] = b->controlEnabled();
  } else if (const auto* s = dynamic_cast<const ui::Switch*>(w)) {
    out["value"] = s->value();
    out["enabled"] = s->switchEnabled();
    out["toggle"] = rounded(s->toggle());
    out["thumbRect"] = rectJson(s->thumbRect());
    out["thumbCentreX"] = rounded(s->thumbRect().center().x());
  } else if (const auto* sl = dynamic_cast<const ui::Slider*>(w)) {
    out["value"] = sl->value();
    out["enabled"] = sl->sliderEnabled();
    out["normalized"] = rounded(sl->normalized());
    // The track geometry is recomputed from the slider's current width, activation and direction,
    // so the thumb and stops match its state at the time of the dump.
    const ui::GappedTrack g = ui::gappedTrack(QSizeF(sl->width(), sl->controlHeight()), sl->normalized(),
                                              sl->activation(), sl->range().divisions, sl->isRightToLeft());
    out["thumbRect"] = rectJson(g.thumb);
    out["stops"] = g.stops.size();
  } else if (const auto* c = dynamic_cast<const ui::SegmentedControlBase*>(w)) {
    const auto chosen = c->chosenIndex();
    // Tests whether an index is present, not its value, so a chosen first segment is written as 0
    // and no choice as null. Both branches are wrapped to give the conditional one type.
    out["chosen"] = chosen ? nlohmann::ordered_json(*chosen) : nlohmann::ordered_json(nullptr);
    out["alignment"] = rounded(c->shownAlignment());
    const auto thumb = c->thumbRect();
    out["thumbRect"] = thumb ? rectJson(*thumb) : nlohmann::ordered_json(nullptr);
  }
}

}  // namespace quorvex::gallery
